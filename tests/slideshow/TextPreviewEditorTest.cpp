// The text object's editor in the layout designer, without a display: which keys and grips it
// offers in each path mode, how a moving path frees the text's placement, and how the object follows
// the path's length.
#include "slideshow/TextPreviewEditor.h"

#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/FakeGlyphSource.h"
#include "slideshow/TextSlideShowObject.h"

namespace ost {
namespace {

// The grip hook is asked while painting; the test asks it directly.
class TExposedTextPreviewEditor : public TTextPreviewEditor {
  OST_CLASS(TExposedTextPreviewEditor, TTextPreviewEditor)
 public:
  using TTextPreviewEditor::UpdateGrip;
};

// Each test gets a show whose root list holds one text object of 5000 ms, laid out with the fake
// box glyphs so no real font is needed. The text is only a raw pointer into the show's list, so
// TearDown closes its editor while the show still holds it, and only then drops the show and
// clears the glyph factory.
class TextPreviewEditorTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    SetTextGlyphSourceFactory([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
    show = MakeOwned<test::TTestShow>();
    text = New<TTextSlideShowObject>();
    show->GetRootList()->AddObject(text);
    text->SetDuration(5000);
  }
  void TearDown() override {
    // Text is null when a test has already emptied the root list and so destroyed the object.
    if (text) text->ClosePreviewEditor();
    show.reset();
    SetTextGlyphSourceFactory(nullptr);
    TDocumentSetTest::TearDown();
  }
  // GetPreviewEditor makes the editor if there is none, and EXPECT_TRUE reports when it fails. The
  // cast gives null for an editor of another class, so callers ASSERT on the result.
  TTextPreviewEditor* Editor() {
    EXPECT_TRUE(text->GetPreviewEditor());
    return dynamic_cast<TTextPreviewEditor*>(text->PreviewEditor());
  }
  // Appends a key at Time, placed at 0.3, 0.3, with width and height given as kSizeOfPreviousKey
  // rather than as fractions.
  void AddKey(double time) {
    TTimeRect* key = text->GetMotionPath().AddKey();
    key->SetTime(time);
    key->SetX(0.3);
    key->SetY(0.3);
    key->SetWidth(kSizeOfPreviousKey);
    key->SetHeight(kSizeOfPreviousKey);
  }
  // The kinds of the grips of key Index.
  static std::vector<std::uint8_t> GripKinds(TTextPreviewEditor& editor, std::size_t index) {
    std::vector<std::uint8_t> kinds;
    // at() throws on a bad index, which fails the test instead of reading past the list.
    for (const Ref<IGrip>& grip : editor.GetItems().at(index)->GetEditorItem()->Grips) kinds.push_back(grip->GetGrip()->Kind);
    return kinds;
  }

  TOwned<test::TTestShow> show;
  TTextSlideShowObject* text = nullptr;
};

TEST_F(TextPreviewEditorTest, TheEditorEditsTheMotionPathWithInheritedSizes) {
  TTextPreviewEditor* editor = Editor();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->Object, text);
  EXPECT_EQ(editor->GetPath(), &text->GetMotionPath());
  EXPECT_TRUE(editor->SizeInherited);
  // Closing drops the editor. The next GetPreviewEditor call makes a fresh one, which is the one
  // held below.
  text->ClosePreviewEditor();
  EXPECT_EQ(text->PreviewEditor(), nullptr);

  // An editor held beyond its object's life no longer reaches the object.
  const Ref<IVisualDesignHelper> held = text->GetPreviewEditor();
  auto* kept = dynamic_cast<TTextPreviewEditor*>(text->PreviewEditor());
  ASSERT_TRUE(kept);
  // Clearing the root list destroys the text while the Ref still keeps the editor alive. The
  // editor's Object becomes null, and IsPointSizeEditable answers false without touching the freed
  // object.
  show->GetRootList()->Clear();
  // Keeps TearDown from calling ClosePreviewEditor on the freed object.
  text = nullptr;
  EXPECT_EQ(kept->Object, nullptr);
  EXPECT_FALSE(kept->IsPointSizeEditable(0));
}

TEST_F(TextPreviewEditorTest, OnlyTheFirstKeysSizeIsEditableAndOnlyWithFreePlacement) {
  TTextPreviewEditor* editor = Editor();
  ASSERT_TRUE(editor);
  struct TRow {
    std::uint8_t placement;
    std::int32_t index;
    bool editable;
  } rows[] = {{kPlacementFree, 0, true}, {kPlacementFree, 1, false}, {kPlacementBottom, 0, false},
              {kPlacementWhole, 0, false}};
  for (const TRow& row : rows) {
    // The placement is changed after the editor exists, so each row shows that the editor reads it
    // from the object on every call.
    text->SetPlacement(row.placement);
    EXPECT_EQ(editor->IsPointSizeEditable(row.index), row.editable)
        << "placement " << int(row.placement) << " key " << row.index;
  }
}

TEST_F(TextPreviewEditorTest, CharactersOnThePathShowNoTurnGripAndGripsOnlyAtTheEnds) {
  // The test makes and attaches the editor itself so that the exposed UpdateGrip is reachable. The
  // path starts with one key, so two more give the three items asserted below.
  TOwned<TExposedTextPreviewEditor> editor(New<TExposedTextPreviewEditor>());
  text->AttachPreviewEditor(editor.get());
  editor->SetViewSize(400, 300);
  AddKey(1000);
  AddKey(2000);
  auto has = [](const std::vector<std::uint8_t>& kinds, std::uint8_t kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  };
  for (const std::uint8_t mode : {0, 2}) {
    text->SetPathMode(mode);
    editor->RebuildItems();
    EXPECT_TRUE(has(GripKinds(*editor, 0), gkRotate)) << "path mode " << int(mode);
  }
  for (const std::uint8_t mode : {1, 3}) {
    text->SetPathMode(mode);
    editor->RebuildItems();
    EXPECT_FALSE(has(GripKinds(*editor, 0), gkRotate)) << "path mode " << int(mode);
    ASSERT_EQ(editor->GetItems().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      for (const Ref<IGrip>& grip : editor->GetItems()[i]->GetEditorItem()->Grips) {
        editor->UpdateGrip(static_cast<std::int32_t>(i), grip);
        // In path modes 1 and 3, keys 0 and 2 show every grip. The middle key shows only its move
        // grip.
        const bool expected = grip->GetGrip()->Kind == gkMove || i != 1;
        EXPECT_EQ(grip->GetGrip()->Visible, expected) << "key " << i << " grip " << int(grip->GetGrip()->Kind);
      }
    }
  }
  // Cuts the editor's link to the text before the test's own handle destroys the editor at the end
  // of the body.
  editor->Object = nullptr;
}

TEST_F(TextPreviewEditorTest, ASecondKeyFreesThePlacementAndMarksALayoutChange) {
  TTextPreviewEditor* editor = Editor();
  ASSERT_TRUE(editor);
  std::vector<TVisualDesignChange> changes;
  struct TRecorder {
    std::vector<TVisualDesignChange>* Changes;
    void Changed(const Ref<IInterface>&, void* param, std::int32_t) {
      Changes->push_back(*static_cast<TVisualDesignChange*>(param));
    }
  } recorder{&changes};
  // The recorder copies each TVisualDesignChange from the listener's param, so back() is the
  // latest change.
  editor->GetChangeNotifier()->AddListener(0, TChangeNotifyEvent::Of<&TRecorder::Changed>(&recorder));
  text->SetPlacement(kPlacementBottom);
  const Ref<IBitmap32> target = Make<TBitmap32Imp>();
  target->SetSize(320, 240);
  // Lays the text out for 320 x 240 so that the effect of AddPoint on a prepared text can be seen.
  ASSERT_TRUE(text->PrepareBitmap(target));
  EXPECT_TRUE(editor->GetRenderResult());
  EXPECT_TRUE(text->IsPrepared());

  editor->AddPoint();
  EXPECT_EQ(text->GetMotionPath().GetKeyCount(), 2);
  EXPECT_EQ(text->GetPlacement(), kPlacementFree);
  EXPECT_FALSE(text->IsPrepared()) << "the text is laid out again for its new place";
  ASSERT_FALSE(changes.empty());
  EXPECT_NE(changes.back().Kind & vdcTextLayout, 0);
  EXPECT_TRUE(changes.back().Significant);
  // The recorder lives on the stack while the editor lives on with the text. Removing the listener
  // stops later changes from reaching a dead object.
  editor->GetChangeNotifier()->RemoveListener(TChangeNotifyEvent::Of<&TRecorder::Changed>(&recorder));
}

TEST_F(TextPreviewEditorTest, TheObjectLastsAsLongAsItsPathAndOneKeyLeftResetsThePath) {
  TTextPreviewEditor* editor = Editor();
  ASSERT_TRUE(editor);
  // With only the path's first key there is nothing to sync, and the call answers false.
  EXPECT_FALSE(editor->SyncObjectDuration());
  AddKey(7200.4);
  // Cleared so that back() is the sync's own change.
  show->Changes.clear();
  EXPECT_TRUE(editor->SyncObjectDuration());
  // A last key at 7200.4 ms gives a duration of 7200.
  EXPECT_EQ(text->GetDuration(), 7200);
  ASSERT_FALSE(show->Changes.empty());
  EXPECT_EQ(show->Changes.back().Kind, kChangeTiming);

  text->GetMotionPath().DeleteAllKeys();
  AddKey(0);
  text->GetMotionPath().GetKey(0)->SetWidth(0.1);
  // With one key left, the key's width of 0.1 does not show in the result. The rect comes out as
  // the middle half, 0.25 to 0.75 each way.
  editor->HandleSinglePoint();
  EXPECT_EQ(text->GetPositionRect(), (TDoubleRect{0.25, 0.25, 0.75, 0.75}));
}

TEST_F(TextPreviewEditorTest, TheContentIsTheTextBlockInThePreview) {
  TTextPreviewEditor* editor = Editor();
  ASSERT_TRUE(editor);
  const Ref<IBitmap32> preview = Make<TBitmap32Imp>();
  preview->SetSize(400, 300);
  TVisualDesignView view;
  view.Bitmap = preview;
  text->SetPositionRect({0.1, 0.2, 0.6, 0.7});
  TRect rect;
  editor->GetContentRect(view, rect);
  // The fractions scale by the preview size: 0.1 × 400 = 40, 0.2 × 300 = 60, 0.6 × 400 = 240, 0.7
  // × 300 = 210.
  EXPECT_EQ(rect, (TRect{40, 60, 240, 210}));
}

}  // namespace
}  // namespace ost
