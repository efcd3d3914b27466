// The sound system's reader of sound tags (ISoundTagReader of the metadata layer): it opens the file
// as a sound of a sound system without audible output and hands over every tag the backend reads
// (ID3v1, ID3v2, Vorbis comments, APE, MP4, RIFF INFO) with its kind as the tag type.
//
// Threads: ReadTags may be called from any thread; each call makes its own sound system.
#pragma once

#include "persistence/metadata/SoundTagData.h"

namespace ost {

class TSoundSystemTagReader : public Implements<TInterfacedObject, ISoundTagReader> {
  OST_CLASS(TSoundSystemTagReader, TInterfacedObject)

 public:
  // False when the file cannot be opened as sound (then no tags); else True with its tags.
  bool ReadTags(const std::string& fileName, std::vector<TSoundTagRecord>& tags) override;
};

// Registers the reader with the interface factory (which must exist), in place of the ID3v1 reader.
void RegisterSoundTagReader();

// The tag type of a backend tag kind ("ID3v1" 1, "ID3v2" 2, "Vorbis" 3, "APE" 11, "MP4" 12,
// "RIFF" 13; anything else 0).
std::int32_t SoundTagTypeOfKind(const std::string& kind);

}  // namespace ost
