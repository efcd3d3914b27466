// Sources of the multi-object property editors: one item per group of property objects that an
// editor panel shows, with the panel's placement. Slide-show objects append items for the property
// pages they serve; the editors (later, with the user interface) build one view per item.
//
// Threads: main thread only; the lists hold no lock of their own beyond the interface list's.
#pragma once

#include <cstdint>

#include "platform/Interface.h"
#include "platform/InterfaceList.h"

namespace ost {

// Where a panel sits in its parent, as the platform's controls place themselves.
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

struct TSizeConstraints {
  std::int32_t MinWidth = 0;
  std::int32_t MaxWidth = 0;
  std::int32_t MinHeight = 0;
  std::int32_t MaxHeight = 0;
  friend bool operator==(const TSizeConstraints&, const TSizeConstraints&) = default;
};

class IBaseMultiPropEditorSrcListItem : public IInterface {
  OST_INTERFACE(IInterface, "{90741A2F-EB51-47DD-82BE-F444B5094493}")
  virtual TAlign GetAlign() = 0;
  virtual void SetAlign(TAlign value) = 0;
  virtual bool GetAlignWithMargins() = 0;
  virtual void SetAlignWithMargins(bool value) = 0;
  virtual bool GetSplitter() = 0;
  virtual void SetSplitter(bool value) = 0;
  virtual std::int32_t GetWidth() = 0;
  virtual void SetWidth(std::int32_t value) = 0;
  virtual std::int32_t GetHeight() = 0;
  virtual void SetHeight(std::int32_t value) = 0;
  virtual TSizeConstraints GetConstraints() = 0;
  virtual void SetConstraints(const TSizeConstraints& value) = 0;
  virtual bool GetAutoSize() = 0;
  virtual void SetAutoSize(bool value) = 0;
  // The object shown first.
  virtual std::int32_t GetIndex() = 0;
  virtual void SetIndex(std::int32_t value) = 0;
  // The property objects edited together.
  virtual Ref<IInterfaceList> GetObjects() = 0;
  virtual void SetObjects(const Ref<IInterfaceList>& value) = 0;
  // Removes the objects whose item GUID (IItemGUID) is one of the first Count of GUIDs; objects
  // without an item GUID stay.
  virtual void RemoveObjects(const TGUID* guids, std::int32_t count) = 0;
};

// The source list itself, under the identity the editors query.
class IBaseMultiPropEditorSrcList : public IInterface {
  OST_INTERFACE(IInterface, "{49B56559-BD41-4EC7-8C49-8F72E5C3D597}")
  // Appends every entry of List.
  virtual void AddItems(const Ref<IInterfaceList>& list) = 0;
  // Every item's RemoveObjects, then the items left without objects are removed.
  virtual void RemoveObjects(const TGUID* guids, std::int32_t count) = 0;
};

}  // namespace ost
