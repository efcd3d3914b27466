// Runs the built command-line tools from the tests: the exit status, standard output and standard
// error of one run, and what the files look like afterwards: a snapshot of a folder that shows what a
// run changed in it, and a file's bytes.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace ost::test {

struct TToolRun {
  int Status = -1;  // the exit status; -1 when the tool did not exit normally
  std::string Out, Err;
};

// Runs Command through the shell in Folder. A run that takes longer than LimitSeconds is ended and
// reports status 124, so a tool that blocks fails its test instead of hanging the suite. The default
// guards against hangs only: a sanitized tool on a machine loaded past its processors can take a
// minute for what takes a second alone, and that must not fail a test.
TToolRun RunTool(const std::filesystem::path& folder, const std::string& command, int limitSeconds = 300);

// The limit of a run that takes minutes when sanitized on a machine loaded past its processors (a
// huge picture's reduced decode; a windowed tool's coming and going, whose scripts wait by counting
// steps, not seconds). It guards against a hang only and leaves a test's own time-out room.
inline constexpr int kSlowToolLimitSeconds = 540;

// A run of a tool on a full disk: Mounted is false when the disk could not be made here (no right to
// mount, which only the superuser has), and then nothing ran. Before and After are SnapshotFolder of
// the disk as it was filled and as the run left it.
struct TFullDiskRun : TToolRun {
  bool Mounted = false;
  std::map<std::string, std::string> Before, After;
};

// Runs Command as RunTool does in Folder, where "disk" is a small file system of its own (a tmpfs in
// a mount namespace of the run, seen by nothing else) that holds the files Files (name -> bytes) and
// is full but for FreeBytes (rounded up to whole pages).
TFullDiskRun RunToolOnFullDisk(const std::filesystem::path& folder, const std::map<std::string, std::string>& files,
                               const std::string& command, std::size_t freeBytes = 0);

// Whether the shell finds Program on the path.
bool HaveProgram(const std::string& program);

// Every entry of Folder (not below it) by name: its kind and, for a link, its target; for a file, its
// permission bits and its bytes.
std::map<std::string, std::string> SnapshotFolder(const std::filesystem::path& folder);

// Writes at Path the suppressions ThreadSanitizer is given for a tool that opens a window and plays
// sound (TSAN_OPTIONS=suppressions=Path): the toolkit's, the bus's, the font configuration's and the
// sound output's libraries are not instrumented, so races inside them are theirs; the tool's own code
// stays checked.
void WriteWindowedToolRaceSuppressions(const std::filesystem::path& path);

// Shell lines that wait for a window titled Title of the process $pid to be shown (mapped; before
// that nothing can be grabbed from it) and put its id in $wid: looked for every 0.2 s while the
// process runs, at most Seconds. Without one the script says "nowindow", ends the process and exits
// with status 3.
std::string WindowWaitLines(const std::string& title, int seconds);

// Shell lines that press Key in the window $wid of the process $pid once a second until the process
// has ended (at most Seconds), then collect its status in $status. A key sent while the window is
// still being set up may be lost; pressing again until the process is seen gone does not depend on
// how long that takes.
std::string KeyUntilEndedLines(const std::string& key, int seconds = 120);

// The bytes of a file; "" when it cannot be read.
std::string ReadFileText(const std::filesystem::path& path);

}  // namespace ost::test
