// The mixer of the sound backend: every playing channel resampled to the mix rate, panned and
// summed into the device's buffer or, for the WAV outputs, into a WAV file written beside its name.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/sound/SoundBackendState.h"

namespace ost::sound_backend {

namespace {

// --- WAV writer

void PutLe(std::uint8_t* p, std::uint32_t value, int bytes) {
  // Writes the value as little-endian bytes whatever the host order: 0x12345678 in 4 bytes gives
  // 78 56 34 12.
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Writes until every byte is out, resuming after short writes and retrying calls interrupted by a
// signal; any other error answers false.
bool WriteAll(int fd, const void* data, std::size_t size) {
  auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Builds the 44-byte header of a plain WAV, with format 3 for 32-bit float and 1 for 16-bit PCM.
// For 48000 Hz stereo 16-bit, blockAlign is 4 and the byte rate is 192000. The data size is capped
// so the RIFF size, 36 plus the data size, still fits in 32 bits.
void WavHeader(std::uint8_t* h, const TSoundBackendSystem& s, std::uint64_t dataBytes) {
  const bool isFloat = s.Format == kSoundFormatFloat;
  const std::uint32_t bytesPerSample = isFloat ? 4 : 2;
  const std::uint32_t blockAlign = bytesPerSample * static_cast<std::uint32_t>(s.OutputChannels);
  const auto data = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
  std::memcpy(h, "RIFF", 4);
  PutLe(h + 4, 36 + data, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLe(h + 16, 16, 4);
  PutLe(h + 20, isFloat ? 3 : 1, 2);
  PutLe(h + 22, static_cast<std::uint32_t>(s.OutputChannels), 2);
  PutLe(h + 24, static_cast<std::uint32_t>(s.Rate), 4);
  PutLe(h + 28, static_cast<std::uint32_t>(s.Rate) * blockAlign, 4);
  PutLe(h + 32, blockAlign, 2);
  PutLe(h + 34, bytesPerSample * 8, 2);
  std::memcpy(h + 36, "data", 4);
  PutLe(h + 40, data, 4);
}

}  // namespace

std::int32_t OpenWav(TSoundBackendSystem& s, const std::string& path) {
  // The file is written under a unique temporary name beside the final one (mkstemp replaces the
  // six X), starting with a header of zero sizes that CloseWav rewrites. A failed header write
  // only marks WavFailed and still answers kSoundOk; CloseWav then removes the file.
  s.WavPath = path;
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return kSoundErrFileWrite;
  s.WavFd = fd;
  s.WavTemp = name.data();
  std::uint8_t header[44];
  WavHeader(header, s, 0);
  if (!WriteAll(fd, header, sizeof header)) s.WavFailed = true;
  return kSoundOk;
}

// Finishes the file: the header gets its sizes and the temporary file its final name. A write that
// failed leaves no file behind.
void CloseWav(TSoundBackendSystem& s) {
  // Returns at once when no file is open; WavFd is set to -1 below, so a second call does nothing.
  if (s.WavFd < 0) return;
  std::uint8_t header[44];
  WavHeader(header, s, s.WavBytes);
  // Each step runs even after an earlier one failed, since ok stands on the right of each &&, so
  // the descriptor is always closed. fsync comes before the rename so the named file holds its
  // data.
  bool ok = !s.WavFailed && ::pwrite(s.WavFd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
  ok = ::fsync(s.WavFd) == 0 && ok;
  ok = ::close(s.WavFd) == 0 && ok;
  s.WavFd = -1;
  // Only a file whose header write, flush and close all succeeded takes its final name; otherwise,
  // or when the rename fails, the temporary file is removed.
  if (!ok || ::rename(s.WavTemp.c_str(), s.WavPath.c_str()) != 0) ::unlink(s.WavTemp.c_str());
}

void WriteWav(TSoundBackendSystem& s, const float* mix, std::size_t values) {
  // After the first failed write nothing more is written and WavBytes stops growing.
  if (s.WavFd < 0 || s.WavFailed) return;
  std::vector<std::uint8_t> bytes;
  if (s.Format == kSoundFormatFloat) {
    bytes.resize(values * 4);
    for (std::size_t i = 0; i < values; ++i) {
      std::uint32_t bits;
      // The float's bits are copied whole and stored little-endian.
      std::memcpy(&bits, &mix[i], 4);
      PutLe(&bytes[i * 4], bits, 4);
    }
  } else {
    bytes.resize(values * 2);
    for (std::size_t i = 0; i < values; ++i) {
      // The mix is already clamped to -1..1, so values stay within -32767..32767; 0.5 gives
      // lrint(16383.5) = 16384 under the default rounding.
      const auto v = static_cast<std::int16_t>(std::lrint(mix[i] * 32767.0f));
      PutLe(&bytes[i * 2], static_cast<std::uint16_t>(v), 2);
    }
  }
  if (!WriteAll(s.WavFd, bytes.data(), bytes.size())) {
    s.WavFailed = true;
    return;
  }
  s.WavBytes += bytes.size();
}

namespace {

// --- mixing

float GroupGain(const TSoundBackendChannelGroup* group, bool& paused) {
  // The gain is the product of the volumes up the parent chain, and any paused ancestor pauses the
  // channel: a group at 0.5 under a master at 0.8 gives 0.4.
  float gain = 1.0f;
  for (auto* g = group; g; g = g->Parent) {
    gain *= g->Volume;
    paused = paused || g->Paused;
  }
  return gain;
}

// Reads up to `frames` source frames of the channel's sound at its own rate.
std::int64_t ReadSource(TSoundBackendChannel& c, float* out, std::int64_t frames) {
  TSoundBackendSound& snd = *c.Sound;
  // A stream reads from its decoder. A sample copies from its decoded frames starting at
  // ReadFrame, at most what remains, so at the end it answers 0.
  if (snd.File) return snd.File->Read(out, frames);
  const std::int64_t total = static_cast<std::int64_t>(snd.Data.size()) / snd.Channels;
  const std::int64_t n = std::clamp<std::int64_t>(total - c.ReadFrame, 0, frames);
  std::copy_n(snd.Data.data() + c.ReadFrame * snd.Channels, n * snd.Channels, out);
  c.ReadFrame += n;
  return n;
}

// Reads `frames` frames at the mixing rate into s.Source; answers how many there were.
std::int64_t ReadAtMixRate(TSoundBackendSystem& s, TSoundBackendChannel& c, std::int64_t frames) {
  const std::int32_t ch = c.Sound->Channels;
  s.Source.resize(static_cast<std::size_t>(frames * ch));
  // When the rates match, no resampler is needed. Otherwise each channel gets its own
  // SDL_AudioStream on first use, fed 1024 source frames at a time until it holds the wanted bytes
  // (frames * channels * 4 for floats).
  if (c.Sound->Rate == s.Rate) return ReadSource(c, s.Source.data(), frames);
  if (!c.Resampler) {
    c.Resampler = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(ch), c.Sound->Rate, AUDIO_F32SYS,
                                     static_cast<Uint8>(ch), s.Rate);
    c.ResamplerFlushed = false;
    // A resampler that cannot be made gives 0 frames, which ends the channel.
    if (!c.Resampler) return 0;
  }
  const int wanted = static_cast<int>(frames * ch * 4);
  std::vector<float> chunk(static_cast<std::size_t>(1024 * ch));
  while (SDL_AudioStreamAvailable(c.Resampler) < wanted && !c.ResamplerFlushed) {
    const std::int64_t n = ReadSource(c, chunk.data(), 1024);
    if (n > 0) SDL_AudioStreamPut(c.Resampler, chunk.data(), static_cast<int>(n * ch * 4));
    // A short read means the source is exhausted: the stream is flushed so its last frames come
    // out, and the flag stops any further feeding.
    if (n < 1024) {
      SDL_AudioStreamFlush(c.Resampler);
      c.ResamplerFlushed = true;
    }
  }
  const int got = SDL_AudioStreamGet(c.Resampler, s.Source.data(), wanted);
  // Bytes are turned back into whole frames: 8192 bytes of stereo floats are 1024 frames.
  return got > 0 ? got / (ch * 4) : 0;
}

void MixChannel(TSoundBackendSystem& s, TSoundBackendChannel& c, std::int64_t frames) {
  if (!c.Sound || c.Paused || c.Ended) return;
  bool paused = false;
  const float gain = c.Volume * GroupGain(c.Group, paused);
  if (paused) return;
  // The frames are read even when the gain is zero, so a silent channel still advances and ends.
  const std::int64_t n = ReadAtMixRate(s, c, frames);
  c.OutputFrames += static_cast<std::uint64_t>(n);
  // Getting fewer frames than asked means the source ran out.
  if (n < frames) c.Ended = true;
  if (gain == 0.0f) return;
  const std::int32_t in = c.Sound->Channels;
  const std::int32_t out = s.OutputChannels;
  // Pan lowers one side only: pan 0.5 leaves the right at full gain and the left at half, and pan
  // -1 silences the right.
  const float left = gain * std::min(1.0f, 1.0f - c.Pan);
  const float right = gain * std::min(1.0f, 1.0f + c.Pan);
  const float* src = s.Source.data();
  float* dst = s.Mix.data();
  // A mono output sums the first two input channels, halves them and ignores pan; a mono input
  // goes through at full gain.
  if (out == 1) {
    const float scale = gain / static_cast<float>(std::min(in, 2));
    for (std::int64_t i = 0; i < n; ++i) {
      float v = src[i * in];
      if (in > 1) v += src[i * in + 1];
      dst[i] += v * scale;
    }
    return;
  }
  // A mono source feeds both sides. Input channels past two are dropped, and output channels past
  // two stay silent.
  for (std::int64_t i = 0; i < n; ++i) {
    const float l = src[i * in];
    const float r = in > 1 ? src[i * in + 1] : l;
    dst[i * out] += l * left;
    dst[i * out + 1] += r * right;
  }
}

}  // namespace

// Mixes `frames` frames of every channel into s.Mix, clipped to -1..1.
void MixFrames(TSoundBackendSystem& s, std::int64_t frames) {
  // Mix is resized and zeroed on each call. The clip comes after all channels are summed, and
  // MixedFrames advances by the full count even when nothing played.
  s.Mix.assign(static_cast<std::size_t>(frames * s.OutputChannels), 0.0f);
  for (auto& c : s.Channels) MixChannel(s, *c, frames);
  for (float& v : s.Mix) v = std::clamp(v, -1.0f, 1.0f);
  s.MixedFrames += static_cast<std::uint64_t>(frames);
}

void SdlCallback(void* userdata, Uint8* stream, int len) {
  // The device's callback takes the same lock as the calls, so no object changes during a mix. A
  // system that is not live or not initialized yields silence.
  std::lock_guard lock(BackendLock());
  auto* s = static_cast<TSoundBackendSystem*>(userdata);
  if (!IsLive(s) || !s->Initialized) {
    std::memset(stream, 0, static_cast<std::size_t>(len));
    return;
  }
  const int bytesPerValue = s->Format == kSoundFormatFloat ? 4 : 2;
  // 4096 bytes of 16-bit stereo are 4096 / (2 * 2) = 1024 frames.
  const std::int64_t frames = len / (bytesPerValue * s->OutputChannels);
  MixFrames(*s, frames);
  if (bytesPerValue == 4) {
    std::memcpy(stream, s->Mix.data(), s->Mix.size() * 4);
  } else {
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    for (std::size_t i = 0; i < s->Mix.size(); ++i) out[i] = static_cast<std::int16_t>(std::lrint(s->Mix[i] * 32767.0f));
  }
}

// --- sounds

void ResetResampler(TSoundBackendChannel& c) {
  // The stream is freed; the next mix of a resampled sound makes a fresh one.
  if (c.Resampler) SDL_FreeAudioStream(c.Resampler);
  c.Resampler = nullptr;
  c.ResamplerFlushed = false;
}

void StopChannel(TSoundBackendChannel& c) {
  ResetResampler(c);
  // A stream's StreamChannel is cleared only if it is this channel. Without a sound, the channel
  // reports not playing and has no position.
  if (c.Sound && c.Sound->StreamChannel == &c) c.Sound->StreamChannel = nullptr;
  c.Sound = nullptr;
  c.Ended = true;
}

}  // namespace ost::sound_backend
