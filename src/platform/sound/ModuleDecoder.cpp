// Tracker modules through libopenmpt: the file is probed by its first bytes, then read whole (modules
// are small; larger files are refused) and rendered in stereo at kModuleRate, once through without
// repeats.
#include <libopenmpt/libopenmpt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/sound/SoundDecoder.h"

namespace ost {

namespace {

constexpr std::int64_t kMaxModuleFileSize = std::int64_t{64} << 20;
// Positions up to this far into a module are reached by rendering from the start (sample-exact); a
// few milliseconds of work, done under the backend's lock, so kept short of a mix buffer's time.
constexpr int kExactSeekSeconds = 5;

void ModuleLog(const char* message, void*) {
  if (message) SoundDecoderLog(std::string("openmpt: ") + message);
}

int ModuleError(int, void*) { return OPENMPT_ERROR_FUNC_RESULT_LOG; }

bool ReadAt(int fd, void* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, static_cast<char*>(data) + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class TModuleDecoder final : public TSoundDecoder {
 public:
  explicit TModuleDecoder(openmpt_module* module) : module_(module) {
    channels_ = 2;
    rate_ = kModuleRate;
    const double seconds = openmpt_module_get_duration_seconds(module_);
    frames_ = std::isfinite(seconds) && seconds >= 0 ? std::llround(seconds * rate_) : -1;
  }
  ~TModuleDecoder() override { openmpt_module_destroy(module_); }
  const char* Backend() const override { return "openmpt"; }
  // The song ends at its duration; what the library renders after it (a short tail) is left out, so
  // that the sound is as long as it says.
  std::int64_t Read(float* out, std::int64_t frames) override {
    if (frames_ >= 0) frames = std::clamp<std::int64_t>(frames_ - position_, 0, frames);
    std::int64_t done = 0;
    while (done < frames) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(frames - done, 4096));
      const std::size_t n = openmpt_module_read_interleaved_float_stereo(module_, rate_, chunk, out + done * 2);
      done += static_cast<std::int64_t>(n);
      if (n < chunk) break;
    }
    position_ += done;
    return done;
  }
  // A place near the start is reached exactly by rendering from the start up to it; further on the
  // module is positioned at the row at or before the frame (its notes struck as if played from the
  // start) and rendered from there up to the frame itself.
  bool Seek(std::int64_t frame) override {
    const double target = static_cast<double>(frame) / rate_;
    const double from = frame <= std::int64_t{kExactSeekSeconds} * rate_ ? 0.0 : target;
    const double at = openmpt_module_set_position_seconds(module_, from);
    position_ = std::llround(at * rate_);
    std::int64_t skip = frame - position_;
    // A module that cannot be positioned near the frame (its rows do not reach it) is not rendered
    // up to it at length.
    if (skip > std::int64_t{kExactSeekSeconds} * rate_ && from > 0) return false;
    std::vector<float> scratch(4096 * 2);
    while (skip > 0) {
      const std::int64_t n = Read(scratch.data(), std::min<std::int64_t>(skip, 4096));
      if (n == 0) break;
      skip -= n;
    }
    position_ = frame;
    return true;
  }

 private:
  openmpt_module* module_;
  std::int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<TSoundDecoder> OpenModuleDecoder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > kMaxModuleFileSize) return nullptr;
  std::vector<unsigned char> head(std::min<std::size_t>(openmpt_probe_file_header_get_recommended_size(),
                                                        static_cast<std::size_t>(st.st_size)));
  if (!ReadAt(fd, head.data(), head.size(), 0)) return nullptr;
  int error = 0;
  const char* message = nullptr;
  const int probe = openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, head.data(), head.size(),
                                              static_cast<std::uint64_t>(st.st_size), ModuleLog, nullptr,
                                              ModuleError, nullptr, &error, &message);
  openmpt_free_string(message);
  if (probe != OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS) return nullptr;
  std::vector<unsigned char> data(static_cast<std::size_t>(st.st_size));
  if (!ReadAt(fd, data.data(), data.size(), 0)) return nullptr;
  message = nullptr;
  openmpt_module* module = openmpt_module_create_from_memory2(data.data(), data.size(), ModuleLog, nullptr,
                                                              ModuleError, nullptr, &error, &message, nullptr);
  openmpt_free_string(message);
  if (!module) return nullptr;
  // Positioning plays the samples on as if the module had played up to there.
  openmpt_module_ctl_set_boolean(module, "seek.sync_samples", 1);
  return std::make_unique<TModuleDecoder>(module);
}

}  // namespace ost
