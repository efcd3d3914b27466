/*
 * Turns names into streams and file information through the service's ordered handlers. The
 * package handler takes names containing "|", splits them into a package path and an inner name,
 * and reads the inner file from a registered package. The file-system handler looks plain names up
 * in the options' search folders. TFileAccess asks each accepting handler in turn under a shared
 * lock and returns the first success; adding or removing a handler takes that lock exclusively. A
 * package item opens its packager only when first needed and makes it once.
 */
#include "persistence/FileAccessImp.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "framework/FileTools.h"
#include "persistence/FileAccessTools.h"
#include "platform/StringUtils.h"

namespace ost {
namespace {

constexpr char kPackageSeparator = '|';

// Keeps what follows the last slash or backslash: "dir/a.txt" gives "a.txt", and a name without
// either comes back whole.
std::string BareName(const std::string& name) {
  const std::size_t delimiter = name.find_last_of("\\/");
  return delimiter == std::string::npos ? name : name.substr(delimiter + 1);
}

}  // namespace

// ---- handlers ----

bool TFileAccessHandler::CanHandle(const std::string&) { return false; }

TOwned<TStream> TFileAccessHandler::OpenStream(const std::string&, TFileAccessOptionsV1*) { return nullptr; }

bool TFileAccessHandler::FileExists(const std::string&, TFileAccessOptionsV1*) { return false; }

bool TPackageListItem::Open() {
  // Once opened_ is published, callers return without taking the lock. The second check, under the
  // lock, catches a thread that opened the packager while this one waited.
  if (GetPackager()) return true;
  std::lock_guard<std::mutex> guard(openLock_);
  if (packager_) return true;
  TOwned<TPackager> packager(New<TPackager>());
  const bool ok = Appended ? packager->OpenAppendedPackage(Path) : packager->OpenPackageFile(Path);
  // A failure stores nothing, so the next call tries the file again.
  if (!ok) return false;
  packager_ = std::move(packager);
  // packager_ takes ownership first. The pointer is then published with release order, so a thread
  // that loads it with acquire in GetPackager sees a fully opened packager.
  opened_.store(packager_.get(), std::memory_order_release);
  return true;
}

void TPackageListItem::SetPackager(TOwned<TPackager> packager) {
  std::lock_guard<std::mutex> guard(openLock_);
  packager_ = std::move(packager);
  opened_.store(packager_.get(), std::memory_order_release);
}

bool TPackageListItem::Contains(const std::string& innerName) {
  // Opens the package on demand; a package that cannot be opened holds no names.
  return Open() && GetPackager()->Items().FindByName(innerName) != nullptr;
}

TOwned<TStream> TPackageListItem::GetFileStream(const std::string& innerName) {
  return Open() ? GetPackager()->GetFileStream(innerName) : nullptr;
}

bool TPackageFileAccessHandler::IsPackagePath(const std::string& name) {
  return name.find(kPackageSeparator) != std::string::npos;
}

bool TPackageFileAccessHandler::SplitPackagePath(const std::string& name, std::string& packagePath,
                                                 std::string& innerName) {
  // Only the first "|" splits: "a.pak|dir|x" gives package "a.pak" and inner name "dir|x". "|x"
  // gives an empty package path, which makes FindPackage search every package.
  const std::size_t separator = name.find(kPackageSeparator);
  if (separator == std::string::npos) return false;
  packagePath = name.substr(0, separator);
  innerName = name.substr(separator + 1);
  return true;
}

void TPackageFileAccessHandler::AddPackage(TOwned<TPackageListItem> item) {
  std::unique_lock<std::shared_mutex> guard(packagesLock_);
  packages_.push_back(std::move(item));
}

bool TPackageFileAccessHandler::RegisterPackage(const std::string& fileName, bool appended) {
  // A missing file is refused here, but its contents are not checked until the packager is first
  // opened.
  if (!IsExistingFile(fileName)) return false;
  AddPackage(TOwned<TPackageListItem>(New<TPackageListItem>(fileName, appended)));
  return true;
}

TPackageListItem* TPackageFileAccessHandler::FindPackage(const std::string& innerName,
                                                         const std::string& packagePath) {
  // The shared lock lets lookups run in parallel. Contains may open a packager while this lock is
  // held; that opening uses the item's own mutex.
  std::shared_lock<std::shared_mutex> guard(packagesLock_);
  if (!packagePath.empty()) {
    for (const TOwned<TPackageListItem>& item : packages_)
      if (SameText(item->Path, packagePath)) return item->Contains(innerName) ? item.get() : nullptr;
    return nullptr;
  }
  for (const TOwned<TPackageListItem>& item : packages_)
    if (item->Contains(innerName)) return item.get();
  return nullptr;
}

bool TPackageFileAccessHandler::AddPackager(TPackager* packager, const std::string& name) {
  if (!packager) return false;
  const auto state = packager->State();
  // The appended flag comes from the packager's state, not from the caller.
  if (state != TPackager::psOpen && state != TPackager::psOpenAppended) return false;
  TOwned<TPackageListItem> item(New<TPackageListItem>(name, state == TPackager::psOpenAppended));
  // Installed before the item is listed, so Open finds it open and never tries to read Name from
  // disk.
  item->SetPackager(TOwned<TPackager>(packager));
  AddPackage(std::move(item));
  return true;
}

TOwned<TStream> TPackageFileAccessHandler::OpenStream(const std::string& name, TFileAccessOptionsV1* options) {
  std::string packagePath, innerName;
  if (!SplitPackagePath(name, packagePath, innerName)) return nullptr;
  TPackageListItem* package = FindPackage(innerName, packagePath);
  if (!package) return nullptr;
  TOwned<TStream> stream = package->GetFileStream(innerName);
  // The options get the inner name's extension only when a stream was produced.
  if (stream) SetOptionsFileExt(options, ExtractNameExt(innerName));
  return stream;
}

bool TPackageFileAccessHandler::FileExists(const std::string& name, TFileAccessOptionsV1*) {
  std::string packagePath, innerName;
  return SplitPackagePath(name, packagePath, innerName) && FindPackage(innerName, packagePath) != nullptr;
}

Ref<IFileInfo> TPackageFileAccessHandler::GetFileInfo(const std::string& fileName, TFileAccessOptionsV1*) {
  std::string packagePath, innerName;
  // Through the service this runs only for names CanHandle accepted, and those always contain a
  // "|".
  SplitPackagePath(fileName, packagePath, innerName);
  TPackageListItem* package = FindPackage(innerName, packagePath);
  TPackager* packager = package ? package->GetPackager() : nullptr;
  const TPackageFileListItem* item = packager ? packager->Items().FindByName(innerName) : nullptr;
  // When the item is found, the info reads from the packager's source at the package's start plus
  // the item's offset; start 100 and offset 40 give byte 140. Otherwise the info has no source and
  // never opens.
  auto* info = item ? New<TPackageFileInfo>(packager->Source(), packager->SourceStart() + item->Offset)
                    : New<TPackageFileInfo>();
  Ref<IFileInfo> result(info);
  info->FileName = fileName;
  // Package contents are always reported read-only, also for a missing item.
  info->Attributes = faReadOnly;
  info->ReadOnly = true;
  info->Name = innerName;
  info->Extension = ExtractNameExt(innerName);
  if (item) {
    // The times are those of the package file on disk, not of the inner item.
    info->TakeTimesOf(package->Path);
    info->Size = item->Size;
    info->Exists = true;
  }
  return result;
}

bool TFileSystemFileAccessHandler::CanHandle(const std::string& name) { return IsValidPath(name); }

std::string TFileSystemFileAccessHandler::ResolveFileName(const std::string& name,
                                                          const TFileAccessOptionsV1* options) {
  std::string found;
  const std::vector<std::string> folders = GetOptionsSearchPaths(options);
  // A relative name that comes with search folders (a document's, the program's) is looked for in
  // them only, never in the current folder: it stands relative to the first folder that exists.
  std::string base;
  // Absolute names (starting with "/") and empty names skip this step and keep an empty base.
  if (!folders.empty() && !name.empty() && name[0] != '/') {
    const auto existing = std::find_if(folders.begin(), folders.end(),
                                       [](const std::string& folder) { return IsExistingDir(folder); });
    if (existing == folders.end()) return {};
    base = *existing;
  }
  try {
    FindFileInFolders(name, base, folders, found);
  } catch (...) {
    // Probing: a folder that cannot be searched holds no such file.
    found.clear();
  }
  return found;
}

TOwned<TStream> TFileSystemFileAccessHandler::OpenStream(const std::string& name, TFileAccessOptionsV1* options) {
  const std::string found = ResolveFileName(name, options);
  // An unresolved name gives nullptr, so the service moves on to the next handler, if there is
  // one.
  if (found.empty()) return nullptr;
  try {
    TOwned<TStream> stream(New<TFileStream>(found, fmOpenRead | fmShareDenyWrite));
    SetOptionsFileExt(options, ExtractNameExt(found));
    return stream;
  } catch (...) {
    // nullptr is this handler's "cannot be opened"; the caller names the file.
    return nullptr;
  }
}

bool TFileSystemFileAccessHandler::FileExists(const std::string& name, TFileAccessOptionsV1* options) {
  return !ResolveFileName(name, options).empty();
}

Ref<IFileInfo> TFileSystemFileAccessHandler::GetFileInfo(const std::string& fileName, TFileAccessOptionsV1* options) {
  auto* info = New<TStandardFileInfo>();
  Ref<IFileInfo> result(info);
  // FileName and Extension start as given, so a missing file still reports the name that was asked
  // for; both are replaced by the resolved path once stat succeeds.
  info->FileName = fileName;
  info->Extension = ExtractNameExt(fileName);
  const std::string found = ResolveFileName(fileName, options);
  struct stat st{};
  if (!found.empty() && ::stat(found.c_str(), &st) == 0) {
    info->FileName = found;
    info->Extension = ExtractNameExt(found);
    info->Name = BareName(found);
    // Read-only means no write permission bit for owner, group or others: mode 0444 is read-only,
    // 0644 is not.
    info->ReadOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    info->Attributes = info->ReadOnly ? faReadOnly : 0;
    info->Size = st.st_size;
    info->TakeTimesOf(found);
    info->Exists = true;
  }
  return result;
}

// ---- file information ----

bool TFileInfo::TakeTimesOf(const std::string& path) {
  struct statx sx{};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  auto time = [](const statx_timestamp& t) { return std::timespec{t.tv_sec, static_cast<long>(t.tv_nsec)}; };
  // File systems that keep no birth time give the time of the last change in its place.
  const std::timespec created = time((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
  // The true flag fills each local field and false the UTC one.
  CreationTime = FileTimeToDateTime(created, true);
  CreationTimeUTC = FileTimeToDateTime(created, false);
  LastAccessTime = FileTimeToDateTime(time(sx.stx_atime), true);
  LastAccessTimeUTC = FileTimeToDateTime(time(sx.stx_atime), false);
  LastWriteTime = FileTimeToDateTime(time(sx.stx_mtime), true);
  LastWriteTimeUTC = FileTimeToDateTime(time(sx.stx_mtime), false);
  return true;
}

TOwned<TStream> TPackageFileInfo::OpenRead() {
  // A default-made info has no source, so it never opens, whatever Exists says.
  if (!source_ || !Exists) return nullptr;
  // The window covers Size bytes from start_ of the shared source.
  return TOwned<TStream>(New<TReadAtWindow>(source_, start_, Size));
}

TOwned<TStream> TStandardFileInfo::OpenRead() {
  if (!Exists) return nullptr;
  try {
    return TOwned<TStream>(New<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite));
  } catch (...) {
    // nullptr is this item's "cannot be opened"; the caller names the file.
    return nullptr;
  }
}

TOwned<TStream> TStandardFileInfo::OpenWrite() {
  // Write access is refused for a missing or read-only file before any open is tried.
  if (!Exists || ReadOnly) return nullptr;
  try {
    return TOwned<TStream>(New<TFileStream>(FileName, fmOpenReadWrite | fmShareDenyWrite));
  } catch (...) {
    // nullptr is this item's "cannot be opened"; the caller names the file.
    return nullptr;
  }
}

// ---- the service ----

TFileAccess::TFileAccess() {
  // The package handler is asked first for every name, the file system second.
  AddHandler(TPackageFileAccessHandler::StaticClass());
  AddHandler(TFileSystemFileAccessHandler::StaticClass());
}

std::vector<TFileAccessHandler*> TFileAccess::Handlers() const {
  // Copies the raw pointers under the shared lock; they stay valid only until their handler is
  // removed.
  std::shared_lock<std::shared_mutex> guard(handlersLock_);
  std::vector<TFileAccessHandler*> handlers;
  for (const TOwned<TFileAccessHandler>& handler : handlers_) handlers.push_back(handler.get());
  return handlers;
}

int TFileAccess::IndexOfHandler(TClass handlerClass) const {
  for (std::size_t i = 0; i < handlers_.size(); ++i)
    if (handlers_[i]->ClassType()->ClassNameIs(handlerClass->ClassName())) return static_cast<int>(i);
  return -1;
}

void TFileAccess::AddHandler(TClass handlerClass) {
  // Classes that are not handlers are ignored, as are duplicates and classes that fail to create.
  if (!handlerClass || !handlerClass->InheritsFrom(TFileAccessHandler::StaticClass())) return;
  std::unique_lock<std::shared_mutex> guard(handlersLock_);
  if (IndexOfHandler(handlerClass) >= 0) return;
  if (TOwned<TFileAccessHandler> handler = CreateOwnedAs<TFileAccessHandler>(handlerClass))
    handlers_.push_back(std::move(handler));
}

void TFileAccess::RemoveHandler(TClass handlerClass) {
  if (!handlerClass) return;
  // Declared outside the locked block, so the removed handler is destroyed only after the lock is
  // released.
  TOwned<TFileAccessHandler> removed;
  {
    std::unique_lock<std::shared_mutex> guard(handlersLock_);
    const int index = IndexOfHandler(handlerClass);
    if (index < 0) return;
    removed = std::move(handlers_[static_cast<std::size_t>(index)]);
    handlers_.erase(handlers_.begin() + index);
  }
}

TOwned<TStream> TFileAccess::OpenStreamEx(const std::string& fileName, TFileAccessOptionsV1* options) {
  std::shared_lock<std::shared_mutex> guard(handlersLock_);
  for (const TOwned<TFileAccessHandler>& handler : handlers_) {
    // A handler that accepts the name but gives no stream does not end the search; the next
    // accepting handler is tried.
    if (!handler->CanHandle(fileName)) continue;
    if (TOwned<TStream> stream = handler->OpenStream(fileName, options)) return stream;
  }
  return nullptr;
}

bool TFileAccess::FileExistsEx(const std::string& fileName, TFileAccessOptionsV1* options) {
  std::shared_lock<std::shared_mutex> guard(handlersLock_);
  return std::any_of(handlers_.begin(), handlers_.end(), [&](const TOwned<TFileAccessHandler>& handler) {
    return handler->CanHandle(fileName) && handler->FileExists(fileName, options);
  });
}

TPackageFileAccessHandler* TFileAccess::PackageHandler() const {
  const int index = IndexOfHandler(TPackageFileAccessHandler::StaticClass());
  return index < 0 ? nullptr
                   : dynamic_cast<TPackageFileAccessHandler*>(handlers_[static_cast<std::size_t>(index)].get());
}

bool TFileAccess::RegisterPackageFile(const std::string& fileName) {
  // The shared lock keeps the package handler alive during registration, which takes the package
  // list's own lock.
  std::shared_lock<std::shared_mutex> guard(handlersLock_);
  TPackageFileAccessHandler* handler = PackageHandler();
  return handler && handler->RegisterPackageFile(fileName);
}

bool TFileAccess::RegisterAppendedPackage(const std::string& fileName) {
  std::shared_lock<std::shared_mutex> guard(handlersLock_);
  TPackageFileAccessHandler* handler = PackageHandler();
  return handler && handler->RegisterAppendedPackage(fileName);
}

bool TFileAccess::AddPackager(TObject* packager, const std::string& name) {
  std::shared_lock<std::shared_mutex> guard(handlersLock_);
  TPackageFileAccessHandler* handler = PackageHandler();
  // An object that is not a packager casts to nullptr, which AddPackager refuses.
  return handler && handler->AddPackager(dynamic_cast<TPackager*>(packager), name);
}

Ref<IFileInfo> TFileAccess::GetFileInfo(const std::string& fileName, TFileAccessOptionsV1* options) {
  std::shared_lock<std::shared_mutex> guard(handlersLock_);
  Ref<IFileInfo> info;
  for (const TOwned<TFileAccessHandler>& handler : handlers_) {
    auto* source = dynamic_cast<IFileInfoSource*>(handler.get());
    // Handlers without IFileInfoSource are skipped even when they accept the name.
    if (!source || !handler->CanHandle(fileName)) continue;
    info = source->GetFileInfo(fileName, options);
    // The result is null when no handler accepted the name.
    if (info && info->GetExists()) break;
  }
  return info;
}

}  // namespace ost
