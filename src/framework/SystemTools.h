// The operating system, the special folders and short registry reads.
//
// Special folders map to the XDG base folders (each answered with a trailing "/", empty when it cannot
// be determined):
//   GetTempDirectory                    $TMPDIR, else /tmp
//   GetAppDataDirectory, GetAppDataDir  $XDG_DATA_HOME (default ~/.local/share): the user's data
//   GetCommonFilesDir                   the first folder of $XDG_DATA_DIRS (default /usr/local/share):
//                                       files shared by programs
//   GetWindowsFolder                    the last folder of $XDG_DATA_DIRS (default /usr/share): the
//                                       system's own shared files
// The Windows version checks answer as for a current NT-family system: code that offers something
// only to old systems never does here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace ost {

inline constexpr bool IsWin9x() { return false; }
inline constexpr bool IsWinNT() { return true; }
inline constexpr bool IsWinNT4OrOlder() { return false; }
inline constexpr bool IsWinXPOrLater() { return true; }
inline constexpr bool IsWinVistaOrLater() { return true; }
// Window ghosting does not exist here.
inline void DisableWindowsGhosting() {}

std::string GetTempDirectory();
std::string GetAppDataDirectory();
std::string GetAppDataDir();
std::string GetWindowsFolder();
std::string GetCommonFilesDir();

// Key past one leading backslash (registry paths are opened relative to a root key).
std::string_view SkipLeadingBackslash(std::string_view key);
std::string_view SkipRootBackslash(std::string_view key);

// Registry values read with read access; a missing key or value, a value of another type or a hive
// that cannot be read gives Default.
// A 32-bit value; not 0 gives True.
bool ReadRegistryBool(HKEY rootKey, std::string_view key, std::string_view valueName, bool defaultValue);
std::uint32_t ReadRegistryDWord(HKEY rootKey, std::string_view key, std::string_view valueName,
                                std::uint32_t defaultValue);
// A string or expandable-string value (not expanded), cut at its first zero byte.
std::string ReadRegistryString(HKEY rootKey, std::string_view key, std::string_view valueName,
                               std::string_view defaultValue);

// The user's default locale ($LC_ALL, else $LANG, as "language_TERRITORY.codeset@modifier") has the
// territory "US".
bool IsUSLocale();

}  // namespace ost
