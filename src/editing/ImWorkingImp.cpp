#include "editing/ImWorkingImp.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <random>
#include <system_error>

#include "framework/DirManagerInt.h"
#include "framework/FileTools.h"
#include "framework/InterfaceFactoryInt.h"

namespace ost {

namespace {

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

TSize WorkingWindowSize(bool hasCaption, std::int32_t captionWidth, std::int32_t labelHeight, TSize animator,
                        std::int32_t bevelWidth) {
  const std::int32_t width = hasCaption ? std::max(captionWidth + 20, animator.cx) : animator.cx;
  const std::int32_t height = (hasCaption ? labelHeight : 0) + animator.cy;
  return {width + 2 * bevelWidth + 2, height + 2 * bevelWidth + 2};
}

void SetWorkingWindowFactory(TWorkingWindowFactory factory) { WindowFactory() = std::move(factory); }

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
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, files.size() - 1);
  return files[pick(random)];
}

TWorkProgress::~TWorkProgress() {
  while (showCount_ > 0) Hide();
}

void TWorkProgress::ShowAt(const TRect& rect, std::uint8_t placement, const std::string& text,
                           const std::string& gifFileName) {
  try {
    if (!window_ && WindowFactory()) {
      window_ = WindowFactory()();
      if (window_) window_->Place(rect, placement);
    }
    if (window_ && showCount_ == 0) {
      frames_ = 0;
      const std::string animation = IsRegularFile(gifFileName) ? gifFileName : PickRandomAnimation();
      if (!animation.empty()) {
        try {
          window_->LoadAnimation(animation);
        } catch (const std::exception&) {
        }
      }
      window_->SetCaption(text);
      // The frames advance on this thread, from the window's timer: never from another thread.
      window_->StartTimer(kWorkingFrameInterval, [this] {
        if (!window_) return;
        window_->AdvanceFrame();
        ++frames_;
      });
      window_->Show();
    }
  } catch (const std::exception&) {
  }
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
  if (!window_) return;
  std::unique_ptr<IWorkingWindow> window = std::move(window_);
  window->ProcessEvents();
}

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

void HideWorkingWindow() {
  if (SharedProgress()) SharedProgress()->Hide();
}

}  // namespace ost
