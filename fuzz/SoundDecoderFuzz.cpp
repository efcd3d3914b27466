// Arbitrary bytes as a sound file, opened through the decoder that the content picks (libsndfile,
// libopenmpt or FFmpeg's libraries), read for a while, positioned and read again: nothing may crash,
// hang or leak, and nothing may reach standard error.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/SoundDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ost;
  const int fd = ::memfd_create("sound", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  const std::unique_ptr<TSoundDecoder> decoder = OpenSoundDecoder(fd);
  if (!decoder) return 0;
  // A quarter of a second at a time, at most two seconds of sound in all.
  std::vector<float> buffer(static_cast<std::size_t>(decoder->Rate() / 4 + 1) * decoder->Channels());
  const std::int64_t chunk = decoder->Rate() / 4 + 1;
  for (int i = 0; i < 4 && decoder->Read(buffer.data(), chunk) == chunk;) ++i;
  if (decoder->Seek(decoder->Frames() > 0 ? decoder->Frames() / 2 : decoder->Rate()))
    for (int i = 0; i < 4 && decoder->Read(buffer.data(), chunk) == chunk;) ++i;
  if (decoder->Seek(0)) decoder->Read(buffer.data(), chunk);
  return 0;
}
