// A private X server (Xvfb) for one test, on a display number the server picks itself
// (-displayfd), so that tests running at the same time never meet. Name() is empty when Xvfb is
// not installed or did not start; the destructor ends the server.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "support/ToolRun.h"

namespace ost::test {

class TVirtualDisplay {
 public:
  // Width x Height at 24 bits. The server does not reset when its last client goes, so a client
  // that connects meanwhile is not refused.
  explicit TVirtualDisplay(int width = 64, int height = 48);
  ~TVirtualDisplay();
  TVirtualDisplay(const TVirtualDisplay&) = delete;
  TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

  // ":N", or empty.
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// RunTool with DISPLAY naming a private X server of Width x Height that lives for the run. (A
// display number chosen by looking for a free one, as "xvfb-run -a" does, can be taken by a test
// starting at the same moment: both then draw on one server, and the first to end takes it away
// from the other.) Status 125 with a word on Err when no server could be started.
TToolRun RunToolOnVirtualDisplay(const std::filesystem::path& folder, const std::string& command, int limitSeconds,
                                 int width = 1280, int height = 1024);

}  // namespace ost::test
