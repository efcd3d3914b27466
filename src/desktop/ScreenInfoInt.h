// The screen the wallpaper is made for: its size and its work area (the part not covered by panels),
// both in pixels. The tray program answers it from the desktop session and installs it with
// SetScreenInfo; until then none is installed.
//
// Threads: any thread may ask (the render thread does); installing belongs to the main thread.
#pragma once

#include "platform/Geometry.h"
#include "platform/HookId.h"
#include "platform/Interface.h"

namespace ost {

class IScreenInfo : public IInterface {
  OST_INTERFACE(IInterface, "{3C7D2E91-5B0A-4E6F-8D14-9A2B6C0E7F35}")
  // The primary screen's size.
  virtual TSize GetScreenSize() = 0;
  // The primary screen's work area, in screen coordinates.
  virtual TRect GetWorkArea() = 0;
};

// The installed screen; nil when none is installed.
Ref<IScreenInfo> GetScreenInfo();
inline constexpr THookId kScreenInfoHook{"SetScreenInfo"};
void SetScreenInfo(Ref<IScreenInfo> screen);

}  // namespace ost
