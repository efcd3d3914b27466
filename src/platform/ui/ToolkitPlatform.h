// The toolkit's platform for a program's windows. In a Wayland session (WAYLAND_DISPLAY set, or
// XDG_SESSION_TYPE "wayland") the toolkit tries its Wayland platform first, and writes a line on
// standard error when that plug-in is not installed before it falls back on X11. Where the plug-in
// is missing and the session has an X server (DISPLAY set, as Xwayland gives it), the X11 platform
// is chosen here instead, without a word. A platform the user names in QT_QPA_PLATFORM stands, and
// so does one named on the command line.
//
// Threads: main thread, before the application object is made.
#pragma once

#include <string>
#include <vector>

namespace ost {

// The platform to name for the toolkit: "xcb" as said above, else empty (the toolkit chooses).
std::string ChooseToolkitPlatform();

// The arguments the toolkit's application object is made with: the program's own, then
// "-platform NAME" for the platform ChooseToolkitPlatform names. The toolkit keeps the count and
// the values: the object lives as long as the application object.
class TToolkitArguments {
 public:
  TToolkitArguments(int argc, char** argv);
  TToolkitArguments(const TToolkitArguments&) = delete;
  TToolkitArguments& operator=(const TToolkitArguments&) = delete;

  int& Count() { return count_; }
  char** Values() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
  int count_ = 0;
};

}  // namespace ost
