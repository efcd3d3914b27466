/*
 * Gives each lock name its own file in the user's runtime folder and locks that file with flock.
 * Holders take a shared lock, and a non-blocking exclusive attempt tells whether any other holder
 * is left. GetUserRuntimeDir picks the folder and GetNamedLockFile turns a name into a file name
 * there. TNamedLock opens that file once in its constructor; when the open fails, Hold, TryAlone
 * and Release do nothing or answer false.
 */
#include "platform/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/XdgFolders.h"

namespace ost {

namespace {

// Room for the ".lock" suffix below the usual file-name limit of 255 bytes.
constexpr std::size_t kMaxLockName = 240;
// Shortened names keep 200 bytes, then "-", 16 hex digits and ".lock": 222 bytes, below
// kMaxLockName.
constexpr std::size_t kLockNamePrefix = 200;

// The hash covers the whole name, so long names that share their first 200 bytes still get
// different files unless their hashes collide.
std::uint64_t HashName(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : name) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// A folder that is really ours: no link, a folder, owned by this user, closed to everyone else.
bool IsPrivateDir(const std::string& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string GetUserRuntimeDir() {
  const char* env = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute value is used; a relative one falls through to the private folder.
  if (env && env[0] == '/') return env;
  std::string temp = GetTempFolder();
  if (temp.empty()) return {};
  if (temp.back() != '/') temp += '/';
  const std::string dir = temp + "ost-runtime-" + std::to_string(::getuid());
  // An existing folder is accepted here, so IsPrivateDir must still prove it is ours and not a
  // link or someone else's.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateDir(dir) ? dir : std::string();
}

std::string GetNamedLockFile(std::string_view name) {
  std::string dir = GetUserRuntimeDir();
  if (dir.empty()) return {};
  if (dir.back() != '/') dir += '/';
  std::string file;
  // Slashes become underscores, so a name cannot reach into subfolders.
  for (char c : name) file += c == '/' ? '_' : c;
  if (file.size() > kMaxLockName) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(HashName(name)));
    file = file.substr(0, kLockNamePrefix) + "-" + hash;
  }
  return dir + file + ".lock";
}

TNamedLock::TNamedLock(std::string_view name) {
  const std::string file = GetNamedLockFile(name);
  // O_NOFOLLOW refuses a link at the lock path; on failure fd_ stays -1.
  if (!file.empty()) fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

TNamedLock::~TNamedLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool TNamedLock::Hold() {
  if (fd_ < 0) return false;
  int rc;
  // A signal can break the blocking wait, so the call is retried on EINTR.
  do rc = ::flock(fd_, LOCK_SH);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// LOCK_NB makes this answer at once; it fails while any other open file description holds a shared
// lock.
bool TNamedLock::TryAlone() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

void TNamedLock::Release() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

}  // namespace ost
