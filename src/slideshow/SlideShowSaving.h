// Saving a slide show from an editor window: the checks a user expects before his file is replaced,
// with a reason he can read when it is not, and saving under another name.
//
// Threads: the thread that owns the document.
#pragma once

#include <string>

namespace ost {

class TSlideShow;

// Why a save refuses its target.
inline constexpr const char* SSaveFileReadOnly = "Die Datei ist schreibgeschützt.";
inline constexpr const char* SSaveFolderReadOnly = "Der Ordner \"%s\" ist schreibgeschützt.";

// "" when FileName may be written; otherwise why not, in the current language: a file that exists
// and whose permission bits let nobody write it (checked by the bits, so that it holds for the
// administrator, too, who may write anything), a folder whose bits let nobody write in it, a target
// the process may not write, or one that is no regular file.
std::string SaveTargetProblem(const std::string& fileName);

// Saves Show to FileName (a temporary file beside it, renamed when complete) unless
// SaveTargetProblem refuses it. False with Reason.
bool SaveShowToFile(TSlideShow& show, const std::string& fileName, std::string& reason);

// Saves Show under FileName, another place than its own file: every file the document names (relative
// to its folder or absolutely) and that is there is named anew, relative to FileName's folder when it
// lies in or below that folder, else by its absolute name (as a list made there would name it), so
// that the saved document finds its files. Names of files that are not there, and names inside
// packages, stay. On success Show's file name becomes FileName; on failure Show keeps its names.
// False with Reason.
bool SaveShowAs(TSlideShow& show, const std::string& fileName, std::string& reason);

}  // namespace ost
