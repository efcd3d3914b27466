#include "platform/fonts/FontLookup.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/SysUtils.h"

namespace ost {

namespace {

struct TPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct TFontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

std::string GetString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

TFontFile Lookup(const std::string& family, bool bold, bool italic) {
  std::unique_ptr<FcPattern, TPatternDeleter> pattern(FcPatternCreate());
  if (!pattern) throw Exception(Format("Schriftart \"%s\" nicht gefunden.", {family}));
  if (!family.empty())
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  // The whole list in order of preference: the first TrueType font wins, so a family that exists
  // only with cubic (CFF) outlines falls back to the next best quadratic one.
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcFontSet, TFontSetDeleter> fonts(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcPattern* font = fonts->fonts[i];
      if (GetString(font, FC_FONTFORMAT) != "TrueType") continue;
      TFontFile file;
      file.Path = GetString(font, FC_FILE);
      if (file.Path.empty()) continue;
      if (FcPatternGetInteger(font, FC_INDEX, 0, &file.Index) != FcResultMatch) file.Index = 0;
      file.Family = GetString(font, FC_FAMILY);
      return file;
    }
  }
  throw Exception(Format("Schriftart \"%s\" nicht gefunden.", {family}));
}

// The lookup cache and the process's own font files, under one lock: adding or removing a font
// changes what a lookup finds.
struct TFontState {
  std::mutex lock;
  std::map<std::tuple<std::string, bool, bool>, TFontFile> cache;
  std::map<std::string, int> appFonts;
};

TFontState& State() {
  static TFontState state;
  return state;
}

}  // namespace

bool AddApplicationFont(const std::string& path) {
  TFontState& state = State();
  std::lock_guard guard(state.lock);
  if (int& count = state.appFonts[path]; count > 0) {
    ++count;
    return true;
  }
  if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) {
    state.appFonts.erase(path);
    return false;
  }
  state.appFonts[path] = 1;
  state.cache.clear();
  return true;
}

void RemoveApplicationFont(const std::string& path) {
  TFontState& state = State();
  std::lock_guard guard(state.lock);
  auto it = state.appFonts.find(path);
  if (it == state.appFonts.end()) return;
  if (--it->second > 0) return;
  state.appFonts.erase(it);
  // Fontconfig drops application fonts only all at once: the others are added again.
  FcConfigAppFontClear(nullptr);
  for (const auto& [file, count] : state.appFonts) {
    (void)count;
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str()));
  }
  state.cache.clear();
}

std::vector<std::string> ApplicationFontFiles() {
  TFontState& state = State();
  std::lock_guard guard(state.lock);
  std::vector<std::string> files;
  if (FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetApplication))
    for (int i = 0; i < fonts->nfont; ++i)
      if (std::string file = GetString(fonts->fonts[i], FC_FILE); !file.empty()) files.push_back(file);
  return files;
}

TFontFile FindFontFile(const std::string& family, bool bold, bool italic) {
  TFontState& state = State();
  auto& cache = state.cache;
  std::lock_guard guard(state.lock);
  // Fontconfig keeps its configuration until it is finalised; do that when the program ends.
  static const bool finaliseAtExit = std::atexit([] { FcFini(); }) == 0;
  (void)finaliseAtExit;
  const auto key = std::make_tuple(family, bold, italic);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  TFontFile file = Lookup(family, bold, italic);
  cache.emplace(key, file);
  return file;
}

}  // namespace ost
