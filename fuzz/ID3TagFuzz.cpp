// Arbitrary bytes as the end of a sound file, as one tag's data and as stored sound-tag and
// file-information containers: nothing may crash, hang, leak or allocate beyond the input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "desktop/ProgramModules.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/metadata/FileInfoMetaData.h"
#include "persistence/metadata/MP3MetaData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The corpus replay runs every target in one process: a start made by another target is counted.
  static const bool started = (ost::InitProgramModules(ost::TProgramModules::Documents), true);
  (void)started;
  using namespace ost;
  const std::span<const std::uint8_t> bytes(data, size);
  if (size >= kID3v1TagSize)
    for (const TSoundTagRecord& tag : ParseID3v1Tag(bytes.last(kID3v1TagSize))) SoundTagValueText(tag);
  if (size > 0)
    SoundTagValueText({kSoundTagID3v2, static_cast<TSoundTagDataType>(data[0] % 8), "Tag",
                       std::string(reinterpret_cast<const char*>(data) + 1, size - 1)});
  TMemoryStream memory;
  memory.WriteBuffer(data, static_cast<std::int32_t>(size));
  TZirpStream stream(&memory, zmNoHeader);
  for (const Ref<TParseMetaDataContainer>& container :
       {Ref<TParseMetaDataContainer>(Make<TMP3MetaDataContainer>()), Ref<TParseMetaDataContainer>(Make<TFileInfoMetaDataContainer>())}) {
    stream.Seek(0);
    if (container->LoadFromZirpStream(stream)) container->GetTagLists();
  }
  return 0;
}
