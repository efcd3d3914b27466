// Named locks shared between processes of one user: a lock file (flock) per name in the user's
// runtime folder. A holder keeps a shared lock; whoever can take the exclusive lock knows that no
// other holder is alive, in this process or another (each lock object opens the file anew, so two
// objects of one process count as two holders).
#pragma once

#include <string>
#include <string_view>

namespace ost {

// $XDG_RUNTIME_DIR when set and absolute, else a private folder (mode 0700, owned by this user) under
// the temporary folder, created when missing. Empty when no such folder can be had safely (the
// fallback exists but is a link, belongs to another user or is open to others).
std::string GetUserRuntimeDir();

// The lock file of Name in the runtime folder; names too long for one file name are shortened to a
// prefix and a hash of the whole name. Empty when there is no runtime folder.
std::string GetNamedLockFile(std::string_view name);

class TNamedLock {
 public:
  // Opens (creating) the lock file of Name; nothing is locked yet.
  explicit TNamedLock(std::string_view name);
  ~TNamedLock();
  TNamedLock(const TNamedLock&) = delete;
  TNamedLock& operator=(const TNamedLock&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Takes a shared lock (waits while someone holds the exclusive one). False when not open.
  bool Hold();
  // Takes the exclusive lock when no other holder has the file locked; False otherwise or when not open.
  bool TryAlone();
  // Lets go of whatever lock this object has.
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace ost
