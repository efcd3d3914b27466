// The tray program's small windows, free of any toolkit type: the about dialog, the language-selection
// dialog and the logo window. What they show and what their buttons and lists do comes from the
// caller (the desktop layer keeps that logic); here they are laid out, shown and wired. Their web
// links open only http and https addresses (URL.h).
//
// Threads: main thread only, after StartUi.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace ost {

// A picture handed to a window: Width x Height pixels 0xAARRGGBB, rows top-down. Empty: none.
struct TWindowPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint32_t> Pixels;

  bool Empty() const { return Width <= 0 || Height <= 0 || Pixels.size() != std::size_t(Width) * std::size_t(Height); }
};

// --- about dialog ---
struct TAboutWindowParams {
  std::string Caption;
  std::string Title;
  std::string Notice;
  std::string Version;
  std::string LinkText;
  std::string LinkAddress;
  TWindowPicture Logo;  // shown at its size; an empty picture leaves the image empty
  std::string SettingsCaption = "Einstellungen";
  std::function<void()> Settings;
};

// Shows the dialog on top and centred on the screen until it is closed; the program's other windows
// (the icon's menu) stay usable meanwhile. Closing fades it out over kFadeOutTime, driven by a timer
// while the event loop goes on; the call returns once it has faded.
void RunAboutWindow(const TAboutWindowParams& params);
// Brings the open about dialog to the front; False when none is open.
bool FocusAboutWindow();
// Shows Params' caption, texts, link and logo in the open about dialog (its buttons stay); False when
// none is open.
bool RenewAboutWindow(const TAboutWindowParams& params);

// The fade-out of a closing dialog: its opacity (255 opaque) Elapsed milliseconds after the start,
// round((1 - Elapsed / kFadeOutTime) * 255), and 0 once the time is over.
inline constexpr std::int64_t kFadeOutTime = 500;
std::uint8_t FadeOutOpacity(std::int64_t elapsed);

// --- language dialog ---
struct TLanguageWindowTexts {
  std::string Caption;
  std::string Welcome;
  std::string DownloadInfo;
  std::string LinkCaption;
  std::string CheckBox;
};

struct TLanguageWindowParams {
  std::vector<std::string> Entries;
  std::size_t Selected = 0;
  bool DontShowAgain = false;  // the check box, in and out
  bool ShowDownload = false;   // the download label and link
  std::string DownloadAddress;
  // The texts as they stand (asked again after every Select).
  std::function<TLanguageWindowTexts()> Texts;
  // An entry chosen in the list.
  std::function<void(std::size_t)> Select;
  // "OK", before the dialog closes.
  std::function<void()> Confirm;
};

// Runs the dialog modally; Params.DontShowAgain holds the box afterwards.
void RunLanguageWindow(TLanguageWindowParams& params);
// A question with the buttons Yes and Cancel, on top; True for Yes.
bool AskYesCancel(const std::string& caption, const std::string& text);

// --- logo window ---
struct TLogoWindowParams {
  TWindowPicture Picture;  // empty: a white window with MissingText in black at (2, 2)
  TSize Size;
  bool HasBorder = false;
  std::string MissingText;
  // While TimerRunning, Tick runs every TimerInterval ms; True closes the window.
  bool TimerRunning = false;
  std::uint32_t TimerInterval = 100;
  std::function<bool()> Tick;
  // The window is first shown.
  std::function<void()> Activated;
  // The window closed (by a tick or a click); the window lets go of the params afterwards.
  std::function<void()> Closed;
};

// Shows the logo borderless, on top and centred; Modal waits until it closed.
void ShowLogoWindow(TLogoWindowParams params, bool modal);
// Handles the window events that are waiting.
void ProcessUiEvents();

}  // namespace ost
