// The text and effect frames as widgets on the toolkit's offscreen screen: made by the class names
// the objects answer, showing what the object holds, and an edit typed and clicked into the controls
// reaching the object on Commit, with the object's undo step; refused values leave it alone.
#include "slideshow/ui/TextPropertyFrames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "../../framework/ServicesFixture.h"
#include "editing/ui/WexoSpinEditWidget.h"
#include "imaging/FakeGlyphSource.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/UndoList.h"

namespace ost {
namespace {

class TextPropertyFramesTest : public test::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    SetTextGlyphSourceFactory([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
    RegisterPicSlideShowObjectClasses();
    RegisterTextPropertyFrames();
    show_ = MakeOwned<TSlideShow>();
    text_ = New<TTextSlideShowObject>();
    show_->Items()->AddObject(text_);
  }
  void TearDown() override {
    show_.reset();
    UnregisterTextPropertyFrames();
    UnregisterPicSlideShowObjectClasses();
    SetTextGlyphSourceFactory(nullptr);
    app_.reset();
    TServicesTest::TearDown();
  }

  // The frame registered under Name, its widget shown.
  template <class T>
  TOwned<T> MakeFrame(const std::string& name) {
    TClass cls = GetClass(name);
    EXPECT_TRUE(cls) << name;
    if (!cls) return nullptr;
    TOwned<T> frame = CreateOwnedAs<T>(cls);
    EXPECT_TRUE(frame) << name;
    if (frame) frame->GetWidget()->show();
    return frame;
  }
  template <class W>
  static W* Find(TPropertyEditorFrame& frame, const char* name) {
    W* found = frame.GetWidget()->findChild<W*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
  }
  // Types Text into a spin edit as a user does and confirms with Enter.
  static void TypeIntoSpin(TPropertyEditorFrame& frame, const char* name, const char* text) {
    QWidget* spin = Find<QWidget>(frame, name);
    ASSERT_TRUE(spin);
    QLineEdit* line = spin->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    line->selectAll();
    QTest::keyClicks(line, QString::fromLatin1(text));
    QTest::keyClick(line, Qt::Key_Return);
  }

  int argc_ = 1;
  char arg0_[5] = "test";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;
  TOwned<TSlideShow> show_;
  TTextSlideShowObject* text_ = nullptr;
};

TEST_F(TextPropertyFramesTest, TheFramesAreMadeByTheNamesTheObjectsAnswer) {
  EXPECT_TRUE(MakeFrame<TTextSlideShowObjectPropertyFrame>(text_->GetPropertyFrameClassName()));
  TOwned<TSimpleZoomVectorTextEffect> zoom = MakeOwned<TSimpleZoomVectorTextEffect>();
  EXPECT_TRUE(MakeFrame<TExtZoomVectorTextEffectPropertyFrame>(zoom->GetFrameClass()));
  TOwned<TRandomVectorTextEffect> random = MakeOwned<TRandomVectorTextEffect>();
  TOwned<TVectorTexteffectPropertyFrame> base = MakeFrame<TVectorTexteffectPropertyFrame>(random->GetFrameClass());
  ASSERT_TRUE(base);
  EXPECT_EQ(base->ClassName(), "TVectorTexteffectPropertyFrame");
  // The base frame: 350 x 240 with the duration labelled "Dauer:".
  QWidget* widget = base->GetWidget();
  EXPECT_GE(widget->minimumWidth(), 350);
  EXPECT_GE(widget->minimumHeight(), 240);
  bool labelled = false;
  for (QLabel* label : widget->findChildren<QLabel*>()) labelled |= label->text() == QStringLiteral("Dauer:");
  EXPECT_TRUE(labelled);
}

TEST_F(TextPropertyFramesTest, TheTextFrameShowsTheObjectAndAnEditReachesItOnCommit) {
  text_->SetWideText("Herbst");
  text_->SetPlacement(1);
  TOwned<TTextSlideShowObjectPropertyFrame> frame =
      MakeFrame<TTextSlideShowObjectPropertyFrame>("TTextSlideShowObjectPropertyFrame");
  ASSERT_TRUE(frame);
  frame->SetObject(text_);
  auto* memo = Find<QPlainTextEdit>(*frame, "TextMemo");
  auto* placement = Find<QComboBox>(*frame, "PlacementCombo");
  auto* bold = Find<QCheckBox>(*frame, "BoldCheck");
  ASSERT_TRUE(memo && placement && bold);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Herbst"));
  EXPECT_EQ(placement->currentIndex(), 1);
  EXPECT_TRUE(bold->isChecked());
  EXPECT_EQ(WexoSpinEditOf(Find<QWidget>(*frame, "FontSizeEdit"))->GetValue(), 26);

  // Nothing reaches the object before Commit.
  memo->selectAll();
  memo->setFocus();
  QTest::keyClicks(memo, QStringLiteral("Winter"));
  placement->setCurrentIndex(2);
  bold->click();
  TypeIntoSpin(*frame, "FontSizeEdit", "48");
  EXPECT_EQ(text_->GetWideText(), "Herbst");
  EXPECT_EQ(frame->GetValues().Text, "Winter");

  ASSERT_TRUE(frame->IsValid());
  ASSERT_TRUE(frame->Commit());
  EXPECT_EQ(text_->GetWideText(), "Winter");
  EXPECT_EQ(text_->GetPlacement(), 2);
  EXPECT_EQ(text_->GetFontStyle(), 0);
  EXPECT_EQ(text_->GetFontSize(), 48);
  ASSERT_EQ(show_->GetUndoList()->GetStepCount(), 1);
  ASSERT_TRUE(show_->GetUndoList()->Undo(false));
  EXPECT_EQ(text_->GetWideText(), "Herbst");
  EXPECT_EQ(text_->GetFontSize(), 26);
}

TEST_F(TextPropertyFramesTest, AFrameWithoutAFontRefusesToCommit) {
  TOwned<TTextSlideShowObjectPropertyFrame> frame =
      MakeFrame<TTextSlideShowObjectPropertyFrame>("TTextSlideShowObjectPropertyFrame");
  ASSERT_TRUE(frame);
  frame->SetObject(text_);
  auto* font = Find<QComboBox>(*frame, "FontNameCombo");
  ASSERT_TRUE(font);
  font->setEditText(QString());
  EXPECT_FALSE(frame->IsValid());
  EXPECT_FALSE(frame->GetValidationMessage().empty());
  EXPECT_FALSE(frame->Commit());
  EXPECT_EQ(text_->GetFontName(), "Arial");
  EXPECT_EQ(show_->GetUndoList()->GetStepCount(), 0);
}

TEST_F(TextPropertyFramesTest, TheZoomFrameEditsTheEffectOfATextObject) {
  text_->CreateDefaultTextEffect();
  TOwned<TExtZoomVectorTextEffectPropertyFrame> frame =
      MakeFrame<TExtZoomVectorTextEffectPropertyFrame>("TExtZoomVectorTextEffectPropertyFrame");
  ASSERT_TRUE(frame);
  frame->SetTextObjectEffect(text_, false);
  // The default effect: every character together (overlap 9999), no zoom.
  EXPECT_EQ(WexoSpinEditOf(Find<QWidget>(*frame, "OverlapEdit"))->GetValue(), 9999);
  EXPECT_EQ(WexoSpinEditOf(Find<QWidget>(*frame, "ZoomXEdit"))->GetValue(), 1);

  TypeIntoSpin(*frame, "OverlapEdit", "8");
  TypeIntoSpin(*frame, "DurationEdit", "3000");
  auto* pivot = Find<QComboBox>(*frame, "PivotCombo");
  ASSERT_TRUE(pivot);
  pivot->setCurrentIndex(5);
  ASSERT_TRUE(frame->Commit());
  auto* effect = dynamic_cast<TSimpleZoomVectorTextEffect*>(text_->GetTextEffect()->GetInEffect());
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->CharacterOverlap, 8);
  EXPECT_EQ(effect->GetDuration(), 3000);
  EXPECT_EQ(effect->Pivot, 5);
  EXPECT_EQ(effect->Fade, 1) << "what was not edited stays";
  EXPECT_EQ(show_->GetUndoList()->GetStepCount(), 1);
  EXPECT_FALSE(frame->Commit()) << "committing the same values again changes nothing";

  // An effect edited in place.
  TOwned<TSimpleZoomVectorTextEffect> lone = MakeOwned<TSimpleZoomVectorTextEffect>();
  frame->SetEffect(lone.get());
  EXPECT_EQ(WexoSpinEditOf(Find<QWidget>(*frame, "OverlapEdit"))->GetValue(), 8) << "shows the new effect";
  TypeIntoSpin(*frame, "ZoomYEdit", "2.5");
  ASSERT_TRUE(frame->Commit());
  EXPECT_FLOAT_EQ(lone->ZoomY, 2.5f);
}

}  // namespace
}  // namespace ost
