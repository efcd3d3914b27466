// A window's position and size read from what `xdotool getwindowgeometry --shell` prints.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

namespace ost::test {

struct TWindowBox {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// Lines "X=..", "Y=..", "WIDTH=..", "HEIGHT=.."; what is missing stays 0.
inline TWindowBox ParseWindowGeometry(const std::string& shellOutput) {
  TWindowBox box;
  std::istringstream lines(shellOutput);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") box.X = value;
    if (key == "Y") box.Y = value;
    if (key == "WIDTH") box.Width = value;
    if (key == "HEIGHT") box.Height = value;
  }
  return box;
}

}  // namespace ost::test
