/*
 * Builds every path through GetTempDir. CreateUniqueTempDir adds a random number until it finds a
 * free name, and CreateManagedTempDir does the same below the per-user managed root after checking
 * that the root is private. An instance holds the named lock from GetMutexName for its whole life.
 * CleanupManagedDir uses that lock to tell whether any other instance is running before it empties
 * the managed root.
 */
#include "framework/TempDirImp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <random>

#include "framework/FileTools.h"
#include "platform/SysUtils.h"
#include "platform/XdgFolders.h"

namespace ost {

namespace {

// A real folder (not a link) owned by this user.
bool IsOwnDir(const std::string& dir) {
  // Trailing slashes are stripped so that lstat looks at the entry itself and not at what a link
  // points to; a lone "/" is kept.
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

std::uint32_t RandomBelowLimit() {
  // The generator is shared by every instance and thread, so each draw holds the mutex.
  static std::mutex guard;
  static std::mt19937 generator{std::random_device{}()};
  std::lock_guard lock(guard);
  return std::uniform_int_distribution<std::uint32_t>(0, 0x0FFFFFFE)(generator);
}

}  // namespace

TTempDir::TTempDir(bool useSystemTemp, std::string tempRoot)
    : useSystemTemp_(useSystemTemp), tempRoot_(std::move(tempRoot)) {
  // Cleanup runs before this instance takes the lock, so the probe does not see this instance's
  // own hold.
  CleanupManagedDir();
  lock_ = std::make_unique<TNamedLock>(GetMutexName());
  lock_->Hold();
}

TTempDir::~TTempDir() {
  // The lock is released first, so an instance that was the last holder finds itself alone and
  // empties the managed root.
  lock_.reset();
  CleanupManagedDir();
}

void TTempDir::GetTempDir(const std::string& subDir, bool forceCreate, std::string& dir) {
  dir = AppendPathDelimiter(useSystemTemp_ ? GetTempFolder() : tempRoot_);
  if (!subDir.empty()) dir = AppendPathDelimiter(dir + subDir);
  if (forceCreate && !dir.empty()) {
    std::error_code ec;
    // Errors are collected in ec and dropped, so a failure to create does not raise.
    std::filesystem::create_directories(dir, ec);
  }
}

void TTempDir::CreateUniqueTempDir(const std::string& prefix, bool forceCreate, std::string& dir) {
  // symlink_status also counts a dangling link as taken, so a new name never lands on an existing
  // link.
  do GetTempDir(prefix + std::to_string(RandomBelowLimit()), false, dir);
  while (std::filesystem::exists(std::filesystem::symlink_status(dir)));
  // Without an error code, create_directories raises when it fails.
  if (forceCreate) std::filesystem::create_directories(dir);
}

void TTempDir::CreateManagedTempDir(bool keepFolder, const std::string& prefix, bool forceCreate,
                                    Ref<IManagedDir>& dir) {
  const std::string root = GetManagedRoot();
  if (forceCreate && !root.empty()) {
    std::string parent;
    // Creates the temporary root with its parents so that the mkdir below has a parent to work in.
    GetTempDir({}, true, parent);
    ::mkdir(root.c_str(), 0700);
    struct stat st {};
    // The root must be a real folder owned by this user, with no group or other permission bits;
    // otherwise this raises.
    if (!IsOwnDir(root) || ::stat(root.c_str(), &st) != 0 || (st.st_mode & 077) != 0)
      throw Exception(Format(SManagedRootUnsafe, {root}));
  }
  std::string name;
  GetManagedDirName(name);
  std::string path;
  // With uid 1000 and prefix "img", for example, the path is root + managed name + "-1000/img" + a
  // random number + "/".
  CreateUniqueTempDir(name + "-" + std::to_string(::getuid()) + "/" + prefix, forceCreate, path);
  // Passing this as the owner keeps the service alive while the managed folder exists.
  dir = Ref<IManagedDir>(New<TManagedDir>(path, Ref<IManagedTempDir>(this), keepFolder));
}

void TTempDir::GetManagedDirName(std::string& name) { name = kManagedDirName; }

std::string TTempDir::GetManagedRoot() {
  std::string name, dir;
  GetManagedDirName(name);
  GetTempDir(name + "-" + std::to_string(::getuid()), false, dir);
  return dir;
}

std::string TTempDir::GetMutexName() {
  std::string root;
  GetTempDir({}, false, root);
  std::string name = kTempMutexGuid;
  for (char c : root)
    if (c != '/' && c != ':') name += c;
  // Keeps the first 259 characters and the last one, so the name is exactly 260 characters long.
  if (name.size() > kMaxMutexName) name.erase(kMaxMutexName - 1, name.size() - kMaxMutexName);
  return name;
}

void TTempDir::CleanupManagedDir() {
  TNamedLock probe(GetMutexName());
  // TryAlone fails while another instance holds the lock, and then nothing is deleted.
  if (!probe.TryAlone()) return;
  std::string root;
  GetTempDir({}, false, root);
  // With no root the managed root is a relative name: emptying it would hit a folder of that name
  // under whatever the current directory happens to be.
  if (root.empty()) return;
  const std::string managed = GetManagedRoot();
  // The ownership check keeps a link, or a folder owned by someone else, that sits where the
  // managed root should be from being emptied.
  if (IsOwnDir(managed)) DeleteFilesByMask(managed, "*.*", true, true, true);
}

TManagedDir::TManagedDir(std::string path, Ref<IManagedTempDir> owner, bool keepFolder)
    : path_(std::move(path)), owner_(std::move(owner)), keepFolder_(keepFolder) {}

TManagedDir::~TManagedDir() {
  if (!keepFolder_ && !path_.empty() && IsOwnDir(path_)) {
    // The contents are deleted first because rmdir removes only an empty folder; if anything is
    // left behind, the folder stays.
    DeleteFilesByMask(path_, "*.*", true, true, true);
    std::string folder = path_;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    ::rmdir(folder.c_str());
  }
}

}  // namespace ost
