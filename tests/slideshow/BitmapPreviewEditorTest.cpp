#include "slideshow/BitmapPreviewEditor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "../editing/EditingTestTools.h"
#include "../imaging/effects/BitmapFXTestEffects.h"
#include "../persistence/metadata/ExifTestTools.h"
#include "../support/TempHome.h"
#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "../persistence/ZirpTestTools.h"
#include "imaging/Bitmap32Imp.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "platform/Streams.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/MergeSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShowPropertiesInt.h"
#include "slideshow/SlideShow.h"
#include "slideshow/UndoList.h"
#include "editing/VisualDesignHelperDummyForm.h"

namespace ost {
namespace {

using test::TKeySpec;

// An extended picture in a document, its editor over a 1000 x 1000 view (0.001 units a pixel).
class ExtBitmapPreviewEditorTest : public test::TEffectsTestOn<test::TDocumentSetTest> {
 protected:
  void SetUp() override {
    TEffectsTestOn::SetUp();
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
    TEffectsTestOn::TearDown();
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

// Every change the designer makes is one step of its own, whether a drag, a menu command, a value typed
// into the manual entry or a tool-bar button (the same commands): one undo takes back exactly the
// last change, and each further undo the one before. What changes nothing leaves no step.
TEST_F(ExtBitmapPreviewEditorTest, EveryChangeIsOneUndoStepAndOneUndoTakesBackOnlyIt) {
  TSlideShowUndoList& undo = *show->GetUndoList();
  auto rect = QueryAs<IRectItemVisualDesignHelper>(editor.get());
  ASSERT_TRUE(rect);
  TVisualDesignHelperDummyForm& menu = GetVisualDesignDummyForm();
  menu.Attach(editor.get());
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"a drag", [&] { Drag(500, 500, 560, 530); }},
      {"mirrored by the menu", [&] { menu.Execute(TDesignMenuCommand::MirrorHorz); }},
      {"X typed into the manual entry", [&] { rect->SetPointCenterX(false, 0.25); }},
      {"a key added by the tool bar", [&] { menu.Execute(TDesignMenuCommand::AddPoint); }},
      {"the edge type set", [&] { menu.Execute(TDesignMenuCommand::EdgeHard); }},
  };
  std::vector<std::string> states{Bytes()};
  const int steps = undo.GetStepCount();
  for (const auto& c : changes) {
    c.change();
    states.push_back(Bytes());
    EXPECT_NE(states.back(), states[states.size() - 2]) << c.what;
    EXPECT_EQ(undo.GetStepCount(), steps + static_cast<int>(states.size()) - 1) << c.what;
  }
  const struct {
    const char* what;
    std::function<void()> nothing;
  } unchanged[] = {
      {"the edge type the key has", [&] { menu.Execute(TDesignMenuCommand::EdgeHard); }},
      {"all keys selected", [&] { menu.Execute(TDesignMenuCommand::SelectAll); }},
      {"a drag back to its start", [&] { Drag(500, 500, 500, 500); }},
      {"a drag cancelled by the right button", [&] {
         TVisualDesignView view = test::ViewAt(500, 500, ssLeft);
         editor->MouseDown(view);
         view = test::ViewAt(600, 600, ssLeft);
         editor->MouseMove(view);
         view = test::ViewAt(600, 600, ssRight);
         editor->MouseUp(view);
       }},
  };
  for (const auto& c : unchanged) {
    c.nothing();
    EXPECT_EQ(Bytes(), states.back()) << c.what;
    EXPECT_EQ(undo.GetStepCount(), steps + static_cast<int>(std::size(changes))) << c.what << " left a step";
  }
  for (std::size_t i = std::size(changes); i > 0; --i) {
    ASSERT_TRUE(undo.Undo(false)) << changes[i - 1].what;
    EXPECT_EQ(Bytes(), states[i - 1]) << "one undo after " << changes[i - 1].what;
  }
  EXPECT_EQ(undo.GetStepCount(), steps);
  menu.Detach();
}

// In movement mode each selected key shows the picture where that key puts it: the focused key at
// alpha 200, the other selected ones at 100, unselected keys nothing.
TEST_F(ExtBitmapPreviewEditorTest, MovementModeDrawsThePictureAtEachSelectedKey) {
  auto red = std::make_unique<TBitmap32>();
  red->SetSize(40, 30);
  red->Clear(0xFFFF0000);
  obj->SetPrescaleMode(0);
  obj->SetFitMode(kFitStretch);
  obj->SetBitmap(std::move(red));
  TPositionTrack& moves = obj->GetMotionPath();
  moves.DeleteAllKeys();
  // Three squares of 200 x 200 pixels, apart from each other: left, right, below.
  for (const TKeySpec& k : {TKeySpec{0, 0.2, 0.2, 0.2, 0.2, 0}, TKeySpec{1000, 0.8, 0.2, 0.2, 0.2, 0},
                            TKeySpec{2000, 0.5, 0.8, 0.2, 0.2, 0}})
    test::AddKey(moves, k);
  pan->SetPanMode(false);
  ASSERT_EQ(items->GetPath(), &moves);
  const std::int32_t selected[] = {1, 0};  // key 1 focused
  items->SetSelection(selected);

  TVisualDesignView view = test::ViewAt(0, 0);
  view.Bitmap = NewBitmap32();
  view.Bitmap->SetSize(1000, 1000);
  view.Bitmap->Clear(0xFF000000);
  view.ContentLayer = view.Bitmap;
  editor->PaintOverlay(view, 1);

  // Inside each square, off its edges, its grips and the path's line between the keys' centres.
  const struct {
    int x, y;
    int red;
    const char* why;
  } probes[] = {
      {130, 250, 100, "key 0, selected"},       {170, 130, 100, "key 0, selected"},
      {870, 250, 200, "key 1, focused"},        {730, 130, 200, "key 1, focused"},
      {570, 870, 0, "key 2, not selected"},     {430, 730, 0, "key 2, not selected"},
      {500, 500, 0, "outside every key"},       {50, 50, 0, "outside every key"},
  };
  for (const auto& p : probes) {
    const TColor32 c = view.Bitmap->GetPixel(p.x, p.y);
    EXPECT_NEAR(static_cast<int>(RedComponent(c)), p.red, 2) << p.why << " at " << p.x << "," << p.y;
    EXPECT_EQ(GreenComponent(c), 0) << p.why;
    EXPECT_EQ(BlueComponent(c), 0) << p.why;
  }
}

// The content size the pan-zoom view is laid out for, when no picture is prepared.
class ExtBitmapContentSizeTest : public test::TEffectsTestOn<test::TDocumentSetTest> {
 protected:
  void SetUp() override {
    TEffectsTestOn::SetUp();
    show = MakeOwned<TSlideShow>();
  }
  void TearDown() override {
    show = nullptr;
    TEffectsTestOn::TearDown();
  }

  // A copy of a 38 x 26 JPEG whose EXIF orientation (6) turns it upright to 26 x 38.
  std::string TurnedJpeg() {
    const std::string path = home.Temp() + "/hoch.jpg";
    std::ofstream(path, std::ios::binary) << test::ReadTestFile(test::MetadataFixture());
    return path;
  }

  // The size the editor of Object answers in pan-zoom mode (and movement mode) over a view of
  // ViewW x ViewH; -7 x -7 stays when it answers nothing.
  struct TSizes {
    std::int32_t panW = -7, panH = -7, moveW = -7, moveH = -7;
  };
  TSizes ContentSizes(TBaseExtBitmapSlideShowObject* object, std::int32_t viewW, std::int32_t viewH) {
    TSizes sizes;
    const Ref<IVisualDesignHelper> editor = object->GetPreviewEditor();
    EXPECT_TRUE(dynamic_cast<TBaseExtBitmapPreviewEditor*>(object->PreviewEditor()));
    const Ref<IPanZoomHelper> pan = QueryAs<IPanZoomHelper>(editor.get());
    if (!editor || !pan) return sizes;
    editor->SetViewSize(viewW, viewH);
    pan->SetPanMode(false);
    editor->GetContentSize(sizes.moveW, sizes.moveH);
    pan->SetPanMode(true);
    editor->GetContentSize(sizes.panW, sizes.panH);
    object->ClosePreviewEditor();
    return sizes;
  }

  // Gives the picture's file information a size, as a picture reports it.
  static void ReportPictureSize(TSlideShowObject* object, int width, int height) {
    Ref<IInterface> found;
    Ref<IMetaDataContainerLock> lock;
    ASSERT_TRUE(object->FindLockedMetaDataContainer(IImageSizeInfo::IID, found, lock));
    const Ref<IImageSizeInfo> info = QueryAs<IImageSizeInfo>(found.get());
    ASSERT_TRUE(info);
    info->SetWidth(width);
    info->SetHeight(height);
    info->SetHasSize(true);
  }

  test::TTestClasses classes;
  test::TTempHome home;
  TOwned<TSlideShow> show;
};

TEST_F(ExtBitmapContentSizeTest, APreparedPictureGivesItsSizeInPanModeOnly) {
  auto* obj = New<TBaseExtBitmapSlideShowObject>();
  show->Items()->AddObject(obj);
  auto picture = std::make_unique<TBitmap32>();
  picture->SetSize(300, 200);
  obj->SetBitmap(std::move(picture));
  const TSizes s = ContentSizes(obj, 800, 600);
  EXPECT_EQ(s.panW, 300);
  EXPECT_EQ(s.panH, 200);
  EXPECT_EQ(s.moveW, -7) << "movement mode leaves the size to the view";
  EXPECT_EQ(s.moveH, -7);

  // Neither a picture nor a file: nothing to measure.
  auto* empty = New<TBaseExtBitmapSlideShowObject>();
  show->Items()->AddObject(empty);
  const TSizes none = ContentSizes(empty, 800, 600);
  EXPECT_EQ(none.panW, -7);
  EXPECT_EQ(none.panH, -7);
}

// The file information's size wins over loading the file (the reported size differs from the
// file's own here), turned by a quarter when the orientation correction says so.
TEST_F(ExtBitmapContentSizeTest, TheReportedPictureSizeIsTakenUpright) {
  const std::string file = TurnedJpeg();
  const struct {
    std::uint8_t storedOrientation;
    std::int32_t width, height;
    const char* why;
  } cases[] = {
      {0, 260, 380, "the file's orientation 6 is a quarter turn: width and height swap"},
      {1, 380, 260, "stored as already turned: no correction"},
      {3, 380, 260, "a half turn keeps the proportions"},
      {2, 260, 380, "three quarters: swap"},
  };
  for (const auto& c : cases) {
    auto* obj = New<TExtPicSlideShowObject>();
    show->Items()->AddObject(obj);
    obj->SetFileName(file);
    obj->SetStoredOrientation(c.storedOrientation);
    ReportPictureSize(obj, 380, 260);
    const TSizes s = ContentSizes(obj, 800, 600);
    EXPECT_EQ(s.panW, c.width) << c.why;
    EXPECT_EQ(s.panH, c.height) << c.why;
    EXPECT_EQ(obj->Bitmap(), nullptr) << "nothing is prepared for it";
  }
}

// Without a reported size, a picture file and a collage are prepared once for the show's proportions
// in the view, measured, and let go again.
TEST_F(ExtBitmapContentSizeTest, PictureFilesAndCollagesArePreparedOnceToBeMeasured) {
  auto* picture = New<TExtPicSlideShowObject>();
  show->Items()->AddObject(picture);
  picture->SetFileName(TurnedJpeg());
  const TSizes p = ContentSizes(picture, 800, 600);
  EXPECT_EQ(p.panW, 26) << "the file upright, never enlarged";
  EXPECT_EQ(p.panH, 38);
  EXPECT_EQ(picture->Bitmap(), nullptr);

  // An empty collage merges into a picture of the size it is prepared for: the show's proportions
  // fitted into the view, or 1 x 1 when the show has none.
  const struct {
    std::int32_t aspectW, aspectH, viewW, viewH, width, height;
  } cases[] = {
      {16, 9, 800, 600, 800, 450},
      {4, 3, 1000, 300, 400, 300},
      {0, 3, 800, 600, 1, 1},
  };
  for (const auto& c : cases) {
    const Ref<ISlideShowProperties> settings = show->GetSlideShowProperties();
    ASSERT_TRUE(settings);
    settings->SetAspectWidth(c.aspectW);
    settings->SetAspectHeight(c.aspectH);
    auto* collage = New<TMergeSlideShowObject>();
    show->Items()->AddObject(collage);
    collage->CreateItems();
    const TSizes s = ContentSizes(collage, c.viewW, c.viewH);
    EXPECT_EQ(s.panW, c.width) << c.aspectW << ":" << c.aspectH;
    EXPECT_EQ(s.panH, c.height) << c.aspectW << ":" << c.aspectH;
    EXPECT_EQ(collage->Bitmap(), nullptr) << "unprepared again";
  }
}

}  // namespace
}  // namespace ost
