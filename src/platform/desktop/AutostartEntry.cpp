/*
 * Reads, writes and removes XDG autostart entries, the .desktop files in the autostart folder
 * under the config home. Reading finds the Exec key inside the "[Desktop Entry]" group, undoes the
 * key-file escapes with UnescapeEntryValue and splits the result into arguments with
 * ParseExecValue. Writing runs the other way: MakeExecValue quotes arguments and doubles "%", then
 * EscapeEntryValue applies the key-file escapes. Writing, removing and cleaning up refuse a name
 * that is empty or contains "/".
 */
#include "platform/desktop/AutostartEntry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/Streams.h"
#include "platform/XdgFolders.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// Compared with the whole line, so a header with trailing blanks is taken for another group.
constexpr std::string_view kGroup = "[Desktop Entry]";
constexpr std::string_view kExtension = ".desktop";
// Entries are small; a larger file is no entry of ours or anyone's.
constexpr std::int64_t kMaxEntrySize = 1 << 20;

// Characters that make an Exec argument need quotes.
bool IsReserved(char c) {
  return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos;
}

std::string UnescapeEntryValue(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (const char c = text[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default:
        out += '\\';
        out += c;
    }
  }
  return out;
}

// False when the file cannot be opened, is over the size limit, throws, or reads short.
bool ReadSmallFile(const std::string& fileName, std::string& text) {
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    const std::int64_t size = file.GetSize();
    if (size > kMaxEntrySize) return false;
    text.resize(static_cast<std::size_t>(size));
    return file.Read(text.data(), static_cast<std::int32_t>(size)) == size;
  } catch (const std::exception&) {
    return false;
  }
}

// Splits on "\n" and drops one trailing "\r" per line; blank lines inside stay, and a final
// newline adds no empty line. Example: "a\r\n\nb\n" gives "a", "", "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Any line beginning with "[" ends the current group, even a malformed header.
bool IsGroupHeader(const std::string& line) { return !line.empty() && line.front() == '['; }

// The key of a "Key=Value" line (blanks around "=" allowed); empty for other lines.
std::string_view KeyOf(std::string_view line, std::string_view& value) {
  // Comment lines and lines without "=" have no key; only spaces, not tabs, are trimmed. Example:
  // "Exec = foo" gives key "Exec" and value "foo".
  if (line.empty() || line.front() == '#') return {};
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view key = line.substr(0, equals);
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  value = line.substr(equals + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return key;
}

bool WriteWhole(const std::string& fileName, const std::string& text, std::string& error) {
  try {
    TSafeFileStream file(fileName, false);
    // A write that falls short makes Commit refuse; the old entry stays.
    file.Write(text.data(), static_cast<std::int32_t>(text.size()));
    if (file.Commit()) return true;
    error = fileName + ": nicht geschrieben" + (file.Error() ? " (" + file.ErrorText() + ")" : std::string());
    return false;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

// Every entry of Folder with an Exec that parses.
void ReadEntriesOf(const std::string& folder, std::vector<TAutostartEntry>& entries) {
  std::error_code error;
  // A folder that cannot be opened gives an empty listing; a failure later in the listing throws
  // filesystem_error, which ReadAutostartEntries catches.
  for (const auto& item : fs::directory_iterator(folder, error)) {
    const std::string file = item.path().filename().string();
    // A file named only ".desktop" has no name and is skipped.
    if (file.size() <= kExtension.size() || !file.ends_with(kExtension)) continue;
    std::string text;
    if (!ReadSmallFile(item.path().string(), text)) continue;
    bool inGroup = false;
    for (const std::string& line : SplitLines(text)) {
      if (IsGroupHeader(line)) {
        inGroup = line == kGroup;
        continue;
      }
      std::string_view value;
      // The group's first Exec key decides; the loop stops there whether or not it parses, so a
      // file with an unparsable or empty Exec is left out.
      if (!inGroup || KeyOf(line, value) != "Exec") continue;
      // The entry's Name is the file name without ".desktop".
      TAutostartEntry entry{file.substr(0, file.size() - kExtension.size()), {}};
      if (ParseExecValue(value, entry.Exec) && !entry.Exec.empty()) entries.push_back(std::move(entry));
      break;
    }
  }
}

}  // namespace

std::string GetAutostartFolder() {
  const std::string config = GetXdgConfigHome();
  // Ends with "/", so callers append the file name directly.
  return config.empty() ? std::string() : config + "/autostart/";
}

// A space becomes \s only as the first character, since KeyOf strips leading spaces from a value.
// Example: " a b" becomes "\sa b".
std::string EscapeEntryValue(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (const char c = text[i]) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ':
        out += out.empty() ? "\\s" : " ";
        break;
      default: out += c;
    }
  }
  return out;
}

std::string MakeExecValue(const std::vector<std::string>& arguments) {
  std::string exec;
  for (const std::string& argument : arguments) {
    if (!exec.empty()) exec += ' ';
    const bool quote = argument.empty() || std::any_of(argument.begin(), argument.end(), IsReserved);
    if (quote) exec += '"';
    for (const char c : argument) {
      if (c == '%') {
        exec += "%%";
        continue;
      }
      if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) exec += '\\';
      exec += c;
    }
    if (quote) exec += '"';
  }
  return EscapeEntryValue(exec);
}

// False for an unclosed quote, a quote opening mid-word, or a backslash inside quotes before
// anything but ", `, $ or \. Text after a closing quote joins the same argument: "ab"cd gives
// abcd.
bool ParseExecValue(std::string_view value, std::vector<std::string>& arguments) {
  const std::string exec = UnescapeEntryValue(value);
  arguments.clear();
  std::string current;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\') {
        if (i + 1 == exec.size()) return false;
        const char next = exec[++i];
        if (next != '"' && next != '`' && next != '$' && next != '\\') return false;
        current += next;
      } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
        current += '%';
        ++i;
      } else {
        current += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (inWord) arguments.push_back(std::move(current));
      current.clear();
      inWord = false;
    } else if (c == '"') {
      if (inWord) return false;  // quotes enclose whole arguments only
      inWord = quoted = true;
    } else if (c == '%') {
      inWord = true;
      if (i + 1 < exec.size()) {
        if (exec[i + 1] == '%') current += '%';
        ++i;  // a field code ("%f", "%U", ...) stands for nothing here
      }
    } else {
      inWord = true;
      current += c;
    }
  }
  if (quoted) return false;
  if (inWord) arguments.push_back(std::move(current));
  // A field code standing alone leaves an empty word: dropped.
  std::erase_if(arguments, [](const std::string& a) { return a.empty(); });
  return true;
}

std::vector<TAutostartEntry> ReadAutostartEntries() {
  std::vector<TAutostartEntry> entries;
  const std::string folder = GetAutostartFolder();
  std::error_code error;
  // A missing autostart folder yields an empty list, not an error.
  if (folder.empty() || !fs::is_directory(folder, error)) return entries;
  try {
    ReadEntriesOf(folder, entries);
  } catch (const fs::filesystem_error&) {
    // The folder changed while it was listed: what was read so far.
  }
  // Sorted by Name, so the result does not depend on directory order.
  std::sort(entries.begin(), entries.end(),
            [](const TAutostartEntry& a, const TAutostartEntry& b) { return a.Name < b.Name; });
  return entries;
}

bool WriteAutostartEntry(const std::string& name, const std::string& displayName,
                         const std::vector<std::string>& arguments, std::string& error) {
  const std::string folder = GetAutostartFolder();
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) {
    error = "kein Autostart-Ordner oder Name";
    return false;
  }
  std::error_code made;
  // An existing folder leaves no error; only a failed creation stops the write.
  fs::create_directories(folder, made);
  if (made) {
    error = folder + ": " + made.message();
    return false;
  }
  const std::string fileName = folder + name + std::string(kExtension);
  const std::string exec = "Exec=" + MakeExecValue(arguments);
  std::string old, text;
  // A file that exists but is unreadable or over 1 MiB falls to the else branch and is replaced by
  // a fresh entry.
  if (std::error_code e; fs::exists(fileName, e) && ReadSmallFile(fileName, old)) {
    // Only the Exec key of the entry's group changes; a missing one is added to the group.
    bool inGroup = false, done = false;
    for (const std::string& line : SplitLines(old)) {
      std::string_view value;
      if (IsGroupHeader(line)) {
        if (inGroup && !done) {
          text += exec + "\n";
          done = true;
        }
        inGroup = line == kGroup;
      } else if (inGroup && KeyOf(line, value) == "Exec") {
        if (!done) text += exec + "\n";
        done = true;
        continue;
      }
      text += line + "\n";
    }
    if (!done) text += inGroup ? exec + "\n" : std::string(kGroup) + "\n" + exec + "\n";
  } else {
    // A new entry gets Type, Name and Exec; displayName is used only here, an existing entry keeps
    // its Name.
    text = std::string(kGroup) + "\nType=Application\nName=" + EscapeEntryValue(displayName) + "\n" + exec + "\n";
  }
  return WriteWhole(fileName, text, error);
}

bool RemoveAutostartEntry(const std::string& name) {
  const std::string folder = GetAutostartFolder();
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) return false;
  std::error_code error;
  // Removing a file that does not exist sets no error, so an absent entry counts as removed.
  fs::remove(folder + name + std::string(kExtension), error);
  return !error;
}

int RemoveStaleAutostartTemporaries(const std::string& name, std::chrono::seconds minAge) {
  const std::string folder = GetAutostartFolder();
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) return 0;
  // The safe writer's temporary names: "." + the file's name + "." + 8 letters or digits + ".tmp".
  const std::string prefix = "." + name + std::string(kExtension) + ".";
  constexpr std::string_view kSuffix = ".tmp";
  constexpr std::size_t kRandomLength = 8;
  const std::time_t now = std::time(nullptr);
  int removed = 0;
  std::error_code error;
  // The error_code increment stops the loop at the first listing error instead of throwing.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string file = it->path().filename().string();
    if (file.size() != prefix.size() + kRandomLength + kSuffix.size() || !file.starts_with(prefix) ||
        !file.ends_with(kSuffix))
      continue;
    const std::string_view random = std::string_view(file).substr(prefix.size(), kRandomLength);
    if (!std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      continue;
    struct stat info {};
    const std::string path = it->path().string();
    // lstat does not follow links, so a link, a non-regular file or another user's file is left
    // alone.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) continue;
    // Age is taken from the modification time; a file dated in the future has a negative age and
    // is kept.
    if (now - info.st_mtime < minAge.count()) continue;
    // Only successful unlinks are counted in the returned number.
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace ost
