// Arbitrary bytes as a video file, its still taken at a small size: nothing may crash, hang, leak or
// allocate a picture larger than the box.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/av/VideoStill.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ost;
  const int fd = ::memfd_create("video", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    std::vector<std::uint32_t> pixels;
    DecodeVideoStill(fd, 64, 64, true, [&pixels](int width, int height) {
      if (width > 64 || height > 64) std::abort();
      pixels.assign(static_cast<std::size_t>(width) * height, 0);
      return pixels.data();
    });
  }
  ::close(fd);
  return 0;
}
