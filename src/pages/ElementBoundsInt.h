// The rectangle of a visible page element, in fractions of the page width and height (0 = left or
// top edge, 1 = right or bottom edge). Scaled copies of pages and the project dump use it.
//
// Threads: none of its own: an element is read and changed by the thread that owns its project.
#pragma once

#include "platform/Geometry.h"
#include "platform/Interface.h"

namespace ost {

class IElementBounds : public IInterface {
  OST_INTERFACE(IInterface, "{12FCA80E-5B0B-4C41-9E55-1C1B3E0F7A21}")
  virtual TDoubleRect GetBounds() = 0;
  virtual void SetBounds(const TDoubleRect& rect) = 0;
};

}  // namespace ost
