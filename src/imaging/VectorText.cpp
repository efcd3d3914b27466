/*
 * Turns a UTF-8 text into one outline polygon per character, lays the characters out in lines and
 * draws them into a bitmap. SetText calls BuildCharVectors, which makes each character through
 * CreateCharVector from the cached glyph source. DrawTo then lays the text out through Layout,
 * once until laidOut_ is cleared, and draws each visible character with DrawChar under the matrix
 * from GetCharMatrix. DrawChar either transforms a fresh copy of the saved outline and fills it by
 * draw style, or, once BuildCharBitmaps has rendered that code into charBitmaps_, blits the cached
 * bitmap. When Scale is not 1, metrics are read twice: at the scaled height for outlines and at
 * the font height for layout.
 */
#include "imaging/VectorText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "persistence/PluginStreaming.h"
#include "imaging/ColorTools.h"
#include "imaging/bitmap/Blend.h"
#include "imaging/bitmap/Polygons.h"
#include "imaging/bitmap/Resamplers.h"
#include "imaging/bitmap/Transforms.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Encoding.h"

namespace ost {
namespace {

// Outlines with y pointing down and the baseline at y = 0.
constexpr MAT2 kFlipY{FixedOne, 0, 0, -FixedOne};

// The wrap width when Scale makes it meaningless: no wrapping.
constexpr float kNoWrap = 3.4e38f;

// The font height times the scale, rounded to whole units: height 20 at scale 1.5 gives 30.
std::int32_t ScaledHeight(std::int32_t height, float scale) {
  return static_cast<std::int32_t>(Round(static_cast<double>(height) * scale));
}

// Scales the colour's own alpha by alpha / 255 and floors it. A colour alpha of 200 with alpha 128
// gives floor(100.39) = 100; RGB is kept.
TColor32 WithAlpha(TColor32 color, std::uint8_t alpha) {
  const auto a = static_cast<std::uint32_t>(std::floor(alpha / 255.0 * (color >> 24)));
  return (color & 0x00FFFFFFu) | (std::min<std::uint32_t>(255, a) << 24);
}

// True when the 2x2 part is the identity, so the matrix only moves; the translation entries are
// not looked at.
bool IsPureTranslation(const TFloatMatrix& m) {
  return m[0][0] == 1 && m[1][1] == 1 && m[0][1] == 0 && m[1][0] == 0;
}

TFixed FloatToFixedClamped(float v) {
  const double c = std::clamp(static_cast<double>(v), -32768.0, 32767.0);
  return static_cast<TFixed>(std::lround(c * FixedOne));
}

// Blends a cached character onto the bitmap in the calling thread: a character is far too small to
// be worth handing rows to the worker pool, as the general transfer does.
void BlendCharBitmap(TBitmap32& dst, int x, int y, const TBitmap32& src) {
  // Only the part of the character inside the clip rectangle is blended; a character wholly
  // outside returns without marking anything changed.
  const TRect& clip = dst.ClipRect();
  const int left = std::max(x, clip.Left), top = std::max(y, clip.Top);
  const int right = std::min(x + src.Width(), clip.Right), bottom = std::min(y + src.Height(), clip.Bottom);
  if (left >= right || top >= bottom) return;
  const TColor32 alpha = src.MasterAlpha();
  // Both line blenders follow the source's combine mode; the Ex form also weighs each pixel by the
  // master alpha.
  const TBlendLine line = GPixel.BlendLineOf[src.CombineMode()];
  const TBlendLineEx lineEx = GPixel.BlendLineExOf[src.CombineMode()];
  for (int row = top; row < bottom; ++row) {
    const TColor32* from = src.PixelPtr(left - x, row - y);
    TColor32* to = dst.PixelPtr(left, row);
    // A master alpha of 255 blends the plain way; anything lower goes through the weighted
    // blender.
    if (alpha > 254)
      line(from, to, right - left);
    else
      lineEx(from, to, right - left, alpha);
  }
  // Only the blended rectangle is reported as changed, not the whole bitmap.
  dst.Changed({left, top, right, bottom});
}

}  // namespace

// Each call of the factory makes a new FreeType-backed source for the given font description.
TGlyphSourceFactory DefaultGlyphSourceFactory() {
  return [](const TFontDescription& font) -> std::unique_ptr<TCustomGlyphSource> {
    return std::make_unique<TGlyphSource>(font);
  };
}

// Arial at size 16 until the caller sets another font.
TVectorText::TVectorText(TGlyphSourceFactory glyphSources) : glyphSourceFactory_(std::move(glyphSources)) {
  font_.Name = "Arial";
  font_.SetSize(16);
}

TVectorText::~TVectorText() { ClearChars(); }

// Keeps one glyph source and remakes it only when the name, bold or italic flag changes. The size
// is not compared because every user calls SetHeight before reading glyphs.
TCustomGlyphSource& TVectorText::GlyphSource() {
  const TFontDescription wanted = font_.Description();
  if (!glyphSource_ || wanted.Name != glyphSourceFont_.Name || wanted.Bold != glyphSourceFont_.Bold ||
      wanted.Italic != glyphSourceFont_.Italic) {
    glyphSource_ = glyphSourceFactory_(wanted);
    glyphSourceFont_ = wanted;
  }
  return *glyphSource_;
}

// Path placement needs one of the two path modes, a path, and at least two keys on it;
// pmPlainIgnorePath and pmPlain always draw plainly.
bool TVectorText::OnPath() const {
  return (PathMode == pmPathUpright || PathMode == pmPathTurned) && Path != nullptr && Path->GetKeyCount() > 1;
}

// ---- settings

void TVectorText::SetFont(const TFont& font) {
  // The text metrics are refreshed at once; the characters are not rebuilt until the text is set
  // or BuildCharVectors runs.
  font_.Assign(font);
  UpdateTextMetrics();
}

void TVectorText::SetFontName(const std::string& name) { font_.Name = name; }

void TVectorText::SetFontSize(std::int32_t points) { font_.SetSize(points); }

void TVectorText::SetText(const std::string& text) {
  // The same text with characters already built is a no-op, so repeated sets keep the layout and
  // the character cache.
  if (text == text_ && !chars_.empty()) return;
  text_ = text;
  laidOut_ = false;
  bounds_ = {};
  BuildCharVectors();
}

void TVectorText::ClearChars() {
  chars_.clear();
  charBitmaps_.clear();
}

float TVectorText::GetMaxCharHeight() const {
  float h = 0;
  for (const auto& c : chars_)
    if (c->Polygon) h = std::max(h, c->Bottom - c->Top);
  return h;
}

float TVectorText::GetTotalAdvance() const {
  float sum = 0;
  for (const auto& c : chars_) sum += c->ScaledMetrics.gmCellIncX;
  return sum;
}

// ---- characters

void TVectorText::BuildCharVectors() {
  // Each code unit becomes one character: "a\r\nb" gives three, a, a line break and b, and
  // lineCount_ counts the breaks until Layout replaces it with the real line count.
  chars_.clear();
  lineCount_ = 0;
  for (char16_t code : Utf8ToUtf16(text_)) {
    // A bare LF is dropped; only CR starts a new line, so CR LF makes exactly one break.
    if (code == u'\n') continue;
    if (code == u'\r') {
      chars_.push_back(std::make_unique<TCharVector>(ckLineBreak));
      chars_.back()->Code = code;
      ++lineCount_;
      continue;
    }
    // Space and hyphen are told apart for word wrapping; every other code unit, tab included, is
    // an ordinary glyph.
    const std::uint8_t kind = code == u' ' ? ckSpace : code == u'-' ? ckHyphen : ckGlyph;
    chars_.push_back(CreateCharVector(code, kind));
  }
}

// Builds the outline at the scaled height and the advance at the unscaled height, so the outline
// matches the drawn size while layout works in font units.
std::unique_ptr<TCharVector> TVectorText::CreateCharVector(std::uint16_t code, std::uint8_t kind) {
  auto c = std::make_unique<TCharVector>(kind);
  c->Code = code;
  c->Polygon = std::make_unique<TVectorTextPolygon32>();
  TCustomGlyphSource& glyphs = GlyphSource();
  glyphs.SetHeight(ScaledHeight(font_.Height(), scale_));

  GLYPHMETRICS gm;
  // The first call with no buffer returns only the outline size in bytes; the second call fills a
  // buffer of that size.
  const std::uint32_t size = glyphs.GetGlyphOutlineW(code, GGO_NATIVE | GGO_UNHINTED, gm, 0, nullptr, kFlipY);
  // A size of 0, as for a space, keeps the metrics from the first call but no outline; only
  // GDI_ERROR zeroes the metrics.
  if (size != GDI_ERROR && size > 0) {
    outlineBuffer_.resize(size);
    if (glyphs.GetGlyphOutlineW(code, GGO_NATIVE | GGO_UNHINTED, gm, size, outlineBuffer_.data(), kFlipY) !=
            GDI_ERROR &&
        size >= kPolygonHeaderSize) {
      TTPOLYGONHEADER header;
      std::memcpy(&header, outlineBuffer_.data(), sizeof header);
      // Only an outline that starts with a TrueType polygon header is converted.
      if (header.dwType == TT_POLYGON_TYPE) {
        try {
          GlyphOutlineToPolygon(*c->Polygon, outlineBuffer_.data(), size, kGlyphClipRect, gm, 0, 0,
                                kGlyphTolerance);
        } catch (const Exception&) {
          c->Polygon->Clear();  // a damaged outline draws nothing, like a missing one
        }
      }
    }
  } else if (size == GDI_ERROR) {
    gm = {};
  }
  // Taken after the outline calls, so these are the metrics at the scaled height.
  c->ScaledMetrics = gm;

  // Bounds of the outline. A character without one (space, tab, no-break space) gets an empty box at
  // the pen position, so it neither widens a line nor shifts an aligned line.
  TFixed minX = std::numeric_limits<TFixed>::max(), minY = minX;
  TFixed maxX = -std::numeric_limits<TFixed>::max(), maxY = maxX;
  bool any = false;
  for (const auto& contour : c->Polygon->Points)
    for (const TFixedPoint& p : contour) {
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
      any = true;
    }
  if (any) {
    // Points are 16.16 fixed, so dividing by 65536 gives pixels: a maximum X of 655360 becomes
    // Right 10.
    c->Left = static_cast<float>(minX / 65536.0);
    c->Top = static_cast<float>(minY / 65536.0);
    c->Right = static_cast<float>(maxX / 65536.0);
    c->Bottom = static_cast<float>(maxY / 65536.0);
  }
  // At scale 2, a 20-pixel-wide outline has UnscaledWidth 10; a scale of 0 gives 0 instead of
  // dividing by zero.
  c->UnscaledWidth = scale_ != 0 ? (c->Right - c->Left) / scale_ : 0;
  c->UnscaledHeight = scale_ != 0 ? (c->Bottom - c->Top) / scale_ : 0;
  c->SavedPoints = c->Polygon->Points;

  // Only the metrics are needed at the font height, so GGO_METRICS is asked for and the outline is
  // not built again.
  if (scale_ != 1) {
    glyphs.SetHeight(font_.Height());
    GLYPHMETRICS unscaled;
    if (glyphs.GetGlyphOutlineW(code, GGO_METRICS | GGO_UNHINTED, unscaled, 0, nullptr, kFlipY) == GDI_ERROR)
      unscaled = {};
    c->UnscaledMetrics = unscaled;
  } else {
    c->UnscaledMetrics = gm;
  }
  return c;
}

// Scaled metrics size the drawing, unscaled ones drive Layout; at scale 1 the second read is
// skipped and both are the same.
void TVectorText::UpdateTextMetrics() {
  TCustomGlyphSource& glyphs = GlyphSource();
  glyphs.SetHeight(ScaledHeight(font_.Height(), scale_));
  scaledMetrics_ = {};
  glyphs.GetTextMetricsW(scaledMetrics_);
  if (scale_ != 1) {
    glyphs.SetHeight(font_.Height());
    unscaledMetrics_ = {};
    glyphs.GetTextMetricsW(unscaledMetrics_);
  } else {
    unscaledMetrics_ = scaledMetrics_;
  }
}

// ---- layout

float TVectorText::RightEdge(const TCharVector& c) const {
  // The outline's right edge in unscaled units plus any positive glyph origin. Right 12 at scale 2
  // with origin X 1 gives 6 + 1 = 7.
  return c.Right / scale_ + static_cast<float>(std::max<std::int32_t>(c.UnscaledMetrics.gmptGlyphOrigin.X, 0));
}

TFloatRect TVectorText::Layout(float wrapWidth) {
  UpdateTextMetrics();
  // The caller's width is in scaled pixels; layout runs in font units, so 200 at scale 2 becomes
  // 100. FixedWrapWidth replaces it, and scale 0 turns wrapping off in effect.
  if (scale_ != 1) {
    if (FixedWrapWidth != 0)
      wrapWidth = FixedWrapWidth;
    else
      wrapWidth = scale_ != 0 ? wrapWidth / scale_ : kNoWrap;
  }
  // A width of 0 means no wrapping at all, only explicit line breaks.
  const bool wrapping = wrapWidth != 0;
  const float lineHeight = static_cast<float>(unscaledMetrics_.tmHeight);
  // The right edge of the outline, where the scale is unusable: the character is not measured.
  const auto rightEdge = [&](const TCharVector& c) { return scale_ != 0 ? RightEdge(c) : 0.0f; };

  // lineStarts_ holds the first index of every line and, after the loop, the count as an end
  // marker, so line k spans lineStarts_[k] to lineStarts_[k + 1] - 1.
  lineStarts_.assign(1, 0);
  float x = 0, y = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
  bool atLineStart = true, wordPending = false;
  // Nothing visible on the line yet: breaking there would only push an empty line, so a glyph wider
  // than the line takes a line of its own instead.
  bool lineEmpty = true;
  std::uint8_t previousKind = ckGlyph;
  const int count = static_cast<int>(chars_.size());

  // Starts a new line at character i. A space that would open the new line is hidden, so it takes
  // no room and is not drawn.
  const auto breakBefore = [&](int i) {
    lineStarts_.push_back(i);
    chars_[static_cast<std::size_t>(i)]->X = 0;
    x = 0;
    y += lineHeight;
    lineEmpty = true;
    if (chars_[static_cast<std::size_t>(i)]->Kind == ckSpace) chars_[static_cast<std::size_t>(i)]->Visible = false;
  };

  for (int i = 0; i < count; ++i) {
    TCharVector& c = *chars_[static_cast<std::size_t>(i)];
    c.Visible = true;
    if (c.Kind == ckLineBreak) {
      lineStarts_.push_back(i);
      x = 0;
      y += lineHeight;
      wordPending = false;
      atLineStart = true;
      lineEmpty = true;
      c.Visible = false;
    } else if (wrapping) {
      // A word starts at a space or at the character after a hyphen, so a hyphenated word may
      // break after its hyphen.
      if (c.Kind == ckSpace || previousKind == ckHyphen) wordPending = true;
      if (wordPending) {
        // The start of a word: does it fit on this line as a whole?
        wordPending = false;
        atLineStart = true;
        // Walks from i over the following glyphs, adding advances, and breaks before i as soon as
        // one would pass the width. Width 100, x 80: space edge 0 + 80 + 1 fits, w 85; glyph edge
        // 10 + 85 + 1 = 96 fits, w 96; next glyph 10 + 96 + 1 = 107 breaks before the space.
        float w = x;
        int j = i;
        while (!lineEmpty) {
          const TCharVector& cj = *chars_[static_cast<std::size_t>(j)];
          if (rightEdge(cj) + w + 1 > wrapWidth) {
            breakBefore(i);
            break;
          }
          w += cj.UnscaledMetrics.gmCellIncX;
          ++j;
          if (j >= count || chars_[static_cast<std::size_t>(j)]->Kind != ckGlyph) break;
        }
      } else if (!lineEmpty && rightEdge(c) + x + 1 > wrapWidth) {
        breakBefore(i);  // inside a word wider than the line: break between characters
      }
    }
    if (c.Visible) {
      // At the start of a line, or of a word when wrapping, a glyph reaching left of its pen is
      // moved right by that overhang: an origin X of -2 moves x to 2.
      if (atLineStart && c.UnscaledMetrics.gmptGlyphOrigin.X < 0) x -= static_cast<float>(c.UnscaledMetrics.gmptGlyphOrigin.X);
      c.X = x;
      c.Y = y;
      // The bounds grow by one unit past the right edge and the line's bottom; left and top start
      // at 0 and become at most -1.
      right = std::max(right, x + rightEdge(c) + 1);
      bottom = std::max(bottom, y + lineHeight + 1);
      left = std::min(left, x - 1);
      top = std::min(top, y - 1);
      x += c.UnscaledMetrics.gmCellIncX;
      atLineStart = false;
      lineEmpty = false;
    }
    previousKind = c.Kind;
  }
  // With no characters lineStarts_ stays {0}, which makes zero lines below.
  if (count > 0) lineStarts_.push_back(count);

  if (alignment_ == vaRight || alignment_ == vaCenter) {
    float smallestShift = std::numeric_limits<float>::max();
    for (std::size_t k = 0; k + 1 < lineStarts_.size(); ++k) {
      float lineEnd = 0;
      // The line end is the right edge of its last glyph or hyphen, so trailing spaces do not
      // count. A line with only spaces or a break has end 0.
      for (int i = lineStarts_[k + 1] - 1; i >= lineStarts_[k]; --i) {
        const TCharVector& c = *chars_[static_cast<std::size_t>(i)];
        if (c.Kind == ckGlyph || c.Kind == ckHyphen) {
          lineEnd = rightEdge(c) + c.X;
          break;
        }
      }
      // Wrap width 100 with a line end of 60 shifts that line by 40 for right alignment and by 20
      // for centring.
      const float shift = alignment_ == vaRight ? wrapWidth - lineEnd : (wrapWidth - lineEnd) * 0.5f;
      for (int i = lineStarts_[k]; i < lineStarts_[k + 1]; ++i) chars_[static_cast<std::size_t>(i)]->X += shift;
      smallestShift = std::min(smallestShift, shift);
    }
    // The bounds move by the smallest shift, that of the longest line, so their left side covers
    // it.
    if (lineStarts_.size() > 1) {
      left += smallestShift;
      right += smallestShift;
    }
  }

  // All positions so far are in font units; only here do they become scaled pixels.
  if (scale_ != 1)
    for (auto& c : chars_) {
      c->X *= scale_;
      c->Y *= scale_;
    }

  // Per line, the first character's X and the last one's X plus right edge; the max with 0 keeps
  // the index valid.
  const std::size_t lines = lineStarts_.size() - 1;
  lineLefts_.assign(lines, 0);
  lineRights_.assign(lines, 0);
  for (std::size_t k = 0; k < lines; ++k) {
    const TCharVector& first = *chars_[static_cast<std::size_t>(lineStarts_[k])];
    const TCharVector& last = *chars_[static_cast<std::size_t>(std::max(lineStarts_[k + 1] - 1, 0))];
    lineLefts_[k] = first.X;
    lineRights_[k] = rightEdge(last) + last.X;
  }
  lineCount_ = static_cast<std::int32_t>(lines);
  // The bounds were gathered in font units and are scaled to pixels for the caller.
  return {left * scale_, top * scale_, right * scale_, bottom * scale_};
}

// ---- drawing

std::unique_ptr<TRectList> TVectorText::DrawToRect(const TFloatRect& r, TBitmap32* bitmap, bool boundsOnly) {
  TargetBitmap = bitmap;
  // Rectangles are inclusive, so Left 10 and Right 109 give a wrap width of 100.
  return DrawTo(bitmap, boundsOnly, r.Left, r.Top, r.Right - r.Left + 1);
}

std::unique_ptr<TRectList> TVectorText::DrawTo(TBitmap32* bitmap, bool boundsOnly, float x, float y,
                                               float wrapWidth) {
  auto rects = std::make_unique<TRectList>();
  if (!laidOut_) {
    // Room for the outline and the shadow, which reach past the glyphs. A width of 0 (no wrapping)
    // stays 0: reduced, it would wrap before every character.
    if (wrapWidth > 0) {
      if (drawStyle_ == dsFillAndOutline || drawStyle_ == dsFillAndEmboss)
        wrapWidth -= 1;
      else if (drawStyle_ == dsShadowAndFill)
        wrapWidth -= 2;
    }
    bounds_ = Layout(wrapWidth);
    laidOut_ = true;
  }
  // Answers one rectangle, rounded outwards to whole pixels, or none for an empty text, and draws
  // nothing.
  if (boundsOnly || bitmap == nullptr) {
    if (!chars_.empty())
      rects->Add({static_cast<std::int32_t>(std::floor(bounds_.Left)), static_cast<std::int32_t>(std::floor(bounds_.Top)),
                  static_cast<std::int32_t>(std::ceil(bounds_.Right)),
                  static_cast<std::int32_t>(std::ceil(bounds_.Bottom))});
    return rects;
  }
  for (int i = 0; i < static_cast<int>(chars_.size()); ++i) {
    TCharVector& c = *chars_[static_cast<std::size_t>(i)];
    if (!c.Visible) continue;
    TFloatMatrix m;
    // Pivot 0, no angle and scale 1 reduce the matrix to a move to the character's position, the
    // optional Matrix and then (x, y).
    GetCharMatrix(c, 0, x, y, 0, 0, 1, 1, 0, i, m);
    TRect r;
    DrawChar(*bitmap, c, r, false, MasterAlpha, m);
    rects->Add(r);
  }
  return rects;
}

void TVectorText::GetCharMatrix(const TCharVector& c, std::uint8_t pivotKind, float x, float y, float offsetX,
                                float offsetY, float scaleX, float scaleY, float angle, int index, TFloatMatrix& m) {
  // Steps are added in order: rotation about the pivot, scaling, move to the character's position,
  // the optional Matrix and finally the draw origin.
  m = IdentityMatrix;
  const bool onPath = OnPath();
  if (angle != 0) {
    float px, py;
    // Pivot 9 keeps state: index 0 must come first so later characters measure their line offset
    // from its Y.
    if (pivotKind == 9) {
      // Later lines lie lower than the first character: their pivot moves up by that distance, so the
      // whole text turns about the centre of its bounds.
      if (index == 0) firstCharY_ = c.Y;
      px = (bounds_.Right - bounds_.Left) / 2 - c.X;
      py = (bounds_.Bottom - bounds_.Top) / 2;
      if (index != 0 && scaleY > 0) py -= (c.Y - firstCharY_) / scaleY;
      if (scaleX != 1) px /= scaleX;
      if (scaleY != 1) py /= scaleY;
    } else {
      // Kinds 0 to 8 pick a point of the outline box: 5 top-left, 6 top-right, 7 bottom-left, 8
      // bottom-right, 1 to 4 the middles of the left, right, top and bottom sides, 0 the centre.
      switch (pivotKind) {
        case 1: case 5: case 7: px = c.Left; break;
        case 2: case 6: case 8: px = c.Right; break;
        default: px = (c.Left + c.Right) / 2; break;
      }
      switch (pivotKind) {
        case 3: case 5: case 6: py = c.Top; break;
        case 4: case 7: case 8: py = c.Bottom; break;
        default: py = (c.Top + c.Bottom) / 2; break;
      }
    }
    // On a path the pivot is moved to the origin and the glyph is lifted by the ascent less the
    // font size before rotating about the origin.
    if (onPath) {
      MatrixTranslate(m, -px, static_cast<float>(unscaledMetrics_.tmAscent - font_.Size()) * scale_);
      MatrixRotate(m, 0, 0, angle);
    } else {
      MatrixRotate(m, px, py, angle);
    }
  }
  // On a path scaling acts about the origin; otherwise about the centre of the outline box.
  if (scaleX != 1 || scaleY != 1) {
    if (onPath) {
      MatrixScale(m, scaleX, scaleY);
    } else {
      const float cx = (c.Left + c.Right) / 2, cy = (c.Top + c.Bottom) / 2;
      MatrixTranslate(m, -cx, -cy);
      MatrixScale(m, scaleX, scaleY);
      MatrixTranslate(m, cx, cy);
    }
  }
  MatrixTranslate(m, offsetX + c.X, offsetY + c.Y);
  // Matrix is applied between a shift by the ascent and its undoing, so it does not act about the
  // cell's top-left corner; on a path the ascent is scaled too.
  if (UseMatrix) {
    const float s = onPath ? scale_ : 1;
    const float ascent = static_cast<float>(scaledMetrics_.tmAscent) * s;
    MatrixTranslate(m, 0, ascent);
    m = Mult(Matrix, m);
    MatrixTranslate(m, 0, -ascent);
  }
  // Added last, so the draw origin is never rotated, scaled or touched by Matrix.
  MatrixTranslate(m, x, y);
}

// A linear search by code; the cache holds at most one entry per code, so repeated letters share
// one bitmap.
TCharBitmap* TVectorText::FindCharBitmap(std::uint16_t code) {
  for (TCharBitmap& entry : charBitmaps_)
    if (entry.Code == code) return &entry;
  return nullptr;
}

void TVectorText::DrawChar(TBitmap32& bitmap, TCharVector& c, TRect& r, bool prerender, std::uint8_t alpha,
                           const TFloatMatrix& m) {
  // A line break has no polygon: the touched rectangle is empty and nothing is drawn.
  if (!c.Polygon) {  // a line break has nothing to draw
    r = {};
    return;
  }
  const float ascent = static_cast<float>(scaledMetrics_.tmAscent);
  // A cached bitmap holds the character already styled, so it is only placed; its offsets undo the
  // margin and origin shift it was rendered with.
  if (TCharBitmap* cached = FindCharBitmap(c.Code); cached && cached->Bitmap) {
    TAffineTransformation t;
    if (OnPath()) {
      t.Translate(0, static_cast<float>(Round(cached->OffsetY)) - ascent);
      t.Matrix = Mult(m, t.Matrix);
    } else {
      t.Translate(cached->OffsetX, cached->OffsetY - ascent);
      t.Matrix = Mult(m, t.Matrix);
      t.Translate(-cached->OffsetX, -(cached->OffsetY - ascent));
      t.Translate(cached->OffsetX, cached->OffsetY);
    }
    // With a pure translation and SnapToPixels the move is rounded, so the blit lands on whole
    // pixels without resampling.
    const bool translation = IsPureTranslation(t.Matrix);
    if (SnapToPixels && translation) {
      t.Matrix[2][0] = std::round(t.Matrix[2][0]);
      t.Matrix[2][1] = std::round(t.Matrix[2][1]);
    }
    TBitmap32& src = *cached->Bitmap;
    t.SrcRect = {0, 0, static_cast<float>(src.Width()), static_cast<float>(src.Height())};
    // The rectangle of the outline where the cached bitmap puts it: the same one the outline path
    // reports, whether or not a character comes from the cache.
    const TFloatRect outline{c.Left - cached->OffsetX, c.Top - cached->OffsetY + ascent, c.Right - cached->OffsetX,
                             c.Bottom - cached->OffsetY + ascent};
    r = TransformFloatRectOutward(outline, t.Matrix);
    src.SetMasterAlpha(alpha);
    // A pure move blends row by row at the transformed top-left; any rotation or scale goes
    // through the general transform with the bitmap's resampler.
    if (translation) {
      const TRect at = t.GetTransformedBounds();
      BlendCharBitmap(bitmap, at.Left, at.Top, src);
    } else {
      Transform(bitmap, src, t);
    }
  } else {
    TFloatMatrix t = m;
    // Outlines are relative to the baseline while positions are a cell's top-left, so the ascent
    // moves the baseline down into the cell; on a path this is left to the matrix unless
    // prerendering.
    if (prerender || !OnPath()) MatrixTranslate(t, 0, ascent);
    r = TransformFloatRectOutward(c.GetBounds(), t);
    TVectorTextPolygon32& polygon = *c.Polygon;
    // Each draw starts from the saved outline, so the transform is never applied twice.
    polygon.Points = c.SavedPoints;
    for (auto& contour : polygon.Points)
      for (TFixedPoint& p : contour) {
        // Each 16.16 point is turned to pixels, transformed and turned back, clamped to the fixed
        // range.
        const TFloatPoint f = TransformPoint(t, static_cast<float>(p.X / 65536.0), static_cast<float>(p.Y / 65536.0));
        p = {FloatToFixedClamped(f.X), FloatToFixedClamped(f.Y)};
      }
    polygon.Antialiased = Antialiased;
    const TColor32 fill = WithAlpha(FillColor, alpha);
    const TColor32 outline = WithAlpha(OutlineColor, alpha);
    const auto fillWith = [&](TColor32 color) {
      PolyPolygonXS(bitmap, polygon.Points, color, polygon.FillMode, polygon.Antialiased);
    };
    const auto offset = [&](TFixed dx, TFixed dy) {
      for (auto& contour : polygon.Points)
        for (TFixedPoint& p : contour) p = {p.X + dx, p.Y + dy};
    };
    switch (drawStyle_) {
      case dsFill:
        fillWith(fill);
        break;
      case dsFillAndOutline: {
        const auto edges = [&] {
          for (const auto& contour : polygon.Points)
            if (polygon.Antialiased)
              PolylineXS(bitmap, contour, outline, true);
            else
              PolylineXSNotAntialiased(bitmap, contour, outline, true);
        };
        // With a fully transparent colour the edges or fill are skipped. Antialiased edges get a
        // second pass one pixel up and left, and the points are moved back before filling.
        if ((outline >> 24) != 0) {
          edges();
          if (polygon.Antialiased) {
            offset(-FixedOne, -FixedOne);
            edges();
            offset(FixedOne, FixedOne);
          }
        }
        if ((fill >> 24) != 0) fillWith(fill);
        break;
      }
      case dsFillAndEmboss:
        fillWith(fill);
        // Emboss strength follows alpha: 255 gives 250, 128 gives floor(125.49) = 125; the angle
        // is -45.
        DrawEmbossedOutline(bitmap, polygon.Points, true, static_cast<int>(std::floor(alpha / 255.0 * 250)), -45);
        break;
      default:  // dsShadowAndFill: the shadow lies 2 pixels right of and below the text
        // The outline colour is filled at the character's own position first; the fill is then
        // drawn 2 pixels up and left of it.
        fillWith(outline);
        offset(-2 * FixedOne, -2 * FixedOne);
        fillWith(fill);
        break;
    }
    // The whole bitmap is marked changed here, unlike the cached path, which marks only its
    // rectangle.
    bitmap.Changed();
  }
  // Antialiased edges, the extra outline pass and the shadow reach past the outline, so the
  // rectangle is grown by 2 on every side.
  r = {r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2};
}

void TVectorText::BuildCharBitmaps() {
  UpdateTextMetrics();
  for (auto& cp : chars_) {
    TCharVector& c = *cp;
    // Line breaks and codes already cached are skipped. The cache is keyed only by code, so a
    // later change of style, colour or font shows only after ClearChars.
    if (!c.Polygon || FindCharBitmap(c.Code)) continue;
    TCharBitmap entry;
    entry.Code = c.Code;
    auto bmp = std::make_unique<TBitmap32>();
    bmp->SetDrawMode(dmBlend);
    bmp->SetCombineMode(cmMerge);
    SetBitmap32ResamplerIndex(*bmp, ResamplerIndex);
    const int w = static_cast<int>(std::ceil(c.Right - c.Left));
    const int h = static_cast<int>(std::ceil(c.Bottom - c.Top));
    // The margin leaves room for what reaches past the outline: 1 for fill and emboss, 2 for the
    // outline, 3 for the shadow. A width of 10.2 in the outline style gives 11 + 4 = 15 pixels.
    const int margin = drawStyle_ == dsFillAndOutline ? 2 : drawStyle_ == dsShadowAndFill ? 3 : 1;
    const int grow = margin == 1 ? 2 : 4;
    bmp->SetSize(std::max(w, 0) + grow, std::max(h, 0) + grow);
    const float ox = static_cast<float>(margin) - c.Left;
    // The ascent is taken off because DrawChar adds it when prerendering. Top -12, ascent 14,
    // margin 1 gives oy -1, so the top lands at -12 - 1 + 14 = 1, the margin.
    const float oy = static_cast<float>(margin) - c.Top - static_cast<float>(scaledMetrics_.tmAscent);
    bmp->Clear(0);
    TFloatMatrix m = IdentityMatrix;
    MatrixTranslate(m, ox, oy);
    TRect r;
    DrawChar(*bmp, c, r, true, 255, m);
    // The character is drawn with merge onto a cleared bitmap; later blits blend it onto the
    // target.
    bmp->SetCombineMode(cmBlend);
    // The negated offsets are stored so DrawChar can move the bitmap back over the character's
    // outline.
    entry.OffsetX = -ox;
    entry.OffsetY = -oy;
    entry.Bitmap = std::move(bmp);
    charBitmaps_.push_back(std::move(entry));
  }
}

// ---- stream

bool TVectorText::SaveToStream(IZirpStream& stream) {
  // The write order here must match the read order in LoadFromStream field by field.
  try {
    TWriteSubChunkScope chunk(stream);
    WriteFontToZirpStream(stream, TFontRecord{font_.Name, font_.Size(), font_.Color, font_.Style});
    stream.WriteWideString(text_);
    stream.WriteByte(drawStyle_);
    stream.WriteByte(alignment_);
    stream.WriteCardinal(FillColor);
    stream.WriteCardinal(OutlineColor);
    stream.WriteBoolean(Antialiased);
    // The chunk is closed only after every field is written; a throw leaves that to the scope.
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TVectorText::LoadFromStream(IZirpStream& stream) {
  // Every field is read into locals first, so a throw part way leaves the object as it was.
  try {
    TReadSubChunkScope chunk(stream);
    std::optional<TFontRecord> record;
    ReadFontFromZirpStream(stream, record);
    std::string text = stream.ReadWideString();
    const std::uint8_t drawStyle = stream.ReadByte();
    const std::uint8_t alignment = stream.ReadByte();
    const std::uint32_t fill = stream.ReadCardinal();
    const std::uint32_t outline = stream.ReadCardinal();
    const bool antialiased = stream.ReadBoolean();
    // Only a complete record changes the object.
    if (record) {
      TFont font;
      font.Name = record->Name;
      font.SetSize(record->Size);
      font.Color = record->Color;
      font.Style = record->Style;
      font_ = font;
    }
    // The old characters belong to the old text and font: a later SetText must build them anew.
    ClearChars();
    // The text is stored without building characters; the next SetText builds them because chars_
    // is now empty.
    text_ = std::move(text);
    drawStyle_ = drawStyle;
    alignment_ = alignment;
    FillColor = fill;
    OutlineColor = outline;
    Antialiased = antialiased;
    laidOut_ = false;
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

}  // namespace ost
