#include <gtest/gtest.h>

#include "platform/Persistent.h"
#include "slideshow/EncodedFileName.h"

namespace ost {
namespace {

// "a" / "12" / ".jpg" with bit 7 of each character flipped, written out by hand: a (61) -> á (E1),
// 1 (31) -> ± (B1), 2 (32) -> ² (B2), . (2E) -> ® (AE), j (6A) -> ê (EA), p (70) -> ð (F0), g (67) -> ç (E7).
constexpr const char* kEncoded = "?\u00E1?\u00B1\u00B2?\u00AE\u00EA\u00F0\u00E7";

TEST(EncodedFileNameTest, FlipBit7TurnsCharactersBelow256AndKeepsTheRest) {
  struct TCase {
    const char* why;
    const char* text;
    const char* flipped;
  };
  const TCase cases[] = {
      {"ASCII moves above 127", "a1.", "\u00E1\u00B1\u00AE"},
      {"Latin-1 moves below 128", "\u00E9\u00FC", "i|"},
      {"characters from 256 up stay", "\u20AC\u0141", "\u20AC\u0141"},
      {"the empty text stays empty", "", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FlipBit7(c.text), c.flipped) << c.why;
    EXPECT_EQ(FlipBit7(FlipBit7(c.text)), c.text) << c.why;
  }
}

TEST(EncodedFileNameTest, DecodeSplitsTheThreeFields) {
  std::string name = "x", ext = "y";
  std::int64_t size = 7;
  ASSERT_TRUE(DecodeEncodedFileName(kEncoded, name, size, ext));
  EXPECT_EQ(name, "a");
  EXPECT_EQ(size, 12);
  EXPECT_EQ(ext, ".jpg");
  EXPECT_EQ(EncodeFileName("a", 12, ".jpg"), kEncoded);

  // Names with "?"-free Unicode and large sizes survive the way back.
  const std::string encoded = EncodeFileName("Kühlungsborn €.JPG", 25000000000, ".JPG");
  ASSERT_TRUE(DecodeEncodedFileName(encoded, name, size, ext));
  EXPECT_EQ(name, "Kühlungsborn €.JPG");
  EXPECT_EQ(size, 25000000000);
  EXPECT_EQ(ext, ".JPG");

  // Anything not beginning with "?" is no encoded name, and clears the outputs.
  for (const char* text : {"", "/bilder/a.jpg", "a?b?c"}) {
    EXPECT_FALSE(DecodeEncodedFileName(text, name, size, ext)) << text;
    EXPECT_EQ(name, "");
    EXPECT_EQ(size, 0);
    EXPECT_EQ(ext, "");
  }
}

TEST(EncodedFileNameTest, ASizeFieldThatIsNoNumberRaises) {
  std::string name, ext;
  std::int64_t size = 0;
  // "1x" flipped, an empty size, and one too large for 64 bits.
  for (const std::string& sizeField : {FlipBit7("1x"), std::string(), FlipBit7("99999999999999999999")})
    EXPECT_THROW(DecodeEncodedFileName("?" + FlipBit7("a") + "?" + sizeField + "?" + FlipBit7(".jpg"), name, size, ext),
                 EConvertError);
}

TEST(EncodedFileNameTest, TheExtensionComesFromTheNameOrItsThirdField) {
  struct TCase {
    std::string fileName;
    std::string ext;
  };
  const TCase cases[] = {
      {"/bilder/Foto.JPG", ".JPG"},
      {"Bilder\\Strand.Png", ".Png"},
      {"/bilder.neu/ohne", ""},
      {kEncoded, ".jpg"},
      {"?" + FlipBit7("a.png") + "?" + FlipBit7("kaputt") + "?" + FlipBit7(".png"), ".png"},  // damaged size
  };
  for (const TCase& c : cases) EXPECT_EQ(GetEncodedFileExt(c.fileName), c.ext) << c.fileName;
}

}  // namespace
}  // namespace ost
