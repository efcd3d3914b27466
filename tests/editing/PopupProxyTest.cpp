// The popup-menu proxy: it shows its bar menu at the given place and nothing without one, and a menu
// that goes is forgotten by every proxy that showed it, whichever of the two goes first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editing/PopupProxy.h"

namespace ost {
namespace {

// A bar menu that records what happens to it, in order.
struct TRecordingMenu {
  explicit TRecordingMenu(std::vector<std::string>& log) {
    Menu.OnPopup = [&log] { log.push_back("popup"); };
    Menu.OnShow = [&log](std::int32_t x, std::int32_t y) {
      log.push_back("show " + std::to_string(x) + "," + std::to_string(y));
    };
  }
  TBarPopupMenu Menu;
};

TEST(PopupProxyTest, ShowsItsMenuAtThePlaceAfterTheMenuUpdatedAndNothingWithoutOne) {
  std::vector<std::string> log;
  TPopupProxy proxy;
  proxy.Popup(1, 2);
  EXPECT_TRUE(log.empty());

  TRecordingMenu menu(log);
  proxy.SetProxyMenu(&menu.Menu);
  EXPECT_EQ(proxy.GetProxyMenu(), &menu.Menu);
  proxy.Popup(-40, 300);
  EXPECT_EQ(log, (std::vector<std::string>{"popup", "show -40,300"}));

  proxy.SetProxyMenu(nullptr);
  proxy.Popup(1, 2);
  EXPECT_EQ(log.size(), 2u);
}

TEST(PopupProxyTest, AMenuThatGoesIsForgottenByEveryProxyThatShowedIt) {
  std::vector<std::string> log;
  TPopupProxy first, second, moved;
  auto menu = std::make_unique<TRecordingMenu>(log);
  TRecordingMenu other(log);
  first.SetProxyMenu(&menu->Menu);
  second.SetProxyMenu(&menu->Menu);
  moved.SetProxyMenu(&menu->Menu);
  moved.SetProxyMenu(&other.Menu);  // no longer listed with the first menu
  menu.reset();
  EXPECT_EQ(first.GetProxyMenu(), nullptr);
  EXPECT_EQ(second.GetProxyMenu(), nullptr);
  EXPECT_EQ(moved.GetProxyMenu(), &other.Menu);
  first.Popup(1, 1);
  second.Popup(1, 1);
  EXPECT_TRUE(log.empty());
  moved.Popup(5, 6);
  EXPECT_EQ(log, (std::vector<std::string>{"popup", "show 5,6"}));
}

TEST(PopupProxyTest, AProxyThatGoesFirstLeavesTheMenuIntact) {
  std::vector<std::string> log;
  TRecordingMenu menu(log);
  TPopupProxy stays;
  {
    TPopupProxy goes;
    goes.SetProxyMenu(&menu.Menu);
    stays.SetProxyMenu(&menu.Menu);
  }
  stays.Popup(7, 8);
  EXPECT_EQ(log, (std::vector<std::string>{"popup", "show 7,8"}));
  // The menu's end must not touch the proxy that went (ASan would see it).
}

}  // namespace
}  // namespace ost
