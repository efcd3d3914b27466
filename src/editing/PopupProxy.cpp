#include "editing/PopupProxy.h"

#include <algorithm>

namespace ost {

TBarPopupMenu::~TBarPopupMenu() {
  for (TPopupProxy* proxy : proxies_) proxy->menu_ = nullptr;
}

void TBarPopupMenu::Popup(std::int32_t x, std::int32_t y) {
  if (OnPopup) OnPopup();
  if (OnShow) OnShow(x, y);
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
