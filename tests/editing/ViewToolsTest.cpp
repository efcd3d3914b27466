// The docking toggle of floating view panels, the silent setters and enabling a tree of controls.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "editing/ViewTools.h"

namespace ost {
namespace {

// One click pins the floating panel: no docking kinds, Tag 0, a sizeable border, the caption
// Fixiert and the button down. The next click restores all kinds, Tag 1, the tool-window border
// and the old caption. Each click fires OnUpdateFloatingControls once.
TEST(FloatingViewControlsTest, DockbarPinsThePanelAndASecondClickReleasesIt) {
  TViewDockPanel panel;
  panel.Floating = true;
  TFloatingViewControls controls(panel);
  int updates = 0;
  controls.OnUpdateFloatingControls = [&] { ++updates; };
  EXPECT_TRUE(controls.IsDockingAllowed());
  EXPECT_EQ(controls.AllowDockButton.Caption, "Dockbar");
  EXPECT_FALSE(controls.AllowDockButton.GetDown());

  controls.AllowDockButtonClick();
  EXPECT_FALSE(controls.IsDockingAllowed());
  EXPECT_FALSE(panel.AllowDocking);
  EXPECT_EQ(panel.AllowedDockingKinds, 0);
  EXPECT_EQ(panel.Tag, 0);
  EXPECT_EQ(panel.FloatingBorder, TFloatingBorder::Sizeable);
  EXPECT_EQ(controls.AllowDockButton.Caption, "Fixiert");
  EXPECT_TRUE(controls.AllowDockButton.GetDown());

  controls.AllowDockButtonClick();
  EXPECT_TRUE(controls.IsDockingAllowed());
  EXPECT_EQ(panel.AllowedDockingKinds, kAllDockingKinds);
  EXPECT_EQ(panel.Tag, 1);
  EXPECT_EQ(panel.FloatingBorder, TFloatingBorder::SizeableToolWindow);
  EXPECT_EQ(controls.AllowDockButton.Caption, "Dockbar");
  EXPECT_FALSE(controls.AllowDockButton.GetDown());
  EXPECT_EQ(updates, 2);

  controls.SetDockingAllowed(true);  // unchanged
  // A setter call that keeps the state fires no update, so the count stays at 2.
  EXPECT_EQ(updates, 2);
}

TEST(FloatingViewControlsTest, FrameShowsOnlyWhileFloatingAndTheViewHearsIt) {
  struct TFloatView : TView {
    int Changes = 0;
    void FloatingChanged() override { ++Changes; }
  } view;
  TViewDockPanel panel;
  panel.View = &view;
  TFloatingViewControls controls(panel);
  // The controls show only for a floating call, and the view's FloatingChanged runs on every call,
  // shown or hidden, so twice here.
  UpdateFloatingControls(panel, &controls, true);
  EXPECT_TRUE(controls.Visible());
  UpdateFloatingControls(panel, &controls, false);
  EXPECT_FALSE(controls.Visible());
  EXPECT_EQ(view.Changes, 2);

  int closed = 0;
  controls.CloseLink = [&] { ++closed; };
  // The second click finds CloseLink cleared by the first and calls nothing.
  controls.CloseButtonClick();
  controls.CloseButtonClick();
  EXPECT_EQ(closed, 1) << "the link is forgotten once used";
}

TEST(ViewDockPanelTest, TheWheelGoesToTheViewWhenThePanelHasOne) {
  struct TWheelView : TView {
    bool Uses = true;
    std::int32_t Delta = 0;
    std::uint16_t Shift = 0;
    TPoint At;
    bool DoMouseWheel(std::uint16_t shift, std::int32_t delta, TPoint at) override {
      Shift = shift, Delta = delta, At = at;
      return Uses;
    }
  } view;
  TViewDockPanel panel;
  EXPECT_FALSE(ForwardMouseWheel(panel, 0, 120, {1, 2})) << "no view: the panel keeps the turn";
  panel.View = &view;
  // ForwardMouseWheel passes shift, delta and place on unchanged and returns the view's answer.
  EXPECT_TRUE(ForwardMouseWheel(panel, 4, -240, {30, 40}));
  EXPECT_EQ(view.Delta, -240);
  EXPECT_EQ(view.Shift, 4);
  EXPECT_EQ(view.At, (TPoint{30, 40}));
  view.Uses = false;
  EXPECT_FALSE(ForwardMouseWheel(panel, 0, 120, {0, 0})) << "a turn the view leaves goes on";
  TView neutral;
  panel.View = &neutral;
  // A plain TView's own DoMouseWheel leaves the turn, so the result is false.
  EXPECT_FALSE(ForwardMouseWheel(panel, 0, 120, {0, 0}));
}

TEST(ViewDockPanelTest, FloatPositionPrefersTheFloatingWindowThenThePanelsPlace) {
  struct TCase {
    const char* Why;
    std::optional<TPoint> FloatingForm, Panel;
    TPoint Expected;
  };
  const TCase cases[] = {
      {"floated before: back where its window was", TPoint{300, 200}, TPoint{10, 20}, {300, 200}},
      {"floating window at the origin still counts", TPoint{0, 0}, TPoint{10, 20}, {0, 0}},
      {"first float: where the panel lies", std::nullopt, TPoint{10, 20}, {10, 20}},
      {"no window yet: the origin", std::nullopt, std::nullopt, {0, 0}},
      {"negative places of other screens stay", TPoint{-1280, 5}, std::nullopt, {-1280, 5}},
  };
  // FloatPosition takes the floating window's place whenever there is one, even the origin.
  // Otherwise it takes the panel's place, otherwise (0, 0), and negative coordinates are kept.
  for (const TCase& c : cases) EXPECT_EQ(FloatPosition(c.FloatingForm, c.Panel), c.Expected) << c.Why;
}

TEST(SilentSetterTest, SetsWithoutTheEventAndRestoresItAfterAFailure) {
  int value = 1, events = 0;
  bool held = false;
  TSilentSetterControl<int> control{
      [&] { return value; },
      [&](int v) {
        if (v < 0) throw std::runtime_error("kein Eintrag");
        value = v;
        if (!held) ++events;
      },
      [&](bool hold) { held = hold; }};
  int holds = 0;
  // The hold callback is wrapped so that each call is counted and still reaches held.
  auto countingHold = control.HoldEvent;
  control.HoldEvent = [&](bool hold) {
    ++holds;
    countingHold(hold);
  };
  // This equals the current value, so HoldEvent is never called.
  SetValueSilently(control, 1);
  EXPECT_EQ(holds, 0) << "the current value does nothing";
  // A new value is set between HoldEvent(true) and HoldEvent(false), so the setter counts no
  // event.
  SetValueSilently(control, 3);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(events, 0);
  EXPECT_THROW(SetValueSilently(control, -1), std::runtime_error);
  EXPECT_FALSE(held) << "the event is back after the failure";
  // There are two hold calls per change, for 3 and for -1, and the release after the throwing
  // setter still runs, giving 4.
  EXPECT_EQ(holds, 4);
}

TEST(SetControlEnabledRecursiveTest, EveryNestedControlEvenPastOneThatRaises) {
  struct TNode : IEnableable {
    std::string Name;
    std::vector<IEnableable*> Kids;
    std::vector<std::string>* Order = nullptr;
    bool Raises = false;
    bool Enabled = true;
    std::vector<IEnableable*> Children() override { return Kids; }
    void SetEnabled(bool enabled) override {
      Order->push_back(Name);
      if (Raises) throw std::runtime_error("nein");
      Enabled = enabled;
    }
  };
  std::vector<std::string> order;
  TNode root, panel, edit, button, label;
  // Every node logs its name into the same order vector when it is set.
  for (auto [node, name] : {std::pair{&root, "root"}, {&panel, "panel"}, {&edit, "edit"}, {&button, "button"}, {&label, "label"}}) {
    node->Name = name;
    node->Order = &order;
  }
  panel.Raises = true;
  panel.Kids = {&edit, &button};
  root.Kids = {&panel, &label};
  // Children are set before their parent, depth first. Panel's throw neither stops its siblings
  // and parent nor escapes the call.
  SetControlsEnabled({&root}, false);
  EXPECT_EQ(order, (std::vector<std::string>{"edit", "button", "panel", "label", "root"}));
  EXPECT_FALSE(edit.Enabled);
  EXPECT_FALSE(button.Enabled);
  EXPECT_FALSE(label.Enabled);
  EXPECT_FALSE(root.Enabled);
}

}  // namespace
}  // namespace ost
