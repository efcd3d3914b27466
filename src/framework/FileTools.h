// File-name surgery, the search for a file in a list of folders, the path syntax check, and listing,
// deleting and comparing files.
//
// Paths use "/" as the delimiter and have no drive part. A name that holds "|" is not a path but names
// an entry of a package (see the file-access layer). Masks are shell wildcards ("*", "?", "[...]")
// matched against the bare file name without regard to ASCII case; "*" and "*.*" match every name.
// Masks and file lists are line-separated text: CR LF between lines (a bare LF is accepted when read).
// Nothing here changes the process's current directory: relative names are joined to the given base
// folder explicitly, so the routines are safe while other threads run.
#pragma once

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SysUtils.h"

namespace ost {

// The platform's input-output error: the errno code and the file.
class EInOutError : public Exception {
 public:
  EInOutError(int errorCode, std::string_view fileName);
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};

inline constexpr const char* SInOutError = "E/A-Fehler %d: %s";

inline constexpr char kPathDelimiter = '/';

// The name without its extension (from the last "." of the last path part).
std::string RemoveFileExt(std::string_view fileName);
std::string StripFileExt(std::string_view fileName);
// Paths here have no drive: the name without the delimiters that lead it.
std::string RemoveFileDrive(std::string_view fileName);
std::string StripFileDrive(std::string_view fileName);
// Path with a trailing delimiter; the empty string stays empty.
std::string AppendPathDelimiter(std::string_view path);
// The same (the delimiter here is "/").
std::string AddTrailingBackslash(std::string_view path);
// S trimmed of blanks, then without one leading delimiter.
std::string TrimLeadingBackslash(std::string_view s);

// A path is valid unless it is empty or holds a NUL or the package separator "|".
bool IsValidPath(std::string_view path);
// An entry of that name exists and is not a folder (links are followed).
bool IsExistingFile(std::string_view fileName);
bool IsExistingDir(std::string_view dir);

// Looks for FileName: as it is (relative names taken from BaseDir, or from the current directory when
// BaseDir is empty), else, when FileName has a bare file-name part, in each of Folders in order
// (relative folders taken from BaseDir too): F/FileName, F/bare name, then on F's root (paths here have
// no drive: "/" for an absolute F, BaseDir for a relative one) the bare name and FileName without its
// leading delimiters. Found is the full, normalised name of the first existing file, empty when none.
// Raises EInOutError when BaseDir is given but is not a folder.
bool FindFileInFolders(std::string_view fileName, std::string_view baseDir, const std::vector<std::string>& folders,
                       std::string& found);
bool FindFileInFolderArray(std::string_view fileName, std::string_view baseDir,
                           std::initializer_list<std::string> folders, std::string& found);
// The same search with the test of FileName as it is made inside the folder loop: with no folders
// nothing is found.
bool LocateFileInFolders(std::string_view fileName, std::string_view baseDir, const std::vector<std::string>& folders,
                         std::string& found);

// The full names (Dir joined with the name) of the files in Dir that match at least one of the masks,
// each followed by CR LF, in name order; with Recursive a sub-folder's names stand where the folder
// comes (depth first). Folders whose names begin with "." are not entered, nor links to folders (so a
// link cannot make the walk endless).
std::string ListFiles(std::string_view dir, std::string_view masks, bool recursive);
std::string ListFilesByMask(std::string_view dir, std::string_view masks, bool recursive);
// ListFiles as a list of names.
std::vector<std::string> CreateFileList(std::string_view dir, std::string_view masks, bool recursive);

// Deletes the files of Dir that match a mask; with Recursive also in sub-folders (not in those whose
// names begin with "." and never through a link), removing each visited folder afterwards when
// RemoveFolders. A file without write permission is deleted only with ClearReadOnly (which grants the
// permission first). False when anything could not be deleted or removed.
bool DeleteFilesByMask(std::string_view dir, std::string_view masks, bool recursive, bool removeFolders,
                       bool clearReadOnly);
// Deletes the file; raises EInOutError when that fails.
bool EraseFile(std::string_view fileName);

// True when both names denote the same existing file (the same file-system object, not merely names
// equal without regard to case, which differ on this system), or when both exist, have bare names
// equal without regard to case (unless IgnoreName), modification times equal in the platform's
// 2-second resolution and equal content. Errors give False.
bool FilesAreEqual(std::string_view fileName1, std::string_view fileName2, bool ignoreName);
bool BuffersEqual(const void* a, const void* b, int count);
// The size of the file (not a folder) in bytes, -1 when there is none.
std::int64_t GetFileSize64(std::string_view fileName);
// A file time as the platform's date-time value (days since 1899-12-30), in local time when ToLocal,
// at the 2-second resolution of the platform's file dates.
double FileTimeToDateTime(const std::timespec& fileTime, bool toLocal);

}  // namespace ost
