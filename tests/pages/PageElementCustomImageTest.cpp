/*
 * Tests the custom-image page element end to end. The checks cover where its image, text and
 * background layers land, how the preview and output modes compose them onto a page, and when the
 * composition is cached. They also cover effect trees, variable resolution, the chunked settings
 * format with its older-file compatibility, file references, text export and import, and the
 * shared effects translation. TTestImageElement stands in for a real element: it supplies a chosen
 * bitmap and text, and records the font height its text layout asks for. Each test builds a fresh
 * element through the fixture, sets ImageSettings, and calls the rendering or storage methods
 * directly.
 */
#include "pages/PageElementCustomImage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/DirManagerInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/OwnerTools.h"
#include "framework/SimpleTranslation.h"
#include "framework/StringListImp.h"
#include "framework/VariableImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/FakeGlyphSource.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "imaging/effects/BitmapFXTestEffects.h"
#include "imaging/effects/BitmapFXTools.h"
#include "imaging/effects/FXMask.h"
#include "pages/ElementTestTools.h"
#include "pages/PagesTestTools.h"
#include "support/FakeLanguageAccess.h"

namespace ost {
namespace {

using test::Bytes;

// Colour values compared exactly against pixels read back from layers and pages with GetPixel and
// CountColor.
constexpr TColor32 kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// The fake glyph source, remembering the last height it was set to.
class TRecordingGlyphSource : public test::TFakeGlyphSource {
 public:
  // The height pointer is not owned; it points at the element's GlyphHeight, so the element must
  // outlive every source it creates.
  explicit TRecordingGlyphSource(std::int32_t* height) : height_(height) {}
  // Records the height and then forwards it, so the fake still lays out its glyphs at the height
  // the text layout chose.
  void SetHeight(std::int32_t height) override {
    *height_ = height;
    TFakeGlyphSource::SetHeight(height);
  }

 private:
  std::int32_t* height_;
};

// An element whose image layer is a bitmap of the test's choosing and whose text is Text.
class TTestImageElement : public TPageElementCustomImage {
  OST_CLASS(TTestImageElement, TPageElementCustomImage)

 public:
  // Comparing this member with nullptr is what decides whether CreateImageBitmap returns a layer.
  Ref<IBitmap32> Image;  // cloned for every layer; nullptr: no image layer
  std::string Text;
  // Returned by HasContent; when false, Render draws nothing and reports false.
  bool Content = true;
  // The last height any glyph source of this element was set to; FontHeightFollowsTheResolution
  // reads it after rendering text.
  std::int32_t GlyphHeight = 0;

  std::string GetText() override { return Text; }
  bool HasContent() override { return Content; }
  // Size and rectangle are ignored. Each call returns a new clone, so what the element does with
  // the result never reaches Image, and a test can swap Image between renders to see whether the
  // cache is used.
  Ref<IBitmap32> CreateImageBitmap(int, int, const TRect&) override {
    if (!Image) return nullptr;
    Ref<IBitmap32> copy;
    Image->Clone(copy);
    return copy;
  }

 protected:
  // Each font description gets a new recording source pointed at GlyphHeight; the lambda captures
  // this, so the vector text must not outlive the element.
  std::unique_ptr<TVectorText> CreateVectorText() override {
    return std::make_unique<TVectorText>(
        [this](const TFontDescription&) { return std::make_unique<TRecordingGlyphSource>(&GlyphHeight); });
  }
};

// A picture W x H whose left half is red and right half blue.
Ref<IBitmap32> HalvesPicture(int width, int height) {
  // Filled red first, then the columns from width / 2 to the right edge are painted blue; for an
  // 80-wide picture the seam lies at column 40.
  Ref<IBitmap32> b = test::FilledBitmap(width, height, kRed);
  b->FillRectS(width / 2, 0, width, height, kBlue);
  return b;
}

// The translation of a matrix.
TPoint Offset(const TFloatMatrix& m) { return {static_cast<int>(m[2][0]), static_cast<int>(m[2][1])}; }

class PageElementCustomImageTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    // Brings up the Pages program modules for each test; the base TearDown ends them again.
    TPagesServicesTest::SetUp();
  }
  // TOwned releases the element when the test's scope ends.
  TOwned<TTestImageElement> NewElement() { return TOwned<TTestImageElement>(New<TTestImageElement>()); }
};

struct TFitCase {
  const char* what;
  // A raw byte rather than a named constant, so that an unknown value such as 7 can be passed.
  std::uint8_t mode;
  int pictureWidth, pictureHeight;
  TRect element;   // the local rectangle
  TRect expected;  // where the layer lands: matrix offset and bitmap size
};

// Worked numbers: inside, a 40 x 40 square in 100 x 50 scales by 50 / 40 to 50 x 50 and is centred
// at x = (100 - 50) / 2 = 25. In the automatic cases, an 80 x 40 landscape in a 60 x 100 portrait
// fits to 60 x 30 at y = (100 - 30) / 2 = 35, and a 40 x 80 portrait in 100 x 60 fits to 30 x 60
// at x = 35. A matching orientation, or a square picture, fills the element instead.
const TFitCase kFitCases[] = {
    {"0 stretches to the element", kImageFitStretch, 40, 40, {0, 0, 100, 50}, {0, 0, 100, 50}},
    {"1 fits the square inside, centred", kImageFitInside, 40, 40, {0, 0, 100, 50}, {25, 0, 75, 50}},
    {"2 fills the element, cut to its size", kImageFitFill, 40, 40, {0, 0, 100, 50}, {0, 0, 100, 50}},
    {"3 keeps the own size at the top-left", kImageFitOwnSize, 40, 30, {0, 0, 100, 50}, {0, 0, 40, 30}},
    {"other values give an empty layer", 7, 40, 30, {0, 0, 100, 50}, {0, 0, 0, 0}},
    {"4: landscape in portrait fits whole", kImageFitAutomatic, 80, 40, {0, 0, 60, 100}, {0, 35, 60, 65}},
    {"4: landscape in landscape fills", kImageFitAutomatic, 80, 40, {0, 0, 100, 60}, {0, 0, 100, 60}},
    {"4: portrait in landscape fits whole", kImageFitAutomatic, 40, 80, {0, 0, 100, 60}, {35, 0, 65, 60}},
    {"4: equal areas fill", kImageFitAutomatic, 40, 40, {0, 0, 100, 50}, {0, 0, 100, 50}},
};

TEST_F(PageElementCustomImageTest, FitModesPlaceTheImageLayer) {
  // Each case uses a new element, so neither settings nor a cached layer carries over between
  // cases.
  for (const TFitCase& c : kFitCases) {
    SCOPED_TRACE(c.what);
    TOwned<TTestImageElement> element = NewElement();
    element->Image = HalvesPicture(c.pictureWidth, c.pictureHeight);
    element->ImageSettings().FitMode = c.mode;
    Ref<IBitmap32> layer;
    TFloatMatrix matrix;
    // The second rectangle, 500 x 500, is larger than every case's element.
    element->RenderImageLayer(c.element, {0, 0, 500, 500}, layer, matrix);
    // Even the unknown mode must produce a layer object; it is only its size that is 0 x 0.
    ASSERT_TRUE(layer);
    // Offset and size together are the rectangle the layer covers in the element's local space.
    EXPECT_EQ(Offset(matrix).X, c.expected.Left);
    EXPECT_EQ(Offset(matrix).Y, c.expected.Top);
    EXPECT_EQ(layer->GetWidth(), c.expected.Width());
    EXPECT_EQ(layer->GetHeight(), c.expected.Height());
    EXPECT_EQ(layer->GetResamplerIndex(), kResamplerLinear) << "the preview's resampler";
  }
}

TEST_F(PageElementCustomImageTest, FillingCutsTheOverhangEquallyOnBothSides) {
  // An 80 x 40 picture covering a 60 x 60 element is 120 x 60, 30 pixels cut on each side: of the
  // red half (60 wide) 30 columns stay, of the blue half 30.
  TOwned<TTestImageElement> element = NewElement();
  element->Image = HalvesPicture(80, 40);
  element->ImageSettings().FitMode = kImageFitFill;
  Ref<IBitmap32> layer;
  TFloatMatrix matrix;
  element->RenderImageLayer({0, 0, 60, 60}, {0, 0, 60, 60}, layer, matrix);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetWidth(), 60);
  // In the cut layer, columns 0 to 29 come from red and 30 to 59 from blue; the samples keep 3
  // pixels away from the seam so that resampling at it cannot change the result.
  for (int x : {0, 10, 27}) EXPECT_EQ(layer->GetPixel(x, 30), kRed) << x;
  for (int x : {33, 50, 59}) EXPECT_EQ(layer->GetPixel(x, 30), kBlue) << x;
}

struct TTextCase {
  const char* what;
  // True places the text outside the reference rectangle on TextSide; false places it inside the
  // element.
  bool outside;
  std::uint8_t side;
  // Chooses the image layer's rectangle rather than the element's as the reference for outside
  // text.
  bool relativeToImage;
  // When false, the wrap width is TextSideWidth instead of the reference's width.
  bool takesReferenceWidth;
  std::uint8_t alignment;
  std::uint8_t verticalAlignment;
  // The expected position from the text layer's size (w, h): x = X0 + AX * (wrap - w) / 2 rounded
  // toward zero, y by the row's rule.
  int x0;
  // Width the text wraps in; the layer's width must not exceed it.
  int wrap;
  int alignFactor;  // 0 left, 1 half, 2 all
  // The anchor for the vertical rule that yKind selects.
  int y0;
  int yKind;  // 0: y0, 1: y0 - h, 2: y0 + (R height - h) / 2, 3: y0 + R height - h
};

// Resolution 254 dpi: one centimetre is 100 pixels; TextDistance 0.1 cm = 10, TextSideWidth 1 cm = 100.
// The element's rectangle is (0, 0, 200, 100), the image layer's (20, 10, 180, 90).
const TTextCase kTextCases[] = {
    {"below the element, its width", true, kTextBelow, false, true, 0, 0, 0, 200, 0, 110, 0},
    {"below the image, centred on its width", true, kTextBelow, true, true, 1, 0, 20, 160, 1, 100, 0},
    {"above the element", true, kTextAbove, false, true, 0, 2, 0, 200, 0, -10, 1},
    {"left of the element, middle", true, kTextLeft, false, true, 0, 1, -110, 100, 0, 0, 2},
    {"right of the image, bottom, right-aligned", true, kTextRight, true, true, 2, 2, 190, 100, 2, 10, 3},
    {"below with the side width, right-aligned", true, kTextBelow, false, false, 2, 0, 0, 100, 2, 110, 0},
    {"inside, centred and middle", false, kTextBelow, false, true, 1, 1, 0, 200, 1, 0, 2},
    {"inside takes the element's width even relative to the image", false, kTextBelow, true, true, 2, 0, 20, 200, 2,
     10, 0},
};

TEST_F(PageElementCustomImageTest, TextLayerStandsWhereItsSideAndAlignmentPutIt) {
  for (const TTextCase& c : kTextCases) {
    SCOPED_TRACE(c.what);
    TOwned<TTestImageElement> element = NewElement();
    element->Text = "AB CD";
    // At 254 dpi one centimetre is exactly 100 pixels, which keeps every expected position an
    // integer.
    element->Resolution = 254;
    TPageElementCustomImageProperties& s = element->ImageSettings();
    s.TextOutside = c.outside;
    s.TextSide = c.side;
    s.TextRelativeToImage = c.relativeToImage;
    s.TextTakesReferenceWidth = c.takesReferenceWidth;
    s.TextAlignment = c.alignment;
    s.TextVerticalAlignment = c.verticalAlignment;
    // Both settings are in centimetres: 1 becomes 100 pixels and 0.1 becomes 10.
    s.TextSideWidth = 1;
    s.TextDistance = 0.1f;
    // Used only for the reference height that the middle and bottom rules need.
    const TRect reference = c.relativeToImage ? TRect{20, 10, 180, 90} : TRect{0, 0, 200, 100};
    Ref<IBitmap32> layer;
    TFloatMatrix matrix;
    // The element's rectangle and the image layer's rectangle are passed separately, so the same
    // call can be measured against either reference.
    element->RenderTextLayer({0, 0, 200, 100}, {20, 10, 180, 90}, layer, matrix, {0, 0, 2000, 1000});
    ASSERT_TRUE(layer);
    const int w = layer->GetWidth(), h = layer->GetHeight();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // "AB CD" may break into lines; whichever way it breaks, it must not be wider than the wrap
    // width.
    ASSERT_LE(w, c.wrap);
    // Integer division truncates like the element's own rounding. Example: wrap 160 and w 50,
    // centred, give 20 + (160 - 50) / 2 = 75.
    const int x = c.x0 + (c.alignFactor == 0 ? 0 : c.alignFactor == 1 ? (c.wrap - w) / 2 : c.wrap - w);
    const int rh = reference.Bottom - reference.Top;
    // Example for the middle rule: reference height 100 and h 30 give y0 + 35.
    const int y = c.yKind == 0 ? c.y0 : c.yKind == 1 ? c.y0 - h : c.yKind == 2 ? c.y0 + (rh - h) / 2 : c.y0 + rh - h;
    EXPECT_EQ(Offset(matrix).X, x);
    EXPECT_EQ(Offset(matrix).Y, y);
  }
}

TEST_F(PageElementCustomImageTest, FontHeightFollowsTheResolution) {
  // Tahoma 12 points is 16 pixels high on a 96-dpi screen; the layer's height is
  // round(-16 / 72 * resolution).
  struct TCase {
    double resolution;
    std::int32_t height;
  } const cases[] = {{96, -21}, {254, -56}, {300, -67}};
  for (const TCase& c : cases) {
    TOwned<TTestImageElement> element = NewElement();
    element->Text = "A";
    element->Resolution = c.resolution;
    Ref<IBitmap32> layer;
    TFloatMatrix matrix;
    element->RenderTextLayer({0, 0, 200, 100}, {0, 0, 200, 100}, layer, matrix, {0, 0, 200, 100});
    EXPECT_EQ(element->GlyphHeight, c.height) << c.resolution;
  }
}

TEST_F(PageElementCustomImageTest, TextCaseAndEmptyText) {
  TOwned<TTestImageElement> element = NewElement();
  element->Text = "Straße Äpfel";
  // The default case setting returns the text as it is.
  EXPECT_EQ(element->ApplyTextCase(element->Text), "Straße Äpfel");
  element->ImageSettings().TextCase = kTextCaseUpper;
  // Upper case keeps ß, which has no single upper-case letter, while ä becomes Ä.
  EXPECT_EQ(element->ApplyTextCase(element->Text), "STRAßE ÄPFEL");
  element->ImageSettings().TextCase = kTextCaseLower;
  EXPECT_EQ(element->ApplyTextCase(element->Text), "straße äpfel");

  element->Text = "";
  // The layer is filled beforehand, so the test can see it being reset to null rather than merely
  // left alone.
  Ref<IBitmap32> layer = test::FilledBitmap(1, 1, kRed);
  TFloatMatrix matrix;
  element->RenderTextLayer({0, 0, 200, 100}, {0, 0, 200, 100}, layer, matrix, {0, 0, 200, 100});
  EXPECT_FALSE(layer) << "no text, no layer";
}

// Text that shrinks to fit: what fits is drawn as without it; one line too wide stays one line,
// made smaller to the wrap width; several lines too high for the element are made smaller to its
// height, while one line is held to the width only.
TEST_F(PageElementCustomImageTest, ShrinkToFitKeepsTheLinesAndMakesThemSmaller) {
  struct TLayer {
    int Width, Height;
    TPoint At;
  };
  // Every call builds a new element, centred both ways with the text inside, so only the text, box
  // and flag differ between results.
  const auto render = [&](const std::string& text, const TRect& rect, bool shrink) {
    TOwned<TTestImageElement> element = NewElement();
    element->Text = text;
    element->Resolution = 254;
    TPageElementCustomImageProperties& s = element->ImageSettings();
    s.TextOutside = false;
    s.TextAlignment = 1;
    s.TextVerticalAlignment = 1;
    s.TextShrinkToFit = shrink;
    Ref<IBitmap32> layer;
    TFloatMatrix matrix;
    element->RenderTextLayer(rect, rect, layer, matrix, {0, 0, 2000, 1000});
    EXPECT_TRUE(layer) << text;
    // Without a layer it returns zeros, so the later comparisons fail instead of dereferencing
    // null.
    return layer ? TLayer{layer->GetWidth(), layer->GetHeight(), Offset(matrix)} : TLayer{};
  };
  const TRect box{0, 0, 200, 100};

  // Short text fits the 200 x 100 box, so the flag must change neither size nor position.
  const TLayer fits = render("AB", box, true), plain = render("AB", box, false);
  EXPECT_EQ(fits.Width, plain.Width);
  EXPECT_EQ(fits.Height, plain.Height);
  EXPECT_EQ(fits.At.X, plain.At.X);
  EXPECT_EQ(fits.At.Y, plain.At.Y);

  // Without the flag the long word breaks into lines; with it, one line as wide as the box at most.
  const TLayer line = render("ABCDEFGH", box, true), wrapped = render("ABCDEFGH", box, false);
  EXPECT_GT(wrapped.Height, fits.Height);
  EXPECT_LE(line.Height, fits.Height);
  EXPECT_LE(line.Width, 200);
  // At least 180 of the 200 pixels, so the line is not shrunk much further than the width
  // requires.
  EXPECT_GE(line.Width, 180) << "made smaller than it needs";
  // Still centred: the left edge is half the leftover width.
  EXPECT_EQ(line.At.X, (200 - line.Width) / 2);

  // Two lines in a box lower than they are: both fit its height, centred in it.
  const TRect low{0, 0, 200, fits.Height + fits.Height / 2};
  const TLayer two = render("AB\r\nCD", low, true), twoPlain = render("AB\r\nCD", low, false);
  // A precondition: without the flag the two lines must overflow, or the shrink check proves
  // nothing.
  ASSERT_GT(twoPlain.Height, low.Height());
  EXPECT_LE(two.Height, low.Height());
  // Shrunk and centred, the layer must not start above the box.
  EXPECT_GE(two.At.Y, 0);
  // One line higher than a very low box keeps its size: its letters, not its line, are what shows.
  const TLayer flat = render("AB", {0, 0, 200, fits.Height / 2}, true);
  EXPECT_EQ(flat.Height, fits.Height);
  EXPECT_EQ(flat.Width, fits.Width);
}

TEST_F(PageElementCustomImageTest, BackgroundLayerExistsOnlyWithSomethingToShow) {
  TOwned<TTestImageElement> element = NewElement();
  // Filled beforehand so that resetting the layer to null is observable.
  Ref<IBitmap32> layer = test::FilledBitmap(1, 1, kRed);
  TFloatMatrix matrix;
  element->RenderBackgroundLayer({0, 0, 30, 20}, matrix, layer);
  EXPECT_FALSE(layer) << "no fill, no picture, no effects";

  element->ImageSettings().FillBackground = true;
  element->ImageSettings().BackgroundColor = kGreen;
  element->RenderBackgroundLayer({0, 0, 30, 20}, matrix, layer);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetWidth(), 30);
  // 30 x 20 = 600, so every pixel of the layer is the background colour.
  EXPECT_EQ(test::CountColor(layer, {0, 0, 30, 20}, kGreen).Inside, 600);
}

TEST_F(PageElementCustomImageTest, RenderComposesBackgroundAndImageAtTheElement) {
  // Page 100 x 60, element (10, 10, 50, 30): 40 x 20. A 10 x 10 picture fitted inside is 20 x 20 at
  // local (10, 0); the background fills that rectangle shifted one pixel right and down.
  TOwned<TTestImageElement> element = NewElement();
  // Fractions of the 100 x 60 page: 0.1 * 100 = 10, 60 / 6 = 10, 0.5 * 100 = 50 and 0.5 * 60 = 30.
  element->SetBounds({0.1, 1.0 / 6, 0.5, 0.5});
  element->Image = test::FilledBitmap(10, 10, kBlue);
  element->ImageSettings().FillBackground = true;
  element->ImageSettings().BackgroundColor = kGreen;
  element->RenderMode = kRenderModeOutput;
  Ref<IBitmap32> page = test::FilledBitmap(100, 60, kWhite);
  TRect drawn{};
  ASSERT_TRUE(element->Render(page, {0, 0, 100, 60}, drawn));
  // The union of the image at (20, 10, 40, 30) and the background shifted to (21, 11, 41, 31).
  EXPECT_EQ(drawn, (TRect{20, 10, 41, 31}));
  // 20 x 20 = 400 blue pixels, and none outside the image rectangle.
  EXPECT_EQ(test::CountColor(page, {20, 10, 40, 30}, kBlue).Inside, 400);
  EXPECT_EQ(test::CountColor(page, {20, 10, 40, 30}, kBlue).Outside, 0);
  // The background shows along the right and bottom edge only: 20 + 20 pixels sharing a corner.
  EXPECT_EQ(test::CountColor(page, {21, 11, 41, 31}, kGreen).Inside, 39);
  EXPECT_EQ(test::CountColor(page, {21, 11, 41, 31}, kGreen).Outside, 0);
  // (10, 10) is the element's corner, outside the image and background.
  EXPECT_EQ(page->GetPixel(10, 10), kWhite) << "no outline in output";
  EXPECT_FALSE(element->HasCachedLayer(kComposedLayer)) << "nothing is cached for output";
}

TEST_F(PageElementCustomImageTest, PreviewCachesTheCompositionAndFramesTheElement) {
  TOwned<TTestImageElement> element = NewElement();
  element->SetBounds({0.1, 0.1, 0.5, 0.5});
  element->Image = test::FilledBitmap(10, 10, kBlue);
  // Stretch makes the image cover the whole 40 x 40 element at (10, 10), so (20, 20) lies inside
  // it.
  element->ImageSettings().FitMode = kImageFitStretch;
  Ref<IBitmap32> page = test::FilledBitmap(100, 100, kWhite);
  TRect drawn{};
  // No render mode is set, so this renders in the element's default preview mode.
  ASSERT_TRUE(element->Render(page, {0, 0, 100, 100}, drawn));
  EXPECT_TRUE(element->HasCachedLayer(kComposedLayer));
  // The corner pixel lies under the preview outline and is blended, so it is not pure blue.
  EXPECT_NE(page->GetPixel(10, 10), kBlue) << "the half-transparent outline lies over the corner";
  EXPECT_EQ(page->GetPixel(20, 20), kBlue);

  // Drawn again from the cache: a new picture shows only after a change that clears it.
  element->Image = test::FilledBitmap(10, 10, kRed);
  page = test::FilledBitmap(100, 100, kWhite);
  ASSERT_TRUE(element->Render(page, {0, 0, 100, 100}, drawn));
  EXPECT_EQ(page->GetPixel(20, 20), kBlue);
  // This change notification drops the cached composition, so the next render builds it again from
  // the red picture.
  element->Changed(0, 1 << 1);
  EXPECT_FALSE(element->HasCachedLayer(kComposedLayer));
  ASSERT_TRUE(element->Render(page, {0, 0, 100, 100}, drawn));
  EXPECT_EQ(page->GetPixel(20, 20), kRed);
  // Releasing the cache on request leaves no composition behind either.
  element->ReleaseCache();
  EXPECT_FALSE(element->HasCachedLayer(kComposedLayer));
}

TEST_F(PageElementCustomImageTest, ZeroWidthElementIsOnePixelWideAndNoContentDrawsNothing) {
  TOwned<TTestImageElement> element = NewElement();
  // Left and right are both 0.5, so the width is zero; the element is still drawn one pixel wide
  // at column 10.
  element->SetBounds({0.5, 0, 0.5, 1});
  element->Image = test::FilledBitmap(4, 4, kRed);
  element->ImageSettings().FitMode = kImageFitStretch;
  element->RenderMode = kRenderModeOutput;
  Ref<IBitmap32> page = test::FilledBitmap(20, 10, kWhite);
  TRect drawn{};
  ASSERT_TRUE(element->Render(page, {0, 0, 20, 10}, drawn));
  // The whole column of 10 pixels is red, and no pixel outside it.
  EXPECT_EQ(test::CountColor(page, {10, 0, 11, 10}, kRed).Inside, 10);
  EXPECT_EQ(test::CountColor(page, {10, 0, 11, 10}, kRed).Outside, 0);

  element->Content = false;
  page = test::FilledBitmap(20, 10, kWhite);
  // Without content Render reports false, resets drawn to empty and leaves all 20 x 10 = 200
  // pixels white.
  EXPECT_FALSE(element->Render(page, {0, 0, 20, 10}, drawn));
  EXPECT_EQ(drawn, TRect{});
  EXPECT_EQ(test::CountColor(page, {0, 0, 20, 10}, kWhite).Inside, 200);
}

struct TEffectCase {
  const char* what;
  std::uint8_t mode;
  bool imageShift, backgroundShift, effectsOnWhole;
  // Compared over a 20-pixel-wide span starting here, at rows 10 to 30.
  int left;  // where the red image starts on the page
};

// A 20 x 20 element at (10, 10) of a 60 x 40 page; the shift effect moves its layer 5 pixels right.
void AddShift(const Ref<IBitmapFXTree>& tree, std::int32_t dx) {
  // The effect is created raw and handed to the tree's item list through a Ref; it is cast to
  // ITreeItem first so the Ref gets the interface the list expects.
  auto* effect = New<test::TShiftFX>();
  effect->Settings()->Dx = dx;
  tree.As<ITree>()->GetItems()->Add(Ref<ITreeItem>(static_cast<ITreeItem*>(effect)));
}

// The background is never filled, so background effects on their own move nothing visible and the
// image stays at 10. With EffectsOnWhole the background tree moves the whole composition by 5, to
// 15. kRenderModeNoEffects skips every tree in every case.
const TEffectCase kEffectCases[] = {
    {"the image's effects move the image", kRenderModeOutput, true, false, false, 15},
    {"no effects in render mode 3", kRenderModeNoEffects, true, false, false, 10},
    {"background effects move only the background", kRenderModeOutput, false, true, false, 10},
    {"background effects on the whole move everything", kRenderModeOutput, false, true, true, 15},
    {"on the whole, but not in render mode 3", kRenderModeNoEffects, false, true, true, 10},
};

TEST_F(PageElementCustomImageTest, EffectTreesWorkOnTheirLayersOrTheWholeElement) {
  for (const TEffectCase& c : kEffectCases) {
    SCOPED_TRACE(c.what);
    TOwned<TTestImageElement> element = NewElement();
    // Fractions of the 60 x 40 page: 10 / 60 * 60 = 10, 0.25 * 40 = 10, 0.5 * 60 = 30 and 0.75 *
    // 40 = 30, so the element is 20 x 20 at (10, 10).
    element->SetBounds({10.0 / 60, 0.25, 0.5, 0.75});
    element->Image = test::FilledBitmap(4, 4, kRed);
    TPageElementCustomImageProperties& s = element->ImageSettings();
    s.FitMode = kImageFitStretch;
    s.EffectsOnWhole = c.effectsOnWhole;
    if (c.imageShift) AddShift(s.ImageEffects, 5);
    if (c.backgroundShift) AddShift(s.BackgroundEffects, 5);
    element->RenderMode = c.mode;
    Ref<IBitmap32> page = test::FilledBitmap(60, 40, kWhite);
    TRect drawn{};
    ASSERT_TRUE(element->Render(page, {0, 0, 60, 40}, drawn));
    const TRect expected{c.left, 10, c.left + 20, 30};
    // The stretched 4 x 4 picture covers all 20 x 20 = 400 pixels of the shifted or unshifted
    // rectangle.
    EXPECT_EQ(test::CountColor(page, expected, kRed).Inside, 400);
    EXPECT_EQ(test::CountColor(page, expected, kRed).Outside, 0);
  }
}

TEST_F(PageElementCustomImageTest, ElementsFromDamagedBoundsAreNotDrawn) {
  // Bounds far outside the page, huge in both directions, or too large to turn into pixel
  // coordinates.
  const TDoubleRect bounds[] = {{0, 0, 200, 200}, {-1e12, -1e12, 1e12, 1e12}, {0, 0, 1e300, 0.5}};
  for (const TDoubleRect& b : bounds) {
    TOwned<TTestImageElement> element = NewElement();
    element->SetBounds(b);
    element->Image = test::FilledBitmap(4, 4, kRed);
    element->ImageSettings().FillBackground = true;
    Ref<IBitmap32> page = test::FilledBitmap(64, 64, kWhite);
    TRect drawn{};
    EXPECT_FALSE(element->Render(page, {0, 0, 64, 64}, drawn)) << b.Right;
    // A refused element leaves every one of the 64 x 64 pixels white.
    EXPECT_EQ(test::CountColor(page, {0, 0, 64, 64}, kWhite).Inside, 64 * 64);
  }
}

// Answers to "monatsname".
class TMonthVariable : public TVariable {
  OST_CLASS(TMonthVariable, TVariable)

 public:
  Ref<IStringList> GetNames(const Ref<IInterfaceList>&) override {
    Ref<IStringList> list(Make<TInterfacedStringList>());
    list->Add("monatsname");
    return list;
  }
  // Ignores the name asked for and always answers with the same value.
  bool TryGetValue(const std::string&, const Ref<IInterfaceList>&, std::string& value) override {
    value = "Januar";
    return true;
  }
};

TEST_F(PageElementCustomImageTest, VariablesAreResolvedOutsideThePreview) {
  Ref<IVariableList> variables = Make<TVariableList>();
  variables->Add(Make<TMonthVariable>());
  // Installs the list as the service through which the element resolves variables.
  ReplaceService<IVariableList>(variables);
  TOwned<TTestImageElement> element = NewElement();
  element->Text = "%monatsname% 2027";
  // In the default preview mode the placeholder stays visible, and the caption is the raw text as
  // well.
  EXPECT_EQ(element->GetDisplayText(), "%monatsname% 2027");
  EXPECT_EQ(element->GetCaption(), "%monatsname% 2027");
  element->RenderMode = kRenderModeOutput;
  // Only in output mode is %monatsname% replaced with the variable's value.
  EXPECT_EQ(element->GetDisplayText(), "Januar 2027");
}

TEST_F(PageElementCustomImageTest, SettingsRoundTripAndOlderFilesKeepTheNewerDefaults) {
  TOwned<TTestImageElement> element = NewElement();
  TPageElementCustomImageProperties& s = element->ImageSettings();
  s.FitMode = kImageFitFill;
  s.TextFont.Name = "Arial";
  s.TextFont.SetSize(20);
  s.TextAlignment = 2;
  s.TextVerticalAlignment = 1;
  s.TextTakesReferenceWidth = false;
  s.TextOutside = false;
  s.TextSide = kTextLeft;
  s.TextSideWidth = 2.5f;
  s.TextDistance = 0.25f;
  s.TextColor = 0x80102030;
  s.BackgroundFile = "hinter.png";
  s.BackgroundColor = 0x11223344;
  s.FillBackground = true;
  s.UseBackgroundPicture = true;
  s.KeepBackgroundAspect = false;
  s.BackgroundCoversText = true;
  s.EffectsOnWhole = true;
  s.TextCase = kTextCaseUpper;
  s.TextRelativeToImage = true;
  // Captures everything the settings write into a byte buffer for reading back and for length
  // arithmetic.
  const Bytes written = test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(s.SaveToZirpStream(static_cast<TZirpStream&>(z)));
  });

  TOwned<TTestImageElement> copy = NewElement();
  test::ReadBytes(written, [&](IZirpStream& z) {
    // Read through the element's properties object; the checks below then go through
    // ImageSettings.
    EXPECT_TRUE(copy->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  const TPageElementCustomImageProperties& c = copy->ImageSettings();
  EXPECT_EQ(c.FitMode, kImageFitFill);
  EXPECT_EQ(c.TextFont.Name, "Arial");
  EXPECT_EQ(c.TextFont.Size(), 20);
  EXPECT_EQ(c.TextAlignment, 2);
  EXPECT_EQ(c.TextVerticalAlignment, 1);
  EXPECT_FALSE(c.TextTakesReferenceWidth);
  EXPECT_FALSE(c.TextOutside);
  EXPECT_EQ(c.TextSide, kTextLeft);
  EXPECT_EQ(c.TextSideWidth, 2.5f);
  EXPECT_EQ(c.TextDistance, 0.25f);
  EXPECT_EQ(c.TextColor, 0x80102030u);
  EXPECT_EQ(c.BackgroundFile, "hinter.png");
  EXPECT_EQ(c.BackgroundColor, 0x11223344u);
  EXPECT_TRUE(c.FillBackground && c.UseBackgroundPicture && c.BackgroundCoversText && c.EffectsOnWhole);
  EXPECT_FALSE(c.KeepBackgroundAspect);
  EXPECT_EQ(c.TextCase, kTextCaseUpper);
  EXPECT_TRUE(c.TextRelativeToImage);
  // Never set before this save, it reads back as its default.
  EXPECT_FALSE(c.TextShrinkToFit);

  // Shrinking to fit is one more inner sub-chunk, written only when set: files without it stay as
  // they were for readers that do not know it.
  s.TextShrinkToFit = true;
  const Bytes shrinking = test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(s.SaveToZirpStream(static_cast<TZirpStream&>(z)));
  });
  s.TextShrinkToFit = false;
  // Setting the flag adds one inner sub-chunk of 5 bytes and changes nothing else in the length.
  EXPECT_EQ(shrinking.size(), written.size() + 5);
  TOwned<TTestImageElement> shrunk = NewElement();
  test::ReadBytes(shrinking, [&](IZirpStream& z) {
    EXPECT_TRUE(shrunk->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  EXPECT_TRUE(shrunk->ImageSettings().TextShrinkToFit);
  // The added sub-chunk must not disturb the fields written before it.
  EXPECT_TRUE(shrunk->ImageSettings().TextRelativeToImage);

  // An older file ends after the three trees: the outer sub-chunk's last two inner sub-chunks
  // (5 bytes each) are missing and its length word is 10 smaller.
  Bytes older(written.begin(), written.end() - 10);
  // The outer sub-chunk is the last one: find its start by walking the sub-chunks before it.
  std::size_t at = 0;
  std::vector<std::size_t> starts;
  // Each sub-chunk starts with a little-endian 32-bit length that counts its own four bytes; the
  // top bit is not part of the length. Example: a length word of 12 moves at forward by 12 to the
  // next sub-chunk.
  while (at < written.size()) {
    starts.push_back(at);
    const std::uint32_t length = written[at] | written[at + 1] << 8 | written[at + 2] << 16 |
                                 static_cast<std::uint32_t>(written[at + 3]) << 24;
    at += length & 0x7FFFFFFF;
  }
  // The walk must end exactly at the buffer's end, or the layout the test assumes is wrong.
  ASSERT_EQ(at, written.size());
  const std::size_t start = starts.back();
  // The outer sub-chunk now runs from its start to the shortened end, which is 10 bytes less than
  // before.
  const std::uint32_t newLength = static_cast<std::uint32_t>(written.size() - start - 10);
  // Written back little-endian, byte by byte, over the old length word.
  for (int i = 0; i < 4; ++i) older[start + i] = static_cast<std::uint8_t>(newLength >> (8 * i));
  TOwned<TTestImageElement> old = NewElement();
  const std::int64_t end = test::ReadBytes(older, [&](IZirpStream& z) {
    EXPECT_TRUE(old->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  // The reader must consume exactly the shortened file, neither stopping early nor reading past
  // it.
  EXPECT_EQ(end, static_cast<std::int64_t>(older.size()));
  // Fields absent from the older layout keep their defaults instead of values from elsewhere.
  EXPECT_EQ(old->ImageSettings().TextCase, kTextCaseUnchanged);
  EXPECT_FALSE(old->ImageSettings().TextRelativeToImage);
  // Fields stored before the dropped sub-chunks are still read.
  EXPECT_EQ(old->ImageSettings().BackgroundFile, "hinter.png");

  // Every seventh prefix, including the empty one, must make loading report failure.
  for (std::size_t size = 0; size < written.size(); size += 7) {
    TOwned<TTestImageElement> damaged = NewElement();
    const Bytes cut(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(size));
    test::ReadBytes(cut, [&](IZirpStream& z) {
      EXPECT_FALSE(damaged->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z))) << size;
    });
  }
}

TEST_F(PageElementCustomImageTest, UsedFilesAndFileReferencesRenameDifferently) {
  TOwned<TTestImageElement> element = NewElement();
  element->ImageSettings().BackgroundFile = "a.png";
  // Both interfaces are reached on the same element and edit the same BackgroundFile.
  const Ref<IUsedFiles> used = ObjectAs<IUsedFiles>(element.get());
  const Ref<IFileReferences> references = ObjectAs<IFileReferences>(element.get());
  ASSERT_TRUE(used);
  ASSERT_TRUE(references);
  const Ref<IStringList> files = used->GetUsedFiles();
  ASSERT_EQ(files->GetCount(), 1);
  EXPECT_EQ(files->Get(0), "a.png");
  // The stored name is returned as written, while GetFileName below tries to locate the file and
  // yields an empty name when it finds none.
  EXPECT_EQ(references->GetStoredFileName(), "a.png");
  EXPECT_EQ(references->GetFileCount(), 1);
  used->ReplaceFileName("a.png", "b.png");
  EXPECT_EQ(element->ImageSettings().BackgroundFile, "b.png");
  references->ReplaceFileName("b.png", "c.png");
  EXPECT_EQ(element->ImageSettings().BackgroundFile, "c.png");
  references->SetFileName("d.png");
  EXPECT_EQ(element->ImageSettings().BackgroundFile, "d.png");
  EXPECT_EQ(references->GetFileName(), "") << "not found in any folder";
}

TEST_F(PageElementCustomImageTest, ExportsItsRawTextAndImportsTheBackgroundFile) {
  TOwned<TTestImageElement> element = NewElement();
  element->Text = "Zeile 1\r\n%monatsname%";
  element->RenderMode = kRenderModeOutput;
  element->ImageSettings().UseBackgroundPicture = true;
  element->ImageSettings().BackgroundFile = "alt.png";
  TStringList lines;
  element->ExportTexts(lines);
  // Exported twice into one list: the second call adds only the file line again, giving 3 lines.
  element->ExportTexts(lines);
  const std::string id = element->ID().ToString();
  ASSERT_EQ(lines.GetCount(), 3) << "the text once, the file each time";
  // The line break is written as #13#10, and the variable stays unresolved even in output mode.
  EXPECT_EQ(lines.Get(0), id + ".text=Zeile 1#13#10%monatsname%");
  EXPECT_EQ(lines.Get(1), id + ".bgFileName=alt.png");
  // Exporting leaves the render mode as it was.
  EXPECT_EQ(element->RenderMode, kRenderModeOutput);

  element->Text = "  \r\n";
  TStringList blank;
  element->ExportTexts(blank);
  // Text made only of spaces and a line break is not exported; only the file line remains.
  EXPECT_EQ(blank.GetCount(), 1) << "a blank text is not exported";

  TSimpleTranslation translation;
  TStringList file;
  file.Add("[Seite]");
  file.Add(id + ".bgFileName=neu.png");
  translation.SetFileLines(file);
  // Keys are the element's ID followed by a field name, as the export wrote them.
  ASSERT_TRUE(translation.LoadSection("Seite", false, false, false));
  element->ImportTexts(translation);
  EXPECT_EQ(element->ImageSettings().BackgroundFile, "neu.png");
}

// The effects' shared translation is the "bitmapfx" language file of the language folder, merged
// once: each preset finds its section in it. Without the file the presets keep their texts.
TEST_F(PageElementCustomImageTest, TheEffectsTranslationIsTheMergedBitmapfxLanguageFile) {
  // The process ID keeps simultaneous test runs from sharing the folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bitmapfx-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Language lookups look in this folder while the scope lives; the trailing slash is part of the
  // path.
  test::TLanguageAccessScope access(folder.string() + "/");
  std::ofstream(folder / "bitmapfx.deu") << "[rahmen.fxp]\nName=Heller Rahmen\n\n[maske.fxp]\nName,alt=Runde Maske\n";
  // Dropped first, so the next GetBitmapFXTranslation reads the file just written.
  ReleaseBitmapFXTranslation();
  TSimpleTranslation& merged = GetBitmapFXTranslation();
  // A second call returns the same merged object instead of reading again.
  EXPECT_EQ(&GetBitmapFXTranslation(), &merged) << "made once";
  // A preset given with folders still finds its section by file name, and the key written with the
  // ,alt suffix answers for Name.
  for (const auto& [preset, name] : {std::pair{"/irgendwo/rahmen.fxp", "Heller Rahmen"}, {"maske.fxp", "Runde Maske"}}) {
    SCOPED_TRACE(preset);
    ASSERT_TRUE(merged.LoadSection(preset, true, true, true));
    EXPECT_EQ(merged.Translate("Name", "vorher"), name);
  }
  // A preset with no section in the file is reported as missing.
  EXPECT_FALSE(merged.LoadSection("fehlt.fxp", true, true, true));

  ReleaseBitmapFXTranslation();
  std::filesystem::remove_all(folder);
  // After the release and the deletion the merged translation is rebuilt without the file, so no
  // preset finds a section.
  EXPECT_FALSE(GetBitmapFXTranslation().LoadSection("rahmen.fxp", true, true, true));
  // Released again so no translation built here reaches later tests.
  ReleaseBitmapFXTranslation();
}

// A language switch imports the texts again with the effects' translation merged anew: a mask
// preset takes the names of the language that has a "bitmapfx" file, and its own ones again in a
// language that has none (the program's own).
TEST_F(PageElementCustomImageTest, ImportedTextsGiveAMaskPresetItsOwnNamesBackInALanguageWithoutFile) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bitmapfx-mask-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "user/Masks");
  // Both mask files only need to exist; their content is never read as a picture here.
  for (const char* mask : {"herz.bmp", "heart.bmp"}) std::ofstream(folder / "user/Masks" / mask) << "BM";
  // Points the user effects folder at the test folder so both masks are found there.
  GetService<IDirManager>()->SetDir(kUserBitmapFXDir, (folder / "user").string(), 0);
  test::TLanguageAccessScope access(folder.string() + "/");
  TOwned<TTestImageElement> element = NewElement();
  // A mask effect with its own file and name, added to the image effects tree.
  auto* mask = New<TFXMask>();
  mask->Settings()->FileName = "herz.bmp";
  mask->Settings()->Name = "Herz";
  element->ImageSettings().ImageEffects.As<ITree>()->GetItems()->Add(Ref<ITreeItem>(static_cast<ITreeItem*>(mask)));
  struct Step {
    const char* what;
    const char* languageFile;  // the "bitmapfx" file of the language switched to, or none
    const char *fileName, *name;
  };
  const Step steps[] = {
      {"a language with a file", "[herz.bmp.user.mask]\nFile=heart.bmp\nName=Heart\n", "heart.bmp", "Heart"},
      {"the program's own language", nullptr, "herz.bmp", "Herz"},
      {"the other one again", "[herz.bmp.user.mask]\nFile=heart.bmp\nName=Heart\n", "heart.bmp", "Heart"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.languageFile)
      std::ofstream(folder / "bitmapfx.deu") << step.languageFile;
    else
      std::filesystem::remove(folder / "bitmapfx.deu");
    // Forces the next import to merge the effects translation anew from whatever file now exists.
    ReleaseBitmapFXTranslation();
    TSimpleTranslation projectTexts;  // the template's own file has nothing for the element
    // The project's own translation is empty, so any change to the mask comes from the effects
    // translation alone.
    element->ImportTexts(projectTexts);
    // The translated file and name apply while the language file exists, and the mask's own ones
    // return without it.
    EXPECT_EQ(mask->Settings()->FileName, step.fileName);
    EXPECT_EQ(mask->Settings()->Name, step.name);
  }
  ReleaseBitmapFXTranslation();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ost
