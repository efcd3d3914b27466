// The editors of property objects: property sheets, registered per property kind (the first GUID of
// a property's dependency list) in the plug-in factory or the interface factory, and embedded by a
// property view into its window. A window is passed as an opaque handle: the toolkit layer's widget
// behind it is the sheets' and the view's business, never this header's.
//
// Threads: main thread only.
#pragma once

#include <functional>

#include "platform/Geometry.h"
#include "platform/Interface.h"
#include "platform/InterfaceList.h"

namespace ost {

// A window of the toolkit layer (its widget), nullptr for none.
using TWindowHandle = void*;

// Called by a sheet for the control it embeds, so that the view sizes and colours it.
using TSheetEmbeddingCallback = std::function<void(TWindowHandle control)>;

class IPropertySheet : public IInterface {
  OST_INTERFACE(IInterface, "{6EE38C0B-FAF4-43E8-9FF1-8CB0AAEF21B6}")
  // The property object to edit.
  virtual void SetProperty(const Ref<IInterface>& property) = 0;
  // Shows the sheet's control in Parent at R; a nil Parent takes it out again, an empty R keeps the
  // size it has.
  virtual void Embed(TWindowHandle parent, const TRect& r) = 0;
  virtual void SetEmbeddingCallback(TSheetEmbeddingCallback callback) = 0;
};

// A sheet that edits a whole list of objects at once.
class IPropertySheetObjects : public IInterface {
  OST_INTERFACE(IInterface, "{3AFF8ADC-11EA-44FB-940A-E820F0B1D860}")
  virtual void SetPropertyList(const Ref<IInterfaceList>& objects, std::int32_t index) = 0;
};

class IPropertySheetSizing : public IInterface {
  OST_INTERFACE(IInterface, "{9A103942-24D7-44E9-BE9A-124A090C49D2}")
  virtual void GetPreferredRect(TRect& r) = 0;
  virtual void GetContentRect(TRect& r) = 0;
  virtual void SetBoundsRect(const TRect& r, bool flag) = 0;
  virtual bool HasPreferredRect() = 0;
  virtual void Prepare() = 0;
  virtual void Release() = 0;
  virtual bool IsPrepared() = 0;
};

// The first GUID of a property object's dependency list; GUID_NULL and False when Property is nil,
// is no property object or its list is empty.
bool GetFirstPropertyGUID(const Ref<IInterface>& property, TGUID& guid);

}  // namespace ost
