#include "support/VirtualDisplay.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ost::test {

TVirtualDisplay::TVirtualDisplay(int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // A test that is stopped (killed at its time limit) takes its server with it, and the server's
    // clients (editors, players) lose their display and end too; nothing runs on after the test.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // -r: no key repeats. xdotool presses and lets go of a key as two requests; on a loaded machine the
    // server's repeat delay can pass between them, and the repeats then go on as further presses
    // (a menu's "Down" taken twice chooses the entry below the one meant).
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
             "-r", nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  // The server writes its display number and a newline once it accepts clients; a server that
  // could not start closes the pipe without a word.
  std::string number;
  char c;
  while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

TVirtualDisplay::~TVirtualDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

TToolRun RunToolOnVirtualDisplay(const std::filesystem::path& folder, const std::string& command, int limitSeconds,
                                 int width, int height) {
  TVirtualDisplay display(width, height);
  if (display.Name().empty()) return {125, "", "Xvfb did not start"};
  return RunTool(folder, "env DISPLAY=" + display.Name() + " " + command, limitSeconds);
}

}  // namespace ost::test
