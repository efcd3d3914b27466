#include "pages/PrintPageElementCalendarGridTools.h"

#include <algorithm>
#include <cstddef>

#include "imaging/FontInt.h"
#include "pages/CalendarEventItem.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarEventTree.h"
#include "pages/Hyphenation.h"

namespace ost {

TDateTime CalendarGridCellDate(TDateTime start, std::int32_t row, std::int32_t col, std::int32_t rowCount,
                               std::int32_t colCount, bool rowWise, std::int32_t weekStart) {
  const std::int64_t index = rowWise ? static_cast<std::int64_t>(row) * colCount + col
                                     : static_cast<std::int64_t>(col) * rowCount + row;
  TDateTime date = start + static_cast<double>(index);
  if (weekStart >= 1 && weekStart <= 7) {
    const int want = static_cast<int>((index + weekStart - 1) % 7) + 1;
    // At most six steps back: the weekdays repeat every seven days.
    for (int step = 0; step < 7 && IsoDayOfWeek(date) != want; ++step) date -= 1;
  }
  return date;
}

std::uint8_t CalendarGridCellKind(std::int32_t row, std::int32_t col, std::int32_t rowCount, std::int32_t colCount,
                                  TDateTime date, TDateTime start, TDateTime end, bool showOutsideCells) {
  if (row < 0 || col < 0 || row >= rowCount || col >= colCount) return 3;
  if (start <= date && date <= end) return 1;
  return showOutsideCells ? 2 : 3;
}

TTextEdgeList EdgesBelowHeader(const TRect& cell, const TRect& header, std::int32_t blank) {
  if (header == cell) return {{header.Top, header.Bottom, header.Left}, {header.Top, header.Bottom, header.Right}};
  return {{header.Bottom + 1, cell.Bottom, cell.Left + blank}, {header.Bottom + 1, cell.Bottom, cell.Right}};
}

TTextEdgeList EdgesBesideAndBelowHeader(const TRect& cell, const TRect& header, std::int32_t blank) {
  if (header == cell) return {{header.Top, header.Bottom, header.Left}, {header.Top, header.Bottom, header.Right}};
  return {{cell.Top, header.Bottom, header.Right + blank},
          {header.Bottom + 1, cell.Bottom, cell.Left + blank},
          {cell.Top, cell.Bottom, cell.Right}};
}

namespace {

bool IsCharStart(const std::string& text, std::size_t b) {
  return b < text.size() && (static_cast<unsigned char>(text[b]) & 0xC0) != 0x80;
}

struct TWord {
  std::string Text;
  bool Forced = false;              // a CR LF ended it
  std::vector<std::size_t> Marks;  // "<h>" break points: before byte Marks[i] of Text
};

// Takes the next word from Text at Pos and skips the blanks after it, after a forced break as well
// (a blank left at the front would end the layout and hide everything after it). False when no
// character is left.
bool TakeWord(const std::string& text, std::size_t& pos, TWord& word) {
  word = TWord{};
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos >= text.size()) return false;
  std::size_t end = pos;
  while (end < text.size() && text[end] != ' ') {
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      word.Forced = true;
      break;
    }
    ++end;
  }
  const std::string raw = text.substr(pos, end - pos);
  pos = word.Forced ? end + 2 : end;
  for (std::size_t i = 0; i < raw.size();) {
    if (raw.compare(i, 3, "<h>") == 0) {
      word.Marks.push_back(word.Text.size());
      i += 3;
    } else {
      word.Text += raw[i++];
    }
  }
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return true;
}

class TCellTextLayout {
 public:
  TCellTextLayout(TCellTextCanvas& canvas, TColor32 color, const TCellTextOptions& options, const TTextEdgeList& edges)
      : canvas_(canvas), color_(color), options_(options), edges_(edges), right_(edges.back()) {}

  bool Run(const std::string& text) {
    const TSize blank = canvas_.MeasureText(" ");
    blank_ = blank.cx;
    lineHeight_ = blank.cy;
    x_ = edges_[0].X;
    y_ = edges_[0].Top;
    edge_ = 0;
    hasEdge_ = true;
    std::size_t pos = 0;
    TWord word;
    while (TakeWord(text, pos, word))
      if (!PlaceWord(word)) return false;
    return fits_;
  }

 private:
  // Break positions (bytes) allowed inside Word below Limit, lowest first: its hyphenation points in
  // the text's language (none in a language without patterns) and its "<h>" points, German ones only
  // while the patterns are loaded, or every character with BreakAnywhere; never before the
  // first character (a lone "-" would use up nothing) and never before the last.
  std::vector<std::size_t> BreakCandidates(const TWord& word, std::size_t limit) const {
    std::vector<std::size_t> result;
    const std::size_t size = word.Text.size();
    if (size < 2) return result;
    std::size_t last = size - 1;  // the start of the last character
    while (last > 0 && !IsCharStart(word.Text, last)) --last;
    const std::size_t end = std::min(last, limit);
    if (options_.BreakAnywhere) {
      for (std::size_t b = 1; b < end; ++b)
        if (IsCharStart(word.Text, b)) result.push_back(b);
      return result;
    }
    if (HasHyphenationPatterns(options_.Language) && !GermanHyphenation()) return result;
    std::vector<bool> allowed = BreakPointsInLanguage(word.Text, options_.Language);
    for (std::size_t m : word.Marks)
      if (m < size) allowed[m] = true;
    for (std::size_t b = 1; b < end; ++b)
      if (allowed[b] && IsCharStart(word.Text, b)) result.push_back(b);
    return result;
  }

  // The front of Text measured as far as it can matter in Room pixels: prefixes of growing length
  // (each twice the last, ending at a character start) until one is wider than Room or the whole
  // text is measured. A prefix is never narrower than a shorter one, so nothing longer than the
  // first prefix too wide can fit; a long word thus costs the width of a line, not its whole length,
  // every time a piece of it is placed.
  struct TProbe {
    std::size_t Bytes = 0;  // the prefix measured last
    TSize Size{};
    bool Whole = false;  // Bytes is the whole text
  };
  TProbe ProbeFront(const std::string& text, std::int32_t room) {
    static constexpr std::size_t kFirstProbe = 64;
    TProbe probe;
    std::size_t bytes = std::min(text.size(), kFirstProbe);
    for (;;) {
      while (bytes < text.size() && !IsCharStart(text, bytes)) ++bytes;
      probe.Bytes = bytes;
      probe.Whole = bytes >= text.size();
      probe.Size = canvas_.MeasureText(probe.Whole ? text : text.substr(0, bytes));
      if (probe.Whole || probe.Size.cx > room) return probe;
      bytes = std::min(text.size(), bytes * 2);
    }
  }

  bool PlaceWord(TWord& word) {
    for (;;) {
      const TProbe probe = ProbeFront(word.Text, right_.X - x_);
      // An empty line (CR LF after CR LF) is as high as a blank.
      std::int32_t height = word.Text.empty() ? lineHeight_ : probe.Size.cy;
      if (probe.Whole && right_.X >= x_ + probe.Size.cx) {
        if (!Draw(word.Text, probe.Size)) return false;
        Advance(probe.Size.cx, height);
        if (word.Forced) NewLine(height);
        return true;
      }
      if (!hasEdge_) return false;
      // The highest break whose piece fits: pieces only grow with the break, so the candidates are
      // halved rather than tried one by one.
      std::size_t taken = 0;
      std::string piece;
      TSize pieceSize{};
      const std::vector<std::size_t> candidates = BreakCandidates(word, probe.Bytes);
      std::size_t low = 0, high = candidates.size();
      while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        std::string candidate = word.Text.substr(0, candidates[middle]) + "-";
        const TSize candidateSize = canvas_.MeasureText(candidate);
        if (x_ + candidateSize.cx <= right_.X) {
          taken = candidates[middle];
          piece = std::move(candidate);
          pieceSize = candidateSize;
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      if (taken == 0) {
        if (x_ > edges_[edge_].X) {
          NewLine(height);
          continue;
        }
        // No break fits at the start of a line: the whole word, as wide as it is (the probe is
        // wider than the line already, and a measuring layout ends at a piece too wide).
        taken = word.Text.size();
        piece = word.Text;
        pieceSize = options_.Measure || probe.Whole ? probe.Size : canvas_.MeasureText(piece);
      }
      height = std::max(height, pieceSize.cy);
      if (!Draw(piece, pieceSize)) return false;
      word.Text.erase(0, taken);
      std::vector<std::size_t> marks;
      for (std::size_t m : word.Marks)
        if (m > taken) marks.push_back(m - taken);
      word.Marks = std::move(marks);
      Advance(pieceSize.cx, height);
      if (word.Text.empty()) {
        if (word.Forced) NewLine(height);
        return true;
      }
    }
  }

  // Draws Piece unless measuring and checks that it fits. False when a measuring layout can stop:
  // a piece that does not fit decides its result.
  bool Draw(const std::string& piece, const TSize& size) {
    if (!options_.Measure && !piece.empty()) {
      if (options_.Outline) {
        canvas_.DrawText(x_ - 1, y_, piece, 0xFFFFFFFF);
        canvas_.DrawText(x_ + 1, y_, piece, 0xFFFFFFFF);
        canvas_.DrawText(x_, y_ - 1, piece, 0xFFFFFFFF);
        canvas_.DrawText(x_, y_ + 1, piece, 0xFFFFFFFF);
      }
      canvas_.DrawText(x_, y_, piece, color_);
    }
    // The layout fits only when every piece does: a word cut at the cell's edge makes the caller
    // try a smaller font, however well the pieces after it fit.
    fits_ = fits_ && right_.X - x_ >= size.cx && right_.Bottom - y_ >= size.cy;
    return fits_ || !options_.Measure;
  }

  void Advance(std::int32_t width, std::int32_t height) {
    x_ += width + blank_;
    if (x_ > right_.X) NewLine(height);
  }

  void NewLine(std::int32_t height) {
    y_ += height;
    hasEdge_ = false;
    for (std::size_t e = 0; e + 1 < edges_.size(); ++e) {
      if (edges_[e].Top <= y_ && y_ <= edges_[e].Bottom) {
        edge_ = e;
        x_ = edges_[e].X;
        hasEdge_ = true;
        return;
      }
    }
  }

  TCellTextCanvas& canvas_;
  const TColor32 color_;
  const TCellTextOptions& options_;
  const TTextEdgeList& edges_;
  const TTextEdge right_;
  std::int32_t blank_ = 0, lineHeight_ = 0, x_ = 0, y_ = 0;
  std::size_t edge_ = 0;
  bool hasEdge_ = true;
  bool fits_ = true;
};

}  // namespace

bool LayoutCellText(TCellTextCanvas& canvas, TColor32 color, const std::string& text,
                    const TCellTextOptions& options, const TTextEdgeList& edges) {
  if (edges.size() < 2) return true;
  return TCellTextLayout(canvas, color, options, edges).Run(text);
}

bool FitCellText(TCellTextCanvas& canvas, TColor32 color, const std::string& text, bool outline, const TRect& cell,
                 const TRect& header, std::int32_t language) {
  color |= 0xFF000000;
  auto attempt = [&](const TTextEdgeList& edges, bool anywhere) {
    TCellTextOptions options;
    options.Measure = true;
    options.BreakAnywhere = anywhere;
    options.Outline = outline;
    options.Language = language;
    if (!LayoutCellText(canvas, color, text, options, edges)) return false;
    options.Measure = false;
    LayoutCellText(canvas, color, text, options, edges);
    return true;
  };
  for (;;) {
    const std::int32_t blank = canvas.MeasureText(" ").cx;
    const TTextEdgeList below = EdgesBelowHeader(cell, header, blank);
    const TTextEdgeList beside = EdgesBesideAndBelowHeader(cell, header, blank);
    if (attempt(below, false) || attempt(beside, false) || attempt(beside, true)) return true;
    const std::int32_t height = canvas.GetFontHeight();
    if (height == 0) return false;
    canvas.SetFontHeight(height < 0 ? height + 1 : height - 1);
  }
}

TSize TBitmapCellTextCanvas::MeasureText(const std::string& text) { return target_.TextExtent(text); }

void TBitmapCellTextCanvas::DrawText(std::int32_t x, std::int32_t y, const std::string& text, TColor32 color) {
  target_.RenderText(x, y, text, 0, color);
}

std::int32_t TBitmapCellTextCanvas::GetFontHeight() {
  Ref<IFont> font;
  target_.GetFont(font);
  return font ? font->GetHeight() : 0;
}

void TBitmapCellTextCanvas::SetFontHeight(std::int32_t height) {
  Ref<IFont> font;
  target_.GetFont(font);
  if (font) font->SetHeight(height);
}

std::vector<TColor32> CalendarEventColors(const TCalendarEventTreeList& trees, TDateTime date,
                                          TCalendarEventItem** first) {
  std::vector<TColor32> colors;
  if (first) *first = nullptr;
  for (const Ref<TCalendarEventTree>& tree : trees.Trees) {
    if (!tree) continue;
    TCalendarEventItem* event = FirstEventOfDay(*tree, date);
    if (!event) continue;
    if (first && !*first) *first = event;
    const TCalendarEventTreeStyle* style = tree->StyleOf(*event);
    if (style && style->Enabled) colors.push_back(style->Color);
  }
  return colors;
}

std::string CalendarEventText(const TCalendarEventTree& collected, TDateTime date, bool& outline) {
  std::string text;
  outline = false;
  bool firstEvent = true;
  for (TCalendarEventItem* event : collected.Events()) {
    const bool isFirst = firstEvent;
    firstEvent = false;
    if (!event->Properties().Visible) continue;
    if (!isFirst) text += ' ';
    std::string display;
    event->GetDisplayText(display, date);
    text += display;
    if (event->Properties().UsePicture) outline = true;
  }
  if (text.size() > 1 && text[0] == ' ') text.erase(0, 1);
  return text;
}

void PaintCalendarHighlight(IBitmap32& target, const TRect& rect, TColor32 fillColor, std::int32_t framePixels,
                            TColor32 frameColor) {
  if (AlphaComponent(fillColor) != 0) target.FillRectTS(rect, fillColor);
  for (std::int32_t i = 0; i < framePixels; ++i) {
    const TRect frame{rect.Left + i, rect.Top + i, rect.Right - i, rect.Bottom - i};
    if (frame.IsEmpty()) break;
    target.FrameRectTS(frame, frameColor);
  }
}

}  // namespace ost
