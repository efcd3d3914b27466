// The designer's dialogs without a display: the duration dialog's two fields, and the manual entry
// window's values, enabled states and editor calls.
#include <gtest/gtest.h>

#include "editing/EditingTestTools.h"
#include "editing/MoveRectVisualDesignHelper.h"
#include "editing/NumberText.h"
#include "editing/VisualDesignHelperDialogs.h"
#include "editing/VisualDesignHelperManualTypeIn.h"

namespace ost {
namespace {

using TModel = TVisualDesignHelperManualTypeInModel;
using test::TKeySpec;

TEST(ScaleMovementPathModel, FieldsFollowOneFactor) {
  // The duration is in milliseconds: 4000 shows as 4 seconds at factor 1. Then 200 percent doubles
  // it to 8 seconds, and 2 seconds give back 50 percent.
  TScaleMovementPathModel model(4000);
  model.Activate();
  EXPECT_EQ(model.GetFactor(), 1);
  EXPECT_EQ(FormatFixedNumber(model.GetSeconds(), 4), "4.0000");
  model.SetPercent(200);
  EXPECT_EQ(FormatFixedNumber(model.GetSeconds(), 4), "8.0000");
  model.SetSeconds(2);
  EXPECT_EQ(FormatFixedNumber(model.GetPercent(), 1), "50.0");
  model.SetSeconds(0);  // below the field's range: its minimum
  EXPECT_GT(model.GetFactor(), 0);
  // Activate starts again from factor 1.
  model.Activate();
  EXPECT_EQ(model.GetFactor(), 1);
}

TEST(ScaleMovementPathModel, NoDurationMeansDisabledAndFactorOne) {
  // A zero or negative duration disables the model, and neither field then moves the factor off 1.
  for (const std::int32_t duration : {0, -5}) {
    TScaleMovementPathModel model(duration);
    model.Activate();
    EXPECT_FALSE(model.IsEnabled()) << duration;
    model.SetSeconds(3);
    model.SetPercent(50);
    EXPECT_EQ(model.GetFactor(), 1) << duration;
  }
  EXPECT_TRUE(TScaleMovementPathModel(1).IsEnabled());
}

class ManualTypeInTest : public testing::Test {
 protected:
  // Adds the keys to the shared path and builds an editor of the given type on a 1000 x 1000 view.
  // That editor replaces any earlier one in owned, and the model is attached with OnChanged
  // counting into shown.
  template <class TEditor = TMoveRectVisualDesignHelper>
  TEditor& Edit(std::initializer_list<TKeySpec> keys) {
    for (const TKeySpec& k : keys) test::AddKey(*path, k);
    auto* editor = New<TEditor>();
    editor->SetViewSize(1000, 1000);
    editor->SetPath(path.get());
    owned = TOwned<TMoveRectVisualDesignHelper>(editor);
    model.OnChanged = [this] { ++shown; };
    model.Attach(editor);
    return *editor;
  }
  void Focus(int index) {
    const std::int32_t selection[] = {index};
    owned->SetSelection(selection);
  }
  TTimeRect& Key(int i) { return *path->GetKey(i); }

  test::TEditingServices services;
  TOwned<TMovementPath> path{New<TMovementPath>()};
  TOwned<TMoveRectVisualDesignHelper> owned;
  TModel model;
  int shown = 0;
};

TEST_F(ManualTypeInTest, ListsTheKeysAndShowsTheFocusedOne) {
  // Key fields are time in ms, then x, y, width, height and angle, the sizes as view fractions.
  // For key 1, X is 0.5 x 1000 = 500, Left is (0.5 - 0.2) x 1000 = 300 and Bottom is (0.25 + 0.1)
  // x 1000 = 350. Its 450 degrees are 1.25 turns, shown as 1.3.
  Edit({{0, 0.5, 0.25, 0.4, 0.2, 450}, {1500, 0.6, 0.6, -1, -1, -30}, {4000, 0.1, 0.2, 0.2, 0.2, 0}});
  Focus(0);
  // Each item reads Marke, the one-based number and the time in seconds with two decimals.
  EXPECT_EQ(model.Items, (std::vector<std::string>{"Marke 1 - 0.00 s", "Marke 2 - 1.50 s", "Marke 3 - 4.00 s"}));
  EXPECT_EQ(model.ItemIndex, 0);
  EXPECT_DOUBLE_EQ(model.Edits[TModel::meX].Value, 500);
  EXPECT_DOUBLE_EQ(model.Edits[TModel::meLeft].Value, 300);
  EXPECT_DOUBLE_EQ(model.Edits[TModel::meBottom].Value, 350);
  EXPECT_DOUBLE_EQ(model.Edits[TModel::meWidth].Value, 400);
  EXPECT_FALSE(model.Edits[TModel::meX].IsFloat);
  EXPECT_EQ(model.AngleLabel, "1.3 Umdrehungen rechts");
  EXPECT_EQ(model.SizeMode, 0);

  Focus(1);  // takes the first key's size: shown resolved, size fields locked
  // -30 degrees are 0.083 turns, shown as 0.1 to the left.
  EXPECT_EQ(model.AngleLabel, "0.1 Umdrehungen links");
  EXPECT_EQ(model.SizeMode, 1);
  // The width shows the first key's 400 although key 2 holds -1.
  EXPECT_DOUBLE_EQ(model.Edits[TModel::meWidth].Value, 400);
  EXPECT_DOUBLE_EQ(model.Edits[TModel::meTime].Value, 1.5);
  EXPECT_FALSE(model.Edits[TModel::meWidth].Enabled);
  EXPECT_FALSE(model.Edits[TModel::meLeft].Enabled);
  EXPECT_TRUE(model.Edits[TModel::meX].Enabled);

  // High accuracy turns the fields into floats with three decimals.
  model.SetHighAccuracy(true);
  Focus(0);
  EXPECT_TRUE(model.Edits[TModel::meX].IsFloat);
  EXPECT_EQ(model.Edits[TModel::meX].Decimals, 3);
  EXPECT_EQ(FormatFixedNumber(model.Edits[TModel::meX].Value, 3), "500.000");
}

TEST_F(ManualTypeInTest, EnabledStates) {
  // Columns: item list, up-down, groups, size mode, time.
  const struct {
    const char* why;
    bool fixed;
    int focus;  // -1 none
    bool expected[5];
  } rows[] = {
      {"inner key", false, 1, {true, true, true, true, true}},
      {"first key has no predecessor", false, 0, {true, true, true, false, true}},
      {"nothing focused", false, -1, {false, false, false, false, false}},
      {"fixed keys keep their times", true, 0, {true, true, true, false, false}},
  };
  for (const auto& row : rows) {
    // Each row detaches the model and empties the path before a new editor is built over it.
    model.Attach(nullptr);
    path->DeleteAllKeys();
    if (row.fixed)
      Edit<TCantAddPointsMoveRectVisualDesignHelper>({{0, 0.5, 0.5, 0.2, 0.2, 0}, {1000, 0.5, 0.5, 0.2, 0.2, 0}});
    else
      Edit({{0, 0.5, 0.5, 0.2, 0.2, 0}, {1000, 0.5, 0.5, 0.2, 0.2, 0}});
    if (row.focus >= 0) {
      Focus(row.focus);
    } else {
      // An empty selection leaves no key focused.
      owned->SetSelection({});
    }
    const bool actual[] = {model.ItemComboEnabled, model.ItemUpDownEnabled, model.GroupsEnabled, model.SizeModeEnabled,
                           model.Edits[TModel::meTime].Enabled};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(actual[c], row.expected[c]) << row.why << ", column " << c;
  }
  // Once detached, the model disables its groups and clears the item list.
  model.Attach(nullptr);
  EXPECT_FALSE(model.GroupsEnabled);
  EXPECT_TRUE(model.Items.empty());
}

TEST_F(ManualTypeInTest, HandlersCallTheEditorAndRelativeInputAdds) {
  Edit({{0, 0.5, 0.5, 0.2, 0.2, 0}, {1000, 0.3, 0.5, 0.2, 0.2, 0}, {3000, 0.7, 0.5, 0.2, 0.2, 0}});
  Focus(1);
  // Field values are thousandths of the view, so 400 sets X to 0.4.
  model.EditChanged(TModel::meX, 400);
  EXPECT_DOUBLE_EQ(Key(1).GetX(), 0.4);
  // Two seconds set the time to 2000 ms, and the later key moves by the same 1000, from 3000 to
  // 4000.
  model.EditChanged(TModel::meTime, 2);
  EXPECT_EQ(Key(1).GetTime(), 2000);
  EXPECT_EQ(Key(2).GetTime(), 4000) << "later keys move along";
  model.EdgeTypeChanged(1);
  EXPECT_EQ(Key(1).GetEdgeType(), 1);
  EXPECT_EQ(model.EdgeType, 1);
  model.SizeModeChanged(1);
  EXPECT_EQ(Key(1).GetWidth(), kSizeOfPreviousKey);

  // Relative input shows each field at 0 and lets the width go as far below zero as above. What is
  // typed is then added to the key.
  model.SetRelativeInput(true);
  EXPECT_EQ(model.Edits[TModel::meX].Value, 0);
  EXPECT_EQ(model.Edits[TModel::meWidth].MinValue, -model.Edits[TModel::meWidth].MaxValue);
  model.EditChanged(TModel::meX, 100);
  EXPECT_DOUBLE_EQ(Key(1).GetX(), 0.5) << "+100 thousandths is +0.1";
  EXPECT_EQ(model.Edits[TModel::meX].Value, 0) << "the field shows 0 again";
  model.EditChanged(TModel::meWidth, 100);  // the key takes its predecessor's size: left alone
  EXPECT_EQ(Key(1).GetWidth(), kSizeOfPreviousKey);

  // ItemDown stops at the last key, and ItemUp goes back one.
  model.ItemDown();
  EXPECT_EQ(owned->GetFocusedIndex(), 2);
  model.ItemDown();  // no next key
  EXPECT_EQ(owned->GetFocusedIndex(), 2);
  model.ItemUp();
  EXPECT_EQ(owned->GetFocusedIndex(), 1);
}

TEST_F(ManualTypeInTest, RefreshesArePostedMergedAndFollowTheEditor) {
  int posted = 0;
  model.OnPostRefresh = [&] { ++posted; };
  Edit({{0, 0.5, 0.5, 0.2, 0.2, 0}, {1000, 0.3, 0.5, 0.2, 0.2, 0}});
  Focus(0);
  // Focusing the first key posts one refresh request.
  EXPECT_EQ(posted, 1);
  model.Refresh();
  owned->SetPointCenterX(false, 0.3);
  owned->SetPointCenterX(false, 0.25);
  EXPECT_EQ(posted, 2) << "one request for the changes waiting";
  EXPECT_DOUBLE_EQ(model.Edits[TModel::meX].Value, 500) << "not yet shown";
  const int before = shown;
  // Refresh shows the waiting change, 0.25 x 1000 = 250, and fires OnChanged once. The next editor
  // change posts a new request.
  model.Refresh();
  EXPECT_DOUBLE_EQ(model.Edits[TModel::meX].Value, 250);
  EXPECT_EQ(shown, before + 1);
  owned->SetPointCenterX(false, 0.5);
  EXPECT_EQ(posted, 3);

  owned.reset();  // the window lets go of a freed editor
  EXPECT_EQ(model.GetEditor(), nullptr);
  EXPECT_FALSE(model.GroupsEnabled);
  // Input and refresh with no editor only have to pass without error.
  model.EditChanged(TModel::meX, 1);
  model.Refresh();
}

}  // namespace
}  // namespace ost
