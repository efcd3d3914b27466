// The record form in which the glyph source hands out glyph outlines and metrics: native TrueType
// outlines as contour records of quadratic splines and lines in 16.16 fixed point, glyph metrics and
// text metrics, laid out as the drawing code of the system reads them.
#pragma once

#include <cstdint>

#include "platform/Geometry.h"

namespace ost {

// Formats of TGlyphSource::GetGlyphOutlineW.
inline constexpr std::uint32_t GGO_METRICS = 0;    // metrics only, no buffer
inline constexpr std::uint32_t GGO_NATIVE = 2;     // contour records with quadratic splines
inline constexpr std::uint32_t GGO_BEZIER = 3;     // cubic records: not delivered
inline constexpr std::uint32_t GGO_UNHINTED = 0x100;  // flag: no hinting (every outline is unhinted)
inline constexpr std::uint32_t GDI_ERROR = 0xFFFFFFFFu;

inline constexpr std::uint32_t TT_POLYGON_TYPE = 24;
inline constexpr std::uint16_t TT_PRIM_LINE = 1;
inline constexpr std::uint16_t TT_PRIM_QSPLINE = 2;

// A point in 16.16 fixed point: x then y, each a signed 32-bit value (fraction in the low 16 bits).
struct POINTFX {
  TFixed x = 0, y = 0;
};

// Head of one contour record: cb is the size of the whole record including these 16 bytes. The
// curve records of the contour follow it.
struct TTPOLYGONHEADER {
  std::uint32_t cb = 0;
  std::uint32_t dwType = TT_POLYGON_TYPE;
  POINTFX pfxStart;
};

// Head of one curve record (4 bytes), followed by cpfx POINTFX. A line record holds the end points of
// its lines; a spline record its control points, of which the last is the on-curve end point and the
// on-curve points between two control points are their midpoints.
struct TTPOLYCURVE {
  std::uint16_t wType = TT_PRIM_LINE;
  std::uint16_t cpfx = 0;
};

inline constexpr std::uint32_t kPolygonHeaderSize = 16;
inline constexpr std::uint32_t kCurveHeaderSize = 4;
inline constexpr std::uint32_t kPointFXSize = 8;

// 2x2 transformation applied to an outline: (x, y) -> (x*eM11 + y*eM21, x*eM12 + y*eM22).
struct MAT2 {
  TFixed eM11 = FixedOne, eM12 = 0, eM21 = 0, eM22 = FixedOne;
};

struct GLYPHMETRICS {
  std::uint32_t gmBlackBoxX = 0;  // width of the smallest box around the (transformed) outline, pixels
  std::uint32_t gmBlackBoxY = 0;  // its height
  TPoint gmptGlyphOrigin;         // its upper-left corner relative to the pen position, y upwards
  std::int16_t gmCellIncX = 0;    // advance of the pen
  std::int16_t gmCellIncY = 0;
};

// Font-wide metrics in pixels at the font's height.
struct TEXTMETRICW {
  std::int32_t tmHeight = 0;  // ascent + descent
  std::int32_t tmAscent = 0;
  std::int32_t tmDescent = 0;
  std::int32_t tmInternalLeading = 0;  // tmHeight minus the em height
  std::int32_t tmExternalLeading = 0;  // extra space the font asks for between lines
  std::int32_t tmAveCharWidth = 0;
  std::int32_t tmMaxCharWidth = 0;
  std::int32_t tmWeight = 400;
  std::int32_t tmOverhang = 0;
  std::int32_t tmDigitizedAspectX = 96;
  std::int32_t tmDigitizedAspectY = 96;
  char16_t tmFirstChar = 0;
  char16_t tmLastChar = 0;
  char16_t tmDefaultChar = 0;
  char16_t tmBreakChar = 0x20;
  std::uint8_t tmItalic = 0;
  std::uint8_t tmUnderlined = 0;
  std::uint8_t tmStruckOut = 0;
  std::uint8_t tmPitchAndFamily = 0;
  std::uint8_t tmCharSet = 0;
};

}  // namespace ost
