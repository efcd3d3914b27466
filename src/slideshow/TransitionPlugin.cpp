/*
 * Handles transition plugins found in the plugin registry and their storage. Free helpers pick
 * transition classes out of the registry and write or read a transition as its class name followed
 * by its own data. TTransitionPlugin keeps the shared state that Prepare, SetClipRect and Render
 * record. TTransitionPluginList builds one instance of each registered transition class and can
 * keep a single, randomly picked one. TRandomTransitionPlugin uses that list in Prepare to choose
 * a transition; from then on most calls go to the chosen one, and the base behaviour applies while
 * nothing is chosen.
 */
#include "slideshow/TransitionPlugin.h"

#include <algorithm>
#include <random>

#include "persistence/ExternalPlugins.h"
#include "persistence/PluginStreaming.h"
#include "platform/StringUtils.h"

namespace ost {

// Goes in registry order and keeps only the transition classes whose class info says they are not
// in random by default; a class without a TTransitionPluginClassInfo is left out. A null registry
// gives an empty vector.
std::vector<TClass> CollectTransitionsOutOfRandom(const TPlugins* registry) {
  std::vector<TClass> classes;
  if (!registry) return classes;
  for (int i = 0; i < registry->GetCount(); ++i) {
    TClass cls = registry->GetItem(i)->PluginClass();
    if (!cls || !cls->InheritsFrom(TTransitionPlugin::StaticClass())) continue;
    const auto* transition = dynamic_cast<const TTransitionPluginClassInfo*>(cls);
    if (transition && !transition->InRandomByDefault()) classes.push_back(cls);
  }
  return classes;
}

// An empty name returns nullptr without a lookup, and so does a class that is no transition.
TClass FindTransitionClass(const std::string& name) {
  TClass cls = name.empty() ? nullptr : GetClass(name);
  return cls && cls->InheritsFrom(TTransitionPlugin::StaticClass()) ? cls : nullptr;
}

// A null transition writes nothing and counts as success. Otherwise the class name comes before
// the transition's own data, the order ReadTransitionRecord reads back.
bool WriteTransitionRecord(IZirpStream& stream, TTransitionPlugin* transition) {
  if (!transition) return true;
  stream.WriteString(transition->ClassName());
  return transition->WriteToStream(stream);
}

// The class name is read whatever it holds. DataRead is true only when a transition was created
// and its ReadFromStream succeeded; a transition whose data failed to read is still returned.
TOwned<TTransitionPlugin> ReadTransitionRecord(IZirpStream& stream, bool& dataRead) {
  TOwned<TTransitionPlugin> transition = CreateOwnedAs<TTransitionPlugin>(FindTransitionClass(stream.ReadString()));
  dataRead = transition && transition->ReadFromStream(stream);
  return transition;
}

// Duration and alpha are copied only from another transition; the base plugin's Assign runs for
// any source.
void TTransitionPlugin::Assign(TPersistent* source) {
  if (auto* transition = dynamic_cast<TTransitionPlugin*>(source)) {
    duration_ = transition->duration_;
    alpha_ = transition->alpha_;
  }
  TPlugin::Assign(source);
}

// Creates an instance of the runtime class, so a subclass clones as itself; detach hands ownership
// to the caller.
TTransitionPlugin* TTransitionPlugin::Clone() {
  TOwned<TTransitionPlugin> copy = CreateOwnedAs<TTransitionPlugin>(ClassType());
  if (copy) copy->Assign(this);
  return copy.detach();
}

TTransitionPlugin::~TTransitionPlugin() = default;

void TTransitionPlugin::SetParameters(const TTransitionParameters& block) {
  parameters_ = block;
  // Render of the random transition forwards the block only when this flag shows it was set.
  parametersSet_ = true;
}

// Clipped means the rectangle leaves out part of the target. With a 640x480 target, (0,0,640,480)
// is not clipped and (10,0,640,480) is. Without a target the width and height count as 0, so only
// a positive Left or Top clips.
bool TTransitionPlugin::SetClipRect(const TSingleRect& rect) {
  clip_ = rect;
  const float width = target_ ? static_cast<float>(target_->Width()) : 0.0f;
  const float height = target_ ? static_cast<float>(target_->Height()) : 0.0f;
  clipped_ = rect.Left > 0 || rect.Top > 0 || rect.Right < width || rect.Bottom < height;
  return clipped_;
}

// The base only records the position and reports success.
bool TTransitionPlugin::Render(std::int32_t position) {
  position_ = position;
  return true;
}

std::string TTransitionPlugin::PropertyFrameClassNameOf(TClass cls) {
  const auto* info = dynamic_cast<const TTransitionPluginClassInfo*>(cls);
  return info ? info->GetPropertyFrameClassName() : std::string();
}

// The target stored here is the one SetClipRect measures against.
bool TTransitionPlugin::Prepare(const TRect& dest, TBitmap32* target, bool quality) {
  dest_ = dest;
  target_ = target;
  quality_ = quality;
  return true;
}

// Layout: one byte 0, then the duration. A stream exception becomes False.
bool TTransitionPlugin::WriteToStream(IZirpStream& stream) {
  try {
    stream.WriteByte(0);
    stream.WriteInteger(duration_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The leading byte is read and ignored.
bool TTransitionPlugin::ReadFromStream(IZirpStream& stream) {
  try {
    stream.ReadByte();
    duration_ = stream.ReadInteger();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- the list of all transitions

TTransitionPluginList::TTransitionPluginList(const TPlugins* registry) {
  // One instance per registered transition class, in registry order. The random class is included
  // when registered; PickRandom leaves it out through OwnClass.
  for (int i = 0; registry && i < registry->GetCount(); ++i) {
    TClass cls = registry->GetItem(i)->PluginClass();
    if (!cls || !cls->InheritsFrom(TTransitionPlugin::StaticClass())) continue;
    if (TOwned<TTransitionPlugin> item = CreateOwnedAs<TTransitionPlugin>(cls)) items_.push_back(std::move(item));
  }
}

TTransitionPluginList::~TTransitionPluginList() = default;

// Moves Keep out and destroys every other item. A null Keep, or one not in the list, returns null
// and still empties the list.
TOwned<TTransitionPlugin> TTransitionPluginList::KeepOnly(TTransitionPlugin* keep) {
  TOwned<TTransitionPlugin> kept;
  for (TOwned<TTransitionPlugin>& item : items_)
    if (keep && item.get() == keep) kept = std::move(item);
  items_.clear();
  return kept;
}

// Items of OwnClass (compared by name with SameText) are never candidates. In own-list mode only
// classes in ClassList qualify; otherwise only those not in it. So a null ClassList allows none in
// own-list mode and every class otherwise.
TTransitionPlugin* TTransitionPluginList::PickRandom(TClass ownClass, const std::vector<TClass>* classList,
                                                     bool ownListMode, const TTransitionRandom& random) {
  std::vector<TTransitionPlugin*> candidates;
  for (const TOwned<TTransitionPlugin>& item : items_) {
    if (ownClass && SameText(item->ClassName(), ownClass->ClassName())) continue;
    const bool listed =
        classList && std::find(classList->begin(), classList->end(), item->ClassType()) != classList->end();
    if (ownListMode ? listed : !listed) candidates.push_back(item.get());
  }
  if (candidates.empty()) return nullptr;
  const auto count = static_cast<std::int32_t>(candidates.size());
  std::int32_t index = 0;
  if (random) {
    index = random(count);
  } else {
    thread_local std::mt19937 generator{std::random_device{}()};
    index = std::uniform_int_distribution<std::int32_t>(0, count - 1)(generator);
  }
  // Any index from Random is brought into range: with count 3, -4 gives ((-1)+3)%3 = 2 and 7 gives
  // 1.
  return candidates[static_cast<std::size_t>(((index % count) + count) % count)];
}

// Layout: a sub-chunk holding the count, then each entry in a sub-chunk of its own with the class
// name and the item's data.
bool TTransitionPluginList::WriteToStream(IZirpStream& stream) {
  try {
    TWriteSubChunkScope list(stream);
    stream.WriteInteger(GetCount());
    for (const TOwned<TTransitionPlugin>& item : items_) {
      TWriteSubChunkScope entry(stream);
      stream.WriteString(item->ClassName());
      if (!item->WriteToStream(stream)) return false;
      entry.Close();
    }
    list.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TTransitionPluginList::ReadFromStream(IZirpStream& stream) {
  try {
    TReadSubChunkScope list(stream);
    const std::int32_t count = stream.ReadInteger();
    // Each entry is a sub-chunk of its own: a count beyond the bytes present ends with the
    // sub-chunk's error, never with a large allocation.
    for (std::int32_t i = 0; i < count; ++i) {
      TReadSubChunkScope entry(stream);
      const std::string name = stream.ReadString();
      // Stored data updates existing items only, and only the first item with a matching name. An
      // entry that names no listed class creates nothing.
      for (const TOwned<TTransitionPlugin>& item : items_)
        if (SameText(item->ClassName(), name)) {
          if (!item->ReadFromStream(stream)) return false;
          break;
        }
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- random transition

void RegisterTransitionClasses() {
  // Registers the class by name, so FindTransitionClass finds it, and also with the external
  // plugin registry when there is one.
  RegisterClass(TRandomTransitionPlugin::StaticClass());
  if (TPlugins* registry = GetExternalPluginClasses()) registry->RegisterPlugin(TRandomTransitionPlugin::StaticClass());
}

void UnregisterTransitionClasses() {
  // Only the external registry entry is removed; the class registration stays.
  if (TPlugins* registry = GetExternalPluginClasses()) registry->UnregisterPlugin(TRandomTransitionPlugin::StaticClass());
}

// Documents up to this version store no own class list.
constexpr std::int32_t kVersionWithoutOwnTransitionList = 773;

// Names of every registered transition class except this one. A name is kept once, in first-seen
// order.
std::vector<std::string> TRandomTransitionPlugin::GetNameList() {
  std::vector<std::string> names;
  const TPlugins* registry = GetExternalPluginClasses();
  for (int i = 0; registry && i < registry->GetCount(); ++i) {
    TClass cls = registry->GetItem(i)->PluginClass();
    if (!cls || !cls->InheritsFrom(TTransitionPlugin::StaticClass()) || cls == StaticClass()) continue;
    const auto* info = dynamic_cast<const TTransitionPluginClassInfo*>(cls);
    if (!info) continue;
    for (const std::string& name : info->GetNameList())
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// Each accessor pair below goes to the chosen transition once Prepare has picked one, and to the
// base state before that.
TRect TRandomTransitionPlugin::GetDestRect() {
  return chosen_ ? chosen_->GetDestRect() : TTransitionPlugin::GetDestRect();
}

void TRandomTransitionPlugin::SetDestRect(const TRect& rect) {
  if (chosen_)
    chosen_->SetDestRect(rect);
  else
    TTransitionPlugin::SetDestRect(rect);
}

std::int32_t TRandomTransitionPlugin::GetAlpha() { return chosen_ ? chosen_->GetAlpha() : TTransitionPlugin::GetAlpha(); }

void TRandomTransitionPlugin::SetAlpha(std::int32_t value) {
  if (chosen_)
    chosen_->SetAlpha(value);
  else
    TTransitionPlugin::SetAlpha(value);
}

TRect TRandomTransitionPlugin::GetAuxRect() {
  return chosen_ ? chosen_->GetAuxRect() : TTransitionPlugin::GetAuxRect();
}

void TRandomTransitionPlugin::SetAuxRect(const TRect& rect) {
  if (chosen_)
    chosen_->SetAuxRect(rect);
  else
    TTransitionPlugin::SetAuxRect(rect);
}

bool TRandomTransitionPlugin::Prepare(const TRect& dest, TBitmap32* target, bool quality) {
  // Each Prepare picks afresh; the previous choice is dropped first.
  chosen_.reset();
  TTransitionPluginList all(Registry ? Registry : GetExternalPluginClasses());
  const bool ownList = OwnListMode != 0;
  // In own-list mode OwnClasses lists the allowed classes; otherwise Exclusions lists the classes
  // to leave out.
  TTransitionPlugin* pick = all.PickRandom(ClassType(), ownList ? &OwnClasses : Exclusions, ownList, Random);
  // The chosen instance leaves the local list before the list is destroyed at the end of Prepare.
  chosen_ = all.KeepOnly(pick);
  // With nothing to pick, this plugin prepares as a plain transition.
  if (!chosen_) return TTransitionPlugin::Prepare(dest, target, quality);
  SetQuality(quality);
  // The own target as well: the clip rectangle given to this transition is measured against it.
  TTransitionPlugin::SetTarget(target);
  // The chosen transition gets this plugin's quality and duration before it starts and is
  // prepared.
  chosen_->SetQuality(quality);
  chosen_->SetDuration(GetDuration());
  chosen_->Start();
  return chosen_->Prepare(dest, target, quality);
}

bool TRandomTransitionPlugin::IsReady() { return chosen_ ? chosen_->IsReady() : TTransitionPlugin::IsReady(); }

void TRandomTransitionPlugin::Finish() {
  if (chosen_)
    chosen_->Finish();
  else
    TTransitionPlugin::Finish();
}

TRect TRandomTransitionPlugin::GetFrameRect() {
  return chosen_ ? chosen_->GetFrameRect() : TTransitionPlugin::GetFrameRect();
}

bool TRandomTransitionPlugin::Render(std::int32_t position) {
  if (!chosen_) return TTransitionPlugin::Render(position);
  // Parameters and clip rectangle are set on this plugin, so they are passed to the chosen
  // transition before each frame.
  if (GetParametersSet()) chosen_->SetParameters(GetParameters());
  if (GetClipped()) chosen_->SetClipRect(GetClipRect());
  return chosen_->Render(position);
}

bool TRandomTransitionPlugin::IsFinishedAt(std::int32_t time) {
  return chosen_ ? chosen_->IsFinishedAt(time) : TTransitionPlugin::IsFinishedAt(time);
}

bool TRandomTransitionPlugin::DrawFrame(TBitmap32& target, TBitmap32& source, const TRect& sourceRect,
                                        const TRect& dest, std::int32_t time, std::uint8_t masterAlpha,
                                        TRect& update) {
  return chosen_ ? chosen_->DrawFrame(target, source, sourceRect, dest, time, masterAlpha, update)
                 : TTransitionPlugin::DrawFrame(target, source, sourceRect, dest, time, masterAlpha, update);
}

void TRandomTransitionPlugin::SetTarget(TBitmap32* target) {
  // Both targets change together, so a clip rectangle checked here matches the target the chosen
  // transition draws on.
  TTransitionPlugin::SetTarget(target);
  if (chosen_) chosen_->SetTarget(target);
}

void TRandomTransitionPlugin::Assign(TPersistent* source) {
  // The chosen transition is not copied; the copy picks its own at its next Prepare.
  TTransitionPlugin::Assign(source);
  if (auto* random = dynamic_cast<TRandomTransitionPlugin*>(source)) {
    OwnListMode = random->OwnListMode;
    OwnClasses = random->OwnClasses;
  }
}

// After the base data, only formats newer than 773 get a sub-chunk with the mode byte, the count
// and the class names. A null class is written as an empty name.
bool TRandomTransitionPlugin::WriteToStream(IZirpStream& stream) {
  if (!TTransitionPlugin::WriteToStream(stream)) return false;
  try {
    if (stream.GetFormatVersion() <= kVersionWithoutOwnTransitionList) return true;
    TWriteSubChunkScope chunk(stream);
    stream.WriteByte(OwnListMode);
    stream.WriteInteger(static_cast<std::int32_t>(OwnClasses.size()));
    for (TClass cls : OwnClasses) stream.WriteString(cls ? cls->ClassName() : std::string());
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TRandomTransitionPlugin::ReadFromStream(IZirpStream& stream) {
  if (!TTransitionPlugin::ReadFromStream(stream)) return false;
  try {
    if (stream.GetFormatVersion() <= kVersionWithoutOwnTransitionList) return true;
    TReadSubChunkScope chunk(stream);
    // OwnClasses is cleared only after the mode and count were read.
    OwnListMode = stream.ReadByte();
    const std::int32_t count = stream.ReadInteger();
    OwnClasses.clear();
    // Every name takes at least its length word: a count beyond the bytes present ends at the
    // sub-chunk's end with an exception instead of a huge reservation.
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string name = stream.ReadString();
      // An empty name stores a null class, matching how the writer stores one.
      OwnClasses.push_back(name.empty() ? nullptr : GetClass(name));
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace ost
