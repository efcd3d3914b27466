/*
 * Starts this test program afresh as a helper that runs one test, passing its role and arguments
 * through environment variables. StartHelper forks and execs; IsHelper and HelperArgument read
 * those variables in the child. StartHelperWhenReady pairs with SayHelperReady over a pipe whose
 * descriptor number is passed as the argument "Ready", and WaitForHelper collects the wait status.
 */
#include "support/HelperProcess.h"

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace ost::test {

namespace {

constexpr const char* kRoleVariable = "OST_TEST_HELPER";
constexpr const char* kArgumentPrefix = "OST_TEST_HELPER_";

}  // namespace

pid_t StartHelper(const std::string& test, const std::map<std::string, std::string>& arguments) {
  // Everything the child needs is made before the fork: between fork and exec it only calls execve.
  std::vector<std::string> strings = {"/proc/self/exe", "--gtest_filter=" + test, "--gtest_brief=1"};
  // The first argumentCount strings become argv; every later one becomes the environment.
  const std::size_t argumentCount = strings.size();
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    // kArgumentPrefix begins with kRoleVariable, so this test also drops any argument variables
    // the starting process had, and a helper never inherits its starter's arguments.
    if (variable.rfind(kRoleVariable, 0) != 0) strings.push_back(variable);
  }
  strings.push_back(std::string(kRoleVariable) + "=" + test);
  for (const auto& [name, value] : arguments) strings.push_back(kArgumentPrefix + name + "=" + value);

  std::vector<char*> argv, envp;
  for (std::size_t i = 0; i < strings.size(); ++i) (i < argumentCount ? argv : envp).push_back(strings[i].data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

bool IsHelper(const char* test) {
  const char* role = std::getenv(kRoleVariable);
  return role != nullptr && std::string(role) == test;
}

std::string HelperArgument(const std::string& name) {
  const char* value = std::getenv((kArgumentPrefix + name).c_str());
  return value ? value : "";
}

pid_t StartHelperWhenReady(const std::string& test, std::map<std::string, std::string> arguments, int& status) {
  status = -1;
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  // The descriptor number is passed as text: if the pipe's ends were 5 and 6, the helper reads
  // OST_TEST_HELPER_Ready=6.
  arguments["Ready"] = std::to_string(ready[1]);
  const pid_t pid = StartHelper(test, arguments);
  // Only the helper keeps the writing end: a helper that ends without a word ends the read.
  ::close(ready[1]);
  char c = 0;
  ssize_t n = 0;
  // A read of 0 bytes means the helper ended, or never started, without writing.
  while ((n = ::read(ready[0], &c, 1)) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  if (pid > 0 && n == 1) return pid;
  status = WaitForHelper(pid);
  return -1;
}

void SayHelperReady() {
  const std::string ready = HelperArgument("Ready");
  // Exit status 3 tells the starter that the ready byte could not be sent.
  if (ready.empty() || ::write(std::stoi(ready), "r", 1) != 1) ::_exit(3);
}

int WaitForHelper(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) != pid) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace ost::test
