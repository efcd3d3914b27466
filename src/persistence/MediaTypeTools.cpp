#include "persistence/MediaTypeTools.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "framework/AfterInitialization.h"
#include "framework/FileFilterTools.h"
#include "persistence/VideoImage.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"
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

bool LessText(const std::string& a, const std::string& b) { return CompareText(a, b) < 0; }

bool ContainsText(const std::vector<std::string>& sortedList, std::string_view text) {
  const std::string key(text);
  return std::binary_search(sortedList.begin(), sortedList.end(), key, LessText);
}

std::vector<std::string> BuildPictureExtensions() {
  std::vector<std::string> extensions;
  for (const TPictureFormat& format : PictureFormats()) {
    if (format.GraphicClass == TVideoImage::StaticClass()) continue;
    std::string extension = UpperCase(format.Extension);
    if (extension != kNotAPictureExtension) extensions.push_back(std::move(extension));
  }
  std::sort(extensions.begin(), extensions.end(), LessText);
  extensions.erase(std::unique(extensions.begin(), extensions.end(),
                               [](const std::string& a, const std::string& b) { return SameText(a, b); }),
                   extensions.end());
  return extensions;
}

// The picture extensions are read by render threads too; the lock keeps a rebuild from racing a read.
struct TPictureExtensionCache {
  std::mutex Lock;
  std::optional<std::vector<std::string>> Extensions;
};

TPictureExtensionCache& PictureExtensionCache() {
  static TPictureExtensionCache cache;
  return cache;
}

const std::vector<std::string>& SoundExtensions() {
  static const std::vector<std::string> extensions = GetFilterExtensions(GetSoundFileFilter());
  return extensions;
}

const std::vector<std::string>& VideoExtensions() {
  static const std::vector<std::string> extensions = GetFilterExtensions(GetVideoFileFilter());
  return extensions;
}

struct TMediaFilterStore {
  std::mutex Lock;
  std::string Filter;
};

TMediaFilterStore& MediaFilterStore() {
  static TMediaFilterStore store;
  return store;
}

std::string_view ExtensionOf(std::string_view fileName) {
  const std::size_t partStart = fileName.find_last_of("/\\|");
  if (partStart != std::string_view::npos) fileName.remove_prefix(partStart + 1);
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
}

std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + 1)
    parts.emplace_back(text.substr(start, end - start));
  parts.emplace_back(text.substr(start));
  return parts;
}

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
    for (std::size_t i = 1; i < fields.size(); i += 2) masks.push_back(fields[i]);
    parts.push_back(Format("%s|%s", {SAllPictures, Join(masks, ";")}));
  }
  if (!entries.empty()) parts.push_back(entries);
  if (includeAllFiles) parts.push_back(std::string(SAllFiles) + " (*.*)|*.*");
  return Join(parts, "|");
}

std::string GetSoundFileFilter() {
  return Join({SSoundFilterSampled, SSoundFilterTracker, SSoundFilterMidi}, "|");
}

std::string GetVideoFileFilter() {
  std::vector<std::string> entries;
  for (const TVideoFilterEntry& entry : kVideoFilterTable)
    entries.push_back(Format("%s|%s", {entry.Description, entry.Mask}));
  return Join(entries, "|");
}

std::string GetMediaFileFilter() {
  TMediaFilterStore& store = MediaFilterStore();
  std::lock_guard<std::mutex> guard(store.Lock);
  return store.Filter;
}

void BuildMediaFileFilter() {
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

void InitMediaTypesModule() { GetAfterInitialization()->AddProc(&BuildMediaFileFilter); }

}  // namespace ost
