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

}  // namespace

TFontFile FindFontFile(const std::string& family, bool bold, bool italic) {
  static std::mutex lock;
  static std::map<std::tuple<std::string, bool, bool>, TFontFile> cache;
  std::lock_guard guard(lock);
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
