// The faces of the slide-show objects that show a text: the text itself, its format (font, colours,
// draw style, line alignment), where the text block stands in the target (its placement), and for the
// animated text its motion path and its pair of appearing and disappearing effects.
//
// Placements: 0 the whole target, 1 vertically centred, 2 at the bottom, 3 a free rectangle (the
// position rectangle, fractions of the target), 4 below the picture the text depends on.
// Draw styles: 0 fill, 1 fill and outline, 2 embossed, 3 shadowed. Alignments: 0 left, 1 right,
// 2 centre.
//
// Threads: the thread that owns the show.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/FontImp.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"
#include "slideshow/SlideShowObjectInt.h"

namespace ost {

class TComplexVectorTextEffect;

enum : std::uint8_t {
  kPlacementWhole = 0,
  kPlacementCentred = 1,
  kPlacementBottom = 2,
  kPlacementFree = 3,
  kPlacementBelowPicture = 4,
};

// The flag sets a text object offers; their values are constants of the class.
class ITextFlags : public IInterface {
  OST_INTERFACE(IInterface, "{3C6D1E52-8A0B-4F47-9C31-5B2A7E4D9F10}")
  virtual std::uint32_t GetAvailableFlags() = 0;
  virtual void SetAvailableFlags(std::uint32_t value) = 0;
  virtual std::uint32_t GetDefaultFlags() = 0;
  virtual void SetDefaultFlags(std::uint32_t value) = 0;
};

class ITextStyleFlags : public IInterface {
  OST_INTERFACE(IInterface, "{3C6D1E52-8A0B-4F47-9C31-5B2A7E4D9F11}")
  virtual std::uint32_t GetAvailableStyleFlags() = 0;
  virtual void SetAvailableStyleFlags(std::uint32_t value) = 0;
  virtual std::uint32_t GetDefaultStyleFlags() = 0;
  virtual void SetDefaultStyleFlags(std::uint32_t value) = 0;
};

class ITextFormat : public IInterface {
  OST_INTERFACE(IInterface, "{3C6D1E52-8A0B-4F47-9C31-5B2A7E4D9F12}")
  virtual void SetAlignment(std::uint8_t value) = 0;
  virtual void SetOutlineColor(TColor32 value) = 0;
  virtual void SetTextColor(TColor32 value) = 0;
  virtual void SetDrawStyle(std::uint8_t value) = 0;
  virtual void SetFontStyle(TFontStyles value) = 0;
  virtual void SetFontSize(std::int32_t value) = 0;
  virtual std::int32_t GetFontSize() = 0;
  virtual TFontStyles GetFontStyle() = 0;
  virtual std::uint8_t GetAlignment() = 0;
  virtual TColor32 GetOutlineColor() = 0;
  virtual TColor32 GetTextColor() = 0;
  virtual std::uint8_t GetDrawStyle() = 0;
  virtual void SetFontName(const std::string& name) = 0;
  virtual std::string GetFontName() = 0;
  virtual void InvalidateTextLayout() = 0;
};

class ISlideShowTextAlignment : public IInterface {
  OST_INTERFACE(IInterface, "{3C6D1E52-8A0B-4F47-9C31-5B2A7E4D9F13}")
  virtual void SetPlacement(std::uint8_t value) = 0;
  virtual std::uint8_t GetPlacement() = 0;
  virtual void SetAlignment(std::uint8_t value) = 0;
  virtual std::uint8_t GetAlignment() = 0;
};

class ITextObject : public ISlideShowObject {
  OST_INTERFACE(ISlideShowObject, "{3C6D1E52-8A0B-4F47-9C31-5B2A7E4D9F14}")
  virtual bool HasText() = 0;
  virtual TFont& GetFont() = 0;
};

// The text as the object stores it (variables not expanded); setting signals change kind 0x5000.
class IEditableText : public IInterface {
  OST_INTERFACE(IInterface, "{3C6D1E52-8A0B-4F47-9C31-5B2A7E4D9F15}")
  virtual std::string GetWideText() = 0;
  virtual void SetWideText(const std::string& text) = 0;
};

// The first key of the motion path as fractions of the target.
class ITextPositionRect : public IInterface {
  OST_INTERFACE(IInterface, "{3C6D1E52-8A0B-4F47-9C31-5B2A7E4D9F16}")
  virtual TDoubleRect GetPositionRect() = 0;
  virtual void SetPositionRect(const TDoubleRect& r) = 0;
};

class ITextEffect : public IInterface {
  OST_INTERFACE(IInterface, "{3C6D1E52-8A0B-4F47-9C31-5B2A7E4D9F17}")
  // The pair, owned by the object; nullptr without one.
  virtual TComplexVectorTextEffect* GetTextEffect() = 0;
  // nullptr frees the pair; otherwise the object's pair becomes a copy of Effect. Change kind 0x4000.
  virtual void SetTextEffect(const TComplexVectorTextEffect* effect) = 0;
};

// How the characters of a text follow its motion path: 0 the block as one piece, 1 the characters
// one by one along the path (2 and 3 as 0 and 1, kept as they are). Setting signals 0x808.
class ITextPathMode : public IInterface {
  OST_INTERFACE(IInterface, "{5F86E028-F828-4653-8E37-140FD3B10773}")
  virtual std::uint8_t GetPathMode() = 0;
  virtual void SetPathMode(std::uint8_t value) = 0;
};

// The path transform mode a text keeps with its motion path. Setting signals 0x808.
class ITextPathTransformMode : public IInterface {
  OST_INTERFACE(IInterface, "{C36B0F46-A7C8-4BB9-9AE6-9305F9E68148}")
  virtual std::uint8_t GetPathTransformMode() = 0;
  virtual void SetPathTransformMode(std::uint8_t value) = 0;
};

// A text's motion path and how its characters follow it.
class ITextMotionPath : public IInterface {
  OST_INTERFACE(IInterface, "{9E338B77-0C92-4DC8-A20D-9802B0DB9673}")
  // Never empty after construction.
  virtual TPositionTrack& GetMotionPath() = 0;
  virtual std::uint8_t GetPathMode() = 0;
};

// A moving text: the motion operations of IMovable, where ResetPosition sets the path back to its one
// default key (ResetMotionPath).
class IMovableText : public IMovable {
  OST_INTERFACE(IMovable, "{206F1BA7-71D3-44F3-BEEA-50BA9A654956}")
};

}  // namespace ost
