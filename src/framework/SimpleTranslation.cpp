/*
 * Reads text files into line lists and serves translations from them. Bytes are decoded by their
 * byte-order mark (UTF-8, or UTF-16 in either byte order), or else as ANSI. Translation files are
 * shared through a process-wide cache keyed by resolved name. One "[name]" section is copied out
 * as the key=value list that Translate searches. The order is LoadFromFile, SetFileLines or
 * MergeFile for the whole file, then LoadSection, then Translate; without a section Translate
 * returns the defaults. A key may carry a context after a comma before the '='.
 */
#include "framework/SimpleTranslation.h"
#include "framework/TextStreamLines.h"

#include <map>
#include <mutex>
#include <vector>

#include "framework/FileTools.h"
#include "framework/LanguageInterface.h"
#include "platform/Encoding.h"
#include "platform/StringUtils.h"
#include "platform/Streams.h"

namespace ost {
namespace {

// Stands in translation values for a line break; ReplaceLineBreaks turns each one into CR LF.
constexpr std::string_view kEncodedLineBreak = "#13#10";

// Translation files by their resolved name (compared case-sensitively). A list is shared with every
// instance that loaded it and is never changed; dropping it from the cache leaves it to its holders.
class TTranslationCache {
 public:
  // The list is shared, so a caller keeps it even after Remove or Clear.
  std::shared_ptr<TStringList> Find(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = lists_.find(name);
    return it == lists_.end() ? nullptr : it->second;
  }
  // Keeps the first list stored under Name, so instances that raced to read a file share one list.
  std::shared_ptr<TStringList> Store(const std::string& name, std::shared_ptr<TStringList> lines) {
    std::lock_guard<std::mutex> guard(lock_);
    // try_emplace stores nothing when the name is taken and returns the list already in the map,
    // so two instances that read the same file both end with the first stored list.
    return lists_.try_emplace(name, std::move(lines)).first->second;
  }
  void Remove(const std::string& name) {
    // Declared before the lock guard, so the dropped list is destroyed after the mutex is released
    // and a large list is not freed under the lock.
    std::shared_ptr<TStringList> dropped;
    std::lock_guard<std::mutex> guard(lock_);
    if (const auto it = lists_.find(name); it != lists_.end()) {
      dropped = std::move(it->second);
      lists_.erase(it);
    }
  }
  void Clear() {
    // Swapped out under the lock and destroyed after it is released, as in Remove.
    std::map<std::string, std::shared_ptr<TStringList>> dropped;
    std::lock_guard<std::mutex> guard(lock_);
    dropped.swap(lists_);
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<TStringList>> lists_;
};

// A function-local static, built once on first use even when threads race.
TTranslationCache& Cache() {
  static TTranslationCache cache;
  return cache;
}

// Cuts at the last slash or backslash: "lang/Main.txt" gives "Main.txt"; a name without a
// separator comes back whole.
std::string NamePart(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// The language file for FileName from the global language access; empty when there is none.
std::string FindLanguageFile(const std::string& fileName, bool inLanguageFolder) {
  std::string found;
  if (const Ref<ILanguageAccess> access = GetLanguageAccess()) access->FindLanguageFile(fileName, inLanguageFolder, false, found);
  return found;
}

std::string ReplaceLineBreaks(std::string text) {
  for (std::size_t pos = text.find(kEncodedLineBreak); pos != std::string::npos;
       pos = text.find(kEncodedLineBreak, pos + 2)) {
    // The next search starts at pos + 2, right after the two inserted characters, so inserted text
    // is never scanned again: "a#13#10b" becomes a, CR LF, b.
    text.replace(pos, kEncodedLineBreak.size(), "\r\n");
  }
  return text;
}

std::string DecodeText(const std::vector<char>& bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const std::size_t size = bytes.size();
  // A UTF-8 mark is cut off and the rest goes through SanitizeUtf8.
  if (size >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
    return SanitizeUtf8(std::string_view(bytes.data() + 3, size - 3));
  // FF FE marks little-endian and FE FF big-endian UTF-16; FF FE 41 00 yields the single code unit
  // 0x0041, "A".
  if (size >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool bigEndian = byte(0) == 0xFE;
    std::u16string wide;
    wide.reserve((size - 2) / 2);
    // An odd last byte is no whole code unit and is dropped.
    for (std::size_t i = 2; i + 1 < size; i += 2) {
      const unsigned first = byte(i), second = byte(i + 1);
      wide.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
    }
    return Utf16ToUtf8(wide);
  }
  // Without a mark the bytes are converted as ANSI, so UTF-8 text without a mark goes through
  // AnsiToUtf8 too.
  return AnsiToUtf8(std::string_view(bytes.data(), size));
}

}  // namespace

void LoadTextFileLines(const std::string& fileName, TStringList& lines, std::int64_t maxSize) {
  // Opened for reading while other handles may still read or write the file.
  TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
  LoadTextStreamLines(stream, lines, maxSize);
}

void LoadTextStreamLines(TStream& stream, TStringList& lines, std::int64_t maxSize) {
  const std::int64_t size = stream.GetSize();
  // A negative or oversized length raises EReadError before anything is allocated or read.
  if (size < 0 || size > maxSize) throw EReadError(SReadError);
  std::vector<char> bytes(static_cast<std::size_t>(size));
  // A zero-length stream is not read and gives an empty list.
  if (size > 0) stream.ReadBuffer(bytes.data(), static_cast<std::int32_t>(size));
  lines.SetText(DecodeText(bytes));
}

// Lists already handed to instances stay with them; only later loads read the files again.
void ClearSimpleTranslationCache() { Cache().Clear(); }

std::string TSimpleTranslation::GetTranslation(TStringList* lines, const std::string& key,
                                               const std::string& defaultText) {
  // A null list and an empty value both fall back to defaultText, and the default also gets its
  // encoded line breaks replaced.
  std::string text = lines ? lines->GetValue(key) : std::string();
  if (text.empty()) text = defaultText;
  return ReplaceLineBreaks(std::move(text));
}

std::string TSimpleTranslation::Translate(const std::string& key, const std::string& defaultText) {
  return sectionLines_ ? GetTranslation(&*sectionLines_, key, defaultText) : defaultText;
}

std::string TSimpleTranslation::RemoveContext(const std::string& line) {
  const std::size_t equals = line.find('=');
  const std::size_t comma = line.find(',');
  // "Key,ctx=Value" becomes "Key=Value"; a comma after the '=' belongs to the value, so "Key=a,b"
  // stays as it is, as does a line without '='.
  if (equals == std::string::npos || comma == std::string::npos || comma > equals) return line;
  return line.substr(0, comma) + line.substr(equals);
}

void TSimpleTranslation::SplitLine(const std::string& line, std::string& key, std::string& value,
                                   std::string& context) {
  const std::size_t equals = line.find('=');
  // A line without '=' is all key.
  if (equals == std::string::npos) {
    key = line;
    value.clear();
    context.clear();
    return;
  }
  const std::size_t comma = line.find(',');
  value = line.substr(equals + 1);
  // Same rule as RemoveContext: "Key,ctx=Val" gives key Key, context ctx and value Val; in
  // "Key=a,b" the comma is part of the value.
  if (comma != std::string::npos && comma < equals) {
    key = line.substr(0, comma);
    context = line.substr(comma + 1, equals - comma - 1);
  } else {
    key = line.substr(0, equals);
    context.clear();
  }
}

// Drops only this instance's share; a cached list lives on in the cache and with its other
// holders.
void TSimpleTranslation::ReleaseFileLines() {
  fileLines_.reset();
  fileName_.clear();
}

void TSimpleTranslation::SetFileLines(const TStringList& lines) {
  // The copy is made before the old list is released, so the old list is still intact while it is
  // copied, even when Lines is that list.
  auto copy = std::make_shared<TStringList>();
  copy->AddStrings(lines);
  ReleaseFileLines();
  // fileName_ stays empty, which marks a list this instance owns; MergeFile then appends to it in
  // place.
  fileLines_ = std::move(copy);
}

void TSimpleTranslation::SetFileLines(std::unique_ptr<TStringList> lines) {
  ReleaseFileLines();
  fileLines_ = std::move(lines);
}

bool TSimpleTranslation::LoadFromFile(const std::string& fileName, bool resolveName, bool inLanguageFolder) {
  // Released first, so a failed load leaves no list and no name behind.
  ReleaseFileLines();
  std::string name = resolveName ? FindLanguageFile(fileName, inLanguageFolder)
                                 : (IsExistingFile(fileName) ? fileName : std::string());
  // Empty when the language access finds nothing or, with an unresolved name, when the file does
  // not exist.
  if (name.empty()) return false;
  try {
    // A cached list is shared as it is, without checking the file again.
    if (auto cached = Cache().Find(name)) {
      fileLines_ = std::move(cached);
      fileName_ = name;
      return true;
    }
    // A resolved name has not been checked for existence above.
    if (!IsExistingFile(name)) return false;
    auto lines = std::make_shared<TStringList>();
    LoadTextFileLines(name, *lines, kMaxFileSize);
    // Store may return a list another instance put there first; that one is used and this read is
    // discarded.
    fileLines_ = Cache().Store(name, std::move(lines));
    fileName_ = name;
    return true;
  } catch (const std::exception&) {
    // Any cache entry under this name is dropped, so the next load reads the file again.
    ReleaseFileLines();
    Cache().Remove(name);
    return false;
  }
}

bool TSimpleTranslation::LoadSection(const std::string& fileName, bool resolveName, bool stripContexts,
                                     bool ownFile) {
  // Any earlier section goes first, so a failed load leaves Translate returning the defaults.
  sectionLines_.reset();
  if (ownFile) {
    const std::string candidate = resolveName ? FindLanguageFile(fileName, false)
                                              : (IsExistingFile(fileName) ? fileName : std::string());
    if (!candidate.empty()) {
      try {
        // With ownFile the whole file becomes the section, sorted and not cached. A read failure
        // returns false without trying the loaded file's lines; only a file that is not found
        // falls through to them.
        sectionLines_.emplace();
        LoadTextFileLines(candidate, *sectionLines_, kMaxFileSize);
        sectionLines_->Sort();
        return true;
      } catch (const std::exception&) {
        sectionLines_.reset();
        return false;
      }
    }
  }
  if (!fileLines_) return false;
  // Only the name part forms the header: "lang/Main.txt" looks for "[Main.txt]", compared with
  // SameText; the first matching header wins.
  const std::string header = "[" + NamePart(fileName) + "]";
  const TStringList& lines = *fileLines_;
  int index = 0;
  while (index < lines.GetCount() && !SameText(lines.Get(index), header)) ++index;
  if (index >= lines.GetCount()) return false;
  sectionLines_.emplace();
  // Takes the lines after the header up to the next line that starts with '[' or the end, skipping
  // blank ones.
  for (++index; index < lines.GetCount(); ++index) {
    const std::string& line = lines.Get(index);
    if (!line.empty() && line[0] == '[') break;
    if (line.empty()) continue;
    // stripContexts drops the ",context" part, so a plain key lookup finds the line.
    sectionLines_->Add(stripContexts ? RemoveContext(line) : line);
  }
  // A section without lines counts as missing.
  if (sectionLines_->GetCount() > 0) return true;
  sectionLines_.reset();
  return false;
}

bool TSimpleTranslation::MergeFile(const std::string& fileName, std::uint8_t, bool resolveName,
                                   bool inLanguageFolder) {
  // Loaded through a separate instance, so a failed load leaves this one's list untouched.
  TSimpleTranslation other;
  if (!other.LoadFromFile(fileName, resolveName, inLanguageFolder)) return false;
  // A cached list may be held by other instances: it is left as it is, dropped from the cache (which
  // never holds merged content), and the merge goes into a copy this instance owns.
  if (!fileLines_ || !fileName_.empty()) {
    auto copy = std::make_shared<TStringList>();
    if (fileLines_) copy->AddStrings(*fileLines_);
    if (!fileName_.empty()) Cache().Remove(fileName_);
    fileLines_ = std::move(copy);
    // Clearing the name marks the copy as this instance's own, so later merges append in place and
    // leave the cache alone.
    fileName_.clear();
  }
  // Appends to either the new copy or a list this instance already owns (from SetFileLines or an
  // earlier merge); the other file's lines come after this list's, so LoadSection still finds an
  // earlier header first.
  fileLines_->AddStrings(*other.fileLines_);
  return true;
}

}  // namespace ost
