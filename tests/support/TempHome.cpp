#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

namespace {

// The whole test program runs with temporary HOME and XDG folders; a helper process (see
// HelperProcess.h) stays in those of the test that started it.
class TTempHomeEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (!std::getenv("OST_TEST_HELPER")) home_ = std::make_unique<TTempHome>();
  }
  void TearDown() override { home_.reset(); }

 private:
  std::unique_ptr<TTempHome> home_;
};

[[maybe_unused]] testing::Environment* const g_tempHome = testing::AddGlobalTestEnvironment(new TTempHomeEnvironment);

}  // namespace
}  // namespace ost::test
