// The property object through which multi-object property editors read and write an object's
// Enabled flag, duration and stay-visible flag. It lives inside its object (the controller) and
// reaches each aspect only when the controller answers its interface.
//
// Stored after the property header: one sub-chunk with a Boolean (Enabled, when the controller has
// IItemEnabled), an int32 (the duration, with IDuration) and a Boolean (stay visible, with IVisible).
//
// Threads: the thread that owns the show.
#pragma once

#include "persistence/PropertyImp.h"
#include "persistence/PropertyInt.h"

namespace ost {

class TBaseSlideShowObjectProperty : public Implements<TContainedProperty, IComparableProperty> {
  OST_CLASS(TBaseSlideShowObjectProperty, TContainedProperty)

 public:
  static constexpr TGUID kItemGUID{"{3651EB1F-BE2B-4923-93C4-0BA48748A195}"};

  TBaseSlideShowObjectProperty() = default;
  explicit TBaseSlideShowObjectProperty(IInterface* controller) : Implements(controller, controller) {}

  TGUID GetItemGUID() override { return kItemGUID; }
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  // True when Other and the controller share at least one aspect and agree on every shared one
  // (duration: current, stored and default values).
  bool Compare(const Ref<IInterface>& other) override;
};

}  // namespace ost
