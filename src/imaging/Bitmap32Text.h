// Text laid out with a bitmap's font: its size and the outlines of its characters as fixed-point
// contours, ready for the polygon rasterizer. Glyphs come from the glyph source (FreeType through
// fontconfig) as native outlines and are flattened by GlyphOutlineToPolygon.
//
// Layout follows the drawing flags the callers pass: lines end at "\n" unless kDTSingleLine; with
// kDTWordBreak a line also breaks between words where the next word would pass the wrap width (the
// blanks at the break do not count, and a word wider than the box keeps a line of its own); each
// line is as high as the font's cell (ascent plus descent) and as wide as the advances of its
// characters, plus the overhang of a last character that reaches past its advance (italics).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/FontImp.h"
#include "platform/Geometry.h"

namespace ost {

inline constexpr std::uint32_t kDTLeft = 0x0, kDTCenter = 0x1, kDTRight = 0x2, kDTVCenter = 0x4, kDTBottom = 0x8,
                               kDTWordBreak = 0x10, kDTSingleLine = 0x20, kDTNoClip = 0x100, kDTCalcRect = 0x400;

// One closed contour per vector of points, 16.16 fixed point, y downwards.
using TTextContours = std::vector<std::vector<TFixedPoint>>;

// (0, 0) for an empty text. WrapWidth is the box width kDTWordBreak wraps at (0: no wrapping).
// Raises an Exception when the font cannot be found or read.
TSize MeasureText(const TFont& font, const std::string& text, std::uint32_t flags, int wrapWidth = 0);

// The outlines of Text laid out inside (0, 0, BoxWidth, BoxHeight) by the alignment flags.
TTextContours TextContours(const TFont& font, const std::string& text, int boxWidth, int boxHeight,
                           std::uint32_t flags);

}  // namespace ost
