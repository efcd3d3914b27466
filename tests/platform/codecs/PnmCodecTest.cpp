// The PNM reader on files small enough to write out here: the format's rules at their edges, and
// hostile headers. Whole pictures against a reference decoder are in DecodersTest.
#include "platform/codecs/PnmCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codecs/CodecTestSupport.h"

namespace ost {
namespace {

// A view of the string's bytes that is valid only while the string lives; each caller here keeps
// the string alive through the decode.
std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr TColor32 Grey(std::uint8_t v) { return Color32(v, v, v); }

// The case 0xC8 = 200 lies above maxval 100 and gives 255, while 0x32 = 50 gives 50 * 255 / 100 =
// 127.5, rounded to 128. After maxval exactly one white-space byte ends the header, so a second
// '\n' is the sample 10. A 9-wide raw bitmap row takes two bytes, and the last seven bits of the
// second byte are padding.
TEST(PnmCodecTest, SmallFilesDecodeByTheFormatsRules) {
  using namespace std::string_literals;
  const struct {
    const char* Name;
    std::string Bytes;
    int Width;
    std::vector<TColor32> Pixels;
  } cases[] = {
      // 0x1234 = 4660; 4660 * 255 / 65535 = 18.13
      {"16-bit grey, one pixel", "P5 1 1 65535\n\x12\x34"s, 1, {Grey(18)}},
      // 0x12FF = 4863 -> 18.92: rounded, not the high byte 0x12
      {"16-bit grey is rounded, not cut to its high byte", "P5 1 1 65535\n\x12\xFF"s, 1, {Grey(19)}},
      // 16-bit colour at maxval 1000: 500 -> 127.5 rounds up, 1000 -> 255, 1 -> 0.255 rounds down
      {"16-bit colour, maxval 1000", "P6 1 1 1000\n\x01\xF4\x03\xE8\x00\x01"s, 1, {Color32(128, 255, 0)}},
      {"raw sample above maxval is full intensity", "P5 2 1 100\n\xC8\x32"s, 2, {Grey(255), Grey(128)}},
      {"comment right after maxval, then the one separator", "P5 1 1 255#note\n\x07"s, 1, {Grey(7)}},
      {"a separator byte that looks like a sample follows the header", "P5 1 1 255\n\n"s, 1, {Grey(10)}},
      {"comments between every header number", "P2#a\n2#b\n1#c\n3#d\n0 3"s, 2, {Grey(0), Grey(255)}},
      {"plain bitmap without white space, 1 is black", "P1\n3 1\n101"s, 3, {clBlack32, clWhite32, clBlack32}},
      {"raw bitmap rows padded to whole bytes", "P4 9 2\n\x80\x80\x7F\x00"s, 9,
       {clBlack32, clWhite32, clWhite32, clWhite32, clWhite32, clWhite32, clWhite32, clWhite32, clBlack32,
        clWhite32, clBlack32, clBlack32, clBlack32, clBlack32, clBlack32, clBlack32, clBlack32, clWhite32}},
      {"a second picture after the first is ignored", "P5 1 1 255\n\x09P5 1 1 255\n\x01"s, 1, {Grey(9)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPixelBuffer decoded;
    // DecodePnm is called directly, without the loader. Comparing the whole pixel vector with the
    // width also fixes the height.
    DecodePnm(BytesOf(c.Bytes), decoded);
    EXPECT_EQ(decoded.Width(), c.Width);
    EXPECT_EQ(decoded.Pixels(), c.Pixels);
  }
}

// Every header value is checked before pixel memory is asked for; data that ends early or breaks the
// format is an error, and the loader leaves the target empty.
TEST(PnmCodecTest, HostileFilesAreErrors) {
  using namespace std::string_literals;
  // Rows marked BeforeAllocating must be refused with no allocation at all. For example, 32767 x
  // 32767 RGB cannot be filled by three data bytes, and a width of 32768 is refused even when all
  // of its data is present. The other rows are plain-format faults met while reading samples,
  // after an allocation may already have happened.
  const struct {
    const char* Name;
    std::string Bytes;
    bool BeforeAllocating;
  } cases[] = {
      {"maxval 0", "P5 1 1 0\n\x00"s, true},
      {"maxval 65536", "P5 1 1 65536\n\x00\x00"s, true},
      {"maxval 99999999999", "P5 1 1 99999999999\n\x00\x00"s, true},
      {"maxval of 40 digits", "P6 1 1 " + std::string(40, '9') + "\n\x00\x00\x00\x00\x00\x00"s, true},
      {"width 99999999999", "P5 99999999999 1 255\n\x00"s, true},
      {"32767 x 32767 in a few bytes", "P6 32767 32767 255\n\x00\x00\x00"s, true},
      {"32768 wide", "P5 32768 1 255\n"s + std::string(32768, '\0'), true},
      {"width 0", "P5 0 1 255\n"s, true},
      {"negative height", "P5 1 -1 255\n\x00"s, true},
      {"raw data one byte short", "P6 2 1 255\n\x01\x02\x03\x04\x05"s, true},
      {"16-bit data one byte short", "P5 1 1 65535\n\x12"s, true},
      {"raw bitmap one row short", "P4 9 2\n\x80\x80"s, true},
      {"no data after the header", "P5 1 1 255\n"s, true},
      {"header ends inside", "P6 1 1"s, true},
      {"no white space after the magic", "P51 1 255\n\x00"s, true},
      {"no white space after maxval", "P5 1 1 255\x07"s, true},
      {"no white space between width and height", "P5 1x1 255\n\x00"s, true},
      {"plain data short", "P2 2 2 255\n1 2 3"s, true},
      {"plain sample above maxval", "P2 2 1 7\n8 1"s, false},
      {"plain sample of 40 digits", "P2 2 1 7\n" + std::string(40, '9') + " 1", false},
      {"plain bitmap digit 2", "P1 2 1\n21"s, false},
      {"plain number followed by a letter", "P3 1 1 255\n1 2 3x"s, false},
      {"plain numbers run out", "P3 2 1 255\n1 2 3 4 5 # 6"s, false},
      {"unknown kind", "P7 1 1 255\n\x00"s, true},
      {"not a PNM file", "GIF89a"s, true},
      {"empty", ""s, true},
  };
  // The test goes through LoadGraphicByExtension with "pnm", so the loader's own handling of a
  // failed decode applies.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    testing::TRecordingTarget target;
    EXPECT_THROW(LoadGraphicByExtension(TPictureSource::FromBytes(BytesOf(c.Bytes)), "pnm", target), EInvalidGraphic);
    // Rows that may allocate must still end with an empty target.
    if (c.BeforeAllocating) {
      EXPECT_EQ(target.Allocations, 0);
    }
    EXPECT_TRUE(target.Empty());
  }
}

// The message names the format and the offending maxval, written in full, together with the
// allowed range of 1 to 65535.
TEST(PnmCodecTest, ErrorsNameTheFormatAndTheFault) {
  TPixelBuffer target;
  const std::string file = "P5 1 1 99999999999\n\x00\x00";
  try {
    DecodePnm(BytesOf(file), target);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Das Bild ist beschädigt oder kein gültiges PNM-Bild (Höchstwert 99999999999 nicht in 1 bis 65535)");
  }
}

}  // namespace
}  // namespace ost
