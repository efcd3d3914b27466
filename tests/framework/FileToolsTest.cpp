/*
 * Checks the file helpers: name surgery, path validation, existence and size, searching for a file
 * across folders, listing and deleting by masks, comparing files, and turning file times into day
 * numbers. FileToolsTest gives each test a temporary home with a files folder. WriteFile creates
 * any missing parent folders before writing. The search tests also check that the current
 * directory stays as it was and that searches on several threads do not disturb each other.
 */
#include "framework/FileTools.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& name, const std::string& text) {
  fs::create_directories(fs::path(name).parent_path());
  // Binary mode writes the bytes exactly as given, so file sizes match string lengths.
  std::ofstream(name, std::ios::binary) << text;
}

class FileToolsTest : public testing::Test {
 protected:
  test::TTempHome home_;
  // Initialized after home_, which is declared first, so Root is ready.
  std::string dir_ = home_.Root() + "/files";
};

TEST(FileNameTest, Surgery) {
  EXPECT_EQ(RemoveFileExt("a/b.tar.gz"), "a/b.tar");
  EXPECT_EQ(RemoveFileExt("a/b.c/d"), "a/b.c/d");  // the dot belongs to a folder
  EXPECT_EQ(StripFileExt("x."), "x");
  EXPECT_EQ(RemoveFileDrive("//srv/a/b"), "srv/a/b");
  EXPECT_EQ(StripFileDrive("a/b"), "a/b");
  EXPECT_EQ(AppendPathDelimiter(""), "");
  EXPECT_EQ(AppendPathDelimiter("a"), "a/");
  EXPECT_EQ(AddTrailingBackslash("a/"), "a/");
  EXPECT_EQ(TrimLeadingBackslash("  /a/b  "), "a/b");
  // Spaces go from both ends, then only one leading slash is trimmed.
  EXPECT_EQ(TrimLeadingBackslash("//a"), "/a");
}

TEST(FileNameTest, IsValidPath) {
  struct Case {
    std::string path;
    bool valid;
  } cases[] = {
      {"", false},       {"x", true},     {"a|b", false},   {"|Bild.jpg", false}, {std::string("a\0b", 3), false},
      {"/", true},       {"C:", true},    {"../x", true},   {"\\\\.\\d", true},  {"Datei mit Leerzeichen.jpg", true},
  };
  // A bar, an embedded zero byte or an empty string makes a path invalid; relative names, names
  // with spaces and backslash names pass.
  for (const Case& c : cases) EXPECT_EQ(IsValidPath(c.path), c.valid) << c.path;
}

TEST_F(FileToolsTest, ExistenceSizeAndErasing) {
  WriteFile(dir_ + "/a.txt", "12345");
  fs::create_symlink(dir_ + "/a.txt", dir_ + "/link.txt");
  EXPECT_TRUE(IsExistingFile(dir_ + "/a.txt"));
  // A link to a file counts as an existing file; a folder does not.
  EXPECT_TRUE(IsExistingFile(dir_ + "/link.txt"));
  EXPECT_FALSE(IsExistingFile(dir_));
  EXPECT_FALSE(IsExistingFile(dir_ + "/missing"));
  EXPECT_TRUE(IsExistingDir(dir_));
  EXPECT_FALSE(IsExistingDir(dir_ + "/a.txt"));
  EXPECT_EQ(GetFileSize64(dir_ + "/a.txt"), 5);
  // Folders and missing names both give -1.
  EXPECT_EQ(GetFileSize64(dir_), -1);
  EXPECT_EQ(GetFileSize64(dir_ + "/missing"), -1);
  // A sparse file beyond 32 bits.
  const std::int64_t big = std::int64_t(5) << 30;
  WriteFile(dir_ + "/big", "");
  ASSERT_EQ(truncate((dir_ + "/big").c_str(), big), 0);
  EXPECT_EQ(GetFileSize64(dir_ + "/big"), big);

  EXPECT_TRUE(EraseFile(dir_ + "/a.txt"));
  EXPECT_FALSE(fs::exists(dir_ + "/a.txt"));
  try {
    // Erasing a missing file throws instead of returning false, and the error carries errno.
    EraseFile(dir_ + "/a.txt");
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOENT);
    EXPECT_EQ(std::string(e.what()), "E/A-Fehler " + std::to_string(ENOENT) + ": " + dir_ + "/a.txt");
  }
}

TEST_F(FileToolsTest, FindFileInFolders) {
  const std::string base = dir_ + "/base";
  WriteFile(base + "/sub/pic.jpg", "x");
  WriteFile(dir_ + "/other/pic.jpg", "y");
  WriteFile(dir_ + "/other/deep/x/pic2.jpg", "z");
  // Saved so the test can show afterwards that no search changed the current directory.
  const fs::path cwd = fs::current_path();
  struct Case {
    std::string fileName, baseDir;
    std::vector<std::string> folders;
    std::string found;
    const char* why;
  } cases[] = {
      {"missing.jpg", "", {}, "", "missing, no folders"},
      {"", base, {base + "/sub"}, "", "empty name finds nothing"},
      {"sub/pic.jpg", base, {}, base + "/sub/pic.jpg", "relative to the base folder"},
      {"sub/../sub/pic.jpg", base, {}, base + "/sub/pic.jpg", "the full name is normalised"},
      {"/gone/pic.jpg", "", {dir_ + "/other"}, dir_ + "/other/pic.jpg", "by its bare name in a folder"},
      {"x/pic.jpg", base, {"sub"}, base + "/sub/pic.jpg", "a relative folder is taken from the base folder"},
      {"x/pic2.jpg", "", {dir_ + "/other/deep"}, dir_ + "/other/deep/x/pic2.jpg", "folder + relative name"},
      {"sub/", base, {base}, "", "no bare name part"},
      {"pic.jpg", "", {dir_ + "/nothing", dir_ + "/other"}, dir_ + "/other/pic.jpg", "folders in order"},
      // A name missing from every folder is never looked for at the filesystem root.
      {"../../etc/passwd", base, {base + "/sub"}, "", "no fallback to the root with .. removed"},
      {"etc/hostname", base, {base + "/sub"}, "", "no fallback to the root for a relative name"},
  };
  for (const Case& c : cases) {
    // found starts stale so that a failed search is seen to empty it.
    std::string found = "stale";
    EXPECT_EQ(FindFileInFolders(c.fileName, c.baseDir, c.folders, found), !c.found.empty()) << c.why;
    EXPECT_EQ(found, c.found) << c.why;
  }
  EXPECT_EQ(fs::current_path(), cwd);
  std::string found;
  EXPECT_TRUE(FindFileInFolderArray("pic.jpg", base, {"sub"}, found));
  // A base folder that does not exist raises an I/O error instead of answering false.
  EXPECT_THROW(FindFileInFolders("pic.jpg", dir_ + "/no-such-base", {}, found), EInOutError);

  // The locating variant tests the name as it is only inside the folder loop.
  EXPECT_FALSE(LocateFileInFolders("sub/pic.jpg", base, {}, found));
  EXPECT_TRUE(LocateFileInFolders("sub/pic.jpg", base, {dir_ + "/other"}, found));
  EXPECT_EQ(found, base + "/sub/pic.jpg");
}

// Searches relative to different base folders run at once on several threads: each must see its own
// base folder, which a search that changed the process's current directory could not promise.
TEST_F(FileToolsTest, SearchesOnSeveralThreadsKeepTheirBaseFolders) {
  // Each thread searches its own base folder for its own file 200 times, and any wrong or missing
  // answer counts as a failure.
  constexpr int kThreads = 4;
  for (int t = 0; t < kThreads; ++t) WriteFile(dir_ + "/base" + std::to_string(t) + "/only" + std::to_string(t), "");
  // Atomic because all threads add to it.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const std::string base = dir_ + "/base" + std::to_string(t);
      for (int i = 0; i < 200; ++i) {
        std::string found;
        if (!FindFileInFolders("only" + std::to_string(t), base, {}, found) ||
            found != base + "/only" + std::to_string(t))
          ++failures;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(FileToolsTest, ListFiles) {
  for (const char* name : {"a.txt", "B.TXT", "c.jpg", ".f.txt", "sub/d.txt", ".hidden/e.txt", "outside/o.txt"})
    WriteFile(dir_ + "/" + name, "");
  // outside is moved out of dir_, so the only way into it is through zlink, which listing must not
  // follow.
  fs::rename(dir_ + "/outside", home_.Root() + "/outside");
  fs::create_directory_symlink(home_.Root() + "/outside", dir_ + "/zlink");
  // A link back to dir_ would make a recursion that follows links run without end.
  fs::create_directory_symlink(dir_, dir_ + "/sub/loop");
  // Masks match regardless of case, top-level dot files are listed, dot folders and links to
  // folders are not entered, and names come sorted by byte value, each ended by CR LF.
  EXPECT_EQ(ListFiles(dir_, "*.txt", true),
            dir_ + "/.f.txt\r\n" + dir_ + "/B.TXT\r\n" + dir_ + "/a.txt\r\n" + dir_ + "/sub/d.txt\r\n");
  // Several masks are separated by CR LF, and a file that matches any one of them is listed.
  EXPECT_EQ(ListFilesByMask(dir_ + "/", "*.jpg\r\nb*", false), dir_ + "/B.TXT\r\n" + dir_ + "/c.jpg\r\n");
  EXPECT_EQ(CreateFileList(dir_, "*.*", false).size(), 4u);  // folders and links to folders are no files
  EXPECT_EQ(ListFiles(dir_, "", true), "");
  EXPECT_EQ(ListFiles(dir_ + "/missing", "*", true), "");
}

TEST_F(FileToolsTest, DeleteFilesByMask) {
  WriteFile(dir_ + "/a.tmp", "");
  EXPECT_TRUE(DeleteFilesByMask(dir_, "*.tmp\r\n*.*", false, false, false));  // deleted once
  EXPECT_FALSE(fs::exists(dir_ + "/a.tmp"));

  for (const char* name : {"keep.txt", "x.tmp", "sub/y.tmp", "sub/z.txt", ".git/w.tmp", "empty/v.tmp"})
    WriteFile(dir_ + "/" + name, "");
  WriteFile(home_.Root() + "/outside/o.tmp", "");
  fs::create_directory_symlink(home_.Root() + "/outside", dir_ + "/link");
  EXPECT_FALSE(DeleteFilesByMask(dir_, "*.tmp", true, true, false));  // "sub" still holds z.txt
  EXPECT_TRUE(fs::exists(dir_ + "/keep.txt"));
  EXPECT_FALSE(fs::exists(dir_ + "/x.tmp"));
  EXPECT_FALSE(fs::exists(dir_ + "/sub/y.tmp"));
  EXPECT_TRUE(fs::exists(dir_ + "/sub/z.txt"));
  EXPECT_FALSE(fs::exists(dir_ + "/empty"));        // emptied and removed
  EXPECT_TRUE(fs::exists(dir_ + "/.git/w.tmp"));    // dot folders are not entered
  EXPECT_TRUE(fs::exists(home_.Root() + "/outside/o.tmp"));  // never through a link
  EXPECT_TRUE(fs::is_symlink(dir_ + "/link"));

  WriteFile(dir_ + "/ro.tmp", "");
  fs::permissions(dir_ + "/ro.tmp", fs::perms(0444));
  // A read-only file is left in place unless the last flag is set.
  EXPECT_FALSE(DeleteFilesByMask(dir_, "ro.tmp", false, false, false));
  EXPECT_TRUE(fs::exists(dir_ + "/ro.tmp"));
  EXPECT_TRUE(DeleteFilesByMask(dir_, "ro.tmp", false, false, true));
  EXPECT_FALSE(fs::exists(dir_ + "/ro.tmp"));
}

TEST_F(FileToolsTest, FilesAreEqual) {
  WriteFile(dir_ + "/one/a.txt", "same content");
  WriteFile(dir_ + "/two/A.TXT", "same content");
  WriteFile(dir_ + "/two/b.txt", "same content");
  WriteFile(dir_ + "/two/c.txt", "diff content");
  WriteFile(dir_ + "/two/d.txt", "longer content");
  const auto stamp = fs::last_write_time(dir_ + "/one/a.txt");
  // Every copy gets a's modification time, so only names, sizes and contents differ.
  for (const char* name : {"/two/A.TXT", "/two/b.txt", "/two/c.txt", "/two/d.txt"}) fs::last_write_time(dir_ + name, stamp);
  // A hard link is the same file under another name.
  fs::create_hard_link(dir_ + "/one/a.txt", dir_ + "/one/hard.txt");
  const std::string a = dir_ + "/one/a.txt";
  struct Case {
    std::string other;
    bool ignoreName, equal;
    const char* why;
  } cases[] = {
      {dir_ + "/one/./a.txt", false, true, "the same file spelt differently"},
      {dir_ + "/one/hard.txt", false, true, "the same file through a hard link"},
      {dir_ + "/one/A.txt", false, false, "a name differing in case is another, missing file"},
      {dir_ + "/two/A.TXT", false, true, "a copy: bare names equal without regard to case"},
      {dir_ + "/two/b.txt", false, false, "another bare name"},
      {dir_ + "/two/b.txt", true, true, "another bare name, names ignored"},
      {dir_ + "/two/c.txt", true, false, "other content of the same size"},
      {dir_ + "/two/d.txt", true, false, "another size"},
      {dir_ + "/one", true, false, "a folder"},
  };
  for (const Case& c : cases) EXPECT_EQ(FilesAreEqual(a, c.other, c.ignoreName), c.equal) << c.why;
  // The modification time is compared too, even when names are ignored.
  fs::last_write_time(dir_ + "/two/b.txt", stamp + std::chrono::seconds(10));
  EXPECT_FALSE(FilesAreEqual(a, dir_ + "/two/b.txt", true)) << "another modification time";

  // Contents that differ only after the first comparison block.
  std::string big(70000, 'x');
  WriteFile(dir_ + "/big1/f", big);
  big.back() = 'y';
  WriteFile(dir_ + "/big2/f", big);
  // With equal times and sizes, only the last byte tells the two files apart.
  fs::last_write_time(dir_ + "/big2/f", fs::last_write_time(dir_ + "/big1/f"));
  EXPECT_FALSE(FilesAreEqual(dir_ + "/big1/f", dir_ + "/big2/f", false));
  // Only the given number of bytes is compared: the first 6 agree, and the 7th differs.
  EXPECT_TRUE(BuffersEqual("abcdefg", "abcdefh", 6));
  EXPECT_FALSE(BuffersEqual("abcdefg", "abcdefh", 7));
}

TEST(FileTimeTest, FileTimeToDateTime) {
  // Time 0 maps to day 25569; each day adds 1 and each second adds 1/86400.
  EXPECT_DOUBLE_EQ(FileTimeToDateTime({0, 0}, false), 25569.0);
  EXPECT_DOUBLE_EQ(FileTimeToDateTime({1, 999999999}, false), 25569.0);  // two-second steps
  // The 3 seconds fall to 2 because times are kept in two-second steps: 25569 + 2 days + 2/86400.
  EXPECT_DOUBLE_EQ(FileTimeToDateTime({2 * 86400 + 3, 0}, false), 25571.0 + 2.0 / 86400);
  // -1 second rounds down to -2, not toward zero.
  EXPECT_DOUBLE_EQ(FileTimeToDateTime({-1, 0}, false), 25569.0 - 2.0 / 86400);
  const char* oldTz = getenv("TZ");
  const std::string savedTz = oldTz ? oldTz : "";
  // POSIX TZ "UTC-2" means two hours ahead of UTC, so local time adds 2/24 of a day.
  setenv("TZ", "UTC-2", 1);
  tzset();
  EXPECT_DOUBLE_EQ(FileTimeToDateTime({0, 0}, true), 25569.0 + 2.0 / 24);
  // Restores or removes TZ so later tests see the zone they started with.
  oldTz ? setenv("TZ", savedTz.c_str(), 1) : unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace ost
