/*
 * Turns a bitmap button's properties into face geometry and keeps its standard kind in step with
 * Default, Cancel and the modal result. A table indexed by the kind supplies each kind's caption,
 * modal result and flags; SetKind copies them in and GetKind compares them back. CalcLayout
 * narrows the client by the edges and side margin, places glyph and caption with CalcButtonLayout,
 * then shifts both as a block for left or right alignment.
 */
#include "editing/WexoBitBtn.h"

#include <algorithm>

namespace ost {

namespace {

struct TKindInfo {
  const char* Caption;
  int ModalResult;
  bool Default;
  bool Cancel;
};

// The rows must stay in the order of TBitBtnKind, because the kind's numeric value is the row
// index.
const TKindInfo& KindInfo(TBitBtnKind kind) {
  static const TKindInfo kKinds[] = {
      {"", mrNone, false, false},              // bkCustom
      {"OK", mrOk, true, false},               // bkOK
      {"Abbrechen", mrCancel, false, true},    // bkCancel
      {"&Hilfe", mrNone, false, false},        // bkHelp
      {"&Ja", mrYes, true, false},             // bkYes
      {"&Nein", mrNo, false, true},            // bkNo
      {"&Schließen", mrNone, false, false},    // bkClose
      {"Abbruch", mrAbort, false, false},      // bkAbort
      {"&Wiederholen", mrRetry, false, false}, // bkRetry
      {"&Ignorieren", mrIgnore, false, false}, // bkIgnore
      {"&Alle", mrAll, false, false},          // bkAll
  };
  return kKinds[static_cast<std::size_t>(kind)];
}

// The standard glyph strips of the kinds: two 18 x 18 images.
constexpr TSize kKindGlyphStrip{36, 18};

}  // namespace

std::string BitBtnKindCaption(TBitBtnKind kind) { return KindInfo(kind).Caption; }
int BitBtnKindModalResult(TBitBtnKind kind) { return KindInfo(kind).ModalResult; }

void CalcButtonLayout(const TRect& client, TPoint offset, TSize glyphSize, TSize textSize, TButtonLayout layout,
                      std::int32_t margin, std::int32_t spacing, TRect& glyph, TRect& text) {
  const TPoint clientSize{client.Width(), client.Height()};
  const bool horizontal = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
  TPoint glyphPos, textPos;
  // Across the layout's direction both are centred.
  if (horizontal) {
    glyphPos.Y = (clientSize.Y - glyphSize.cy + 1) / 2;
    textPos.Y = (clientSize.Y - textSize.cy + 1) / 2;
  } else {
    glyphPos.X = (clientSize.X - glyphSize.cx + 1) / 2;
    textPos.X = (clientSize.X - textSize.cx + 1) / 2;
  }
  // With only a glyph or only a caption there is no gap to place.
  if (textSize.cx == 0 || glyphSize.cx == 0) spacing = 0;
  if (margin == -1) {
    if (spacing == -1) {
      const TPoint total{glyphSize.cx + textSize.cx, glyphSize.cy + textSize.cy};
      // When both are -1, the free length is split into three equal parts: before, between and
      // after. A client 100 wide holding 16 + 40 gives (100 - 56) / 3 = 14 for margin and spacing.
      margin = horizontal ? (clientSize.X - total.X) / 3 : (clientSize.Y - total.Y) / 3;
      spacing = margin;
    } else {
      const TPoint total{glyphSize.cx + spacing + textSize.cx, glyphSize.cy + spacing + textSize.cy};
      // A margin of -1 with a fixed spacing centres the block. 100 - (16 + 4 + 40) = 40, and (40 +
      // 1) / 2 = 20, so the glyph starts at 20 and the caption at 40.
      margin = horizontal ? (clientSize.X - total.X + 1) / 2 : (clientSize.Y - total.Y + 1) / 2;
    }
  } else if (spacing == -1) {
    const TPoint total{clientSize.X - (margin + glyphSize.cx), clientSize.Y - (margin + glyphSize.cy)};
    // With a fixed margin and spacing -1, the caption is centred in the space after the glyph.
    // Margin 5 gives total 100 - 21 = 79, then (79 - 40) / 2 = 19.
    spacing = horizontal ? (total.X - textSize.cx) / 2 : (total.Y - textSize.cy) / 2;
  }
  switch (layout) {
    case TButtonLayout::blGlyphLeft:
      glyphPos.X = margin;
      textPos.X = glyphPos.X + glyphSize.cx + spacing;
      break;
    case TButtonLayout::blGlyphRight:
      glyphPos.X = clientSize.X - margin - glyphSize.cx;
      textPos.X = glyphPos.X - spacing - textSize.cx;
      break;
    case TButtonLayout::blGlyphTop:
      glyphPos.Y = margin;
      textPos.Y = glyphPos.Y + glyphSize.cy + spacing;
      break;
    case TButtonLayout::blGlyphBottom:
      glyphPos.Y = clientSize.Y - margin - glyphSize.cy;
      textPos.Y = glyphPos.Y - spacing - textSize.cy;
      break;
  }
  // Positions so far are relative to the client; the client's corner and the pressed offset move
  // them into place.
  const std::int32_t dx = client.Left + offset.X, dy = client.Top + offset.Y;
  glyph = {glyphPos.X + dx, glyphPos.Y + dy, glyphPos.X + dx + glyphSize.cx, glyphPos.Y + dy + glyphSize.cy};
  text = {textPos.X + dx, textPos.Y + dy, textPos.X + dx + textSize.cx, textPos.Y + dy + textSize.cy};
}

void TWexoBitBtn::SetNumGlyphs(int value) {
  value = std::clamp(value, 1, 4);
  if (value == numGlyphs_) return;
  numGlyphs_ = value;
  Invalidate();
}

void TWexoBitBtn::SetMargin(std::int32_t value) {
  if (value < -1 || value == margin_) return;
  margin_ = value;
  Invalidate();
}

void TWexoBitBtn::SetDown(bool value) {
  if (value == down_) return;
  down_ = value;
  Invalidate();
}

void TWexoBitBtn::SetGlyph(TSize stripSize) {
  GlyphStripSize = stripSize;
  // A user glyph makes GetKind report bkCustom until SetKind installs a standard glyph again.
  glyphByUser_ = true;
  Invalidate();
}

TBitBtnKind TWexoBitBtn::GetKind() const {
  if (kind_ == TBitBtnKind::bkCustom || glyphByUser_) return TBitBtnKind::bkCustom;
  const TKindInfo& info = KindInfo(kind_);
  // If any of the three no longer matches the table, the button reports bkCustom even though kind_
  // still holds the standard kind.
  if (Default != info.Default || Cancel != info.Cancel || ModalResult != info.ModalResult) return TBitBtnKind::bkCustom;
  return kind_;
}

void TWexoBitBtn::SetKind(TBitBtnKind kind) {
  kind_ = kind;
  // bkCustom only records the kind: the properties stay as they are and no repaint is requested.
  if (kind == TBitBtnKind::bkCustom) return;
  const TKindInfo& info = KindInfo(kind);
  Default = info.Default;
  Cancel = info.Cancel;
  ModalResult = info.ModalResult;
  Caption = info.Caption;
  GlyphStripSize = kKindGlyphStrip;
  glyphByUser_ = false;
  numGlyphs_ = 2;
  Invalidate();
}

void TWexoBitBtn::Click() {
  // The down state toggles before OnClick, so the handler already sees the new state.
  if (ActAsCheckBtn) SetDown(!down_);
  if (OnClick) OnClick();
}

void TWexoBitBtn::RightButtonDown() {
  if (OnRightClick) OnRightClick();
}

TSize TWexoBitBtn::GlyphSize() const {
  if (HasImages && ImageIndex >= 0) return ImagesSize;
  if (GlyphStripSize.cx <= 0 || GlyphStripSize.cy <= 0) return {};
  // A 36 x 18 strip of two glyphs gives one glyph of 18 x 18. A strip with an empty side gives no
  // glyph.
  return {GlyphStripSize.cx / numGlyphs_, GlyphStripSize.cy};
}

TBitBtnFaceLayout TWexoBitBtn::CalcLayout(TSize client, TSize textSize, bool pressed) const {
  TBitBtnFaceLayout result;
  // Inside the edges, one pixel more; a block that is not centred keeps a margin from the side.
  const std::int32_t inset = kBitBtnEdge + 1;
  // A client of 100 x 30 gives content (3, 3, 97, 27). Left or right alignment with margin -1
  // narrows it by the edge to (5, 3, 95, 27).
  TRect content{inset, inset, client.cx - inset, client.cy - inset};
  if (Alignment != TAlignment::taCenter) {
    const std::int32_t side = margin_ == -1 ? kBitBtnEdge : margin_;
    content.Left += side;
    content.Right -= side;
  }
  // A pressed face moves by one pixel right and down.
  const TPoint offset = pressed ? TPoint{1, 1} : TPoint{0, 0};
  CalcButtonLayout(content, offset, GlyphSize(), textSize, Layout, margin_, Spacing, result.Glyph, result.Text);
  content = {content.Left + offset.X, content.Top + offset.Y, content.Right + offset.X, content.Bottom + offset.Y};
  result.Content = content;
  if (Alignment != TAlignment::taCenter) {
    const bool hasGlyph = !result.Glyph.IsEmpty(), hasText = !result.Text.IsEmpty();
    const std::int32_t left = hasGlyph && hasText ? std::min(result.Glyph.Left, result.Text.Left)
                              : hasGlyph         ? result.Glyph.Left
                                                 : result.Text.Left;
    const std::int32_t right = hasGlyph && hasText ? std::max(result.Glyph.Right, result.Text.Right)
                               : hasGlyph         ? result.Glyph.Right
                                                  : result.Text.Right;
    // Only non-empty rectangles count toward the block's extent. Its left or right end is moved
    // onto the content edge, and the spacing between glyph and caption is kept.
    const std::int32_t shift = Alignment == TAlignment::taLeftJustify ? content.Left - left : content.Right - right;
    result.Glyph.Left += shift;
    result.Glyph.Right += shift;
    result.Text.Left += shift;
    result.Text.Right += shift;
  }
  return result;
}

}  // namespace ost
