// Free routines over IBitmap32 shared by the effects, the page renderer and the image lists: the
// float matrix, bounds of transformed rectangles, copies and conversions, scaling and fitting,
// antialiased text in any colour, ellipses, stippled lines, colour corrections, automatic levels, a
// convolution filter, masks (one bitmap's channel into another's), blurring by scaling, rotation with
// fitting, and the table that divides by 255. New bitmaps come from NewBitmap32 and are counted.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Int.h"
#include "imaging/Bitmap32Text.h"
#include "imaging/bitmap/Transforms.h"

namespace ost {

// Entry i is i div 255 for i = 0 .. 255 * 255: a * b / 255 of two bytes is DivTable[a * b].
inline constexpr std::size_t kDivTableSize = 65026;
extern const std::array<std::uint8_t, kDivTableSize> DivTable;

// --- matrix and rectangles (each operation is applied after what M already does) ---
void TranslateMatrix(TFloatMatrix& m, float dx, float dy);
void ScaleMatrix(TFloatMatrix& m, float sx, float sy);
void SkewMatrix(TFloatMatrix& m, float fx, float fy);
void RotateMatrix(TFloatMatrix& m, float cx, float cy, float alpha);  // degrees about (cx, cy)
TFloatRect TransformFloatRectBounds(const TFloatRect& r, const TFloatMatrix& m);
// Sides rounded to nearest with Round, else Left and Top floored, Right and Bottom ceiled.
TRect CalcTransformedRect(const TFloatRect& r, const TFloatMatrix& m, bool round);
// The integer rectangle the transformed pixels of R cover (pixel i spans i .. i + 1); extremes that
// miss a whole number by float noise (99.99999) count as that number.
TRect CalcPixelBounds(const TFloatRect& r, const TFloatMatrix& m);
inline float RectWidthF(const TFloatRect& r) { return r.Right - r.Left; }
inline float RectHeightF(const TFloatRect& r) { return r.Bottom - r.Top; }

// A part of a collage: a bitmap and where it goes.
struct TBitmapItem {
  Ref<IBitmap32> Bitmap;
  TFloatMatrix Matrix = IdentityMatrix;
};

// --- copies, sizes, conversions ---
// Bitmap becomes a new NewWidth x NewHeight bitmap with its old draw mode, filled with FillColor, on
// which the old one is drawn at (X, Y) with combine mode merge (the old bitmap keeps merge).
void PlaceOnCanvas(Ref<IBitmap32>& bitmap, int newWidth, int newHeight, int x, int y, TColor32 fillColor);
// nullptr when the resource gives an empty bitmap.
Ref<IBitmap32> LoadBitmap32FromResource(HINST instance, const std::string& resName, const std::string& ext,
                                        std::uint8_t drawMode);
// Source stretched into Target with Source's resampler:
// - Width 0: Target is Height high and as wide as Source's proportions give (at least 1); Height 0
//   the same the other way;
// - both given and Proportional: the picture is the largest rectangle of Source's proportions inside
//   Width x Height; with Center Target is Width x Height and the picture centred, without it Target is
//   the picture's size;
// - both given, not Proportional: Target is Width x Height.
// A Source that is not opaque is drawn over Target cleared to FillColor; an opaque one fills only
// the margins a proportional fit leaves.
void ScaleBitmap32Into(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target, TColor32 fillColor,
                       bool proportional, bool center, int width, int height);
// Scales Bitmap to Width x Height (not proportional); nothing when it already has that size.
void ResizeBitmap32(const Ref<IBitmap32>& bitmap, int width, int height);
// A new bitmap of Width x Height, cleared to transparent, with Source drawn onto it stretched to its
// bounds in Source's draw mode.
Ref<IBitmap32> CreateScaledBitmap32(const Ref<IBitmap32>& source, int width, int height);
// Source over a Color background into Target when Source is not opaque; else a copy.
void CopyBitmap32OverColor(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target, TColor32 color);
// Copies size, draw mode, combine mode, pixels and the resampler (numbers 0 to 2 only) into Target.
void AssignBitmap32ToTBitmap32(const Ref<IBitmap32>& bitmap, TBitmap32& target);
std::unique_ptr<TBitmap32> CreateTBitmap32FromBitmap32(const Ref<IBitmap32>& bitmap);
// Size, draw mode, combine mode and pixels of Source; nullptr for nullptr.
Ref<IBitmap32> CreateBitmap32FromTBitmap32(const TBitmap32* source);
// Source with its MasterAlpha baked into the pixels (Source itself when it is 255).
Ref<IBitmap32> ApplyMasterAlpha(const Ref<IBitmap32>& source);

// --- text, shapes, lines ---
// The text's size with the bitmap's font and Flags; (0, 0) for an empty text. With kDTWordBreak the
// text wraps at WrapWidth (the width of the rectangle it will be drawn into).
TSize MeasureText(const Ref<IBitmap32>& bitmap, const std::string& text, std::uint32_t flags, int wrapWidth = 0);
// Text at (X, Y) in the rectangle its measured size gives.
void Bitmap32TextOut(const Ref<IBitmap32>& bitmap, int x, int y, TColor32 color, std::uint32_t flags,
                     const std::string& text);
// Antialiased text in any colour and opacity: the characters' coverage becomes alpha, Color's alpha
// the master alpha of the drawing. Laid out in Rect by the kDT... flags and cut at Rect unless
// kDTNoClip. Nothing for an empty bitmap.
void Bitmap32DrawText(const Ref<IBitmap32>& bitmap, const TRect& rect, const std::string& text, TColor32 color,
                      std::uint32_t flags);
// The same on a bitmap object with a font.
void DrawTextOnBitmap32(TBitmap32& bitmap, const TFont& font, const TRect& rect, const std::string& text,
                        TColor32 color, std::uint32_t flags);
// Midpoint ellipse in Rect; nothing when the smaller radius is below 1. Smooth antialiases the outline.
void DrawEllipseOnBitmap32(const Ref<IBitmap32>& bitmap, const TRect& rect, bool smooth, bool fill,
                           TColor32 fillColor, TColor32 lineColor);
// Pixels X1 to X2 of row Y (both included, either direction) in successive stipple colours; parts
// outside the bitmap advance the stipple counter instead.
void HorzLineStippled(int x1, int y, int x2, const Ref<IBitmap32>& bitmap);
void VertLineStippled(int x, int y1, int y2, const Ref<IBitmap32>& bitmap);

// --- colour and filters ---
void AdjustBitmap32Saturation(const Ref<IBitmap32>& bitmap, int value, bool absolute);
void GammaCorrectBitmap32(const Ref<IBitmap32>& bitmap, bool invert, double gammaR, double gammaG, double gammaB);
void BrightnessContrastBitmap32(const Ref<IBitmap32>& bitmap, int brightness, int contrast);

inline constexpr const char* kUnsupportedHistogramChannel = "Unsupported Channel for Histogram operation!";
inline constexpr std::uint8_t kChannelRed = 1, kChannelGreen = 2, kChannelBlue = 4;
// Stretches the selected channels so that the LowPercent and HighPercent points of their
// histograms (per channel, as bytes of 0..255 for 0..100 percent) become 0 and 255. LinkMode 0 keeps
// the colour balance (lowest low, highest high), 1 averages, 2 takes the narrowest range, others
// treat channels separately. Raises for channel bits 8 and 16; False when a later step fails.
bool AutoLevelsBitmap32(const Ref<IBitmap32>& source, Ref<IBitmap32>& target, TColor32 lowPercent,
                        TColor32 highPercent, std::uint8_t channels, std::uint8_t linkMode);
void FindDarkestAndBrightest(const Ref<IBitmap32>& bitmap, TColor32& darkest, TColor32& brightest);

struct TConvolutionKernel {
  static constexpr int kMaxSize = 15;
  int KernelWidth = 3, KernelHeight = 3;  // odd, at most 15
  std::array<int, kMaxSize * kMaxSize> Weights{};  // index column * 15 + row
  int& Weight(int column, int row) { return Weights[static_cast<std::size_t>(column) * kMaxSize + row]; }
  int Weight(int column, int row) const { return Weights[static_cast<std::size_t>(column) * kMaxSize + row]; }
};
// Target (replaced) := Source filtered by Kernel; edges repeat the nearest pixel; a kernel whose
// weights sum to 0 or less gives opaque black.
void ConvolveBitmap32(const Ref<IBitmap32>& source, const TConvolutionKernel& kernel, Ref<IBitmap32>& target);
void SharpenBitmap32(const Ref<IBitmap32>& source, int strength, Ref<IBitmap32>& target);

// Channels are byte positions: 0 blue, 1 green, 2 red, 3 alpha. Without Rect, Target's channel is
// multiplied by Mask's (resized to Target's size); with Rect, Mask (resized to Rect's size) replaces
// the channel inside Rect.
void CopyChannelToBitmap32(const Ref<IBitmap32>& mask, const Ref<IBitmap32>& target, bool invert, const TRect* rect,
                           int targetChannel, int maskChannel);
// Puts a bitmap's resampler and draw mode back as they were when it was made, also when an exception
// leaves the scope.
class TKeepResamplerAndDrawMode {
 public:
  explicit TKeepResamplerAndDrawMode(const Ref<IBitmap32>& bitmap)
      : bitmap_(bitmap), resampler_(bitmap->GetResamplerIndex()), drawMode_(bitmap->GetDrawMode()) {}
  ~TKeepResamplerAndDrawMode() {
    bitmap_->SetResamplerIndex(resampler_);
    bitmap_->SetDrawMode(drawMode_);
  }
  TKeepResamplerAndDrawMode(const TKeepResamplerAndDrawMode&) = delete;
  TKeepResamplerAndDrawMode& operator=(const TKeepResamplerAndDrawMode&) = delete;

 private:
  Ref<IBitmap32> bitmap_;
  std::uint8_t resampler_, drawMode_;
};

// A soft copy for shadows: shrunk by Factor and enlarged again, drawn at Alpha.
void BlurBitmap32ByScaling(const Ref<IBitmap32>& bitmap, int alpha, bool silhouette, bool fast, double factor);
// Alpha a becomes alpha a over grey 255 - a.
void MakeSilhouette(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target);
// Source rotated by Angle about its centre into a bitmap of its size, scaled to cover the frame
// (Fill) or to fit inside it; nullptr for an empty source.
Ref<IBitmap32> RotateBitmap32Fit(const Ref<IBitmap32>& source, bool fill, float angle);

}  // namespace ost
