/*
 * Shows a counted wait window with an animation while work runs. The first ShowAt creates the
 * window through a replaceable factory, loads a GIF or the built-in frames, and starts a detached
 * thread that advances one frame per interval. Later ShowAt calls only raise the count and update
 * the caption. The last Hide stops the thread under its lock and then destroys the window. The
 * thread shares its state by shared pointer, so it may outlive the progress object.
 */
#include "editing/ImWorkingImp.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "framework/ThreadTools.h"
#include "imaging/Bitmap32Tools.h"

#include "framework/DirManagerInt.h"
#include "framework/FileTools.h"
#include "framework/InterfaceFactoryInt.h"

namespace ost {

namespace {

// Function-local statics are created on first use, whatever the order of static initialization.
TWorkingWindowFactory& WindowFactory() {
  static TWorkingWindowFactory factory;
  return factory;
}

Ref<TWorkProgress>& SharedProgress() {
  static Ref<TWorkProgress> progress;
  return progress;
}

bool IsRegularFile(const std::string& name) {
  std::error_code error;
  return !name.empty() && std::filesystem::is_regular_file(name, error);
}

}  // namespace

// Placement 1 centres, 2 to 5 put the control in the top-left, top-right, bottom-left and
// bottom-right corners, and any other value keeps the control as it is. For example, a 20x10
// control centred in 0,0,100,100 gives 40,45,60,55.
TRect PlaceControl(const TRect& rect, std::uint8_t placement, const TRect& control) {
  const std::int32_t w = control.Width(), h = control.Height();
  TPoint at{control.Left, control.Top};
  switch (placement) {
    case 1:
      at = {rect.Left + (rect.Width() - w) / 2, rect.Top + (rect.Height() - h) / 2};
      break;
    case 2:
      at = {rect.Left, rect.Top};
      break;
    case 3:
      at = {rect.Right - w, rect.Top};
      break;
    case 4:
      at = {rect.Left, rect.Bottom - h};
      break;
    case 5:
      at = {rect.Right - w, rect.Bottom - h};
      break;
    default:
      return control;
  }
  return {at.X, at.Y, at.X + w, at.Y + h};
}

// Caption width 100, label 16, animator 64x64 and bevel 2 give a width of 120+4+2=126 and a height
// of 80+4+2=86.
TSize WorkingWindowSize(bool hasCaption, std::int32_t captionWidth, std::int32_t labelHeight, TSize animator,
                        std::int32_t bevelWidth) {
  const std::int32_t width = hasCaption ? std::max(captionWidth + 20, animator.cx) : animator.cx;
  const std::int32_t height = (hasCaption ? labelHeight : 0) + animator.cy;
  return {width + 2 * bevelWidth + 2, height + 2 * bevelWidth + 2};
}

// Reports whether a factory is set; an empty factory means no window is created.
void SetWorkingWindowFactory(TWorkingWindowFactory factory) {
  ReportHookSet(kWorkingWindowFactoryHook, static_cast<bool>(factory));
  WindowFactory() = std::move(factory);
}

// Returns empty when there is no factory, the data directory cannot be had, or it holds no GIF
// files.
std::string PickRandomAnimation() {
  std::string dir;
  if (!InterfaceFactoryAssigned()) return {};
  try {
    dir = GetDirManager()->GetDir("DataDir", HInstance());
  } catch (const std::exception&) {
    return {};
  }
  if (dir.empty()) return {};
  const std::vector<std::string> files = CreateFileList(dir, "*.gif", false);
  if (files.empty()) return {};
  // Seeded once on first use and kept for later picks.
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, files.size() - 1);
  return files[pick(random)];
}

// Loads numbered frames from WaitAnimation0 onwards until the first one that is missing.
std::vector<Ref<IBitmap32>> BuiltInWaitAnimation() {
  std::vector<Ref<IBitmap32>> frames;
  for (int i = 0;; ++i) {
    Ref<IBitmap32> frame;
    try {
      frame = LoadBitmap32FromResource(HInstance(), "WaitAnimation" + std::to_string(i), "PNG", dmBlend);
    } catch (const std::exception&) {
      // Probing: the first frame that cannot be had ends the animation.
    }
    if (!frame) break;
    frames.push_back(frame);
  }
  return frames;
}

// The window the animation thread steps, guarded by its lock; the thread holds this state with the
// progress object, so that it can end on its own after the last hide.
struct TWorkProgress::TAnimation {
  std::mutex Lock;
  std::condition_variable Wake;
  IWorkingWindow* Window = nullptr;  // nil once the last hide began
  bool Stop = false;
  std::atomic<std::int64_t> Frames{0};
};

// The outstanding shows are unwound first, so the window is destroyed and the thread stopped.
TWorkProgress::~TWorkProgress() {
  while (showCount_ > 0) Hide();
  StopAnimation();
}

std::int64_t TWorkProgress::GetFramesAdvanced() const { return animation_ ? animation_->Frames.load() : 0; }

void TWorkProgress::StartAnimation() {
  StopAnimation();
  auto animation = std::make_shared<TAnimation>();
  animation->Window = window_.get();
  animation_ = animation;
  // The lambda holds its own shared pointer, so the state stays alive after StopAnimation or the
  // destructor.
  std::thread([animation] {
    SetCurrentThreadName("TUpdateThread");
    std::unique_lock<std::mutex> lock(animation->Lock);
    while (!animation->Stop) {
      // With the predicate, a true result means Stop was set; a timeout returns false and steps
      // one frame.
      if (animation->Wake.wait_for(lock, std::chrono::milliseconds(kWorkingFrameInterval), [&] { return animation->Stop; }))
        break;
      if (!animation->Window) continue;
      animation->Window->AdvanceFrame();
      ++animation->Frames;
    }
  }).detach();
}

// The thread is not joined; it finds Stop set and ends by itself.
void TWorkProgress::StopAnimation() {
  if (!animation_) return;
  {
    // Once this lock is let go the thread touches the window no more; it ends within a frame's time.
    const std::lock_guard<std::mutex> lock(animation_->Lock);
    animation_->Window = nullptr;
    animation_->Stop = true;
  }
  animation_->Wake.notify_all();
}

void TWorkProgress::ShowAt(const TRect& rect, std::uint8_t placement, const std::string& text,
                           const std::string& gifFileName) {
  try {
    // The window is made once and placed only at creation, so later rectangles are ignored while
    // it exists.
    if (!window_ && WindowFactory()) {
      window_ = WindowFactory()();
      if (window_) window_->Place(rect, placement);
    }
    // Only the first show loads an animation and starts the thread; nested shows just count.
    if (window_ && showCount_ == 0) {
      // The given file is used only when it exists; otherwise a random GIF is tried, then the
      // built-in frames.
      const std::string animation = IsRegularFile(gifFileName) ? gifFileName : PickRandomAnimation();
      bool loaded = false;
      try {
        if (!animation.empty()) loaded = window_->LoadAnimation(animation);
        if (!loaded) window_->LoadFrames(BuiltInWaitAnimation());
      } catch (const std::exception&) {
        // Without an animation the wait window shows its caption alone.
      }
      window_->SetCaption(text);
      window_->Show();
      StartAnimation();
    }
  } catch (const std::exception&) {
    // The wait window is a courtesy: the work it stands for goes on without it.
  }
  // The count rises even when no window could be made, so each ShowAt still pairs with one Hide.
  ++showCount_;
  SetText(text);
}

void TWorkProgress::SetText(const std::string& text) {
  if (!window_) return;
  if (!text.empty()) window_->SetCaption(text);
  window_->ProcessEvents();
}

void TWorkProgress::Hide() {
  if (showCount_ == 0) return;
  if (--showCount_ > 0) return;
  // The thread is stopped before the window is destroyed, so it never steps a deleted window.
  StopAnimation();
  if (!window_) return;
  // The moved-out window is destroyed when it goes out of scope, after its last events are
  // processed.
  std::unique_ptr<IWorkingWindow> window = std::move(window_);
  window->ProcessEvents();
}

// Created lazily on first show and shared by the whole process.
Ref<TWorkProgress> GetSharedWorkProgress() {
  if (!SharedProgress()) SharedProgress() = Make<TWorkProgress>();
  return SharedProgress();
}

void ShowWorkingWindow(const std::string& text, const std::string& gifFileName) {
  ShowWorkingWindowAt({}, 0, text, gifFileName);
}

void ShowWorkingWindowAt(const TRect& rect, std::uint8_t placement, const std::string& text,
                         const std::string& gifFileName) {
  GetSharedWorkProgress()->ShowAt(rect, placement, text, gifFileName);
}

// Does not create the shared object, so hiding before any show does nothing.
void HideWorkingWindow() {
  if (SharedProgress()) SharedProgress()->Hide();
}

}  // namespace ost
