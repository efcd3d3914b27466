// Vector text: a text turned into one outline polygon per character from the font's native glyph
// outlines, laid out into lines (line breaks, word wrapping, alignment) and drawn antialiased into a
// bitmap, character by character, under a per-character affine matrix.
//
// Layout works in unscaled units (the font at its own height) and multiplies positions by Scale at
// the end; outlines are built once per character at the scaled height and kept untransformed, so
// every draw transforms a fresh copy. A character's X and Y are the top-left of its line cell; its
// outline bounds (Left, Top, Right, Bottom) are relative to the pen on the baseline, y downwards.
//
// Stored form (SaveToStream): one sub-chunk holding the font record, the text (WideString), draw
// style and alignment (bytes), fill and outline colour (4 bytes each) and the antialiasing flag.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/FontImp.h"
#include "imaging/Geometry2D.h"
#include "imaging/GlyphOutline.h"
#include "imaging/RectTools.h"
#include "imaging/TimeToValue.h"
#include "imaging/bitmap/Bitmap32.h"
#include "persistence/ZirpStreamInt.h"
#include "platform/fonts/GlyphSource.h"

namespace ost {

// Character kinds.
inline constexpr std::uint8_t ckGlyph = 0, ckLineBreak = 1, ckHyphen = 2, ckSpace = 3;
// Draw styles.
inline constexpr std::uint8_t dsFill = 0, dsFillAndOutline = 1, dsFillAndEmboss = 2, dsShadowAndFill = 3;
// Alignments.
inline constexpr std::uint8_t vaLeft = 0, vaRight = 1, vaCenter = 2;
// Path modes.
inline constexpr std::uint8_t pmPlain = 0, pmPathUpright = 1, pmPlainIgnorePath = 2, pmPathTurned = 3;

// Makes the glyph source of a font; the default one reads the font with FreeType.
using TGlyphSourceFactory = std::function<std::unique_ptr<TCustomGlyphSource>(const TFontDescription&)>;
TGlyphSourceFactory DefaultGlyphSourceFactory();

class TCharVector {
 public:
  explicit TCharVector(std::uint8_t kind) : Kind(kind) {}
  virtual ~TCharVector() = default;

  TArrayOfArrayOfFixedPoint SavedPoints;  // the outline as built, never transformed
  std::uint8_t Kind;
  std::uint16_t Code = 0;  // UTF-16 code unit
  float UnscaledWidth = 0, UnscaledHeight = 0;
  float Left = 0, Top = 0, Right = 0, Bottom = 0;  // outline bounds in scaled pixels
  std::int32_t Line = 0;
  double PathTime = 0;
  float X = 0, Y = 0;  // layout position: top-left of the character's line cell
  bool Visible = true;
  std::shared_ptr<void> UserData;  // an object the text effects attach
  GLYPHMETRICS ScaledMetrics, UnscaledMetrics;
  std::unique_ptr<TVectorTextPolygon32> Polygon;  // nullptr for line breaks

  TFloatRect GetBounds() const { return {Left, Top, Right, Bottom}; }
};

// One rendered character of the cache.
struct TCharBitmap {
  float OffsetX = 0, OffsetY = 0;
  std::unique_ptr<TBitmap32> Bitmap;
  std::uint16_t Code = 0;
};

class TVectorText {
 public:
  // The FreeType glyph source unless another factory is given.
  explicit TVectorText(TGlyphSourceFactory glyphSources = DefaultGlyphSourceFactory());
  virtual ~TVectorText();
  TVectorText(const TVectorText&) = delete;
  TVectorText& operator=(const TVectorText&) = delete;

  std::uint8_t PathMode = pmPlain;
  TMovementPath* Path = nullptr;  // not owned
  bool UseMatrix = false;
  TFloatMatrix Matrix = IdentityMatrix;
  std::uint8_t ResamplerIndex = 2;
  TColor32 FillColor = 0xFFFFFFFF;
  TColor32 OutlineColor = 0xFF000000;  // outline (style 1) and shadow (style 3)
  bool Antialiased = true;
  std::uint8_t MasterAlpha = 255;
  // Replaces the wrap width (already unscaled) when Scale is not 1 and this is not 0.
  float FixedWrapWidth = 0;
  // Round a pure translation to whole pixels when drawing a cached character.
  bool SnapToPixels = false;
  TBitmap32* TargetBitmap = nullptr;  // the bitmap last given to DrawToRect

  // Rebuilds the characters from the text.
  virtual void BuildCharVectors();
  bool SaveToStream(IZirpStream& stream);
  // Reads the stored fields; the characters are not rebuilt (set the text or BuildCharVectors).
  bool LoadFromStream(IZirpStream& stream);
  // Lays out when needed, then draws every visible character at (X, Y) + its position; the touched
  // rectangles. BoundsOnly answers only the bounds of the laid-out text (Bitmap may be nullptr).
  virtual std::unique_ptr<TRectList> DrawTo(TBitmap32* bitmap, bool boundsOnly, float x, float y, float wrapWidth);
  std::unique_ptr<TRectList> DrawToRect(const TFloatRect& r, TBitmap32* bitmap, bool boundsOnly);
  // Clears the characters and the character cache.
  void ClearChars();
  // Renders every character once into the cache; later draws blit the cached bitmaps.
  void BuildCharBitmaps();
  void InvalidateLayout() { laidOut_ = false; }

  // The font itself: callers change its height and style directly.
  TFont& GetFont() { return font_; }
  void SetFont(const TFont& font);
  void SetFontName(const std::string& name);
  void SetFontSize(std::int32_t points);
  void SetDrawStyle(std::uint8_t style) { drawStyle_ = style; }
  std::uint8_t GetDrawStyle() const { return drawStyle_; }
  void SetAlignment(std::uint8_t alignment) { alignment_ = alignment; }
  std::uint8_t GetAlignment() const { return alignment_; }
  void SetScale(float scale) { scale_ = scale; }
  float GetScale() const { return scale_; }
  // Stores the text and rebuilds the characters when it differs or there are none yet.
  void SetText(const std::string& text);
  const std::string& GetText() const { return text_; }

  int GetCharCount() const { return static_cast<int>(chars_.size()); }
  TCharVector& GetChar(int index) { return *chars_.at(static_cast<std::size_t>(index)); }
  int GetLineCount() const { return lineCount_; }
  const std::vector<std::int32_t>& GetLineStarts() const { return lineStarts_; }
  const std::vector<float>& GetLineLefts() const { return lineLefts_; }
  const std::vector<float>& GetLineRights() const { return lineRights_; }
  const TFloatRect& GetBounds() const { return bounds_; }
  const TEXTMETRICW& GetScaledMetrics() const { return scaledMetrics_; }
  const TEXTMETRICW& GetUnscaledMetrics() const { return unscaledMetrics_; }
  int GetCharBitmapCount() const { return static_cast<int>(charBitmaps_.size()); }

  std::int32_t GetLineHeight() const { return scaledMetrics_.tmHeight; }
  float GetMaxCharHeight() const;
  float GetTotalAdvance() const;

  // The matrix that puts a character in place (pivot kinds 0 to 8 by its bounds, 9 about the
  // text's bounds), for the draw and for the text effects.
  void GetCharMatrix(const TCharVector& c, std::uint8_t pivotKind, float x, float y, float offsetX, float offsetY,
                     float scaleX, float scaleY, float angle, int index, TFloatMatrix& m);
  // Draws one character under M; R is the touched rectangle grown by 2 pixels on every side.
  void DrawChar(TBitmap32& bitmap, TCharVector& c, TRect& r, bool prerender, std::uint8_t alpha,
                const TFloatMatrix& m);

 protected:
  // Lays the characters out in lines; answers the bounds in scaled pixels.
  TFloatRect Layout(float wrapWidth);
  void UpdateTextMetrics();
  bool OnPath() const;
  TCustomGlyphSource& GlyphSource();

  std::vector<std::unique_ptr<TCharVector>> chars_;
  std::vector<std::int32_t> lineStarts_;
  std::vector<float> lineLefts_, lineRights_;
  TFloatRect bounds_{};
  bool laidOut_ = false;
  std::int32_t lineCount_ = 0;
  TFont font_;
  float scale_ = 1;
  TEXTMETRICW scaledMetrics_, unscaledMetrics_;

 private:
  std::unique_ptr<TCharVector> CreateCharVector(std::uint16_t code, std::uint8_t kind);
  float RightEdge(const TCharVector& c) const;
  TCharBitmap* FindCharBitmap(std::uint16_t code);

  TGlyphSourceFactory glyphSourceFactory_;
  std::unique_ptr<TCustomGlyphSource> glyphSource_;
  TFontDescription glyphSourceFont_;  // the font the glyph source was made for
  std::string text_;
  std::uint8_t drawStyle_ = dsShadowAndFill;
  std::uint8_t alignment_ = vaLeft;
  float firstCharY_ = 0;  // Y of the first character, for the pivot about the whole text
  std::vector<TCharBitmap> charBitmaps_;
  std::vector<std::uint8_t> outlineBuffer_;
};

}  // namespace ost
