// Views, dock panels and small control helpers, free of any toolkit: the view base with its neutral
// hooks, the docking toggle of a floating view panel ("Dockbar" / "Fixiert"), and the helpers that
// set a control's value without firing its event or enable a whole tree of controls. The toolkit
// layer (editing/ui/ViewWidgets) gives them its widgets through the small control interfaces here.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editing/WexoBitBtn.h"
#include "platform/Geometry.h"

namespace ost {

inline constexpr const char* kDockableCaption = "Dockbar";
inline constexpr const char* kPinnedCaption = "Fixiert";
inline constexpr const char* kDockableHint = "Erlaubt oder verhindert das Eindocken dieses Fensters.";
inline constexpr const char* kCloseViewCaption = "&Schließen";
// Every docking kind of a dock panel.
inline constexpr std::uint8_t kAllDockingKinds = 63;

// The base of the editors' tool views: every hook neutral.
class TView {
 public:
  virtual ~TView() = default;
  std::function<void(TView& sender, const std::string& caption)> OnCaptionChanged;
  virtual void Activate() {}
  virtual bool CanClose() { return true; }
  virtual bool CanActivate() { return true; }
  virtual void GetCaption(std::string& caption) { caption.clear(); }
  virtual void FloatingChanged() {}
  virtual TRect GetViewClientRect(TSize clientSize) { return {0, 0, clientSize.cx, clientSize.cy}; }
  // The wheel turned over the view's dock panel by Delta (120 a notch, positive away from the user)
  // at the screen position MousePos with the keys Shift held (ssShift, ssCtrl, ... of the designer);
  // true when the view used it.
  virtual bool DoMouseWheel(std::uint16_t /*shift*/, std::int32_t /*delta*/, TPoint /*mousePos*/) { return false; }
  // Tells OnCaptionChanged.
  void CaptionChanged() {
    std::string caption;
    GetCaption(caption);
    if (OnCaptionChanged) OnCaptionChanged(*this, caption);
  }
};

enum class TFloatingBorder : std::uint8_t { SizeableToolWindow, Sizeable };

// The state of a dock panel that hosts one view.
struct TViewDockPanel {
  std::uint8_t AllowedDockingKinds = kAllDockingKinds;
  bool AllowDocking = true;
  std::int32_t Tag = 0;
  bool Floating = false;
  TFloatingBorder FloatingBorder = TFloatingBorder::SizeableToolWindow;
  TView* View = nullptr;
};

// The wheel turned over a dock panel: its view's handler when it has a view. True when the view used
// the turn; else the panel leaves it to its own handling.
bool ForwardMouseWheel(TViewDockPanel& panel, std::uint16_t shift, std::int32_t delta, TPoint mousePos);

// Where a panel made to float goes: the top-left corner of its floating window when it has one (it
// floated before), else its own place on the screen when its window exists, else the screen's
// origin.
TPoint FloatPosition(const std::optional<TPoint>& floatingFormTopLeft, const std::optional<TPoint>& panelScreenPos);

// The small frame on a floating panel: pins or releases the panel and closes it.
class TFloatingViewControls {
 public:
  explicit TFloatingViewControls(TViewDockPanel& panel);

  // The "Dockbar" toggle.
  TWexoBitBtn AllowDockButton;
  // Answers the close operation of the dock control to close (set by the floating window's owner).
  std::function<void()> CloseLink;
  // The panel's floating state changed (the toolkit shows or hides this frame).
  std::function<void()> OnUpdateFloatingControls;

  bool IsDockingAllowed() const { return panel_.AllowedDockingKinds != 0; }
  // Allow: every docking kind, "Dockbar", button up, a sizeable tool window; else none, "Fixiert",
  // button down, a sizeable window. Nothing when unchanged.
  void SetDockingAllowed(bool allow);
  // The button's click: the toggle follows the button.
  void AllowDockButtonClick() { AllowDockButton.Click(); }
  // "Schließen": closes the linked dock control once and forgets the link.
  void CloseButtonClick();
  // Whether the frame shows: exactly while the panel floats.
  bool Visible() const { return panel_.Floating; }

 private:
  TViewDockPanel& panel_;
};

// The panel floated or docked: the frame shows or hides, the view hears it.
void UpdateFloatingControls(TViewDockPanel& panel, TFloatingViewControls* controls, bool floating);

// A control whose value can be set with its change event held back.
template <class TValue>
struct TSilentSetterControl {
  std::function<TValue()> Get;
  std::function<void(TValue)> Set;
  // Holds back or restores the event (the toolkit blocks the widget's signal).
  std::function<void(bool held)> HoldEvent;
};

// Nothing when the control already has Value; otherwise the event is held, the value set and the
// event restored, also when setting raises.
template <class TValue>
void SetValueSilently(const TSilentSetterControl<TValue>& control, TValue value) {
  if (control.Get() == value) return;
  control.HoldEvent(true);
  struct TRestore {
    const TSilentSetterControl<TValue>& Control;
    ~TRestore() { Control.HoldEvent(false); }
  } restore{control};
  control.Set(value);
}

// A node of a tree of controls for SetControlEnabledRecursive.
class IEnableable {
 public:
  virtual ~IEnableable() = default;
  virtual std::vector<IEnableable*> Children() = 0;
  // May raise; the walk goes on.
  virtual void SetEnabled(bool enabled) = 0;
};

// Every child first (depth first), then the control itself; a control that raises is passed over.
void SetControlEnabledRecursive(IEnableable& control, bool enabled);
void SetControlsEnabled(const std::vector<IEnableable*>& controls, bool enabled);

}  // namespace ost
