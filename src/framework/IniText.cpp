/*
 * Parses ini-form text once, in the constructor, into a map, and answers every lookup from that
 * map. Each line ends at CR, LF or CR LF, is trimmed of spaces and tabs, and is then skipped or
 * read as a section header or a key line. Lookups build their map key with the same Lookup
 * routine, so ASCII case never matters.
 */
#include "framework/IniText.h"


namespace ost {
namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Lookup(std::string_view section, std::string_view key) {
  std::string s;
  s.reserve(section.size() + 1 + key.size());
  // The zero byte keeps section "a" with key "bc" apart from section "ab" with key "c".
  s.append(section).push_back('\0');
  s.append(key);
  // Only ASCII letters are folded; every other byte, including UTF-8 sequences, is kept as it is.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

TIniText::TIniText(std::string_view text, std::string fileName) : fileName_(std::move(fileName)) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string section;
  bool inSection = false;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      // A CR followed directly by LF counts as one line end, not as two.
      text.remove_prefix(end + (text.substr(end).starts_with("\r\n") ? 2 : 1));
    }
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // A '[' line without ']' is skipped and leaves the current section unchanged.
      if (close == std::string_view::npos) continue;
      // "[]" gives an empty section name, which still opens a section.
      section = std::string(Trim(line.substr(1, close - 1)));
      inSection = true;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    if (key.empty()) continue;
    // try_emplace keeps the first value of a repeated key; everything after the first '=' stays in
    // the value, so "a=b=c" yields "b=c".
    values_.try_emplace(Lookup(section, key), Trim(line.substr(equals + 1)));
  }
}

std::string TIniText::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  const auto it = values_.find(Lookup(section, key));
  return it != values_.end() ? it->second : std::string(defaultValue);
}

bool TIniText::ValueExists(std::string_view section, std::string_view key) const {
  return values_.contains(Lookup(section, key));
}

}  // namespace ost
