/*
 * Implements the reference-counted temporary-folder settings and the end of a managed folder. A
 * folder that is not kept is emptied and then removed, but only while it is still a real folder
 * owned by this user.
 */
#include "persistence/TempDirImp.h"

#include <sys/stat.h>
#include <unistd.h>

#include "framework/FileTools.h"

namespace ost {

void TTempDir::AfterConstruction() {
  TTempProperties::AfterConstruction();
  SetRefCounted(true);
}

TManagedDir::TManagedDir(std::string path, Ref<IManagedTempDir> owner, bool keepFolder)
    : path_(std::move(path)), owner_(std::move(owner)), keepFolder_(keepFolder) {}

TManagedDir::~TManagedDir() {
  if (!keepFolder_ && !path_.empty() && IsOwnDir(path_)) {
    DeleteFilesByMask(path_, "*.*", true, true, true);
    std::string folder = path_;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    ::rmdir(folder.c_str());
  }
}

bool IsOwnDir(const std::string& dir) {
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Trailing slashes are stripped first because lstat on "link/" resolves the link, which would
  // let a link to a folder pass as a folder.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace ost
