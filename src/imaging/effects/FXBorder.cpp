/*
 * Grows a picture's canvas by a border on each side, paints the border in one of four styles, and
 * draws the picture inside it. Apply turns the stored lengths into whole pixels and clears the
 * canvas for the picture's area. It then paints the style over the canvas, blends the source in at
 * the left and top widths, and shifts the matrix by those widths so the picture keeps its place.
 * The gradient and pattern styles take their colours from the result's two-colour stipple, and the
 * stipple counter picks the position along it.
 */
#include "imaging/effects/FXBorder.h"

#include <algorithm>

#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXTools.h"
#include "imaging/effects/FXSettingsTools.h"

namespace ost {
namespace {

// The widths in whole pixels of the result's four sides.
struct TBorderWidths {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The stipple density of the pattern style along an edge: Round(Ratio * Count / 4), made even.
int PatternDensity(double ratio, std::int32_t count) {
  // Ratio 2 and count 6 give 3, which is made even as 4.
  const int k = WholePixels(ratio * count / 4);
  return k % 2 != 0 ? k + 1 : k;
}

// Lines of the gradient style: columns (or, with Rows, rows) 0 .. Length - 1 of the result, each in
// the stipple colour at its fraction of Length, drawn whole inside the border before (Before) and
// after (After) the picture and across the border's other two sides (Across1, Across2) elsewhere.
void DrawGradientLines(const Ref<IBitmap32>& result, bool rows, int length, int extent, int before, int after,
                       int across1, int across2) {
  // With rows, i is a y coordinate and from/to are x coordinates; otherwise i is a column.
  auto line = [&](int i, int from, int to, TColor32 c) {
    if (rows)
      result->HorzLineS(from, i, to, c);
    else
      result->VertLineS(i, from, to, c);
  };
  for (int i = 0; i < length; ++i) {
    // The counter runs from 0 at the first line toward 1 at the last, so the stipple blends from
    // Color1 toward Color2.
    result->SetStippleCounter(static_cast<float>(i) / static_cast<float>(length));
    const TColor32 c = result->GetStippleColor();
    if (i < before || i >= length - after) {
      line(i, 0, extent, c);
    } else {
      if (across1 > 0) line(i, 0, across1 - 1, c);
      if (across2 > 0) line(i, extent - across2, extent, c);
    }
  }
}

}  // namespace

// SideWidths, the colours, Style and GradientDirection are written as raw bytes, and LoadData must
// read them back in the same order.
bool TFXBorderProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteBoolean(SeparateSides);
  stream.WriteSingle(Width);
  stream.WriteBuffer(SideWidths, sizeof SideWidths);
  stream.WriteBuffer(&Color1, sizeof Color1);
  stream.WriteBuffer(&Color2, sizeof Color2);
  stream.WriteBuffer(&Style, sizeof Style);
  stream.WriteBuffer(&GradientDirection, sizeof GradientDirection);
  stream.WriteInteger(PatternCount);
  scope.Close();
  return true;
}

bool TFXBorderProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  SeparateSides = stream.ReadBoolean();
  Width = stream.ReadSingle();
  stream.ReadBuffer(SideWidths, sizeof SideWidths);
  stream.ReadBuffer(&Color1, sizeof Color1);
  stream.ReadBuffer(&Color2, sizeof Color2);
  stream.ReadBuffer(&Style, sizeof Style);
  stream.ReadBuffer(&GradientDirection, sizeof GradientDirection);
  PatternCount = stream.ReadInteger();
  return true;
}

Ref<IGUIDList> TFXBorderProperty::GetDependencies() {
  return WithDependency(Inherited::GetDependencies(), TGUID{"{34465D46-D6ED-4FAD-8D89-D995682E3365}"});
}

void TFXBorder::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  // An empty bitmap leaves both the bitmap and the matrix unchanged.
  if (!bitmap || bitmap->Empty()) return;
  BakeMatrix(bitmap, matrix, 0, 0);
  const TFXBorderProperty& s = *Settings();
  // 0 stays 0; any other length is at least one pixel.
  auto width = [&](double length) {
    const float pixels = ToPixels(LengthAsFloat(length));
    return pixels == 0 ? 0 : std::max(1, WholePixels(pixels));
  };
  const int n = width(s.Width);
  // The frame loops of the solid uniform, outside-to-inside gradient, 3-D and pattern styles use
  // n, the uniform Width, even when SeparateSides is set.
  TBorderWidths b{n, n, n, n};
  if (s.SeparateSides) b = {width(s.SideWidths[0]), width(s.SideWidths[1]), width(s.SideWidths[2]), width(s.SideWidths[3])};

  const Ref<IBitmap32> source = bitmap;
  Ref<IBitmap32> result = NewBitmap32();
  result->SetDrawMode(dmBlend);
  result->SetResamplerIndex(source->GetResamplerIndex());
  const int w = source->GetWidth() + b.Left + b.Right, h = source->GetHeight() + b.Top + b.Bottom;
  result->SetSize(w, h);
  ClearCanvasFor(result, {b.Left, b.Top, b.Left + source->GetWidth(), b.Top + source->GetHeight()}, source);

  switch (s.Style) {
    case 0:
      if (s.SeparateSides) {
        // The left and right strips take the full height, and the top and bottom strips fill the
        // gap between them.
        result->FillRectS(0, 0, b.Left, h, s.Color1);
        result->FillRectS(w - b.Right, 0, w, h, s.Color1);
        result->FillRectS(b.Left, 0, w - b.Right, b.Top, s.Color1);
        result->FillRectS(b.Left, h - b.Bottom, w - b.Right, h, s.Color1);
      } else {
        // Draws n nested one-pixel frames from the outer edge inward.
        for (int i = 0; i < n; ++i) result->FrameRectS(i, i, w - i, h - i, s.Color1);
      }
      break;
    case 1:
      result->SetStipple({s.Color1, s.Color2});
      result->SetStippleStep(1);
      if (s.GradientDirection == 0) {
        // Left to right: one vertical line per column across the full width, with the stipple
        // position following x.
        DrawGradientLines(result, false, w, h, b.Left, b.Right, b.Top, b.Bottom);
      } else if (s.GradientDirection == 1) {
        DrawGradientLines(result, true, h, w, b.Top, b.Bottom, b.Left, b.Right);
      } else if (s.GradientDirection == 2) {
        // Outside to inside: ring i takes the stipple position i / n, so the outermost ring is
        // Color1.
        for (int i = 0; i < n; ++i) {
          result->SetStippleCounter(static_cast<float>(i) / static_cast<float>(n));
          result->FrameRectS(i, i, w - i, h - i, result->GetStippleColor());
        }
      }
      break;
    case 2:
      for (int i = 0; i < n; ++i) {
        // Each ring draws top and left in Color1 and then right and bottom in Color2, which gives
        // a raised look.
        result->VertLineS(i, i, h - i - 1, s.Color1);
        result->HorzLineS(i, i, w - i - 1, s.Color1);
        result->VertLineS(w - i - 1, i, h - i, s.Color2);
        result->HorzLineS(i, h - i - 1, w - i, s.Color2);
      }
      break;
    case 3:
      result->SetStipple({s.Color1, s.Color2});
      // Rings stop where the edges would meet (separate sides may make the picture thinner than 2n).
      for (int g = 0; g < n && 2 * g < std::min(w, h); ++g) {
        // The vertical edges use density k from the ratio h / w. The step k / (h - 2g) advances
        // the counter by k over the line, so h = 100, w = 50 and count 2 give k = 2 and a step of
        // 0.02 on the outer ring.
        const int k = PatternDensity(static_cast<double>(h) / w, s.PatternCount);
        for (const int x : {g, w - g - 1}) {
          // Resetting the counter makes the left and right lines start in the same phase.
          result->SetStippleCounter(0);
          result->SetStippleStep(static_cast<float>(k) / static_cast<float>(h - 2 * g));
          VertLineStippled(x, g, h - g, result);
        }
        const int k2 = PatternDensity(static_cast<double>(w) / h, s.PatternCount);
        for (const int y : {g, h - g - 1}) {
          result->SetStippleCounter(0);
          result->SetStippleStep(static_cast<float>(k2) / static_cast<float>(w - 2 * g));
          HorzLineStippled(g, y, w - g, result);
        }
      }
      break;
    default:
      // An unknown style leaves only the cleared canvas around the picture.
      break;
  }

  // Blends the source over the cleared middle, since the result's draw mode is blend.
  result->Draw(b.Left, b.Top, source);
  bitmap = result;
  // Moves the matrix by the left and top widths so the picture stays where it was.
  TranslateMatrix(matrix, static_cast<float>(-b.Left), static_cast<float>(-b.Top));
}

}  // namespace ost
