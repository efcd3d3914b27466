// Shared pieces of the element tests: a printable element that fills its rectangle, an element
// that needs a render object, and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "imaging/Bitmap32Imp.h"
#include "pages/PrintWizardElement.h"

namespace ost::test {

// Fills its rectangle on the page with Color; answers Result.
class TFillElement : public TPrintWizardElement {
  OST_CLASS(TFillElement, TPrintWizardElement)

 public:
  TColor32 Color = 0xFF102030;
  bool Result = true;
  bool Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) override {
    drawnRect = MapBounds(pageRect);
    if (Result) target->FillRectS(drawnRect, Color);
    return Result;
  }
};

// Keeps the object the renderer hands it.
class TObjectElement : public Implements<TFillElement, INeedRenderObject> {
  OST_CLASS(TObjectElement, TFillElement)

 public:
  void SetRenderObject(const Ref<IInterface>& obj) override { object_ = obj; }
  Ref<IInterface> GetRenderObject() override { return object_; }

 private:
  Ref<IInterface> object_;
};

// The element classes of the tests in the class registry for the life of the object.
struct TRegisteredFillElements {
  TRegisteredFillElements() {
    RegisterClass(TFillElement::StaticClass());
    RegisterClass(TObjectElement::StaticClass());
  }
  ~TRegisteredFillElements() {
    UnRegisterClass(TFillElement::StaticClass());
    UnRegisterClass(TObjectElement::StaticClass());
  }
};

inline Ref<IBitmap32> FilledBitmap(int width, int height, TColor32 color) {
  Ref<IBitmap32> b = NewBitmap32();
  b->SetSize(width, height);
  b->Clear(color);
  return b;
}

// The number of pixels of Bitmap inside R that have Color, and outside R that have it.
struct TColorCount {
  int Inside = 0, Outside = 0;
};
inline TColorCount CountColor(const Ref<IBitmap32>& bitmap, const TRect& r, TColor32 color) {
  TColorCount count;
  for (int y = 0; y < bitmap->GetHeight(); ++y)
    for (int x = 0; x < bitmap->GetWidth(); ++x) {
      if (bitmap->GetPixel(x, y) != color) continue;
      const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      ++(inside ? count.Inside : count.Outside);
    }
  return count;
}

}  // namespace ost::test
