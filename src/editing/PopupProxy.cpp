#include "editing/PopupProxy.h"

#include <algorithm>

namespace ost {

TBarPopupMenu::~TBarPopupMenu() {
  for (TPopupProxy* proxy : proxies_) proxy->menu_ = nullptr;
}

void TBarPopupMenu::Popup(std::int32_t x, std::int32_t y) {
  if (OnPopup) OnPopup();
  // Shown from a copy: a menu may go while it is open (its owner closes), and its handler with it.
  if (const std::function<void(std::int32_t, std::int32_t)> show = OnShow) show(x, y);
}

void TPopupProxy::SetProxyMenu(TBarPopupMenu* menu) {
  if (menu == menu_) return;
  if (menu_) std::erase(menu_->proxies_, this);
  menu_ = menu;
  if (menu_) menu_->proxies_.push_back(this);
}

void TPopupProxy::Popup(std::int32_t x, std::int32_t y) {
  if (menu_) menu_->Popup(x, y);
}

}  // namespace ost
