// Shared fixtures of the editing tests: the factory services the overlays ask for, an edited object
// that records undo steps, and views with a given mouse position and shift state.
#pragma once

#include <string>
#include <vector>

#include "editing/ImageListImp.h"
#include "editing/TemporaryClipboardImp.h"
#include "editing/VisualDesignHelperInt.h"
#include "framework/InterfaceImp.h"
#include "imaging/Bitmap32Imp.h"
#include "support/StreamingServices.h"

namespace ost::test {

// The factories with the services of documents that the editing layer's code asks for (streams,
// object plug-ins, the image list, the temporary clipboard), registered by the routines the document
// set calls; freed after each test.
class TEditingServices {
 public:
  TEditingServices() {
    RegisterStreamingServices();
    RegisterImageListService();
    RegisterTemporaryClipboardService();
  }
  ~TEditingServices() { FreeInterfaceFactories(); }
};

class TUndoRecorder : public Implements<TInterfaceImp, IVisualDesignUndo> {
  OST_CLASS(TUndoRecorder, TInterfaceImp)
 public:
  bool AddUndoStepForObject(IInterface* object, const std::string& caption, bool, bool) override {
    Steps.push_back(caption);
    LastObject = object;
    return true;
  }
  void EndUndoStepForObject(IInterface* object) override {
    ++Ended;
    LastObject = object;
  }
  std::vector<std::string> Steps;
  // How often a step was closed.
  int Ended = 0;
  IInterface* LastObject = nullptr;
};

// A Width x Height bitmap of one colour.
inline Ref<IBitmap32> SolidBitmap(int width, int height, TColor32 color) {
  Ref<IBitmap32> bitmap = NewBitmap32();
  bitmap->SetSize(width, height);
  bitmap->Clear(color);
  return bitmap;
}

struct TKeySpec {
  double time, x, y, w, h, angle;
};

// Appends a key with these values to Path.
inline TTimeRect* AddKey(TMovementPath& path, const TKeySpec& k) {
  TTimeRect* key = path.AddKey();
  key->SetTime(k.time);
  key->SetX(k.x);
  key->SetY(k.y);
  key->SetWidth(k.w);
  key->SetHeight(k.h);
  key->SetAngle(k.angle);
  return key;
}

inline TVisualDesignView ViewAt(std::int32_t x, std::int32_t y, TShiftState shift = 0, std::int32_t width = 1000,
                                std::int32_t height = 1000) {
  TVisualDesignView view;
  view.X = x;
  view.Y = y;
  view.Shift = shift;
  view.ContentRect = {0, 0, width, height};
  return view;
}

}  // namespace ost::test
