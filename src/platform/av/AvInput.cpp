#include "platform/av/AvInput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/av/VideoStill.h"

namespace ost {

namespace {

constexpr int kIoBufferSize = 1 << 16;

std::atomic<TAvLogSink> gSink{nullptr};

void AvLog(void* avcl, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING) return;
  TAvLogSink sink = gSink.load();
  if (!sink) return;
  char line[1024];
  int prefix = 1;
  av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
  sink(line);
}

// The largest block the libraries may allocate at once. The largest a file shown here needs is a
// frame of kMaxVideoFramePixels at 8 bytes a pixel (packed 16-bit RGBA, 512 MiB) with its rows'
// padding; sounds need far less. A size field that claims more (a RIFF INFO chunk of 1.6 GB in a
// 100-byte WAV) then fails its allocation, and the file fails to open, instead of taking that memory.
constexpr std::size_t kMaxAvAllocation =
    static_cast<std::size_t>(kMaxVideoFramePixels) * 8 + (std::size_t{64} << 20);

// Installed once, before the first call into the libraries: the log route and the allocation bound.
void SetUpLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_callback(AvLog);
    av_max_alloc(kMaxAvAllocation);
  });
}

// Nested inputs (playlists, references to other files) are never opened.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// The bytes of the ID3v2 tags at the start of the file (one after the other, each with its footer
// when it has one); 0 when it begins with none. The demuxers are handed the file after them: the
// libraries would read every frame of a tag into a dictionary that looks up each key it adds, which
// costs time quadratic in the frames and memory many times the tag's size, for tags nobody reads
// there (a sound's tags come from the tag reader).
std::int64_t LeadingId3v2Bytes(int fd, std::int64_t size) {
  std::int64_t at = 0;
  for (;;) {
    unsigned char header[10];
    if (at + 10 > size || ::pread(fd, header, sizeof header, at) != static_cast<ssize_t>(sizeof header)) break;
    if (header[0] != 'I' || header[1] != 'D' || header[2] != '3' || header[3] == 0xFF || header[4] == 0xFF ||
        ((header[6] | header[7] | header[8] | header[9]) & 0x80) != 0)
      break;
    const std::int64_t body = std::int64_t{header[6]} << 21 | header[7] << 14 | header[8] << 7 | header[9];
    const std::int64_t next = at + 10 + body + ((header[5] & 0x10) != 0 && header[3] >= 4 ? 10 : 0);
    // A tag that claims more than the file holds is no tag to skip: the demuxer sees it as it is.
    if (next > size) break;
    at = next;
  }
  return at;
}

// Where an APE tag at the end of the file begins (its header, when it has one; an ID3v1 block may
// follow it), or Size when the file ends with none. The demuxers are handed the file up to there: the
// tag is no sound, and an MP3 demuxer that sees more bytes than the stream's info frame counts takes
// the file for two joined ones, drops the frame's length and gapless trim and guesses the length from
// the bitrate.
std::int64_t TrailingApeStart(int fd, std::int64_t start, std::int64_t size) {
  unsigned char footer[32];
  std::int64_t footerAt = size - 32;
  for (int attempt = 0; attempt < 2; ++attempt, footerAt -= 128) {
    if (footerAt < start || ::pread(fd, footer, sizeof footer, footerAt) != static_cast<ssize_t>(sizeof footer))
      return size;
    if (std::memcmp(footer, "APETAGEX", 8) == 0) break;
    unsigned char id3v1[3];
    if (attempt == 1 || size - 128 < start || ::pread(fd, id3v1, 3, size - 128) != 3 || std::memcmp(id3v1, "TAG", 3) != 0)
      return size;
  }
  const auto le = [&](int at) {
    return std::uint32_t{footer[at]} | std::uint32_t{footer[at + 1]} << 8 | std::uint32_t{footer[at + 2]} << 16 |
           std::uint32_t{footer[at + 3]} << 24;
  };
  const std::int64_t tagSize = le(12);  // the items and the footer
  const std::int64_t header = (le(20) & 0x80000000u) != 0 ? 32 : 0;
  const std::int64_t tagAt = footerAt + 32 - tagSize - header;
  // A footer whose sizes do not fit the file is no tag: the demuxer sees the bytes as they are.
  if (tagSize < 32 || tagAt < start) return size;
  return tagAt;
}

}  // namespace

struct TAvInput::TIo {
  int Fd = -1;
  std::int64_t Start = 0;  // where in the file the demuxer's byte 0 lies
  std::int64_t Size = 0;   // bytes from Start to the end the demuxer sees
  std::int64_t Offset = 0;
  AVIOContext* Context = nullptr;

  static int Read(void* opaque, std::uint8_t* buffer, int size) {
    auto* io = static_cast<TIo*>(opaque);
    if (io->Offset >= io->Size) return AVERROR_EOF;
    const std::int64_t want = std::min<std::int64_t>(size, io->Size - io->Offset);
    for (;;) {
      const ssize_t n = ::pread(io->Fd, buffer, static_cast<std::size_t>(want), io->Start + io->Offset);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return AVERROR(EIO);
      if (n == 0) return AVERROR_EOF;
      io->Offset += n;
      return static_cast<int>(n);
    }
  }
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* io = static_cast<TIo*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return io->Size;
    const std::int64_t base = whence == SEEK_CUR ? io->Offset : whence == SEEK_END ? io->Size : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
    if (offset < -base) return AVERROR(EINVAL);
    io->Offset = base + offset;
    return io->Offset;
  }
};

void SetAvLogSink(TAvLogSink sink) {
  SetUpLibraries();
  gSink.store(sink);
}

TAvInput::~TAvInput() {
  avformat_close_input(&context_);
  if (io_ && io_->Context) {
    av_freep(&io_->Context->buffer);
    avio_context_free(&io_->Context);
  }
}

std::unique_ptr<TAvInput> TAvInput::Open(int fd) {
  SetUpLibraries();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  std::unique_ptr<TAvInput> input(new TAvInput);
  input->io_ = std::make_unique<TIo>();
  TIo& io = *input->io_;
  io.Fd = fd;
  io.Start = LeadingId3v2Bytes(fd, st.st_size);
  io.Size = TrailingApeStart(fd, io.Start, st.st_size) - io.Start;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return nullptr;
  io.Context = avio_alloc_context(buffer, kIoBufferSize, 0, &io, &TIo::Read, nullptr, &TIo::Seek);
  if (!io.Context) {
    av_free(buffer);
    return nullptr;
  }
  AVFormatContext* context = avformat_alloc_context();
  if (!context) return nullptr;
  context->pb = io.Context;
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  context->io_open = RefuseNestedOpen;
  // On failure the library frees the context it was given.
  if (avformat_open_input(&context, nullptr, nullptr, nullptr) < 0) return nullptr;
  input->context_ = context;
  if (avformat_find_stream_info(context, nullptr) < 0) return nullptr;
  return input;
}

}  // namespace ost
