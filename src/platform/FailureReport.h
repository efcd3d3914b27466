// Failures that cannot travel further up: a destructor, the end of a thread, a clean-up after an
// earlier error, one listener among several, a step whose failure leaves the rest usable. Such a
// failure is reported where it is caught: one line on stderr (the program's log) that names what
// failed and why.
//
// Threads: any thread; a line is written in one piece.
#pragma once

#include <string>

namespace ost {

// "%s: %s": what failed, then why (the same in every language).
inline constexpr const char* SFailureLogLine = "%s: %s";
// The reason of a failure that carries no text.
inline constexpr const char* SUnknownFailure = "Unbekannter Fehler";

// Inside a catch block: the text of the exception being handled (the system's message of an
// Exception, what() of any other std::exception, else SUnknownFailure); SUnknownFailure outside one.
std::string CurrentExceptionText();

// Inside a catch block: writes "What: reason" to stderr in the user's language (What is a German
// text, translated here). Never raises.
void ReportCaughtFailure(const std::string& what) noexcept;

}  // namespace ost
