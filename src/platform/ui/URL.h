// Web addresses the program's windows open with the desktop's default handler (the link labels of
// the about and the language dialog). Only http and https addresses are opened, so that a link can
// never start a program or open a local file.
//
// Threads: main thread (OpenAddress); IsOpenableAddress anywhere.
#pragma once

#include <string>

namespace ost {

// True for an http or https address (any letter case) with a host and without blanks or control
// characters.
bool IsOpenableAddress(const std::string& address);
// Opens Address with the desktop's default handler; False when it is refused or the desktop fails.
bool OpenAddress(const std::string& address);

}  // namespace ost
