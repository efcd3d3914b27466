// Arbitrary bytes as the ID3v2 or the APE tag of an MP3, opened through the sound road as the sound
// system opens a sound file: the decoder picked by the content (FFmpeg's libraries for MPEG audio,
// handed the file after its leading tag), the length counted, then every tag read by the tag reader
// (TagLib, within the bounds it is given a tag in). Nothing may crash, hang or leak, and nothing may
// reach standard error.
//
// The input: byte 0 picks the ID3v2 tag's version (2, 3 or 4), byte 1 is its flags, byte 2 says
// whether the tag is padded beyond 64 KiB (bit 0: the reader then walks its frames and cuts what
// passes its bounds), whether MPEG audio follows it (bit 1), and whether the rest are the items of
// an APE tag at the file's end instead (bit 2, the tag then padded beyond 64 KiB as well); the rest
// is the tag's frames or items.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sound/SoundBackend.h"

namespace {

// A sound system without a device, made once.
ost::TSoundBackendSystem* System() {
  static ost::TSoundBackendSystem* const system = [] {
    ost::TSoundBackendSystem* s = nullptr;
    if (ost::SoundSystemCreate(&s) != ost::kSoundOk) return static_cast<ost::TSoundBackendSystem*>(nullptr);
    if (ost::SoundSystemSetOutput(s, ost::kSoundOutputNoSound) != ost::kSoundOk ||
        ost::SoundSystemInit(s, 4, 0, nullptr) != ost::kSoundOk) {
      ost::SoundSystemRelease(s);
      return static_cast<ost::TSoundBackendSystem*>(nullptr);
    }
    return s;
  }();
  return system;
}

void PutSyncSafe(std::string& out, std::size_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (7 * i)) & 0x7F));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ost;
  if (size < 3 || !System()) return 0;
  const std::string fields(reinterpret_cast<const char*>(data) + 3, size - 3);
  const bool ape = (data[2] & 4) != 0;
  const std::size_t padding = (data[2] & 1) ? 70000 : 0;
  std::string file = "ID3";
  file.push_back(static_cast<char>(2 + data[0] % 3));
  file.push_back('\0');
  file.push_back(static_cast<char>(data[1]));
  PutSyncSafe(file, (ape ? 0 : fields.size()) + padding);
  if (!ape) file += fields;
  file.append(padding, '\0');
  if (data[2] & 2) {
    // Silent MPEG-1 layer III frames, 128 kbit/s at 44.1 kHz.
    std::string audio(417, '\0');
    audio[0] = '\xFF';
    audio[1] = '\xFB';
    audio[2] = '\x90';
    for (int i = 0; i < 8; ++i) file += audio;
  }
  if (ape) {
    // The items, zeros beyond 64 KiB, and a footer that counts up to 65535 items in them.
    const std::string items = fields + std::string(70000, '\0');
    file += items + "APETAGEX";
    const std::uint32_t footer[] = {2000, static_cast<std::uint32_t>(items.size() + 32),
                                    static_cast<std::uint32_t>(data[0]) << 8 | data[1], 0, 0, 0};
    for (std::uint32_t v : footer)
      for (int b = 0; b < 4; ++b) file.push_back(static_cast<char>(v >> (8 * b)));
  }
  const int fd = ::memfd_create("tags", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size())) {
    TSoundBackendSound* sound = nullptr;
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    if (SoundSystemCreateSound(System(), name, kSoundModeStream | kSoundModeAccurateTime, &sound) == kSoundOk) {
      std::uint32_t length = 0;
      SoundGetLength(sound, &length, kSoundUnitMs);
      std::int32_t count = 0;
      SoundGetNumTags(sound, &count);
      for (std::int32_t i = 0; i < count; ++i) {
        TSoundBackendTag tag;
        SoundGetTag(sound, i, &tag);
      }
      SoundRelease(sound);
    }
  }
  ::close(fd);
  return 0;
}
