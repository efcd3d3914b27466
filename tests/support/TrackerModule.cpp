#include "support/TrackerModule.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace ost::test {

std::vector<std::uint8_t> MakeTrackerModule(int cutRow) {
  constexpr int kSampleBytes = 64;
  std::vector<std::uint8_t> mod(20 + 31 * 30 + 1 + 1 + 128 + 4 + 1024 + kSampleBytes, 0);
  std::memcpy(mod.data(), "test module", 11);
  // Sample 1: length, finetune 0, volume 64, loop over the whole sample (lengths in 16-bit words).
  std::uint8_t* sample = mod.data() + 20;
  std::memcpy(sample, "square", 6);
  sample[22] = 0;
  sample[23] = kSampleBytes / 2;
  sample[25] = 64;
  sample[28] = 0;
  sample[29] = kSampleBytes / 2;
  // Samples 2..31 stay empty but keep a loop length of one word, as trackers write them.
  for (int i = 1; i < 31; ++i) mod[20 + i * 30 + 29] = 1;
  std::size_t at = 20 + 31 * 30;
  mod[at++] = 1;    // song length
  mod[at++] = 127;  // restart byte
  at += 128;        // order table: pattern 0
  std::memcpy(mod.data() + at, "M.K.", 4);
  at += 4;
  std::uint8_t* pattern = mod.data() + at;
  // Row 0, channel 1: sample 1, period 214 (C-3), effect C (volume) 64.
  pattern[0] = 0x00;
  pattern[1] = 214;
  pattern[2] = 0x1C;
  pattern[3] = 0x40;
  if (cutRow < 64) {
    std::uint8_t* cell = pattern + cutRow * 16;
    cell[2] = 0x0C;  // volume 0 on channel 1
    cell[3] = 0x00;
  }
  at += 1024;
  for (int i = 0; i < kSampleBytes; ++i) mod[at + i] = static_cast<std::uint8_t>(i % 16 < 8 ? 0x60 : 0xA0);
  return mod;
}

void WriteTrackerModule(const std::string& path, int cutRow) {
  const std::vector<std::uint8_t> mod = MakeTrackerModule(cutRow);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(mod.data()), static_cast<std::streamsize>(mod.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace ost::test
