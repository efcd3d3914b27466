/*
 * Reads a sound file's tags into records. It opens the file with a throw-away sound system on the
 * "No sound" output and walks the backend's tag list. ID3v1 Genre and Track get binary data; every
 * other tag keeps its text as UTF-8.
 */
#include "slideshow/SoundSystemTagReader.h"

#include "framework/InterfaceFactoryInt.h"
#include "slideshow/FMODSound.h"
#include "slideshow/SoundSystem.h"

namespace ost {

// Unknown kinds give 0.
std::int32_t SoundTagTypeOfKind(const std::string& kind) {
  if (kind == "ID3v1") return kSoundTagID3v1;
  if (kind == "ID3v2") return kSoundTagID3v2;
  if (kind == "Vorbis") return kSoundTagVorbis;
  if (kind == "APE") return kSoundTagAPE;
  if (kind == "MP4") return kSoundTagMP4;
  if (kind == "RIFF") return kSoundTagRIFF;
  return 0;
}

bool TSoundSystemTagReader::ReadTags(const std::string& fileName, std::vector<TSoundTagRecord>& tags) {
  tags.clear();
  // A new system is made on each call; a null result fails the read.
  const Ref<ISoundSystem> system = CreateSoundSystem(false, kSoundOutputNoSound, 0, 0, 0, 0, 1, "", 0, 0);
  if (!system) return false;
  TOwned<TFMODSound> sound = MakeOwned<TFMODSound>();
  if (!sound->Open(system, fileName, true, true, true, false)) return false;
  TSoundBackendSound* handle = sound->GetSoundHandle();
  std::int32_t count = 0;
  // A file that opens but gives no handle or tag count still succeeds, with no tags.
  if (!handle || SoundGetNumTags(handle, &count) != kSoundOk) return true;
  for (std::int32_t i = 0; i < count; ++i) {
    TSoundBackendTag tag;
    // An unreadable tag is skipped, so there may be fewer records than the count.
    if (SoundGetTag(handle, i, &tag) != kSoundOk) continue;
    TSoundTagRecord record;
    record.TagType = SoundTagTypeOfKind(tag.Kind);
    record.Name = tag.Name;
    if (record.TagType == kSoundTagID3v1 && tag.Name == "Genre") {
      // The genre number as one UTF-16 unit, which the value text turns into the genre's name.
      const int number = std::atoi(tag.Value.c_str());
      record.DataType = TSoundTagDataType::StringUtf16;
      // Only the low byte is kept: 17 gives the bytes 17, 0.
      record.Data = std::string{static_cast<char>(number & 0xFF), '\0'};
    } else if (record.TagType == kSoundTagID3v1 && tag.Name == "Track") {
      const std::uint32_t number = static_cast<std::uint32_t>(std::atoi(tag.Value.c_str()));
      record.DataType = TSoundTagDataType::Integer;
      // Little-endian over four bytes: 258 gives 2, 1, 0, 0.
      for (int b = 0; b < 4; ++b) record.Data.push_back(static_cast<char>((number >> (8 * b)) & 0xFF));
    } else {
      record.DataType = TSoundTagDataType::StringUtf8;
      record.Data = tag.Value;
    }
    tags.push_back(std::move(record));
  }
  return true;
}

void RegisterSoundTagReader() {
  GetInterfaceFactory()->RegisterSingleton(ISoundTagReader::IID, Make<TSoundSystemTagReader>(), HInstance());
}

}  // namespace ost
