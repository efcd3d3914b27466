#include "slideshow/TransitionPlugin.h"

#include "persistence/PluginStreaming.h"

namespace ost {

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

TClass FindTransitionClass(const std::string& name) {
  TClass cls = name.empty() ? nullptr : GetClass(name);
  return cls && cls->InheritsFrom(TTransitionPlugin::StaticClass()) ? cls : nullptr;
}

bool WriteTransitionRecord(IZirpStream& stream, TTransitionPlugin* transition) {
  if (!transition) return true;
  stream.WriteString(transition->ClassName());
  return transition->WriteToStream(stream);
}

TOwned<TTransitionPlugin> ReadTransitionRecord(IZirpStream& stream, bool& dataRead) {
  TOwned<TTransitionPlugin> transition = CreateOwnedAs<TTransitionPlugin>(FindTransitionClass(stream.ReadString()));
  dataRead = transition && transition->ReadFromStream(stream);
  return transition;
}

void TTransitionPlugin::Assign(TPersistent* source) {
  if (auto* transition = dynamic_cast<TTransitionPlugin*>(source)) {
    duration_ = transition->duration_;
    alpha_ = transition->alpha_;
  }
  TPlugin::Assign(source);
}

TTransitionPlugin* TTransitionPlugin::Clone() {
  TOwned<TTransitionPlugin> copy = CreateOwnedAs<TTransitionPlugin>(ClassType());
  if (copy) copy->Assign(this);
  return copy.detach();
}

bool TTransitionPlugin::Prepare(const TRect& dest, TBitmap32* target, bool quality) {
  dest_ = dest;
  target_ = target;
  quality_ = quality;
  return true;
}

bool TTransitionPlugin::WriteToStream(IZirpStream& stream) {
  try {
    stream.WriteByte(0);
    stream.WriteInteger(duration_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TTransitionPlugin::ReadFromStream(IZirpStream& stream) {
  try {
    stream.ReadByte();
    duration_ = stream.ReadInteger();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- random transition

void RegisterTransitionClasses() { RegisterClass(TRandomTransitionPlugin::StaticClass()); }

// Documents up to this version store no own class list.
constexpr std::int32_t kVersionWithoutOwnTransitionList = 773;

void TRandomTransitionPlugin::Assign(TPersistent* source) {
  TTransitionPlugin::Assign(source);
  if (auto* random = dynamic_cast<TRandomTransitionPlugin*>(source)) {
    OwnListMode = random->OwnListMode;
    OwnClasses = random->OwnClasses;
  }
}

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
    OwnListMode = stream.ReadByte();
    const std::int32_t count = stream.ReadInteger();
    OwnClasses.clear();
    // Every name takes at least its length word: a count beyond the bytes present ends at the
    // sub-chunk's end with an exception instead of a huge reservation.
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string name = stream.ReadString();
      OwnClasses.push_back(name.empty() ? nullptr : GetClass(name));
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace ost
