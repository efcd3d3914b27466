// The text, effect, motion and transparency frames as widgets on the toolkit's offscreen screen: made
// by the class names the objects answer, showing what the object holds, and an edit typed and clicked
// into the controls reaching the object on Commit, with the object's undo step; refused values leave
// it alone. The text frame loads effect-pair files through a chooser that stands in for the dialog.
#include "slideshow/ui/TextPropertyFrames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "../DocumentSetFixture.h"
#include "editing/ui/WexoSpinEditWidget.h"
#include "imaging/FakeGlyphSource.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/ComplexVectorTextEffect.h"
#include "slideshow/PathTextEffectPlugin.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/UndoList.h"
#include "support/TempHome.h"

namespace ost {
namespace {

// Fixture giving each test a fresh QApplication on the offscreen platform, a fake glyph source for
// every font description, the frame classes registered by name, and a slide show holding one new
// text object that text_ points at.
class TextPropertyFramesTest : public test::TDocumentSetTest {
 protected:
  // The platform variable is set before the QApplication is constructed, because Qt picks its
  // platform plugin at construction; the frames must be registered before any test asks GetClass
  // for them.
  void SetUp() override {
    TDocumentSetTest::SetUp();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    SetTextGlyphSourceFactory([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
    RegisterTextPropertyFrames();
    // text_ is a plain pointer to the object added to the show's items; TearDown resets show_
    // first, so no test touches text_ after the show is gone.
    show_ = MakeOwned<TSlideShow>();
    text_ = New<TTextSlideShowObject>();
    show_->Items()->AddObject(text_);
  }
  // Undoes SetUp in reverse order: the show goes before the frame classes are unregistered and the
  // glyph factory is cleared, and the QApplication is destroyed last, just before the base
  // fixture's teardown.
  void TearDown() override {
    show_.reset();
    UnregisterTextPropertyFrames();
    SetTextGlyphSourceFactory(nullptr);
    app_.reset();
    TDocumentSetTest::TearDown();
  }

  // The frame registered under Name, its widget shown.
  template <class T>
  TOwned<T> MakeFrame(const std::string& name) {
    // A name with no registered class, or a class that cannot be made as T, is recorded as a
    // failure carrying the name, and null is returned so the caller's ASSERT_TRUE stops the test.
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
    // Looks a control up by its object name anywhere below the frame's widget; a missing one is
    // recorded with its name, and null is returned for the caller to assert on.
    W* found = frame.GetWidget()->findChild<W*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
  }
  // Types Text into a spin edit as a user does and confirms with Enter.
  static void TypeIntoSpin(TPropertyEditorFrame& frame, const char* name, const char* text) {
    // The spin edit is found as a plain QWidget and driven through its inner QLineEdit. selectAll
    // makes the typed text replace the old value, so "48" yields 48 and not 2648, and Return
    // confirms it as a user would.
    QWidget* spin = Find<QWidget>(frame, name);
    ASSERT_TRUE(spin);
    QLineEdit* line = spin->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    line->selectAll();
    QTest::keyClicks(line, QString::fromLatin1(text));
    QTest::keyClick(line, Qt::Key_Return);
  }

  // QApplication keeps the argc and argv it is given for its whole life, so they are members that
  // outlive app_; arg0_ is a writable array because argv must hold char*.
  int argc_ = 1;
  char arg0_[5] = "test";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;
  TOwned<TSlideShow> show_;
  TTextSlideShowObject* text_ = nullptr;
};

// The effect without a frame of its own, the random one, answers the base effect frame class,
// which the name check below confirms.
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
  // Every label is checked and the results are OR-ed together, so the test passes if any one label
  // reads "Dauer:".
  for (QLabel* label : widget->findChildren<QLabel*>()) labelled |= label->text() == QStringLiteral("Dauer:");
  EXPECT_TRUE(labelled);
}

// Placement 1 and the text are set here; the checked bold box and font size 26 are what a new text
// object already holds.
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
  // Four controls have been edited, yet the object still holds the old text while GetValues
  // already reports the new one: the frame buffers edits until Commit.
  EXPECT_EQ(text_->GetWideText(), "Herbst");
  EXPECT_EQ(frame->GetValues().Text, "Winter");

  ASSERT_TRUE(frame->IsValid());
  ASSERT_TRUE(frame->Commit());
  EXPECT_EQ(text_->GetWideText(), "Winter");
  EXPECT_EQ(text_->GetPlacement(), 2);
  // Clicking the checked bold box cleared it, so the committed font style is 0.
  EXPECT_EQ(text_->GetFontStyle(), 0);
  EXPECT_EQ(text_->GetFontSize(), 48);
  // All four changes form a single undo step, and undoing it restores both the text and the font
  // size.
  ASSERT_EQ(show_->GetUndoList()->GetStepCount(), 1);
  ASSERT_TRUE(show_->GetUndoList()->Undo(false));
  EXPECT_EQ(text_->GetWideText(), "Herbst");
  EXPECT_EQ(text_->GetFontSize(), 26);
}

// An empty font name makes the frame invalid with a message; Commit then refuses, the object keeps
// its "Arial" font and no undo step is recorded.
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

// CreateDefaultTextEffect gives the object an effect pair whose in-effect is a zoom effect, which
// the frame is bound to here.
TEST_F(TextPropertyFramesTest, TheZoomFrameEditsTheEffectOfATextObject) {
  text_->CreateDefaultTextEffect();
  TOwned<TExtZoomVectorTextEffectPropertyFrame> frame =
      MakeFrame<TExtZoomVectorTextEffectPropertyFrame>("TExtZoomVectorTextEffectPropertyFrame");
  ASSERT_TRUE(frame);
  frame->SetTextObjectEffect(text_, false);
  // The default effect: every character together (overlap 9999), no zoom.
  EXPECT_EQ(WexoSpinEditOf(Find<QWidget>(*frame, "OverlapEdit"))->GetValue(), 9999);
  EXPECT_EQ(WexoSpinEditOf(Find<QWidget>(*frame, "ZoomXEdit"))->GetValue(), 1);

  // Overlap, duration and pivot are edited; the Fade value is left alone to show that only edited
  // fields reach the effect.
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
  // The values are already in the effect, so a second Commit reports that it changed nothing.
  EXPECT_FALSE(frame->Commit()) << "committing the same values again changes nothing";

  // An effect edited in place.
  TOwned<TSimpleZoomVectorTextEffect> lone = MakeOwned<TSimpleZoomVectorTextEffect>();
  // An effect owned only by the test is bound directly, without a text object, and Commit writes
  // the typed ZoomY straight into it.
  frame->SetEffect(lone.get());
  EXPECT_EQ(WexoSpinEditOf(Find<QWidget>(*frame, "OverlapEdit"))->GetValue(), 8) << "shows the new effect";
  TypeIntoSpin(*frame, "ZoomYEdit", "2.5");
  ASSERT_TRUE(frame->Commit());
  EXPECT_FLOAT_EQ(lone->ZoomY, 2.5f);
}

// The text, motion and transparency pages each name a frame class that can be created; the common
// page names none and answers an empty string.
TEST_F(TextPropertyFramesTest, TheMotionAndTransparencyFramesAreMadeByTheNamesTheTextObjectAnswers) {
  EXPECT_TRUE(MakeFrame<TTextMotionPropertyFrame>(text_->GetPageFrameClassName(kTextMotionPropertyPage)));
  EXPECT_TRUE(MakeFrame<TSlideShowObjectTransparencyPropertyFrame>(
      text_->GetPageFrameClassName(kTextTransparencyPropertyPage)));
  EXPECT_TRUE(MakeFrame<TTextSlideShowObjectPropertyFrame>(text_->GetPageFrameClassName(kTextPropertyPage)));
  EXPECT_EQ(text_->GetPageFrameClassName(kCommonPropertyPage), "");
  // Every page the object names is one it supports.
  const Ref<IGUIDList> pages = text_->GetSupportedProperties();
  EXPECT_GE(pages->IndexOf(kTextMotionPropertyPage), 0);
  EXPECT_GE(pages->IndexOf(kTextTransparencyPropertyPage), 0);
}

TEST_F(TextPropertyFramesTest, TheMotionFrameEditsThePathSettingsAndResetsThePath) {
  // The frame shows "2" keys right after this AddKey, so the object's motion path already held one
  // key.
  TTimeRect* key = text_->GetMotionPath().AddKey();
  key->SetTime(2000);
  key->SetX(0.8);
  TOwned<TTextMotionPropertyFrame> frame = MakeFrame<TTextMotionPropertyFrame>(kTextMotionPropertyFrame);
  ASSERT_TRUE(frame);
  frame->SetObject(text_);
  auto* mode = Find<QComboBox>(*frame, "PathModeCombo");
  auto* keys = Find<QLabel>(*frame, "KeyCountLabel");
  auto* reset = Find<QCheckBox>(*frame, "ResetPathCheck");
  ASSERT_TRUE(mode && keys && reset);
  EXPECT_EQ(mode->currentIndex(), 0);
  EXPECT_EQ(WexoSpinEditOf(Find<QWidget>(*frame, "PathTransformModeEdit"))->GetValue(), 1);
  EXPECT_EQ(keys->text(), QStringLiteral("2"));

  // The path mode, the transform mode and the reset box are edited; only the path mode is checked
  // before Commit.
  mode->setCurrentIndex(1);
  TypeIntoSpin(*frame, "PathTransformModeEdit", "0");
  reset->click();
  EXPECT_EQ(text_->GetPathMode(), 0) << "nothing before Commit";
  ASSERT_TRUE(frame->Commit());
  EXPECT_EQ(text_->GetPathMode(), 1);
  EXPECT_EQ(text_->GetPathTransformMode(), 0);
  // Committing with the reset box checked leaves the path with one key, and the frame then rereads
  // the object: the label shows "1" and the reset box is cleared.
  EXPECT_EQ(text_->GetMotionPath().GetKeyCount(), 1);
  EXPECT_EQ(keys->text(), QStringLiteral("1")) << "the frame shows what the object now holds";
  EXPECT_FALSE(reset->isChecked());
  EXPECT_FALSE(frame->Commit()) << "a second Commit has nothing to do";
  // The mode change, the transform change and the reset form one undo step; undoing it brings back
  // mode 0 and both keys.
  ASSERT_EQ(show_->GetUndoList()->GetStepCount(), 1);
  ASSERT_TRUE(show_->GetUndoList()->Undo(false));
  EXPECT_EQ(text_->GetPathMode(), 0);
  EXPECT_EQ(text_->GetMotionPath().GetKeyCount(), 2);
}

// Each press of the add button appends a row, and the first press also checks the animated box;
// the second row's time is 1000 and new keys start at 255.
TEST_F(TextPropertyFramesTest, TheTransparencyFrameBuildsACurveKeyByKey) {
  TOwned<TSlideShowObjectTransparencyPropertyFrame> frame =
      MakeFrame<TSlideShowObjectTransparencyPropertyFrame>(kTransparencyPropertyFrame);
  ASSERT_TRUE(frame);
  frame->SetObject(text_);
  auto* animated = Find<QCheckBox>(*frame, "AnimatedCheck");
  auto* table = Find<QTableWidget>(*frame, "KeyTable");
  auto* add = Find<QPushButton>(*frame, "AddKeyButton");
  auto* remove = Find<QPushButton>(*frame, "RemoveKeyButton");
  ASSERT_TRUE(animated && table && add && remove);
  EXPECT_FALSE(animated->isChecked());
  EXPECT_EQ(table->rowCount(), 0);

  add->click();
  add->click();
  add->click();
  EXPECT_TRUE(animated->isChecked());
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("1000"));
  EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("255")) << "new keys are opaque";
  // Row 1 gets value 0 and its edge column checked; removing the current row 2 leaves two rows.
  table->item(1, 1)->setText(QStringLiteral("0"));
  table->item(1, 2)->setCheckState(Qt::Checked);
  table->setCurrentCell(2, 0);
  remove->click();
  ASSERT_EQ(table->rowCount(), 2);

  // A time that is no number is refused.
  table->item(1, 0)->setText(QStringLiteral("später"));
  EXPECT_FALSE(frame->IsValid());
  EXPECT_FALSE(frame->Commit());
  EXPECT_EQ(text_->GetTransparencyCurve(), nullptr);
  table->item(1, 0)->setText(QStringLiteral("1500"));
  ASSERT_TRUE(frame->IsValid()) << frame->GetValidationMessage();
  ASSERT_TRUE(frame->Commit());
  TTransparencyCurve* curve = text_->GetTransparencyCurve();
  ASSERT_TRUE(curve);
  ASSERT_EQ(curve->GetKeyCount(), 2);
  // The edited row reaches the curve as time 1500, value 0 and a hard edge; the curve reads 255 at
  // time 0 from the first, opaque key.
  EXPECT_EQ(curve->GetKey(1)->GetTime(), 1500);
  EXPECT_EQ(curve->GetKey(1)->GetValue(0), 0);
  EXPECT_EQ(curve->GetKey(1)->GetEdgeType(), etHardEdge);
  EXPECT_EQ(curve->GetIntegerAt(0), 255);
  EXPECT_EQ(show_->GetUndoList()->GetStepCount(), 1);

  // Another frame over the object shows the curve; switched off, the curve goes.
  // (reached as the transparency page reaches it: through the object's transparency property)
  TOwned<TSlideShowObjectTransparencyPropertyFrame> second =
      MakeFrame<TSlideShowObjectTransparencyPropertyFrame>(kTransparencyPropertyFrame);
  ASSERT_TRUE(second);
  second->SetTransparencyProperty(text_->GetTransparencyProperty());
  ASSERT_EQ(second->GetObject(), text_);
  auto* shown = Find<QTableWidget>(*second, "KeyTable");
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->rowCount(), 2);
  EXPECT_EQ(shown->item(1, 0)->text(), QStringLiteral("1500"));
  EXPECT_EQ(shown->item(1, 2)->checkState(), Qt::Checked);
  // Clicking the checked animated box turns animation off, and committing that removes the curve
  // from the object.
  Find<QCheckBox>(*second, "AnimatedCheck")->click();
  ASSERT_TRUE(second->Commit());
  EXPECT_EQ(text_->GetTransparencyCurve(), nullptr);
}

TEST_F(TextPropertyFramesTest, TheZoomFrameEditsTheOscillations) {
  text_->CreateDefaultTextEffect();
  auto* inEffect = dynamic_cast<TSimpleZoomVectorTextEffect*>(text_->GetTextEffect()->GetInEffect());
  ASSERT_TRUE(inEffect);
  // The four fields of an oscillation are its kind, frequency, amplitude and phase, as the
  // controls edited below and the later test's Kind check show. A check box is shown ticked when
  // the kind is 1.
  inEffect->Oscillations[3] = {1, 4, 5, 6};
  TOwned<TExtZoomVectorTextEffectPropertyFrame> frame =
      MakeFrame<TExtZoomVectorTextEffectPropertyFrame>("TExtZoomVectorTextEffectPropertyFrame");
  ASSERT_TRUE(frame);
  frame->SetTextObjectEffect(text_, false);
  EXPECT_TRUE(Find<QCheckBox>(*frame, "OscillationCheck3")->isChecked());
  EXPECT_EQ(WexoSpinEditOf(Find<QWidget>(*frame, "OscillationPhaseEdit3"))->GetValue(), 6);
  EXPECT_FALSE(Find<QCheckBox>(*frame, "OscillationCheck1")->isChecked());

  // Ticking check 1 and typing a frequency and an amplitude gives {1, 2, 0.25, 0}, with phase left
  // at 0. Unticking check 3 sets only its kind to 0 and keeps its other values.
  Find<QCheckBox>(*frame, "OscillationCheck1")->click();
  TypeIntoSpin(*frame, "OscillationFrequencyEdit1", "2");
  TypeIntoSpin(*frame, "OscillationAmplitudeEdit1", "0.25");
  Find<QCheckBox>(*frame, "OscillationCheck3")->click();
  ASSERT_TRUE(frame->Commit());
  auto* effect = dynamic_cast<TSimpleZoomVectorTextEffect*>(text_->GetTextEffect()->GetInEffect());
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->Oscillations[1], (TTextOscillation{1, 2, 0.25f, 0}));
  EXPECT_EQ(effect->Oscillations[3], (TTextOscillation{0, 4, 5, 6})) << "switched off, its values kept";
  EXPECT_EQ(effect->Oscillations[0], TTextOscillation{});
  EXPECT_EQ(show_->GetUndoList()->GetStepCount(), 1);
}

TEST_F(TextPropertyFramesTest, EveryStoredSettingOfAZoomEffectRoundTripsThroughTheFrame) {
  // Values finer than the controls show, a stored oscillation kind other than 1, and a shape.
  TOwned<TSimpleZoomVectorTextEffect> effect = MakeOwned<TSimpleZoomVectorTextEffect>();
  effect->SetDuration(2345);
  effect->ZoomX = 1.23456f;
  effect->ZoomY = 0.0151f;
  effect->CharacterOverlap = 17;
  effect->Fade = 0;
  effect->RandomOrder = 1;
  effect->Move = 1;
  effect->MoveKind = 12;
  effect->Relative = 1;
  effect->MoveXPercent = 33.333f;
  effect->MoveYPercent = 66.667f;
  effect->PathPointCount = 7;
  effect->PathShape = TWavePathTextEffectPlugin::StaticClass();
  effect->Rotations = -2;
  effect->Pivot = 6;
  effect->TurnWithDirection = 1;
  effect->Oscillations[0] = {1, 0.123456f, 0.654321f, 1.5f};
  effect->Oscillations[2] = {5, 2, 3, 4};
  // The stored values are captured before the frame sees the effect, so they can be compared with
  // what the frame reports and with what Commit leaves behind.
  const TZoomEffectValues stored = ReadZoomEffectValues(*effect);

  TOwned<TExtZoomVectorTextEffectPropertyFrame> frame =
      MakeFrame<TExtZoomVectorTextEffectPropertyFrame>("TExtZoomVectorTextEffectPropertyFrame");
  ASSERT_TRUE(frame);
  frame->SetEffect(effect.get());
  EXPECT_EQ(Find<QComboBox>(*frame, "PathShapeCombo")->currentData().toString().toStdString(),
            TWavePathTextEffectPlugin::StaticClass()->ClassName());
  EXPECT_EQ(Find<QComboBox>(*frame, "MoveKindCombo")->currentIndex(), 12);
  EXPECT_TRUE(Find<QCheckBox>(*frame, "OscillationCheck0")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(*frame, "OscillationCheck2")->isChecked());
  EXPECT_EQ(frame->GetValues(), stored) << "showing the values changes none of them";
  EXPECT_FALSE(frame->Commit()) << "nothing edited, nothing changed";

  // One edit changes that value only: what the controls round stays as stored.
  TypeIntoSpin(*frame, "DurationEdit", "3000");
  ASSERT_TRUE(frame->Commit());
  TZoomEffectValues expected = stored;
  expected.Duration = 3000;
  EXPECT_EQ(ReadZoomEffectValues(*effect), expected);
  EXPECT_EQ(effect->Oscillations[2].Kind, 5);
}

TEST_F(TextPropertyFramesTest, TheTextFrameLoadsAPairFileThroughItsChooser) {
  // One file is saved the normal way. The other is written by hand with the same chunk but a
  // format version one higher than the current one.
  test::TTempHome home;
  TComplexVectorTextEffect pair;
  TOwned<TSimpleZoomVectorTextEffect> in = MakeOwned<TSimpleZoomVectorTextEffect>();
  in->ZoomX = 3;
  pair.SetInEffect(TOwned<TVectorTextEffect>(std::move(in)));
  const std::string good = home.Temp() + "/Sanft.vte";
  ASSERT_TRUE(pair.SaveToFile(good));
  const std::string later = home.Temp() + "/Neuer.vte";
  ASSERT_TRUE(SaveZirpStreamFile(later, [&](TZirpStreamWinTypes& z) {
    z.SetFormatType(kVectorTextEffectFormat);
    z.SetFormatVersion(kVectorTextEffectVersion + 1);
    z.BeginWriteChunk(kTextEffectPairChunkID);
    const bool ok = pair.SaveToZirpStream(z);
    z.EndWriteChunk();
    return ok;
  }));

  TOwned<TTextSlideShowObjectPropertyFrame> frame =
      MakeFrame<TTextSlideShowObjectPropertyFrame>("TTextSlideShowObjectPropertyFrame");
  ASSERT_TRUE(frame);
  std::string chosen;
  int asked = 0;
  // The chooser replaces the file dialog. It counts each call and returns the path in chosen,
  // where an empty string stands for a cancelled choice.
  frame->SetEffectFileChooser([&](QWidget* parent) {
    EXPECT_TRUE(parent);
    ++asked;
    return chosen;
  });
  frame->SetObject(text_);
  auto* label = Find<QLabel>(*frame, "EffectNameLabel");
  auto* load = Find<QPushButton>(*frame, "LoadEffectButton");
  ASSERT_TRUE(label && load);
  EXPECT_EQ(label->text(), QStringLiteral("Kein Effekt"));

  // One click asks the chooser once and loads the pair. The effect is named after the file's base
  // name "Sanft", and the load is recorded as one undo step.
  chosen = good;
  load->click();
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(text_->GetTextEffect());
  EXPECT_EQ(text_->GetTextEffect()->Name, "Sanft");
  EXPECT_EQ(label->text(), QStringLiteral("Effekt: Sanft"));
  EXPECT_EQ(show_->GetUndoList()->GetStepCount(), 1);

  // A later version leaves the object as it was and says so.
  chosen = later;
  // Loading the newer-version file fails with a message that contains the path. The label shows
  // that message, while the effect and the undo count stay unchanged.
  EXPECT_FALSE(frame->LoadEffectFile());
  EXPECT_NE(frame->GetEffectFileMessage().find(later), std::string::npos);
  EXPECT_EQ(label->text().toStdString(), frame->GetEffectFileMessage());
  EXPECT_EQ(text_->GetTextEffect()->Name, "Sanft");
  EXPECT_EQ(show_->GetUndoList()->GetStepCount(), 1);

  // A cancelled choice does nothing.
  chosen.clear();
  // The chooser has now been asked three times: once by the click and once by each LoadEffectFile
  // call. An empty choice returns false and adds no undo step.
  EXPECT_FALSE(frame->LoadEffectFile());
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(show_->GetUndoList()->GetStepCount(), 1);
}

}  // namespace
}  // namespace ost
