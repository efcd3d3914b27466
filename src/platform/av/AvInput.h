// FFmpeg's demuxers over a file we opened ourselves. The file is read with pread through our own I/O
// context, so no protocol is ever chosen by a name: a playlist or reference inside a file that names
// another file or a URL is refused, never opened. ID3v2 tags at the file's start are passed over:
// the demuxers see the file from the first byte after them, so a tag of any size costs them nothing.
// Likewise an APE tag at the file's end: they see the file up to where it begins.
// The libraries' own log lines never reach standard error; they go to the sink set here (nowhere by
// default). No single allocation of theirs may exceed what the largest video frame needs, so that a
// size field in a file cannot make them take gigabytes before the file is refused.
//
// No FFmpeg type appears here: callers that decode include FFmpeg's headers themselves and take the
// context from Get().
//
// Threads: an input is used by one thread at a time; the log sink may be set from any thread.
#pragma once

#include <memory>
#include <string_view>

struct AVFormatContext;

namespace ost {

using TAvLogSink = void (*)(std::string_view line);
// Where FFmpeg's log lines go (warnings and errors only); null drops them.
void SetAvLogSink(TAvLogSink sink);

// One opened demuxer, read from Fd (which it neither closes nor moves).
class TAvInput {
 public:
  ~TAvInput();
  TAvInput(const TAvInput&) = delete;
  TAvInput& operator=(const TAvInput&) = delete;

  // Opens the demuxer FFmpeg's probe picks for the content and reads the stream information; null
  // when nothing opens it.
  static std::unique_ptr<TAvInput> Open(int fd);

  AVFormatContext* Get() const { return context_; }

 private:
  TAvInput() = default;
  struct TIo;
  std::unique_ptr<TIo> io_;
  AVFormatContext* context_ = nullptr;
};

}  // namespace ost
