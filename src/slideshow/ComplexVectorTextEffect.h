// TComplexVectorTextEffect: a named pair of vector-text effects, the appearing one that runs from a
// text object's start and the disappearing one that runs up to its end.
//
// Stored form: the name (string), then two sub-chunks, one per effect: the effect's class name and
// its own data, or nothing when the effect is missing. Pair files are chunked-stream files of
// format type 1286, version 256, with one chunk of ID 256 per pair.
//
// Threads: a pair belongs to the thread that owns its text object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "slideshow/VectorTextEffect.h"

namespace ost {

inline constexpr std::int32_t kTextEffectPairChunkID = 256;

class TComplexVectorTextEffect : public TObject {
  OST_CLASS(TComplexVectorTextEffect, TObject)

 public:
  TComplexVectorTextEffect() = default;
  ~TComplexVectorTextEffect() override;

  std::string Name;
  // The stored class name of the first effect the last load left out because nobody registered its
  // class; empty when it left out none.
  std::string UnknownEffectClass;

  TVectorTextEffect* GetInEffect() const { return inEffect_.get(); }
  TVectorTextEffect* GetOutEffect() const { return outEffect_.get(); }
  // Takes the effect; the previous one is freed.
  void SetInEffect(TOwned<TVectorTextEffect> effect) { inEffect_ = std::move(effect); }
  void SetOutEffect(TOwned<TVectorTextEffect> effect) { outEffect_ = std::move(effect); }

  // Becomes a copy of Source through its stored form.
  void Assign(const TComplexVectorTextEffect& source);
  std::unique_ptr<TComplexVectorTextEffect> Clone() const;
  bool SameName(const TComplexVectorTextEffect& other) const { return Name == other.Name; }

  bool SaveToZirpStream(IZirpStream& stream) const;
  bool SaveToStream(TStream& stream) const;
  // A pair file through a temporary file; False on any error (an existing file stays).
  bool SaveToFile(const std::string& fileName) const;
  // Replaces both effects by the stored ones; an effect of a class nobody registered stays empty and
  // is named in UnknownEffectClass (a pair file from elsewhere loads without it; a document's object
  // that lost its effect this way is damaged, and its reader refuses it).
  bool LoadFromZirpStream(IZirpStream& stream);
  bool LoadFromStream(TStream& stream);
  // Reads every pair chunk of the file; the name becomes Name, or the file's name without folder and
  // extension when Name is empty. A file of another format type or version, or one that cannot be
  // read or holds a damaged pair, answers False and leaves the pair as it was.
  bool LoadFromFile(const std::string& fileName, const std::string& name = {});
  // The same over an open pair file; the pair takes Name.
  bool LoadFromFileStream(TStream& file, const std::string& name);

 private:
  TOwned<TVectorTextEffect> inEffect_;
  TOwned<TVectorTextEffect> outEffect_;
};

}  // namespace ost
