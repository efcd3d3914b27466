// The wait window: a small borderless window with an animation and an optional line of text that
// long operations show while the main thread is busy ("Bitte warten..."). Calls nest: the window
// opens on the first show and closes on the last hide; each cycle picks its animation anew when
// none is named. The window itself comes from the toolkit layer (IWorkingWindow, installed with
// SetWorkingWindowFactory); this module keeps the counting, the placement and the sizes.
//
// A thread of its own per show cycle advances the animation one frame every 50 ms, also while the
// caller keeps the main thread busy: the window (the toolkit's, whose controls belong to the main
// thread) takes the step on any thread and shows it on its own thread, when the event loop turns or
// SetText pumps the window's events. Without an animation file the window plays the program's own
// drawn animation (the images "WaitAnimation0" to "WaitAnimation11" of the program's resources).
//
// Threads: main thread, but for the animation thread's calls of IWorkingWindow::AdvanceFrame.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Bitmap32Int.h"

#include "platform/Geometry.h"
#include "platform/HookId.h"
#include "platform/Interface.h"

namespace ost {

inline constexpr const char* kWorkingWindowText = "Bitte warten...";
inline constexpr std::int32_t kWorkingFrameInterval = 50;
// The animation's place in the window at 96 dpi.
inline constexpr TSize kWorkingAnimatorSize{104, 74};

// Placement codes: 1 centred in the rectangle, 2 top-left, 3 top-right, 4 bottom-left,
// 5 bottom-right corner; 0 and others leave the window where the toolkit put it (centred on the
// screen for the tray program, whose main window stays hidden).
// The bounds of a control of Control's size placed so in Rect; Control itself for the other codes.
TRect PlaceControl(const TRect& rect, std::uint8_t placement, const TRect& control);

// The window's size: the animation's width, or the caption's width + 20 when wider and a caption is
// shown; the label's height added under the animation; both plus twice the bevel and 2.
TSize WorkingWindowSize(bool hasCaption, std::int32_t captionWidth, std::int32_t labelHeight, TSize animator,
                        std::int32_t bevelWidth);

// The window of the toolkit layer.
class IWorkingWindow {
 public:
  virtual ~IWorkingWindow() = default;
  // Loads an animation file; False when it cannot (the window then shows "Bitte warten...").
  virtual bool LoadAnimation(const std::string& fileName) = 0;
  // Takes Frames (shown in turn) as the animation; False for none.
  virtual bool LoadFrames(const std::vector<Ref<IBitmap32>>& frames) = 0;
  // The caption line; empty hides it. The window sizes itself (WorkingWindowSize).
  virtual void SetCaption(const std::string& text) = 0;
  // Places the window's outer bounds by PlaceControl, or centred on the screen for placement 0.
  virtual void Place(const TRect& rect, std::uint8_t placement) = 0;
  virtual void Show() = 0;
  // Steps to the next frame of the animation (after the last the first). Called on the animation
  // thread, never after the window's last hide has begun: the window shows the step on its own thread.
  virtual void AdvanceFrame() = 0;
  // Handles the events waiting for the window (paints it) although the caller keeps the thread busy.
  virtual void ProcessEvents() = 0;
};

using TWorkingWindowFactory = std::function<std::unique_ptr<IWorkingWindow>()>;
// Installs the toolkit's windows; nil: no window (console runs), the counting goes on all the same.
inline constexpr THookId kWorkingWindowFactoryHook{"SetWorkingWindowFactory"};
void SetWorkingWindowFactory(TWorkingWindowFactory factory);

class IWorkProgress : public IInterface {
  OST_INTERFACE(IInterface, "{50B88009-1645-49F0-8A1F-377121F80876}")
  virtual void Show(const std::string& text) = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void Hide() = 0;
};

class TWorkProgress : public Implements<TInterfacedObject, IWorkProgress> {
  OST_CLASS(TWorkProgress, TInterfacedObject)

 public:
  ~TWorkProgress() override;

  // Opens the window at the first show (placed by Rect and Placement, animated by GifFileName or,
  // when that is empty or missing, a random "*.gif" of "DataDir", else the drawn animation) and starts
  // the animation thread, then counts the show and shows Text. Failures of the window are swallowed;
  // the count still rises, so Hide stays balanced.
  void ShowAt(const TRect& rect, std::uint8_t placement, const std::string& text, const std::string& gifFileName);
  void Show(const std::string& text) override { ShowAt({}, 0, text, {}); }
  // A non-empty Text replaces the caption; then the window's waiting events are handled.
  void SetText(const std::string& text) override;
  // The last hide ends the animation thread's work on the window (the thread ends on its own) and
  // closes the window; surplus hides do nothing.
  void Hide() override;

  std::int32_t GetShowCount() const { return showCount_; }
  bool HasWindow() const { return window_ != nullptr; }
  // How many frames the animation advanced in this show cycle (for the tests).
  std::int64_t GetFramesAdvanced() const;

 private:
  struct TAnimation;  // what the animation thread shares with the progress object
  void StartAnimation();
  void StopAnimation();

  std::unique_ptr<IWorkingWindow> window_;
  std::int32_t showCount_ = 0;
  std::shared_ptr<TAnimation> animation_;
};

// The full name of one "*.gif" of the named folder "DataDir", chosen at random; empty when there is
// none (or no folder service).
std::string PickRandomAnimation();

// The program's drawn animation: the images "WaitAnimation0", "WaitAnimation1", ... of the program's
// resources, up to the first missing one; none when the program has none.
std::vector<Ref<IBitmap32>> BuiltInWaitAnimation();

// The shared wait window of the process.
void ShowWorkingWindow(const std::string& text, const std::string& gifFileName = {});
void ShowWorkingWindowAt(const TRect& rect, std::uint8_t placement, const std::string& text,
                         const std::string& gifFileName);
void HideWorkingWindow();
// The shared progress object (made on first use).
Ref<TWorkProgress> GetSharedWorkProgress();

}  // namespace ost
