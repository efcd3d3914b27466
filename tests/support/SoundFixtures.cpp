/*
 * Builds and inspects little-endian RIFF WAV files for tests. WriteSineWav assembles the whole
 * 44-byte header and the 16-bit samples in one string, then writes it at once. ReadWav walks the
 * chunks after the 12-byte RIFF/WAVE preamble, takes the format from "fmt " and stops at the first
 * "data" chunk, which must come after it. Rms and ZeroCrossings read one channel of the
 * interleaved samples ReadWav returns, and clamp the end of the range to the frames present.
 */
#include "support/SoundFixtures.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace ost::test {

namespace {

// Appends the low `bytes` bytes of value, least significant first, which is how WAV stores its
// fields.
void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads a little-endian field of 1 to 4 bytes, and throws rather than read past the end, so a
// truncated fmt chunk fails here.
std::uint32_t Get(const std::string& in, std::size_t at, int bytes) {
  if (at + static_cast<std::size_t>(bytes) > in.size()) throw std::runtime_error("WAV file too short");
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[at + i])) << (8 * i);
  return value;
}

}  // namespace

void WriteSineWav(const std::string& path, double frequency, double seconds, std::int32_t rate,
                  std::int32_t channels, double amplitude) {
  // For example, 1 s at 48000 Hz mono gives 48000 frames and 96000 data bytes.
  const auto frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
  const std::uint32_t dataBytes = frames * static_cast<std::uint32_t>(channels) * 2;
  std::string out;
  out += "RIFF";
  // The RIFF size counts everything after its own 8 bytes: the 36 header bytes that follow plus
  // the data, so 96036 in that example.
  Put(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, static_cast<std::uint32_t>(channels), 2);
  Put(out, static_cast<std::uint32_t>(rate), 4);
  Put(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
  Put(out, static_cast<std::uint32_t>(channels * 2), 2);
  Put(out, 16, 2);
  out += "data";
  Put(out, dataBytes, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate);
    // Amplitude 0.5 peaks at lround(16383.5) = 16384. The cast to uint16 below keeps the
    // two's-complement bits.
    const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
    for (std::int32_t c = 0; c < channels; ++c) Put(out, static_cast<std::uint16_t>(s), 2);
  }
  std::ofstream(path, std::ios::binary) << out;
}

TWavData ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    throw std::runtime_error("not a WAV file: " + path);
  TWavData wav;
  std::uint32_t formatTag = 0, bits = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::uint32_t size = Get(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    if (id == "fmt ") {
      // Offsets within fmt are the tag at 0, channels at 2, rate at 4 and bits per sample at 14.
      // Tag 1 is integer PCM and tag 3 is IEEE float.
      formatTag = Get(bytes, body, 2);
      wav.Channels = static_cast<std::int32_t>(Get(bytes, body + 2, 2));
      wav.Rate = static_cast<std::int32_t>(Get(bytes, body + 4, 4));
      bits = Get(bytes, body + 14, 2);
    } else if (id == "data") {
      // A data size larger than the file is clamped to the file, and the loop bounds drop a
      // trailing partial sample.
      const std::size_t end = std::min<std::size_t>(bytes.size(), body + size);
      if (formatTag == 1 && bits == 16) {
        // Dividing by 32767 maps 32767 to 1.0 and -32768 to just below -1.
        for (std::size_t p = body; p + 2 <= end; p += 2)
          wav.Samples.push_back(static_cast<std::int16_t>(Get(bytes, p, 2)) / 32767.0f);
      } else if (formatTag == 3 && bits == 32) {
        for (std::size_t p = body; p + 4 <= end; p += 4) {
          const std::uint32_t u = Get(bytes, p, 4);
          float f;
          // Copies the stored bits rather than converting them, so the value is the float as
          // written.
          std::memcpy(&f, &u, 4);
          wav.Samples.push_back(f);
        }
      } else {
        // Also reached when data comes before fmt, because the tag is then still 0.
        throw std::runtime_error("unsupported WAV sample format: " + path);
      }
      return wav;
    }
    // A chunk of odd size is followed by one pad byte.
    at = body + size + (size & 1);
  }
  throw std::runtime_error("WAV file without data: " + path);
}

double Rms(const TWavData& wav, std::int32_t channel, std::int64_t from, std::int64_t to) {
  double sum = 0;
  to = std::min(to, wav.Frames());
  // An empty range, or one clamped away, answers 0 instead of dividing by zero.
  if (to <= from) return 0;
  for (std::int64_t i = from; i < to; ++i) {
    const double v = wav.Samples[static_cast<std::size_t>(i * wav.Channels + channel)];
    sum += v * v;
  }
  // A whole number of periods of a sine of amplitude 0.5 gives about 0.354, which is 0.5/√2.
  return std::sqrt(sum / static_cast<double>(to - from));
}

std::int64_t ZeroCrossings(const TWavData& wav, std::int32_t channel, std::int64_t from, std::int64_t to) {
  std::int64_t count = 0;
  to = std::min(to, wav.Frames());
  for (std::int64_t i = from + 1; i < to; ++i) {
    const float a = wav.Samples[static_cast<std::size_t>((i - 1) * wav.Channels + channel)];
    const float b = wav.Samples[static_cast<std::size_t>(i * wav.Channels + channel)];
    // A zero sample counts as non-negative. One second of a 440 Hz sine gives about 880.
    if ((a < 0) != (b < 0)) ++count;
  }
  return count;
}

}  // namespace ost::test
