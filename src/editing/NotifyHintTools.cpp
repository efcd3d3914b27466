/*
 * Shows notification hints in three layers. The spin-edit message fixes the time and placement,
 * the shorter ShowNotifyHint drops the close button, and the full one takes a fresh hint from the
 * interface factory, sets it and shows it.
 */
#include "editing/NotifyHintTools.h"

#include "framework/InterfaceFactoryInt.h"

namespace ost {

void ShowNotifyHint(const TPoint& position, const std::string& title, const std::string& text, std::int32_t displayTime,
                    bool showCloseButton, std::uint8_t placement, Ref<INotifyHint>& hint) {
  // Hint is replaced by the new service object, and any hint it held before is let go.
  hint = GetService<INotifyHint>();
  hint->SetShowCloseButton(showCloseButton);
  hint->SetPosition(position);
  hint->SetTitle(title);
  hint->SetText(text);
  hint->SetDisplayTime(displayTime);
  hint->SetPlacement(placement);
  hint->Show();
}

void ShowNotifyHint(const TPoint& position, const std::string& title, const std::string& text, std::int32_t displayTime,
                    std::uint8_t placement, Ref<INotifyHint>& hint) {
  ShowNotifyHint(position, title, text, displayTime, false, placement, hint);
}

void ShowSpinEditMessage(const TPoint& position, const std::string& message, Ref<INotifyHint>& hint) {
  // 3000 ms, the three seconds of a range message.
  constexpr std::int32_t kMessageTime = 3000;
  constexpr std::uint8_t kRightAndDown = 4;
  ShowNotifyHint(position, "", message, kMessageTime, kRightAndDown, hint);
}

}  // namespace ost
