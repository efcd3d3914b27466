/*
 * Keeps registry-style settings in a text hive file per root, read whole into a map of keys and
 * written back whole. TRegistry loads the hive when a key is opened, applies each write to that
 * in-memory copy at once and also records it as a TChange. CloseKey (called as well by the
 * destructor, SetRootKey and the next OpenKey) replays the recorded changes onto the hive as it is
 * on disk at that moment, under an exclusive lock file, then replaces the file through a temporary
 * one and a rename. A file that does not parse is set aside under the lock and reported as
 * ERegistryException; key and value names compare case-insensitively in ASCII only.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>

#include "platform/XdgFolders.h"

namespace ost {

namespace registry_detail {

// One value as stored: Data holds raw bytes for every type, and strings are kept without a
// terminator (GetDataSize adds one for them).
struct TValueData {
  std::string Name;
  TRegDataType Type = TRegDataType::rdUnknown;
  std::string Data;  // the bytes; a 32-bit value as 4 bytes, little-endian
};

// Path keeps the spelling used for listing and writing back, while the map key it sits under is
// the folded form.
struct TKeyData {
  std::string Path;  // full path below the root as first created; "" for the root
  std::vector<TValueData> Values;
};

// Keys by their case-folded path; the root ("") is always there.
struct THive {
  // The ordered map lets GetKeyNames find children by a prefix scan; the root entry exists from
  // the start and DeleteKeyTree refuses to remove it.
  std::map<std::string, TKeyData> Keys{{"", TKeyData{}}};
};

// One recorded edit, replayed by Apply on the open in-memory hive and again in SaveChanges on the
// hive freshly read from disk, which may have changed meanwhile.
struct TChange {
  enum TKind { CreateKey, SetValue, DeleteValue, DeleteKey };
  TKind Kind;
  std::string Path;
  TValueData Value;  // SetValue: the value; DeleteValue: its name
};

}  // namespace registry_detail

namespace {

using namespace registry_detail;

// The first line that is neither blank nor a comment must equal this exactly, or Parse rejects the
// file.
constexpr std::string_view kSignature = "OSTREVAN-HIVE 1";
// Required as the last meaningful line; without it the file counts as cut short (Damaged), so a
// truncated file is not read as a smaller hive.
constexpr std::string_view kEndMarker = "END";
constexpr const char* kHiveFolder = "/ostrevan";
constexpr const char* kUserHiveName = "/registry-user.txt";
constexpr const char* kMachineHiveName = "/registry-machine.txt";
// A settings hive holds some kilobytes; anything this large is not one of ours.
constexpr std::size_t kMaxHiveFileSize = std::size_t(64) << 20;
// Hex values break onto an indented line after every 32 bytes; Parse accepts continuation lines of
// any length.
constexpr std::size_t kHexBytesPerLine = 32;
// Any of these rights in access_ makes OpenKey demand a writable hive and marks the opened key
// writable.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// ASCII-only folding: bytes outside A to Z, UTF-8 sequences included, compare exactly, so "Ä" and
// "ä" are different names.
char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Builds the map key of a path, e.g. "Software\\Foo" becomes "software\\foo"; the length never
// changes, which GetKeyNames relies on.
std::string Fold(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) c = FoldChar(c);
  return folded;
}

// Value names are found by this linear comparison rather than through a map, as a key holds few
// values.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// "/a/b" gives "/a", "/b" gives "/", and "b" gives "" (no folder), so callers walking upwards stop
// at "/" or "".
std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string(slash == 0 ? "/" : "") : file.substr(0, slash);
}

// A relative key path is valid when every "\"-separated name is non-empty and free of control
// characters.
bool IsValidKeyPath(std::string_view path) {
  // The empty path names the root key.
  if (path.empty()) return true;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    const std::string_view name = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
    // Rejects leading, trailing and doubled separators such as "a\\\\b"; ResolvePath strips one
    // leading and one trailing separator before this check.
    if (name.empty()) return false;
    for (char c : name)
      if (static_cast<unsigned char>(c) < 0x20) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// ---- the hive in memory ----

TKeyData* FindKey(THive& hive, std::string_view path) {
  // Looks up by folded path, so "A\\B" finds a key stored as "a\\B".
  auto it = hive.Keys.find(Fold(path));
  return it == hive.Keys.end() ? nullptr : &it->second;
}

// The key of Path, created with its parents when missing. New names keep the spelling given here,
// existing ones the spelling they have.
TKeyData& EnsureKey(THive& hive, std::string_view path) {
  // Walks down from the root, creating each missing level from its parent's stored spelling; e.g.
  // with "a" existing, "A\\b\\C" creates "a\\b" and then "a\\b\\C".
  TKeyData* key = &hive.Keys[""];
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    std::string storedPath = key->Path.empty() ? std::string(name) : key->Path + '\\' + std::string(name);
    // try_emplace leaves an existing entry untouched, so a second spelling never renames a key.
    auto [it, added] = hive.Keys.try_emplace(Fold(storedPath));
    if (added) it->second.Path = std::move(storedPath);
    key = &it->second;
    start = end + 1;
  }
  return *key;
}

TValueData* FindValueIn(TKeyData& key, std::string_view name) {
  for (TValueData& v : key.Values)
    if (SameText(v.Name, name)) return &v;
  return nullptr;
}

const TValueData* FindValueIn(const TKeyData& key, std::string_view name) {
  for (const TValueData& v : key.Values)
    if (SameText(v.Name, name)) return &v;
  return nullptr;
}

// A value of the same name, in any case, keeps its first spelling and its place and only takes the
// new type and bytes; new names are appended, so values keep insertion order in the file.
TValueData& SetValueIn(TKeyData& key, const TValueData& value) {
  if (TValueData* existing = FindValueIn(key, value.Name)) {
    existing->Type = value.Type;
    existing->Data = value.Data;
    return *existing;
  }
  key.Values.push_back(value);
  return key.Values.back();
}

bool DeleteValueIn(TKeyData& key, std::string_view name) {
  for (auto it = key.Values.begin(); it != key.Values.end(); ++it)
    if (SameText(it->Name, name)) {
      key.Values.erase(it);
      return true;
    }
  return false;
}

// Removes the key and every key below it; the root cannot be deleted and a missing path answers
// false.
bool DeleteKeyTree(THive& hive, std::string_view path) {
  const std::string folded = Fold(path);
  if (folded.empty()) return false;
  auto it = hive.Keys.find(folded);
  if (it == hive.Keys.end()) return false;
  const std::string prefix = folded + '\\';
  // erase returns the following entry; the loop goes on erasing while entries start with the
  // folded path plus a backslash.
  it = hive.Keys.erase(it);
  while (it != hive.Keys.end() && it->first.compare(0, prefix.size(), prefix) == 0) it = hive.Keys.erase(it);
  return true;
}

// SetValue creates a missing key through EnsureKey, so a value written to a key another process
// has deleted brings that key back; DeleteValue on a missing key does nothing.
void Apply(THive& hive, const TChange& change) {
  switch (change.Kind) {
    case TChange::CreateKey:
      EnsureKey(hive, change.Path);
      break;
    case TChange::SetValue:
      SetValueIn(EnsureKey(hive, change.Path), change.Value);
      break;
    case TChange::DeleteValue:
      if (TKeyData* key = FindKey(hive, change.Path)) DeleteValueIn(*key, change.Value.Name);
      break;
    case TChange::DeleteKey:
      DeleteKeyTree(hive, change.Path);
      break;
  }
}

// ---- the text form ----

void AppendQuoted(std::string& out, std::string_view text) {
  // Names backslash, quote, LF, CR and tab; other control bytes and DEL become \xHH (byte 0x01
  // gives "\x01"); bytes from 0x80 up pass through, so UTF-8 text stays readable.
  static const char* const kHex = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\x";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Little-endian; shorter data fills only the low bytes, e.g. the bytes 01 02 give 0x0201 = 513.
std::uint32_t DecodeDword(const std::string& data) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4 && i < data.size(); ++i) v |= std::uint32_t(static_cast<unsigned char>(data[i])) << (8 * i);
  return v;
}

std::string EncodeDword(std::uint32_t v) {
  std::string data(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return data;
}

// rdUnknown is written as hex as well and so reads back as rdBinary.
void AppendValue(std::string& out, const TValueData& v) {
  static const char* const kHex = "0123456789abcdef";
  AppendQuoted(out, v.Name);
  out += '=';
  switch (v.Type) {
    case TRegDataType::rdString:
      out += "sz:";
      AppendQuoted(out, v.Data);
      break;
    case TRegDataType::rdExpandString:
      out += "expand_sz:";
      AppendQuoted(out, v.Data);
      break;
    case TRegDataType::rdInteger:
      out += "dword:" + std::to_string(DecodeDword(v.Data));
      break;
    case TRegDataType::rdBinary:
    case TRegDataType::rdUnknown:
      out += "hex:";
      for (std::size_t i = 0; i < v.Data.size(); ++i) {
        // E.g. 70 bytes give three lines of 32, 32 and 6 bytes, the later ones indented by two
        // spaces, which Parse takes as continuation.
        if (i > 0) out += i % kHexBytesPerLine == 0 ? "\n  " : " ";
        const auto byte = static_cast<unsigned char>(v.Data[i]);
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
      }
      break;
  }
  out += '\n';
}

// Keys come out in folded order, not creation order; the root's "[]" header appears only when the
// root holds values, while an empty non-root key keeps its header and so survives a round trip.
std::string Serialize(const THive& hive) {
  std::string out = "; Ostrevan settings store, one registry hive (format: docs/architecture.md, \"Settings store\").\n";
  out += kSignature;
  out += '\n';
  for (const auto& [folded, key] : hive.Keys) {
    if (folded.empty() && key.Values.empty()) continue;
    out += '[';
    out += key.Path;
    out += "]\n";
    for (const TValueData& v : key.Values) AppendValue(out, v);
  }
  out += kEndMarker;
  out += '\n';
  return out;
}

// Used only inside parsing: ReadHiveFile turns it into the Damaged state and NormalizeHiveText
// into its result text.
struct THiveFormatError {
  std::string Reason;
};

[[noreturn]] void FormatError(int line, std::string_view what) {
  throw THiveFormatError{Format("Zeile %d: %s", {std::to_string(line), what})};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads a quoted text at Pos and moves Pos past the closing quote.
std::string ParseQuoted(std::string_view line, std::size_t& pos, int lineNo) {
  // Pos must stand on the opening quote; escapes are decoded as they are met.
  if (pos >= line.size() || line[pos] != '"') FormatError(lineNo, "Anführungszeichen erwartet");
  std::string text;
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return text;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    // A backslash that ends the line leaves the loop and reaches the unclosed-quote error.
    if (++pos >= line.size()) break;
    switch (line[pos]) {
      case '\\': text += '\\'; break;
      case '"': text += '"'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'x': {
        // \x takes exactly two hex digits, e.g. "\x1f" gives 0x1F; pos moves onto the second digit
        // and the loop's ++pos moves past it.
        const int hi = pos + 1 < line.size() ? HexDigit(line[pos + 1]) : -1;
        const int lo = pos + 2 < line.size() ? HexDigit(line[pos + 2]) : -1;
        if (hi < 0 || lo < 0) FormatError(lineNo, "ungültige Escape-Folge");
        text += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default:
        FormatError(lineNo, "ungültige Escape-Folge");
    }
  }
  FormatError(lineNo, "Anführungszeichen nicht geschlossen");
}

void SkipBlanks(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
}

// Each byte is exactly two hex digits followed by a blank or the end: "0a 1b" gives two bytes,
// "0a1b" is rejected, and empty text gives no bytes, so "hex:" alone is an empty value.
void ParseHexBytes(std::string_view text, std::string& data, int lineNo) {
  std::size_t pos = 0;
  while (true) {
    SkipBlanks(text, pos);
    if (pos >= text.size()) return;
    const int hi = HexDigit(text[pos]);
    const int lo = pos + 1 < text.size() ? HexDigit(text[pos + 1]) : -1;
    if (hi < 0 || lo < 0 || (pos + 2 < text.size() && !IsBlank(text[pos + 2])))
      FormatError(lineNo, "ungültige Hex-Daten");
    data += static_cast<char>(hi * 16 + lo);
    pos += 2;
  }
}

// Trailing blanks are allowed; anything else, a ";" comment included, is an error.
void ExpectLineEnd(std::string_view line, std::size_t pos, int lineNo) {
  SkipBlanks(line, pos);
  if (pos != line.size()) FormatError(lineNo, "unerwarteter Text am Zeilenende");
}

// Parses one value line into Key; answers the value when its bytes may continue on further lines.
TValueData* ParseValueLine(std::string_view line, TKeyData& key, int lineNo) {
  // The pointer returned for hex points into key.Values and stays valid only until another value
  // is added to that key, which Parse never does before dropping it.
  std::size_t pos = 0;
  TValueData v;
  v.Name = ParseQuoted(line, pos, lineNo);
  SkipBlanks(line, pos);
  if (pos >= line.size() || line[pos] != '=') FormatError(lineNo, "\"=\" erwartet");
  ++pos;
  SkipBlanks(line, pos);
  // The type is the text between the blanks after "=" and the first colon; blanks before the colon
  // stay in it and make it unknown.
  const std::size_t colon = line.find(':', pos);
  if (colon == std::string_view::npos) FormatError(lineNo, "Datentyp erwartet");
  const std::string_view type = line.substr(pos, colon - pos);
  pos = colon + 1;
  if (type == "sz" || type == "expand_sz") {
    v.Type = type == "sz" ? TRegDataType::rdString : TRegDataType::rdExpandString;
    v.Data = ParseQuoted(line, pos, lineNo);
    ExpectLineEnd(line, pos, lineNo);
  } else if (type == "dword") {
    std::uint64_t n = 0;
    const std::size_t first = pos;
    // Read in 64 bits and checked after each digit, so 4294967295 is the largest accepted; no sign
    // is read, and WriteInteger stores -1 as 4294967295.
    for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos) {
      n = n * 10 + static_cast<std::uint64_t>(line[pos] - '0');
      if (n > 0xFFFFFFFFu) FormatError(lineNo, "Zahl zu groß");
    }
    if (pos == first) FormatError(lineNo, "Zahl erwartet");
    ExpectLineEnd(line, pos, lineNo);
    v.Type = TRegDataType::rdInteger;
    v.Data = EncodeDword(static_cast<std::uint32_t>(n));
  } else if (type == "hex") {
    v.Type = TRegDataType::rdBinary;
    ParseHexBytes(line.substr(pos), v.Data, lineNo);
    // Hands back the stored entry so that indented lines after it append their bytes to it.
    return &SetValueIn(key, v);
  } else {
    FormatError(lineNo, "unbekannter Datentyp");
  }
  SetValueIn(key, v);
  return nullptr;
}

// Works line by line; blank lines and lines whose first non-blank character is ";" are skipped
// everywhere, even after END.
THive Parse(std::string_view text) {
  THive hive;
  bool signed_ = false, ended = false;
  TKeyData* key = nullptr;
  TValueData* continued = nullptr;
  int lineNo = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    // Lines ending in CR LF are read like LF-only lines.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t firstText = 0;
    SkipBlanks(line, firstText);
    if (firstText == line.size() || line[firstText] == ';') continue;
    if (ended) FormatError(lineNo, "Text nach dem Dateiende");
    if (!signed_) {
      if (line != kSignature) FormatError(lineNo, "keine Einstellungsdatei dieses Formats");
      signed_ = true;
      continue;
    }
    // Indentation marks a continuation of the preceding hex value and is allowed nowhere else.
    if (firstText > 0) {
      if (!continued) FormatError(lineNo, "eingerückte Zeile ohne Hex-Wert davor");
      ParseHexBytes(line, continued->Data, lineNo);
      continue;
    }
    // Any unindented meaningful line ends a hex continuation.
    continued = nullptr;
    if (line == kEndMarker) {
      ended = true;
    } else if (line[0] == '[') {
      while (IsBlank(line.back())) line.remove_suffix(1);
      // Blanks after "]" are trimmed first; "[]" gives the empty path, the root.
      if (line.size() < 2 || line.back() != ']') FormatError(lineNo, "\"]\" erwartet");
      const std::string_view path = line.substr(1, line.size() - 2);
      if (!IsValidKeyPath(path)) FormatError(lineNo, "ungültiger Schlüsselname");
      // A header naming an existing key in any case reuses it, so repeated sections merge.
      key = &EnsureKey(hive, path);
    } else if (line[0] == '"') {
      if (!key) FormatError(lineNo, "Wert vor dem ersten Schlüssel");
      continued = ParseValueLine(line, *key, lineNo);
    } else {
      FormatError(lineNo, "unbekannte Zeile");
    }
  }
  if (!signed_) throw THiveFormatError{"leer oder keine Einstellungsdatei"};
  if (!ended) throw THiveFormatError{"unvollständig, das Dateiende \"END\" fehlt"};
  return hive;
}

// ---- the file ----

struct TReadResult {
  // Missing means no file (an empty hive), Damaged means wrong content or too large, Unreadable
  // means the system refused with errno's text; callers treat the three differently.
  enum { Missing, Ok, Damaged, Unreadable } State;
  THive Hive;
  std::string Reason;
};

TReadResult ReadHiveFile(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is no error: the hive is simply empty.
    if (errno == ENOENT) return {TReadResult::Missing, {}, {}};
    return {TReadResult::Unreadable, {}, ErrnoText(errno)};
  }
  struct stat st {};
  std::string text;
  std::string error;
  if (::fstat(fd, &st) != 0) {
    error = ErrnoText(errno);
  } else if (!S_ISREG(st.st_mode)) {
    // A folder or other non-regular file counts as Unreadable, not Damaged, so it is never set
    // aside.
    error = "keine Datei";
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxHiveFileSize) {
    ::close(fd);
    return {TReadResult::Damaged, {}, "zu groß"};
  } else {
    char buffer[65536];
    while (true) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked again while reading, since the file may have grown after fstat.
        if (text.size() > kMaxHiveFileSize) {
          ::close(fd);
          return {TReadResult::Damaged, {}, "zu groß"};
        }
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        error = ErrnoText(errno);
        break;
      }
    }
  }
  ::close(fd);
  if (!error.empty()) return {TReadResult::Unreadable, {}, error};
  try {
    // Parse runs after the descriptor is closed; a format error becomes Damaged with the
    // line-numbered reason.
    return {TReadResult::Ok, Parse(text), {}};
  } catch (const THiveFormatError& e) {
    return {TReadResult::Damaged, {}, e.Reason};
  }
}

// Exclusive lock of one hive among processes and threads ("<hive>.lock"; flock locks belong to the
// open file, so two opens in one process exclude each other as well).
class THiveLock {
 public:
  // Closing the descriptor releases the flock.
  ~THiveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Acquire(const std::string& file) {
    // The lock lives in its own file that is never replaced, so it keeps excluding across the
    // rename that replaces the hive.
    fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error_ = errno;
      return false;
    }
    // A wait interrupted by a signal is retried.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = errno;
        return false;
      }
    }
    return true;
  }
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Renames a damaged hive to "<hive>.damaged-YYYYMMDD-HHMMSS" (with "-2", "-3"... when taken); the new
// name, or empty when it could not be moved. Called with the hive's lock held.
std::string SetAside(const std::string& file) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = file + ".damaged-" + stamp;
  // Tries the plain stamped name, then "-2" up to "-999"; after that, or when the rename fails,
  // the answer is empty.
  for (int n = 1; n < 1000; ++n) {
    const std::string name = n == 1 ? base : base + '-' + std::to_string(n);
    if (::access(name.c_str(), F_OK) == 0) continue;
    return ::rename(file.c_str(), name.c_str()) == 0 ? name : std::string();
  }
  return {};
}

// Without the lock the file is not moved, since a writer may be busy with it; the message says
// whether it was set aside.
[[noreturn]] void ReportDamage(const std::string& file, const std::string& reason, bool lockHeld) {
  const std::string aside = lockHeld ? SetAside(file) : std::string();
  if (aside.empty()) throw ERegistryException(Format(SRegHiveDamaged, {file, reason}));
  throw ERegistryException(Format(SRegHiveSetAside, {file, reason, aside}));
}

std::shared_ptr<THive> LoadHive(const std::string& file) {
  // An empty name means no folder for this hive: an empty hive with no file behind it.
  if (file.empty()) return std::make_shared<THive>();
  TReadResult r = ReadHiveFile(file);
  if (r.State == TReadResult::Damaged) {
    // Look again under the lock: a writer may have replaced it meanwhile; else set it aside.
    THiveLock lock;
    if (lock.Acquire(file)) {
      // Read again under the lock, so only a file still damaged while writers are excluded is set
      // aside.
      r = ReadHiveFile(file);
      if (r.State == TReadResult::Damaged) ReportDamage(file, r.Reason, true);
    } else {
      ReportDamage(file, r.Reason, false);
    }
  }
  if (r.State == TReadResult::Unreadable) throw ERegistryException(Format(SRegHiveUnreadable, {file, r.Reason}));
  return std::make_shared<THive>(std::move(r.Hive));
}

// Creates missing parents first, with mode 0700; fails when an existing component is not a folder,
// and tolerates EEXIST from a folder made at the same moment.
bool MakeFolders(const std::string& dir) {
  if (dir.empty() || dir == "/") return true;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!MakeFolders(FolderOf(dir))) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Continues after partial writes and retries when interrupted.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes Text to "<file>.tmp", flushes it to disk and renames it over File. Called with the lock held,
// so the temporary name is ours alone; a file left by a killed writer is simply overwritten.
void ReplaceFile(const std::string& file, const std::string& text) {
  const std::string temp = file + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw ERegistryException(Format(SRegHiveNotSaved, {file, ErrnoText(errno)}));
  struct stat old {};
  // The replacement takes an existing file's permission bits; a new file gets 0666 less the umask.
  if (::stat(file.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  int error = 0;
  // fsync before the rename, so the name never points at a file whose content has not reached the
  // disk.
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // rename replaces the hive atomically, so readers see the old file or the new one whole.
  if (error == 0 && ::rename(temp.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    throw ERegistryException(Format(SRegHiveNotSaved, {file, ErrnoText(error)}));
  }
  // The rename itself reaches the disk with the folder.
  const int dirFd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

// The file a name stands for: a symbolic link (a user who keeps the settings elsewhere) is followed
// to the file it names, so that saving writes there and the link stays. A loop of links is left as
// it is (the save then fails on it).
std::string FollowFileLinks(const std::string& file) {
  // A relative target resolves against the link's folder, e.g. "../s/r.txt" in "/h/x" gives
  // "/h/x/../s/r.txt"; after 40 links the original name is returned.
  std::string path = file;
  for (int links = 0; links < 40; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || n >= static_cast<ssize_t>(link.size())) return path;
    link.resize(static_cast<std::size_t>(n));
    path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
  }
  return file;
}

// Applies Changes to the hive as it is on disk now and saves it; answers the merged hive.
std::shared_ptr<THive> SaveChanges(const std::string& name, const std::vector<TChange>& changes) {
  // An empty name means no folder could be found for this hive; saving is refused as a read-only
  // file system.
  if (name.empty()) throw ERegistryException(Format(SRegHiveNotSaved, {"", ErrnoText(EROFS)}));
  const std::string file = FollowFileLinks(name);
  if (!MakeFolders(FolderOf(file))) throw ERegistryException(Format(SRegHiveNotSaved, {file, ErrnoText(errno)}));
  THiveLock lock;
  if (!lock.Acquire(file)) throw ERegistryException(Format(SRegHiveNotSaved, {file, ErrnoText(lock.Error())}));
  // Changes go onto the file as it is now, not onto the snapshot loaded at OpenKey, so edits
  // others saved since then stay unless these changes touch the same keys or values.
  TReadResult r = ReadHiveFile(file);
  if (r.State == TReadResult::Damaged) ReportDamage(file, r.Reason, true);
  if (r.State == TReadResult::Unreadable) throw ERegistryException(Format(SRegHiveNotSaved, {file, r.Reason}));
  for (const TChange& change : changes) Apply(r.Hive, change);
  ReplaceFile(file, Serialize(r.Hive));
  // CloseKey and DeleteKey ignore the merged hive returned here.
  return std::make_shared<THive>(std::move(r.Hive));
}

// Whether the hive file can be written: the file (when present) and its nearest existing folder.
bool CanWriteHive(const std::string& file) {
  // Without a file name there is nothing to write to.
  if (file.empty()) return false;
  // An existing file that is not writable makes the hive unwritable even when its folder is.
  if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0) return false;
  // Walks up to the nearest existing folder, since SaveChanges creates the missing ones below it;
  // that folder needs write and search rights.
  for (std::string dir = FolderOf(file); !dir.empty(); dir = dir == "/" ? std::string() : FolderOf(dir))
    if (::access(dir.c_str(), F_OK) == 0) return ::access(dir.c_str(), W_OK | X_OK) == 0;
  return false;
}

}  // namespace

// Round-trips Text through Parse and Serialize: on success Result is the canonical form (keys in
// folded order, comments dropped), on failure the parse reason.
bool registry_detail::NormalizeHiveText(std::string_view text, std::string& result) {
  try {
    result = Serialize(Parse(text));
    return true;
  } catch (const THiveFormatError& e) {
    result = e.Reason;
    return false;
  }
}

// The current user's hive lies in the XDG config home; the machine's is the first config folder
// whose file exists, else the first folder's path; other roots get no file, so reads see an empty
// hive and saves fail.
std::string GetHiveFileName(HKEY root) {
  if (root == HKEY_CURRENT_USER) {
    const std::string dir = GetXdgConfigHome();
    return dir.empty() ? std::string() : dir + kHiveFolder + kUserHiveName;
  }
  if (root == HKEY_LOCAL_MACHINE) {
    const std::vector<std::string> dirs = GetXdgConfigDirs();
    for (const std::string& dir : dirs) {
      std::string file = dir + kHiveFolder + kMachineHiveName;
      if (::access(file.c_str(), F_OK) == 0) return file;
    }
    return dirs.front() + kHiveFolder + kMachineHiveName;
  }
  return {};
}

TRegistry::TRegistry(REGSAM access) : access_(access) {}

// Saves changes still pending when the caller did not close the key.
TRegistry::~TRegistry() {
  try {
    CloseKey();
  } catch (const Exception&) {
    // A destructor cannot report; callers that need to know call CloseKey themselves.
  }
}

// Closing first saves pending changes to the old root's file, because CloseKey finds the file
// through root_.
void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  root_ = root;
}

// A leading backslash makes Key absolute from the root, otherwise it is relative to the open key;
// e.g. with "A\\B" open, "C\\" gives "A\\B\\C" and "\\C" gives "C".
bool TRegistry::ResolvePath(std::string_view key, std::string& path) const {
  const bool absolute = !key.empty() && key.front() == '\\';
  if (absolute) key.remove_prefix(1);
  if (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  if (!IsValidKeyPath(key)) return false;
  const std::string base = absolute || !keyOpen_ ? std::string() : currentPath_;
  path = base.empty() || key.empty() ? base + std::string(key) : base + '\\' + std::string(key);
  return true;
}

// With a key open, the in-memory hive including unsaved changes; otherwise a fresh load from disk
// on each call.
std::shared_ptr<TRegistry::THive> TRegistry::ReadHive() const {
  return keyOpen_ ? hive_ : LoadHive(GetHiveFileName(root_));
}

// Resolves Key against the key still open before closing it; the close may throw when its save
// fails. Creating needs canCreate and a writable hive but not write rights in access_, and the
// creation is recorded so CloseKey saves it.
bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  std::string path;
  if (!ResolvePath(key, path)) return false;
  CloseKey();
  const std::string file = GetHiveFileName(root_);
  const bool writable = CanWriteHive(file);
  const bool wantsWrite = (access_ & kWriteRights) != 0;
  if (wantsWrite && !writable) return false;
  std::shared_ptr<THive> hive = LoadHive(file);
  const bool exists = FindKey(*hive, path) != nullptr;
  if (!exists && (!canCreate || !writable)) return false;
  hive_ = std::move(hive);
  keyOpen_ = true;
  writable_ = wantsWrite;
  currentPath_ = path;
  if (!exists) {
    TChange change{TChange::CreateKey, path, {}};
    Apply(*hive_, change);
    changes_.push_back(std::move(change));
  }
  return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
  // Changes access_ for later opens as well.
  access_ = KEY_READ;
  return OpenKey(key, false);
}

void TRegistry::CloseKey() {
  // State is cleared before saving, so a throwing save leaves the object closed with the recorded
  // changes gone.
  std::vector<TChange> changes = std::move(changes_);
  // The moved-from vector is cleared to leave it in a known empty state.
  changes_.clear();
  keyOpen_ = false;
  writable_ = false;
  currentPath_.clear();
  hive_.reset();
  if (!changes.empty()) SaveChanges(GetHiveFileName(root_), changes);
}

bool TRegistry::KeyExists(std::string_view key) {
  std::string path;
  if (!ResolvePath(key, path)) return false;
  return FindKey(*ReadHive(), path) != nullptr;
}

bool TRegistry::DeleteKey(std::string_view key) {
  std::string path;
  // The empty path is the root, which cannot be deleted.
  if (!ResolvePath(key, path) || path.empty()) return false;
  TChange change{TChange::DeleteKey, path, {}};
  // With a key open, the deletion happens in the open hive and is saved at CloseKey; the open key
  // itself may be deleted, after which value reads find nothing.
  if (keyOpen_) {
    if (!writable_ || !DeleteKeyTree(*hive_, path)) return false;
    changes_.push_back(std::move(change));
    return true;
  }
  const std::string file = GetHiveFileName(root_);
  // Without an open key the key must exist in a freshly loaded hive, and the deletion is saved at
  // once.
  if (!CanWriteHive(file) || !FindKey(*LoadHive(file), path)) return false;
  SaveChanges(file, {change});
  return true;
}

const registry_detail::TKeyData* TRegistry::OpenKeyData() const {
  // Looked up anew on each call, so it answers nullptr once the open key has been deleted.
  return keyOpen_ ? FindKey(*hive_, currentPath_) : nullptr;
}

const registry_detail::TValueData* TRegistry::FindValue(std::string_view name) const {
  const TKeyData* key = OpenKeyData();
  return key ? FindValueIn(*key, name) : nullptr;
}

bool TRegistry::ValueExists(std::string_view name) const { return FindValue(name) != nullptr; }

// Strings count one extra for a terminator, e.g. "abc" gives 4; a missing value gives -1.
int TRegistry::GetDataSize(std::string_view name) const {
  const TValueData* v = FindValue(name);
  if (!v) return -1;
  const bool text = v->Type == TRegDataType::rdString || v->Type == TRegDataType::rdExpandString;
  return static_cast<int>(v->Data.size()) + (text ? 1 : 0);
}

TRegDataType TRegistry::GetDataType(std::string_view name) const {
  const TValueData* v = FindValue(name);
  return v ? v->Type : TRegDataType::rdUnknown;
}

// A missing value reads as an empty string without error, unlike ReadInteger; the text is cut at
// its first NUL byte.
std::string TRegistry::ReadString(std::string_view name) const {
  const TValueData* v = FindValue(name);
  if (!v) return {};
  if (v->Type != TRegDataType::rdString && v->Type != TRegDataType::rdExpandString)
    throw ERegistryException(Format(SRegInvalidDataType, {name}));
  return v->Data.substr(0, v->Data.find('\0'));
}

std::int32_t TRegistry::ReadInteger(std::string_view name) const {
  const TValueData* v = FindValue(name);
  if (!v) throw ERegistryException(Format(SRegGetDataFailed, {name}));
  if (v->Type != TRegDataType::rdInteger) throw ERegistryException(Format(SRegInvalidDataType, {name}));
  // The stored bits are read as signed, e.g. 4294967295 gives -1.
  return static_cast<std::int32_t>(DecodeDword(v->Data));
}

std::vector<std::uint8_t> TRegistry::ReadBinaryData(std::string_view name) const {
  const TValueData* v = FindValue(name);
  if (!v) return {};
  if (v->Type != TRegDataType::rdBinary) throw ERegistryException(Format(SRegInvalidDataType, {name}));
  return std::vector<std::uint8_t>(v->Data.begin(), v->Data.end());
}

// A missing value answers 0; a buffer too small throws instead of truncating.
int TRegistry::ReadBinaryData(std::string_view name, void* buffer, int bufferSize) const {
  const TValueData* v = FindValue(name);
  if (!v) return 0;
  if (v->Type != TRegDataType::rdBinary) throw ERegistryException(Format(SRegInvalidDataType, {name}));
  if (bufferSize < 0 || v->Data.size() > static_cast<std::size_t>(bufferSize))
    throw ERegistryException(Format(SRegGetDataFailed, {name}));
  if (!v->Data.empty()) std::memcpy(buffer, v->Data.data(), v->Data.size());
  return static_cast<int>(v->Data.size());
}

// The change goes into the in-memory hive at once, so later reads through this object see it, and
// is recorded for CloseKey to save.
void TRegistry::WriteValue(std::string_view name, TRegDataType type, std::string data) {
  if (!keyOpen_ || !writable_) throw ERegistryException(Format(SRegSetDataFailed, {name}));
  TChange change{TChange::SetValue, currentPath_, TValueData{std::string(name), type, std::move(data)}};
  Apply(*hive_, change);
  changes_.push_back(std::move(change));
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  WriteValue(name, TRegDataType::rdString, std::string(value));
}

void TRegistry::WriteExpandString(std::string_view name, std::string_view value) {
  WriteValue(name, TRegDataType::rdExpandString, std::string(value));
}

void TRegistry::WriteInteger(std::string_view name, std::int32_t value) {
  WriteValue(name, TRegDataType::rdInteger, EncodeDword(static_cast<std::uint32_t>(value)));
}

void TRegistry::WriteBinaryData(std::string_view name, const void* data, int size) {
  // Data may be null only when Size is 0.
  if (size < 0 || (size > 0 && !data)) throw ERegistryException(Format(SRegSetDataFailed, {name}));
  WriteValue(name, TRegDataType::rdBinary, std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)));
}

// Only a value actually removed is recorded; a missing name answers false.
bool TRegistry::DeleteValue(std::string_view name) {
  if (!keyOpen_ || !writable_) return false;
  TKeyData* key = FindKey(*hive_, currentPath_);
  if (!key || !DeleteValueIn(*key, name)) return false;
  changes_.push_back(TChange{TChange::DeleteValue, currentPath_, TValueData{std::string(name), {}, {}}});
  return true;
}

// Direct children only, in their stored spelling; e.g. with "A" open and keys "a\\b", "a\\b\\c"
// and "a\\D", it gives "b" and "D".
std::vector<std::string> TRegistry::GetKeyNames() const {
  const std::shared_ptr<THive> hive = ReadHive();
  const std::string folded = keyOpen_ ? Fold(currentPath_) : std::string();
  const std::string prefix = folded.empty() ? std::string() : folded + '\\';
  std::vector<std::string> names;
  // The scan starts at the first entry that could begin with Prefix; with the root's empty prefix
  // it covers every key.
  for (auto it = hive->Keys.lower_bound(prefix); it != hive->Keys.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    if (it->first.size() == prefix.size()) continue;  // the root itself
    if (it->first.find('\\', prefix.size()) != std::string::npos) continue;  // deeper down
    // Cutting the stored path by the folded prefix's length works because folding never changes a
    // string's length.
    names.push_back(it->second.Path.substr(prefix.size()));
  }
  return names;
}

// Names come in insertion order; without an open key the list is empty.
std::vector<std::string> TRegistry::GetValueNames() const {
  std::vector<std::string> names;
  if (const TKeyData* key = OpenKeyData())
    for (const TValueData& v : key->Values) names.push_back(v.Name);
  return names;
}

}  // namespace ost
