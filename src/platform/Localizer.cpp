#include "platform/Localizer.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/GlobalReference.h"
#include "platform/StringUtils.h"

namespace ost {
namespace {

TGlobalReference<ILocalizer>& InstalledLocalizer() {
  static TGlobalReference<ILocalizer> localizer;
  return localizer;
}

struct TLanguageName {
  std::int32_t id;
  const char* name;
};

// The abbreviated language names of the common language IDs, as the platform's locale tables give
// them: primary language in the low 10 bits, sub-language above.
constexpr TLanguageName kLanguageNames[] = {
    {0x0401, "ARA"},  // Arabic (Saudi Arabia)
    {0x0402, "BGR"},  // Bulgarian
    {0x0403, "CAT"},  // Catalan
    {0x0404, "CHT"},  // Chinese (Taiwan)
    {0x0804, "CHS"},  // Chinese (PRC)
    {0x0405, "CSY"},  // Czech
    {0x0406, "DAN"},  // Danish
    {0x0407, "DEU"},  // German (Germany)
    {0x0807, "DES"},  // German (Switzerland)
    {0x0C07, "DEA"},  // German (Austria)
    {0x1007, "DEL"},  // German (Luxembourg)
    {0x1407, "DEC"},  // German (Liechtenstein)
    {0x0408, "ELL"},  // Greek
    {0x0409, "ENU"},  // English (United States)
    {0x0809, "ENG"},  // English (United Kingdom)
    {0x0C09, "ENA"},  // English (Australia)
    {0x1009, "ENC"},  // English (Canada)
    {0x1409, "ENZ"},  // English (New Zealand)
    {0x1809, "ENI"},  // English (Ireland)
    {0x1C09, "ENS"},  // English (South Africa)
    {0x040A, "ESP"},  // Spanish (Spain, traditional sort)
    {0x080A, "ESM"},  // Spanish (Mexico)
    {0x0C0A, "ESN"},  // Spanish (Spain, international sort)
    {0x040B, "FIN"},  // Finnish
    {0x040C, "FRA"},  // French (France)
    {0x080C, "FRB"},  // French (Belgium)
    {0x0C0C, "FRC"},  // French (Canada)
    {0x100C, "FRS"},  // French (Switzerland)
    {0x140C, "FRL"},  // French (Luxembourg)
    {0x040D, "HEB"},  // Hebrew
    {0x040E, "HUN"},  // Hungarian
    {0x040F, "ISL"},  // Icelandic
    {0x0410, "ITA"},  // Italian (Italy)
    {0x0810, "ITS"},  // Italian (Switzerland)
    {0x0411, "JPN"},  // Japanese
    {0x0412, "KOR"},  // Korean
    {0x0413, "NLD"},  // Dutch (Netherlands)
    {0x0813, "NLB"},  // Dutch (Belgium)
    {0x0414, "NOR"},  // Norwegian (Bokmål)
    {0x0814, "NON"},  // Norwegian (Nynorsk)
    {0x0415, "PLK"},  // Polish
    {0x0416, "PTB"},  // Portuguese (Brazil)
    {0x0816, "PTG"},  // Portuguese (Portugal)
    {0x0418, "ROM"},  // Romanian
    {0x0419, "RUS"},  // Russian
    {0x041A, "HRV"},  // Croatian
    {0x041B, "SKY"},  // Slovak
    {0x041D, "SVE"},  // Swedish
    {0x041E, "THA"},  // Thai
    {0x041F, "TRK"},  // Turkish
    {0x0422, "UKR"},  // Ukrainian
    {0x0424, "SLV"},  // Slovenian
    {0x0425, "ETI"},  // Estonian
    {0x0426, "LVI"},  // Latvian
    {0x0427, "LTH"},  // Lithuanian
};

constexpr std::int32_t kPrimaryLanguageMask = 0x03FF;
constexpr std::int32_t kDefaultSubLanguage = 0x0400;

constexpr const char* kCatalogExtension = ".lng";
// Catalogues are small; a larger file is not one of ours.
constexpr std::uintmax_t kMaxCatalogSize = 16u << 20;

struct TListeners {
  std::mutex Lock;
  int NextID = 1;
  std::vector<std::pair<int, TLanguageListener>> Entries;
  std::function<void(TObject*)> ComponentTranslator;
};

TListeners& Listeners() {
  static TListeners listeners;
  return listeners;
}

bool IsGerman(std::int32_t languageID) { return (languageID & kPrimaryLanguageMask) == (kLanguageGerman & kPrimaryLanguageMask); }

// The language a catalogue file is for: the part between its last two dots ("plenwick.ENU.lng").
std::int32_t CatalogLanguage(const std::string& fileName) {
  const std::string stem = std::filesystem::path(fileName).stem().string();
  const std::size_t dot = stem.rfind('.');
  if (dot == std::string::npos) return 0;
  return LanguageIDFromAbbreviation(stem.substr(dot + 1));
}

}  // namespace

std::int32_t LanguageIDFromAbbreviation(const std::string& name) {
  for (const TLanguageName& entry : kLanguageNames)
    if (SameText(entry.name, name)) return entry.id;
  return 0;
}

bool LoadCatalogFile(const std::string& fileName, TCatalog& catalog, std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
  if (ec || !std::filesystem::is_regular_file(fileName, ec)) {
    error = "Datei nicht gefunden";
    return false;
  }
  if (size > kMaxCatalogSize) {
    error = "Datei zu groß";
    return false;
  }
  std::ifstream in(fileName, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    error = "Datei kann nicht gelesen werden";
    return false;
  }
  error = "ungültige Sprachdatei";
  if (data.size() < 28) return false;
  const auto word = [&](std::size_t at, bool bigEndian) -> std::uint32_t {
    const auto* b = reinterpret_cast<const unsigned char*>(data.data() + at);
    return bigEndian ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3])
                     : (std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0]);
  };
  bool bigEndian = false;
  if (word(0, false) != 0x950412DEu) {
    if (word(0, true) != 0x950412DEu) return false;
    bigEndian = true;
  }
  // Major revisions 0 and 1 share the tables read here.
  if ((word(4, bigEndian) >> 16) > 1) return false;
  const std::uint64_t count = word(8, bigEndian);
  const std::uint64_t originals = word(12, bigEndian);
  const std::uint64_t translations = word(16, bigEndian);
  if (originals + count * 8 > data.size() || translations + count * 8 > data.size()) return false;
  // A string of the tables: length and offset, NUL-terminated inside the file.
  const auto string = [&](std::uint64_t entry, std::string& out) {
    const std::uint64_t length = word(entry, bigEndian);
    const std::uint64_t offset = word(entry + 4, bigEndian);
    if (offset + length >= data.size() || data[offset + length] != '\0') return false;
    out.assign(data, offset, length);
    return true;
  };
  TCatalog read;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string key, text;
    if (!string(originals + i * 8, key) || !string(translations + i * 8, text)) return false;
    // Plural forms follow the first one after a NUL; the program's texts use the first.
    text.resize(std::strlen(text.c_str()));
    if (key.empty() || text.empty()) continue;
    read.insert_or_assign(std::move(key), std::move(text));
  }
  for (auto& [key, text] : read) catalog.insert_or_assign(key, std::move(text));
  error.clear();
  return true;
}

std::int32_t TCatalogLocalizer::GetLanguageID() {
  std::lock_guard<std::mutex> guard(lock_);
  return current_;
}

std::vector<std::int32_t> TCatalogLocalizer::GetLanguages() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::int32_t> languages = {kLanguageGerman};
  for (const auto& entry : files_)
    if (!IsGerman(entry.first)) languages.push_back(entry.first);
  return languages;
}

void TCatalogLocalizer::AddLanguageFolder(const std::string& folder) {
  std::error_code ec;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().string();
    if (SameText(it->path().extension().string(), kCatalogExtension) && CatalogLanguage(name) != 0)
      names.push_back(name);
  }
  // Directory order is arbitrary; a later file's entries win, so the order is made fixed.
  std::sort(names.begin(), names.end());
  std::lock_guard<std::mutex> guard(lock_);
  if (std::find(folders_.begin(), folders_.end(), folder) != folders_.end()) return;
  folders_.push_back(folder);
  for (const std::string& name : names) files_[CatalogLanguage(name)].push_back(name);
}

void TCatalogLocalizer::SwitchLanguage(std::int32_t languageID) {
  std::shared_ptr<TCatalog> catalog;
  std::int32_t language = kLanguageGerman;
  if (!IsGerman(languageID)) {
    std::vector<std::string> files;
    std::string folders;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (auto it = files_.find(languageID); it != files_.end()) files = it->second;
      for (const std::string& folder : folders_) folders += (folders.empty() ? "" : ", ") + folder;
    }
    catalog = std::make_shared<TCatalog>();
    // Without a catalogue of the language the line names the folders looked in.
    std::string problem = "*." + GetAbbreviatedLanguageName(languageID) + kCatalogExtension +
                          ": keine Sprachdatei in " + (folders.empty() ? std::string("-") : folders);
    bool loaded = false;
    for (const std::string& file : files) {
      std::string error;
      if (LoadCatalogFile(file, *catalog, error))
        loaded = true;
      else
        problem = file + ": " + error;
    }
    if (loaded) {
      language = languageID;
    } else {
      std::fprintf(stderr, "%s; die Oberfläche bleibt deutsch\n", problem.c_str());
      catalog.reset();
    }
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    current_ = language;
    if (catalog)
      for (const auto& [german, text] : *catalog) sources_.insert_or_assign(text, german);
    catalog_ = std::move(catalog);
  }
  NotifyLanguageListeners();
}

bool TCatalogLocalizer::TranslateComponent(TObject* component) {
  std::function<void(TObject*)> translator;
  {
    std::lock_guard<std::mutex> guard(Listeners().Lock);
    translator = Listeners().ComponentTranslator;
  }
  if (translator) translator(component);
  return true;
}

std::string TCatalogLocalizer::TranslateText(const std::string& text) {
  std::shared_ptr<const TCatalog> catalog;
  {
    std::lock_guard<std::mutex> guard(lock_);
    catalog = catalog_;
  }
  if (catalog)
    if (auto it = catalog->find(text); it != catalog->end()) return it->second;
  return text;
}

namespace {

// A resource string's parts around its placeholders ("%s", "%d"; "%%" is a percent sign).
struct TPattern {
  std::vector<std::string> Literals;  // one more than there are placeholders
  std::size_t Letters = 0;            // letters outside the placeholders
};

TPattern SplitPattern(std::string_view format) {
  TPattern pattern;
  pattern.Literals.emplace_back();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's' || format[i + 1] == 'd') {
        pattern.Literals.emplace_back();
        ++i;
        continue;
      }
      if (format[i + 1] == '%') ++i;
    }
    pattern.Literals.back() += format[i];
    if (std::isalpha(static_cast<unsigned char>(format[i]))) ++pattern.Letters;
  }
  return pattern;
}

// Whether Text is Pattern with values in its placeholders, and those values (the first fitting
// division, each value as short as it can be but the last). Part is the literal Text starts with
// (0), or the literal after the placeholder Text starts with.
bool MatchPattern(const TPattern& pattern, std::string_view text, std::size_t part, std::vector<std::string>& values) {
  const std::string& literal = pattern.Literals[part];
  if (part == 0) return text.starts_with(literal) && MatchPattern(pattern, text.substr(literal.size()), 1, values);
  if (part + 1 == pattern.Literals.size()) {
    if (!text.ends_with(literal)) return false;
    values.emplace_back(text.substr(0, text.size() - literal.size()));
    return true;
  }
  for (std::size_t at = text.find(literal); at != std::string_view::npos; at = text.find(literal, at + 1)) {
    values.emplace_back(text.substr(0, at));
    if (MatchPattern(pattern, text.substr(at + literal.size()), part + 1, values)) return true;
    values.pop_back();
  }
  return false;
}

// Format's placeholders filled with Values in order.
std::string FillPattern(std::string_view format, const std::vector<std::string>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's' || format[i + 1] == 'd') {
        if (next < values.size()) out += values[next];
        ++next;
        ++i;
        continue;
      }
      if (format[i + 1] == '%') ++i;
    }
    out += format[i];
  }
  return out;
}

// SplitNames off: Message is what follows a name and a colon, whose later names the caller tries
// itself (trying them here again would try every choice of names: twice the work per colon).
std::string TranslateMessageIn(const TCatalog& catalog, const std::string& message, int depth, bool splitNames = true) {
  if (message.empty()) return message;
  if (auto it = catalog.find(message); it != catalog.end()) return it->second;
  if (depth > 2) return message;
  // A resource string with values: the one that fits with most letters of its own.
  const std::pair<const std::string, std::string>* best = nullptr;
  std::size_t bestLetters = 0;
  std::vector<std::string> bestValues;
  for (const auto& entry : catalog) {
    if (entry.first.find('%') == std::string::npos) continue;
    const TPattern pattern = SplitPattern(entry.first);
    if (pattern.Literals.size() < 2 || pattern.Letters < 3 || pattern.Letters <= bestLetters) continue;
    std::vector<std::string> values;
    if (!MatchPattern(pattern, message, 0, values)) continue;
    best = &entry;
    bestLetters = pattern.Letters;
    bestValues = std::move(values);
  }
  if (best) {
    for (std::string& value : bestValues) value = TranslateMessageIn(catalog, value, depth + 1);
    return FillPattern(best->second, bestValues);
  }
  // Line by line.
  if (const std::size_t newline = message.find('\n'); newline != std::string::npos) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t end = newline;; end = message.find('\n', start)) {
      out += TranslateMessageIn(catalog, message.substr(start, end == std::string::npos ? end : end - start), depth);
      if (end == std::string::npos) break;
      out += '\n';
      start = end + 1;
    }
    return out;
  }
  // "NAME: message", as a file or a part names itself before what went wrong; a tool's line names the
  // file and what it was reading before the reason ("a.qvs: not a readable picture list: ..."), so
  // the names do not count towards the depth of values in values (the rest is shorter each time).
  // Each colon once, in order: the first rest that translates wins.
  if (!splitNames) return message;
  for (std::size_t colon = message.find(": "); colon != std::string::npos; colon = message.find(": ", colon + 2)) {
    const std::string rest = message.substr(colon + 2);
    const std::string translated = TranslateMessageIn(catalog, rest, depth, false);
    if (translated != rest) return message.substr(0, colon + 2) + translated;
  }
  return message;
}

}  // namespace

std::string TCatalogLocalizer::TranslateMessage(const std::string& message) {
  std::shared_ptr<const TCatalog> catalog;
  {
    std::lock_guard<std::mutex> guard(lock_);
    catalog = catalog_;
  }
  return catalog ? TranslateMessageIn(*catalog, message, 0) : message;
}

std::string TCatalogLocalizer::SourceText(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = sources_.find(text);
  return it == sources_.end() ? text : it->second;
}

std::string Tr(const std::string& german) { return GetLocalizer()->TranslateText(german); }

std::string TrMessage(const std::string& message) { return GetLocalizer()->TranslateMessage(message); }

int AddLanguageListener(TLanguageListener listener) {
  TListeners& listeners = Listeners();
  std::lock_guard<std::mutex> guard(listeners.Lock);
  const int id = listeners.NextID++;
  listeners.Entries.emplace_back(id, std::move(listener));
  return id;
}

void RemoveLanguageListener(int id) {
  TListeners& listeners = Listeners();
  std::lock_guard<std::mutex> guard(listeners.Lock);
  std::erase_if(listeners.Entries, [id](const auto& entry) { return entry.first == id; });
}

void NotifyLanguageListeners() {
  std::vector<TLanguageListener> calls;
  {
    TListeners& listeners = Listeners();
    std::lock_guard<std::mutex> guard(listeners.Lock);
    for (const auto& entry : listeners.Entries) calls.push_back(entry.second);
  }
  for (const TLanguageListener& call : calls) call();
}

void SetComponentTranslator(std::function<void(TObject*)> translator) {
  ReportHookSet(kComponentTranslatorHook, static_cast<bool>(translator));
  TListeners& listeners = Listeners();
  std::lock_guard<std::mutex> guard(listeners.Lock);
  listeners.ComponentTranslator = std::move(translator);
}

Ref<ILocalizer> GetLocalizer() {
  if (Ref<ILocalizer> installed = InstalledLocalizer().Get()) return installed;
  return Make<TDefaultLocalizer>();
}

void SetLocalizer(Ref<ILocalizer> localizer) {
  ReportHookSet(kLocalizerHook, static_cast<bool>(localizer));
  InstalledLocalizer().Set(std::move(localizer));
}

std::string GetAbbreviatedLanguageName(std::int32_t languageID) {
  for (const TLanguageName& entry : kLanguageNames)
    if (entry.id == languageID) return entry.name;
  return {};
}

std::string GetLanguageSuffix(std::int32_t languageID) {
  if (languageID > 0 && (languageID & ~kPrimaryLanguageMask) == 0)
    return GetAbbreviatedLanguageName(kDefaultSubLanguage | languageID).substr(0, 2);
  return GetAbbreviatedLanguageName(languageID);
}

}  // namespace ost
