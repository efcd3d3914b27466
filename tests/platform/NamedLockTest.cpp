/*
 * Tests named locks whose files live in a per-user runtime folder. SetUp makes a fresh folder
 * under /tmp and points XDG_RUNTIME_DIR at it so that lock files land there. The tests check that
 * a holder keeps every other object with the same name from being alone, that long names map to
 * distinct file names, and that the fallback folder under TMPDIR must be private and no link.
 */
#include "platform/NamedLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace ost {
namespace {

namespace fs = std::filesystem;

class NamedLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ost-namedlock-XXXXXX";
    // mkdtemp replaces the X suffix in place, so pattern then holds the created folder's name.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", scratch_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    fs::remove_all(scratch_);
  }
  std::string scratch_;
};

TEST_F(NamedLockTest, HolderKeepsOthersFromBeingAlone) {
  TNamedLock holder("{G}root"), probe("{G}root"), other("{G}elsewhere");
  ASSERT_TRUE(holder.IsOpen());
  EXPECT_TRUE(probe.TryAlone()) << "nobody holds the lock yet";
  probe.Release();
  ASSERT_TRUE(holder.Hold());
  // Holding is per object, not per process: probe is refused even though holder lives in the same
  // process.
  EXPECT_FALSE(probe.TryAlone()) << "a second object of the same process is a second holder";
  EXPECT_TRUE(other.TryAlone()) << "another name is another lock";
  holder.Release();
  EXPECT_TRUE(probe.TryAlone());
}

TEST_F(NamedLockTest, LongNamesFitOneFileNameAndStayDistinct) {
  const std::string a = std::string(300, 'x') + "a", b = std::string(300, 'x') + "b";
  const std::string fileA = GetNamedLockFile(a), fileB = GetNamedLockFile(b);
  // Names longer than a file name allows still map to at most 255 bytes, and distinct names stay
  // distinct.
  EXPECT_LE(fs::path(fileA).filename().string().size(), 255u);
  EXPECT_NE(fileA, fileB);
  // The slash is replaced by an underscore instead of making a sub-folder.
  EXPECT_EQ(GetNamedLockFile("a/b"), scratch_ + "/a_b.lock") << "a delimiter never makes a sub-folder";
}

TEST_F(NamedLockTest, FallbackRuntimeFolderMustBePrivate) {
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", scratch_.c_str(), 1);
  const std::string expected = scratch_ + "/ost-runtime-" + std::to_string(::getuid());
  EXPECT_EQ(GetUserRuntimeDir(), expected);
  struct stat st {};
  ASSERT_EQ(::stat(expected.c_str(), &st), 0);
  // Only the owner's bits may be set; the folder is created with mode 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(expected.c_str(), 0777);
  EXPECT_EQ(GetUserRuntimeDir(), "") << "a folder open to others is refused";
  fs::remove(expected);
  // A symbolic link is refused even though its target exists and is the scratch folder.
  fs::create_directory_symlink(scratch_, expected);
  EXPECT_EQ(GetUserRuntimeDir(), "") << "a link is refused";
}

}  // namespace
}  // namespace ost
