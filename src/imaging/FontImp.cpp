/*
 * Converts a font's height in pixels to and from its size in points at the font's pixels per inch,
 * and copies font attributes between TFont and the IFont interface.
 */
#include "imaging/FontImp.h"

#include <cmath>

namespace ost {
namespace {

// Rounds a * b / c to nearest, halves away from zero, as the platform's MulDiv.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  const std::int64_t p = std::int64_t{a} * b;
  const std::int64_t half = std::llabs(c) / 2;
  // The quotient truncates toward zero after half the divisor is added or subtracted. Height -11
  // at 96 pixels per inch gives (-792 - 48) / 96 = -8, so size 8; size 8 gives (768 + 36) / 72 =
  // 11, so height -11.
  const std::int64_t q = ((p < 0) != (c < 0)) ? (p - half) / c : (p + half) / c;
  return static_cast<std::int32_t>(q);
}

}  // namespace

std::int32_t TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }

void TFont::SetSize(std::int32_t points) { height_ = -MulDiv(points, pixelsPerInch_, 72); }

void TFont::SetPixelsPerInch(std::int32_t value) {
  // Values of zero or below are ignored, which also keeps MulDiv's divisor above zero in Size.
  if (value > 0) pixelsPerInch_ = value;
}

TFontDescription TFont::Description() const {
  TFontDescription d;
  d.Name = Name;
  d.Height = height_;
  d.Bold = (Style & fsBold) != 0;
  d.Italic = (Style & fsItalic) != 0;
  return d;
}

void TFontImp::Assign(const Ref<IFont>& source) {
  if (!source) return;
  std::string name;
  source->GetName(name);
  SetName(name);
  SetSize(source->GetSize());
  SetHeight(source->GetHeight());
  SetPitch(source->GetPitch());
  SetStyle(source->GetStyle());
  SetColor(source->GetColor());
  SetCharset(source->GetCharset());
  // Pixels per inch is copied last. It leaves the copied height alone, so Size then reads back at
  // the new resolution.
  SetPixelsPerInch(source->GetPixelsPerInch());
}

void AssignFontToIFont(const TFont& font, IFont& target) {
  target.SetName(font.Name);
  target.SetSize(font.Size());
  target.SetHeight(font.Height());
  target.SetPitch(font.Pitch);
  target.SetStyle(font.Style);
  target.SetColor(font.Color);
  target.SetCharset(font.Charset);
  target.SetPixelsPerInch(font.PixelsPerInch());
}

void AssignIFontToFont(IFont& source, TFont& font) {
  std::string name;
  source.GetName(name);
  font.Name = name;
  font.SetSize(source.GetSize());
  font.SetHeight(source.GetHeight());
  font.Pitch = source.GetPitch();
  font.Style = source.GetStyle();
  font.Color = source.GetColor();
  font.Charset = source.GetCharset();
  font.SetPixelsPerInch(source.GetPixelsPerInch());
}

}  // namespace ost
