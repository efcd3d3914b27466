// A streamed picture source: the JPEG decoder reads it through its own buffer in pieces and must
// come to the same pixels and the same errors as from the whole file in memory; other decoders read
// it whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codecs/CodecTestSupport.h"
#include "platform/codecs/JpegCodec.h"
#include "platform/codecs/PictureFormats.h"

namespace ost {
namespace {

using testing::CodecFixture;
using testing::ReadBytes;
using testing::TRecordingTarget;

// Hands out Bytes at most Piece bytes a call (0: as many as asked for); raises once Fail bytes have
// gone out, when Fail is set.
struct TPieceReader {
  const std::vector<std::uint8_t>* Bytes;
  std::size_t Piece = 0;
  std::size_t Fail = SIZE_MAX;
  std::size_t At = 0;
  std::size_t operator()(void* buffer, std::size_t capacity) {
    if (At >= Fail) throw Exception("Lesefehler in \"Bild.jpg\"");
    std::size_t n = std::min(capacity, Bytes->size() - At);
    if (Piece > 0) n = std::min(n, Piece);
    n = std::min(n, Fail - At);
    std::memcpy(buffer, Bytes->data() + At, n);
    At += n;
    return n;
  }
};

TPictureSource StreamOf(TPieceReader& reader, std::size_t size) {
  return TPictureSource::Streamed([&reader](void* buffer, std::size_t capacity) { return reader(buffer, capacity); },
                                  size);
}

// The message of what Decode raises, or "" when it raises nothing.
template <typename TDecode>
std::string ErrorOf(TDecode decode) {
  try {
    decode();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The file with an application segment libjpeg skips (APP9, the largest a segment can be) right
// after its start marker, twice: more than one read buffer of bytes the decoder jumps over.
std::vector<std::uint8_t> WithLargeSkippedSegments(std::vector<std::uint8_t> bytes) {
  std::vector<std::uint8_t> segment = {0xFF, 0xE9, 0xFF, 0xFF};
  segment.resize(2 + 0xFFFF, 0x5A);
  bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
  bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
  return bytes;
}

TEST(StreamedSourceTest, JpegFromPiecesDecodesAsFromMemory) {
  const std::vector<std::uint8_t> large = WithLargeSkippedSegments(ReadBytes(CodecFixture("jpeg_baseline.jpg")));
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
  } files[] = {{"baseline", ReadBytes(CodecFixture("jpeg_baseline.jpg"))},
               {"progressive", ReadBytes(CodecFixture("jpeg_progressive.jpg"))},
               {"grey", ReadBytes(CodecFixture("jpeg_grey.jpg"))},
               {"cmyk", ReadBytes(CodecFixture("jpeg_cmyk.jpg"))},
               {"skipped segments", large}};
  // Desired sizes: as stored, and small enough for a scaled decode.
  const int desired[][2] = {{0, 0}, {8, 8}};
  for (const auto& file : files)
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{1000}})
      for (const auto& size : desired) {
        SCOPED_TRACE(std::string(file.Name) + ", pieces of " + std::to_string(piece) + ", desired " +
                     std::to_string(size[0]));
        TRecordingTarget fromMemory(size[0], size[1]), fromStream(size[0], size[1]);
        DecodeJpeg(file.Bytes, fromMemory);
        TPieceReader reader{&file.Bytes, piece};
        DecodeJpeg(StreamOf(reader, file.Bytes.size()), fromStream);
        ASSERT_FALSE(fromMemory.Empty());
        EXPECT_EQ(fromStream.Width(), fromMemory.Width());
        EXPECT_EQ(fromStream.Height(), fromMemory.Height());
        EXPECT_TRUE(fromStream.Pixels() == fromMemory.Pixels());
      }
}

// A file that ends early fails with the reason it fails with from memory, and leaves no pixels.
TEST(StreamedSourceTest, TruncatedJpegFailsAsFromMemory) {
  for (const char* name : {"jpeg_baseline.jpg", "jpeg_progressive.jpg"}) {
    const std::vector<std::uint8_t> bytes = ReadBytes(CodecFixture(name));
    for (std::size_t length = 1; length + 1 < bytes.size(); length += std::max<std::size_t>(1, bytes.size() / 41)) {
      SCOPED_TRACE(std::string(name) + ", length " + std::to_string(length));
      const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      TRecordingTarget fromMemory, fromStream;
      const std::string memoryError = ErrorOf([&] {
        LoadGraphicByExtension(TPictureSource::FromBytes(prefix), name, fromMemory);
      });
      TPieceReader reader{&prefix, 100};
      const std::string streamError = ErrorOf([&] {
        LoadGraphicByExtension(StreamOf(reader, prefix.size()), name, fromStream);
      });
      EXPECT_FALSE(memoryError.empty());
      EXPECT_EQ(streamError, memoryError);
      EXPECT_TRUE(fromStream.Empty());
    }
  }
}

// What the reader raises comes out of the decode as it was raised, wherever in the file it stops:
// in the header, and in the picture data after the pixels were asked for.
TEST(StreamedSourceTest, ReadErrorsComeOutWithTheirReason) {
  const std::vector<std::uint8_t> bytes = ReadBytes(CodecFixture("jpeg_progressive.jpg"));
  for (const std::size_t fail : {std::size_t{0}, std::size_t{50}, bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE("fails after " + std::to_string(fail));
    TRecordingTarget target;
    TPieceReader reader{&bytes, 64, fail};
    try {
      LoadGraphicByExtension(StreamOf(reader, bytes.size()), "jpg", target);
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& e) {
      ADD_FAILURE() << "the read error became a picture error: " << e.what();
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Lesefehler in \"Bild.jpg\"");
    }
    EXPECT_TRUE(target.Empty());
  }
}

// Decoders that read from memory get the streamed file whole; a stream that claims more than a
// picture file may hold is refused before anything is read.
TEST(StreamedSourceTest, OtherFormatsReadTheStreamWhole) {
  const std::vector<std::uint8_t> bytes = ReadBytes(CodecFixture("png_rgba8.png"));
  TPixelBuffer fromMemory, fromStream;
  LoadGraphicByExtension(TPictureSource::FromBytes(bytes), "png", fromMemory);
  TPieceReader reader{&bytes, 333};
  LoadGraphicByExtension(StreamOf(reader, bytes.size()), "png", fromStream);
  ASSERT_FALSE(fromMemory.Empty());
  EXPECT_TRUE(fromStream.Pixels() == fromMemory.Pixels());

  TPieceReader unread{&bytes};
  EXPECT_THROW(StreamOf(unread, kMaxPictureFileSize + 1), EInvalidGraphic);
  EXPECT_EQ(unread.At, 0u);
}

}  // namespace
}  // namespace ost
