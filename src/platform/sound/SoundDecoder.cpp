#include "platform/sound/SoundDecoder.h"

#include <ogg/ogg.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace ost {

namespace {

std::atomic<TSoundDecoderLogSink> gLogSink{nullptr};

// The decoder of another backend with the file it reads: the file is closed after the decoder.
class TFileDecoder final : public TSoundDecoder {
 public:
  TFileDecoder(int fd, std::unique_ptr<TSoundDecoder> inner) : fd_(fd), inner_(std::move(inner)) {
    channels_ = inner_->Channels();
    rate_ = inner_->Rate();
    frames_ = inner_->Frames();
  }
  ~TFileDecoder() override {
    inner_.reset();
    ::close(fd_);
  }
  const char* Backend() const override { return inner_->Backend(); }
  std::int64_t Read(float* out, std::int64_t frames) override { return inner_->Read(out, frames); }
  bool Seek(std::int64_t frame) override { return inner_->Seek(frame); }

 private:
  int fd_;
  std::unique_ptr<TSoundDecoder> inner_;
};

// The file as libsndfile's virtual I/O sees it: read with pread from its own offset.
struct TSndfileIo {
  int Fd = -1;
  sf_count_t Size = 0;
  sf_count_t Offset = 0;
};

sf_count_t SfLength(void* user) { return static_cast<TSndfileIo*>(user)->Size; }

sf_count_t SfSeek(sf_count_t offset, int whence, void* user) {
  auto* io = static_cast<TSndfileIo*>(user);
  sf_count_t base = whence == SEEK_CUR ? io->Offset : whence == SEEK_END ? io->Size : 0;
  if (offset < -base) return -1;
  io->Offset = base + offset;
  return io->Offset;
}

sf_count_t SfRead(void* ptr, sf_count_t count, void* user) {
  auto* io = static_cast<TSndfileIo*>(user);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(io->Fd, static_cast<char*>(ptr) + done, static_cast<std::size_t>(count - done),
                              io->Offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
    io->Offset += n;
  }
  return done;
}

sf_count_t SfWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t SfTell(void* user) { return static_cast<TSndfileIo*>(user)->Offset; }

class TSndfileDecoder final : public TSoundDecoder {
 public:
  TSndfileDecoder(std::unique_ptr<TSndfileIo> io, SNDFILE* file, const SF_INFO& info)
      : io_(std::move(io)), file_(file) {
    channels_ = info.channels;
    rate_ = info.samplerate;
    frames_ = info.frames >= 0 && info.frames != SF_COUNT_MAX ? info.frames : -1;
  }
  ~TSndfileDecoder() override { sf_close(file_); }
  const char* Backend() const override { return "sndfile"; }
  std::int64_t Read(float* out, std::int64_t frames) override {
    const sf_count_t n = sf_readf_float(file_, out, frames);
    if (n < frames && sf_error(file_) != SF_ERR_NO_ERROR) SoundDecoderLog(std::string("sndfile: ") + sf_strerror(file_));
    return n < 0 ? 0 : n;
  }
  bool Seek(std::int64_t frame) override { return sf_seek(file_, frame, SEEK_SET) >= 0 || (frame == 0 && frames_ == 0); }

  // Whether the stream holds the length its header gives: its last frames are read (a FLAC or Ogg
  // file cut short keeps its header's length, but its samples end early).
  bool ReachesItsLength() {
    if (frames_ < 0) return false;
    if (frames_ == 0) return true;
    const std::int64_t from = std::max<std::int64_t>(frames_ - kTailFrames, 0);
    std::vector<float> tail(static_cast<std::size_t>(frames_ - from) * channels_);
    return sf_seek(file_, from, SEEK_SET) == from &&
           sf_readf_float(file_, tail.data(), frames_ - from) == frames_ - from;
  }
  // The frames the stream decodes to, read through from where it stands.
  std::int64_t CountFrames() {
    std::vector<float> buffer(static_cast<std::size_t>(kCountChunk) * channels_);
    std::int64_t frames = 0;
    for (sf_count_t n; (n = sf_readf_float(file_, buffer.data(), kCountChunk)) > 0;) frames += n;
    return frames;
  }
  void SetFrames(std::int64_t frames) { frames_ = frames; }

 private:
  static constexpr std::int64_t kTailFrames = 1024;
  static constexpr sf_count_t kCountChunk = 16384;
  std::unique_ptr<TSndfileIo> io_;
  SNDFILE* file_;
};

// MPEG audio: an ID3v2 header or an MPEG frame sync at the start of the file.
bool LooksLikeMpegAudio(int fd) {
  unsigned char head[4] = {};
  if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return false;
  if (head[0] == 'I' && head[1] == 'D' && head[2] == '3') return true;
  return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0;
}

// Whether the chunks of a RIFF WAV or an AIFF file lie within the file, up to the sample data (which
// a cut file may not hold whole). libsndfile can loop forever over a chunk whose size runs past the
// end of the file; such a file goes to the next backend, which reads what it holds. Other files
// answer True.
bool ChunksFitTheFile(int fd, std::int64_t size) {
  unsigned char head[12] = {};
  if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return true;
  const bool riff = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
  const bool rifx = std::memcmp(head, "RIFX", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
  const bool aiff = std::memcmp(head, "FORM", 4) == 0 && (std::memcmp(head + 8, "AIFF", 4) == 0 ||
                                                          std::memcmp(head + 8, "AIFC", 4) == 0);
  if (std::memcmp(head, "RF64", 4) == 0) return false;  // sizes in a ds64 chunk: left to the next backend
  if (!riff && !rifx && !aiff) return true;
  const char* data = aiff ? "SSND" : "data";
  std::int64_t at = 12;
  for (int chunks = 0; at + 8 <= size; ++chunks) {
    unsigned char chunk[8];
    if (chunks > 4096 || ::pread(fd, chunk, sizeof chunk, at) != static_cast<ssize_t>(sizeof chunk)) return false;
    if (std::memcmp(chunk, data, 4) == 0) return true;
    const std::uint32_t length =
        riff ? (chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<std::uint32_t>(chunk[7]) << 24)
             : (static_cast<std::uint32_t>(chunk[4]) << 24 | chunk[5] << 16 | chunk[6] << 8 | chunk[7]);
    at += 8 + std::int64_t{length} + (length & 1);
    if (at > size) return false;
  }
  return true;
}

// What the header check finds in a file: no Ogg Vorbis stream that libsndfile would read as one,
// one whose headers libvorbis reads and whose decoder it sets up, or a damaged one.
enum class TVorbisHeaders { NotVorbis, Read, Damaged };

// The header packets of an Ogg Vorbis stream, read as libsndfile's Vorbis reader reads them (libogg
// gives the pages, libvorbis reads the three headers), and the decoder set up from them as
// libsndfile sets it up. libsndfile (1.2.0) looks only at the identification header's result: a
// comment or set-up header that libvorbis refuses, or a decoder that cannot be set up from the
// set-up header, goes unnoticed there, and the first seek or read then runs libvorbis's decoder
// without its state and crashes. libvorbis reads a codebook's code lengths with the set-up header
// but builds (and checks) its Huffman tree only when the decoder is set up: a tree with a gap or
// with more codes than fit, as two flipped bits make of it, passes the header and fails there.
class TVorbisHeaderReader {
 public:
  explicit TVorbisHeaderReader(int fd) : fd_(fd) {
    ogg_sync_init(&sync_);
    ogg_stream_init(&stream_, 0);
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
  }
  ~TVorbisHeaderReader() {
    if (blockMade_) vorbis_block_clear(&block_);
    if (decoderMade_) vorbis_dsp_clear(&decoder_);
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
    ogg_stream_clear(&stream_);
    ogg_sync_clear(&sync_);
  }
  TVorbisHeaderReader(const TVorbisHeaderReader&) = delete;
  TVorbisHeaderReader& operator=(const TVorbisHeaderReader&) = delete;

  // Streams libsndfile's Vorbis reader never sees (no Ogg page at the start, no Vorbis
  // identification on the first page) are no Vorbis: libsndfile refuses them before it sets anything
  // up. Problem says what is damaged.
  TVorbisHeaders Read(std::string& problem) {
    ogg_page page{};
    ogg_packet packet{};
    if (!NextPage(&page) || !ogg_page_bos(&page)) return TVorbisHeaders::NotVorbis;
    ogg_stream_reset_serialno(&stream_, ogg_page_serialno(&page));
    if (ogg_stream_pagein(&stream_, &page) < 0 || ogg_stream_packetout(&stream_, &packet) != 1 ||
        page.body_len < 7 || std::memcmp(page.body, "\x01vorbis", 7) != 0) {
      return TVorbisHeaders::NotVorbis;
    }
    // The identification packet starts the stream, alone on its page, and libvorbis reads it.
    if (!packet.b_o_s || ogg_stream_packetpeek(&stream_, nullptr) != 0) {
      problem = "the identification header is not alone on the first page";
      return TVorbisHeaders::Damaged;
    }
    if (vorbis_synthesis_headerin(&info_, &comment_, &packet) < 0) {
      problem = "the identification header does not read";
      return TVorbisHeaders::Damaged;
    }
    // The comment and set-up packets follow, from pages of the same stream (others are passed over),
    // without a page missing between them, before the page that ends the stream has been read; and
    // libvorbis reads each.
    bool ended = false;
    for (int packets = 0; packets < 2;) {
      const char* header = packets == 0 ? "comment" : "set-up";
      const int got = ogg_stream_packetout(&stream_, &packet);
      if (got < 0) {
        problem = std::string("a page is missing before the ") + header + " header";
        return TVorbisHeaders::Damaged;
      }
      if (got > 0) {
        if (vorbis_synthesis_headerin(&info_, &comment_, &packet) < 0) {
          problem = std::string("the ") + header + " header does not read";
          return TVorbisHeaders::Damaged;
        }
        ++packets;
        continue;
      }
      do {
        if (ended || !NextPage(&page)) {
          problem = std::string("the stream ends before the ") + header + " header";
          return TVorbisHeaders::Damaged;
        }
      } while (ogg_page_serialno(&page) != stream_.serialno);
      ended = ogg_page_eos(&page) != 0;
      if (ogg_stream_pagein(&stream_, &page) < 0) {
        problem = std::string("a page of the ") + header + " header does not read";
        return TVorbisHeaders::Damaged;
      }
    }
    decoderMade_ = vorbis_synthesis_init(&decoder_, &info_) == 0;
    blockMade_ = decoderMade_ && vorbis_block_init(&decoder_, &block_) == 0;
    if (!blockMade_) {
      problem = "libvorbis cannot set its decoder up from the set-up header";
      return TVorbisHeaders::Damaged;
    }
    return TVorbisHeaders::Read;
  }

 private:
  static constexpr long kChunk = 4096;

  // The next whole page of the file, whatever lies before it passed over; False at the file's end.
  bool NextPage(ogg_page* page) {
    for (;;) {
      const long synced = ogg_sync_pageseek(&sync_, page);
      if (synced > 0) return true;
      if (synced < 0) continue;
      char* buffer = ogg_sync_buffer(&sync_, kChunk);
      if (!buffer) return false;
      ssize_t n;
      do n = ::pread(fd_, buffer, kChunk, offset_);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return false;
      ogg_sync_wrote(&sync_, static_cast<long>(n));
      offset_ += n;
    }
  }

  int fd_;
  off_t offset_ = 0;
  ogg_sync_state sync_;
  ogg_stream_state stream_;
  vorbis_info info_;
  vorbis_comment comment_;
  vorbis_dsp_state decoder_{};
  vorbis_block block_{};
  bool decoderMade_ = false;
  bool blockMade_ = false;
};

// The header check of an Ogg Vorbis file. A damaged one goes to no backend: libsndfile would crash
// on it or (1.2.0 frees a stream's codec set-up only once it has read all three headers) leave the
// set-up behind at every open, and FFmpeg's decoder would play one whose comment header is damaged,
// without its tags. Its problem goes to the decoder log. Other files (no "OggS" at the start, which
// is how libsndfile tells an Ogg file) are no Vorbis.
TVorbisHeaders CheckVorbisHeaders(int fd) {
  char magic[4] = {};
  if (::pread(fd, magic, sizeof magic, 0) != static_cast<ssize_t>(sizeof magic) ||
      std::memcmp(magic, "OggS", sizeof magic) != 0) {
    return TVorbisHeaders::NotVorbis;
  }
  std::string problem;
  const TVorbisHeaders found = TVorbisHeaderReader(fd).Read(problem);
  if (found == TVorbisHeaders::Damaged) SoundDecoderLog("vorbis: damaged Ogg Vorbis stream: " + problem);
  return found;
}

}  // namespace

void SetSoundDecoderLog(TSoundDecoderLogSink sink) { gLogSink.store(sink); }

void SoundDecoderLog(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) return;
  if (TSoundDecoderLogSink sink = gLogSink.load()) sink(line);
}

namespace {

std::unique_ptr<TSndfileDecoder> OpenSndfile(int fd, std::int64_t size) {
  auto io = std::make_unique<TSndfileIo>();
  io->Fd = fd;
  io->Size = size;
  SF_VIRTUAL_IO callbacks{SfLength, SfSeek, SfRead, SfWrite, SfTell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&callbacks, SFM_READ, &info, io.get());
  if (!file) return nullptr;
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG || info.channels < 1 || info.channels > 64 ||
      info.samplerate < 1 || info.samplerate > 1000000) {
    sf_close(file);
    return nullptr;
  }
  return std::make_unique<TSndfileDecoder>(std::move(io), file, info);
}

// libsndfile's decoder of a file that the Vorbis header check did not find damaged.
std::unique_ptr<TSoundDecoder> OpenCheckedSndfile(int fd) {
  if (LooksLikeMpegAudio(fd)) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !ChunksFitTheFile(fd, st.st_size)) return nullptr;
  std::unique_ptr<TSndfileDecoder> decoder = OpenSndfile(fd, st.st_size);
  if (!decoder) return nullptr;
  // The header's length stands when the stream reaches it; otherwise (a file cut short, a stream that
  // does not say) the sound is as long as what decodes. Each look is made with a decoder of its own,
  // and the one handed out starts fresh: a decoder that ran into the damage may not find back.
  if (decoder->ReachesItsLength()) {
    if (decoder->Seek(0)) return decoder;
    return OpenSndfile(fd, st.st_size);
  }
  std::unique_ptr<TSndfileDecoder> counter = OpenSndfile(fd, st.st_size);
  const std::int64_t frames = counter ? counter->CountFrames() : 0;
  counter.reset();
  if (frames <= 0) return nullptr;
  decoder = OpenSndfile(fd, st.st_size);
  if (decoder) decoder->SetFrames(frames);
  return decoder;
}

}  // namespace

std::unique_ptr<TSoundDecoder> OpenSndfileDecoder(int fd) {
  if (CheckVorbisHeaders(fd) == TVorbisHeaders::Damaged) return nullptr;
  return OpenCheckedSndfile(fd);
}

std::unique_ptr<TSoundDecoder> OpenSoundDecoder(int fd) {
  std::unique_ptr<TSoundDecoder> decoder;
  if (CheckVorbisHeaders(fd) != TVorbisHeaders::Damaged) {
    decoder = OpenCheckedSndfile(fd);
    if (!decoder) decoder = OpenModuleDecoder(fd);
    if (!decoder) decoder = OpenAvDecoder(fd);
  }
  if (!decoder) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<TFileDecoder>(fd, std::move(decoder));
}

}  // namespace ost
