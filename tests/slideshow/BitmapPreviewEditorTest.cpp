#include "slideshow/BitmapPreviewEditor.h"

#include <gtest/gtest.h>

#include "../editing/EditingTestTools.h"
#include "../imaging/effects/BitmapFXTestEffects.h"
#include "SlideShowTestTools.h"
#include "../persistence/ZirpTestTools.h"
#include "platform/Streams.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/UndoList.h"

namespace ost {
namespace {

using test::TKeySpec;

// An extended picture in a document, its editor over a 1000 x 1000 view (0.001 units a pixel).
class ExtBitmapPreviewEditorTest : public test::TEffectsTest {
 protected:
  void SetUp() override {
    test::TEffectsTest::SetUp();
    RegisterImageListService();
    RegisterTransitionClasses();
    show = MakeOwned<TSlideShow>();
    obj = New<TBaseExtBitmapSlideShowObject>();
    show->Items()->AddObject(obj);
    RegisterSlideShowObjectClass(TBaseExtBitmapSlideShowObject::StaticClass());
    obj->SetDuration(4000);
    TPositionTrack& moves = obj->GetMotionPath();
    moves.DeleteAllKeys();
    // The first key turned by 90 degrees; the second takes its predecessor's size (marker -1).
    for (const TKeySpec& k : {TKeySpec{0, 0.5, 0.5, 0.4, 0.2, 90}, TKeySpec{2000, 0.3, 0.3, -1, -1, 0}})
      test::AddKey(moves, k);
    TPanZoomPath& pans = obj->GetPanZoomPath();
    pans.DeleteAllKeys();
    for (const TKeySpec& k : {TKeySpec{0, 0.5, 0.5, 1, 1, 0}, TKeySpec{3000, 0.4, 0.4, 0.5, -2, 0}})
      test::AddKey(pans, k);
    editor = obj->GetPreviewEditor();
    ASSERT_TRUE(editor);
    editor->SetViewSize(1000, 1000);
    items = QueryAs<IItemVisualDesignHelper>(editor.get());
    pan = QueryAs<IPanZoomHelper>(editor.get());
    ASSERT_TRUE(items && pan);
  }
  void TearDown() override {
    obj->ClosePreviewEditor();
    UnregisterSlideShowObjectClass(TBaseExtBitmapSlideShowObject::StaticClass());
    editor = nullptr;
    items = nullptr;
    pan = nullptr;
    show = nullptr;
    test::TEffectsTest::TearDown();
  }

  // The document's bytes, with the start times computed as undo leaves them.
  std::string Bytes() {
    std::vector<TSlideShowObject*> all;
    show->CollectObjects(all);
    for (TSlideShowObject* o : all)
      if (Ref<IPlayable> p = QueryAs<IPlayable>(o)) p->InvalidateStartTime();
    for (TSlideShowObject* o : all)
      if (Ref<IPlayable> p = QueryAs<IPlayable>(o)) p->SetShowStartTime(p->CalcShowStartTime());
    TMemoryStream m;
    EXPECT_TRUE(show->SaveToStream(m));
    return test::Hex(m);
  }
  void Drag(int x0, int y0, int x1, int y1, TShiftState shift = ssCtrl) {
    TVisualDesignView view = test::ViewAt(x0, y0, ssLeft);
    editor->MouseDown(view);
    for (int step = 1; step <= 4; ++step) {
      view = test::ViewAt(x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4, ssLeft | shift);
      editor->MouseMove(view);
    }
    view = test::ViewAt(x1, y1, shift);
    editor->MouseUp(view);
  }

  test::TTestClasses classes;
  TOwned<TSlideShow> show;
  TBaseExtBitmapSlideShowObject* obj = nullptr;
  Ref<IVisualDesignHelper> editor;
  Ref<IItemVisualDesignHelper> items;
  Ref<IPanZoomHelper> pan;
};

TEST_F(ExtBitmapPreviewEditorTest, AttachGivesBothPathsAndCloseLetsGo) {
  EXPECT_EQ(items->GetPath(), &obj->GetMotionPath());
  pan->SetPanMode(true);
  EXPECT_EQ(items->GetPath(), &obj->GetPanZoomPath());
  EXPECT_EQ(items->GetFocusedPoint(), obj->GetPanZoomPath().GetKey(1)) << "the other path's last key";
  auto* own = dynamic_cast<TBaseExtBitmapPreviewEditor*>(obj->PreviewEditor());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Object, obj);
  EXPECT_EQ(editor->GetEditedObject(), static_cast<IInterface*>(static_cast<IVisible*>(obj)));
}

// Every whole drag is one undo step, and undoing it gives the document back byte for byte; keys with
// size markers keep them.
TEST_F(ExtBitmapPreviewEditorTest, EachDragIsOneUndoStepThatRestoresTheTrack) {
  TSlideShowUndoList& undo = *show->GetUndoList();
  const struct {
    bool panMode;
    int x0, y0, x1, y1;
    const char* why;
  } drags[] = {
      {false, 500, 500, 560, 530, "the turned rectangle moved by its point"},
      {false, 500, 300, 500, 200, "the turned rectangle's right edge pulled out"},
      {false, 540, 520, 400, 450, "inside the turned frame, the whole rectangle"},
      {true, 500, 500, 450, 470, "the pan-zoom rectangle moved"},
      {true, 1000, 500, 900, 500, "the pan-zoom rectangle's right edge pulled in"},
  };
  for (const auto& d : drags) {
    pan->SetPanMode(d.panMode);
    const std::int32_t both[] = {0, 1};
    items->SetSelection(both);  // the marker key is selected too; the first is focused
    const std::string before = Bytes();
    const int steps = undo.GetStepCount();
    const TTimeRect& key0 = *items->GetPath()->GetKey(0);
    const double first[4] = {key0.GetX(), key0.GetY(), key0.GetWidth(), key0.GetHeight()};
    const double markerW = items->GetPath()->GetKey(1)->GetWidth(), markerH = items->GetPath()->GetKey(1)->GetHeight();

    Drag(d.x0, d.y0, d.x1, d.y1);
    const TTimeRect& moved = *items->GetPath()->GetKey(0);
    EXPECT_TRUE(moved.GetX() != first[0] || moved.GetY() != first[1] || moved.GetWidth() != first[2] ||
                moved.GetHeight() != first[3])
        << d.why;
    EXPECT_EQ(items->GetPath()->GetKey(1)->GetWidth(), markerW) << d.why;
    EXPECT_EQ(items->GetPath()->GetKey(1)->GetHeight(), markerH) << d.why;
    ASSERT_EQ(undo.GetStepCount(), steps + 1) << d.why;
    EXPECT_EQ(undo.GetUndoCaption(), kLayoutDesignerUndoCaption);
    EXPECT_NE(Bytes(), before) << d.why;

    ASSERT_TRUE(undo.Undo(false)) << d.why;
    EXPECT_EQ(undo.GetStepCount(), steps) << d.why;
    EXPECT_EQ(Bytes(), before) << d.why;
  }
}

TEST_F(ExtBitmapPreviewEditorTest, AClickOpensNoUndoStep) {
  TSlideShowUndoList& undo = *show->GetUndoList();
  const int steps = undo.GetStepCount();
  TVisualDesignView view = test::ViewAt(500, 500, ssLeft);
  editor->MouseDown(view);
  view.Shift = 0;
  editor->MouseUp(view);
  EXPECT_EQ(undo.GetStepCount(), steps);
}

}  // namespace
}  // namespace ost
