// The wallpaper setter: writes a finished page to the program's wallpaper file in the user's data
// folder and has the desktop show it. Its one setting, whether the desktop also keeps the choice in
// its stored settings, is a settings object of the program property list ("Grundeinstellungen").
//
// The file: $XDG_DATA_HOME/<data sub-folder>/<company> <product> Hintergrundbild.bmp, a 32-bit BMP
// written to a temporary file and renamed over the old one. Desktops reload a wallpaper only when its
// name changes, so the page goes alternately to that file and to its twin "... Hintergrundbild-2.bmp"
// (the one the desktop is not showing: in a new process the older of the two), and the desktop is
// given the name just written.
//
// Failures give False without a message (the render thread ignores the result) and are logged.
//
// Threads: SetDesktopWallpaper is called from the wallpaper render thread, one call at a time; it
// reads the global setting without a lock, which the start-up loads before the first render.
#pragma once

#include <functional>
#include <string>

#include "persistence/Properties.h"
#include "platform/HookId.h"
#include "platform/desktop/ProductNames.h"
#include "platform/desktop/WallpaperInstaller.h"

namespace ost {

class TBitmap32;

inline constexpr const char* SWallpaperFileText = "Hintergrundbild";
inline constexpr const char* kWallpaperFileExt = ".bmp";
inline constexpr const char* kWallpaperTwinSuffix = "-2";

class TWallpaperProperties : public TProperties {
  OST_CLASS(TWallpaperProperties, TProperties)

 public:
  // The inherited data, then UpdateUserProfile as one byte (no sub-chunk of its own). False when the
  // byte cannot be written or read.
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  bool UpdateUserProfile = true;
};

// Writes Bitmap to the wallpaper file and installs it. Settings nil: the global setting, or the
// defaults when there is none. False when Bitmap is nil or empty, the product names are not known,
// the folder cannot be made, the file cannot be written or the desktop refuses the picture.
bool SetDesktopWallpaper(const TBitmap32* bitmap, const TWallpaperProperties* settings);

// The file the wallpaper setter writes for these names (the first of the two alternating files).
// The names come from the product names source of platform/desktop/ProductNames.h, which the
// start-up sets; without one SetDesktopWallpaper answers False.
std::string GetWallpaperFileName(const TProductNames& names);

// What hands the written file to the desktop: InstallWallpaper of the session unless replaced (tests
// and the end-to-end run put a recording double here); nil goes back to the session's.
using TWallpaperInstaller = std::function<bool(const TWallpaperRequest& request, std::string& error)>;
inline constexpr THookId kWallpaperInstallerHook{"SetWallpaperInstaller"};
void SetWallpaperInstaller(TWallpaperInstaller installer);

// The module's start-up: queues the after-initialization step that lists a TWallpaperProperties in
// the program property list (category "Grundeinstellungen", owned by the list) and keeps it as the
// global setting. The end forgets the global setting (the list frees the object).
void InitWallpaperModule();
void FinalizeWallpaperModule();
// The global setting; nil before the queued step ran and after the module's end.
TWallpaperProperties* GetWallpaperProperties();

}  // namespace ost
