/*
 * The docking toggle writes the panel's docking fields and keeps the button's down state and
 * caption in step with them. The free helpers pass floating changes and wheel turns on to a
 * panel's view and enable whole control trees.
 */
#include "editing/ViewTools.h"

#include <exception>

namespace ost {

TFloatingViewControls::TFloatingViewControls(TViewDockPanel& panel) : panel_(panel) {
  AllowDockButton.Caption = kDockableCaption;
  AllowDockButton.ActAsCheckBtn = true;
  // The button is down while the panel is pinned, hence the negation.
  AllowDockButton.OnClick = [this] { SetDockingAllowed(!AllowDockButton.GetDown()); };
  // The initial down state mirrors the panel.
  AllowDockButton.SetDown(!IsDockingAllowed());
}

void TFloatingViewControls::SetDockingAllowed(bool allow) {
  if (allow == IsDockingAllowed()) {
    // The button may have latched already; keep it in step with the panel.
    AllowDockButton.SetDown(!allow);
    return;
  }
  // IsDockingAllowed reads this field, so it decides the toggle's state.
  panel_.AllowedDockingKinds = allow ? kAllDockingKinds : 0;
  panel_.AllowDocking = allow;
  // Tag mirrors the flag as 1 or 0.
  panel_.Tag = allow ? 1 : 0;
  AllowDockButton.SetDown(!allow);
  AllowDockButton.Caption = allow ? kDockableCaption : kPinnedCaption;
  panel_.FloatingBorder = allow ? TFloatingBorder::SizeableToolWindow : TFloatingBorder::Sizeable;
  // Only a floating panel asks the toolkit to refresh its frame.
  if (panel_.Floating && OnUpdateFloatingControls) OnUpdateFloatingControls();
}

void TFloatingViewControls::CloseButtonClick() {
  if (!CloseLink) return;
  // The link is cleared before the call, so a click during the close finds no link and closes
  // nothing twice.
  const std::function<void()> close = std::move(CloseLink);
  CloseLink = nullptr;
  close();
}

void UpdateFloatingControls(TViewDockPanel& panel, TFloatingViewControls* controls, bool floating) {
  panel.Floating = floating;
  // The frame is updated before the view hears of the change.
  if (controls && controls->OnUpdateFloatingControls) controls->OnUpdateFloatingControls();
  if (panel.View) panel.View->FloatingChanged();
}

bool ForwardMouseWheel(TViewDockPanel& panel, std::uint16_t shift, std::int32_t delta, TPoint mousePos) {
  return panel.View && panel.View->DoMouseWheel(shift, delta, mousePos);
}

TPoint FloatPosition(const std::optional<TPoint>& floatingFormTopLeft, const std::optional<TPoint>& panelScreenPos) {
  // The floating window's corner takes precedence over the panel's screen place.
  if (floatingFormTopLeft) return *floatingFormTopLeft;
  if (panelScreenPos) return *panelScreenPos;
  return {0, 0};
}

void SetControlEnabledRecursive(IEnableable& control, bool enabled) {
  // Children are handled before the parent; null children are skipped.
  for (IEnableable* child : control.Children())
    if (child) SetControlEnabledRecursive(*child, enabled);
  try {
    control.SetEnabled(enabled);
  } catch (const std::exception&) {
    // A control that refuses keeps its state; the others still follow.
  }
}

void SetControlsEnabled(const std::vector<IEnableable*>& controls, bool enabled) {
  for (IEnableable* control : controls)
    if (control) SetControlEnabledRecursive(*control, enabled);
}

}  // namespace ost
