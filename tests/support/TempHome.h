// Gives a test its own HOME and XDG folders: while a TTempHome lives, HOME, XDG_CONFIG_HOME,
// XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CACHE_HOME and TMPDIR point below a fresh
// temporary folder, so no test reads or writes the developer's own settings, and
// DBUS_SESSION_BUS_ADDRESS names a session bus that is not there. The destructor restores
// the variables and removes the folder. Every test program also runs inside one of these (see
// TempHome.cpp; a helper process stays in the one of the test that started it); a test that needs a
// clean hive of its own makes another.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ost::test {

class TTempHome {
 public:
  TTempHome();
  ~TTempHome();
  TTempHome(const TTempHome&) = delete;
  TTempHome& operator=(const TTempHome&) = delete;

  const std::string& Root() const { return root_; }
  std::string Home() const { return root_ + "/home"; }
  std::string ConfigHome() const { return root_ + "/home/.config"; }
  std::string DataHome() const { return root_ + "/home/.local/share"; }
  std::string CacheHome() const { return root_ + "/home/.cache"; }
  // The only entry of XDG_CONFIG_DIRS (the system-wide configuration).
  std::string SystemConfig() const { return root_ + "/etc/xdg"; }
  // The only entry of XDG_DATA_DIRS.
  std::string SystemData() const { return root_ + "/usr/share"; }
  std::string Temp() const { return root_ + "/tmp"; }

 private:
  std::string root_;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;  // name, (was set, value)
};

}  // namespace ost::test
