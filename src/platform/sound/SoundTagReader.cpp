#include "platform/sound/SoundTagReader.h"

#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/sound/SoundDecoder.h"

namespace ost {

namespace {

// What TagLib is given of the tag blocks it reads whole (an ID3v2 tag at the start of a file, an APE
// tag at its end), at most: fields (frames, items) of more data are cut to their first
// kMaxTagFieldBytes (a title or a picture of megabytes is still listed, by the start of its text),
// and fields beyond kMaxTagFields or beyond kMaxTagBytes in all are left out. TagLib holds a tag many
// times over (the block, each field's data, its text in wide characters, our copies), so its memory
// follows these bounds, not the file. A block within kMaxTagFieldBytes is given as it stands.
constexpr std::int64_t kMaxTagFieldBytes = 64 * 1024;
constexpr std::int64_t kMaxTagFields = 65536;
constexpr std::int64_t kMaxTagBytes = 4 * 1024 * 1024;

// What the bounds took from a tag, by the bound: Cut fields cut to their first kMaxTagFieldBytes,
// fields beyond the first kMaxTagFields and fields beyond kMaxTagBytes of the tag left out (a
// field too large for the block's data counts there too). Empty when nothing was taken.
std::string CutText(const char* fields, std::int64_t cut, std::int64_t beyondCount, std::int64_t beyondBytes) {
  std::string text;
  const auto add = [&](std::int64_t n, const std::string& what) {
    if (n > 0) text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + fields + " " + what;
  };
  add(cut, "cut to their first " + std::to_string(kMaxTagFieldBytes) + " bytes");
  add(beyondCount, "beyond the first " + std::to_string(kMaxTagFields) + " left out");
  add(beyondBytes, "beyond " + std::to_string(kMaxTagBytes) + " bytes of the tag left out");
  return text;
}

// Reads a part of a file front to back through a buffer of its own.
class TSequentialReader {
 public:
  TSequentialReader(int fd, std::int64_t from, std::int64_t end) : fd_(fd), at_(from), end_(end) {}
  std::int64_t Position() const { return at_ - static_cast<std::int64_t>(buffer_.size() - used_); }
  // Appends Count bytes to Out (or drops them when Out is null); False when the part ends first.
  bool Take(std::int64_t count, std::string* out) {
    while (count > 0) {
      if (used_ == buffer_.size() && !Fill()) return false;
      const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count, buffer_.size() - used_));
      if (out) out->append(buffer_, used_, n);
      used_ += n;
      count -= static_cast<std::int64_t>(n);
    }
    return true;
  }
  // Passes over Count bytes without reading them.
  bool Skip(std::int64_t count) {
    const std::int64_t buffered = static_cast<std::int64_t>(buffer_.size() - used_);
    if (count <= buffered) {
      used_ += static_cast<std::size_t>(count);
      return true;
    }
    if (Position() + count > end_) return false;
    at_ = Position() + count;
    buffer_.clear();
    used_ = 0;
    return true;
  }

 private:
  bool Fill() {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(64 * 1024, end_ - at_));
    if (want == 0) return false;
    buffer_.resize(want);
    ssize_t n;
    do n = ::pread(fd_, buffer_.data(), want, at_);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    buffer_.resize(static_cast<std::size_t>(n));
    used_ = 0;
    at_ += n;
    return true;
  }
  int fd_;
  std::int64_t at_, end_;
  std::string buffer_;
  std::size_t used_ = 0;
};

std::uint32_t BigEndian(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

std::uint32_t SyncSafe(const unsigned char* p) {
  return std::uint32_t{p[0]} << 21 | std::uint32_t{p[1]} << 14 | std::uint32_t{p[2]} << 7 | p[3];
}

void PutSyncSafe(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (7 * (3 - i))) & 0x7F);
}

// A file as TagLib is to read it: Head, then the file's bytes from From to To, then Tail.
struct TTagView {
  std::string Head;
  std::int64_t From = 0;
  std::int64_t To = 0;
  std::string Tail;
};

// The ID3v2 tag at the start of a file as TagLib is to see it. Answers False when the file does not
// begin with a tag beyond the bounds above; otherwise the view's head is a tag within them (the
// frames kept in their order, the extended header left out) and its From the offset after the file's
// tag.
bool BoundLeadingId3v2(int fd, std::int64_t fileSize, TTagView& view) {
  std::string reduced;
  unsigned char header[10];
  if (fileSize < 10 || ::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
  const int version = header[3];
  if (header[0] != 'I' || header[1] != 'D' || header[2] != '3' || version < 2 || version > 4 || header[4] == 0xFF ||
      ((header[6] | header[7] | header[8] | header[9]) & 0x80) != 0)
    return false;
  const std::int64_t size = SyncSafe(header + 6);
  const std::int64_t end = std::min<std::int64_t>(10 + size, fileSize);
  if (size <= kMaxTagFieldBytes) return false;  // TagLib reads it as it is
  const std::int64_t tagEnd = std::min<std::int64_t>(end + (version == 4 && (header[5] & 0x10) ? 10 : 0), fileSize);

  // The frames' layout: 6-byte headers with 3-byte sizes in version 2, 10-byte headers after.
  const int headerBytes = version == 2 ? 6 : 10;
  const int sizeBytes = version == 2 ? 3 : 4;
  const bool unsynchronised = (header[5] & 0x80) != 0;
  reduced.assign(reinterpret_cast<const char*>(header), 10);
  // No extended header or footer in the tag given on; its size is set at the end.
  reduced[5] = static_cast<char>(header[5] & ~0x50);
  // A version 2 or 3 tag unsynchronised as a whole, or a version 2 tag compressed as a whole, cannot
  // be walked frame by frame without decoding all of it: TagLib gets none of it.
  if ((version < 4 && unsynchronised) || (version == 2 && (header[5] & 0x40))) {
    reduced[5] = 0;
    PutSyncSafe(reduced, 6, 0);
    view.Head = std::move(reduced);
    view.From = tagEnd;
    return true;
  }
  TSequentialReader in(fd, 10, end);
  if (version > 2 && (header[5] & 0x40)) {
    std::string bytes;
    if (!in.Take(4, &bytes) || bytes.size() != 4) return false;
    const auto* extended = reinterpret_cast<const unsigned char*>(bytes.data());
    // Version 3 counts the bytes after the size, version 4 the whole extended header.
    const std::int64_t rest = version == 3 ? BigEndian(extended, 4) : std::int64_t{SyncSafe(extended)} - 4;
    if (rest < 0 || !in.Skip(rest)) return false;
  }
  std::int64_t frames = 0, beyondCount = 0, beyondBytes = 0, cut = 0;
  bool full = false;
  for (;;) {
    std::string frame;
    if (in.Position() + headerBytes > end || !in.Take(headerBytes, &frame)) break;
    if (frame[0] == '\0') break;  // padding
    const auto* h = reinterpret_cast<const unsigned char*>(frame.data());
    std::int64_t length = BigEndian(h + (version == 2 ? 3 : 4), sizeBytes);
    // Version 4 sizes are sync-safe; some writers put plain ones there, which TagLib reads as such.
    if (version == 4 && (h[4] | h[5] | h[6] | h[7]) < 0x80) length = SyncSafe(h + 4);
    if (in.Position() + length > end) break;
    // Compressed, encrypted or length-prefixed data cannot be cut: such a frame goes whole or not at all.
    const unsigned char format = version == 2 ? 0 : h[9];
    const bool cuttable = version == 3 ? (format & 0xC0) == 0 : (format & 0x0D) == 0;
    const std::int64_t kept = length <= kMaxTagFieldBytes || !cuttable ? length : kMaxTagFieldBytes;
    full = full || frames >= kMaxTagFields ||
           static_cast<std::int64_t>(reduced.size()) - 10 + headerBytes + kept > kMaxTagBytes;
    if (full || kept > kMaxTagFieldBytes) {
      ++(frames >= kMaxTagFields ? beyondCount : beyondBytes);
      if (!in.Skip(length)) break;
      continue;
    }
    if (kept < length) {
      ++cut;
      if (version == 2) {
        for (int i = 0; i < 3; ++i) frame[3 + i] = static_cast<char>(kept >> (8 * (2 - i)));
      } else if (version == 3) {
        for (int i = 0; i < 4; ++i) frame[4 + i] = static_cast<char>(kept >> (8 * (3 - i)));
      } else {
        PutSyncSafe(frame, 4, static_cast<std::uint32_t>(kept));
      }
    }
    reduced += frame;
    if (!in.Take(kept, &reduced) || !in.Skip(length - kept)) break;
    ++frames;
  }
  PutSyncSafe(reduced, 6, static_cast<std::uint32_t>(reduced.size() - 10));
  view.Head = std::move(reduced);
  view.From = tagEnd;
  if (const std::string what = CutText("frames", cut, beyondCount, beyondBytes); !what.empty())
    SoundDecoderLog(std::string("id3v2") + kSoundTagCutMark + what);
  return true;
}

// The APE tag at the end of a file (before an ID3v1 block) as TagLib is to see it. Answers False
// when the file does not end with a tag beyond the bounds above; otherwise the view's tail is a tag
// within them (the items kept in their order, text values cut, without a header) followed by what
// came after the file's tag, and its To the offset where the file's tag began.
bool BoundTrailingApe(int fd, std::int64_t fileSize, TTagView& view) {
  unsigned char footer[32];
  std::int64_t footerAt = fileSize - 32;
  for (int attempt = 0; attempt < 2; ++attempt, footerAt -= 128) {
    if (footerAt < 0 || ::pread(fd, footer, sizeof footer, footerAt) != static_cast<ssize_t>(sizeof footer)) return false;
    if (std::memcmp(footer, "APETAGEX", 8) == 0) break;
    // An ID3v1 block may follow the tag.
    unsigned char id3v1[3];
    if (attempt == 1 || fileSize < 128 || ::pread(fd, id3v1, 3, fileSize - 128) != 3 || std::memcmp(id3v1, "TAG", 3) != 0)
      return false;
  }
  const auto le = [&](int at) {
    return std::uint32_t{footer[at]} | std::uint32_t{footer[at + 1]} << 8 | std::uint32_t{footer[at + 2]} << 16 |
           std::uint32_t{footer[at + 3]} << 24;
  };
  const std::int64_t size = le(12);  // the items and the footer
  const std::uint32_t flags = le(20);
  const std::int64_t itemsAt = footerAt + 32 - size;
  if (size < 32 || itemsAt < 0 || size - 32 <= kMaxTagFieldBytes) return false;
  const std::int64_t headerBytes = (flags & 0x80000000u) != 0 && itemsAt >= 32 ? 32 : 0;
  view.To = std::min(view.To, itemsAt - headerBytes);
  std::string items;
  std::int64_t count = 0, beyondCount = 0, beyondBytes = 0, cut = 0;
  TSequentialReader in(fd, itemsAt, footerAt);
  for (std::uint32_t i = 0; i < le(16); ++i) {
    std::string item;
    if (!in.Take(8, &item)) break;
    const auto* h = reinterpret_cast<const unsigned char*>(item.data());
    const std::int64_t length = std::int64_t{h[0]} | h[1] << 8 | h[2] << 16 | std::int64_t{h[3]} << 24;
    const bool text = ((h[4] >> 1) & 3) == 0;
    // The key: up to 255 characters and its terminating zero.
    std::string key;
    while (key.size() < 256 && in.Take(1, &key) && key.back() != '\0') {
    }
    if (key.empty() || key.back() != '\0' || in.Position() + length > footerAt) break;
    const std::int64_t kept = length <= kMaxTagFieldBytes || !text ? length : kMaxTagFieldBytes;
    if (kept > kMaxTagFieldBytes || count >= kMaxTagFields ||
        static_cast<std::int64_t>(items.size() + item.size() + key.size()) + kept > kMaxTagBytes) {
      ++(count >= kMaxTagFields ? beyondCount : beyondBytes);
      if (!in.Skip(length)) break;
      continue;
    }
    if (kept < length) {
      ++cut;
      for (int b = 0; b < 4; ++b) item[b] = static_cast<char>(kept >> (8 * b));
    }
    items += item + key;
    if (!in.Take(kept, &items) || !in.Skip(length - kept)) break;
    ++count;
  }
  std::string tag = items + std::string(reinterpret_cast<const char*>(footer), sizeof footer);
  const auto put = [&](std::size_t at, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) tag[at + b] = static_cast<char>(v >> (8 * b));
  };
  put(items.size() + 12, static_cast<std::uint32_t>(items.size() + 32));
  put(items.size() + 16, static_cast<std::uint32_t>(count));
  put(items.size() + 20, flags & ~0x80000000u);  // no header
  std::string after(static_cast<std::size_t>(fileSize - footerAt - 32), '\0');
  if (!after.empty() && ::pread(fd, after.data(), after.size(), footerAt + 32) != static_cast<ssize_t>(after.size()))
    return false;
  view.Tail = tag + after;
  if (const std::string what = CutText("items", cut, beyondCount, beyondBytes); !what.empty())
    SoundDecoderLog(std::string("ape") + kSoundTagCutMark + what);
  return true;
}

// A file as TagLib reads it through a view: read only.
class TSplicedStream final : public TagLib::IOStream {
 public:
  TSplicedStream(int fd, TTagView view)
      : fd_(fd), view_(std::move(view)),
        length_(static_cast<std::int64_t>(view_.Head.size()) + (view_.To - view_.From) +
                static_cast<std::int64_t>(view_.Tail.size())) {}
  ~TSplicedStream() override { ::close(fd_); }
  TagLib::FileName name() const override { return ""; }
  TagLib::ByteVector readBlock(unsigned long length) override {
    const std::int64_t want = std::clamp<std::int64_t>(static_cast<std::int64_t>(length), 0, length_ - at_);
    TagLib::ByteVector out(static_cast<unsigned int>(want), '\0');
    const auto head = static_cast<std::int64_t>(view_.Head.size());
    const std::int64_t middle = view_.To - view_.From;
    std::int64_t done = 0;
    while (done < want) {
      const std::int64_t at = at_ + done;
      std::int64_t n = 0;
      if (at < head) {
        n = std::min(want - done, head - at);
        std::copy_n(view_.Head.data() + at, n, out.data() + done);
      } else if (at < head + middle) {
        const ssize_t got = ::pread(fd_, out.data() + done,
                                    static_cast<std::size_t>(std::min(want - done, head + middle - at)),
                                    view_.From + at - head);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        n = got;
      } else {
        n = std::min(want - done, length_ - at);
        std::copy_n(view_.Tail.data() + (at - head - middle), n, out.data() + done);
      }
      done += n;
    }
    out.resize(static_cast<unsigned int>(done));
    at_ += done;
    return out;
  }
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return true; }
  void seek(long offset, Position p) override {
    const std::int64_t base = p == Current ? at_ : p == End ? length_ : 0;
    at_ = std::clamp<std::int64_t>(base + offset, 0, length_);
  }
  long tell() const override { return static_cast<long>(at_); }
  long length() override { return static_cast<long>(length_); }
  void truncate(long) override {}

 private:
  int fd_;
  TTagView view_;
  std::int64_t length_;
  std::int64_t at_ = 0;
};

std::string Utf8(const TagLib::String& s) { return s.to8Bit(true); }

// A block's fields as TagLib names them ("TITLE", "ARTIST", ...), every value of a field one tag.
// Taken through the block's own type: TagLib's properties() of the common tag type is no virtual
// function and answers only the common fields (title, artist, album, comment, genre, year, track),
// where the block's own answers every field it holds.
template <class TTag>
void AddProperties(std::vector<TSoundBackendTag>& tags, const char* kind, const TTag* tag) {
  if (!tag || tag->isEmpty()) return;
  const TagLib::PropertyMap map = tag->properties();
  for (const auto& [key, values] : map)
    for (const auto& value : values) tags.push_back({kind, Utf8(key), Utf8(value)});
}

// ID3v2 keeps its frame names ("TIT2", "TPE1"), which is what readers of that format know.
void AddId3v2(std::vector<TSoundBackendTag>& tags, const TagLib::ID3v2::Tag* tag) {
  if (!tag || tag->isEmpty()) return;
  for (const auto* frame : tag->frameList()) {
    const TagLib::ByteVector id = frame->frameID();
    tags.push_back({"ID3v2", std::string(id.data(), id.size()), Utf8(frame->toString())});
  }
}

// ID3v1 has fixed fields: their names as readers of that format show them, the track only when set
// (ID3v1.1) and the genre as its number. Only a file whose last 128 bytes begin with "TAG" has them.
void AddId3v1(std::vector<TSoundBackendTag>& tags, const TagLib::ID3v1::Tag* tag) {
  if (!tag) return;
  tags.push_back({"ID3v1", "Title", Utf8(tag->title())});
  tags.push_back({"ID3v1", "Artist", Utf8(tag->artist())});
  tags.push_back({"ID3v1", "Album", Utf8(tag->album())});
  tags.push_back({"ID3v1", "Year", tag->year() ? std::to_string(tag->year()) : std::string()});
  tags.push_back({"ID3v1", "Comment", Utf8(tag->comment())});
  if (tag->track() != 0) tags.push_back({"ID3v1", "Track", std::to_string(tag->track())});
  tags.push_back({"ID3v1", "Genre", std::to_string(tag->genreNumber())});
}

}  // namespace

std::vector<TSoundBackendTag> ReadSoundFileTags(int fd) {
  std::vector<TSoundBackendTag> tags;
  struct stat st {};
  TTagView view;
  std::unique_ptr<TagLib::IOStream> stream;
  bool bounded = false;
  if (::fstat(fd, &st) == 0) {
    view.To = st.st_size;
    bounded = BoundLeadingId3v2(fd, st.st_size, view);
    bounded = BoundTrailingApe(fd, st.st_size, view) || bounded;
  }
  if (bounded && view.From <= view.To) {
    stream = std::make_unique<TSplicedStream>(fd, std::move(view));
  } else {
    // TagLib's stream duplicates nothing: it closes the descriptor it was given.
    stream = std::make_unique<TagLib::FileStream>(fd, true);
    if (!stream->isOpen()) {
      ::close(fd);
      return tags;
    }
  }
  TagLib::FileRef ref(stream.get(), false);
  TagLib::File* file = ref.file();
  if (!file || !file->isValid()) return tags;
  if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(file)) {
    AddId3v2(tags, mp3->ID3v2Tag(false));
    if (mp3->hasID3v1Tag()) AddId3v1(tags, mp3->ID3v1Tag(false));
    AddProperties(tags, "APE", mp3->APETag(false));
  } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    AddProperties(tags, "Vorbis", flac->xiphComment(false));
    AddId3v2(tags, flac->ID3v2Tag(false));
    if (flac->hasID3v1Tag()) AddId3v1(tags, flac->ID3v1Tag(false));
  } else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
    AddProperties(tags, "Vorbis", vorbis->tag());
  } else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) {
    AddProperties(tags, "Vorbis", opus->tag());
  } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    AddProperties(tags, "RIFF", wav->InfoTag());
    AddId3v2(tags, wav->ID3v2Tag());
  } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    AddProperties(tags, "MP4", mp4->tag());
  } else {
    AddProperties(tags, "Tag", file->tag());
  }
  return tags;
}

}  // namespace ost
