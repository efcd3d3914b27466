// Visible page elements: an element with a place on the page (a rectangle in fractions of the page
// size), the operation that draws it into a page bitmap, and three options for a layout designer.
//
// Settings stream form, after the inherited data: a sub-chunk with Bounds (four doubles Left, Top,
// Right, Bottom), then the bytes Locked, Moveable and Sizeable (older files end before them).
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include <cstdint>

#include "imaging/Bitmap32Int.h"
#include "pages/ElementBoundsInt.h"
#include "pages/PageElement.h"
#include "platform/Geometry.h"

namespace ost {

class TVisiblePageElementProperties : public TPageElementProperties {
  OST_CLASS(TVisiblePageElementProperties, TPageElementProperties)

 public:
  // Designer options; nothing in the program reads them.
  bool Locked = false;
  bool Moveable = true;
  bool Sizeable = true;
  TDoubleRect Bounds{0, 0, 0, 0};

  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
};

class IElementSizeable : public IInterface {
  OST_INTERFACE(IInterface, "{A7ED5C33-2B64-4F0C-8E51-93D2F6A1B704}")
  virtual bool IsSizeable() = 0;
};
class IElementMoveable : public IInterface {
  OST_INTERFACE(IInterface, "{0260B16D-7C3E-4A85-B9D2-1E4F6A08C357}")
  virtual bool IsMoveable() = 0;
};
class IElementLocked : public IInterface {
  OST_INTERFACE(IInterface, "{BA6B0754-91AF-4E26-8C3B-5D07E2F4A618}")
  virtual bool IsLocked() = 0;
};
// The last pixel rectangle a designer gave the element.
class IElementPixelRect : public IInterface {
  OST_INTERFACE(IInterface, "{8185D741-3E0A-4B9F-A6C2-74D1E85F0B29}")
  virtual TRect GetPixelRect() = 0;
  virtual void SetPixelRect(const TRect& rect) = 0;
  virtual bool HasPixelRect() = 0;
};
class IElementRender : public IInterface {
  OST_INTERFACE(IInterface, "{9CA08FB1-4D27-4E6B-B318-0F2A5C7D9E41}")
  virtual bool Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) = 0;
};

class TVisiblePageElement : public Implements<TPageElement, IElementBounds, IElementSizeable, IElementMoveable,
                                              IElementLocked, IElementPixelRect, IElementRender> {
  OST_CLASS(TVisiblePageElement, TPageElement)

 public:
  TClass GetPropertiesClass() const override { return TVisiblePageElementProperties::StaticClass(); }
  TVisiblePageElementProperties& VisibleSettings() const {
    return *static_cast<TVisiblePageElementProperties*>(Properties());
  }

  // IElementBounds
  TDoubleRect GetBounds() override { return VisibleSettings().Bounds; }
  void SetBounds(const TDoubleRect& rect) override { VisibleSettings().Bounds = rect; }
  bool RenderTo(const Ref<IInterface>& target, const TRect& pageRect) override;
  bool RenderTo(TBitmap32& target, const TRect& pageRect) override;
  bool IsRenderable() override { return true; }
  // Draws the element into the page bitmap; PageRect is the page in pixels inside Target, DrawnRect
  // the pixels actually drawn.
  bool Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) override = 0;
  // The size of a new element, in fractions of the page (0 keeps the stored edge).
  virtual double GetDefaultWidth() const { return 0.1; }
  virtual double GetDefaultHeight() const { return 0.1; }
  bool IsLocked() override { return VisibleSettings().Locked; }
  bool IsMoveable() override { return VisibleSettings().Moveable; }
  bool IsSizeable() override { return VisibleSettings().Sizeable; }

  // IElementPixelRect
  TRect GetPixelRect() override { return pixelRect_; }
  void SetPixelRect(const TRect& rect) override { pixelRect_ = rect; }
  bool HasPixelRect() override { return pixelRect_ != TRect{}; }

  // The element's bounds mapped onto PageRect, each edge rounded (halves to even).
  TRect MapBounds(const TRect& pageRect);

  void AfterConstruction() override;

 private:
  TRect pixelRect_{};
};

}  // namespace ost
