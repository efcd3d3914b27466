// The designer's popup menu without a display: which items the states table enables and checks for
// each kind of overlay and path, and what the commands do to the path.
#include <gtest/gtest.h>

#include <cmath>

#include "editing/EditingTestTools.h"
#include "editing/MoveRectVisualDesignHelper.h"
#include "editing/TemporaryClipboardImp.h"
#include "editing/VisualDesignHelperDummyForm.h"

namespace ost {
namespace {

using test::TKeySpec;

// Each test owns one path and at most one editor, held through overlay. The form is only attached
// to that editor and, as FreeingTheOverlayDetachesIt checks, keeps no reference of its own.
class DummyFormTest : public testing::Test {
 protected:
  // A rectangle editor (or the fixed-point one) over Keys, attached to the form.
  template <class TEditor = TMoveRectVisualDesignHelper>
  TEditor& Edit(std::initializer_list<TKeySpec> keys) {
    // Keys go into the path before the editor is created, so SetPath below already sees them.
    for (const TKeySpec& k : keys) test::AddKey(*path, k);
    auto* editor = New<TEditor>();
    editor->SetViewSize(1000, 1000);
    editor->SetPath(path.get());
    // Assigning overlay frees any earlier editor, which is why the table test detaches the form
    // before calling Edit again.
    overlay = TOwned<TMoveableVisualDesignHelper>(editor);
    form.Attach(editor);
    return *editor;
  }
  // A missing item records a failure and reads as disabled, so a misspelt name fails the test
  // instead of dereferencing null.
  bool Enabled(const char* name) {
    const TDesignMenuItem* item = form.FindItem(name);
    EXPECT_TRUE(item) << name;
    return item && item->Enabled;
  }
  bool Checked(const char* name) { return form.FindItem(name)->Checked; }
  // A reference into the path's own key, so edits through it change the very path the editor works
  // on.
  TTimeRect& Key(int i) { return *path->GetKey(i); }

  // Declared first, so it is constructed before and destroyed after the path, the form and the
  // overlay.
  test::TEditingServices services;
  TOwned<TMovementPath> path{New<TMovementPath>()};
  TVisualDesignHelperDummyForm form;
  // Declared last, so the editor it owns is destroyed before the form and the path.
  TOwned<TMoveableVisualDesignHelper> overlay;
};

// Specs read as time, x, y, width, height and angle. The middle key's -1 sizes make it take its
// predecessor's size.
constexpr TKeySpec kThree[] = {{0, 0.2, 0.3, 0.2, 0.2, 0}, {1500, 0.5, 0.5, -1, -1, 0}, {4000, 0.9, 0.4, 0.1, 0.3, 0}};

TEST_F(DummyFormTest, StatesFollowTheFocusedKeyAndThePath) {
  // Columns: delete, edge kind, duration, border, select all.
  const struct {
    const char* why;
    int keys;
    int focus;  // -1: none
    bool inherited;
    bool expected[5];
  } rows[] = {
      {"three keys, inner focused", 3, 1, false, {true, true, true, true, true}},
      {"the first key has no predecessor", 3, 0, false, {true, true, true, false, true}},
      {"inherited sizes have no border choice", 3, 2, true, {true, true, true, false, true}},
      {"one key", 1, 0, false, {false, false, false, false, false}},
      {"no focused key", 3, -1, false, {false, false, false, false, true}},
  };
  // Every row starts over with an empty path, a detached form and a fresh editor attached with no
  // keys, then adds the row's number of keys from kThree.
  for (const auto& row : rows) {
    path->DeleteAllKeys();
    form.Detach();
    auto& editor = Edit({});
    for (int i = 0; i < row.keys; ++i) test::AddKey(*path, kThree[i]);
    // The keys were added after Edit, so the path is set again through nullptr for the editor to
    // take them up.
    editor.SetPath(nullptr);
    editor.SetPath(path.get());
    editor.SizeInherited = row.inherited;
    // A single index both selects and focuses that key. A focus of -1 clears the point selection
    // and the selection, leaving no focused key.
    if (row.focus >= 0) {
      const std::int32_t focus[] = {row.focus};
      editor.SetSelection(focus);
    } else {
      editor.ClearPointSelection();
      editor.SetSelection({});
    }
    // The states are read only after UpdateMenu has recomputed them for this row's editor.
    form.UpdateMenu();
    const char* names[] = {"MoveDeletePointMenuItem", "EdgeKindeMenuItem", "ScalePathLengthMenuItem",
                           "MovePointBorderMenuItem", "MovePointSelectAllMenuItem"};
    // The five columns follow names in order. With one key even select all is off, while with
    // three keys and no focus only select all stays on.
    for (int c = 0; c < 5; ++c) EXPECT_EQ(Enabled(names[c]), row.expected[c]) << row.why << ": " << names[c];
    // These four stay enabled in every row, even with one key or no focused key.
    for (const char* always : {"MoveAddPointMenuItem", "CopyPathMenuItem", "TransormPathMenuItem", "MoveEditPointMenuItem"})
      EXPECT_TRUE(Enabled(always)) << row.why << ": " << always;
  }
  // For this item visibility is checked rather than enablement, and it is expected hidden.
  EXPECT_FALSE(form.FindItem("Seitenverhltnis1")->Visible);
}

TEST_F(DummyFormTest, ChecksShowTheFocusedKeysSizeAndEdge) {
  auto& editor = Edit({kThree[0], kThree[1], kThree[2]});
  // Key 1 is the kThree key with -1 sizes, and edge type 1 is what the hard-edge item shows as
  // checked.
  Key(1).SetEdgeType(1);
  const std::int32_t inner[] = {1};
  editor.SetSelection(inner);
  form.UpdateMenu();
  EXPECT_TRUE(Checked("BorderUseSizeFromPrevMenuItem"));
  EXPECT_FALSE(Checked("BorderCustomSizeMenuItem"));
  EXPECT_TRUE(Checked("EdgeTypeHardMenuItem"));
  EXPECT_FALSE(Checked("EdgeTypeSmoothMenuItem"));

  // Key 2 has its own 0.1 x 0.3 size and edge type 0, so the custom-size and smooth items are
  // checked instead.
  const std::int32_t last[] = {2};
  editor.SetSelection(last);
  form.UpdateMenu();
  EXPECT_TRUE(Checked("BorderCustomSizeMenuItem"));
  EXPECT_TRUE(Checked("EdgeTypeSmoothMenuItem"));

  // Commands act on the focused key 2: its edge type becomes 1 and its width becomes the
  // size-of-previous marker.
  form.Execute(TDesignMenuCommand::EdgeHard);
  EXPECT_EQ(Key(2).GetEdgeType(), 1);
  form.Execute(TDesignMenuCommand::BorderUseSizeFromPrev);
  EXPECT_EQ(Key(2).GetWidth(), kSizeOfPreviousKey);
}

TEST_F(DummyFormTest, FixedPointEditorOffersOnlyAddingWhichAsksTheHost) {
  // Over three keys, every command that removes keys or works on the selection is expected
  // disabled for this editor.
  auto& editor = Edit<TCantAddPointsMoveRectVisualDesignHelper>({kThree[0], kThree[1], kThree[2]});
  int requests = 0;
  struct TCounter {
    int* count;
    void Request(const Ref<IItemVisualDesignHelper>&) { ++*count; }
  } counter{&requests};
  // Of binds the member function to counter, so raising the event calls Request on that local
  // object.
  editor.SetOnAddPointRequest(TItemVisualDesignNotifyEvent::Of<&TCounter::Request>(&counter));
  form.UpdateMenu();
  for (const char* name : {"MoveDeletePointMenuItem", "EdgeKindeMenuItem", "ScalePathLengthMenuItem",
                           "MovePointSelectAllMenuItem", "MovePointBorderMenuItem"})
    EXPECT_FALSE(Enabled(name)) << name;
  EXPECT_TRUE(Enabled("MoveAddPointMenuItem"));
  // Adding only asks the host: the request is counted once and the path still holds its 3 keys.
  form.Execute(TDesignMenuCommand::AddPoint);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(path->GetKeyCount(), 3);
}

TEST_F(DummyFormTest, PasteFollowsTheHostAndAPlainPathEditorGetsNoRectangleCommands) {
  // A plain path editor rather than the rectangle editor, so GetRectEditor must return null.
  auto* plain = New<TMoveableVisualDesignHelper>();
  overlay = TOwned<TMoveableVisualDesignHelper>(plain);
  for (const TKeySpec& k : kThree) test::AddKey(*path, k);
  plain->SetPath(path.get());
  struct THost {
    int copies = 0;
    bool canPaste = true;
    void Copy(IInterface*) { ++copies; }
    bool CanPaste() { return canPaste; }
  } host;
  plain->SetOnCopyPath(TPathClipboardEvent::Of<&THost::Copy>(&host));
  plain->SetOnCanPastePath(TCanPastePathEvent::Of<&THost::CanPaste>(&host));
  form.Attach(plain);
  EXPECT_EQ(form.GetRectEditor(), nullptr);
  form.UpdateMenu();
  for (const char* name : {"MoveDeletePointMenuItem", "EdgeKindeMenuItem", "ScalePathLengthMenuItem",
                           "MovePointBorderMenuItem", "MovePointSelectAllMenuItem"})
    EXPECT_FALSE(Enabled(name)) << name;
  // CopyPath reaches the host's Copy handler exactly once.
  form.Execute(TDesignMenuCommand::CopyPath);
  EXPECT_EQ(host.copies, 1);
  form.Execute(TDesignMenuCommand::SelectAll);  // nothing without a rectangle editor
  // The selection keeps the single key it had after SetPath, so SelectAll changed nothing.
  EXPECT_EQ(plain->GetSelection().size(), 1u);

  form.Detach();
  // Edit replaces the plain editor through overlay, freeing it, and attaches a rectangle editor
  // with no keys.
  auto& rect = Edit({});
  rect.SetOnCanPastePath(TCanPastePathEvent::Of<&THost::CanPaste>(&host));
  form.UpdateMenu();
  // Insert follows the host's CanPaste answer each time UpdateMenu runs, even over an empty path.
  EXPECT_TRUE(Enabled("InsertPathMenuItem"));
  host.canPaste = false;
  form.UpdateMenu();
  EXPECT_FALSE(Enabled("InsertPathMenuItem"));
}

TEST_F(DummyFormTest, TransformsMoveOnlyTheCentres) {
  // Key 0 sits at (1, 0.5) with size 0.2 x 0.1 and angle 30. Key 1 sits at (0.25, 0.75) with
  // marker sizes.
  Edit({{0, 1, 0.5, 0.2, 0.1, 30}, {1000, 0.25, 0.75, -1, -1, 0}});
  // Each row: the command, then where (1, 0.5) and (0.25, 0.75) go.
  const struct {
    TDesignMenuCommand command;
    double x0, y0, x1, y1;
  } rows[] = {
      {TDesignMenuCommand::Rotate90Clockwise, 0.5, 1, 0.25, 0.25},
      {TDesignMenuCommand::Rotate90Unclockwise, 0.5, 0, 0.75, 0.75},
      {TDesignMenuCommand::Rotate180, 0, 0.5, 0.75, 0.25},
      {TDesignMenuCommand::MirrorHorz, 0, 0.5, 0.75, 0.75},
      {TDesignMenuCommand::MirrorVert, 1, 0.5, 0.25, 0.25},
  };
  for (const auto& row : rows) {
    // Centres are reset before each command, so every row is traced from the same points. Turning
    // clockwise about (0.5, 0.5) on a y-down view takes the offset (0.5, 0) to (0, 0.5), so (1,
    // 0.5) lands at (0.5, 1).
    Key(0).SetX(1), Key(0).SetY(0.5), Key(1).SetX(0.25), Key(1).SetY(0.75);
    form.Execute(row.command);
    EXPECT_NEAR(Key(0).GetX(), row.x0, 1e-6) << static_cast<int>(row.command);
    EXPECT_NEAR(Key(0).GetY(), row.y0, 1e-6) << static_cast<int>(row.command);
    EXPECT_NEAR(Key(1).GetX(), row.x1, 1e-6) << static_cast<int>(row.command);
    EXPECT_NEAR(Key(1).GetY(), row.y1, 1e-6) << static_cast<int>(row.command);
  }
  // Only the centres move: the angle, the own size, the -1 marker and the time all survive the
  // five transforms.
  EXPECT_EQ(Key(0).GetAngle(), 30);
  EXPECT_EQ(Key(0).GetWidth(), 0.2);
  EXPECT_EQ(Key(1).GetWidth(), -1);
  EXPECT_EQ(Key(1).GetTime(), 1000);

  const double x = Key(1).GetX(), y = Key(1).GetY();
  // Exact equality rather than a tolerance: two horizontal mirrors must give back the very same
  // doubles.
  for (int i = 0; i < 2; ++i) form.Execute(TDesignMenuCommand::MirrorHorz);
  EXPECT_EQ(Key(1).GetX(), x) << "mirroring twice is the identity";
  EXPECT_EQ(Key(1).GetY(), y);
}

TEST_F(DummyFormTest, ManualRotationRemembersConfirmedValuesOnly) {
  Edit({{0, 1, 0.5, 0.2, 0.2, 0}, {1000, 0.5, 0.5, 0.2, 0.2, 0}});
  std::vector<TRotateMovePathModel> shown;
  TRotateMovePathModel answer;
  bool confirm = true;
  // The handler records what the dialog was shown with, then writes the answer into the model and
  // reports whether it was confirmed.
  form.OnRunRotationDialog = [&](TRotateMovePathModel& model) {
    shown.push_back(model);
    model = answer;
    return confirm;
  };
  answer = {90, false};
  // Counter-clockwise on a y-down view takes the offset (0.5, 0) from the centre to (0, -0.5), so
  // (1, 0.5) moves to (0.5, 0).
  form.Execute(TDesignMenuCommand::RotateManual);  // 90 degrees counter-clockwise
  EXPECT_NEAR(Key(0).GetX(), 0.5, 1e-6);
  EXPECT_NEAR(Key(0).GetY(), 0, 1e-6);

  answer = {45, true};
  confirm = false;
  form.Execute(TDesignMenuCommand::RotateManual);  // cancelled: path and stored values stay
  EXPECT_NEAR(Key(0).GetY(), 0, 1e-6);
  // Still unconfirmed, so this third showing only serves to check which values are offered.
  form.Execute(TDesignMenuCommand::RotateManual);

  // The first showing offers 0 clockwise. Both later ones offer the confirmed 90
  // counter-clockwise, not the cancelled 45 clockwise.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].Angle, 0);
  EXPECT_TRUE(shown[0].Clockwise);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(shown[i].Angle, 90);
    EXPECT_FALSE(shown[i].Clockwise);
  }
}

TEST_F(DummyFormTest, DurationScalesTheTimesAndAZeroDurationChangesNothing) {
  // The last key's time is 4000.4, so the duration is offered as 4000, while scaling still applies
  // to the fractional stored time.
  Edit({{0, 0.2, 0.2, 0.2, 0.2, 0}, {1500, 0.5, 0.5, 0.2, 0.2, 0}, {4000.4, 0.8, 0.8, 0.2, 0.2, 0}});
  std::int32_t offered = -1;
  form.OnRunDurationDialog = [&](TScaleMovementPathModel& model) {
    offered = model.GetDuration();
    model.Activate();
    // 200 percent doubles every time: 1500 becomes 3000 and 4000.4 becomes 8000.8, while key 0
    // stays at 0.
    model.SetPercent(200);
    return true;
  };
  form.Execute(TDesignMenuCommand::ScalePathLength);
  EXPECT_EQ(offered, 4000);
  EXPECT_EQ(Key(1).GetTime(), 3000);
  EXPECT_NEAR(Key(2).GetTime(), 8000.8, 1e-3);

  // With every time at 0 the duration is 0, and the model reports itself disabled once activated.
  for (int i = 0; i < 3; ++i) Key(i).SetTime(0);
  bool wasEnabled = true;
  form.OnRunDurationDialog = [&](TScaleMovementPathModel& model) {
    model.Activate();
    wasEnabled = model.IsEnabled();
    model.SetSeconds(5);  // ignored: there is nothing to scale
    return true;
  };
  form.Execute(TDesignMenuCommand::ScalePathLength);
  EXPECT_FALSE(wasEnabled);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Key(i).GetTime(), 0) << i;
}

TEST_F(DummyFormTest, FreeingTheOverlayDetachesIt) {
  Edit({kThree[0]});
  ASSERT_TRUE(form.GetOverlay());
  // After reset the form reports neither an overlay nor a rectangle editor, and menu updates and
  // commands then run without one.
  overlay.reset();  // the owner's free is not refused: the form holds no reference
  EXPECT_EQ(form.GetOverlay(), nullptr);
  EXPECT_EQ(form.GetRectEditor(), nullptr);
  form.UpdateMenu();
  form.Execute(TDesignMenuCommand::SelectAll);
}

TEST(TemporaryClipboard, NamedValuesWithDefaults) {
  // Values are kept by name, and reading a missing name returns the default passed to the read.
  const Ref<TTemporaryClipboardImp> store = Make<TTemporaryClipboardImp>();
  EXPECT_EQ(store->ReadDouble("a", 2.5), 2.5);
  store->WriteDouble("a", 7);
  store->WriteBoolean("b", false);
  EXPECT_EQ(store->ReadDouble("a", 0), 7);
  EXPECT_FALSE(store->ReadBoolean("b", true));
  // "a" holds a double, so reading it as a boolean yields the default true.
  EXPECT_TRUE(store->ReadBoolean("a", true)) << "a value of another kind reads as the default";
}

}  // namespace
}  // namespace ost
