// Glyph outlines and metrics of one font at one height, read with FreeType from the file that
// fontconfig finds for the font's family: unhinted native outlines as contour records of lines and
// quadratic splines in 16.16 fixed point, glyph metrics and text metrics, in the record form the
// drawing code reads (platform/fonts/GlyphRecords.h). Fonts with cubic outlines are refused.
//
// A font file is read into memory once per process and kept; a glyph source borrows a parsed face of
// it from a shared pool for each call and gives it back, so thousands of glyph sources hold only as
// many faces as threads read glyphs at once, and no two threads ever share a face.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fonts/GlyphRecords.h"

namespace ost {

struct TFontDescription {
  std::string Name = "Arial";
  // Pixels: negative is the em height (the character height), positive the cell height (ascent plus
  // descent), 0 the default character height of 16 pixels.
  std::int32_t Height = 0;
  bool Bold = false;
  bool Italic = false;
};

// What the drawing code asks of a glyph source; the FreeType source below is the one the program
// uses, tests put sources with fixed metrics in its place.
class TCustomGlyphSource {
 public:
  virtual ~TCustomGlyphSource() = default;
  // Pixels, signs as in TFontDescription.
  virtual void SetHeight(std::int32_t height) = 0;
  // As TGlyphSource::GetGlyphOutlineW below.
  virtual std::uint32_t GetGlyphOutlineW(std::uint32_t code, std::uint32_t format, GLYPHMETRICS& metrics,
                                         std::uint32_t bufferSize, void* buffer, const MAT2& matrix) = 0;
  virtual bool GetTextMetricsW(TEXTMETRICW& metrics) = 0;
};

class TGlyphSource : public TCustomGlyphSource {
 public:
  // Finds and opens the font; raises an Exception when no font can be found or read, or when the
  // font has cubic outlines.
  explicit TGlyphSource(const TFontDescription& font);
  // Opens a font file directly (face `index` of a collection), with the same checks.
  TGlyphSource(const std::string& path, int index, std::int32_t height);
  ~TGlyphSource() override;
  TGlyphSource(const TGlyphSource&) = delete;
  TGlyphSource& operator=(const TGlyphSource&) = delete;

  // Changes the height (pixels, signs as in TFontDescription) for the following calls.
  void SetHeight(std::int32_t height) override;
  std::int32_t GetHeight() const;
  // The file the font was read from and its family name.
  const std::string& GetFilePath() const;
  std::string GetFamilyName() const;

  // The outline of the character `code` (a UTF-16 code unit; characters the font lacks give its
  // missing-glyph outline) transformed by `matrix`, in the format GGO_NATIVE or GGO_METRICS (each
  // with or without GGO_UNHINTED; outlines are always unhinted). Fills `metrics`. Without a buffer
  // the answer is the size the outline needs; with one of at least that size the outline is written
  // and the size answered. GGO_METRICS answers 0. Other formats, a too small buffer or a glyph the
  // font cannot deliver answer GDI_ERROR. A glyph without outline (a space) answers 0.
  std::uint32_t GetGlyphOutlineW(std::uint32_t code, std::uint32_t format, GLYPHMETRICS& metrics,
                                 std::uint32_t bufferSize, void* buffer, const MAT2& matrix) override;
  // Metrics of the font at the current height.
  bool GetTextMetricsW(TEXTMETRICW& metrics) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace ost
