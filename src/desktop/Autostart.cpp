/*
 * Finds, writes and removes the program's autostart entry by comparing the first argument of each
 * entry's Exec with the command's program. Failures are written both to the log and to standard
 * error, and nothing is returned to the caller. FindAutoRunValue is the lookup the other functions
 * share. Writing reuses the name of the entry it finds, removing deletes only the entry it finds,
 * and cleaning up stale temporaries runs under the default name and under the found name.
 */
#include "desktop/Autostart.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "desktop/ParameterParser.h"
#include "framework/Logging.h"
#include "platform/desktop/AutostartEntry.h"
#include "platform/desktop/ProductNames.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

void LogFailure(const std::string& reason) {
  Log::Error("Autostart", "%s", reason);
  std::cerr << "Autostart: " << reason << '\n';
}

bool SameProgram(const std::string& a, const std::string& b) {
  // Empty paths never match. Identical texts match without touching the disk. Other pairs match
  // only when both name one existing file, because an error such as a missing file makes the
  // comparison false.
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

}  // namespace

bool FindAutoRunValue(const std::string& command, std::string& valueName) {
  const std::string program = FirstArgument(command);
  if (program.empty()) return false;
  for (const TAutostartEntry& entry : ReadAutostartEntries()) {
    // Entries with an empty name are skipped; the first match in the order ReadAutostartEntries
    // returns wins.
    if (!entry.Name.empty() && SameProgram(entry.Exec.front(), program)) {
      valueName = entry.Name;
      return true;
    }
  }
  return false;
}

bool IsAutoRunSet(const std::string& command) {
  std::string name;
  return FindAutoRunValue(command, name);
}

void WriteAutoRun(const std::string& command) {
  TProductNames names;
  const bool named = GetProductNames(names);
  std::string valueName;
  if (!FindAutoRunValue(command, valueName)) {
    // With no existing entry and no known product names, nothing is written; the failure is only
    // logged.
    if (!named) return LogFailure("die Produktnamen sind nicht bekannt");
    valueName = names.CompanyName + " " + names.ProductName;
  }
  std::string error;
  // The display name prefers the product names even when the entry is found under another name,
  // and falls back to the found name otherwise.
  const std::string displayName = named ? names.CompanyName + " " + names.ProductName : valueName;
  std::vector<std::string> arguments = TParameterParser::Split(command);
  // Splitting a command with two blanks in a row yields empty arguments; they are dropped so the
  // Exec line holds none.
  std::erase_if(arguments, [](const std::string& a) { return a.empty(); });  // doubled blanks
  if (!WriteAutostartEntry(valueName, displayName, arguments, error)) LogFailure(error);
}

void RemoveAutoRun(const std::string& command) {
  std::string valueName;
  if (FindAutoRunValue(command, valueName) && !RemoveAutostartEntry(valueName))
    LogFailure(valueName + " nicht gelöscht");
}

void RemoveStaleAutoRunTemporaries(const std::string& command) {
  // Older than this, no write of ours is still under way (writes take milliseconds).
  constexpr std::chrono::seconds kStaleAge{60};
  TProductNames names;
  // The default name is cleaned even when the program has no entry, since an interrupted first
  // write leaves its temporaries under that name.
  if (GetProductNames(names)) RemoveStaleAutostartTemporaries(names.CompanyName + " " + names.ProductName, kStaleAge);
  std::string valueName;
  if (FindAutoRunValue(command, valueName)) RemoveStaleAutostartTemporaries(valueName, kStaleAge);
}

std::string ShortPath(const std::string& path) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  // On any error, such as a file that does not exist, the path is returned unchanged.
  return error ? path : real.string();
}

}  // namespace ost
