/*
 * Tests for rectangle and ellipse page elements. Each is given bounds as fractions of a page
 * rectangle and some shape settings, then rendered into a white bitmap. A render is judged by the
 * rectangle Render reports and by counting fill-colour and line-colour pixels inside and outside
 * that rectangle. The storage test saves the ellipse's properties, compares the bytes after the
 * bounds with a hand-written layout, loads them into a fresh element, and checks that every
 * shorter prefix fails to load.
 */
#include "pages/PrintPageElementGeometric.h"

#include <gtest/gtest.h>

#include "pages/ElementTestTools.h"
#include "pages/PagesTestTools.h"

namespace ost {
namespace {

using test::Bytes;

class PrintPageElementGeometricTest : public test::TPagesServicesTest {};

// Colours are 32-bit with alpha in the top byte, which the transparent case 0x00FF0000 depends on.
constexpr TColor32 kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

struct TRectCase {
  const char* what;
  // Fractions of the page rectangle: with (10, 10, 110, 60), bounds (0.1, 0.2, 0.5, 0.6) give left
  // 10 + 0.1 x 100 = 20, top 10 + 0.2 x 50 = 20, right 10 + 50 = 60 and bottom 10 + 30 = 40.
  TDoubleRect bounds;
  // Going by the cases, 1 fills, 2 outlines, 3 does both and 0 draws nothing.
  std::uint8_t style;
  TColor32 fill;
  TRect drawn;        // bounds on the page (10, 10, 110, 60), at least one pixel
  int filledPixels;   // pixels of the fill colour
  // A one-pixel frame around 40 x 20 takes two full rows of 40 and two columns of 18 between them,
  // so 116 pixels, leaving 38 x 18 for the fill.
  int framePixels;    // pixels of the line colour
};

// Page rectangle (10, 10, 110, 60): 100 x 50 pixels inside a 120 x 70 bitmap.
const TRectCase kRectCases[] = {
    {"filled and outlined: a 40 x 20 frame around 38 x 18 of fill", {0.1, 0.2, 0.5, 0.6}, 3, kRed,
     {20, 20, 60, 40}, 38 * 18, 2 * 40 + 2 * 18},
    {"filled only", {0.1, 0.2, 0.5, 0.6}, 1, kRed, {20, 20, 60, 40}, 40 * 20, 0},
    {"outlined only", {0.1, 0.2, 0.5, 0.6}, 2, kRed, {20, 20, 60, 40}, 0, 2 * 40 + 2 * 18},
    {"style 0 draws nothing but reports the rectangle", {0.1, 0.2, 0.5, 0.6}, 0, kRed, {20, 20, 60, 40}, 0, 0},
    {"reversed corners are put in order", {0.5, 0.6, 0.1, 0.2}, 1, kRed, {20, 20, 60, 40}, 40 * 20, 0},
    {"zero width is one pixel wide", {0.3, 0.2, 0.3, 0.6}, 1, kRed, {40, 20, 41, 40}, 20, 0},
    {"zero size is one pixel", {0.3, 0.2, 0.3, 0.2}, 0, kRed, {40, 20, 41, 21}, 0, 0},
    {"the fill is blended by its alpha: transparent leaves the page", {0.1, 0.2, 0.5, 0.6}, 1, 0x00FF0000,
     {20, 20, 60, 40}, 0, 0},
};

TEST_F(PrintPageElementGeometricTest, RectangleFillsAndFramesItsRectangle) {
  // Each case builds a fresh element and page, so pixel counts from one case never carry into the
  // next.
  for (const TRectCase& c : kRectCases) {
    SCOPED_TRACE(c.what);
    TOwned<TPrintPageElementRect> element(New<TPrintPageElementRect>());
    element->SetBounds(c.bounds);
    element->ShapeSettings().Style = c.style;
    element->ShapeSettings().FillColor = c.fill;
    element->ShapeSettings().LineColor = kBlue;
    Ref<IBitmap32> page = test::FilledBitmap(120, 70, kWhite);
    TRect drawn{};
    EXPECT_TRUE(element->Render(page, {10, 10, 110, 60}, drawn));
    EXPECT_EQ(drawn, c.drawn);
    // CountColor splits the pixels of one colour into those inside and those outside the given
    // rectangle.
    const test::TColorCount fill = test::CountColor(page, c.drawn, kRed);
    const test::TColorCount frame = test::CountColor(page, c.drawn, kBlue);
    EXPECT_EQ(fill.Inside, c.filledPixels);
    EXPECT_EQ(frame.Inside, c.framePixels);
    EXPECT_EQ(fill.Outside + frame.Outside, 0);
    // Everything outside the drawn rectangle must stay white: in the first case 8400 - 40 x 20 =
    // 7600 pixels.
    EXPECT_EQ(test::CountColor(page, c.drawn, kWhite).Outside, 120 * 70 - (c.drawn.Right - c.drawn.Left) *
                                                                             (c.drawn.Bottom - c.drawn.Top));
  }
}

// Bounds cover the whole 200 x 100 page, so the shorter side, 100, sets the diameter.
TEST_F(PrintPageElementGeometricTest, CircleIsTheLargestSquareCentredInTheRectangle) {
  TOwned<TPrintPageElementEllipse> element(New<TPrintPageElementEllipse>());
  element->SetBounds({0, 0, 1, 1});
  element->EllipseSettings().Circle = true;
  element->ShapeSettings().FillColor = kRed;
  element->ShapeSettings().LineColor = kBlue;
  Ref<IBitmap32> page = test::FilledBitmap(200, 100, kWhite);
  TRect drawn{};
  EXPECT_TRUE(element->Render(page, {0, 0, 200, 100}, drawn));
  // Diameter 100, centred horizontally: 50 pixels left and right of it.
  EXPECT_EQ(drawn, (TRect{50, 0, 150, 100}));
  EXPECT_EQ(page->GetPixel(100, 50), kRed) << "the centre is filled";
  // (55, 5) lies inside the bounding square but outside the circle, near its top-left corner.
  EXPECT_EQ(page->GetPixel(55, 5), kWhite) << "a corner of the square stays free";
  // The check rectangles reach one pixel past the drawn one on the right and bottom, and for the
  // outline also on the left, so the test tolerates that spill but nothing further.
  EXPECT_EQ(test::CountColor(page, {50, 0, 151, 101}, kRed).Outside, 0);
  EXPECT_EQ(test::CountColor(page, {49, 0, 151, 101}, kBlue).Outside, 0);
  EXPECT_GT(test::CountColor(page, drawn, kBlue).Inside, 0);
}

TEST_F(PrintPageElementGeometricTest, EllipseWithoutOutlineDrawsItsEdgeInTheFillColour) {
  TOwned<TPrintPageElementEllipse> element(New<TPrintPageElementEllipse>());
  element->SetBounds({0, 0, 1, 1});
  element->ShapeSettings().Style = kShapeFilled;
  element->ShapeSettings().FillColor = kRed;
  element->ShapeSettings().LineColor = kBlue;
  Ref<IBitmap32> page = test::FilledBitmap(60, 40, kWhite);
  TRect drawn{};
  EXPECT_TRUE(element->Render(page, {0, 0, 60, 40}, drawn));
  EXPECT_EQ(drawn, (TRect{0, 0, 60, 40}));
  EXPECT_EQ(test::CountColor(page, drawn, kBlue).Inside, 0);
  EXPECT_EQ(page->GetPixel(30, 20), kRed);

  // The same element is reused with a fresh page. Style 0 must leave every pixel white, including
  // the edge.
  element->ShapeSettings().Style = 0;
  page = test::FilledBitmap(60, 40, kWhite);
  EXPECT_TRUE(element->Render(page, {0, 0, 60, 40}, drawn));
  EXPECT_EQ(test::CountColor(page, drawn, kWhite).Inside, 60 * 40);
}

// Bounds of plus or minus 1e7 scale to an ellipse far larger than the page. Render still reports
// success but draws no pixel.
TEST_F(PrintPageElementGeometricTest, HugeEllipsesFromDamagedBoundsAreSkipped) {
  TOwned<TPrintPageElementEllipse> element(New<TPrintPageElementEllipse>());
  element->SetBounds({-1e7, -1e7, 1e7, 1e7});
  Ref<IBitmap32> page = test::FilledBitmap(64, 64, kWhite);
  TRect drawn{};
  EXPECT_TRUE(element->Render(page, {0, 0, 64, 64}, drawn));
  EXPECT_EQ(test::CountColor(page, {0, 0, 64, 64}, kWhite).Inside, 64 * 64);
}

TEST_F(PrintPageElementGeometricTest, SettingsAreStoredAfterTheBounds) {
  TOwned<TPrintPageElementEllipse> element(New<TPrintPageElementEllipse>());
  element->EllipseSettings().Circle = true;
  element->ShapeSettings().Style = 2;
  element->ShapeSettings().LineColor = 0x80112233;
  element->ShapeSettings().FillColor = 0x01020304;
  element->ShapeSettings().LineWidth = 7;
  const Bytes written = test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(element->Properties()->SaveToZirpStream(static_cast<TZirpStream&>(z)));
  });
  // After the bounds' sub-chunk (39 bytes): the shape's sub-chunk, then the ellipse's.
  const Bytes tail(written.begin() + 39, written.end());
  // Each sub-chunk starts with a four-byte little-endian length that counts itself: 4 + 1 + 4 + 4
  // + 4 = 17 for the shape and 4 + 1 = 5 for the ellipse. Colours are also written low byte first.
  const Bytes expected = {
      0x11, 0x00, 0x00, 0x00,  // sub-chunk length 17
      0x02,                    // Style
      0x33, 0x22, 0x11, 0x80,  // LineColor
      0x04, 0x03, 0x02, 0x01,  // FillColor
      0x07, 0x00, 0x00, 0x00,  // LineWidth
      0x05, 0x00, 0x00, 0x00,  // sub-chunk length 5
      0x01,                    // Circle
  };
  EXPECT_EQ(tail, expected);

  // A fresh element loads the full record and must get back every value set above.
  TOwned<TPrintPageElementEllipse> copy(New<TPrintPageElementEllipse>());
  test::ReadBytes(written, [&](IZirpStream& z) {
    EXPECT_TRUE(copy->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  EXPECT_TRUE(copy->EllipseSettings().Circle);
  EXPECT_EQ(copy->ShapeSettings().Style, 2);
  EXPECT_EQ(copy->ShapeSettings().LineColor, 0x80112233u);
  EXPECT_EQ(copy->ShapeSettings().FillColor, 0x01020304u);
  EXPECT_EQ(copy->ShapeSettings().LineWidth, 7);

  // Cut anywhere, the record fails without raising.
  for (std::size_t size = 0; size < written.size(); ++size) {
    TOwned<TPrintPageElementEllipse> damaged(New<TPrintPageElementEllipse>());
    const Bytes cut(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(size));
    test::ReadBytes(cut, [&](IZirpStream& z) {
      EXPECT_FALSE(damaged->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z))) << size;
    });
  }
}

// The captions and category are the German strings the elements return. The rectangle defaults to
// style 3 (filled and outlined) with a black line and a white fill, and an ellipse is not a circle
// unless asked.
TEST_F(PrintPageElementGeometricTest, CaptionsAndDefaults) {
  TOwned<TPrintPageElementRect> rect(New<TPrintPageElementRect>());
  TOwned<TPrintPageElementEllipse> ellipse(New<TPrintPageElementEllipse>());
  EXPECT_EQ(rect->GetInstanceCaption(), "Rechteck");
  EXPECT_EQ(ellipse->GetInstanceCaption(), "Ellipse");
  EXPECT_EQ(rect->GetCategory(), "Allgemein");
  EXPECT_EQ(rect->ShapeSettings().Style, 3);
  EXPECT_EQ(rect->ShapeSettings().LineColor, 0xFF000000u);
  EXPECT_EQ(rect->ShapeSettings().FillColor, 0xFFFFFFFFu);
  EXPECT_FALSE(ellipse->EllipseSettings().Circle);
}

}  // namespace
}  // namespace ost
