// Sound files for tests, made by the tests themselves: a 16-bit PCM WAV writer for sines, a reader
// for the 16-bit and float WAV files the mixer's wave writer makes, and RMS over a range of frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ost::test {

struct TWavData {
  std::int32_t Rate = 0;
  std::int32_t Channels = 0;
  std::vector<float> Samples;  // interleaved, -1..1

  std::int64_t Frames() const { return Channels ? static_cast<std::int64_t>(Samples.size()) / Channels : 0; }
};

// Writes `seconds` of a sine of `frequency` Hz with peak `amplitude` (0..1) on every channel.
void WriteSineWav(const std::string& path, double frequency, double seconds, std::int32_t rate = 48000,
                  std::int32_t channels = 1, double amplitude = 0.5);

// Reads a RIFF WAV file of 16-bit integer or 32-bit float samples; throws on anything else.
TWavData ReadWav(const std::string& path);

// Root mean square of one channel over frames [from, to).
double Rms(const TWavData& wav, std::int32_t channel, std::int64_t from, std::int64_t to);

// Sign changes of one channel over frames [from, to): twice the frequency per second of a sine.
std::int64_t ZeroCrossings(const TWavData& wav, std::int32_t channel, std::int64_t from, std::int64_t to);

}  // namespace ost::test
