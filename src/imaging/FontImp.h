// TFont, the font a bitmap draws its text with, and TFontImp, its IFont view. Size is in points,
// Height in pixels (negative: the character height, as the glyph source takes it); each setter
// recomputes the other at PixelsPerInch, as the platform font does.
#pragma once

#include <memory>
#include <string>

#include "framework/InterfaceImp.h"
#include "imaging/FontInt.h"
#include "platform/fonts/GlyphSource.h"

namespace ost {

class TFont {
 public:
  std::string Name = "Arial";
  TFontCharset Charset = 1;  // DEFAULT_CHARSET
  TColor Color = 0;          // black
  TFontPitch Pitch = fpDefault;
  TFontStyles Style = 0;

  std::int32_t Size() const;
  void SetSize(std::int32_t points);
  std::int32_t Height() const { return height_; }
  void SetHeight(std::int32_t pixels) { height_ = pixels; }
  std::int32_t PixelsPerInch() const { return pixelsPerInch_; }
  // Keeps the height in pixels: the size in points follows (values below 1 are ignored).
  void SetPixelsPerInch(std::int32_t value);
  void Assign(const TFont& source) { *this = source; }

  // What the glyph source needs to find and scale the font.
  TFontDescription Description() const;

 private:
  std::int32_t height_ = -11;  // 8 points at 96 pixels per inch
  std::int32_t pixelsPerInch_ = 96;
};

// The IFont view of a font; the bitmap that owns the font makes the view. The view shares the font,
// so a view kept after its bitmap is gone still reads and writes a live font.
class TFontImp : public Implements<TInterfaceImp, IFont> {
  OST_CLASS(TFontImp, TInterfaceImp)
 public:
  TFontImp() : TFontImp(std::make_shared<TFont>()) {}
  explicit TFontImp(std::shared_ptr<TFont> font) : keep_(std::move(font)), font_(keep_.get()) {}

  void GetName(std::string& name) override { name = font_->Name; }
  void SetName(const std::string& name) override { font_->Name = name; }
  std::int32_t GetSize() override { return font_->Size(); }
  void SetSize(std::int32_t size) override { font_->SetSize(size); }
  std::int32_t GetHeight() override { return font_->Height(); }
  void SetHeight(std::int32_t height) override { font_->SetHeight(height); }
  HFONT GetHandle() override { return 0; }
  std::int32_t GetPixelsPerInch() override { return font_->PixelsPerInch(); }
  void SetPixelsPerInch(std::int32_t value) override { font_->SetPixelsPerInch(value); }
  TFontCharset GetCharset() override { return font_->Charset; }
  void SetCharset(TFontCharset value) override { font_->Charset = value; }
  TColor GetColor() override { return font_->Color; }
  void SetColor(TColor value) override { font_->Color = value; }
  TFontPitch GetPitch() override { return font_->Pitch; }
  void SetPitch(TFontPitch value) override { font_->Pitch = value; }
  TFontStyles GetStyle() override { return font_->Style; }
  void SetStyle(TFontStyles value) override { font_->Style = value; }
  // Name, size, height, pitch, style, colour, character set and pixels per inch, in that order.
  void Assign(const Ref<IFont>& source) override;

  TFont* Font() const { return font_; }

 private:
  std::shared_ptr<TFont> keep_;
  TFont* font_;
};

// Copy name, size, height, pitch, style, colour, character set and pixels per inch; the height is set
// after the size, so it wins.
void AssignFontToIFont(const TFont& font, IFont& target);
void AssignIFontToFont(IFont& source, TFont& font);

}  // namespace ost
