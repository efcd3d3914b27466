// Autostart entries of the desktop session: XDG autostart desktop entries, one file
// "<name>.desktop" per program in $XDG_CONFIG_HOME/autostart/, whose Exec key holds the command.
//
// Exec follows the Desktop Entry rules: an argument holding a blank or another reserved character
// is written in double quotes, inside which '"', '`', '$' and '\' carry a backslash; '%' is written
// "%%" (a single '%' starts a field code, which a reader of other programs' entries drops); then the
// value's own escapes apply ("\\", "\n", "\t", "\r", "\s"), so a backslash inside quotes is written
// as four. Files are written to a temporary file and renamed.
//
// Threads: no shared state; the caller keeps writers of one entry apart.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace ost {

// $XDG_CONFIG_HOME/autostart/ (with the trailing "/"); empty when no configuration folder is known.
std::string GetAutostartFolder();

// The value of an Exec key for these arguments.
std::string MakeExecValue(const std::vector<std::string>& arguments);
// The arguments of an Exec value; False when its quoting is broken (an open quote, a backslash
// before another character inside quotes, a quote inside a word).
bool ParseExecValue(std::string_view value, std::vector<std::string>& arguments);
// A string value with its escapes ("\\", "\n", "\t", "\r"; leading blanks as "\s").
std::string EscapeEntryValue(std::string_view text);

struct TAutostartEntry {
  std::string Name;  // the file name without ".desktop"
  std::vector<std::string> Exec;
};
// Every "*.desktop" entry of the autostart folder with an Exec key that parses, in name order.
std::vector<TAutostartEntry> ReadAutostartEntries();

// Writes "<Name>.desktop" with the program's Exec: a new file of type Application named
// DisplayName, or, when the file exists, the same file with only its Exec key replaced (other keys
// a user or the session set stay). False with a reason when the folder or the file cannot be written.
bool WriteAutostartEntry(const std::string& name, const std::string& displayName,
                         const std::vector<std::string>& arguments, std::string& error);
// Deletes "<Name>.desktop"; False when it exists and cannot be deleted.
bool RemoveAutostartEntry(const std::string& name);

// Removes the temporary files a write of "<Name>.desktop" left behind when it was killed midway
// (".<Name>.desktop.<8 letters>.tmp", regular files of this user) that are older than MinAge, so a
// write under way in another process is left alone. Answers how many were removed.
int RemoveStaleAutostartTemporaries(const std::string& name, std::chrono::seconds minAge);

}  // namespace ost
