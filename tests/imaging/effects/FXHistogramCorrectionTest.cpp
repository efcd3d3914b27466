/*
 * Tests the histogram correction effect and the automatic light correction. Channels are stretched
 * between a low and a high point taken from the picture's histogram and combined across channels
 * by the link mode; the test recomputes each output pixel with Stretched. Unsupported channel bits
 * must throw and empty pictures must stay empty. The automatic correction must find and store
 * levels from the darkest and brightest pixels, which the histogram effect then reproduces. The
 * settings must keep their byte layout, channel-set limits, dependencies and registration.
 */
#include "imaging/effects/FXHistogramCorrection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FXPixelTestTools.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

class FXHistogramCorrectionTest : public test::TEffectsTest {
 protected:
  void SetUp() override {
    TEffectsTest::SetUp();
    tree_ = NewTree();
    histogram_ = AddEffect<TFXHistogramCorrection>(tree_->GetItems());
    // auto_ also converts to TFXHistogramCorrection*, so the empty-picture loop below can treat
    // both effects alike.
    auto_ = AddEffect<TFXAutoLightCorrection>(tree_->GetItems());
  }
  void TearDown() override {
    tree_ = nullptr;
    TEffectsTest::TearDown();
  }
  Ref<TBitmapFXTree> tree_;
  TFXHistogramCorrection* histogram_ = nullptr;
  TFXAutoLightCorrection* auto_ = nullptr;
};

// A channel stretched so that its low point becomes 0 and its high point 255.
int Stretched(int v, int low, int high) {
  // Equal points would divide by zero, so factor 1 is used and values only shift by low. For v =
  // 100, low 0 and high 199, the result is 100 * 255 / 199 = 128.1, giving 128; values above high
  // clamp to 255.
  const double factor = high == low ? 1.0 : 255.0 / (high - low);
  return std::clamp(static_cast<int>(std::nearbyint((v - low) * factor)), 0, 255);
}

// 201 opaque pixels: red x, green x / 2, blue 80.
std::vector<TColor32> Ramp() {
  std::vector<TColor32> pixels(201);
  // Red runs from 0 to 200, green from 0 to 100 and blue stays at 80, so the three channels have
  // different highs: 199, 100 and 80 by the bins above.
  for (TColor32 x = 0; x <= 200; ++x) pixels[x] = 0xFF000000u | (x << 16) | ((x / 2) << 8) | 80;
  return pixels;
}

TEST_F(FXHistogramCorrectionTest, ChannelsStretchBetweenTheirPercentiles) {
  // With the default levels the low point is the first bin (0) and the high point the highest bin
  // occupied; an opaque pixel's channel c counts in bin Round(255 c / 256): red 200 in 199, green 100
  // in 100, blue 80 in 80, and 255 in 254.
  struct Case {
    const char* why;
    std::vector<TColor32> pixels;
    std::uint8_t channels, linkMode;
    int highRed, highGreen, highBlue;  // 0: the channel is not stretched
  };
  // Channels is a bit set: bit 0 red, bit 1 green, bit 2 blue. Link mode 0 takes the highest of
  // the highs, 1 their average, 2 the lowest and 3 each channel's own. The average (199 + 100 +
  // 80) / 3 = 126.3 gives 126.
  const Case cases[] = {
      {"the defaults: the high points averaged", Ramp(), 0b111, 1, 126, 126, 126},
      {"colour balance kept: the highest high", Ramp(), 0b111, 0, 199, 199, 199},
      {"narrowest range: the lowest high", Ramp(), 0b111, 2, 80, 80, 80},
      {"independent channels", Ramp(), 0b111, 3, 199, 100, 80},
      {"only red", Ramp(), 0b001, 3, 199, 0, 0},
      {"green and blue", Ramp(), 0b110, 3, 0, 100, 80},
      {"a full-range picture: 255 counts in bin 254, so the top is stretched by 255 / 254", test::EveryValue(), 0b111, 1,
       254, 254, 254},
  };
  for (const Case& c : cases) {
    histogram_->Settings()->Channels = c.channels;
    histogram_->Settings()->LinkMode = c.linkMode;
    const int width = static_cast<int>(c.pixels.size());
    Ref<IBitmap32> picture = test::MakePicture(width, 1, c.pixels);
    TFloatMatrix matrix = IdentityMatrix;
    histogram_->Apply(picture, matrix);
    const std::vector<TColor32> out = test::PixelsOf(picture);
    ASSERT_EQ(out.size(), c.pixels.size()) << c.why;
    // The low point is 0 in every case here; a high of 0 marks a channel the effect must leave
    // untouched.
    auto channel = [](TColor32 p, int bit, int high) {
      const int v = static_cast<int>((p >> bit) & 0xFF);
      return static_cast<TColor32>(high == 0 ? v : Stretched(v, 0, high)) << bit;
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
      const TColor32 p = c.pixels[i];
      const TColor32 expected = (p & 0xFF000000u) | channel(p, 16, c.highRed) | channel(p, 8, c.highGreen) |
                                channel(p, 0, c.highBlue);
      ASSERT_EQ(out[i], expected) << c.why << ", pixel " << i;
    }
  }
}

TEST_F(FXHistogramCorrectionTest, ChannelsBeyondBlueRaiseAndEmptyPicturesAreLeftAlone) {
  // Bit 3 alone, and bits 0 and 4 together, must each raise the exception with exactly that
  // message.
  for (std::uint8_t channels : {std::uint8_t{0b1000}, std::uint8_t{0b10001}}) {
    histogram_->Settings()->Channels = channels;
    Ref<IBitmap32> picture = test::MakePicture(2, 1, {0xFF102030, 0xFF405060});
    TFloatMatrix matrix = IdentityMatrix;
    try {
      histogram_->Apply(picture, matrix);
      ADD_FAILURE() << "no exception for channels " << int{channels};
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Unsupported Channel for Histogram operation!");
    }
  }
  for (TFXHistogramCorrection* effect : {histogram_, static_cast<TFXHistogramCorrection*>(auto_)}) {
    Ref<IBitmap32> empty = NewBitmap32();
    TFloatMatrix matrix = IdentityMatrix;
    effect->Apply(empty, matrix);
    EXPECT_TRUE(empty->Empty());
  }
  EXPECT_EQ(auto_->Settings()->LowLevels, 0xFF000000u) << "an empty picture sets no levels";
}

TEST_F(FXHistogramCorrectionTest, AutoLightTakesTheLevelsFromTheDarkestAndBrightestPixels) {
  // Greys 40 to 200 in steps of 8, opaque: luminance Round((r + g + b) / 3) is the grey itself.
  std::vector<TColor32> pixels;
  // This gives 21 greys, 200, 192, down to 40; the loop ends once v drops to 32.
  for (TColor32 v = 200; v >= 40; v -= 8) pixels.push_back(0xFF000000u | (v << 16) | (v << 8) | v);
  Ref<IBitmap32> picture = test::MakePicture(static_cast<int>(pixels.size()), 1, pixels);
  TFloatMatrix matrix = IdentityMatrix;
  auto_->Apply(picture, matrix);
  // The darkest grey, 40, is 0x28 and the brightest, 200, is 0xC8 in each channel, with alpha
  // 0xFF.
  EXPECT_EQ(auto_->Settings()->LowLevels, 0xFF282828u);
  EXPECT_EQ(auto_->Settings()->HighLevels, 0xFFC8C8C8u);

  // The pixels are what the histogram effect makes with those levels.
  histogram_->Settings()->LowLevels = 0xFF282828u;
  histogram_->Settings()->HighLevels = 0xFFC8C8C8u;
  Ref<IBitmap32> same = test::MakePicture(static_cast<int>(pixels.size()), 1, pixels);
  TFloatMatrix other = IdentityMatrix;
  histogram_->Apply(same, other);
  EXPECT_EQ(test::PixelsOf(picture), test::PixelsOf(same));
  // The correction must change the picture, so the equality above is not merely between two
  // unchanged copies.
  EXPECT_NE(test::PixelsOf(picture), pixels);

  // Saving after the application stores the levels found.
  TFXAutoLightCorrection* read = AddEffect<TFXAutoLightCorrection>(tree_->GetItems());
  // Loading what auto_ saves after Apply must give the levels it found, not those it started with.
  ASSERT_TRUE(test::LoadBytes(*read, test::SavedBytes(*auto_)));
  EXPECT_EQ(read->Settings()->LowLevels, 0xFF282828u);
  EXPECT_EQ(read->Settings()->HighLevels, 0xFFC8C8C8u);
}

TEST_F(FXHistogramCorrectionTest, SettingsHaveTheirStoredBytes) {
  TFXHistogramCorrectionProperty* s = histogram_->Settings();
  s->LowLevels = 0xFF102030;
  s->HighLevels = 0xFFE0D0C0;
  s->LinkMode = 2;
  // The channel set is stored as a count byte followed by one byte per member index, here 0 and 2.
  s->Channels = 0b101;
  const std::vector<std::uint8_t> bytes = test::SavedBytes(*histogram_);
  EXPECT_EQ(Hex(bytes.data(), bytes.size()), H("22000000"           // the effect's sub-chunk (34)
                                               "08000000 00000000"  // property header: version 0
                                               "06000000 04 01"     // unit pixels, enabled
                                               "10000000"           // the histogram's sub-chunk (16)
                                               "302010FF"           // LowLevels, raw
                                               "C0D0E0FF"           // HighLevels, raw
                                               "02"                 // LinkMode
                                               "02 00 02"));        // Channels: 2 members, red and blue
  TFXHistogramCorrection* read = AddEffect<TFXHistogramCorrection>(tree_->GetItems());
  ASSERT_TRUE(test::LoadBytes(*read, bytes));
  EXPECT_EQ(read->Settings()->LowLevels, 0xFF102030u);
  EXPECT_EQ(read->Settings()->HighLevels, 0xFFE0D0C0u);
  EXPECT_EQ(read->Settings()->LinkMode, 2);
  EXPECT_EQ(read->Settings()->Channels, 0b101);
  test::ExpectEveryTruncationFails(bytes, *read);

  struct Case {
    const char* why;
    std::uint8_t count, member;
    bool loads;
    std::uint8_t channels;
  };
  const Case members[] = {
      {"member 4 is kept for the levels routine to reject", 1, 4, true, 0b10000},
      {"a member beyond 4 is refused", 1, 5, false, 0},
      {"no members: the empty set", 0, 0, true, 0},
  };
  for (const Case& c : members) {
    std::vector<std::uint8_t> edited = bytes;
    // The last three bytes are the set; they are dropped and replaced by a count and at most one
    // member.
    edited.resize(edited.size() - 3);
    edited.push_back(c.count);
    if (c.count) edited.push_back(c.member);
    // With one member the record shrinks by 3 - 2 = 1 byte, and with none by 3 - 1 = 2. Both
    // enclosing lengths, at bytes 0 and 18, shrink alike so that only the set differs.
    const std::int32_t shrink = c.count ? 1 : 2;
    for (std::size_t at : {std::size_t{0}, std::size_t{18}}) {  // both enclosing sub-chunk lengths
      std::int32_t length;
      std::memcpy(&length, &edited[at], 4);
      length -= shrink;
      std::memcpy(&edited[at], &length, 4);
    }
    EXPECT_EQ(test::LoadBytes(*read, edited), c.loads) << c.why;
    if (c.loads) {
      // Member 4 becomes bit 4 (0b10000), and an empty set loads as 0.
      EXPECT_EQ(read->Settings()->Channels, c.channels) << c.why;
    }
  }
}

TEST_F(FXHistogramCorrectionTest, DependenciesAndRegistration) {
  // The histogram effect's dependencies include that GUID; the automatic effect returns no list at
  // all.
  EXPECT_GE(histogram_->Settings()->GetDependencies()->IndexOf(TGUID{"{BDE85185-0E81-42D0-99BD-6B2D44D8893F}"}), 0);
  EXPECT_FALSE(auto_->Settings()->GetDependencies());
  struct Case {
    TGUID guid;
    const char* caption;
    TGUID kindInterface;
  };
  const Case cases[] = {
      {kFXHistogramCorrectionGUID, "Histogramm", IFXHistogramCorrection::IID},
      {kFXAutoLightCorrectionGUID, "Belichtung-Autokorrektur", IFXAutoLightCorrection::IID},
  };
  for (const Case& c : cases) {
    Ref<ITreeItem> holder;
    // Both GUIDs must make an object usable as TFXHistogramCorrection, each with its own caption
    // and effect GUID.
    TFXHistogramCorrection* made = test::CreateRegistered<TFXHistogramCorrection>(c.guid, holder);
    ASSERT_NE(made, nullptr) << c.caption;
    EXPECT_EQ(made->GetCaption(), c.caption);
    EXPECT_EQ(made->GetEffectGUID(), c.guid);
    void* kind = nullptr;
    // QueryInterface adds a reference on success, so any interface found is released right after
    // the check.
    EXPECT_EQ(holder->QueryInterface(c.kindInterface, &kind), S_OK) << c.caption;
    if (kind) static_cast<IInterface*>(kind)->_Release();
  }
}

}  // namespace
}  // namespace ost
