/*
 * Tests the temporary-folder service: how it forms folder and lock names, how it creates unique
 * and managed folders, and how it deletes managed folders. It also covers how instances in two
 * processes share one managed root. Each test gets its own scratch folder holding the temporary
 * root and a private runtime folder named by XDG_RUNTIME_DIR, and TearDown removes it all. The
 * last test starts a second process of this test binary, which runs only as the helper, and the
 * two step each other through one pipe in each direction.
 */
#include "persistence/TempDirImp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/HelperProcess.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// A scratch folder as the temporary root and as the runtime folder of the lock files, so the test
// neither sees nor disturbs other runs.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ost-tempdir-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    root_ = scratch_ + "/root/";
    fs::create_directories(root_);
    // The runtime folder gets mode 0700, as runtime folders are expected to be private to their
    // user.
    fs::create_directories(scratch_ + "/run");
    ::chmod((scratch_ + "/run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (scratch_ + "/run").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  // The managed root: the temporary root, then Norvik_Managed- and the user id, with a trailing
  // delimiter.
  std::string Managed() { return root_ + "Norvik_Managed-" + std::to_string(::getuid()) + "/"; }
  static void Touch(const std::string& file) { std::ofstream(file) << "x"; }

  std::string scratch_;
  std::string root_;
};

TEST_F(TempDirTest, GetTempDirJoinsRootAndSubDir) {
  struct Case {
    const char* root;
    const char* subDir;
    const char* expected;
    const char* why;
  } cases[] = {
      {"", "", "", "no root and no sub-folder give the empty string"},
      {"", "a", "a/", "no root leaves the bare sub-folder"},
      {"/r", "", "/r/", "the root alone gets its delimiter"},
      {"/r/", "a/b", "/r/a/b/", "a sub-folder below the root ends with a delimiter"},
  };
  // Each case uses a fresh service; keep holds its reference so it is released at the end of the
  // iteration.
  for (const Case& c : cases) {
    TTempDir* service = New<TTempDir>(false, c.root);
    Ref<ITempDir> keep(service);
    std::string dir;
    service->GetTempDir(c.subDir, false, dir);
    EXPECT_EQ(dir, c.expected) << c.why;
  }
}

TEST_F(TempDirTest, MutexNameHasNoDelimitersAndAtMost260Characters) {
  // Both '/' and ':' are dropped: "/x:y/z" leaves "xyz".
  Ref<ITempDir> a(New<TTempDir>(false, "/x:y/z"));
  EXPECT_EQ(static_cast<TTempDir*>(a.get())->GetMutexName(), std::string(kTempMutexGuid) + "xyz");
  // 38 GUID characters + 262 of the root: the first 259 and the very last survive.
  const std::string longRoot = "/" + std::string(261, 'a') + "b";
  // With its '/' dropped the root has 262 characters; 38 + 262 = 300 exceeds 260 by 40, which come
  // out of the 'a's: 261 - 40 = 221.
  Ref<ITempDir> b(New<TTempDir>(false, longRoot));
  const std::string name = static_cast<TTempDir*>(b.get())->GetMutexName();
  EXPECT_EQ(name.size(), 260u);
  EXPECT_EQ(name, std::string(kTempMutexGuid) + std::string(221, 'a') + "b");
}

TEST_F(TempDirTest, UniqueFolderIsNewAndCreated) {
  Ref<ITempDir> service(New<TTempDir>(false, root_));
  std::string first, second;
  // Two calls with the same prefix must give different folders, each under root_ + "u".
  service->CreateUniqueTempDir("u", true, first);
  service->CreateUniqueTempDir("u", true, second);
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::is_directory(first));
  EXPECT_EQ(first.back(), '/');
  EXPECT_EQ(first.rfind(root_ + "u", 0), 0u);
}

TEST_F(TempDirTest, ManagedFolderDeletedWithContentsUnlessKept) {
  Ref<ITempDir> service(New<TTempDir>(false, root_));
  auto* imp = static_cast<TTempDir*>(service.get());
  std::string kept, dropped;
  {
    Ref<IManagedDir> keep, drop;
    // The first argument decides whether the folder stays after its last reference: keep is made
    // with true, drop with false.
    imp->CreateManagedTempDir(true, "k", true, keep);
    imp->CreateManagedTempDir(false, "d", true, drop);
    keep->GetPath(kept);
    drop->GetPath(dropped);
    EXPECT_EQ(dropped.rfind(Managed() + "d", 0), 0u);
    // A sub-folder with a read-only file checks that deletion is recursive and is not stopped by
    // file permissions.
    fs::create_directories(dropped + "sub");
    Touch(dropped + "sub/readonly");
    ::chmod((dropped + "sub/readonly").c_str(), 0444);
  }
  EXPECT_TRUE(fs::is_directory(kept));
  EXPECT_FALSE(fs::exists(dropped));
  struct stat st {};
  ASSERT_EQ(::stat(Managed().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "the managed root is private to the user";
}

TEST_F(TempDirTest, DeletingDoesNotFollowLinksOutOfTheFolder) {
  const std::string outside = scratch_ + "/outside/";
  fs::create_directories(outside);
  Touch(outside + "precious");
  Ref<ITempDir> service(New<TTempDir>(false, root_));
  {
    Ref<IManagedDir> dir;
    static_cast<TTempDir*>(service.get())->CreateManagedTempDir(false, "l", true, dir);
    std::string path;
    dir->GetPath(path);
    // Links to a folder and a file outside; deleting the managed folder must not reach what they
    // point to.
    fs::create_directory_symlink(outside, path + "linkdir");
    fs::create_symlink(outside + "precious", path + "linkfile");
  }
  EXPECT_TRUE(fs::exists(outside + "precious"));
  // A managed root replaced by a link is not emptied either.
  fs::remove_all(Managed());
  // Managed() ends in '/', so parent_path() yields the managed root itself, which becomes a link
  // to outside.
  fs::create_directory_symlink(outside, fs::path(Managed()).parent_path());
  service = nullptr;
  // The previous service is released first, so this one starts alone on the linked root and must
  // not empty through the link.
  Ref<ITempDir> again(New<TTempDir>(false, root_));
  EXPECT_TRUE(fs::exists(outside + "precious"));
}

TEST_F(TempDirTest, NoTempRootLeavesFolderUnderCurrentDirectoryAlone) {
  const fs::path before = fs::current_path();
  // With the working folder in scratch_, an empty root would make the managed root a relative path
  // resolving here.
  fs::current_path(scratch_);
  const std::string relative = "Norvik_Managed-" + std::to_string(::getuid()) + "/stale";
  fs::create_directories(relative);
  Touch(relative + "/file");
  {
    Ref<ITempDir> service(New<TTempDir>(false, ""));
  }
  EXPECT_TRUE(fs::exists(relative + "/file"));
  fs::current_path(before);
}

// The second instance of the test below, a program of its own: starts on the managed root while the
// first runs, finds the first's folder still there, says so on ToParent and ends when ToChild says.
TEST(TempDirHelper, SecondInstance) {
  // Runs only when started through test::StartHelper; in a normal run it is skipped.
  if (!test::IsHelper("TempDirHelper.SecondInstance")) GTEST_SKIP() << test::kOnlyAsHelper;
  {
    Ref<ITempDir> second(New<TTempDir>(false, test::HelperArgument("Root")));
    EXPECT_TRUE(fs::exists(test::HelperArgument("Managed") + "inuse"));
    char go = 0;
    // Signals the parent only after its own service exists and has seen inuse.
    ASSERT_EQ(::write(std::stoi(test::HelperArgument("ToParent")), "r", 1), 1);
    // Waits for the parent's go; the closing brace then releases this, the last instance.
    ASSERT_EQ(::read(std::stoi(test::HelperArgument("ToChild")), &go, 1), 1);
  }
}

// Two processes share the managed root: the first instance empties it at start, a second leaves it
// alone at start and at its end while the first runs, and the last to end empties it.
TEST_F(TempDirTest, OnlyFirstAndLastInstanceEmptyTheManagedRoot) {
  fs::create_directories(Managed() + "crashed");
  // Held through a unique_ptr so the first instance can be released at a chosen point with reset.
  auto first = std::make_unique<Ref<ITempDir>>(New<TTempDir>(false, root_));
  EXPECT_FALSE(fs::exists(Managed() + "crashed")) << "the first instance empties the root";
  EXPECT_TRUE(fs::is_directory(Managed()));
  // inuse stands for a running instance's work and must survive until the last instance ends.
  fs::create_directories(Managed() + "inuse");

  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t child = test::StartHelper("TempDirHelper.SecondInstance", {{"Root", root_},
                                                                         {"Managed", Managed()},
                                                                         {"ToParent", std::to_string(toParent[1])},
                                                                         {"ToChild", std::to_string(toChild[0])}});
  ASSERT_GT(child, 0);
  ::close(toParent[1]);
  ::close(toChild[0]);
  // The parent's unused pipe ends are closed, so if the child exits early this read returns 0
  // instead of blocking.
  char ready = 0;
  ASSERT_EQ(::read(toParent[0], &ready, 1), 1) << "the second instance ended at its start";
  // The first instance ends while the second still runs.
  first.reset();
  EXPECT_TRUE(fs::exists(Managed() + "inuse")) << "the second instance still runs";
  ASSERT_EQ(::write(toChild[1], "g", 1), 1);
  // The child ends after 'g' as the last instance.
  const int status = test::WaitForHelper(child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the second instance emptied the root at its start";
  EXPECT_FALSE(fs::exists(Managed() + "inuse")) << "the last instance empties the root";
  for (int fd : {toParent[0], toChild[1]}) ::close(fd);
}

}  // namespace
}  // namespace ost
