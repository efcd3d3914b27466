// The settings store: our layer in place of the Windows registry. Code reads and writes keys and
// values under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE with the key paths and value names it has
// always used ("\Software\Norvik\Ostrevan\3.x\ProgProperties", "RunningInstance", ...); `TRegistry`
// offers the operations of the platform's registry class.
//
// Where the hives live (one text file each; see GetHiveFileName):
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/ostrevan/registry-user.txt (default ~/.config/...)
//   HKEY_LOCAL_MACHINE  <dir>/ostrevan/registry-machine.txt, <dir> being the first folder of
//                       $XDG_CONFIG_DIRS (default /etc/xdg) that holds the file, else the first one;
//                       normally read-only for a user, so opening a key there with write access fails
//                       as it does for a user on Windows
//   HKEY_CLASSES_ROOT   no file: always empty and read-only (file types come from our own tables)
//
// File format (UTF-8 text, lines end in LF; a CR before the LF is accepted):
//   ; comment lines start with ";" and, like blank lines, are ignored
//   OSTREVAN-HIVE 1                          first line that is not a comment: signature, version
//   [Software\Norvik\Ostrevan\3.x]           a key: its full path below the root, as created
//   "RunningInstance"=dword:4096             32-bit value, unsigned decimal
//   ""=sz:"Text with \"quotes\""             string; "" names the key's default (unnamed) value
//   "Path"=expand_sz:"%HOME%/x"              expandable string (stored unexpanded)
//   "TLanguageProperties"=hex:01 02 0a ff    binary, two hex digits a byte, 32 bytes a line; lines that
//     1b 00                                  start with blanks continue the bytes of the value above
//   END                                      last line: a file without it is truncated
// Names and strings are quoted; inside quotes \\ is a backslash, \" a quote, \n \r \t the control
// characters and \xHH any other byte below 0x20 or 0x7F. Keys are listed parents first, every key that
// exists has its line (empty keys too); a "[]" line holds values of the root itself. A key name may not
// be empty, hold "\" or a character below 0x20.
//
// Names: key names and value names are compared without regard to ASCII case, as the registry does;
// the spelling of the first creation is kept and shown. Sub-keys enumerate sorted without regard to
// case, values in the order they were first written.
//
// When the file is read and written:
// - OpenKey (and KeyExists, DeleteKey with no key open) reads the hive file afresh. While a key is
//   open the object works on that picture of the hive plus its own changes; other processes' changes
//   become visible at the next OpenKey.
// - Changes (Write*, DeleteValue, DeleteKey, a key created by OpenKey) are collected and saved
//   together by CloseKey (also when another key is opened, the root key changes or the object is
//   destroyed). A change made with no key open is saved at once. Saving takes an exclusive lock
//   (flock on "<hive>.lock"), reads the file again, applies the collected changes to what it finds
//   (so two processes that change different values both keep their changes; for the same value the
//   last saver wins), writes "<hive>.tmp" in the same folder, flushes it to disk and renames it over
//   the hive. A process killed at any moment leaves the old or the new file, never a mixture, and a
//   save of several values is all or nothing.
// - A hive file that cannot be parsed (damaged, truncated, not our format) is never emptied silently:
//   it is renamed to "<hive>.damaged-YYYYMMDD-HHMMSS" (when the folder is writable) and the operation
//   that found it raises ERegistryException naming both files; afterwards the hive starts empty.
//
// A TRegistry object is used by one thread at a time; separate objects may be used by separate threads
// and processes at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SysUtils.h"

namespace ost {

using HKEY = std::uintptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

// Access rights of an open key (the registry's values). Opening a key with any of the write rights
// fails when its hive cannot be written.
using REGSAM = std::uint32_t;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Types of stored values (REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_BINARY).
enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr const char* SRegInvalidDataType = "Ungültiger Datentyp für '%s'";
inline constexpr const char* SRegGetDataFailed = "Der Wert '%s' konnte nicht gelesen werden";
inline constexpr const char* SRegSetDataFailed = "Der Wert '%s' konnte nicht geschrieben werden";
inline constexpr const char* SRegHiveDamaged = "Die Einstellungsdatei \"%s\" ist beschädigt (%s).";
inline constexpr const char* SRegHiveSetAside =
    "Die Einstellungsdatei \"%s\" ist beschädigt (%s); sie wurde als \"%s\" aufbewahrt.";
inline constexpr const char* SRegHiveUnreadable = "Die Einstellungsdatei \"%s\" konnte nicht gelesen werden (%s).";
inline constexpr const char* SRegHiveNotSaved = "Die Einstellungsdatei \"%s\" konnte nicht gespeichert werden (%s).";

namespace registry_detail {
struct TValueData;
struct TKeyData;
struct THive;
struct TChange;
// The hive text's canonical form (as a save would write it) in Result, or False with the reason the
// text is damaged; for tests and the fuzzer.
bool NormalizeHiveText(std::string_view text, std::string& result);
}  // namespace registry_detail

// The file that holds a hive; empty for HKEY_CLASSES_ROOT and unknown roots.
std::string GetHiveFileName(HKEY root);

class TRegistry {
 public:
  explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
  // Saves pending changes like CloseKey, but swallows a failure: call CloseKey to learn of it.
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY GetRootKey() const { return root_; }
  // Closes the open key first.
  void SetRootKey(HKEY root);
  REGSAM GetAccess() const { return access_; }
  void SetAccess(REGSAM access) { access_ = access; }
  // The open key's path below the root without leading backslash; empty when none is open.
  const std::string& GetCurrentPath() const { return currentPath_; }
  bool HasOpenKey() const { return keyOpen_; }

  // Closes the open key, then opens Key: a path that starts with "\" is taken from the root, any
  // other path relative to the key that was open (the root when none was). With CanCreate a missing
  // key and its parents are created. False when the key is missing (and not to be created), the path
  // is not a valid key path, or the access asks for writing and the hive cannot be written.
  bool OpenKey(std::string_view key, bool canCreate);
  // OpenKey with read access only, without creating; changes the object's access to KEY_READ.
  bool OpenKeyReadOnly(std::string_view key);
  // Saves the changes made since the key was opened and closes it. Raises ERegistryException when
  // they cannot be saved; the file then keeps its previous content.
  void CloseKey();

  // Whether Key exists (path rules of OpenKey); false for invalid paths.
  bool KeyExists(std::string_view key);
  // Deletes Key with all its sub-keys and values; False when it does not exist or is the root.
  bool DeleteKey(std::string_view key);

  // Value operations need an open key: without one, ValueExists is False, reads raise and writes raise.
  bool ValueExists(std::string_view name) const;
  // Size in bytes of the value's data (strings count a closing zero byte, integers 4); -1 when absent.
  int GetDataSize(std::string_view name) const;
  // rdUnknown when the value is absent.
  TRegDataType GetDataType(std::string_view name) const;

  // A string or expandable-string value, cut at its first zero byte; "" when absent; raises on a
  // value of another type.
  std::string ReadString(std::string_view name) const;
  void WriteString(std::string_view name, std::string_view value);
  void WriteExpandString(std::string_view name, std::string_view value);
  // A 32-bit value; raises when absent or of another type.
  std::int32_t ReadInteger(std::string_view name) const;
  void WriteInteger(std::string_view name, std::int32_t value);
  // The bytes of a binary value; empty when absent; raises on a value of another type.
  std::vector<std::uint8_t> ReadBinaryData(std::string_view name) const;
  // The platform's form: copies the bytes into Buffer and answers their count (0 when absent); raises
  // on another type or when BufferSize is too small.
  int ReadBinaryData(std::string_view name, void* buffer, int bufferSize) const;
  void WriteBinaryData(std::string_view name, const void* data, int size);
  // False when the value does not exist.
  bool DeleteValue(std::string_view name);

  // Names of the open key's sub-keys (sorted without regard to case), of the root's when none is open.
  std::vector<std::string> GetKeyNames() const;
  // Names of the open key's values in the order they were first written; empty when none is open.
  std::vector<std::string> GetValueNames() const;

  using THive = registry_detail::THive;
  using TChange = registry_detail::TChange;

 private:
  const registry_detail::TKeyData* OpenKeyData() const;
  const registry_detail::TValueData* FindValue(std::string_view name) const;
  void WriteValue(std::string_view name, TRegDataType type, std::string data);
  bool ResolvePath(std::string_view key, std::string& path) const;
  std::shared_ptr<THive> ReadHive() const;

  HKEY root_ = HKEY_CURRENT_USER;
  REGSAM access_;
  bool keyOpen_ = false;
  bool writable_ = false;  // the open key was opened with write access to a writable hive
  std::string currentPath_;
  std::shared_ptr<THive> hive_;  // the picture of the hive while a key is open
  std::vector<TChange> changes_;
};

}  // namespace ost
