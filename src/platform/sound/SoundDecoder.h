// One decoder of a sound file: what the file holds (channels, rate, length) and its samples as
// interleaved floats at the file's own rate. Three backends stand behind it, chosen by the file's
// content, never by its name:
//   - libsndfile for what it reads well (WAV, AIFF, FLAC, Ogg Vorbis and Opus, CAF, W64, ...);
//   - libopenmpt for tracker modules (MOD, XM, IT, S3M and the other formats it knows), rendered in
//     stereo at kModuleRate;
//   - FFmpeg's libavformat and libavcodec with libswresample for everything else they open (MP3,
//     WMA and ASF, AAC and M4A, ...). MPEG audio goes here even though libsndfile would take it: the
//     length libsndfile gives comes from the stream header and is wrong for a cut file.
// The length is what the file's stream holds: where a header and the stream disagree (a file cut
// short), the decodable length wins.
//
// An Ogg Vorbis stream is checked before libsndfile sees it: libvorbis must read its three headers
// and set its decoder up from them (which builds every codebook's Huffman tree and refuses one with a
// gap or too many codes). A stream that fails is damaged and opens with no backend; the decoder log
// says what failed.
//
// The libraries' own messages never reach standard error: they go to the decoder log, one line each
// (nowhere until SetSoundDecoderLog names a sink).
//
// Threads: a decoder is used by one thread at a time; OpenSoundDecoder and the log may be called
// from any thread.
#pragma once

#include "platform/HookId.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace ost {

// The rate tracker modules are rendered at.
inline constexpr std::int32_t kModuleRate = 48000;

class TSoundDecoder {
 public:
  virtual ~TSoundDecoder() = default;
  TSoundDecoder(const TSoundDecoder&) = delete;
  TSoundDecoder& operator=(const TSoundDecoder&) = delete;

  std::int32_t Channels() const { return channels_; }
  std::int32_t Rate() const { return rate_; }
  // Frames the stream holds, -1 when that is not known.
  std::int64_t Frames() const { return frames_; }
  // The backend's name: "sndfile", "openmpt" or "libav".
  virtual const char* Backend() const = 0;
  // Reads up to `frames` frames (Channels() floats each) into Out; answers how many it read, fewer
  // only at the end of the stream or where the rest cannot be decoded (logged).
  virtual std::int64_t Read(float* out, std::int64_t frames) = 0;
  // Positions the next Read at Frame (0 <= Frame); False when the stream cannot be positioned there.
  virtual bool Seek(std::int64_t frame) = 0;

 protected:
  TSoundDecoder() = default;
  std::int32_t channels_ = 0;
  std::int32_t rate_ = 0;
  std::int64_t frames_ = -1;
};

// Opens the regular file open as Fd; the decoder owns Fd from here on (it is closed also when no
// decoder is made). Answers null when no backend reads the file.
std::unique_ptr<TSoundDecoder> OpenSoundDecoder(int fd);

// Where the decoding libraries' messages go; null drops them (the default).
using TSoundDecoderLogSink = void (*)(std::string_view line);
inline constexpr THookId kSoundDecoderLogHook{"SetSoundDecoderLog"};
void SetSoundDecoderLog(TSoundDecoderLogSink sink);
void SoundDecoderLog(std::string_view line);

// The three backends, each answering null when it cannot read the file. They read Fd with pread and
// neither close it nor move its offset; OpenSoundDecoder tries them in the order above.
std::unique_ptr<TSoundDecoder> OpenSndfileDecoder(int fd);
std::unique_ptr<TSoundDecoder> OpenModuleDecoder(int fd);
std::unique_ptr<TSoundDecoder> OpenAvDecoder(int fd);

}  // namespace ost
