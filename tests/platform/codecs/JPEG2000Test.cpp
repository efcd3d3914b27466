// The JPEG 2000 picture over its codec calls, the error names of both codecs, the region list and the
// LuraWave picture without a codec.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codecs/JPEG2000.h"
#include "platform/codecs/LuraWave.h"
#include "platform/codecs/CodecTestSupport.h"

namespace ost {
namespace {

using testing::CodecFixture;
using testing::ReadBytes;

// Names are looked up by the code's absolute value, so -19 and 19 both give the invalid-stream
// name. A code with no name, such as -36 or -101, gives the generic text followed by the code as
// passed, sign included. CheckJP2 lets 0 through and throws EJPEG2000Exception for a known error
// code.
TEST(JPEG2000Test, ErrorCodesAreNamedByTheirAbsoluteValue) {
  const struct {
    int Code;
    const char* Name;
  } jp2[] = {{0, "cJP2_Error_OK"},
             {-19, "cJP2_Error_Invalid_Stream"},
             {19, "cJP2_Error_Invalid_Stream"},
             {-35, "cJP2_Error_Not_Yet_Supported"},
             {-36, "Unbekannter Fehler:-36"},
             {-50, "cJP2_Error_More_Bytes_Required"},
             {-100, "cJP2_Error_Fatal"},
             {-101, "Unbekannter Fehler:-101"}},
    lwf[] = {{-1, "LWF_FATAL_ERROR"}, {19, "LWF_CORRUPTED_FILE"}, {-20, "Unbekannter Fehler:-20"},
             {22, "LWF_DATA_OUT_OF_RANGE"}};
  for (const auto& r : jp2) EXPECT_EQ(JP2ErrorName(r.Code), r.Name) << r.Code;
  for (const auto& r : lwf) EXPECT_EQ(LWFErrorName(r.Code), r.Name) << r.Code;
  EXPECT_NO_THROW(CheckJP2(0));
  EXPECT_THROW(CheckJP2(kJP2ErrorInvalidStream), EJPEG2000Exception);
}

// The exceptions carry text a user can read, never the codec's internal names.
TEST(JPEG2000Test, ErrorsReadAsText) {
  const struct {
    int Code;
    const char* Text;
  } rows[] = {{-19, "JPEG-2000-Fehler: die Datei ist beschädigt oder unvollständig"},
              {-35, "JPEG-2000-Fehler: diese Art von JPEG-2000-Datei wird nicht unterstützt"},
              {-50, "JPEG-2000-Fehler: die Datei ist unvollständig"},
              {-36, "JPEG-2000-Fehler: unbekannter Fehler (Code -36)"},
              {-101, "JPEG-2000-Fehler: unbekannter Fehler (Code -101)"}};
  for (const auto& r : rows) EXPECT_EQ(JP2ErrorText(r.Code), r.Text) << r.Code;
  // The list runs from -1 to -40 without -36, then -50 and -100. Each code must have a text of its
  // own, free of internal names and of the unknown-error fallback. CheckJP2 must throw with that
  // very text as its message.
  for (int code : {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, -17, -18, -19, -20, -21, -22,
                   -23, -24, -25, -26, -27, -28, -29, -30, -31, -32, -33, -34, -35, -37, -38, -39, -40, -50, -100}) {
    const std::string text = JP2ErrorText(code);
    EXPECT_EQ(text.find("cJP2_"), std::string::npos) << code;
    EXPECT_EQ(text.find("unbekannter Fehler"), std::string::npos) << code << ": every code the codec knows has a text";
    // A try block is used instead of EXPECT_THROW so the message can be compared, and ADD_FAILURE,
    // unlike FAIL, lets the loop go on to the next code.
    try {
      CheckJP2(code);
      ADD_FAILURE() << code << ": no exception";
    } catch (const EJPEG2000Exception& e) {
      EXPECT_EQ(e.Message(), text);
    }
  }
  EXPECT_THROW(CheckLWF(9), ELWFException);
}

TEST(JPEG2000Test, ReadsTheSettingsOfTheFileAndRaisesNamedErrors) {
  const std::vector<std::uint8_t> bytes = ReadBytes(CodecFixture("jpc_grey.jpc"));
  TJPEG2000Image picture;
  int progress = 0;
  picture.OnProgress = [&] { ++progress; };
  TPixelBuffer target;
  picture.LoadFromSource(TPictureSource::FromBytes(bytes), target);
  EXPECT_EQ(picture.Components, 1);
  EXPECT_FALSE(picture.Colour);
  // Settings[9] must be 0 for this file, which the failure message ties to its being a raw
  // codestream.
  EXPECT_EQ(picture.Settings[9], 0) << "a raw codestream";
  EXPECT_GT(progress, 13) << "after every callback step";

  // Cut short: the read callback answers only what exists, and the codec reports a broken stream.
  try {
    // Only the first 60 bytes are given, and the message must be the plain text for code -19, the
    // same text ErrorsReadAsText expects.
    picture.LoadFromSource(TPictureSource::FromBytes(std::span(bytes).first(60)), target);
    FAIL() << "no exception";
  } catch (const EJPEG2000Exception& e) {
    EXPECT_EQ(e.Message(), "JPEG-2000-Fehler: die Datei ist beschädigt oder unvollständig");
  }
}

// A picture shown smaller than stored is decoded from its smaller wavelet levels: the size handed
// out is the stored one over 2^R, with R as large as still covers the box (on one side for a
// picture fitted inside it), and the picture is the same one, smaller.
TEST(JPEG2000Test, ShownSmallItDecodesAReducedResolution) {
  // 512 x 384 in four flat quadrants, written losslessly.
  constexpr int kWidth = 512, kHeight = 384;
  // The quadrant index is (lower half ? 2 : 0) + (right half ? 1 : 0), so 0 is top left, 1 top
  // right, 2 bottom left and 3 bottom right; the check loop below uses the same numbering.
  const TColor32 quadrants[4] = {Color32(0xC0, 0x20, 0x20), Color32(0x20, 0xC0, 0x20), Color32(0x20, 0x20, 0xC0),
                                 Color32(0xF0, 0xF0, 0x10)};
  std::vector<TColor32> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      pixels[static_cast<std::size_t>(y) * kWidth + x] = quadrants[(y >= kHeight / 2 ? 2 : 0) + (x >= kWidth / 2 ? 1 : 0)];
  TJPEG2000Image writer;
  const std::vector<std::uint8_t> bytes = writer.SaveToBytes({pixels.data(), kWidth, kHeight});

  // A recording target whose desired box comes from the case. FitsInsideDesired reports the Fit
  // flag, which lets one side of the box decide the reduction instead of both.
  class TBoxTarget : public testing::TRecordingTarget {
   public:
    TBoxTarget(int width, int height, bool fit) : TRecordingTarget(width, height), fit_(fit) {}
    bool FitsInsideDesired() const override { return fit_; }

   private:
    bool fit_;
  };
  // Expected sizes are 512 x 384 over 2^R. For 250 x 180, R = 1 gives 256 x 192, while R = 2 would
  // be 128 wide, too narrow. For 60 x 90 unfitted the height rules, so R = 2, because R = 3 gives
  // only 48 high. Fitted, R = 3 gives 64 wide, which reaches the box. A 1 x 1 box stops at R = 5,
  // which is 16 x 12.
  struct Case {
    int BoxWidth, BoxHeight;
    bool Fit;
    int Width, Height;
  } const cases[] = {
      {0, 0, false, 512, 384},    // as stored
      {512, 384, false, 512, 384},
      {513, 100, false, 512, 384}, // wider than stored: nothing left out
      {250, 180, false, 256, 192},
      {100, 80, false, 128, 96},
      {60, 90, false, 128, 96},   // 96 high is the least that covers 90
      {60, 90, true, 64, 48},     // fitted inside: 64 wide reaches the box
      {1, 1, false, 16, 12},      // no more levels than the codestream has (six)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.BoxWidth) + " x " + std::to_string(c.BoxHeight) + (c.Fit ? " fitted" : ""));
    TJPEG2000Image picture;
    TBoxTarget target(c.BoxWidth, c.BoxHeight, c.Fit);
    picture.LoadFromSource(TPictureSource::FromBytes(bytes), target);
    // The target is sized exactly once, at the reduced resolution.
    EXPECT_EQ(target.Allocations, 1);
    ASSERT_EQ(target.Width(), c.Width);
    ASSERT_EQ(target.Height(), c.Height);
    // The middle of each quadrant keeps its colour.
    for (int q = 0; q < 4; ++q) {
      // The centre of quadrant q in the decoded size; for 128 x 96 and q = 3, x = 32 + 64 = 96 and
      // y = 24 + 48 = 72.
      const int x = c.Width / 4 + (q % 2) * c.Width / 2, y = c.Height / 4 + (q / 2) * c.Height / 2;
      const TColor32 got = target.Pixel(x, y), want = quadrants[q];
      // Shifts 0, 8 and 16 take the three colour bytes, each allowed to be 2 off the written
      // value; the top byte must be 0xFF exactly.
      for (const int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 2)
            << "quadrant " << q << " channel " << shift;
      EXPECT_EQ(got >> 24, 0xFFu);
    }
  }
}

// Fifteen adds and one insert fill the list to its limit of 16. Inserting at 0 moves the first
// added region, whose A is 0, to index 1. Past the limit both AddROI and InsertROI throw.
TEST(JPEG2000Test, RegionListHoldsAtMostSixteen) {
  TJP2ROIList list;
  for (int i = 0; i < 15; ++i) list.AddROI(i, 2, 3, 4);
  list.InsertROI(0, 9, 8, 7, 6);
  EXPECT_EQ(list.GetROI(0).A, 9);
  EXPECT_EQ(list.GetROI(1).A, 0);
  try {
    list.AddROI(1, 1, 1, 1);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Only 16 Regions of Interest allowed!");
  }
  EXPECT_THROW(list.InsertROI(3, 1, 1, 1, 1), Exception);
  EXPECT_EQ(list.Count(), 16);

  // Assign takes over the regions and replaces the EnhanceFactor set beforehand, so the 7 reads as
  // 2 afterwards.
  TJP2ROIList copy;
  copy.EnhanceFactor = 7;
  copy.Assign(list);
  EXPECT_EQ(copy.Count(), 16);
  EXPECT_EQ(copy.EnhanceFactor, 2);
}

// Each call reports a bad argument as a code. Two components are refused where one is accepted.
// Width 0, 16 bits per sample, component index 1 of a one-component encoder and a colour space on
// one component are also refused. Compressing then fails on width, since none was ever accepted.
TEST(JPEG2000Test, CodecCallsCheckTheirArguments) {
  JP2_Comp_Handle encoder = nullptr;
  const auto allocate = [](std::size_t n, void*) -> void* { return std::malloc(n); };
  const auto release = [](void* p, void*) -> std::int32_t {
    std::free(p);
    return 0;
  };
  EXPECT_EQ(JP2_Compress_Start(&encoder, allocate, nullptr, release, nullptr, 2), kJP2ErrorInvalidNumberOfComponents);
  ASSERT_EQ(JP2_Compress_Start(&encoder, allocate, nullptr, release, nullptr, 1), 0);
  EXPECT_EQ(JP2_Compress_SetProp(encoder, kJP2PropWidth, 0, -1, 0), kJP2ErrorInvalidWidth);
  EXPECT_EQ(JP2_Compress_SetProp(encoder, kJP2PropBitsPerSample, 16, -1, 0), kJP2ErrorInvalidBitsPerSample);
  EXPECT_EQ(JP2_Compress_SetProp(encoder, kJP2PropBitsPerSample, 8, -1, 1), kJP2ErrorInvalidComponentIndex);
  EXPECT_EQ(JP2_Compress_SetProp(encoder, kJP2PropColourSpace, kJP2ColourSpaceColour, -1, 0), kJP2ErrorInvalidColorspace);
  EXPECT_EQ(JP2_Compress_Image(encoder), kJP2ErrorInvalidWidth);
  EXPECT_EQ(JP2_Compress_End(encoder), 0);
  EXPECT_EQ(JP2_Compress_End(nullptr), kJP2ErrorInvalidHandle);

  JP2_Decomp_Handle decoder = nullptr;
  const auto nothing = [](std::uint8_t*, std::uint64_t, std::uint64_t, void*) -> std::uint64_t { return 0; };
  EXPECT_EQ(JP2_Decompress_Start(&decoder, allocate, nullptr, release, nullptr, nullptr, nullptr),
            kJP2ErrorReadCallbackUndefined);
  // A read callback that delivers nothing fails as an invalid stream, and the handle is left null.
  EXPECT_EQ(JP2_Decompress_Start(&decoder, allocate, nullptr, release, nullptr, nothing, nullptr), kJP2ErrorInvalidStream);
  EXPECT_EQ(decoder, nullptr);
}

// Without a LuraWave codec, loading a file that starts with "LWF" throws ELWFException with
// kLWFCodecMissing, and saving a 1 x 1 picture throws too.
TEST(JPEG2000Test, LuraWaveFilesGiveAClearErrorWithoutACodec) {
  TLWFImage picture;
  TPixelBuffer target;
  const std::uint8_t bytes[] = {'L', 'W', 'F', 0, 1, 2, 3};
  try {
    picture.LoadFromSource(TPictureSource::FromBytes(bytes), target);
    FAIL() << "no exception";
  } catch (const ELWFException& e) {
    EXPECT_EQ(e.Message(), kLWFCodecMissing);
  }
  const TColor32 pixel = clWhite32;
  EXPECT_THROW(picture.SaveToBytes({&pixel, 1, 1}), ELWFException);
}

}  // namespace
}  // namespace ost

namespace ost {
namespace {

// Regions store positions as fractions of the picture's size. AddROI(20, 10, 60, 30) on 200 x 100
// gives a left of 20 / 200 = 0.1 and a height of 30 / 100 = 0.3.
TEST(LuraWaveTest, RegionsKeepTheirShapeWhenMovedAndSizedInPixels) {
  TLWFImage picture;
  picture.SetWidth(200);
  picture.SetHeight(100);
  TLWFROI& region = picture.ROIs.AddROI(20, 10, 60, 30);
  EXPECT_DOUBLE_EQ(region.Left, 0.1);
  EXPECT_DOUBLE_EQ(region.Bottom - region.Top, 0.3);
  // 50 px of 200 is 0.25. Setting the left edge to 100 px then shifts the right edge along, so the
  // width stays 0.25 and reads 100 px once the picture is 400 wide.
  region.SetWidthPx(50);
  EXPECT_DOUBLE_EQ(region.Right - region.Left, 0.25);
  region.SetLeftPx(100);  // moving keeps the width
  EXPECT_DOUBLE_EQ(region.Right - region.Left, 0.25);
  EXPECT_EQ(region.GetLeftPx(), 100);
  EXPECT_EQ(region.GetWidthPx(), 50);
  picture.SetWidth(400);  // relative: the region grows with the picture
  EXPECT_EQ(region.GetWidthPx(), 100);

  TLWFROI loose;
  EXPECT_THROW(loose.GetLeftPx(), EROIException);
  // One region already exists, so kLWFMaxRegions - 1 more fill the list. AddNew and Add both throw
  // past that point, and the count of 16 shows the limit.
  for (int i = 1; i < TLWFROIList::kLWFMaxRegions; ++i) picture.ROIs.AddNew();
  EXPECT_THROW(picture.ROIs.AddNew(), Exception);
  EXPECT_THROW(picture.ROIs.Add(loose), Exception);
  EXPECT_EQ(picture.ROIs.Count(), 16);
}

// TargetSize is width x bytes per pixel x height / 10. That gives 100 x 3 x 30 / 10 = 900 at 24
// bits, and 100 x 1 x 31 / 10 = 310 after switching to 8 bits.
TEST(LuraWaveTest, TargetSizeFollowsSizeFormatAndRatio) {
  TLWFImage picture;
  picture.SetWidth(100);
  picture.SetHeight(30);
  EXPECT_EQ(picture.TargetSize, 900);  // 100 x 3 x 30 / 10
  picture.SetPixelFormat(12);          // not a LuraWave format: ignored
  EXPECT_EQ(picture.PixelFormat(), 24);
  picture.SetPixelFormat(8);
  picture.SetHeight(31);
  EXPECT_EQ(picture.TargetSize, 310);
}

}  // namespace
}  // namespace ost
