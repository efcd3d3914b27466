/*
 * Resolves the per-user and system folders from the environment on each call, with the account's
 * home folder and fixed paths as fallbacks. Only absolute values are accepted, with trailing
 * slashes trimmed, and defaults below home are empty when no home is known.
 */
#include "platform/XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace ost {
namespace {

// The variable's value when it is an absolute path, else empty.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return {};
  std::string path(value);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string BelowHome(std::string_view relative) {
  std::string home = GetHomeFolder();
  if (home.empty()) return {};
  // A home of "/" gives "/.config", not "//.config".
  if (home != "/") home += '/';
  return home.append(relative);
}

std::vector<std::string> AbsoluteList(const char* name, std::vector<std::string> defaults) {
  const char* value = std::getenv(name);
  if (!value) return defaults;
  std::vector<std::string> dirs;
  std::string_view rest(value);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    std::string entry(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    // Empty and relative entries are dropped: "/a/::rel:/b" gives {"/a", "/b"}. If none is left,
    // or the variable is empty, the defaults are used.
    if (!entry.empty() && entry[0] == '/') dirs.push_back(std::move(entry));
  }
  return dirs.empty() ? defaults : dirs;
}

}  // namespace

std::string GetHomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // When sysconf gives no size, a 16384-byte buffer is used.
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // A zero return with found left null means the account has no entry; a relative home directory
  // is not used either.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

std::string GetXdgConfigHome() {
  std::string dir = AbsoluteEnv("XDG_CONFIG_HOME");
  return dir.empty() ? BelowHome(".config") : dir;
}

std::string GetXdgDataHome() {
  std::string dir = AbsoluteEnv("XDG_DATA_HOME");
  return dir.empty() ? BelowHome(".local/share") : dir;
}

std::string GetXdgCacheHome() {
  std::string dir = AbsoluteEnv("XDG_CACHE_HOME");
  return dir.empty() ? BelowHome(".cache") : dir;
}

std::vector<std::string> GetXdgConfigDirs() { return AbsoluteList("XDG_CONFIG_DIRS", {"/etc/xdg"}); }

std::vector<std::string> GetXdgDataDirs() {
  return AbsoluteList("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
}

std::string GetTempFolder() {
  std::string dir = AbsoluteEnv("TMPDIR");
  return dir.empty() ? std::string("/tmp") : dir;
}

}  // namespace ost
