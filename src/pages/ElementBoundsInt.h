// Interfaces of visible page elements and of what the page renderer hands them.
//
// IElementBounds: the rectangle of a visible page element, in fractions of the page width and
// height (0 = left or top edge, 1 = right or bottom edge), and drawing the element into a page
// bitmap. Scaled copies of pages and the project dump use it.
// INeedRenderObject: an element that shows an object of the picture list (a picture, its caption);
// the renderer hands each output page's element its object. IRenderObjectConsumer: an element after
// which the renderer moves on to the next object of the list. IChildPages: an element that carries
// pages of its own; copies of a page carry the same child pages.
// IPrintWizardElement: offered by every printable element; text variables find the element, its
// page and its date through it.
//
// Only the first group of some identifiers is fixed; the remaining groups are our own.
//
// Threads: none of their own: an element is read and changed by the thread that owns its project.
#pragma once

#include "imaging/Bitmap32Int.h"
#include "platform/Geometry.h"
#include "platform/Interface.h"

namespace ost {

class IElementBounds : public IInterface {
  OST_INTERFACE(IInterface, "{12FCA80E-5B0B-4C41-9E55-1C1B3E0F7A21}")
  virtual TDoubleRect GetBounds() = 0;
  virtual void SetBounds(const TDoubleRect& rect) = 0;
  // Draws the element into Target (an object answering IBitmap32); PageRect is the page in pixels
  // inside Target. False when Target is no bitmap or the element drew nothing.
  virtual bool RenderTo(const Ref<IInterface>& target, const TRect& pageRect) = 0;
  // The same into a bitmap object: drawn through a counted copy that is copied back only when the
  // element drew, so the bitmap stays as it was otherwise.
  virtual bool RenderTo(TBitmap32& target, const TRect& pageRect) = 0;
  virtual bool IsRenderable() = 0;
};

class INeedRenderObject : public IInterface {
  OST_INTERFACE(IInterface, "{57F284AD-1AA4-4DA4-8A69-2979C2793D60}")
  virtual void SetRenderObject(const Ref<IInterface>& obj) = 0;
  virtual Ref<IInterface> GetRenderObject() = 0;
};

class IRenderObjectConsumer : public IInterface {
  OST_INTERFACE(IInterface, "{C2DB4EF1-EBEC-42EA-B3E6-659A9056630C}")
  virtual bool ConsumesObject() = 0;
};

class IChildPages : public IInterface {
  OST_INTERFACE(IInterface, "{3B0D6E52-8F41-4B8C-9E27-5C1A6D0F4E93}")
  virtual Ref<IInterface> GetChildPages() = 0;
  virtual void SetChildPages(const Ref<IInterface>& pages) = 0;
};

class IPrintWizardElement : public IInterface {
  OST_INTERFACE(IInterface, "{2962925D-D5E2-48AC-87FA-A4BDA9D33702}")
  // The element's icon from the program's resources; nullptr when there is none.
  virtual Ref<IBitmap32> CreateIcon() = 0;
};

}  // namespace ost
