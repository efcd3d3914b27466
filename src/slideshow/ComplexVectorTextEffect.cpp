/*
 * Stores, copies and loads a named pair of vector-text effects. Each effect is written as its own
 * sub-chunk with its class name and data. On reading, the class is looked up in the registry; an
 * unregistered class is recorded in UnknownEffectClass instead of failing the load. Assign and
 * Clone go through an in-memory stored form. Loading from a file reads into a temporary pair whose
 * effects are moved in only after the whole file was read.
 */
#include "slideshow/ComplexVectorTextEffect.h"

#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"

namespace ost {

namespace {

void WriteEffect(IZirpStream& stream, TVectorTextEffect* effect) {
  TWriteSubChunkScope chunk(stream);
  // A missing effect still writes an empty sub-chunk, so the reader always finds two.
  if (effect) {
    stream.WriteString(effect->ClassName());
    // A failed effect save throws, which SaveToZirpStream turns into False.
    if (!effect->SaveToZirpStream(stream)) throw EZirpError(zeWriteError);
  }
  chunk.Close();
}

// The effect of the next sub-chunk; empty for an empty sub-chunk or a class nobody registered, whose
// name then goes to Unknown when that holds none yet.
TOwned<TVectorTextEffect> ReadEffect(IZirpStream& stream, std::string& unknown) {
  TReadSubChunkScope chunk(stream);
  TOwned<TVectorTextEffect> effect;
  // An empty sub-chunk stands for a missing effect.
  if (chunk.ContentSize() <= 0) return effect;
  const std::string name = stream.ReadString();
  TClass cls = GetClass(name);
  // The inheritance check is what makes the static_cast below valid.
  if (!cls || !cls->InheritsFrom(TVectorTextEffect::StaticClass())) {
    // Only the first unknown name is kept; an empty name is recorded as "?" so the loss still
    // shows.
    if (unknown.empty()) unknown = name.empty() ? std::string("?") : name;
    return effect;
  }
  effect.reset(static_cast<TVectorTextEffect*>(cls->Create()));
  // A failed effect load throws, so the whole pair load fails.
  if (effect && !effect->LoadFromZirpStream(stream)) throw EZirpError(zeReadError);
  return effect;
}

std::string BaseNameWithoutExtension(const std::string& fileName) {
  std::string name = fileName;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // Strips folders on either slash and the last extension, but keeps a leading dot: "a/b.fx" gives
  // "b", and "a/.cfg" stays ".cfg".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

TComplexVectorTextEffect::~TComplexVectorTextEffect() = default;

void TComplexVectorTextEffect::Assign(const TComplexVectorTextEffect& source) {
  if (&source == this) return;
  TMemoryStream memory;
  // If saving fails, this pair stays unchanged.
  if (!source.SaveToStream(memory)) return;
  // Rewinds so the load reads what was just saved.
  memory.Seek(0, TSeekOrigin::soBeginning);
  LoadFromStream(memory);
}

std::unique_ptr<TComplexVectorTextEffect> TComplexVectorTextEffect::Clone() const {
  auto copy = std::make_unique<TComplexVectorTextEffect>();
  copy->Assign(*this);
  return copy;
}

bool TComplexVectorTextEffect::SaveToZirpStream(IZirpStream& stream) const {
  try {
    stream.WriteString(Name);
    WriteEffect(stream, inEffect_.get());
    WriteEffect(stream, outEffect_.get());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TComplexVectorTextEffect::LoadFromZirpStream(IZirpStream& stream) {
  inEffect_.reset();
  outEffect_.reset();
  // Cleared first, so after a failure the pair holds only what was read before the error.
  UnknownEffectClass.clear();
  try {
    Name = stream.ReadString();
    inEffect_ = ReadEffect(stream, UnknownEffectClass);
    outEffect_ = ReadEffect(stream, UnknownEffectClass);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TComplexVectorTextEffect::SaveToStream(TStream& stream) const {
  return WithVectorTextEffectStream(stream, [this](IZirpStream& z) { return SaveToZirpStream(z); });
}

bool TComplexVectorTextEffect::LoadFromStream(TStream& stream) {
  return WithVectorTextEffectStream(stream, [this](IZirpStream& z) { return LoadFromZirpStream(z); });
}

bool TComplexVectorTextEffect::SaveToFile(const std::string& fileName) const {
  return SaveZirpStreamFile(fileName, [&](TZirpStreamWinTypes& z) {
    z.SetFormatType(kVectorTextEffectFormat);
    z.SetFormatVersion(kVectorTextEffectVersion);
    z.BeginWriteChunk(kTextEffectPairChunkID);
    const bool ok = SaveToZirpStream(z);
    // The chunk is closed even when the save failed; ok carries the result out.
    z.EndWriteChunk();
    return ok;
  });
}

bool TComplexVectorTextEffect::LoadFromFile(const std::string& fileName, const std::string& name) {
  try {
    TFileStream file(fileName, fmOpenRead);
    // An open failure throws and gives False; an empty name falls back to the file's base name.
    return LoadFromFileStream(file, name.empty() ? BaseNameWithoutExtension(fileName) : name);
  } catch (const std::exception&) {
    return false;
  }
}

bool TComplexVectorTextEffect::LoadFromFileStream(TStream& file, const std::string& name) {
  // Read into a copy, so a file that is not a pair file or breaks off changes nothing.
  TComplexVectorTextEffect loaded;
  try {
    TZirpStreamWinTypes z(&file, zmRead);
    // Format type and version must both match exactly.
    if (z.GetFormatType() != kVectorTextEffectFormat || z.GetFormatVersion() != kVectorTextEffectVersion)
      return false;
    while (!z.EndOfStream()) {
      TZirpChunkHeader header;
      z.BeginReadChunk(header);
      // A damaged pair is an error of the file, not a pair to keep half.
      if (header.ID == kTextEffectPairChunkID && !loaded.LoadFromZirpStream(z)) return false;
      z.EndReadChunk();
    }
  } catch (const std::exception&) {
    return false;
  }
  inEffect_ = std::move(loaded.inEffect_);
  outEffect_ = std::move(loaded.outEffect_);
  // The name comes from the argument, never from the stored name.
  Name = name;
  return true;
}

}  // namespace ost
