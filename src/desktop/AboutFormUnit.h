// The about dialog "Info über ...": the program's title, legal notice, version, home page link and a
// logo, with an "OK" button and one that opens the settings. What it shows is put together here,
// without a toolkit; the tray program installs the window that shows it (SetAboutWindow). Only one
// about dialog is open at a time: asking for another brings the open one to the front.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/Bitmap32Int.h"
#include "platform/HookId.h"
#include "platform/Interface.h"

namespace ost {

inline constexpr const char* SAboutCaption = "Info über ...";

// The size of the dialog's logo picture; the logo resource is scaled to it.
inline constexpr std::int32_t kAboutLogoWidth = 360, kAboutLogoHeight = 120;

struct TAboutFormContent {
  std::string Caption;      // SAboutCaption
  std::string Title;        // company name + " " + product name
  std::string Notice;       // the legal notice
  std::string VersionText;  // "Version 3.6.07"
  std::string LinkText;     // the home page's host
  std::string LinkAddress;  // the home page's address
  // The logo scaled to kAboutLogoWidth x kAboutLogoHeight; nil when it could not be loaded.
  Ref<IBitmap32> Logo;
};

// The window that shows the dialog.
class IAboutWindow : public IInterface {
  OST_INTERFACE(IInterface, "{5C2A7E91-0B64-4F1D-9E38-7A1D4C6B2F05}")
  // Shows Content modally until the user closes it; the second button runs SettingsAction.
  virtual void ShowModal(const TAboutFormContent& content, const std::function<void()>& settingsAction) = 0;
  // Brings the open dialog to the front and gives it the focus.
  virtual void Focus() = 0;
  // While ShowModal runs: the dialog shows Content instead (its buttons stay as they are).
  virtual void Renew(const TAboutFormContent& /*content*/) {}
};

// The installed window (nil before one is installed).
Ref<IAboutWindow> GetAboutWindow();
inline constexpr THookId kAboutWindowHook{"SetAboutWindow"};
void SetAboutWindow(Ref<IAboutWindow> window);

// The logo resource for the current user-interface language: "DesktopSplashLogo_German" for German,
// else "DesktopSplashLogo_Intl".
std::string GetAboutLogoResourceName();
// The logo resource decoded and scaled to Width x Height with the Mitchell filter; nil when the
// resource is missing or does not decode.
Ref<IBitmap32> LoadAboutLogo(std::int32_t width, std::int32_t height);
// What the dialog shows in the current language, from the product information (empty texts without
// it).
TAboutFormContent MakeAboutFormContent();

// Shows the about dialog, or focuses the open one. False when no window is installed. While it is
// open a language switch renews what it shows (the product's name and the logo follow the language).
bool ShowAboutDialog(const std::function<void()>& settingsAction);

}  // namespace ost
