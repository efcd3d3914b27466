// The popup-menu proxy: lets an ordinary control, which opens a plain popup menu at a screen position,
// open a popup menu of the program's bars instead. The proxy does nothing but pass the position on;
// it does not own the menu, and a menu that goes is forgotten by every proxy that showed it, so a
// later Popup does nothing.
//
// TBarPopupMenu is the bar menu as the proxy sees it, free of any toolkit: its owner fills the items
// in OnPopup, the toolkit shows them in OnShow (editing/ui/BarPopupMenu).
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace ost {

class TPopupProxy;

class TBarPopupMenu {
 public:
  TBarPopupMenu() = default;
  // Every proxy that shows this menu forgets it.
  ~TBarPopupMenu();
  TBarPopupMenu(const TBarPopupMenu&) = delete;
  TBarPopupMenu& operator=(const TBarPopupMenu&) = delete;

  // Before the menu shows: the owner brings its items up to date.
  std::function<void()> OnPopup;
  // Shows the items with their top-left corner at the screen position (X, Y).
  std::function<void(std::int32_t x, std::int32_t y)> OnShow;

  void Popup(std::int32_t x, std::int32_t y);

 private:
  friend class TPopupProxy;
  std::vector<TPopupProxy*> proxies_;
};

class TPopupProxy {
 public:
  TPopupProxy() = default;
  ~TPopupProxy() { SetProxyMenu(nullptr); }
  TPopupProxy(const TPopupProxy&) = delete;
  TPopupProxy& operator=(const TPopupProxy&) = delete;

  // The bar menu shown in this proxy's place; not owned, may be nullptr.
  TBarPopupMenu* GetProxyMenu() const { return menu_; }
  void SetProxyMenu(TBarPopupMenu* menu);
  // Shows ProxyMenu at the screen position (X, Y) when set; nothing else.
  void Popup(std::int32_t x, std::int32_t y);

 private:
  friend class TBarPopupMenu;
  TBarPopupMenu* menu_ = nullptr;
};

}  // namespace ost
