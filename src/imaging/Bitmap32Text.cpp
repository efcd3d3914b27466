/*
 * Lays out text with a font and answers either its size or the outlines of its characters.
 * SplitLines cuts the UTF-8 text into lines, and WrapLine breaks them further by word. LineWidth
 * and CellHeight measure the lines from the glyph source's metrics. MeasureText looks each size up
 * in a process-wide cache before it opens a glyph source. TextContours places each line in the box
 * by the alignment flags and turns each character's native outline into closed fixed-point
 * contours.
 */
#include "imaging/Bitmap32Text.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "imaging/GlyphOutline.h"
#include "platform/Encoding.h"
#include "platform/fonts/GlyphSource.h"

namespace ost {
namespace {

// One laid-out line. Width stays 0 after splitting and wrapping; TextContours fills it just before
// it aligns the line.
struct TLine {
  std::u16string Chars;
  int Width = 0;
};

// Outlines with y pointing down, as the bitmap's rows do.
constexpr MAT2 kFlipY{FixedOne, 0, 0, -FixedOne};

// After the loop gm still holds the metrics of the last character, which the overhang step reads.
// Example: advance 10, origin 2, black box 11 gives c = -3, so the line grows by 3 pixels.
int LineWidth(TGlyphSource& glyphs, const std::u16string& chars) {
  int width = 0;
  GLYPHMETRICS gm;
  for (char16_t c : chars) {
    glyphs.GetGlyphOutlineW(c, GGO_METRICS, gm, 0, nullptr, kFlipY);
    width += gm.gmCellIncX;
  }
  if (!chars.empty()) {
    // An italic last character may reach past its advance; keep its overhang inside the box.
    const int c = gm.gmCellIncX - (gm.gmptGlyphOrigin.X + static_cast<int>(gm.gmBlackBoxX));
    if (c < 0) width += -c;
  }
  return width;
}

// The advance of one character, without its overhang; WrapLine adds these up for blanks and words.
int CharAdvance(TGlyphSource& glyphs, char16_t c) {
  GLYPHMETRICS gm;
  glyphs.GetGlyphOutlineW(c, GGO_METRICS, gm, 0, nullptr, kFlipY);
  return gm.gmCellIncX;
}

// Breaks one line between words so that each part fits WrapWidth; blanks at a break are dropped.
void WrapLine(TGlyphSource& glyphs, const std::u16string& chars, int wrapWidth, std::vector<TLine>& out) {
  std::u16string current;
  int currentWidth = 0;
  std::size_t i = 0;
  while (i < chars.size()) {
    std::size_t blanksEnd = i;
    int blanksWidth = 0;
    while (blanksEnd < chars.size() && chars[blanksEnd] == u' ') blanksWidth += CharAdvance(glyphs, chars[blanksEnd++]);
    std::size_t wordEnd = blanksEnd;
    int wordWidth = 0;
    while (wordEnd < chars.size() && chars[wordEnd] != u' ') wordWidth += CharAdvance(glyphs, chars[wordEnd++]);
    // A break happens only when the line already holds something and a word follows. Example with
    // a blank of 5 and words "ab" and "cd" of 20 each: at a wrap width of 50 the total 20 + 5 + 20
    // = 45 fits, so the word is appended; at 40 it does not, so "ab" is emitted and "cd" starts
    // the next line. A first word wider than the box is appended whatever its width.
    if (!current.empty() && wordEnd > blanksEnd && currentWidth + blanksWidth + wordWidth > wrapWidth) {
      out.push_back({current, 0});
      // The new line starts at the word, so the blanks in front of it are dropped.
      current = chars.substr(blanksEnd, wordEnd - blanksEnd);
      currentWidth = wordWidth;
    } else {
      // Trailing blanks (wordEnd == blanksEnd) are appended here, so they stay on the last line.
      current += chars.substr(i, wordEnd - i);
      currentWidth += blanksWidth + wordWidth;
    }
    i = wordEnd;
  }
  out.push_back({current, 0});
}

std::vector<TLine> SplitLines(TGlyphSource& glyphs, const std::string& text, std::uint32_t flags, int wrapWidth) {
  // Starts with one line, so a text of only "\r" still yields one empty line.
  std::vector<TLine> lines(1);
  for (char16_t c : Utf8ToUtf16(text)) {
    if (c == u'\r') continue;
    if (c == u'\n' && !(flags & kDTSingleLine)) {
      lines.emplace_back();
      continue;
    }
    // Under kDTSingleLine a "\n" is kept as a blank, so the words on either side stay apart.
    lines.back().Chars.push_back(c == u'\n' ? u' ' : c);
  }
  if (!(flags & kDTWordBreak) || (flags & kDTSingleLine) || wrapWidth <= 0) return lines;
  std::vector<TLine> wrapped;
  for (const TLine& line : lines) WrapLine(glyphs, line.Chars, wrapWidth, wrapped);
  return wrapped;
}

int CellHeight(TGlyphSource& glyphs) {
  TEXTMETRICW tm;
  glyphs.GetTextMetricsW(tm);
  return tm.tmHeight;
}

// Sizes of texts measured before. A page measures the same words again and again (a grid's cells
// are laid out once to measure and once to draw, at every size its shrinking tries), and the size
// depends only on the font, the layout flags and the text. The store is shared by all threads and
// starts afresh when it is full.
class TMeasureCache {
 public:
  // The name's length prefix keeps a name from running into the following fields, and the '\0'
  // ends the layout part before the text. Example: "Arial", 12, bold, kDTWordBreak, width 200
  // gives "5:Arial,12,b-,16,200" followed by '\0' and the text.
  static std::string Key(const TFontDescription& font, const std::string& text, std::uint32_t flags, int wrapWidth) {
    // Only line breaking changes a size; the wrap width counts only where lines are wrapped.
    flags &= kDTSingleLine | kDTWordBreak;
    if (!(flags & kDTWordBreak) || (flags & kDTSingleLine) || wrapWidth <= 0) wrapWidth = 0;
    std::string key = std::to_string(font.Name.size()) + ':' + font.Name + ',';
    key += std::to_string(font.Height) + ',' + (font.Bold ? 'b' : '-') + (font.Italic ? 'i' : '-') + ',' +
           std::to_string(flags) + ',' + std::to_string(wrapWidth);
    key += '\0';
    key += text;
    return key;
  }

  bool Find(const std::string& key, TSize& size) {
    std::lock_guard guard(lock_);
    const auto it = sizes_.find(key);
    if (it == sizes_.end()) return false;
    size = it->second;
    return true;
  }

  void Add(std::string key, TSize size) {
    std::lock_guard guard(lock_);
    if (sizes_.size() >= kMaxEntries) sizes_.clear();
    // When another thread has added the same key in the meantime, emplace keeps the first size;
    // both sizes are equal.
    sizes_.emplace(std::move(key), size);
  }

 private:
  static constexpr std::size_t kMaxEntries = 8192;
  std::mutex lock_;
  std::unordered_map<std::string, TSize> sizes_;
};

// A function-local static: built on first use, and its construction is thread-safe under C++11
// rules.
TMeasureCache& MeasureCache() {
  static TMeasureCache cache;
  return cache;
}

}  // namespace

TSize MeasureText(const TFont& font, const std::string& text, std::uint32_t flags, int wrapWidth) {
  if (text.empty()) return {0, 0};
  const TFontDescription description = font.Description();
  std::string key = TMeasureCache::Key(description, text, flags, wrapWidth);
  TSize size;
  // The lookup comes before the glyph source is made, so a hit never opens the font.
  if (MeasureCache().Find(key, size)) return size;
  TGlyphSource glyphs(description);
  std::vector<TLine> lines = SplitLines(glyphs, text, flags, wrapWidth);
  int width = 0;
  for (TLine& line : lines) width = std::max(width, LineWidth(glyphs, line.Chars));
  // The height is the cell height times the line count: "a\nb" at a cell of 16 gives 32.
  size = {width, CellHeight(glyphs) * static_cast<int>(lines.size())};
  MeasureCache().Add(std::move(key), size);
  return size;
}

TTextContours TextContours(const TFont& font, const std::string& text, int boxWidth, int boxHeight,
                           std::uint32_t flags) {
  TTextContours contours;
  if (text.empty()) return contours;
  TGlyphSource glyphs(font.Description());
  TEXTMETRICW tm;
  glyphs.GetTextMetricsW(tm);
  std::vector<TLine> lines = SplitLines(glyphs, text, flags, boxWidth);
  // Example: two lines with a cell of 20 in a box 100 high start at top 30 under kDTVCenter and at
  // top 60 under kDTBottom. A block taller than the box makes top negative.
  const int blockHeight = tm.tmHeight * static_cast<int>(lines.size());
  int top = 0;
  if (flags & kDTBottom)
    top = boxHeight - blockHeight;
  else if (flags & kDTVCenter)
    top = (boxHeight - blockHeight) / 2;

  std::vector<std::uint8_t> buffer;
  TVectorTextPolygon32 polygon;
  for (TLine& line : lines) {
    line.Width = LineWidth(glyphs, line.Chars);
    int x = 0;
    if (flags & kDTRight)
      x = boxWidth - line.Width;
    else if (flags & kDTCenter)
      x = (boxWidth - line.Width) / 2;
    const TFixed baseline = ToFixed(top + tm.tmAscent);
    TFixed pen = ToFixed(x);
    for (char16_t c : line.Chars) {
      GLYPHMETRICS gm;
      // The call with no buffer only asks for the outline's size. A blank has no outline and
      // answers 0, so it takes the metrics branch and the pen still moves on.
      const std::uint32_t size = glyphs.GetGlyphOutlineW(c, GGO_NATIVE, gm, 0, nullptr, kFlipY);
      if (size != GDI_ERROR && size > 0) {
        buffer.resize(size);
        if (glyphs.GetGlyphOutlineW(c, GGO_NATIVE, gm, size, buffer.data(), kFlipY) != GDI_ERROR) {
          GlyphOutlineToPolygon(polygon, buffer.data(), size, kGlyphClipRect, gm, baseline, pen, FixedOne / 4);
          // A contour of two points or fewer encloses no area, so it is left out.
          for (auto& contour : polygon.Points)
            if (contour.size() > 2) contours.push_back(std::move(contour));
        }
      } else {
        glyphs.GetGlyphOutlineW(c, GGO_METRICS, gm, 0, nullptr, kFlipY);
      }
      pen += ToFixed(gm.gmCellIncX);
    }
    top += tm.tmHeight;
  }
  return contours;
}

}  // namespace ost
