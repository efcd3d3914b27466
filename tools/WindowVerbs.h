// Verbs of a tool that open a window (and so need the windowing toolkit) run in the tool's window
// program: the same tool's source built with OST_WINDOW_VERBS and linked with the toolkit's
// libraries, "<tool>-window" beside the tool (ost_window_tool in tools/CMakeLists.txt). The tool
// itself links no toolkit, so its other verbs never map the toolkit's libraries; a windowed verb
// hands its whole command line over:
//
//   #if defined(OST_WINDOW_VERBS)
//     if (verb == "edit") return Edit(...);
//   #else
//     if (verb == "edit") return ost::tools::RunWindowVerb("pwttool", argv);
//   #endif
//
// The window program replaces the tool's process (same process id, standard streams, environment and
// arguments), so a caller sees one tool run either way.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ToolText.h"
#include "platform/DynamicLibrary.h"

namespace ost::tools {

// Runs the tool's window program with Argv; answers (status 1, with the message) only when it cannot
// be started.
inline int RunWindowVerb(const char* tool, char** argv) {
  const std::string program = GetProgramFolder() + tool + "-window";
  ::execv(program.c_str(), argv);
  const int error = errno;
  return FailLine(tool, program + ": the window program cannot be started: " + std::strerror(error));
}

}  // namespace ost::tools
