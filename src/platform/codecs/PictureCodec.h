// What every picture decoder and encoder shares: where the pixels go (a target that hands out the
// caller's memory), where the bytes come from (a source), the size limits checked before any pixel
// memory is allocated, and the exception of bad picture data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Color32.h"
#include "platform/SysUtils.h"

namespace ost {

// Raised for an unknown picture format and for picture data that cannot be decoded.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// Where a decoder puts the pixels. The decoder calls Allocate once it knows the size and writes
// Width x Height TColor32 values, rows top-down, no padding, into the answered block; the caller owns
// that memory (a bitmap answers its own pixel block, so no copy is made). Allocate(0, 0) empties the
// target; the loaders call it when a decode fails after the target was allocated, so a failed load
// never leaves half-decoded or old pixels behind.
class TPictureTarget {
 public:
  virtual ~TPictureTarget() = default;
  virtual TColor32* Allocate(int width, int height) = 0;
  // The size the caller will show the picture at, or 0 x 0 for "as stored". A decoder that can decode
  // smaller at no loss of quality (JPEG's scaled decoding, JPEG 2000's reduced resolutions) may
  // answer a picture no smaller than this.
  virtual int DesiredWidth() const { return 0; }
  virtual int DesiredHeight() const { return 0; }
  // Whether the decoder may also decode at 3/8, 5/8, 6/8 or 7/8 of the stored size (JPEG), not only
  // at 1/2, 1/4 and 1/8: less memory when the desired size is a little over half the stored one.
  virtual bool AcceptsEighths() const { return false; }
  // Whether the picture will be fitted inside the desired box keeping its proportions: then it
  // needs to reach the box on one side only.
  virtual bool FitsInsideDesired() const { return false; }
};

// A target that owns its pixels: for tests, tools and pictures that are not decoded into a bitmap.
class TPixelBuffer : public TPictureTarget {
 public:
  TColor32* Allocate(int width, int height) override;
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  const std::vector<TColor32>& Pixels() const { return pixels_; }
  std::vector<TColor32>& Pixels() { return pixels_; }
  TColor32 Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<TColor32> pixels_;
};

// Pixels handed to an encoder: Width x Height TColor32 values, rows top-down, no padding.
struct TPictureView {
  const TColor32* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
};

// A picture file's bytes held by a source (PictureCodec.cpp).
class TPictureBytes;

// The bytes of one picture file. Most decoders read from one contiguous block (their libraries
// decode from memory); the JPEG decoder also reads in pieces. A source either borrows bytes (a
// memory stream, a fuzzer's input), owns what it read from a file or from a reader function, the
// seam through which a stream type feeds a loader, or hands a reader's bytes on as they are asked for.
class TPictureSource {
 public:
  // Borrows Bytes; they must outlive the source.
  static TPictureSource FromBytes(std::span<const std::uint8_t> bytes);
  // Reads the whole file; raises EInvalidGraphic when it cannot be read or exceeds kMaxPictureFileSize.
  static TPictureSource FromFile(const std::string& fileName);
  // Calls Read (buffer, capacity) until it answers 0 and keeps what it delivered; raises
  // EInvalidGraphic past kMaxPictureFileSize. SizeHint, when known (a stream's size), is the number
  // of bytes expected: the buffer is made at that size once and read into in one go, so a large
  // photo is neither copied while its buffer grows nor faulted in piece by piece. A source that
  // delivers more or less than the hint is still read whole.
  static TPictureSource FromReader(const std::function<std::size_t(void*, std::size_t)>& read,
                                   std::uint64_t sizeHint = 0);
  // Reads up to Capacity bytes into Buffer and answers how many, 0 at the end; raises on a read error.
  using TReader = std::function<std::size_t(void*, std::size_t)>;
  // A source whose Size bytes (more than 0) come through Read as a decoder asks for them, so a
  // decoder that reads in pieces (JPEG) needs no block of the whole file, only a small buffer. Read
  // and what it reads from must outlive the source. Raises EInvalidGraphic past kMaxPictureFileSize.
  static TPictureSource Streamed(TReader read, std::uint64_t size);

  // The whole file. A streamed source reads what is left of it on the first call, through
  // FromReader's rules, and raises what they raise.
  std::span<const std::uint8_t> Bytes() const { return stream_ ? StreamedBytes() : bytes_; }
  bool IsStreamed() const { return static_cast<bool>(stream_); }
  // The byte count: the expected one of a streamed source, else that of Bytes.
  std::uint64_t Size() const;
  // The next bytes of a streamed source (0 at the end); a source is read either through Read or
  // through Bytes, not both. Raises what the reader raises.
  std::size_t Read(void* buffer, std::size_t capacity) const;

 private:
  struct TStreamState;
  std::span<const std::uint8_t> StreamedBytes() const;

  std::shared_ptr<const TPictureBytes> owned_;
  std::span<const std::uint8_t> bytes_;
  // Copies share the reader and its position.
  std::shared_ptr<TStreamState> stream_;
};

// Limits every decoder checks before it allocates pixel memory.
inline constexpr int kMaxPictureSide = 32767;                     // the largest side any format stores
inline constexpr std::uint64_t kMaxPicturePixels = 256ull << 20;  // 1 GiB of TColor32
inline constexpr std::uint64_t kMaxPictureFileSize = 1ull << 30;
// Pixels a picture may always have, however small its file: a compressed picture of one colour is
// tiny, and the bound below would refuse it.
inline constexpr std::uint64_t kFreePicturePixels = 4ull << 20;

// Checks a size read from a file header before any allocation: both sides 1..kMaxPictureSide, the
// pixel count at most kMaxPicturePixels and at most kFreePicturePixels + ByteCount x
// MaxPixelsPerByte, the densest the format can pack pixels into the bytes it was given. Raises
// EInvalidGraphic naming Format otherwise.
void CheckPictureSize(std::string_view format, std::int64_t width, std::int64_t height, std::size_t byteCount,
                      std::uint64_t maxPixelsPerByte);

// The error of undecodable data: "Das Bild ist beschädigt oder kein gültiges <Format>-Bild (<Detail>)".
[[noreturn]] void RaiseInvalidPicture(std::string_view format, std::string_view detail);

// Writes Bytes to FileName through a temporary file in the same folder that is renamed over the
// target, so a failed write never leaves a half-written picture. Raises Exception on failure.
void WriteFileAtomically(const std::string& fileName, std::span<const std::uint8_t> bytes);

// Where an encoder sends a file's bytes as it makes them, piece by piece; a piece is valid only
// during the call. Raises what the receiver raises.
using TByteSink = std::function<void(std::span<const std::uint8_t>)>;

// WriteFileAtomically for a file whose bytes Produce sends to the sink it is given, so that the
// file is never built in memory first. A Produce that raises leaves no file behind.
void WriteFileAtomically(const std::string& fileName, const std::function<void(const TByteSink&)>& produce);

}  // namespace ost
