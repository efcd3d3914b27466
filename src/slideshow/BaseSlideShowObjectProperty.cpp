/*
 * Keeps the contained property's data first and then one sub-chunk of the controller's Enabled
 * flag, duration and stay-visible flag, each present only when the controller answers
 * IItemEnabled, IDuration or IVisible. Saving and loading probe these aspects in the same order,
 * so a stored sub-chunk reads back correctly only when the controller answers the same interfaces
 * as when it was written.
 */
#include "slideshow/BaseSlideShowObjectProperty.h"

#include "imaging/effects/BitmapFXInt.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {

namespace {

// A null controller yields null, so every aspect is skipped instead of queried.
template <class I>
Ref<I> Aspect(IInterface* controller) {
  return controller ? QueryAs<I>(controller) : nullptr;
}

}  // namespace

bool TBaseSlideShowObjectProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!TContainedProperty::SaveData(stream, header)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    // Write order is Enabled, duration, stay visible; LoadData reads in exactly this order.
    if (Ref<IItemEnabled> enabled = Aspect<IItemEnabled>(Controller())) stream.WriteBoolean(enabled->GetEnabled());
    if (Ref<IDuration> duration = Aspect<IDuration>(Controller())) stream.WriteInteger(duration->GetDuration());
    if (Ref<IVisible> visible = Aspect<IVisible>(Controller())) stream.WriteBoolean(visible->GetStayVisible());
    // An exception from a write skips Close and turns the whole save into false.
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseSlideShowObjectProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!TContainedProperty::LoadData(stream, header)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    if (Ref<IItemEnabled> enabled = Aspect<IItemEnabled>(Controller())) enabled->SetEnabled(stream.ReadBoolean());
    if (Ref<IDuration> duration = Aspect<IDuration>(Controller())) duration->SetDuration(stream.ReadInteger());
    if (Ref<IVisible> visible = Aspect<IVisible>(Controller())) visible->SetStayVisible(stream.ReadBoolean());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseSlideShowObjectProperty::Compare(const Ref<IInterface>& other) {
  if (!other) return false;
  // Stays false when no aspect is answered by both sides, so two objects with nothing in common
  // never compare equal.
  bool shared = false;
  if (Ref<IItemEnabled> own = Aspect<IItemEnabled>(Controller()); own && other.As<IItemEnabled>()) {
    shared = true;
    if (own->GetEnabled() != other.As<IItemEnabled>()->GetEnabled()) return false;
  }
  if (Ref<IDuration> own = Aspect<IDuration>(Controller()); own && other.As<IDuration>()) {
    shared = true;
    Ref<IDuration> theirs = other.As<IDuration>();
    if (own->GetDuration() != theirs->GetDuration() || own->GetStoredDuration() != theirs->GetStoredDuration() ||
        own->GetDefaultDuration() != theirs->GetDefaultDuration())
      return false;
  }
  if (Ref<IVisible> own = Aspect<IVisible>(Controller()); own && other.As<IVisible>()) {
    shared = true;
    if (own->GetStayVisible() != other.As<IVisible>()->GetStayVisible()) return false;
  }
  return shared;
}

}  // namespace ost
