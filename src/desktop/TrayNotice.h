// Notices of the tray program that do not wait for the user: a notification hint (INotifyHint) at
// the tray icon, with the warning picture of the program's image list when it holds one. Each notice
// is a hint of its own, so a second one shown while the first is on screen stands beside it.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/TrayViewInt.h"

namespace ost {

// Milliseconds a notice stays on screen.
inline constexpr std::int32_t kTrayNoticeDisplayTime = 10000;

// Shows Title and Text at the icon of View. Nothing without an icon, or when the program has no hint
// service (the caller has said it elsewhere, too).
void ShowTrayNotice(ITrayView& view, const std::string& title, const std::string& text);

}  // namespace ost
