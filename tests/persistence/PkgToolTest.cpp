// Runs the built pkgtool the way the build uses it: a package appended to a copy of a real program,
// which must still run, and whose package lists and extracts; and on the special files a user may
// hand it, which it refuses with a message saying why, changing nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "persistence/Packager.h"
#include "support/DocumentMutants.h"
#include "support/ToolRun.h"

#ifdef OST_PKGTOOL

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::TToolRun;

struct TPkgToolTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pkgtool-" + CreateGUID().ToString());
    fs::create_directories(dir / "sub");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs Command in the test folder with stdout and stderr captured.
  TToolRun Run(const std::string& command) { return test::RunTool(dir, command); }
  TToolRun Tool(const std::string& args) { return Run(std::string("'") + OST_PKGTOOL + "' " + args); }
  void Write(const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
};

// The words of a package at Start that give its structure, found by walking its layout: the
// header's count and size, each chunk's size, and in each item chunk its sub-chunk's length and the
// byte counts of the class name and the item's name (which may only grow: a shorter name is another
// name, not damage). Offsets and sizes of items are not among them: another offset inside the
// package is another file's bytes, which no loader can tell from the right ones.
std::vector<test::TMutableWord> PackageWords(const test::TDocument& bytes, std::size_t start, std::size_t end) {
  std::vector<test::TMutableWord> words = {{start + 16}, {start + 24}};
  for (std::size_t pos = start + 32; pos + 12 <= end;) {
    const std::int32_t id = test::WordAt(bytes, pos + 4), size = test::WordAt(bytes, pos + 8);
    words.push_back({pos + 8});
    if (id == kPackageItemChunkID) {
      const std::size_t className = pos + 12;
      const std::size_t sub = className + 4 + static_cast<std::size_t>(test::WordAt(bytes, className));
      words.push_back({className, true});
      words.push_back({sub});
      words.push_back({sub + 4 + 16, true});
    }
    EXPECT_GE(size, 12);
    pos += static_cast<std::size_t>(size);
  }
  return words;
}

// Packages the tool made, on their own and appended to a host, mutated: the tool lists a mutant only
// when it is the package as written, and refuses every other one with a line naming the file.
TEST_F(TPkgToolTest, MutantsOfItsOwnPackagesAreWholeOrRefused) {
  Write("a.txt", "0123456789");
  Write("sub/b.bin", std::string(300, 'b'));
  Write("leer", "");
  Write("host", "HOSTDATA");
  ASSERT_EQ(Tool("create p.pkg a.txt sub/b.bin leer").Status, 0);
  ASSERT_EQ(Tool("append host a.txt leer").Status, 0);
  const std::string own = test::ReadFileText(dir / "p.pkg"), hosted = test::ReadFileText(dir / "host");
  const test::TDocument package(own.begin(), own.end()), appended(hosted.begin(), hosted.end());

  std::vector<test::TMutableWord> appendedWords = PackageWords(appended, 8, appended.size() - 20);
  appendedWords.push_back({appended.size() - 16});  // the trailer's package start
  appendedWords.push_back({appended.size() - 8});   // and its window size
  struct TDocumentCase {
    const char* what;
    test::TDocument bytes;
    std::vector<test::TMutableWord> words;
  } const documents[] = {
      {"package", package, PackageWords(package, 0, package.size())},
      {"appended package", appended, appendedWords},
  };
  const std::string file = (dir / "mutant").string();
  const auto put = [&](const test::TDocument& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  // As the tool opens a file: the appended package when there is a trailer, else a package file.
  const auto loads = [&](const test::TDocument& bytes) {
    put(bytes);
    TPackager packager;
    return (packager.HasAppendedPackage(file) && packager.OpenAppendedPackage(file)) || packager.OpenPackageFile(file);
  };
  const auto list = [&](const test::TDocument& bytes, std::string& name) {
    put(bytes);
    name = "mutant";
    return Tool("list mutant");
  };
  std::size_t count = 0;
  for (const TDocumentCase& d : documents) {
    SCOPED_TRACE(d.what);
    ASSERT_TRUE(loads(d.bytes));
    const std::vector<test::TMutant> mutants = test::MakeDocumentMutants(d.bytes, d.words, 400, 7);
    count += mutants.size();
    test::CheckMutants(mutants, d.bytes, loads, list, "pkgtool: ", 50);
  }
  EXPECT_GE(count, 1000u);
}

TEST_F(TPkgToolTest, AppendedProgramStillRunsAndItsPackageReadsBack) {
  fs::copy_file("/bin/true", dir / "prog");
  const auto hostSize = fs::file_size(dir / "prog");
  Write("a.txt", "0123456789");
  Write("sub/b.bin", std::string(70000, 'b'));
  ASSERT_EQ(Tool("append prog a.txt sub/b.bin").Status, 0);
  EXPECT_GT(fs::file_size(dir / "prog"), hostSize + 70010);
  EXPECT_EQ(Run("./prog").Status, 0) << "the program runs with its package";

  const TToolRun list = Tool("list prog");
  EXPECT_EQ(list.Status, 0);
  EXPECT_EQ(list.Out, "a.txt\t10\nsub/b.bin\t70000\n");
  ASSERT_EQ(Tool("extract prog SUB/B.BIN copy.bin").Status, 0);
  EXPECT_EQ(test::ReadFileText(dir / "copy.bin"), std::string(70000, 'b'));

  TPackager packager;
  ASSERT_TRUE(packager.OpenAppendedPackage((dir / "prog").string()));
  EXPECT_EQ(packager.PackageStart(), static_cast<std::int64_t>(hostSize));
}

TEST_F(TPkgToolTest, CreateListsAndExtracts) {
  Write("a.txt", "0123456789");
  ASSERT_EQ(Tool("create p.pkg a.txt").Status, 0);
  EXPECT_EQ(fs::file_size(dir / "p.pkg"), 125u);
  EXPECT_EQ(Tool("list p.pkg").Out, "a.txt\t10\n");
  ASSERT_EQ(Tool("extract p.pkg a.txt out.bin").Status, 0);
  EXPECT_EQ(test::ReadFileText(dir / "out.bin"), "0123456789");
}

// Every failure exits with 1 and one line on stderr, and leaves the files as they were.
TEST_F(TPkgToolTest, FailuresReportOneLineAndChangeNothing) {
  fs::copy_file("/bin/true", dir / "prog");
  const std::string before = test::ReadFileText(dir / "prog");
  Write("a.txt", "x");
  const char* commands[] = {
      "append prog a.txt missing.txt",
      "append missing-host a.txt",
      "create p.pkg a.txt missing.txt",
      "list prog",
      "list missing",
      "extract prog a.txt out",
      "",
      "frobnicate x",
      "list",
      "extract p.pkg a.txt",
  };
  for (const char* args : commands) {
    SCOPED_TRACE(args);
    const TToolRun r = Tool(args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(r.Out, "");
  }
  EXPECT_EQ(test::ReadFileText(dir / "prog"), before);
  EXPECT_FALSE(fs::exists(dir / "p.pkg"));
  EXPECT_FALSE(fs::exists(dir / "out"));
  // Only the test's own files remain: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << "prog, a.txt and sub";
}

// Special inputs and outputs. Inputs must be regular files: a FIFO or a device is refused before it
// is read (reading either could block for ever or never end). Outputs are written through a link to
// the file it names and keep that file's permissions; a folder, FIFO or device node (also behind a
// link) and the package being read (also under another name) are refused. A refusal names the file
// and says why, and changes nothing in the folder; no temporary file is left behind.
TEST_F(TPkgToolTest, SpecialInputsAndOutputsAreRefusedOrWrittenThroughAndSayWhy) {
  const struct {
    const char* What;
    const char* Args;
    int Status;
    const char* Err;
    const char* Changed = nullptr;  // the file a successful run writes: its snapshot after the run
    const char* ChangedTo = nullptr;
  } rows[] = {
      {"a FIFO as the package", "list fifo", 1, "pkgtool: fifo: not a regular file\n"},
      {"a FIFO as a file to add", "create new.pkg fifo", 1, "pkgtool: fifo: cannot add: not a regular file\n"},
      {"a device as a file to add", "create new.pkg /dev/zero", 1,
       "pkgtool: /dev/zero: cannot add: not a regular file\n"},
      {"a FIFO as the host", "append fifo a.txt", 1, "pkgtool: fifo: not a regular file\n"},
      {"a folder as the package", "list dir", 1, "pkgtool: dir: is a directory\n"},
      {"a missing package", "list missing.pkg", 1, "pkgtool: missing.pkg: no such file\n"},
      {"a file that is no package", "list a.txt", 1, "pkgtool: a.txt: not a package\n"},
      {"a header counting 2^31 chunks", "list count.pkg", 1,
       "pkgtool: count.pkg: damaged: the header counts 2147483648 chunks\n"},
      {"a host whose trailer points beyond its end", "list host", 1,
       "pkgtool: host: damaged: its trailer points outside the file\n"},
      {"a link to a device as the output", "extract p.pkg a.txt null-link", 1,
       "pkgtool: null-link: cannot write: not a regular file\n"},
      {"a FIFO as the output", "extract p.pkg a.txt fifo", 1, "pkgtool: fifo: cannot write: not a regular file\n"},
      {"a folder as the output", "extract p.pkg a.txt dir", 1, "pkgtool: dir: cannot write: is a directory\n"},
      {"a folder as the package to create", "create dir a.txt", 1, "pkgtool: dir: cannot write: is a directory\n"},
      {"the package as the output", "extract p.pkg a.txt p.pkg", 1,
       "pkgtool: p.pkg: cannot write: it is the package being read\n"},
      {"the package through a link as the output", "extract p.pkg a.txt p-link", 1,
       "pkgtool: p-link: cannot write: it is the package being read\n"},
      {"the package to create as a file to add", "create p.pkg a.txt p.pkg", 1,
       "pkgtool: p.pkg: cannot add: it is the file being written\n"},
      {"a link to a 0600 file as the output", "extract p.pkg a.txt secret-link", 0, "", "secret",
       "file 0600 0123456789"},
  };
  const std::string package = [] {
    TMemoryStream bytes;
    TPackager packager;
    packager.CreatePackage(&bytes);
    TMemoryStream content;
    content.WriteBuffer("0123456789", 10);
    packager.AddStream(content, New<TPackageFileListItem>("a.txt"));
    packager.Close();
    return std::string(static_cast<const char*>(bytes.GetMemory()), static_cast<std::size_t>(bytes.GetSize()));
  }();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    fs::remove_all(dir);
    fs::create_directories(dir / "dir");
    Write("a.txt", "0123456789");
    Write("p.pkg", package);
    std::string count = package;
    count.replace(16, 4, "\x00\x00\x00\x80", 4);  // the header's chunk count, little-endian
    Write("count.pkg", count);
    // A host of 4 bytes whose trailer ("EPKG", package start, window size) puts the package at 4096.
    Write("host", std::string("host") + "EPKG" + std::string("\x00\x10\0\0\0\0\0\0", 8) +
                      std::string("\x2C\0\0\0\0\0\0\0", 8));
    Write("secret", "old");
    fs::permissions(dir / "secret", fs::perms(0600));
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink("secret", dir / "secret-link");
    fs::create_symlink("p.pkg", dir / "p-link");
    fs::create_symlink("/dev/null", dir / "null-link");
    auto expected = test::SnapshotFolder(dir);
    if (row.Changed) expected[row.Changed] = row.ChangedTo;

    const TToolRun r = Tool(row.Args);
    EXPECT_EQ(r.Status, row.Status);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, row.Err);
    EXPECT_EQ(test::SnapshotFolder(dir), expected);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
}

}  // namespace
}  // namespace ost

#endif
