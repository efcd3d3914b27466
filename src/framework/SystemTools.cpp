/*
 * Maps the special folders onto the XDG base folders and reads single registry values, falling
 * back to the caller's default whenever a read fails. Each registry reader starts its result at
 * the default and hands a lambda to ReadRegistryValue, which opens the key read-only; the lambda
 * checks the value's type and overwrites the result only when it accepts it. IsUSLocale picks the
 * territory out of the locale environment variables.
 */
#include "framework/SystemTools.h"

#include <cstdlib>

#include "framework/FileTools.h"
#include "platform/XdgFolders.h"

namespace ost {
namespace {

// Opens Key for reading and lets Read take the value; False when the key is missing, the hive cannot
// be read or Read refuses the value.
template <class Read>
bool ReadRegistryValue(HKEY rootKey, std::string_view key, Read read) {
  // Any exception from the registry, such as a hive that cannot be read, ends as False, so the
  // caller keeps its default.
  try {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(rootKey);
    // The key is made absolute from the root: both "Software\X" and "\Software\X" open
    // "\Software\X".
    std::string path = "\\";
    path += SkipLeadingBackslash(key);
    if (!registry.OpenKey(path, false)) return false;
    // Read decides the result: it returns False for a value of the wrong type, which leaves the
    // caller's default in place.
    return read(registry);
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

std::string GetTempDirectory() { return AppendPathDelimiter(GetTempFolder()); }

std::string GetAppDataDirectory() { return AppendPathDelimiter(GetXdgDataHome()); }

std::string GetAppDataDir() { return GetAppDataDirectory(); }

std::string GetWindowsFolder() { return AppendPathDelimiter(GetXdgDataDirs().back()); }

std::string GetCommonFilesDir() { return AppendPathDelimiter(GetXdgDataDirs().front()); }

std::string_view SkipLeadingBackslash(std::string_view key) {
  if (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  return key;
}

std::string_view SkipRootBackslash(std::string_view key) { return SkipLeadingBackslash(key); }

std::uint32_t ReadRegistryDWord(HKEY rootKey, std::string_view key, std::string_view valueName,
                                std::uint32_t defaultValue) {
  std::uint32_t value = defaultValue;
  ReadRegistryValue(rootKey, key, [&](TRegistry& registry) {
    if (registry.GetDataType(valueName) != TRegDataType::rdInteger) return false;
    // The cast keeps the 32-bit pattern, so a stored -1 reads as 4294967295.
    value = static_cast<std::uint32_t>(registry.ReadInteger(valueName));
    return true;
  });
  return value;
}

bool ReadRegistryBool(HKEY rootKey, std::string_view key, std::string_view valueName, bool defaultValue) {
  bool value = defaultValue;
  ReadRegistryValue(rootKey, key, [&](TRegistry& registry) {
    if (registry.GetDataType(valueName) != TRegDataType::rdInteger) return false;
    value = registry.ReadInteger(valueName) != 0;
    return true;
  });
  return value;
}

std::string ReadRegistryString(HKEY rootKey, std::string_view key, std::string_view valueName,
                               std::string_view defaultValue) {
  std::string value(defaultValue);
  ReadRegistryValue(rootKey, key, [&](TRegistry& registry) {
    const TRegDataType type = registry.GetDataType(valueName);
    if (type != TRegDataType::rdString && type != TRegDataType::rdExpandString) return false;
    value = registry.ReadString(valueName);
    return true;
  });
  return value;
}

bool IsUSLocale() {
  const char* locale = std::getenv("LC_ALL");
  // An unset or empty LC_ALL falls back to LANG.
  if (!locale || !*locale) locale = std::getenv("LANG");
  if (!locale) return false;
  const std::string_view name(locale);
  const std::size_t underscore = name.find('_');
  if (underscore == std::string_view::npos) return false;
  // The territory runs up to the first "." or "@", or to the end when neither follows:
  // "en_US.UTF-8" and "en_US@euro" both give "US".
  std::string territory(name.substr(underscore + 1, name.find_first_of(".@", underscore) - underscore - 1));
  for (char& c : territory)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return territory == "US";
}

}  // namespace ost
