// A text object drawn as the player draws it, at a time inside its appearing effect, in its plain
// middle and inside its disappearing effect, in each draw style.
//
// tests/data/slideshow/TextObjectFrames.png holds the twelve frames in a grid (rows: draw styles 0
// to 3; columns: in, middle, out). It is our own drawing, made once with OST_WRITE_TEXT_GOLDEN=1 in
// the environment and checked by eye, so it guards against changes; beside it, pixels whose place
// and colour are known without the drawing code are checked on a glyph source of plain boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/FakeGlyphSource.h"
#include "platform/codecs/PictureCodec.h"
#include "platform/codecs/PngCodec.h"
#include "slideshow/TextSlideShowObject.h"

namespace ost {
namespace {

const std::string kGolden = std::string(OST_TEST_DATA_DIR) + "/slideshow/TextObjectFrames.png";
constexpr std::int32_t kFrameWidth = 480, kFrameHeight = 140;
constexpr std::int32_t kTimes[] = {150, 2000, 3850};  // in, middle, out
constexpr TColor32 kBackground = 0xFF305070;

class TextObjectRenderTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    target = Make<TBitmap32Imp>();
    target->SetSize(kFrameWidth, kFrameHeight);
    frame = GetTBitmap32(target);
  }
  void TearDown() override {
    SetTextGlyphSourceFactory(nullptr);
    TDocumentSetTest::TearDown();
  }

  // A text with a zoom effect of 1000 ms at each end of its 4000 ms.
  TOwned<TTextSlideShowObject> MakeText(const std::string& s, std::uint8_t style) {
    TOwned<TTextSlideShowObject> text = MakeOwned<TTextSlideShowObject>();
    text->SetWideText(s);
    text->SetFontName("Liberation Sans");
    text->SetFontSize(48);
    text->SetDrawStyle(style);
    text->SetTextColor(0xFFF0D020);
    text->SetOutlineColor(0xFF101010);
    text->SetPlacement(kPlacementCentred);
    text->SetAlignment(vaCenter);
    text->SetDuration(4000);
    text->SetShowStartTime(0);
    TComplexVectorTextEffect pair;
    for (int k = 0; k < 2; ++k) {
      TOwned<TSimpleZoomVectorTextEffect> effect = MakeOwned<TSimpleZoomVectorTextEffect>();
      effect->SetDuration(1000);
      effect->CharacterOverlap = 3;
      effect->ZoomX = effect->ZoomY = 2;
      effect->Rotations = k == 0 ? 1 : 0;
      (k == 0 ? pair.SetInEffect(TOwned<TVectorTextEffect>(std::move(effect)))
              : pair.SetOutEffect(TOwned<TVectorTextEffect>(std::move(effect))));
    }
    text->SetTextEffect(&pair);
    EXPECT_TRUE(text->PrepareText(kFrameWidth, kFrameHeight));
    EXPECT_TRUE(text->InitializeStep(target, nullptr, 2));
    return text;
  }

  // The frame at T on the background; the effects count their windows from the first frame at 0.
  void PlayAt(TTextSlideShowObject& text, std::int32_t t) {
    frame->Clear(kBackground);
    text.PlayFrame(*frame, nullptr, t, false);
  }

  Ref<IBitmap32> target;
  TBitmap32* frame = nullptr;
};

// Premultiplied channel difference of two pixels, the largest of the four.
int PixelDifference(TColor32 a, TColor32 b) {
  int worst = 0;
  for (int shift : {0, 8, 16, 24}) worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return worst;
}

// Pixels of Picture that differ from Golden (shifted by Dx) by more than 48.
int FarPixels(const std::vector<TColor32>& picture, const TPixelBuffer& golden, int width, int height, int dx = 0) {
  int far = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int gx = std::clamp(x + dx, 0, width - 1);
      if (PixelDifference(picture[static_cast<std::size_t>(y) * width + x], golden.Pixel(gx, y)) > 48) ++far;
    }
  return far;
}

TEST_F(TextObjectRenderTest, FramesInEachDrawStyleMatchTheCheckedPicture) {
  const int width = kFrameWidth * 3, height = kFrameHeight * 4;
  std::vector<TColor32> grid(static_cast<std::size_t>(width) * height, kBackground);
  for (std::uint8_t style = 0; style < 4; ++style) {
    TOwned<TTextSlideShowObject> text = MakeText("Sommer 2026", style);
    for (int column = 0; column < 3; ++column) {
      // Each effect counts from its first frame: the player's frames at 0 and 3001 start them.
      if (column != 1) PlayAt(*text, column == 0 ? 0 : 3001);
      PlayAt(*text, kTimes[column]);
      for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
          grid[static_cast<std::size_t>(style * kFrameHeight + y) * width + column * kFrameWidth + x] =
              frame->GetPixel(x, y);
    }
  }
  if (std::getenv("OST_WRITE_TEXT_GOLDEN")) {
    const std::vector<std::uint8_t> png = EncodePng({grid.data(), width, height});
    std::ofstream(kGolden, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                  static_cast<std::streamsize>(png.size()));
    GTEST_SKIP() << "written " << kGolden;
  }
  TPixelBuffer golden;
  DecodePng(TPictureSource::FromFile(kGolden).Bytes(), golden);
  ASSERT_EQ(golden.Width(), width);
  ASSERT_EQ(golden.Height(), height);
  // The same code on the same font gives the same bytes; a few edge pixels may differ with another
  // FreeType. A glyph moved by two pixels changes its whole edge, far more than the allowance.
  EXPECT_LE(FarPixels(grid, golden, width, height), 40);
  EXPECT_GT(FarPixels(grid, golden, width, height, 2), 200) << "the allowance must catch a moved glyph";
}

TEST_F(TextObjectRenderTest, AFilledBoxLiesWhereTheLayoutPutsItAndFadesWithItsEffect) {
  SetTextGlyphSourceFactory([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
  // 26 points at 96 dpi are 35 pixels: one unit of the box font is 3.5 pixels at the reference size.
  // At 1024 x 768 and placement 0, left aligned, the box of "A" spans x 3.5 to 31.5 and, under an
  // ascent of 31.5, y 3.5 to 31.5.
  target->SetSize(1024, 768);
  frame = GetTBitmap32(target);
  TOwned<TTextSlideShowObject> text = MakeOwned<TTextSlideShowObject>();
  text->SetWideText("A");
  text->SetDrawStyle(dsFill);
  text->SetTextColor(0xFF20A040);
  text->SetPlacement(kPlacementWhole);
  text->SetDuration(4000);
  text->SetShowStartTime(0);
  TComplexVectorTextEffect pair;
  TOwned<TSimpleZoomVectorTextEffect> fade = MakeOwned<TSimpleZoomVectorTextEffect>();
  fade->SetDuration(1000);
  fade->CharacterOverlap = 1;
  fade->ZoomX = fade->ZoomY = 1;
  pair.SetInEffect(TOwned<TVectorTextEffect>(std::move(fade)));
  text->SetTextEffect(&pair);
  ASSERT_TRUE(text->PrepareText(1024, 768));
  ASSERT_TRUE(text->InitializeStep(target, nullptr, 2));
  struct TRow {
    std::int32_t t;
    std::uint8_t green;  // the fill's green blended over black by the character's alpha
    const char* why;
  } rows[] = {
      {0, 0x00, "the first frame: the character at the far end, transparent"},
      {250, 0x50, "half way through its window (alpha 127)"},
      {2000, 0xA0, "after the effect: the plain fill"},
  };
  for (const TRow& row : rows) {
    frame->Clear(0xFF000000);
    text->PlayFrame(*frame, nullptr, row.t, false);
    const TColor32 inside = frame->GetPixel(17, 17);
    EXPECT_NEAR(int((inside >> 8) & 255), row.green, 2) << row.why;
    EXPECT_EQ(frame->GetPixel(40, 17), 0xFF000000u) << "right of the box: " << row.why;
    EXPECT_EQ(frame->GetPixel(17, 40), 0xFF000000u) << "below the box: " << row.why;
  }
  // The box's corners: inside at (5, 5) and (30, 30), outside at (2, 17) and (17, 2).
  EXPECT_EQ(frame->GetPixel(5, 5), 0xFF20A040u);
  EXPECT_EQ(frame->GetPixel(30, 30), 0xFF20A040u);
  EXPECT_EQ(frame->GetPixel(2, 17), 0xFF000000u);
  EXPECT_EQ(frame->GetPixel(17, 2), 0xFF000000u);
}

}  // namespace
}  // namespace ost
