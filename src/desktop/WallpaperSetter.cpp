#include "desktop/WallpaperSetter.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <random>
#include <span>
#include <system_error>
#include <vector>

#include "framework/AfterInitialization.h"
#include "framework/Logging.h"
#include "framework/SystemTools.h"
#include "imaging/bitmap/Bitmap32.h"
#include "persistence/PropertiesList.h"
#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/PictureCodec.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

struct TSetterState {
  std::mutex Lock;
  TWallpaperInstaller Installer;
  // The file the next page goes to: after a success the other one, after a failure the same again.
  std::string NextTarget;
  std::atomic<TWallpaperProperties*> Global{nullptr};
};

TSetterState& State() {
  static TSetterState state;
  return state;
}

// Failures stay silent towards the user; the facade and the session's log (stderr, which the
// desktop session collects) get the reason, the log once while the reason stays the same (a desktop
// that cannot take a wallpaper refuses every change alike).
bool Fail(const std::string& reason) {
  Log::Error("Wallpaper", "%s", reason);
  static std::mutex lock;
  static std::string lastReported;
  std::lock_guard<std::mutex> guard(lock);
  if (reason != lastReported) std::cerr << "Hintergrundbild nicht gesetzt: " << reason << '\n';
  lastReported = reason;
  return false;
}

std::string WithSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string TwinOf(const std::string& fileName) {
  const std::size_t ext = fileName.size() - std::char_traits<char>::length(kWallpaperFileExt);
  return fileName.substr(0, ext) + kWallpaperTwinSuffix + kWallpaperFileExt;
}

// The file to write: the one the desktop is not showing. Within a process that is known; in a new
// process (or under new names) the desktop shows the newer of the two files, if any.
std::string ChooseTarget(const std::string& primary, const std::string& nextTarget) {
  const std::string twin = TwinOf(primary);
  if (nextTarget == primary || nextTarget == twin) return nextTarget;
  std::error_code primaryError, twinError;
  const auto primaryTime = fs::last_write_time(primary, primaryError);
  const auto twinTime = fs::last_write_time(twin, twinError);
  if (!primaryError && (twinError || primaryTime >= twinTime)) return twin;
  return primary;
}

// Writes the page's file through a temporary file beside it that is renamed over it, so the desktop
// never reads a half-written page. Unlike the program's other files it is not flushed to disk before
// the rename: it is written anew at every start and page change, the flush took as long as encoding
// the page, and a file lost to a power failure is made again at the next start. The bytes come in
// pieces (the page's rows as they lie in memory) gathered into few system calls, so the page is never
// copied into a file image first.
void WriteWallpaperFile(const std::string& fileName, const std::vector<std::span<const std::uint8_t>>& pieces) {
  const fs::path target(fileName);
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(random() % 100000000) +
                                    ".tmp"))
               .string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100))
      throw Exception(Format("Die Datei \"%s\" kann nicht geschrieben werden (%s)", {fileName, std::strerror(errno)}));
  }
  int error = 0;
  std::vector<iovec> parts;
  parts.reserve(pieces.size());
  for (const std::span<const std::uint8_t> piece : pieces)
    if (!piece.empty()) parts.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
  for (std::size_t first = 0; first < parts.size() && error == 0;) {
    const int count = static_cast<int>(std::min<std::size_t>(parts.size() - first, IOV_MAX));
    const ssize_t n = ::writev(fd, parts.data() + first, count);
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    if (n == 0) {
      error = EIO;
      continue;
    }
    // Skips what was written; a piece written in part goes again from where it stopped.
    auto left = static_cast<std::size_t>(n);
    while (first < parts.size() && left >= parts[first].iov_len) left -= parts[first++].iov_len;
    if (left > 0) {
      parts[first].iov_base = static_cast<std::uint8_t*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), fileName.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    throw Exception(Format("Die Datei \"%s\" kann nicht geschrieben werden (%s)", {fileName, std::strerror(error)}));
  }
}

// The files of the wallpaper under the product's name in the other languages: a language switch
// renames the wallpaper, and the files of the earlier name (megabytes each) would stay behind. Only
// regular files of exactly those names in the wallpaper's folder, which only this program's naming
// rule makes, are removed; anything else is left alone.
void RemoveFilesOfOtherNames(const TProductNames& names, const std::string& fileName) {
  for (const std::string& product : names.ProductNamesOfLanguages) {
    if (product.empty() || product == names.ProductName) continue;
    TProductNames other = names;
    other.ProductName = product;
    const std::string old = GetWallpaperFileName(other);
    for (const std::string& file : {old, TwinOf(old)}) {
      if (file == fileName || file == TwinOf(fileName)) continue;
      std::error_code error;
      if (!fs::is_regular_file(fs::symlink_status(file, error))) continue;
      if (!fs::remove(file, error) && error) Log::Error("Wallpaper", "%s: %s", file, error.message());
    }
  }
}

}  // namespace

bool TWallpaperProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TProperties::SaveToZirpStream(stream)) return false;
  try {
    stream.WriteByte(UpdateUserProfile ? 1 : 0);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TWallpaperProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TProperties::LoadFromZirpStream(stream)) return false;
  try {
    UpdateUserProfile = stream.ReadByte() != 0;
    return true;
  } catch (const Exception&) {
    return false;
  }
}

std::string GetWallpaperFileName(const TProductNames& names) {
  std::string folder = GetAppDataDirectory();
  if (folder.empty()) folder = GetWindowsFolder();
  std::string sub = WithSlashes(names.DataSubFolder);
  if (!sub.empty() && sub.back() != '/') sub += '/';
  return folder + sub + names.CompanyName + " " + names.ProductName + " " + SWallpaperFileText + kWallpaperFileExt;
}

void SetWallpaperInstaller(TWallpaperInstaller installer) {
  ReportHookSet(kWallpaperInstallerHook, static_cast<bool>(installer));
  std::lock_guard lock(State().Lock);
  State().Installer = std::move(installer);
}

bool SetDesktopWallpaper(const TBitmap32* bitmap, const TWallpaperProperties* settings) {
  TSetterState& state = State();
  TWallpaperInstaller installer;
  std::string nextTarget;
  {
    std::lock_guard lock(state.Lock);
    installer = state.Installer;
    nextTarget = state.NextTarget;
  }
  if (!settings) settings = state.Global.load();
  const bool persist = settings ? settings->UpdateUserProfile : true;
  if (!bitmap || bitmap->Empty()) return Fail("kein Bild");
  TProductNames names;
  try {
    if (!GetProductNames(names)) return Fail("die Produktnamen sind nicht bekannt");
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  const std::string fileName = GetWallpaperFileName(names);
  std::error_code error;
  const fs::path folder = fs::path(fileName).parent_path();
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder, error)) return Fail("Ordner " + folder.string() + ": " + error.message());

  const std::string target = ChooseTarget(fileName, nextTarget);
  TWallpaperRequest request;
  request.FileName = target;
  request.Image = {bitmap->Bits(), bitmap->Width(), bitmap->Height()};
  request.Persist = persist;
  std::string reason;
  bool installed = false;
  try {
    const TBmp32Pieces file({bitmap->Bits(), bitmap->Width(), bitmap->Height()});
    WriteWallpaperFile(target, file.Pieces());
    installed = installer ? installer(request, reason) : InstallWallpaper(request, reason);
  } catch (const std::exception& e) {
    reason = e.what();
  }
  {
    std::lock_guard lock(state.Lock);
    state.NextTarget = installed ? (target == fileName ? TwinOf(fileName) : fileName) : target;
  }
  // Once the desktop shows the new file, the files of an earlier name go.
  if (installed) RemoveFilesOfOtherNames(names, fileName);
  return installed || Fail(target + ": " + reason);
}

void InitWallpaperModule() {
  GetAfterInitialization()->AddProc([] {
    TPropertiesList* list = GetProgramProperties();
    if (!list) return;
    const TClass cls = TWallpaperProperties::StaticClass();
    auto* properties = static_cast<TWallpaperProperties*>(list->AddClass(cls, cls, true, SBasicSettingsCategory));
    State().Global.store(properties);
    list->SetCategory(cls, SBasicSettingsCategory);
  });
}

void FinalizeWallpaperModule() {
  State().Global.store(nullptr);
  std::lock_guard lock(State().Lock);
  State().NextTarget.clear();
}

TWallpaperProperties* GetWallpaperProperties() { return State().Global.load(); }

}  // namespace ost
