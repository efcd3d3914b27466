// The English catalogue against its source and the program's sources: every text of lang/en.po is
// translated (none empty, no German sentence kept as it is), the catalogue the build made holds them
// all, and every text the program passes to Tr, literally or as a named resource string, and every
// key name of the shortcuts has its English form.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/TranslateableShortcuts.h"
#include "platform/Localizer.h"

namespace ost {
namespace {

#if defined(OST_LANGUAGE_SOURCES) && defined(OST_LANGUAGE_FOLDER)

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of a quoted literal, its escapes resolved (those the sources and the catalogue use).
std::string Unquote(const std::string& quoted) {
  std::string text;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 1 == quoted.size()) {
      text += quoted[i];
      continue;
    }
    const char next = quoted[++i];
    text += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
  }
  return text;
}

// The entries of a catalogue source: msgid and msgstr, each of one or more quoted lines.
std::map<std::string, std::string> ReadPo(const fs::path& file) {
  std::map<std::string, std::string> entries;
  std::istringstream in(ReadText(file));
  std::string line, id, text, *current = nullptr;
  const auto flush = [&] {
    if (!id.empty()) entries[id] = text;
    id.clear();
    text.clear();
    current = nullptr;
  };
  const std::regex quoted(R"re(^(msgid|msgstr)?\s*"(.*)"\s*$)re");
  while (std::getline(in, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, quoted)) {
      if (line.empty()) flush();
      continue;
    }
    if (match[1] == "msgid") {
      flush();
      current = &id;
    } else if (match[1] == "msgstr") {
      current = &text;
    }
    if (current) *current += Unquote(match[2]);
  }
  flush();
  return entries;
}

// The quoted literal that starts at Quote (a '"'); npos when it does not close.
std::size_t LiteralEnd(const std::string& source, std::size_t quote) {
  for (std::size_t i = quote + 1; i < source.size(); ++i) {
    if (source[i] == '\\')
      ++i;
    else if (source[i] == '"')
      return i;
  }
  return std::string::npos;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The German texts the sources give Tr: literals, and the named resource strings they pass.
std::set<std::string> TextsPassedToTr(std::string& unresolved) {
  const fs::path root = fs::path(OST_LANGUAGE_SOURCES).parent_path();
  std::set<std::string> texts, names;
  std::vector<std::string> sources;
  for (const char* folder : {"src", "app"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".cpp" || extension == ".h") sources.push_back(ReadText(entry.path()));
    }
  }
  for (const std::string& source : sources) {
    for (std::size_t at = source.find("Tr("); at != std::string::npos; at = source.find("Tr(", at + 3)) {
      if (at > 0 && IsNameChar(source[at - 1])) continue;
      const std::size_t open = at + 3;
      if (source[open] == '"') {
        const std::size_t close = LiteralEnd(source, open);
        if (close != std::string::npos && source.compare(close + 1, 1, ")") == 0)
          texts.insert(Unquote(source.substr(open + 1, close - open - 1)));
      } else if (source[open] == 'S') {
        std::size_t close = open;
        while (close < source.size() && IsNameChar(source[close])) ++close;
        if (source.compare(close, 1, ")") == 0) names.insert(source.substr(open, close - open));
      }
    }
  }
  // A resource string is defined as Name = "text" (the text may start on the next line).
  for (const std::string& name : names) {
    bool found = false;
    for (const std::string& source : sources) {
      for (std::size_t at = source.find(name); !found && at != std::string::npos; at = source.find(name, at + 1)) {
        if ((at > 0 && IsNameChar(source[at - 1])) || IsNameChar(source[at + name.size()])) continue;
        std::size_t i = at + name.size();
        while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
        if (source.compare(i, 1, "=") != 0) continue;
        ++i;
        while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
        if (source.compare(i, 1, "\"") != 0) continue;
        const std::size_t close = LiteralEnd(source, i);
        if (close == std::string::npos) continue;
        texts.insert(Unquote(source.substr(i + 1, close - i - 1)));
        found = true;
      }
      if (found) break;
    }
    if (!found) unresolved += name + " ";
  }
  return texts;
}

// A German text with a blank inside is a phrase or a sentence; a single word may read the same in
// English ("Autostart", "Pause").
bool IsPhrase(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first != std::string::npos && text.substr(first, last - first + 1).find(' ') != std::string::npos;
}

TEST(LanguageCatalogTest, EveryTextOfTheEnglishCatalogueIsTranslated) {
  const std::map<std::string, std::string> source = ReadPo(fs::path(OST_LANGUAGE_SOURCES) / "en.po");
  ASSERT_GT(source.size(), 50u);
  TCatalog built;
  std::string error;
  ASSERT_TRUE(LoadCatalogFile(std::string(OST_LANGUAGE_FOLDER) + "/plenwick.ENU.lng", built, error)) << error;
  for (const auto& [german, english] : source) {
    SCOPED_TRACE(german);
    EXPECT_FALSE(english.empty()) << "not translated";
    if (IsPhrase(german)) {
      EXPECT_NE(english, german) << "the German text kept";
    }
    EXPECT_EQ(built.contains(german) ? built.at(german) : std::string(), english) << "not in the built catalogue";
    // A placeholder of the German text is in the English one as often.
    EXPECT_EQ(english.find("%s") == std::string::npos, german.find("%s") == std::string::npos);
  }
}

TEST(LanguageCatalogTest, EveryTextTheProgramTranslatesHasItsEnglishForm) {
  TCatalog built;
  std::string error;
  ASSERT_TRUE(LoadCatalogFile(std::string(OST_LANGUAGE_FOLDER) + "/plenwick.ENU.lng", built, error)) << error;
  std::string unresolved;
  const std::set<std::string> texts = TextsPassedToTr(unresolved);
  EXPECT_EQ(unresolved, "") << "resource strings passed to Tr whose text was not found";
  EXPECT_GT(texts.size(), 20u);
  for (const std::string& text : texts) EXPECT_TRUE(built.contains(text)) << text;
  // The key names of shortcuts, as the German program names them.
  for (int key = 0; key < 256; ++key) {
    const std::string name = ShortCutKeyName(static_cast<std::uint8_t>(key));
    if (name.size() > 1 && name[0] != 'F') {
      EXPECT_TRUE(built.contains(name)) << name;
    }
  }
  for (const char* modifier : {SShortCutShift, SShortCutCtrl, SShortCutAlt}) EXPECT_TRUE(built.contains(modifier));
}

#endif

}  // namespace
}  // namespace ost
