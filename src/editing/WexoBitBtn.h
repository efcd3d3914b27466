// The program's bitmap button, free of any toolkit: its state (kind, glyph strip, layout, margin,
// spacing, alignment, the latched "down" state of a check button) and where a face puts its glyph
// and caption. The widget (editing/ui) measures the caption, draws the face and forwards clicks.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Geometry.h"

namespace ost {

enum class TBitBtnKind : std::uint8_t { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum class TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// Modal results of the standard kinds.
inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                     mrNo = 7, mrAll = 8;

// The standard caption of a kind ('' for bkCustom) and its modal result.
std::string BitBtnKindCaption(TBitBtnKind kind);
int BitBtnKindModalResult(TBitBtnKind kind);

// Where the glyph and the caption of one face lie.
struct TBitBtnFaceLayout {
  TRect Content;
  TRect Glyph;
  TRect Text;
};

// The edges of a face in pixels (the system's edge sizes at 96 dpi).
inline constexpr std::int32_t kBitBtnEdge = 2;

class TWexoBitBtn {
 public:
  std::string Caption;
  TButtonLayout Layout = TButtonLayout::blGlyphLeft;
  std::int32_t Spacing = 4;
  TAlignment Alignment = TAlignment::taCenter;
  bool ActAsCheckBtn = false;
  bool Default = false;
  bool Cancel = false;
  int ModalResult = mrNone;
  // Stored only; the face does not use them.
  std::uint32_t Color = 0xF0F0F0, DownColor = 0xF0CAA6, OnMouseColor = 0xC0C0C0, PressColor = 0xF0CAA6;

  // The glyph: a strip of NumGlyphs images (up, disabled, down, exclusive), or an image of the
  // button's image list when it has one and an index.
  TSize GlyphStripSize;
  bool HasImages = false;
  TSize ImagesSize;
  std::int32_t ImageIndex = -1;

  std::function<void()> OnClick;
  std::function<void()> OnRightClick;
  // Asked to repaint after a change that shows.
  std::function<void()> OnInvalidate;

  // 1 to 4; below 1 gives 1, above 4 gives 4.
  int GetNumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int value);
  // -1 centres; values below -1 are ignored.
  std::int32_t GetMargin() const { return margin_; }
  void SetMargin(std::int32_t value);
  bool GetDown() const { return down_; }
  void SetDown(bool value);
  // A glyph set by the user (the strip's size, or an empty one to drop it).
  void SetGlyph(TSize stripSize);
  bool GlyphSetByUser() const { return glyphByUser_; }

  // bkCustom as soon as Default, Cancel, the modal result or the glyph no longer match the kind.
  TBitBtnKind GetKind() const;
  // Default, Cancel, caption, modal result and the kind's standard glyph (a strip of two).
  void SetKind(TBitBtnKind kind);

  // A left click: with ActAsCheckBtn Down toggles; then OnClick.
  void Click();
  // A right button press: OnRightClick only.
  void RightButtonDown();

  // The glyph's size as the face draws it: the image list's when it has one and an index, else the
  // strip's width divided by the number of glyphs.
  TSize GlyphSize() const;
  // The layout of a face of the given client size with the caption measured as TextSize.
  TBitBtnFaceLayout CalcLayout(TSize client, TSize textSize, bool pressed) const;

 private:
  void Invalidate() {
    if (OnInvalidate) OnInvalidate();
  }
  int numGlyphs_ = 1;
  std::int32_t margin_ = -1;
  bool down_ = false;
  bool glyphByUser_ = false;
  TBitBtnKind kind_ = TBitBtnKind::bkCustom;
};

// The platform's glyph-and-caption placement inside Client: both centred across the layout's
// direction; along it, Margin from the edge (-1: the block centred) and Spacing between (-1: the rest
// shared out). Spacing counts only when there are both a glyph and a caption.
void CalcButtonLayout(const TRect& client, TPoint offset, TSize glyphSize, TSize textSize, TButtonLayout layout,
                      std::int32_t margin, std::int32_t spacing, TRect& glyph, TRect& text);

}  // namespace ost
