/*
 * Classifies file extensions as picture, sound or video and builds the open-dialog filters.
 * GetMediaTypeOfExtension answers by binary search over three sorted extension lists. The picture
 * list is built lazily under a lock and can be rebuilt; the sound and video lists are built once.
 * MIME types come from each XDG data folder's globs2 file, with descriptions taken from the
 * per-type XML files. The combined media filter is built when the after-initialization queue runs
 * and is kept under its own lock.
 */
#include "persistence/MediaTypeTools.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "framework/AfterInitialization.h"
#include "framework/FileFilterTools.h"
#include "persistence/VideoImage.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"
#include "platform/XdgFolders.h"
#include "platform/codecs/PictureFormats.h"

namespace ost {
namespace {

// The video formats the dialogs offer, as mask and description.
struct TVideoFilterEntry {
  const char* Mask;
  const char* Description;
};
constexpr TVideoFilterEntry kVideoFilterTable[] = {
    {"*.AVI", "Video für Windows (*.avi)"},
    {"*.WMV", "Windows Media Video (*.wmv)"},
    {"*.MPG; *.MPEG", "MPEG (*.mpg; *.mpeg)"},
};

// A screen saver is an executable, not a picture, even where a picture class reads it.
constexpr const char* kNotAPictureExtension = "SCR";

// This is a case-insensitive order. Every list that ContainsText searches must be sorted with this
// same comparison, or the binary search can miss entries.
bool LessText(const std::string& a, const std::string& b) { return CompareText(a, b) < 0; }

bool ContainsText(const std::vector<std::string>& sortedList, std::string_view text) {
  const std::string key(text);
  return std::binary_search(sortedList.begin(), sortedList.end(), key, LessText);
}

// Formats whose class is TVideoImage are skipped, so video formats registered in the picture list
// are classed as video.
std::vector<std::string> BuildPictureExtensions() {
  std::vector<std::string> extensions;
  for (const TPictureFormat& format : PictureFormats()) {
    if (format.GraphicClass == TVideoImage::StaticClass()) continue;
    std::string extension = UpperCase(format.Extension);
    if (extension != kNotAPictureExtension) extensions.push_back(std::move(extension));
  }
  std::sort(extensions.begin(), extensions.end(), LessText);
  // std::unique removes only adjacent duplicates, so the sort must come first; two formats that
  // share an extension then leave one entry.
  extensions.erase(std::unique(extensions.begin(), extensions.end(),
                               [](const std::string& a, const std::string& b) { return SameText(a, b); }),
                   extensions.end());
  return extensions;
}

// The picture extensions are read by render threads too; the lock keeps a rebuild from racing a read.
struct TPictureExtensionCache {
  std::mutex Lock;
  // An empty optional means the list has not been built yet, which differs from a built list that
  // happens to be empty.
  std::optional<std::vector<std::string>> Extensions;
};

TPictureExtensionCache& PictureExtensionCache() {
  static TPictureExtensionCache cache;
  return cache;
}

// The extensions of the sound filter and the MIME database's sound types, sorted.
const std::vector<std::string>& SoundExtensions() {
  // Built once, on the first call; C++ static initialization makes concurrent first calls wait for
  // that one build. The list is sorted but not deduplicated, which binary search tolerates.
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> list = GetFilterExtensions(GetSoundFileFilter());
    for (const TSystemMediaType& type : GetSystemMediaTypes())
      if (type.MediaType == kMediaTypeSound) list.push_back(UpperCase(type.Extension.substr(1)));
    std::sort(list.begin(), list.end(), LessText);
    return list;
  }();
  return extensions;
}

const std::vector<std::string>& VideoExtensions() {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> list = GetFilterExtensions(GetVideoFileFilter());
    std::sort(list.begin(), list.end(), LessText);
    return list;
  }();
  return extensions;
}

// The comment of a MIME type from its own file (DataFolder/mime/TYPE.xml): the German one when there
// is one, else the one without a language; "" when neither is there.
std::string MimeComment(const std::string& dataFolder, const std::string& type) {
  std::ifstream in(dataFolder + "/mime/" + type + ".xml");
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  // Takes the text from just after the first occurrence of the opening tag up to the next
  // "</comment>"; if either tag is missing it gives "".
  const auto element = [&xml](std::string_view open) -> std::string {
    const std::size_t start = xml.find(open);
    if (start == std::string::npos) return {};
    const std::size_t from = start + open.size();
    const std::size_t end = xml.find("</comment>", from);
    if (end == std::string::npos) return {};
    std::string value = xml.substr(from, end - from);
    // The database escapes only the XML specials.
    for (const auto& [entity, c] : {std::pair<std::string_view, char>{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'},
                                    {"&quot;", '"'}, {"&apos;", '\''}})
      for (std::size_t at; (at = value.find(entity)) != std::string::npos;) value.replace(at, entity.size(), 1, c);
    return value;
  };
  std::string comment = element("<comment xml:lang=\"de\">");
  if (comment.empty()) comment = element("<comment>");
  return comment;
}

// Holds the combined media filter; the lock lets BuildMediaFileFilter replace the string while
// other threads copy it.
struct TMediaFilterStore {
  std::mutex Lock;
  std::string Filter;
};

TMediaFilterStore& MediaFilterStore() {
  static TMediaFilterStore store;
  return store;
}

// Cuts the name to its last part first, so a dot in a folder name is ignored: "urlaub.2/foto"
// gives "" and "pak.dat|a.png" gives "png".
std::string_view ExtensionOf(std::string_view fileName) {
  const std::size_t partStart = fileName.find_last_of("/\\|");
  if (partStart != std::string_view::npos) fileName.remove_prefix(partStart + 1);
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
}

// Empty text gives no parts; otherwise n separators give n+1 parts, empty ones included, so "a||b"
// gives "a", "", "b".
std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + 1)
    parts.emplace_back(text.substr(start, end - start));
  parts.emplace_back(text.substr(start));
  return parts;
}

// The separator is added only once the text is non-empty, so leading empty parts vanish: {"", "x"}
// joins to "x".
std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

}  // namespace

int GetMediaTypeOfFile(std::string_view fileName) {
  return GetMediaTypeOfExtension(UpperCase(ExtensionOf(fileName)));
}

int GetMediaTypeOfExtension(std::string_view ext) {
  {
    // The lock covers only the picture list, which can be rebuilt; the sound and video lists never
    // change after their first build. Pictures are tested first, so an extension found in several
    // lists counts as a picture.
    TPictureExtensionCache& cache = PictureExtensionCache();
    std::lock_guard<std::mutex> guard(cache.Lock);
    if (!cache.Extensions) cache.Extensions = BuildPictureExtensions();
    if (ContainsText(*cache.Extensions, ext)) return kMediaTypePicture;
  }
  if (ContainsText(SoundExtensions(), ext)) return kMediaTypeSound;
  if (ContainsText(VideoExtensions(), ext)) return kMediaTypeVideo;
  return kMediaTypeUnknown;
}

std::vector<std::string> GetPictureExtensions(bool refresh) {
  TPictureExtensionCache& cache = PictureExtensionCache();
  std::lock_guard<std::mutex> guard(cache.Lock);
  if (refresh || !cache.Extensions) cache.Extensions = BuildPictureExtensions();
  return *cache.Extensions;
}

// Each non-video format contributes "Description (*.ext)|*.ext|", and BuildFileFilter merges and
// sorts these; the trailing "|" is then removed so the entries can be joined.
std::string GetPictureFileFilter(bool includeAllPictures, bool includeAllFiles) {
  std::string formats;
  for (const TPictureFormat& format : PictureFormats()) {
    if (format.GraphicClass == TVideoImage::StaticClass()) continue;
    const std::string mask = "*." + format.Extension;
    formats += format.Description + " (" + mask + ")|" + mask + '|';
  }
  std::string entries = BuildFileFilter(formats, {}, {}, false);
  if (!entries.empty() && entries.back() == '|') entries.pop_back();

  std::vector<std::string> parts;
  if (includeAllPictures) {
    // The entries' fields alternate description and masks.
    std::vector<std::string> masks;
    const std::vector<std::string> fields = SplitText(entries, '|');
    // Masks sit at the odd field indexes: "PNG (*.png)|*.png|JPEG (*.jpg)|*.jpg" yields
    // "*.png;*.jpg", which gives "Alle Bilder|*.png;*.jpg".
    for (std::size_t i = 1; i < fields.size(); i += 2) masks.push_back(fields[i]);
    parts.push_back(Format("%s|%s", {SAllPictures, Join(masks, ";")}));
  }
  if (!entries.empty()) parts.push_back(entries);
  if (includeAllFiles) parts.push_back(std::string(SAllFiles) + " (*.*)|*.*");
  return Join(parts, "|");
}

std::string GetSoundFileFilter() {
  return Join({SSoundFilterSampled, SSoundFilterTracker}, "|");
}

std::string GetVideoFileFilter() {
  std::vector<std::string> entries;
  // Holds the table's extensions with their dots. Each MIME video type added below is appended as
  // well, so a later type with an already listed upper-cased extension is skipped.
  std::string known = ".AVI.WMV.MPG.MPEG";
  for (const TVideoFilterEntry& entry : kVideoFilterTable)
    entries.push_back(Format("%s|%s", {entry.Description, entry.Mask}));
  for (const TSystemMediaType& type : GetSystemMediaTypes()) {
    const std::string upper = UpperCase(type.Extension);
    if (type.MediaType != kMediaTypeVideo || known.find(upper) != std::string::npos) continue;
    known += upper;
    entries.push_back(Format("%s (*%s)|*%s", {type.Description, type.Extension, upper}));
  }
  return Join(entries, "|");
}

std::vector<TSystemMediaType> ReadSystemMediaTypes(const std::vector<std::string>& dataFolders) {
  std::map<std::string, TSystemMediaType> byExtension;
  for (const std::string& folder : dataFolders) {
    std::ifstream globs(folder + "/mime/globs2");
    // The current folder's entries are collected separately and merged after its file is read. An
    // extension already taken by an earlier folder or an earlier line is skipped, so the first
    // folder wins, and within it the first line.
    std::map<std::string, TSystemMediaType> found;
    for (std::string line; std::getline(globs, line);) {
      // weight:type:pattern[:flags]
      if (line.empty() || line[0] == '#') continue;
      const std::vector<std::string> fields = SplitText(line, ':');
      if (fields.size() < 3) continue;
      const std::string& type = fields[1];
      const std::string& pattern = fields[2];
      int mediaType;
      if (type.rfind("video/", 0) == 0)
        mediaType = kMediaTypeVideo;
      else if (type.rfind("audio/", 0) == 0)
        mediaType = kMediaTypeSound;
      else
        continue;
      // Accepts only "*." followed by plain characters: "*.mp4" passes, but "*.[Mm][Pp]4" and "*."
      // do not.
      if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0 ||
          pattern.find_first_of("*?[]/\\|; ", 2) != std::string::npos)
        continue;
      // "*.MP4" becomes ".mp4", keeping the dot that TSystemMediaType.Extension carries.
      const std::string extension = LowerCase(pattern.substr(1));
      if (byExtension.count(extension) || found.count(extension)) continue;
      std::string description = MimeComment(folder, type);
      if (description.empty()) description = Format("%s-Format", {UpperCase(extension.substr(1))});
      found[extension] = {extension, description, mediaType};
    }
    byExtension.merge(found);
  }
  std::vector<TSystemMediaType> types;
  // The std::map hands the types back ordered by extension.
  for (auto& [extension, type] : byExtension) types.push_back(std::move(type));
  return types;
}

const std::vector<TSystemMediaType>& GetSystemMediaTypes() {
  static const std::vector<TSystemMediaType> types = [] {
    // The user's data folder comes first, so its database wins over the system folders for the
    // same extension.
    std::vector<std::string> folders{GetXdgDataHome()};
    for (std::string& folder : GetXdgDataDirs()) folders.push_back(std::move(folder));
    return ReadSystemMediaTypes(folders);
  }();
  return types;
}

std::string GetMediaFileFilter() {
  TMediaFilterStore& store = MediaFilterStore();
  std::lock_guard<std::mutex> guard(store.Lock);
  return store.Filter;
}

void BuildMediaFileFilter() {
  // The filter is built outside the lock and only the assignment is locked, so readers never wait
  // on the build and always copy a complete string.
  const std::string pictures = GetPictureFileFilter(false, false);
  const std::string videos = GetVideoFileFilter();
  const std::string sounds = GetSoundFileFilter();
  const std::string all = pictures + '|' + videos + '|' + sounds;
  const std::string filter = BuildAllFilesFilterEntry(pictures, SAllPictures, false) +
                             BuildAllFilesFilterEntry(videos, SAllVideos, false) +
                             BuildAllFilesFilterEntry(sounds, SAllSoundsAndMusic, false) +
                             BuildFileFilter(all, {}, SAllFiles, true);
  TMediaFilterStore& store = MediaFilterStore();
  std::lock_guard<std::mutex> guard(store.Lock);
  store.Filter = filter;
}

// Queued rather than run at once, so the filter includes formats that other modules register
// during start-up.
void InitMediaTypesModule() { GetAfterInitialization()->AddProc(&BuildMediaFileFilter); }

}  // namespace ost
