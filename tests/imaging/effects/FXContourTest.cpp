/*
 * Checks the contour and glow tracer against ExpectedTrace, a slow reference. The reference pads
 * the picture by c = max(1, Radius) + 1 pixels per side and finds edge pixels (visible pixels with
 * a transparent 4-neighbour). It gives every pixel the 1/256-pixel distance and disc coverage of
 * its nearest edge pixel, builds a colour layer from these, and merges the picture and the layer
 * onto a canvas widened by the offset. The tracer tests compare size, every pixel and the draw and
 * combine modes, and check that splitting rows over workers changes no byte. The TFXContour and
 * TFXGlow tests check centimetre conversion, the matrix shift, refused lengths, stored bytes and
 * registration.
 */
#include "imaging/effects/FXContour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "../PixelTestTools.h"
#include "BitmapFXTestEffects.h"
#include "imaging/bitmap/Blend.h"
#include "imaging/effects/BitmapFXTools.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "persistence/ZirpTestTools.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

// The outline and halo written down step by step the slow way: every distance from the square root
// itself, every disc stamped pixel by pixel, the layers put together with the bitmap layer's plain
// merge. Size and pixels of the traced result.
struct TExpected {
  int Width = 0, Height = 0;
  std::vector<TColor32> Pixels;
};

// Square root in fixed point with 8 fractional bits, e.g. k = 25 gives 1280 and k = 2 gives 362.
std::int64_t Root256(std::int64_t k) { return std::llround(std::sqrt(static_cast<double>(k)) * 256.0); }

TExpected ExpectedTrace(const std::vector<TColor32>& picture, int width, int height, const TContourSettings& s) {
  // Radius 0 and 1 both give c = 2, Radius 3 gives c = 4; the canvas grows by c on every side.
  const int c = std::max(1, s.Radius) + 1;
  const int pw = width + 2 * c, ph = height + 2 * c;
  const bool glow = s.Kind == TContourKind::Glow;
  const auto at = [pw](int x, int y) { return static_cast<std::size_t>(y) * pw + x; };
  // The transparent border of c pixels makes the picture's outer pixels edge pixels and gives
  // every disc around them room on the canvas.
  std::vector<TColor32> p(static_cast<std::size_t>(pw) * ph, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p[at(x + c, y + c)] = picture[static_cast<std::size_t>(y) * width + x];
  const auto alpha = [&](int x, int y) { return static_cast<int>(p[at(x, y)] >> 24); };

  // Sub-sample points of the offset's pixel inside the disc of radius c (the same for every sign).
  std::vector<int> quadrant(static_cast<std::size_t>(c + 1) * (c + 1));
  for (int y = 0; y <= c; ++y)
    for (int x = 0; x <= c; ++x) {
      int inside = 0;
      for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) {
          const std::int64_t sx = 16 * x + u, sy = 16 * y + v;
          if (sy * sy + sx * sx <= 256LL * c * c) ++inside;
        }
      quadrant[static_cast<std::size_t>(y) * (c + 1) + x] = 255 * inside / 256;
    }
  // Coverage is mirrored through abs, so all four quadrants share one table.
  const auto kernel = [&](int x, int y) { return quadrant[static_cast<std::size_t>(std::abs(y)) * (c + 1) + std::abs(x)]; };
  // Half the width of the disc's row dy, truncated to whole pixels. For c = 4 and dy = 2, sqrt(12)
  // gives 887 / 256 = 3.
  const auto halfWidth = [c](int dy) { return static_cast<int>(Root256(std::int64_t{c} * c - dy * dy) / 256); };

  std::vector<bool> edge(p.size(), false);
  // The canvas border row and column are skipped; they are padding and cannot be edges anyway.
  for (int y = 1; y < ph - 1; ++y)
    for (int x = 1; x < pw - 1; ++x)
      edge[at(x, y)] = alpha(x, y) >= 1 && std::min({alpha(x - 1, y), alpha(x + 1, y), alpha(x, y - 1), alpha(x, y + 1)}) == 0;

  // 0x7FFFFFFF marks a pixel that no edge pixel's disc reached; the colouring step skips anything
  // from 0x7FFFFF00 up.
  std::vector<std::int64_t> d(p.size(), 0x7FFFFFFF);
  std::vector<int> cov(p.size(), 0), nx(p.size(), 0), ny(p.size(), 0), inner(p.size(), 0), outer(p.size(), 0);
  // Visits every canvas pixel in the disc of radius c around (ex, ey), clipped to the canvas, and
  // passes the offset along for coverage and distance.
  const auto stampDisc = [&](int ex, int ey, const auto& visit) {
    for (int dy = -c; dy <= c; ++dy)
      for (int dx = -halfWidth(dy); dx <= halfWidth(dy); ++dx) {
        const int x = ex + dx, y = ey + dy;
        if (x >= 0 && y >= 0 && x < pw && y < ph) visit(x, y, dx, dy);
      }
  };
  // Edge pixels are scanned in row-major order, and only a strictly smaller distance replaces the
  // stored one. On a tie the earlier edge pixel keeps its coverage and its (nx, ny), which the
  // TwoDots case relies on.
  for (int ey = 0; ey < ph; ++ey)
    for (int ex = 0; ex < pw; ++ex) {
      if (!edge[at(ex, ey)]) continue;
      stampDisc(ex, ey, [&](int x, int y, int dx, int dy) {
        const std::int64_t h = Root256(dx * dx + dy * dy);
        if (h < d[at(x, y)]) {
          d[at(x, y)] = h;
          cov[at(x, y)] = kernel(dx, dy);
          nx[at(x, y)] = ex;
          ny[at(x, y)] = ey;
        }
      });
    }
  // Only the picture's own area is scanned. For a glow, every visible pixel spreads its alpha as a
  // maximum into outer; for a contour, only edge pixels spread it into inner.
  for (int sy = c; sy < ph - c; ++sy)
    for (int sx = c; sx < pw - c; ++sx) {
      const int a = alpha(sx, sy);
      if (glow && a >= 1) stampDisc(sx, sy, [&](int x, int y, int, int) { outer[at(x, y)] = std::max(outer[at(x, y)], a); });
      if (!glow && edge[at(sx, sy)])
        stampDisc(sx, sy, [&](int x, int y, int, int) { inner[at(x, y)] = std::max(inner[at(x, y)], a); });
    }

  // The colour's alpha scales the layer, while its RGB part is used unchanged.
  const int ca = static_cast<int>(s.Color >> 24);
  const TColor32 rgb = s.Color & 0xFFFFFF;
  const bool noOffset = s.OffsetX == 0 && s.OffsetY == 0;
  std::vector<TColor32> r(p.size(), 0);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      const std::size_t i = at(x, y);
      const std::int64_t dist = d[i];
      const int pa = alpha(x, y);
      // A pixel is coloured only if it is at least one pixel from its nearest edge (dist > 255),
      // was reached by some disc, and lies on a selected side: Inner takes visible pixels and
      // Outer takes fully transparent ones.
      if (dist > 255 && dist < 0x7FFFFF00 && ((s.Inner && pa >= 1) || (s.Outer && pa == 0))) {
        int a;
        if (glow) {
          // The glow fades linearly with whole-pixel distance. For c = 5 at 2 pixels, k = 3 * 255
          // / 5 = 153, which is then scaled in turn by outer, the colour's alpha and the coverage,
          // each divided by 256.
          const int k = (c - static_cast<int>(dist / 256)) * 255 / c;
          a = ((((k * outer[i]) / 256) * ca) / 256 * cov[i]) / 256 & 0xFF;
        } else {
          // Near the disc's rim for small c (< 5), an all-zero pixel is further scaled by the
          // larger of its nearest edge pixel's alpha and the inner maximum.
          a = cov[i] * ca / 256;
          if (c < 5 && dist / 256 >= c - 1 && p[i] == 0) a = a * std::max(alpha(nx[i], ny[i]), inner[i]) / 256;
        }
        r[i] = static_cast<TColor32>(a) << 24 | rgb;
      }
      // Edge pixels are overwritten. With both sides on they take the exact colour; with one side
      // and no offset they take the picture combined over the colour, or the colour with the
      // pixel's alpha. Otherwise they keep the value set above.
      if (edge[i]) {
        if (s.Inner && s.Outer) r[i] = s.Color;
        else if (s.Outer && noOffset) r[i] = plain::CombineReg(p[i], s.Color, static_cast<TColor32>(pa));
        else if (s.Inner && noOffset) r[i] = static_cast<TColor32>(pa) << 24 | rgb;
      }
    }
  TExpected out;
  // The canvas also widens by the offset's magnitude on each axis, so both the picture and the
  // shifted layer fit.
  out.Width = pw + std::abs(s.OffsetX);
  out.Height = ph + std::abs(s.OffsetY);
  out.Pixels.assign(static_cast<std::size_t>(out.Width) * out.Height, 0);
  if (s.Outer && !s.Inner && noOffset)  // the shape is filled with the colour, under the picture
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x)
        if (p[at(x, y)] >> 24 && !edge[at(x, y)]) out.Pixels[static_cast<std::size_t>(y) * out.Width + x] = s.Color;
  // Merges a whole padded layer onto the canvas at (left, top), layer over target, pixel by pixel.
  const auto drawMerged = [&](const std::vector<TColor32>& layer, int left, int top) {
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) {
        TColor32& target = out.Pixels[static_cast<std::size_t>(y + top) * out.Width + x + left];
        target = plain::MergeReg(layer[at(x, y)], target);
      }
  };
  // The picture goes in first at the negative part of the offset, then the layer over it at the
  // positive part. For offset (3, -2) the picture lands at (0, 2) and the layer at (3, 0).
  drawMerged(p, std::max(-s.OffsetX, 0), std::max(-s.OffsetY, 0));
  drawMerged(r, std::max(s.OffsetX, 0), std::max(s.OffsetY, 0));
  return out;
}

// Expects pixels to hold exactly width * height entries, since they are copied straight into the
// bitmap's bits.
Ref<IBitmap32> BitmapOf(const std::vector<TColor32>& pixels, int width, int height) {
  Ref<IBitmap32> bitmap = NewBitmap32();
  bitmap->SetSize(width, height);
  std::copy(pixels.begin(), pixels.end(), bitmap->GetBits());
  return bitmap;
}

std::vector<TColor32> PixelsOf(const Ref<IBitmap32>& bitmap) {
  const TColor32* bits = bitmap->GetBits();
  return {bits, bits + static_cast<std::size_t>(bitmap->GetWidth()) * bitmap->GetHeight()};
}

// An opaque rectangle, a fully transparent picture (with colour in its transparent pixels), and a
// seeded blob of varied opacity with holes.
std::vector<TColor32> Opaque(int width, int height) {
  return std::vector<TColor32>(static_cast<std::size_t>(width) * height, 0xFF2040C0);
}
std::vector<TColor32> Transparent(int width, int height) {
  return std::vector<TColor32>(static_cast<std::size_t>(width) * height, 0x00FFFFFF);
}
// A roll of 0 leaves a zero pixel (a hole), 1 gives an opaque random colour, and 2 or 3 give a
// random alpha. Seeding the generator makes each seed give the same picture every run.
std::vector<TColor32> Blob(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<TColor32> pixels(static_cast<std::size_t>(width) * height);
  for (TColor32& pixel : pixels) {
    const unsigned roll = random() % 4;
    pixel = roll == 0 ? 0 : (static_cast<TColor32>(roll == 1 ? 255 : random() % 256) << 24) | (random() & 0xFFFFFF);
  }
  return pixels;
}

// Two opaque pixels, (2, 0) and (0, 4): the picture's pixel (5, 4) is 5 pixels from both, once
// straight across (5, 0) and once on the slant (3, 4), with the disc's coverage differing.
std::vector<TColor32> TwoDots() {
  std::vector<TColor32> pixels(8 * 8, 0);
  // Indices 2 and 4 * 8 are (2, 0) and (0, 4) in the 8-pixel-wide picture.
  pixels[2] = pixels[4 * 8] = 0xFF000000;
  return pixels;
}

TEST(ContourTracerTest, TracesAsTheStepsPrescribe) {
  struct Case {
    const char* why;
    std::vector<TColor32> picture;
    int width, height;
    TContourSettings settings;
  };
  // Mode 0 selects the inside, 1 the outside, 2 both, and 3 neither.
  const auto settings = [](int radius, TContourKind kind, TColor32 colour, int ox, int oy, int mode) {
    TContourSettings s;
    s.Radius = radius;
    s.Kind = kind;
    s.Color = colour;
    s.OffsetX = ox;
    s.OffsetY = oy;
    s.Inner = mode == 0 || mode == 2;
    s.Outer = mode == 1 || mode == 2;
    return s;
  };
  const auto contour = TContourKind::Contour;
  const auto glow = TContourKind::Glow;
  const Case cases[] = {
      {"thin outline around an opaque rectangle", Opaque(5, 4), 5, 4, settings(0, contour, 0xFFFF0000, 0, 0, 1)},
      {"wide outline around an opaque rectangle", Opaque(6, 3), 6, 3, settings(6, contour, 0xC000FF00, 0, 0, 1)},
      {"inside outline", Opaque(9, 8), 9, 8, settings(3, contour, 0xFF0000FF, 0, 0, 0)},
      {"both sides", Opaque(7, 7), 7, 7, settings(2, contour, 0xFF112233, 0, 0, 2)},
      {"shifted outline", Opaque(4, 5), 4, 5, settings(2, contour, 0xFFFF0000, 3, -2, 1)},
      {"shifted inside outline", Opaque(6, 6), 6, 6, settings(3, contour, 0xFFFF0000, -1, 4, 0)},
      {"glow around an opaque rectangle", Opaque(6, 5), 6, 5, settings(5, glow, 0xFFFFFF00, 0, 0, 1)},
      {"glow on both sides", Opaque(8, 6), 8, 6, settings(4, glow, 0x80FF00FF, 0, 0, 2)},
      {"shifted glow", Opaque(3, 3), 3, 3, settings(4, glow, 0xFF00FFFF, -2, 1, 1)},
      {"contour of a transparent picture", Transparent(5, 3), 5, 3, settings(3, contour, 0xFFFF0000, 0, 0, 2)},
      {"glow of a transparent picture", Transparent(4, 4), 4, 4, settings(6, glow, 0xFFFF0000, 0, 0, 1)},
      {"thin outline of a ragged translucent shape", Blob(12, 9, 1), 12, 9, settings(1, contour, 0xFF808080, 0, 0, 1)},
      {"outline of a ragged translucent shape", Blob(12, 9, 2), 12, 9, settings(4, contour, 0xE0FF8000, 0, 0, 2)},
      {"inside outline of a ragged shape", Blob(10, 10, 3), 10, 10, settings(2, contour, 0xFF00FF00, 0, 0, 0)},
      {"glow of a ragged translucent shape", Blob(11, 8, 4), 11, 8, settings(3, glow, 0xFF4080FF, 0, 0, 1)},
      {"equal distances keep the earlier edge pixel", TwoDots(), 8, 8, settings(5, contour, 0xFFFF0000, 0, 0, 1)},
      {"a mode that colours neither side", Blob(6, 6, 5), 6, 6, settings(2, contour, 0xFFFF0000, 0, 0, 3)},
  };
  for (const Case& c : cases) {
    // Each case is traced both by the reference and by TContourTracer, and the two must agree in
    // size and in every pixel.
    const TExpected expected = ExpectedTrace(c.picture, c.width, c.height, c.settings);
    const Ref<IBitmap32> traced = TContourTracer(c.settings).Trace(BitmapOf(c.picture, c.width, c.height));
    ASSERT_EQ(traced->GetWidth(), expected.Width) << c.why;
    ASSERT_EQ(traced->GetHeight(), expected.Height) << c.why;
    EXPECT_EQ(PixelsOf(traced), expected.Pixels) << c.why;
    // The traced bitmap must also carry blend as both its draw and its combine mode.
    EXPECT_EQ(traced->GetDrawMode(), dmBlend) << c.why;
    EXPECT_EQ(traced->GetCombineMode(), cmBlend) << c.why;
  }
}

TEST(ContourTracerTest, TheEdgeCasesLookAsTheyShould) {
  TContourSettings both;
  both.Radius = 3;
  both.Inner = both.Outer = true;
  both.Color = 0xFF00FF00;
  // c = 4: the 6 x 4 rectangle lies at (4, 4); its corner pixel is an edge pixel in full colour.
  Ref<IBitmap32> traced = TContourTracer(both).Trace(BitmapOf(Opaque(6, 4), 6, 4));
  ASSERT_EQ(traced->GetWidth(), 14);
  EXPECT_EQ(traced->GetPixelPtr(4, 4)[0], 0xFF00FF00u);
  EXPECT_EQ(traced->GetPixelPtr(0, 0)[0], 0u) << "a corner of the canvas lies beyond the radius";

  TContourSettings transparent;
  transparent.Kind = TContourKind::Glow;
  transparent.Radius = 5;
  // Radius 5 gives c = 6, so a 4 x 2 picture becomes 16 x 14. Without visible pixels there are no
  // edges and no layer, and the transparent picture's colour merges away to zeros.
  traced = TContourTracer(transparent).Trace(BitmapOf(Transparent(4, 2), 4, 2));
  EXPECT_EQ(traced->GetWidth(), 4 + 12);
  EXPECT_EQ(PixelsOf(traced), std::vector<TColor32>(16 * 14, 0)) << "no edge pixels: nothing is drawn";

  TContourSettings clear;  // outside only, without offset: the shape is filled, here with nothing
  clear.Kind = TContourKind::Glow;
  clear.Radius = 4;
  clear.Color = 0x00FF0000;
  std::vector<TColor32> picture = Opaque(3, 3);
  traced = TContourTracer(clear).Trace(BitmapOf(picture, 3, 3));
  // Radius 4 gives c = 5, so the 3 x 3 picture sits at (5, 5) on a 13 x 13 canvas.
  std::vector<TColor32> padded(13 * 13, 0);  // c = 5
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) padded[static_cast<std::size_t>(y + 5) * 13 + x + 5] = 0xFF2040C0;
  EXPECT_EQ(PixelsOf(traced), padded) << "a glow of colour alpha 0 leaves only the padded picture";
}

TEST(ContourTracerTest, AnOutsideOutlineLiesUnderThePicture) {
  // A 5 x 5 opaque blue picture with a half-transparent white centre, outlined in opaque red outside
  // (the default mode) without offset: the picture stays as it is, its translucent centre shows the
  // white over the red, and only the rim around it turns red.
  std::vector<TColor32> picture = Opaque(5, 5);
  picture[12] = 0x80FFFFFF;
  for (TContourKind kind : {TContourKind::Contour, TContourKind::Glow}) {
    TContourSettings s;
    s.Kind = kind;
    s.Radius = 2;
    s.Color = 0xFFFF0000;
    const Ref<IBitmap32> traced = TContourTracer(s).Trace(BitmapOf(picture, 5, 5));
    // Radius 2 gives c = 3.
    const int c = 3;  // the picture lies at (3, 3)
    ASSERT_EQ(traced->GetWidth(), 5 + 2 * c);
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 1}, {3, 1}, {4, 4}})
      EXPECT_EQ(traced->GetPixelPtr(c + x, c + y)[0], 0xFF2040C0u) << "at " << x << "," << y;
    const TColor32 centre = traced->GetPixelPtr(c + 2, c + 2)[0];
    EXPECT_EQ(centre >> 24, 0xFFu);
    EXPECT_EQ(centre >> 16 & 0xFF, 0xFFu);
    EXPECT_NEAR(static_cast<int>(centre >> 8 & 0xFF), 128, 2) << "white over red at half strength";
    EXPECT_NEAR(static_cast<int>(centre & 0xFF), 128, 2);
    // The pixel just left of the picture's middle row lies outside the shape, so it shows the
    // outline.
    const TColor32 rim = traced->GetPixelPtr(c - 1, c + 2)[0];
    EXPECT_EQ(rim & 0x00FFFFFF, 0x00FF0000u) << "the pixel beside the picture is outline";
    EXPECT_GT(rim >> 24, 0u);
  }
}

// Radius 300 gives c = 301, so squared distances reach 301² = 90601.
TEST(ContourTracerTest, RadiiBeyondTheSquareRootsOfTwoBytesStayInBounds) {
  // A radius of 300 pixels reaches squared distances above 65,536.
  for (TContourKind kind : {TContourKind::Contour, TContourKind::Glow}) {
    TContourSettings s;
    s.Radius = 300;
    s.Kind = kind;
    s.Color = 0xFF0000FF;
    const std::vector<TColor32> picture = Opaque(2, 3);
    const TExpected expected = ExpectedTrace(picture, 2, 3, s);
    TContourTracer tracer(s);
    const Ref<IBitmap32> traced = tracer.Trace(BitmapOf(picture, 2, 3));
    ASSERT_EQ(traced->GetWidth(), 2 + 2 * 301);
    EXPECT_EQ(PixelsOf(traced), expected.Pixels);
    // The tracer's square-root table must reach c², and its entry there is c * 256 = 77056, the
    // same fixed point as Root256.
    EXPECT_GE(tracer.SquareRoots().size(), 301u * 301u + 1);
    EXPECT_EQ(tracer.SquareRoots()[301 * 301], 301u * 256u);
    // 150 pixels left of the left edge, on a row of the picture: inside the outline or halo.
    EXPECT_NE(traced->GetPixelPtr(301 - 150, 302)[0] >> 24, 0u);
  }
}

TEST(ContourTracerTest, SplittingTheRowsOverWorkersChangesNoByte) {
  const std::vector<TColor32> picture = Blob(40, 70, 7);
  for (TContourKind kind : {TContourKind::Contour, TContourKind::Glow}) {
    TContourSettings s;
    s.Radius = 3;
    s.Kind = kind;
    s.Inner = s.Outer = true;
    std::vector<TColor32> single, multi;
    {
      // Each guard scopes a worker setting to its block, so the two traces run under different
      // settings; both must match each other and the reference.
      test::TThreadingGuard threads(1, false);
      single = PixelsOf(TContourTracer(s).Trace(BitmapOf(picture, 40, 70)));
    }
    {
      test::TThreadingGuard threads(4, true);
      multi = PixelsOf(TContourTracer(s).Trace(BitmapOf(picture, 40, 70)));
    }
    EXPECT_EQ(single, multi);
    EXPECT_EQ(single, ExpectedTrace(picture, 40, 70, s).Pixels);
  }
}

// The fixture supplies NewTree and AddEffect for the effect tests below.
class FXContourTest : public test::TEffectsTest {};

TEST_F(FXContourTest, ApplyConvertsCentimetresAndKeepsThePictureInPlace) {
  struct Case {
    const char* why;
    // At 254 dpi one centimetre is 100 pixels, so width 0.024 becomes 2.4, rounded to 2. Offsets
    // 0.016 and -0.026 become 2 and -3.
    float width, offsetX, offsetY;  // centimetres at 254 dots per inch: 100 pixels per centimetre
    std::uint8_t mode;
    int radius, ox, oy;
  };
  const Case cases[] = {
      {"outline of 3 pixels", 0.03f, 0, 0, 1, 3, 0, 0},
      {"rounded to whole pixels", 0.024f, 0.016f, -0.026f, 2, 2, 2, -3},
      {"inside, shifted left and down", 0.05f, -0.04f, 0.01f, 0, 5, -4, 1},
  };
  for (const bool glowing : {false, true}) {
    for (const Case& c : cases) {
      Ref<TBitmapFXTree> tree = NewTree();
      TFXContour* effect = glowing ? AddEffect<TFXGlow>(tree->GetItems()) : AddEffect<TFXContour>(tree->GetItems());
      effect->Settings()->ContourWidth = c.width;
      effect->Settings()->ContourOffsetX = c.offsetX;
      effect->Settings()->ContourOffsetY = c.offsetY;
      effect->Settings()->ContourMode = c.mode;
      effect->Settings()->ContourColor = 0xFF00FF00;
      const std::vector<TColor32> pixels = Blob(7, 5, 11);
      Ref<IBitmap32> picture = BitmapOf(pixels, 7, 5);
      TFloatMatrix matrix = IdentityMatrix;
      // Runs the whole tree at 254 dpi on the 7 x 5 blob; picture and matrix are replaced in
      // place.
      ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), picture, matrix, false, 254, 1);

      TContourSettings s;
      s.Radius = c.radius;
      s.Kind = glowing ? TContourKind::Glow : TContourKind::Contour;
      s.Color = 0xFF00FF00;
      s.OffsetX = c.ox;
      s.OffsetY = c.oy;
      // Stored mode 0 means inside only, 1 outside only, and 2 both, matching the tracer's Inner
      // and Outer flags.
      s.Inner = c.mode != 1;
      s.Outer = c.mode != 0;
      const TExpected expected = ExpectedTrace(pixels, 7, 5, s);
      ASSERT_EQ(picture->GetWidth(), expected.Width) << c.why;
      ASSERT_EQ(picture->GetHeight(), expected.Height) << c.why;
      EXPECT_EQ(PixelsOf(picture), expected.Pixels) << c.why;
      // The picture lies at (max(-ox, 0) + c, max(-oy, 0) + c): the matrix moves it back to the origin.
      const int pad = c.radius + 1;
      EXPECT_FLOAT_EQ(matrix[2][0], -static_cast<float>(std::max(-c.ox, 0) + pad)) << c.why;
      EXPECT_FLOAT_EQ(matrix[2][1], -static_cast<float>(std::max(-c.oy, 0) + pad)) << c.why;
    }
  }
}

TEST_F(FXContourTest, TheDefaultWidthIsAThinOutlineAndEmptyPicturesAreLeftAlone) {
  Ref<TBitmapFXTree> tree = NewTree();
  AddEffect<TFXContour>(tree->GetItems());
  Ref<IBitmap32> picture = BitmapOf(Opaque(3, 2), 3, 2);
  TFloatMatrix matrix = IdentityMatrix;
  // The default width, 0.1 * 2.54 / 72 cm, is 0.1 pixel at 72 dpi, which rounds to radius 0 and so
  // c = 2.
  ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), picture, matrix, false, 72, 1);
  EXPECT_EQ(picture->GetWidth(), 3 + 4) << "r = 0 gives c = 2";

  Ref<IBitmap32> empty = NewBitmap32();
  matrix = IdentityMatrix;
  // An empty picture must come back empty, with the matrix still the identity.
  ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), empty, matrix, false, 72, 1);
  EXPECT_TRUE(empty->Empty());
  EXPECT_EQ(matrix, IdentityMatrix);
}

TEST_F(FXContourTest, LengthsNoBitmapCanHoldGiveTheBitmapError) {
  Ref<TBitmapFXTree> tree = NewTree();
  TFXContour* effect = AddEffect<TFXGlow>(tree->GetItems());
  // Widths of 1e9 cm or infinity give sizes no bitmap can hold; the effect must throw
  // EBitmapException and leave the picture at its old size.
  for (const float width : {1e9f, std::numeric_limits<float>::infinity()}) {
    effect->Settings()->ContourWidth = width;
    Ref<IBitmap32> picture = BitmapOf(Opaque(2, 2), 2, 2);
    TFloatMatrix matrix = IdentityMatrix;
    EXPECT_THROW(
        ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), picture, matrix, false, 72, 1),
        EBitmapException);
    EXPECT_EQ(picture->GetWidth(), 2) << "the picture stays as it was";
  }
  // A NaN width is treated as 0, giving radius 0, c = 2 and a width of 2 + 4.
  effect->Settings()->ContourWidth = std::numeric_limits<float>::quiet_NaN();
  Ref<IBitmap32> picture = BitmapOf(Opaque(2, 2), 2, 2);
  TFloatMatrix matrix = IdentityMatrix;
  ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), picture, matrix, false, 72, 1);
  EXPECT_EQ(picture->GetWidth(), 2 + 4) << "a width that is no number counts as 0";
}

TEST_F(FXContourTest, SettingsHaveTheirStoredBytes) {
  Ref<TBitmapFXTree> tree = NewTree();
  TFXContour* effect = AddEffect<TFXContour>(tree->GetItems());
  TFXContourProperty* s = effect->Settings();
  // Defaults: a width of 0.1 pixel at 72 dpi expressed in centimetres, opaque red, outside only,
  // and stored unit 4.
  EXPECT_FLOAT_EQ(s->ContourWidth, 0.1f * 2.54f / 72.0f);
  EXPECT_EQ(s->ContourColor, 0xFFFF0000u);
  EXPECT_EQ(s->ContourMode, 1);
  EXPECT_EQ(s->Unit, 4);
  s->ContourWidth = 0.5f;
  s->ContourColor = 0x80112233;
  s->ContourSoftness = 2.0f;
  s->ContourOffsetX = -1.0f;
  s->ContourOffsetY = 0.25f;
  s->ContourMode = 2;
  TMemoryStream memory;
  TZirpStreamWinTypes stream(&memory, zmNoHeader);
  ASSERT_TRUE(effect->SaveToZirpStream(stream));
  EXPECT_EQ(Hex(memory), H("2B000000"           // the effect's sub-chunk (43)
                           "08000000 00000000"  // property header: version 0
                           "06000000 04 01"     // unit pixels, enabled
                           "19000000"           // the contour's sub-chunk (25)
                           "0000003F"           // ContourWidth 0.5
                           "33221180"           // ContourColor $80112233
                           "00000040"           // ContourSoftness 2
                           "000080BF"           // ContourOffsetX -1
                           "0000803E"           // ContourOffsetY 0.25
                           "02"));              // ContourMode, one raw byte

  for (const bool glowing : {false, true}) {
    // The stream is rewound before each read, so the same saved bytes load into both a TFXContour
    // and a TFXGlow, which share the layout.
    stream.Seek(0);
    TFXContour* read = glowing ? AddEffect<TFXGlow>(tree->GetItems()) : AddEffect<TFXContour>(tree->GetItems());
    ASSERT_TRUE(read->LoadFromZirpStream(stream));
    EXPECT_FLOAT_EQ(read->Settings()->ContourWidth, 0.5f);
    EXPECT_EQ(read->Settings()->ContourColor, 0x80112233u);
    EXPECT_FLOAT_EQ(read->Settings()->ContourSoftness, 2.0f);
    EXPECT_FLOAT_EQ(read->Settings()->ContourOffsetX, -1.0f);
    EXPECT_FLOAT_EQ(read->Settings()->ContourOffsetY, 0.25f);
    EXPECT_EQ(read->Settings()->ContourMode, 2);
  }
}

TEST_F(FXContourTest, TruncatedSettingsAreRefused) {
  Ref<TBitmapFXTree> tree = NewTree();
  TFXContour* effect = AddEffect<TFXGlow>(tree->GetItems());
  TMemoryStream memory;
  TZirpStreamWinTypes stream(&memory, zmNoHeader);
  ASSERT_TRUE(effect->SaveToZirpStream(stream));
  const std::string whole = Hex(memory);
  // Cut inside the contour's fields, inside its sub-chunk header, and inside the property header.
  for (const std::size_t keep : {whole.size() - 2, whole.size() - 12, std::size_t{2 * 20}, std::size_t{2 * 10}}) {
    TMemoryStream cut;
    test::Fill(cut, std::string_view(whole).substr(0, keep));
    TZirpStreamWinTypes in(&cut, zmNoHeader);
    TFXContour* read = AddEffect<TFXGlow>(tree->GetItems());
    EXPECT_FALSE(read->LoadFromZirpStream(in)) << keep / 2 << " bytes";
  }
}

TEST_F(FXContourTest, DependenciesAndRegistration) {
  Ref<TBitmapFXTree> tree = NewTree();
  // The contour's dependency list must contain the given GUID, and the glow's must hold exactly
  // one entry with the other GUID.
  const Ref<IGUIDList> contour = AddEffect<TFXContour>(tree->GetItems())->Settings()->GetDependencies();
  EXPECT_GE(contour->IndexOf(TGUID{"{FB7AA3EC-5389-4725-9FBC-DCBDB28473BB}"}), 0);
  const Ref<IGUIDList> glow = AddEffect<TFXGlow>(tree->GetItems())->Settings()->GetDependencies();
  ASSERT_EQ(glow->GetCount(), 1);
  EXPECT_EQ(glow->GetItem(0), TGUID{"{B7DBF666-961F-4250-B42B-2F9D2DA631E7}"});

  RegisterBitmapFX();
  struct Case {
    TGUID guid;
    const char* caption;
    bool glow;
  };
  // After registration, each GUID must resolve to a creator whose instance is a TFXContour with
  // the given caption. Only the glow variant is a TFXGlow with TFXGlowProperty settings.
  for (const Case& c : {Case{kFXContourGUID, "Kontur", false}, Case{kFXGlowGUID, "Glühen", true}}) {
    const Ref<IInterface> kind = FindPluginByIdent(c.guid, GetPluginFactory()->GetSingletonList(IInterfaceIdent::IID));
    ASSERT_TRUE(kind) << c.caption;
    const Ref<ITreeItem> made = kind.As<ICreator>()->CreateInstance().As<ITreeItem>();
    ASSERT_TRUE(made);
    auto* effect = dynamic_cast<TFXContour*>(made->GetSelf());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetCaption(), c.caption);
    EXPECT_EQ(dynamic_cast<TFXGlow*>(effect) != nullptr, c.glow);
    EXPECT_EQ(dynamic_cast<TFXGlowProperty*>(effect->Settings()) != nullptr, c.glow);
  }
}

}  // namespace
}  // namespace ost
