/*
 * Tests TBitmap32Imp, the interface wrapper around a 32-bit bitmap, and the helpers built on it.
 * The areas covered are the lifetime of owned versus counted instances, cloning, sizing and change
 * notices, clipping, resampler numbers, loading and saving through streams, files and resources,
 * and transforms with super-sampling and rasterizers the caller supplies. Fonts and text drawing
 * are covered too. Counted bitmaps come from Make<TBitmap32Imp>(true); owned ones come from
 * New<TBitmap32Imp>(false) and are released with Free. Test pictures are read from
 * OST_TEST_DATA_DIR/codecs through ReadData and StreamOf. The resource test sets up and removes
 * global factories and registered resources itself.
 */
#include "imaging/Bitmap32Imp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "PixelTestTools.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/bitmap/MultiThreadedRasterizer.h"
#include "imaging/bitmap/Resamplers.h"
#include "persistence/EmbeddedResources.h"
#include "persistence/StreamImp.h"
#include "platform/codecs/JpegCodec.h"

namespace ost {
namespace {

// Reads a codec test file as raw bytes. The same files are also loaded by path, so both routes can
// be compared.
std::vector<std::uint8_t> ReadData(const std::string& name) {
  std::ifstream in(std::string(OST_TEST_DATA_DIR) + "/codecs/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Wraps bytes in a memory stream positioned at 0, so loaders start at the first byte. With no
// bytes the write is skipped, leaving an empty stream that SaveToStream can fill.
Ref<IStream> StreamOf(const std::vector<std::uint8_t>& bytes) {
  Ref<IStream> s = Make<TMemoryStreamImp>().As<IStream>();
  if (!bytes.empty()) s->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  s->SetPosition(0);
  return s;
}

Ref<IBitmap32> SolidBitmap(int w, int h, TColor32 c) {
  Ref<IBitmap32> b = Make<TBitmap32Imp>(true).As<IBitmap32>();
  b->SetSize(w, h);
  b->Clear(c);
  return b;
}

TEST(Bitmap32ImpTest, OwnedBitmapRefusesToBeFreedWhileReferenced) {
  auto* owned = New<TBitmap32Imp>(false);
  {
    Ref<IBitmap32> ref(static_cast<IBitmap32*>(owned));
    try {
      // While a Ref is still held, Free must throw and leave the object alive. Leaving the inner
      // scope drops the Ref, so the Free at the end succeeds.
      owned->Free();
      FAIL() << "an owned bitmap with a live reference was freed";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Interface wird noch referenziert! 2 TBitmap32Imp");
    }
    EXPECT_EQ(ref->GetWidth(), 0);  // still alive
  }
  owned->Free();  // no reference left: freed
}

TEST(Bitmap32ImpTest, CountedBitmapLivesAsLongAsItsReferences) {
  Ref<IBitmap32> a = Make<TBitmap32Imp>(true).As<IBitmap32>();
  Ref<IBitmap32> b = a;
  a = nullptr;
  b->SetSize(3, 2);
  EXPECT_EQ(b->GetWidth(), 3);
}

TEST(Bitmap32ImpTest, CloneIsCountedAndIndependent) {
  auto* owned = New<TBitmap32Imp>(false);
  // The calls qualified with TBitmap32:: go to the base class of the owned object directly rather
  // than through the interface.
  owned->TBitmap32::SetSize(5, 4);
  test::FillRandom(*owned, 3);
  owned->SetDrawMode(dmBlend);
  owned->SetCombineMode(cmMerge);
  owned->SetResamplerIndex(kResamplerLanczos);
  Ref<IBitmap32> clone;
  // The clone takes over the size, the modes, the resampler and the pixels. Writing to it leaves
  // the source alone, and since the clone is counted it survives the source's Free.
  owned->Clone(clone);
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->GetWidth(), 5);
  EXPECT_EQ(clone->GetHeight(), 4);
  EXPECT_EQ(clone->GetDrawMode(), dmBlend);
  EXPECT_EQ(clone->GetCombineMode(), cmMerge);
  EXPECT_EQ(clone->GetResamplerIndex(), kResamplerLanczos);
  EXPECT_EQ(clone->GetPixel(2, 2), owned->TBitmap32::GetPixel(2, 2));
  const TColor32 before = owned->TBitmap32::GetPixel(1, 1);
  clone->SetPixel(1, 1, before ^ 0xFFFFFFFFu);
  EXPECT_EQ(owned->TBitmap32::GetPixel(1, 1), before);
  owned->Free();  // the clone does not keep its source
  EXPECT_EQ(clone->GetWidth(), 5);
}

TEST(Bitmap32ImpTest, SizesAndNotifications) {
  Ref<IBitmap32> b = Make<TBitmap32Imp>(true).As<IBitmap32>();
  int changes = 0;
  b->SetOnChange([&](TBitmap32&, const TRect&) { ++changes; });
  // A negative width is stored as 0, which makes the bitmap empty although its height is 10. The
  // call still reports a change.
  EXPECT_TRUE(b->SetSize(-5, 10));
  EXPECT_EQ(b->GetWidth(), 0);
  EXPECT_EQ(b->GetHeight(), 10);
  EXPECT_TRUE(b->Empty());
  EXPECT_TRUE(b->SetSize(4, 4));
  const int after = changes;
  // Setting the size the bitmap already has returns false and sends no change notice.
  EXPECT_FALSE(b->SetSize(4, 4));
  EXPECT_EQ(changes, after);
}

TEST(Bitmap32ImpTest, ClippedPixelsAndClear) {
  Ref<IBitmap32> b = SolidBitmap(6, 6, clBlack32);
  b->SetOuterColor(0x12345678);
  // Reads outside the bitmap on either side answer the outer colour.
  EXPECT_EQ(b->GetPixelS(-1, 0), 0x12345678u);
  EXPECT_EQ(b->GetPixelS(6, 2), 0x12345678u);
  b->SetPixelS(7, 7, clWhite32);  // outside: nothing
  // The clip rect leaves out its right and bottom edges: Clear reaches (2,2) but not (4,4).
  b->SetClipRect({2, 2, 4, 4});
  EXPECT_TRUE(b->GetClipping());
  b->Clear(clWhite32);
  EXPECT_EQ(b->GetPixel(2, 2), clWhite32);
  EXPECT_EQ(b->GetPixel(1, 1), clBlack32);
  EXPECT_EQ(b->GetPixel(4, 4), clBlack32);
}

TEST(Bitmap32ImpTest, ResamplerNumbersRoundTrip) {
  Ref<IBitmap32> b = Make<TBitmap32Imp>(true).As<IBitmap32>();
  EXPECT_EQ(b->GetResamplerIndex(), 0);  // the default resampler
  for (std::uint8_t n = 0; n <= 6; ++n) {
    b->SetResamplerIndex(n);
    EXPECT_EQ(b->GetResamplerIndex(), n);
  }
  // Numbers 0 to 6 are taken. 9 is ignored, so the index stays at 6, the last one set.
  b->SetResamplerIndex(9);  // unknown numbers change nothing
  EXPECT_EQ(b->GetResamplerIndex(), 6);
}

TEST(Bitmap32ImpTest, UnknownExtensionIsRefusedAndLeavesTheBitmap) {
  Ref<IBitmap32> b = SolidBitmap(3, 3, clWhite32);
  try {
    // An unknown extension throws EInvalidGraphic, and the bitmap keeps its 3 by 3 white picture.
    b->LoadFromStreamByExt(StreamOf({1, 2, 3}), "x");
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Unbekanntes Dateiformat \"x\"");
  }
  EXPECT_EQ(b->GetWidth(), 3);
  EXPECT_EQ(b->GetPixel(1, 1), clWhite32);
}

TEST(Bitmap32ImpTest, FailedDecodeNeverKeepsTheOldPicture) {
  std::vector<std::uint8_t> jpeg = ReadData("jpeg_baseline.jpg");
  ASSERT_GT(jpeg.size(), 100u);
  Ref<IBitmap32> b = Make<TBitmap32Imp>(true).As<IBitmap32>();
  b->LoadFromStreamByExt(StreamOf(jpeg), ".jpg");
  ASSERT_FALSE(b->Empty());

  // Half of a valid JPEG cannot be decoded. The extension is given with a dot, without one, and as
  // an upper-case file name, and all three forms are recognised.
  const std::vector<std::uint8_t> truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  // The interface operation reports by an empty bitmap, without an exception.
  EXPECT_NO_THROW(b->LoadFromStreamByExt(StreamOf(truncated), "foto.JPG"));
  EXPECT_TRUE(b->Empty());

  // The loader by extension raises and empties.
  b->LoadFromStreamByExt(StreamOf(jpeg), "jpg");
  ASSERT_FALSE(b->Empty());
  // GetTBitmap32 gives the TBitmap32 inside the interface, so the free loader writes into the very
  // pixels b shows.
  TBitmap32* raw = GetTBitmap32(b);
  EXPECT_THROW(LoadGraphicByExtension(StreamOf(truncated), "jpg", *raw), Exception);
  EXPECT_TRUE(b->Empty());

  // Garbage given as BMP data.
  b->LoadFromStreamByExt(StreamOf(jpeg), "jpg");
  // LoadFromStream reads BMP data, so the truncated JPEG bytes fail there too, with an exception
  // and an empty bitmap.
  EXPECT_THROW(b->LoadFromStream(StreamOf(truncated)), Exception);
  EXPECT_TRUE(b->Empty());
}

TEST(Bitmap32ImpTest, BmpStreamRoundTripKeepsAlpha) {
  Ref<IBitmap32> a = Make<TBitmap32Imp>(true).As<IBitmap32>();
  a->SetSize(7, 3);
  // Random values fill all four channels, so equality after saving and loading as BMP shows that
  // alpha survives.
  test::FillRandom(*GetTBitmap32(a), 11);
  Ref<IStream> s = StreamOf({});
  a->SaveToStream(s);
  s->SetPosition(0);
  Ref<IBitmap32> b = Make<TBitmap32Imp>(true).As<IBitmap32>();
  b->LoadFromStream(s);
  ASSERT_EQ(b->GetWidth(), 7);
  ASSERT_EQ(b->GetHeight(), 3);
  EXPECT_EQ(test::Pixels(*GetTBitmap32(b)), test::Pixels(*GetTBitmap32(a)));
}

TEST(Bitmap32ImpTest, SuperSamplingOnlyForStrongReductions) {
  struct Case {
    float scaleX, scaleY;
    int expectX, expectY;
  } cases[] = {
      {1 / 6.0f, 1 / 6.0f, 3, 3},  // limited to 3: super-sampled
      {0.5f, 0.5f, 2, 2},          // factor 2: not super-sampled
      {1, 1, 1, 1},
      {2, 2, 1, 1},                // enlargement
      {1 / 3.0f, 1, 3, 1},
  };
  // Each case scales a 3000 by 3000 source. The factors are derived per axis: a sixth is capped at
  // 3, no change and enlargement stay at 1, and a third on x alone gives 3 on x but 1 on y.
  for (const Case& c : cases) {
    TAffineTransformation t;
    t.SrcRect = {0, 0, 3000, 3000};
    t.Scale(c.scaleX, c.scaleY);
    int sx = 0, sy = 0;
    SuperSamplingFactors(t, sx, sy);
    EXPECT_EQ(sx, c.expectX) << c.scaleX;
    EXPECT_EQ(sy, c.expectY) << c.scaleY;
  }
  // A zero scale gives no usable ratio. The test only pins the sum of the two factors at 2.
  TAffineTransformation flat;
  flat.SrcRect = {0, 0, 10, 10};
  flat.Scale(0, 0);
  int sx = 0, sy = 0;
  SuperSamplingFactors(flat, sx, sy);
  EXPECT_EQ(sx + sy, 2);
}

// A fine checkerboard reduced to a sixth: super-sampled it becomes an even grey; sampled once, the
// result would alias into black and white.
TEST(Bitmap32ImpTest, TransformerSuperSamplesAndTakesTheWholeSourceForAnEmptyRect) {
  Ref<IBitmap32> src = Make<TBitmap32Imp>(true).As<IBitmap32>();
  src->SetSize(60, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) src->SetPixel(x, y, ((x + y) & 1) ? clWhite32 : clBlack32);
  src->SetResamplerIndex(kResamplerLinear);
  Ref<IBitmap32> dst = SolidBitmap(10, 10, 0);
  // The matrix maps the 60 by 60 source onto 10 by 10, so each target pixel covers 6 by 6 source
  // pixels, half of them white.
  TFloatMatrix m = IdentityMatrix;
  ScaleMatrix(m, 1 / 6.0f, 1 / 6.0f);
  Ref<IBitmap32Transformer> transformer = Make<TBitmap32Transformer>().As<IBitmap32Transformer>();
  transformer->TransformMatrix(src, dst, m, nullptr);
  // The outer ring is left out of the check. Inner red values must lie between 88 and 168.
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 9; ++x) {
      const int grey = RedComponent(dst->GetPixel(x, y));
      EXPECT_NEAR(grey, 128, 40) << x << "," << y;
    }
}

// A rasterizer that counts its uses, handed out by an object that owns it.
class TCountingRasterizer : public TMultiThreadedRegularRasterizer {
 public:
  // Counts each call, then draws with the base rasterizer, so its pictures match those of the
  // default path.
  void Rasterize(TBitmap32& dst, const TRect& dstRect, const TTransformSampler& sampler,
                 const TCombineInfo& combine) override {
    ++Uses;
    TMultiThreadedRegularRasterizer::Rasterize(dst, dstRect, sampler, combine);
  }
  int Uses = 0;
};

// Hands out its member rasterizer by pointer. The rasterizer lives and dies with the holder, which
// the test's Ref owns.
class TRasterizerHolder : public Implements<TInterfaceImp, IRasterizerObject> {
  OST_CLASS(TRasterizerHolder, TInterfaceImp)
 public:
  TMultiThreadedRegularRasterizer* GetRasterizer() override { return &Rasterizer; }
  TCountingRasterizer Rasterizer;
};

// Hands out its member transformation the same way, so Transform takes the scale from an object.
class TTransformationHolder : public Implements<TInterfaceImp, ITransformationObject> {
  OST_CLASS(TTransformationHolder, TInterfaceImp)
 public:
  TAffineTransformation* GetTransformation() override { return &Transformation; }
  TAffineTransformation Transformation;
};

// A rasterizer handed in does the drawing, with and without super-sampling, and stays the caller's
// (the holder frees it; freeing it twice would be reported by the address sanitizer).
TEST(Bitmap32ImpTest, TransformerUsesTheRasterizerItIsGiven) {
  Ref<IBitmap32> src = Make<TBitmap32Imp>(true).As<IBitmap32>();
  src->SetSize(60, 60);
  test::FillPicture(*GetTBitmap32(src), 3);
  Ref<IBitmap32Transformer> transformer = Make<TBitmap32Transformer>().As<IBitmap32Transformer>();
  // Scale 1/2 draws with one sample and 1/6 super-samples. In both, each call must use the
  // counting rasterizer exactly once.
  for (float scale : {1 / 2.0f, 1 / 6.0f}) {  // sampled once; super-sampled
    SCOPED_TRACE(scale);
    const Ref<TRasterizerHolder> rasterizer = Make<TRasterizerHolder>();
    const Ref<TTransformationHolder> transformation = Make<TTransformationHolder>();
    transformation->Transformation.Scale(scale, scale);
    Ref<IBitmap32> given = SolidBitmap(30, 30, 0), own = SolidBitmap(30, 30, 0);
    transformer->Transform(src, given, transformation.As<ITransformationObject>(),
                           rasterizer.As<IRasterizerObject>());
    EXPECT_EQ(rasterizer->Rasterizer.Uses, 1);
    transformer->TransformMatrix(src, given, transformation->Transformation.Matrix, true,
                                 rasterizer.As<IRasterizerObject>());
    EXPECT_EQ(rasterizer->Rasterizer.Uses, 2);
    transformer->Transform(src, own, transformation.As<ITransformationObject>(), nullptr);
    // own was drawn without a rasterizer handed in. Identical pixels show that the given
    // rasterizer produced the same picture.
    EXPECT_EQ(test::Pixels(*GetTBitmap32(given)), test::Pixels(*GetTBitmap32(own)));
  }
}

// In the transparent draw mode the super-sampled path skips opaque black samples; drawn once, the
// source's outer colour is the one skipped.
TEST(Bitmap32ImpTest, TransformerTransparentColour) {
  constexpr TColor32 kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kBlue = 0xFF0000FF;
  Ref<IBitmap32> src = SolidBitmap(60, 60, kWhite);
  // Columns 0 to 29 are black and 30 to 59 white. The outer colour is white as well, so at scale
  // 1/2 the skipped colour is that of the right half.
  src->FillRect(0, 0, 30, 60, kBlack);
  src->SetDrawMode(dmTransparent);
  src->SetOuterColor(kWhite);
  struct Case {
    const char* what;
    float scale;
    TColor32 left, right;  // what the black left half and the white right half leave
  } cases[] = {
      {"super-sampled: black is transparent", 1 / 6.0f, kBlue, kWhite},
      {"sampled once: the outer colour is transparent", 1 / 2.0f, kBlack, kBlue},
  };
  Ref<IBitmap32Transformer> transformer = Make<TBitmap32Transformer>().As<IBitmap32Transformer>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IBitmap32> dst = SolidBitmap(40, 40, kBlue);
    TFloatMatrix m = IdentityMatrix;
    ScaleMatrix(m, c.scale, c.scale);
    transformer->TransformMatrix(src, dst, m, nullptr);
    // At 1/6, half is 5 and the source ends at target column 10; at 1/2, half is 15 and it ends at
    // 30. Columns 1, half*2-2 and half*2+2 hit the left half, the right half and the area beyond.
    // Rows 1 to half*2-2 keep clear of the top and bottom edges.
    const int half = static_cast<int>(30 * c.scale);  // the target column where the halves meet
    for (int y = 1; y < half * 2 - 1; ++y) {
      EXPECT_EQ(dst->GetPixel(1, y), c.left) << y;
      EXPECT_EQ(dst->GetPixel(half * 2 - 2, y), c.right) << y;
      EXPECT_EQ(dst->GetPixel(half * 2 + 2, y), kBlue) << y;  // outside the transformed source
    }
  }
}

TEST(Bitmap32ImpTest, FontViewAndSizes) {
  Ref<IBitmap32> b = Make<TBitmap32Imp>(true).As<IBitmap32>();
  Ref<IFont> font;
  b->GetFont(font);
  ASSERT_TRUE(font);
  font->SetSize(12);
  EXPECT_EQ(font->GetHeight(), -16);  // 12 points at 96 pixels per inch
  font->SetHeight(-24);
  // -24 pixels converts back as 24 x 72 / 96 = 18 points.
  EXPECT_EQ(font->GetSize(), 18);
  font->SetName("Arial");
  font->SetColor(0x0000FF);
  Ref<IBitmap32> copy;
  // Cloning carries the font settings along with the pixels.
  b->Clone(copy);
  Ref<IFont> copied;
  copy->GetFont(copied);
  EXPECT_EQ(copied->GetHeight(), -24);
  EXPECT_EQ(copied->GetColor(), 0x0000FF);
  TFont plain;
  AssignIFontToFont(*copied, plain);
  EXPECT_EQ(plain.Height(), -24);
  // A view kept after its bitmap is gone still works.
  b = nullptr;
  // font still takes and returns settings with b released.
  font->SetHeight(-30);
  EXPECT_EQ(font->GetHeight(), -30);
}

TEST(Bitmap32ImpTest, TextIsDrawnInsideItsExtent) {
  Ref<IBitmap32> b = SolidBitmap(200, 60, clWhite32);
  Ref<IFont> font;
  b->GetFont(font);
  font->SetHeight(-20);
  // Loose bounds for a 20 pixel font: they check only that the extent is plausible and that an
  // empty string has width 0.
  const TSize extent = b->TextExtent("Hallo");
  EXPECT_GT(extent.cx, 20);
  EXPECT_GT(extent.cy, 15);
  EXPECT_LT(extent.cy, 40);
  EXPECT_EQ(b->TextExtent("").cx, 0);
  EXPECT_GT(b->TextWidth("Hallo Welt"), extent.cx);
  b->Textout(10, 10, "Hallo");  // black, the font's colour
  int dark = 0, outside = 0;
  // Every pixel with red below 128 counts as ink, and all of it must lie in the rectangle of the
  // measured extent at (10,10). Drawing text on opaque white must leave alpha at 255 everywhere.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      if (RedComponent(b->GetPixel(x, y)) < 128) {
        ++dark;
        if (x < 10 || x >= 10 + extent.cx || y < 10 || y >= 10 + extent.cy) ++outside;
      }
      EXPECT_EQ(AlphaComponent(b->GetPixel(x, y)), 255);
    }
  EXPECT_GT(dark, 30);
  EXPECT_EQ(outside, 0);
}

TEST(Bitmap32ImpTest, TextAlphaFollowsTheColourAlpha) {
  // Draws on a fully transparent bitmap and sums alpha, so the sum measures how much of the
  // colour's alpha the text puts down.
  auto coverage = [](TColor32 color) {
    Ref<IBitmap32> b = SolidBitmap(120, 40, 0);
    Ref<IFont> font;
    b->GetFont(font);
    font->SetHeight(-24);
    Bitmap32DrawText(b, {0, 0, 120, 40}, "Mw", color, kDTLeft);
    int sum = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) sum += AlphaComponent(b->GetPixel(x, y));
    return sum;
  };
  // Text wider than its rectangle is cut there, unless asked otherwise.
  auto rightmost = [](std::uint32_t flags) {
    Ref<IBitmap32> b = SolidBitmap(200, 40, 0);
    Bitmap32DrawText(b, {10, 0, 30, 40}, "Hallo Welt", clBlack32, flags);
    int right = -1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x)
        if (AlphaComponent(b->GetPixel(x, y)) != 0) right = std::max(right, x);
    return right;
  };
  EXPECT_LE(rightmost(kDTLeft), 29);
  EXPECT_GT(rightmost(kDTNoClip), 40);

  const int opaque = coverage(0xFF00FF00);
  const int half = coverage(0x8000FF00);
  ASSERT_GT(opaque, 1000);
  // 0x80 is 128 of 255, about 0.502 of full alpha, so the half-alpha sum must be 0.47 to 0.53 of
  // the opaque one.
  EXPECT_NEAR(static_cast<double>(half) / opaque, 0.5, 0.03);
}

// Only the part of a text that the bitmap shows is drawn, and it is drawn as the same part of the whole
// text: a long message broken into a narrow box, drawn onto a small bitmap at offsets that cut it on
// every side, gives the pixels a bitmap large enough for all of it has there.
TEST(Bitmap32ImpTest, TextCutByTheBitmapIsThatPartOfTheWholeText) {
  const std::string text =
      "Dieses Bild ist der Datei fehlt.png zugeordnet, die nicht gefunden werden konnte. Sie k\xC3\xB6nnen die "
      "Datei suchen. \xC3\x96" "ffnen Sie dazu einfach das Men\xC3\xBC \"Assistenten\".";
  const TRect box{0, 0, 70, 40};
  // Two flag sets: centred and clipped, and left-aligned without clipping. Both break the text
  // into lines inside the 70 pixel box.
  for (const std::uint32_t flags : {kDTCenter | kDTWordBreak, kDTLeft | kDTWordBreak | kDTNoClip}) {
    Ref<IBitmap32> whole = SolidBitmap(120, 900, 0);
    Bitmap32DrawText(whole, box, text, 0xC0FF2010, flags);
    // The wrapped height at the box width places the last offset near the end of the text.
    const TSize measured = MeasureText(whole, text, flags, box.Right - box.Left);
    ASSERT_GT(measured.cy, 120) << "many lines";
    int inkedAnywhere = 0;
    // Each offset moves the box so the 48 by 36 part shows one window of the whole text. (0,0)
    // shows its start and (-13,-7) cuts it on the left and top. (9,-150) shows rows from 150 on
    // with a blank margin on the left, and the last offset lies near the bottom of the text.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-13, -7}, std::pair{9, -150}, std::pair{-30, -measured.cy + 20}}) {
      SCOPED_TRACE(std::to_string(flags) + " at " + std::to_string(x) + "," + std::to_string(y));
      Ref<IBitmap32> part = SolidBitmap(48, 36, 0);
      Bitmap32DrawText(part, {box.Left + x, box.Top + y, box.Right + x, box.Bottom + y}, text, 0xC0FF2010, flags);
      int differing = 0, inked = 0;
      for (int py = 0; py < 36; ++py)
        for (int px = 0; px < 48; ++px) {
          // Part pixel (px,py) matches whole pixel (px - x, py - y). Places outside the whole
          // bitmap must stay 0 in the part.
          const int wx = px - x, wy = py - y;
          const TColor32 expected = wx >= 0 && wy >= 0 && wx < 120 && wy < 900 ? whole->GetPixel(wx, wy) : 0;
          differing += part->GetPixel(px, py) != expected;
          inked += AlphaComponent(expected) != 0;
        }
      EXPECT_EQ(differing, 0);
      inkedAnywhere += inked;
    }
    EXPECT_GT(inkedAnywhere, 0) << "the places show some of the text";
  }
}

// Every format of the list reaches a bitmap the same way, JPEG 2000 included: the bitmap holds what
// the decoder gives a plain pixel buffer.
TEST(Bitmap32ImpTest, PicturesOfEveryFormatLoadIntoABitmap) {
  for (const char* name : {"bmp8_rle.bmp", "gif_transparent.gif", "jp2_rgb.jp2", "jpc_grey.jpc", "jpeg_cmyk.jpg",
                           "png_rgba8.png", "tiff_rgb_lzw.tif", "tga_rle.tga", "psd_rle.psd", "ppm_rgb.ppm"}) {
    const std::string path = std::string(OST_TEST_DATA_DIR) + "/codecs/" + name;
    TPixelBuffer expected;
    // The reference pixels come from LoadGraphicByExtension into a plain TPixelBuffer.
    // LoadFromFile, and a stream given the file name as extension, must both give exactly those
    // pixels.
    LoadGraphicByExtension(TPictureSource::FromFile(path), path, expected);
    Ref<IBitmap32> b = Make<TBitmap32Imp>(true).As<IBitmap32>();
    b->LoadFromFile(path);
    ASSERT_EQ(b->GetWidth(), expected.Width()) << name;
    ASSERT_EQ(b->GetHeight(), expected.Height()) << name;
    EXPECT_EQ(test::Pixels(*GetTBitmap32(b)), expected.Pixels()) << name;

    Ref<IBitmap32> c = Make<TBitmap32Imp>(true).As<IBitmap32>();
    c->LoadFromStreamByExt(StreamOf(ReadData(name)), name);
    EXPECT_EQ(test::Pixels(*GetTBitmap32(c)), expected.Pixels()) << name;
  }
}

TEST(Bitmap32ImpTest, LuraWavePictureLeavesTheBitmapEmpty) {
  Ref<IBitmap32> b = SolidBitmap(4, 4, clWhite32);
  // The .lwf name is accepted without an exception, and the earlier picture is not kept.
  EXPECT_NO_THROW(b->LoadFromStreamByExt(StreamOf({1, 2, 3, 4}), "bild.lwf"));
  EXPECT_TRUE(b->Empty());
}

TEST(Bitmap32ImpTest, FailedFileLoadRaisesAndEmpties) {
  Ref<IBitmap32> b = SolidBitmap(4, 4, clWhite32);
  // A missing file of a known type throws and empties the bitmap. An unknown extension throws
  // EInvalidGraphic and keeps the old picture.
  EXPECT_THROW(b->LoadFromFile(std::string(OST_TEST_DATA_DIR) + "/codecs/missing.png"), Exception);
  EXPECT_TRUE(b->Empty());
  Ref<IBitmap32> c = SolidBitmap(4, 4, clWhite32);
  EXPECT_THROW(c->LoadFromFile("bild.xyz"), EInvalidGraphic);
  EXPECT_EQ(c->GetWidth(), 4);  // unknown format: refused before anything happens
}

// Resources are read through the resource-stream service; new bitmaps come from the factory.
TEST(Bitmap32ImpTest, ResourcesByExtensionThroughTheFactory) {
  constexpr HMODULE kModule = 77;
  // Static, so the byte buffers given to RegisterResource stay valid for the rest of the run. The
  // damaged copy is the first third of the JPEG.
  static const std::vector<std::uint8_t> jpeg = ReadData("jpeg_baseline.jpg");
  static const std::vector<std::uint8_t> damaged(jpeg.begin(), jpeg.begin() + jpeg.size() / 3);
  RegisterResource(kModule, "FOTO", "RCDATA", jpeg.data(), jpeg.size());
  RegisterResource(kModule, "KAPUTT", "RCDATA", damaged.data(), damaged.size());

  Ref<IBitmap32> b = SolidBitmap(2, 2, clWhite32);
  // Before a resource-stream creator is registered, loading reports false.
  EXPECT_FALSE(b->LoadFromResourceByExt(kModule, "FOTO", "jpg")) << "no resource-stream service yet";

  // Sets up the factories with creators for resource streams and bitmaps. The calls at the end
  // remove them and the registered resources, so later tests start without either.
  CreateInterfaceFactories();
  RegisterOnDemandInterface<IResourceStream>(Make<TIResourceStreamCreator>());
  RegisterOnDemandInterface<IBitmap32>(Make<TIBitmap32Creator>());
  Ref<IBitmap32> fromFactory = NewBitmap32();
  EXPECT_TRUE(GetTBitmap32(fromFactory));

  // A missing resource gives true and leaves the picture. Damaged data gives true and empties the
  // bitmap, and an unknown extension gives false.
  EXPECT_TRUE(b->LoadFromResourceByExt(kModule, "MISSING", "jpg"));
  EXPECT_EQ(b->GetWidth(), 2) << "a missing resource leaves the bitmap";
  EXPECT_TRUE(b->LoadFromResourceByExt(kModule, "FOTO", "jpg"));
  EXPECT_GT(b->GetWidth(), 2);
  EXPECT_TRUE(b->LoadFromResourceByExt(kModule, "KAPUTT", "jpg"));
  EXPECT_TRUE(b->Empty()) << "damaged data never leaves the earlier picture";
  EXPECT_FALSE(b->LoadFromResourceByExt(kModule, "FOTO", "xyz"));

  // LoadBitmap32FromResource answers null for damaged data, and otherwise a bitmap with the
  // requested draw mode.
  EXPECT_FALSE(LoadBitmap32FromResource(kModule, "KAPUTT", "jpg", dmBlend));
  Ref<IBitmap32> loaded = LoadBitmap32FromResource(kModule, "FOTO", "jpg", dmBlend);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetDrawMode(), dmBlend);

  FreeInterfaceFactories();
  UnregisterModuleResources(kModule);
}

}  // namespace
}  // namespace ost
