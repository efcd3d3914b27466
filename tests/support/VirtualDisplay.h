// A private X server (Xvfb) for one test, on a display number the server picks itself
// (-displayfd), so that tests running at the same time never meet. Name() is empty when Xvfb is
// not installed or did not start; the destructor ends the server.
#pragma once

#include <sys/types.h>

#include <string>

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

}  // namespace ost::test
