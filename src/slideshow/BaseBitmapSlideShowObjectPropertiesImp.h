// The contained property objects through which property pages and multi-object editing read and
// write the display settings of a bitmap object. They keep no values of their own: every value is
// read from and written to the object through IBaseBitmapSlideShowObjectProperties (and, for the
// moving objects, IHasTransition), so their controller may be a composite object whose implementor
// is the picture part.
//
// Stored after the property header: one sub-chunk holding the blend mode (byte; the effective one,
// so a picture format that may carry transparency writes 1), the background colour (int32), the
// alignment (byte) and the fit mode (byte). The moving objects' form adds one sub-chunk, empty
// without a transition, else the transition's class name (string) followed by its own data.
//
// Threads: the thread that owns the show.
#pragma once

#include "persistence/PropertyImp.h"
#include "persistence/PropertyInt.h"

namespace ost {

class IBaseBitmapSlideShowObjectBasicProperties : public IInterface {
  OST_INTERFACE(IInterface, "{741B9B78-C0FC-4699-BE30-6D867E9833E5}")
};

class IBaseBitmapExtSlideShowObjectProperties : public IInterface {
  OST_INTERFACE(IInterface, "{13C02C32-A986-490F-81A8-F07D76F5FBFA}")
};

class TBaseBitmapSlideShowObjectBasicProperties
    : public Implements<TContainedProperty, IComparableProperty, IBaseBitmapSlideShowObjectBasicProperties> {
  OST_CLASS(TBaseBitmapSlideShowObjectBasicProperties, TContainedProperty)

 public:
  TBaseBitmapSlideShowObjectBasicProperties() = default;
  TBaseBitmapSlideShowObjectBasicProperties(IInterface* controller, IInterface* implementor)
      : Implements(controller, implementor) {}

  TGUID GetItemGUID() override { return IBaseBitmapSlideShowObjectBasicProperties::IID; }
  // True when Other offers the settings and agrees on blend mode, background colour, prescale mode,
  // alignment and fit mode.
  bool Compare(const Ref<IInterface>& other) override;
  // Any exception answers False.
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  // Sets blend mode, background colour, alignment and fit mode through the object's setters.
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
};

class TBaseBitmapExtSlideShowObjectProperties
    : public Implements<TBaseBitmapSlideShowObjectBasicProperties, IBaseBitmapExtSlideShowObjectProperties> {
  OST_CLASS(TBaseBitmapExtSlideShowObjectProperties, TBaseBitmapSlideShowObjectBasicProperties)

 public:
  TBaseBitmapExtSlideShowObjectProperties() = default;
  TBaseBitmapExtSlideShowObjectProperties(IInterface* controller, IInterface* implementor)
      : Implements(controller, implementor) {}

  TGUID GetItemGUID() override { return IBaseBitmapExtSlideShowObjectProperties::IID; }
  // The basic comparison, and both objects have transitions of the same class.
  bool Compare(const Ref<IInterface>& other) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  // A stored transition of a known class becomes the object's transition; the answer is its read.
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
};

}  // namespace ost
