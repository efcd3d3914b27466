#include "support/TempHome.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace ost::test {

TTempHome::TTempHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/ost-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed: " + pattern);
  root_ = pattern;
  // Open to other users, so a test may check file permissions from an unprivileged child process.
  std::filesystem::permissions(root_, std::filesystem::perms(0755));
  // Held until the destructor; a child process does not inherit it past its exec. The file gets its
  // name only once it is locked, so a sweep never finds it unlocked while this folder lives.
  ownerFd_ = ::open((root_ + "/.owner-new").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (ownerFd_ < 0 || ::flock(ownerFd_, LOCK_EX | LOCK_NB) != 0 ||
      ::rename((root_ + "/.owner-new").c_str(), (root_ + "/.owner").c_str()) != 0)
    throw std::runtime_error("cannot lock the temporary folder: " + root_);
  const std::pair<const char*, std::string> vars[] = {
      {"HOME", Home()},
      {"XDG_CONFIG_HOME", ConfigHome()},
      {"XDG_CONFIG_DIRS", SystemConfig()},
      {"XDG_DATA_HOME", DataHome()},
      {"XDG_DATA_DIRS", SystemData()},
      {"XDG_CACHE_HOME", CacheHome()},
      {"TMPDIR", Temp()},
  };
  for (const auto& [name, value] : vars) {
    const char* old = std::getenv(name);
    saved_.push_back({name, {old != nullptr, old ? old : ""}});
    std::filesystem::create_directories(value);
    setenv(name, value.c_str(), 1);
  }
  // A session bus that is not there: the toolkit and the calendar store find out at once. Without an
  // address the bus library starts a bus for the display in a forked child, which under the
  // sanitizers can hang in that child before it execs and then spins on long after its test; with the
  // developer's own address, tests would talk to the user's real session. Tests that need a bus start
  // one of their own and name it.
  const char* bus = "DBUS_SESSION_BUS_ADDRESS";
  const char* oldBus = std::getenv(bus);
  saved_.push_back({bus, {oldBus != nullptr, oldBus ? oldBus : ""}});
  setenv(bus, ("unix:path=" + root_ + "/no-session-bus").c_str(), 1);
}

TTempHome::~TTempHome() {
  for (const auto& [name, old] : saved_) {
    if (old.first)
      setenv(name.c_str(), old.second.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  // A folder that cannot be removed whole is left to the next test program's sweep; a destructor
  // must not raise.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
  if (ownerFd_ >= 0) ::close(ownerFd_);
}

int SweepStaleTempHomes(const std::string& folder) {
  namespace fs = std::filesystem;
  int removed = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    struct ::stat st {};
    if (name.rfind("ost-test-", 0) != 0 || ::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid())
      continue;
    const int fd = ::open((entry.path() / ".owner").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
      if (age < std::chrono::hours(1)) continue;
    } else {
      const bool ownerGone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      ::close(fd);
      if (!ownerGone) continue;
    }
    // Best effort: what cannot be removed now is tried again by the next sweep.
    std::error_code ignored;
    if (fs::remove_all(entry.path(), ignored) > 0 && !ignored) ++removed;
  }
  return removed;
}

namespace {

// The whole test program runs with temporary HOME and XDG folders; a helper process (see
// HelperProcess.h) stays in those of the test that started it.
class TTempHomeEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("OST_TEST_HELPER")) return;
    const char* tmp = std::getenv("TMPDIR");
    SweepStaleTempHomes(tmp && tmp[0] == '/' ? tmp : "/tmp");
    home_ = std::make_unique<TTempHome>();
  }
  void TearDown() override { home_.reset(); }

 private:
  std::unique_ptr<TTempHome> home_;
};

[[maybe_unused]] testing::Environment* const g_tempHome = testing::AddGlobalTestEnvironment(new TTempHomeEnvironment);

}  // namespace
}  // namespace ost::test
