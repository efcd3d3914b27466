// Notification hints as the editing layer's fields show them: a free routine that takes a new hint
// from the interface factory, fills it in and shows it, and the spin edits' range message.
//
// Threads: main thread only (a hint is a window).
#pragma once

#include <cstdint>
#include <string>

#include "framework/NotifyHintInt.h"

namespace ost {

// Shows a notification hint: a new INotifyHint from the interface factory with ShowCloseButton,
// Position, Title, Text, DisplayTime (ms) and Placement set in that order, then shown; Hint holds it.
// Raises the factory's error when no INotifyHint is registered.
void ShowNotifyHint(const TPoint& position, const std::string& title, const std::string& text, std::int32_t displayTime,
                    bool showCloseButton, std::uint8_t placement, Ref<INotifyHint>& hint);
// The same without a close button.
void ShowNotifyHint(const TPoint& position, const std::string& title, const std::string& text, std::int32_t displayTime,
                    std::uint8_t placement, Ref<INotifyHint>& hint);

// The range message of a spin edit as the fields show it: at Position (the field's bottom-right
// corner on the screen), without title and close button, for three seconds, right of and below it.
void ShowSpinEditMessage(const TPoint& position, const std::string& message, Ref<INotifyHint>& hint);

}  // namespace ost
