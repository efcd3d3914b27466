/*
 * Saves, loads and compares an object's picture settings through its
 * IBaseBitmapSlideShowObjectProperties interface, and in the extended variant also its transition.
 * Each SaveData first lets its base write, then adds its own sub-chunk; LoadData reads in the same
 * order, so the transition record follows the basic one. Compare and the stream methods answer
 * false when either side lacks the interface they need.
 */
#include "slideshow/BaseBitmapSlideShowObjectPropertiesImp.h"

#include "persistence/PluginStreaming.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"
#include "slideshow/TransitionPlugin.h"

namespace ost {

namespace {

// A null object gives a null reference, so callers test the result rather than the pointer.
Ref<IBaseBitmapSlideShowObjectProperties> SettingsOf(IInterface* object) {
  return object ? QueryAs<IBaseBitmapSlideShowObjectProperties>(object) : nullptr;
}

Ref<IHasTransition> TransitionHolderOf(IInterface* object) {
  return object ? QueryAs<IHasTransition>(object) : nullptr;
}

}  // namespace

bool TBaseBitmapSlideShowObjectBasicProperties::Compare(const Ref<IInterface>& other) {
  const Ref<IBaseBitmapSlideShowObjectProperties> theirs = SettingsOf(other.get());
  const Ref<IBaseBitmapSlideShowObjectProperties> own = SettingsOf(Implementor());
  if (!theirs || !own) return false;
  // The prescale mode is compared here but is not part of the saved record below.
  return own->GetBlendMode() == theirs->GetBlendMode() && own->GetBackgroundColor() == theirs->GetBackgroundColor() &&
         own->GetPrescaleMode() == theirs->GetPrescaleMode() && own->GetAlignment() == theirs->GetAlignment() &&
         own->GetFitMode() == theirs->GetFitMode();
}

bool TBaseBitmapSlideShowObjectBasicProperties::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!TContainedProperty::SaveData(stream, header)) return false;
  const Ref<IBaseBitmapSlideShowObjectProperties> own = SettingsOf(Implementor());
  if (!own) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    // Blend mode, background, alignment and fit mode: LoadData reads them back in exactly this
    // order.
    stream.WriteByte(own->GetBlendMode());
    stream.WriteCardinal(own->GetBackgroundColor());
    stream.WriteByte(own->GetAlignment());
    stream.WriteByte(own->GetFitMode());
    // Closing the sub-chunk ends the record; an exception thrown before this makes the save answer
    // false.
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseBitmapSlideShowObjectBasicProperties::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!TContainedProperty::LoadData(stream, header)) return false;
  const Ref<IBaseBitmapSlideShowObjectProperties> own = SettingsOf(Implementor());
  if (!own) return false;
  try {
    TReadSubChunkScope chunk(stream);
    // All four are read before any is set, so a short record changes nothing.
    const std::uint8_t blendMode = stream.ReadByte();
    const std::uint32_t background = stream.ReadCardinal();
    const std::uint8_t alignment = stream.ReadByte();
    const std::uint8_t fitMode = stream.ReadByte();
    own->SetBlendMode(blendMode);
    own->SetBackgroundColor(background);
    own->SetAlignment(alignment);
    own->SetFitMode(fitMode);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseBitmapExtSlideShowObjectProperties::Compare(const Ref<IInterface>& other) {
  if (!TBaseBitmapSlideShowObjectBasicProperties::Compare(other)) return false;
  const Ref<IHasTransition> theirs = TransitionHolderOf(other.get());
  const Ref<IHasTransition> own = TransitionHolderOf(Implementor());
  if (!theirs || !own) return false;
  TTransitionPlugin* a = own->GetTransition();
  TTransitionPlugin* b = theirs->GetTransition();
  // Transitions count as equal by class name alone, and a missing transition on either side gives
  // false.
  return a && b && a->ClassName() == b->ClassName();
}

bool TBaseBitmapExtSlideShowObjectProperties::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!TBaseBitmapSlideShowObjectBasicProperties::SaveData(stream, header)) return false;
  const Ref<IHasTransition> own = TransitionHolderOf(Implementor());
  if (!own) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    if (!WriteTransitionRecord(stream, own->GetTransition())) return false;
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseBitmapExtSlideShowObjectProperties::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!TBaseBitmapSlideShowObjectBasicProperties::LoadData(stream, header)) return false;
  const Ref<IHasTransition> own = TransitionHolderOf(Implementor());
  if (!own) return false;
  try {
    TReadSubChunkScope chunk(stream);
    // An empty sub-chunk, a record without a transition, loads as success and keeps the current
    // transition.
    if (stream.EndOfSubChunk()) return true;
    bool ok = false;
    TOwned<TTransitionPlugin> transition = ReadTransitionRecord(stream, ok);
    // When the reader produced no transition, the current one stays and the load counts as done,
    // whatever ok says.
    if (!transition) return true;
    // The previous transition is held here so that it is released at the end of this block, only
    // after the new one has been set.
    TOwned<TTransitionPlugin> old(own->GetTransition());
    own->SetTransition(transition.detach());
    // The new transition is already in place; ok from the reader alone decides the answer.
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace ost
