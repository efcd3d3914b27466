// Gives a test its own HOME and XDG folders: while a TTempHome lives, HOME, XDG_CONFIG_HOME,
// XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CACHE_HOME and TMPDIR point below a fresh
// temporary folder, so no test reads or writes the developer's own settings, and
// DBUS_SESSION_BUS_ADDRESS names a session bus that is not there. The destructor restores
// the variables and removes the folder. Every test program also runs inside one of these (see
// TempHome.cpp; a helper process stays in the one of the test that started it); a test that needs a
// clean hive of its own makes another.
//
// A test program that was stopped (killed at its time limit) cannot remove its folder. Each folder
// holds a lock on its ".owner" file for as long as its TTempHome lives, so the next test program
// removes the folders whose owner has gone (SweepStaleTempHomes) and nothing stays behind.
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
  int ownerFd_ = -1;  // holds the lock on Root()/.owner
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;  // name, (was set, value)
};

// Removes the folders of earlier test programs in Folder (the system's temporary folder) whose owner
// has ended, and answers how many it removed. A folder whose lock is held, or that is younger than an
// hour and has no lock yet (its owner may be creating it this moment), stays.
int SweepStaleTempHomes(const std::string& folder);

}  // namespace ost::test
