// Runs the built pkgtool the way the build uses it: a package appended to a copy of a real program,
// which must still run, and whose package lists and extracts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "persistence/Packager.h"

#ifdef OST_PKGTOOL

namespace ost {
namespace {

namespace fs = std::filesystem;

struct TRun {
  int status = -1;
  std::string out, err;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TPkgToolTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pkgtool-" + CreateGUID().ToString());
    fs::create_directories(dir / "sub");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs Command in the test folder with stdout and stderr captured.
  TRun Run(const std::string& command) {
    const std::string line = "cd '" + dir.string() + "' && " + command + " >out.txt 2>err.txt";
    TRun r;
    const int raw = std::system(line.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadText(dir / "out.txt");
    r.err = ReadText(dir / "err.txt");
    return r;
  }
  TRun Tool(const std::string& args) { return Run(std::string("'") + OST_PKGTOOL + "' " + args); }
  void Write(const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
};

TEST_F(TPkgToolTest, AppendedProgramStillRunsAndItsPackageReadsBack) {
  fs::copy_file("/bin/true", dir / "prog");
  const auto hostSize = fs::file_size(dir / "prog");
  Write("a.txt", "0123456789");
  Write("sub/b.bin", std::string(70000, 'b'));
  ASSERT_EQ(Tool("append prog a.txt sub/b.bin").status, 0);
  EXPECT_GT(fs::file_size(dir / "prog"), hostSize + 70010);
  EXPECT_EQ(Run("./prog").status, 0) << "the program runs with its package";

  const TRun list = Tool("list prog");
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "a.txt\t10\nsub/b.bin\t70000\n");
  ASSERT_EQ(Tool("extract prog SUB/B.BIN copy.bin").status, 0);
  EXPECT_EQ(ReadText(dir / "copy.bin"), std::string(70000, 'b'));

  TPackager packager;
  ASSERT_TRUE(packager.OpenAppendedPackage((dir / "prog").string()));
  EXPECT_EQ(packager.PackageStart(), static_cast<std::int64_t>(hostSize));
}

TEST_F(TPkgToolTest, CreateListsAndExtracts) {
  Write("a.txt", "0123456789");
  ASSERT_EQ(Tool("create p.pkg a.txt").status, 0);
  EXPECT_EQ(fs::file_size(dir / "p.pkg"), 125u);
  EXPECT_EQ(Tool("list p.pkg").out, "a.txt\t10\n");
  ASSERT_EQ(Tool("extract p.pkg a.txt out.bin").status, 0);
  EXPECT_EQ(ReadText(dir / "out.bin"), "0123456789");
}

// Every failure exits with 1 and one line on stderr, and leaves the files as they were.
TEST_F(TPkgToolTest, FailuresReportOneLineAndChangeNothing) {
  fs::copy_file("/bin/true", dir / "prog");
  const std::string before = ReadText(dir / "prog");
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
    const TRun r = Tool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(ReadText(dir / "prog"), before);
  EXPECT_FALSE(fs::exists(dir / "p.pkg"));
  EXPECT_FALSE(fs::exists(dir / "out"));
  // Only the test's own files remain: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 5)
      << "prog, a.txt, sub, out.txt and err.txt";
}

}  // namespace
}  // namespace ost

#endif
