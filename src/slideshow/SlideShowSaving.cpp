#include "slideshow/SlideShowSaving.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "framework/StringListInt.h"
#include "platform/Localizer.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "slideshow/SlideShow.h"

namespace ost {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// The folder a file name lies in ("." for a bare name).
fs::path FolderOf(const std::string& fileName) {
  const fs::path folder = fs::path(fileName).parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Whether a stored name names a file of the file system: neither a package entry ("|...") nor an
// encoded name ("?...").
bool IsPlainFileName(const std::string& name) { return !name.empty() && name[0] != '|' && name[0] != '?'; }

}  // namespace

std::string SaveTargetProblem(const std::string& fileName) {
  // A read-only file is said in the editor's own words before the writer's general refusal.
  struct stat file{};
  if (::stat(fileName.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
    if ((file.st_mode & kAnyWrite) == 0) return Tr(SSaveFileReadOnly);
    if (::access(fileName.c_str(), W_OK) != 0) return OpenErrorText(errno);
  }
  if (const std::string refused = WriteTargetProblem(fileName); !refused.empty()) return refused;
  // The file is replaced by a new one made in its folder.
  const fs::path folder = FolderOf(fileName);
  struct stat dir{};
  if (::stat(folder.c_str(), &dir) == 0) {
    if ((dir.st_mode & kAnyWrite) == 0) return Format(Tr(SSaveFolderReadOnly), {folder.string()});
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return OpenErrorText(errno);
  }
  return {};
}

bool SaveShowToFile(TSlideShow& show, const std::string& fileName, std::string& reason) {
  reason = SaveTargetProblem(fileName);
  if (!reason.empty()) return false;
  return show.SaveToFile(fileName, reason);
}

bool SaveShowAs(TSlideShow& show, const std::string& fileName, std::string& reason) {
  reason = SaveTargetProblem(fileName);
  if (!reason.empty()) return false;
  const fs::path oldFolder = fs::absolute(FolderOf(show.GetFileName())).lexically_normal();
  const fs::path target = fs::absolute(fileName).lexically_normal();
  const fs::path newFolder = target.parent_path();
  // Every name the document stores (its own file first, which is not one of them).
  std::vector<std::pair<std::string, std::string>> renamed;
  const Ref<IStringList> used = show.GetUsedFiles();
  for (int i = 1; used && i < used->GetCount(); ++i) {
    const std::string name = used->Get(i);
    if (!IsPlainFileName(name)) continue;
    // A relative name is found in the document's folder; an absolute one is taken as it stands.
    const fs::path found = (oldFolder / name).lexically_normal();
    std::error_code error;
    if (!fs::exists(found, error)) continue;
    const fs::path relative = found.lexically_relative(newFolder);
    const std::string stored =
        !relative.empty() && *relative.begin() != ".." ? relative.generic_string() : found.generic_string();
    if (stored != name) renamed.emplace_back(name, stored);
  }
  for (const auto& [from, to] : renamed) show.ReplaceFileName(from, to);
  if (!show.SaveToFile(target.string(), reason)) {
    for (auto it = renamed.rbegin(); it != renamed.rend(); ++it) show.ReplaceFileName(it->second, it->first);
    return false;
  }
  show.SetFileName(target.generic_string());
  return true;
}

}  // namespace ost
