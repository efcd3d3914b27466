// One frame of a drag in the layout designer's preview of an extended picture: the mouse moves by a
// few pixels, the editor moves the dragged key, and the preview is drawn again as the editor window
// draws it (background, content, both overlay layers) into a 1920 x 1080 view with the window's
// margin around it. The picture is a prepared 2400 x 1600 bitmap. In movement mode the content is
// the picture at its start and each of the three selected keys shows the picture as it is at that
// key; in pan-zoom mode the content is the whole picture fitted into the view (1620 x 1080), with the
// two keys' parts framed and the rest veiled. The target is under 16 ms a frame, so that a drag
// follows the mouse at 60 frames a second.
//
//   build/bench/bench/PreviewEditorDragBench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "desktop/ProgramModules.h"
#include "editing/VisualDesignHelperInt.h"
#include "editing/VisualDesignTools.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Int.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"

namespace ost {
namespace {

constexpr int kViewWidth = 1920, kViewHeight = 1080;
constexpr int kPictureWidth = 2400, kPictureHeight = 1600;

void SetKey(TTimeRect* key, double time, double x, double y, double w, double h) {
  key->SetTime(time);
  key->SetX(x);
  key->SetY(y);
  key->SetWidth(w);
  key->SetHeight(h);
}

// A photograph-like picture: gradients with a fine pattern, so that scaling has work to do.
std::unique_ptr<TBitmap32> Picture() {
  auto picture = std::make_unique<TBitmap32>(kPictureWidth, kPictureHeight);
  for (int y = 0; y < kPictureHeight; ++y) {
    TColor32* row = picture->ScanLine(y);
    for (int x = 0; x < kPictureWidth; ++x)
      row[x] = Color32(static_cast<std::uint8_t>(x * 255 / kPictureWidth),
                       static_cast<std::uint8_t>(y * 255 / kPictureHeight),
                       static_cast<std::uint8_t>(((x / 3) ^ (y / 5)) & 0xFF));
  }
  return picture;
}

TOwned<TBaseExtBitmapSlideShowObject> MovingPicture() {
  TOwned<TBaseExtBitmapSlideShowObject> obj = MakeOwned<TBaseExtBitmapSlideShowObject>();
  obj->SetPrescaleMode(0);
  obj->FreeTransition();
  obj->SetDuration(6000);
  TPositionTrack& moves = obj->GetMotionPath();
  moves.DeleteAllKeys();
  SetKey(moves.AddKey(), 0, 0.3, 0.3, 0.4, 0.4);
  SetKey(moves.AddKey(), 3000, 0.7, 0.4, 0.3, 0.3);
  SetKey(moves.AddKey(), 6000, 0.5, 0.7, 0.5, 0.5);
  TPanZoomPath& pans = obj->GetPanZoomPath();
  pans.DeleteAllKeys();
  SetKey(pans.AddKey(), 0, 0.5, 0.5, 1, 1);
  SetKey(pans.AddKey(), 6000, 0.4, 0.45, 0.6, 0.6);
  obj->SetBitmap(Picture());
  return obj;
}

// What the editor window does for each mouse move of a drag.
class TDragFrame {
 public:
  explicit TDragFrame(const Ref<IVisualDesignHelper>& editor) : editor_(editor) {
    const TPoint size = FittedDesignViewSize(*editor_, kViewWidth, kViewHeight);
    width_ = size.X;
    height_ = size.Y;
    view_.Bitmap = NewBitmap32();
    content_ = NewBitmap32();
    Draw();
  }

  int Width() const { return width_; }
  int Height() const { return height_; }

  void Press(int x, int y) {
    view_.X = x;
    view_.Y = y;
    view_.Shift = ssLeft;
    editor_->MouseDown(view_);
  }
  void Move(int x, int y) {
    view_.X = x;
    view_.Y = y;
    view_.Shift = ssLeft;
    editor_->MouseMove(view_);
  }
  void Release() {
    view_.Shift = 0;
    editor_->MouseUp(view_);
  }
  // The mouse positions are the content's; the view has the window's margin around it.
  void Draw() { PaintDesignView(*editor_, view_, content_, width_, height_, kMargin, 0xFF404040, 0xFF303030); }
  TColor32 Pixel(int x, int y) { return view_.Bitmap->GetPixelS(x + kMargin, y + kMargin); }

 private:
  static constexpr int kMargin = 16;
  Ref<IVisualDesignHelper> editor_;
  TVisualDesignView view_;
  Ref<IBitmap32> content_;
  int width_ = 0, height_ = 0;
};

// Range 0: movement mode; 1: pan-zoom mode. The first key is dragged back and forth by 3 pixels a
// move, from its centre.
void BM_DragFrame(benchmark::State& state) {
  const bool panMode = state.range(0) != 0;
  TOwned<TBaseExtBitmapSlideShowObject> obj = MovingPicture();
  const Ref<IVisualDesignHelper> editor = obj->GetPreviewEditor();
  const Ref<IItemVisualDesignHelper> items = QueryAs<IItemVisualDesignHelper>(editor.get());
  const Ref<IPanZoomHelper> pan = QueryAs<IPanZoomHelper>(editor.get());
  if (!editor || !items || !pan) {
    state.SkipWithError("the extended picture has no preview editor");
    return;
  }
  pan->SetPanMode(panMode);
  {
    // Selected keys; the first is the focused one.
    const std::int32_t all[] = {0, 1, 2};
    items->SetSelection(panMode ? std::span<const std::int32_t>(all, 2) : std::span<const std::int32_t>(all));
  }
  TDragFrame frame(editor);
  const TTimeRect& first = *items->GetPath()->GetKey(0);
  const int x0 = static_cast<int>(first.GetX() * frame.Width()), y0 = static_cast<int>(first.GetY() * frame.Height());
  frame.Press(x0, y0);
  // The drag must reach the key, else the benchmark would time drawing alone.
  const double startX = first.GetX();
  frame.Move(x0 + 30, y0 + 15);
  if (first.GetX() == startX) {
    frame.Release();
    state.SkipWithError("the drag did not move the key");
    return;
  }
  frame.Move(x0, y0);
  int step = 0;
  for (auto _ : state) {
    // Out by 60 moves, then back, so that the key stays in the view however long the run.
    const int d = 3 * (step < 60 ? step : 120 - step);
    step = (step + 1) % 120;
    frame.Move(x0 + d, y0 + d / 2);
    frame.Draw();
    benchmark::DoNotOptimize(frame.Pixel(x0, y0));
  }
  frame.Release();
  obj->ClosePreviewEditor();
  state.SetLabel(panMode ? "pan-zoom mode" : "movement mode");
}
BENCHMARK(BM_DragFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  ost::InitProgramModules(ost::TProgramModules::Documents);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
