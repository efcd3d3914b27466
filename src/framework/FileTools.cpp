/*
 * Implements the path helpers, the folder search, and the listing, deleting and comparing of
 * files, on top of POSIX stat, lstat, unlink and fnmatch and std::filesystem. Listing and deleting
 * share SortedEntries and MatchesAnyMask, with SplitLines turning the mask text into a list. Every
 * public folder search goes through SearchFolders, which resolves candidates with ExpandFileName
 * against an explicit base. Listing errors show only as missing names and deleting errors as a
 * False result. EraseFile and an invalid BaseDir raise EInOutError.
 */
#include "framework/FileTools.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ost {
namespace {

namespace fs = std::filesystem;

// Blocks in which FilesAreEqual compares contents.
constexpr std::size_t kCompareBlockSize = 65535;

char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldChar(x) == FoldChar(y);
         });
}

// Everything after the last "/"; "a/b/" gives an empty name, which SearchFolders treats as nothing
// to search for.
std::string_view ExtractFileName(std::string_view fileName) {
  const std::size_t slash = fileName.rfind(kPathDelimiter);
  return slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
}

// Line ends may be LF or CR LF, and empty lines are dropped, so "*.a\r\n\r\n*.b" gives two masks
// and blank mask text gives none.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

bool MatchesMask(const std::string& name, const std::string& mask) {
  // Short-cut because fnmatch's "*.*" needs a dot: without it "README" would not match "*.*".
  if (mask == "*" || mask == "*.*") return true;
  return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

bool MatchesAnyMask(const std::string& name, const std::vector<std::string>& masks) {
  return std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return MatchesMask(name, m); });
}

// The names in Dir in byte order (the directory's own order differs between file systems).
std::vector<std::string> SortedEntries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error opening or advancing the iterator ends the loop quietly, keeping the names read so
  // far; an empty Dir means the current directory.
  for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// lstat does not follow links, so a link to a folder is not a real folder here.
bool IsRealFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CollectFiles(const std::string& dir, const std::vector<std::string>& masks, bool recursive,
                  std::vector<std::string>& files) {
  const std::string prefix = AppendPathDelimiter(dir);
  for (const std::string& name : SortedEntries(dir)) {
    const std::string path = prefix + name;
    if (IsRealFolder(path)) {
      // Entry names are never empty, so name[0] is defined; folders whose names begin with "." are
      // not entered.
      if (recursive && name[0] != '.') CollectFiles(path, masks, recursive, files);
    } else if (!IsExistingDir(path) && MatchesAnyMask(name, masks)) {
      files.push_back(path);
    }
  }
}

bool DeleteMatching(const std::string& dir, const std::vector<std::string>& masks, bool recursive,
                    bool removeFolders, bool clearReadOnly) {
  bool result = true;
  const std::string prefix = AppendPathDelimiter(dir);
  for (const std::string& name : SortedEntries(dir)) {
    const std::string path = prefix + name;
    struct stat st {};
    // An entry that vanished or cannot be read is skipped without counting as a failure.
    if (::lstat(path.c_str(), &st) != 0) continue;
    // Under lstat a link to a folder is not S_ISDIR, so it goes on to the mask test and unlink
    // removes the link, not its target.
    if (S_ISDIR(st.st_mode)) {
      if (!recursive || name[0] == '.') continue;
      // Descends only while no failure has been recorded; rmdir is tried either way and fails
      // while the folder still holds entries.
      if (result) result = DeleteMatching(path, masks, recursive, removeFolders, clearReadOnly);
      if (removeFolders && ::rmdir(path.c_str()) != 0) result = false;
      continue;
    }
    if (!MatchesAnyMask(name, masks)) continue;
    // A read-only file is protected unless the caller asks to clear the protection.
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
      // Keeps the existing permission bits and adds owner write; a failed chmod counts as a
      // failure and the file is left in place.
      if (!clearReadOnly || ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        result = false;
        continue;
      }
    }
    if (::unlink(path.c_str()) != 0) result = false;
  }
  return result;
}

// Name as a full, normalised path: relative names are joined to Base (an absolute folder), or to the
// current directory when Base is empty.
std::string ExpandFileName(std::string_view name, const std::string& base) {
  fs::path path{std::string(name)};
  if (path.is_relative()) {
    std::error_code ec;
    // If the current directory cannot be read, ec stays set and the name is only normalised,
    // staying relative.
    const fs::path from = base.empty() ? fs::current_path(ec) : fs::path(base);
    if (!ec) path = from / path;
  }
  // lexically_normal resolves "." and ".." textually, without touching the file system:
  // "/a/./b/../c" gives "/a/c".
  return path.lexically_normal().string();
}

bool SearchFolders(std::string_view fileName, std::string_view baseDir, const std::vector<std::string>& folders,
                   bool testNameInLoop, std::string& found) {
  // Cleared first so Found is empty on every False return.
  found.clear();
  if (fileName.empty()) return false;
  std::string base;
  if (!baseDir.empty()) {
    // BaseDir is checked before any candidate, so a missing base raises even when FileName is
    // absolute.
    if (!IsExistingDir(baseDir)) throw EInOutError(ENOENT, baseDir);
    base = ExpandFileName(baseDir, {});
  }
  auto tryCandidate = [&](const std::string& candidate) {
    const std::string full = ExpandFileName(candidate, base);
    if (!IsExistingFile(full)) return false;
    found = full;
    return true;
  };
  if (!testNameInLoop && tryCandidate(std::string(fileName))) return true;
  const std::string bareName(ExtractFileName(fileName));
  // A FileName ending in "/" has no bare name, so the folders are not searched.
  if (bareName.empty()) return false;
  for (const std::string& folder : folders) {
    if (testNameInLoop && tryCandidate(std::string(fileName))) return true;
    // Only the folder itself is searched: a folder here has no drive of its own to fall back to, and
    // trying the name at the filesystem root would let a stored name read system files.
    const std::string f = AppendPathDelimiter(folder);
    // For "pics/a.jpg" and folder "/data" this tries "/data/pics/a.jpg", then "/data/a.jpg". A
    // relative folder is resolved against the base, and an empty folder makes the candidate
    // FileName itself.
    if (tryCandidate(f + std::string(fileName)) || tryCandidate(f + bareName)) return true;
  }
  return false;
}

}  // namespace

// The message is SInOutError filled with the errno code and the file name.
EInOutError::EInOutError(int errorCode, std::string_view fileName)
    : Exception(Format(SInOutError, {std::to_string(errorCode), fileName})), errorCode_(errorCode) {}

std::string RemoveFileExt(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  const std::size_t slash = fileName.rfind(kPathDelimiter);
  // A "." before the last "/" belongs to a folder: "dir.x/file" is returned as is, "a/b.tar.gz"
  // gives "a/b.tar", and ".bashrc" gives an empty string.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string(fileName);
  return std::string(fileName.substr(0, dot));
}

std::string StripFileExt(std::string_view fileName) { return RemoveFileExt(fileName); }

std::string RemoveFileDrive(std::string_view fileName) {
  // Strips every leading "/", not just one: "//a" gives "a" and "///" gives an empty string.
  const std::size_t first = fileName.find_first_not_of(kPathDelimiter);
  return first == std::string_view::npos ? std::string() : std::string(fileName.substr(first));
}

std::string StripFileDrive(std::string_view fileName) { return RemoveFileDrive(fileName); }

std::string AppendPathDelimiter(std::string_view path) {
  std::string result(path);
  if (!result.empty() && result.back() != kPathDelimiter) result += kPathDelimiter;
  return result;
}

std::string AddTrailingBackslash(std::string_view path) { return AppendPathDelimiter(path); }

std::string TrimLeadingBackslash(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Only spaces count as blanks: "  //a " becomes "//a" here and "/a" once one delimiter is
  // removed.
  s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  if (!s.empty() && s.front() == kPathDelimiter) s.remove_prefix(1);
  return std::string(s);
}

bool IsValidPath(std::string_view path) {
  return !path.empty() && path.find('\0') == std::string_view::npos && path.find('|') == std::string_view::npos;
}

bool IsExistingFile(std::string_view fileName) {
  struct stat st {};
  // Anything that is not a folder counts, including devices and pipes; stat follows links.
  return !fileName.empty() && ::stat(std::string(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsExistingDir(std::string_view dir) {
  struct stat st {};
  return !dir.empty() && ::stat(std::string(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FindFileInFolders(std::string_view fileName, std::string_view baseDir, const std::vector<std::string>& folders,
                       std::string& found) {
  return SearchFolders(fileName, baseDir, folders, false, found);
}

bool FindFileInFolderArray(std::string_view fileName, std::string_view baseDir,
                           std::initializer_list<std::string> folders, std::string& found) {
  return SearchFolders(fileName, baseDir, std::vector<std::string>(folders), false, found);
}

bool LocateFileInFolders(std::string_view fileName, std::string_view baseDir, const std::vector<std::string>& folders,
                         std::string& found) {
  return SearchFolders(fileName, baseDir, folders, true, found);
}

std::vector<std::string> CreateFileList(std::string_view dir, std::string_view masks, bool recursive) {
  std::vector<std::string> files;
  const std::vector<std::string> maskList = SplitLines(masks);
  // With no masks the folder is not read at all.
  if (!maskList.empty()) CollectFiles(std::string(dir), maskList, recursive, files);
  return files;
}

std::string ListFiles(std::string_view dir, std::string_view masks, bool recursive) {
  std::string text;
  for (const std::string& name : CreateFileList(dir, masks, recursive)) text += name + "\r\n";
  return text;
}

std::string ListFilesByMask(std::string_view dir, std::string_view masks, bool recursive) {
  return ListFiles(dir, masks, recursive);
}

bool DeleteFilesByMask(std::string_view dir, std::string_view masks, bool recursive, bool removeFolders,
                       bool clearReadOnly) {
  return DeleteMatching(std::string(dir), SplitLines(masks), recursive, removeFolders, clearReadOnly);
}

bool EraseFile(std::string_view fileName) {
  if (::unlink(std::string(fileName).c_str()) != 0) throw EInOutError(errno, fileName);
  return true;
}

bool FilesAreEqual(std::string_view fileName1, std::string_view fileName2, bool ignoreName) {
  const std::string name1(fileName1), name2(fileName2);
  struct stat st1 {}, st2 {};
  if (::stat(name1.c_str(), &st1) != 0 || ::stat(name2.c_str(), &st2) != 0) return false;
  if (S_ISDIR(st1.st_mode) || S_ISDIR(st2.st_mode)) return false;
  // The same device and inode means one file under two names, which is equal regardless of
  // IgnoreName.
  if (st1.st_dev == st2.st_dev && st1.st_ino == st2.st_ino) return true;
  if (!ignoreName && !SameTextAscii(ExtractFileName(fileName1), ExtractFileName(fileName2))) return false;
  // Integer division pairs the seconds: 10 and 11 match, 11 and 12 do not.
  if (st1.st_mtime / 2 != st2.st_mtime / 2 || st1.st_size != st2.st_size) return false;
  std::ifstream in1(name1, std::ios::binary), in2(name2, std::ios::binary);
  if (!in1 || !in2) return false;
  std::vector<char> block1(kCompareBlockSize), block2(kCompareBlockSize);
  // Both files have st1's size by now; a file that shrinks after stat makes read fail and the
  // result False.
  for (std::int64_t left = st1.st_size; left > 0;) {
    const auto count = static_cast<std::streamsize>(std::min<std::int64_t>(left, kCompareBlockSize));
    if (!in1.read(block1.data(), count) || !in2.read(block2.data(), count)) return false;
    if (!BuffersEqual(block1.data(), block2.data(), static_cast<int>(count))) return false;
    left -= count;
  }
  return true;
}

bool BuffersEqual(const void* a, const void* b, int count) {
  // A count of zero or less compares nothing and gives True.
  return count <= 0 || std::memcmp(a, b, static_cast<std::size_t>(count)) == 0;
}

std::int64_t GetFileSize64(std::string_view fileName) {
  struct stat st {};
  // -1 covers an empty name, a missing entry and a folder, so it cannot be confused with an empty
  // file.
  if (fileName.empty() || ::stat(std::string(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

double FileTimeToDateTime(const std::timespec& fileTime, bool toLocal) {
  constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 in days since 1899-12-30
  std::int64_t seconds = fileTime.tv_sec;
  if (toLocal) {
    std::tm local{};
    const std::time_t t = fileTime.tv_sec;
    // tm_gmtoff is the local offset from UTC at that instant, including any daylight saving then
    // in effect.
    if (localtime_r(&t, &local)) seconds += local.tm_gmtoff;
  }
  // Rounds down to an even second, also for negative values: 86401 gives 86400, which yields
  // 25570.0, and -3 gives -4. tv_nsec is ignored.
  seconds -= ((seconds % 2) + 2) % 2;  // file dates count in steps of two seconds
  return kUnixEpochDays + static_cast<double>(seconds) / 86400.0;
}

}  // namespace ost
