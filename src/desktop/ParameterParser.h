// The command line: a splitter that turns a command text into arguments (blanks separate, double
// quotes or apostrophes enclose an argument with blanks), and the switches of the program: "-" or
// "/" and one letter, compared without regard to case, with the value glued on ("-t/home/u/a.pwt",
// "/T..." is the same switch).
//
// The program's own first argument is never read as a switch: on this system it is an absolute
// path, and "/tmp/..." would otherwise be the switch "t". A switch that takes a value ("p", "t", "l")
// standing alone takes the next argument as its value ("-p" "/home/u/my list.qvs"), and that
// argument is not read as a switch either.
//
// Threads: a parser is read-only once made; the process's parser is set at start-up
// (SetProcessArguments, or made on first use from /proc/self/cmdline) before other threads ask it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ost {

inline constexpr std::string_view kSwitchChars = "-/";
inline constexpr std::string_view kQuoteChars = "\"'";
// The switches that carry a value.
inline constexpr std::string_view kValueSwitches = "ptl";

class TParameterParser {
 public:
  // A parser of a given command text (Explicit), its arguments split as below.
  explicit TParameterParser(std::string_view commandLine);
  // A parser of arguments the system already separated (the process's own).
  explicit TParameterParser(std::vector<std::string> arguments);

  // Splits Text like a command line:
  // 1. While the rest holds a quote character followed later by the same one: if text stands
  //    before the first quote character, the rest up to the first blank becomes an argument (the
  //    quote handling ends when that takes nothing away); otherwise the text up to the same quote
  //    character again becomes an argument, and a blank after it is skipped. A quote character at
  //    the start without a partner of its own kind counts as text.
  // 2. Each blank of the rest ends an argument (several blanks give empty arguments); what is left
  //    at the end is the last one.
  // Every argument is trimmed of blanks.
  static std::vector<std::string> Split(std::string_view text);

  // Some argument after the first starts with a switch character followed by Letter (a-z without
  // regard to case). Only looked for when there are at least two arguments; the value of a value
  // switch that stands alone is no switch.
  bool HasSwitch(char letter) const;
  // The first such argument, whole; empty when there is none.
  std::string SwitchArgument(char letter) const;
  // That argument without its first two characters, or, for a value switch that stands alone, the
  // argument after it.
  std::string SwitchValue(char letter) const;
  // "--help" is among the arguments after the first.
  bool WantsHelp() const;

  const std::vector<std::string>& Arguments() const { return arguments_; }
  const std::string& CommandLine() const { return commandLine_; }
  bool Explicit() const { return explicit_; }

 private:
  const std::string* FindSwitch(char letter, std::size_t* index = nullptr) const;
  // Whether Index is the value of the value switch before it.
  bool IsSeparateValue(std::size_t index) const;

  std::vector<std::string> arguments_;
  std::string commandLine_;
  bool explicit_;
};

// The program's switches as "--help" prints them.
std::string ProgramHelpText(const std::string& programName);

// The first argument of Text split as above (the program of a stored command); empty when none.
std::string FirstArgument(std::string_view text);

// The parser of the process's command line, made on first use from /proc/self/cmdline.
const TParameterParser& GetParameterParser();
// Replaces the process's parser (the program's main, and tests).
void SetProcessArguments(std::vector<std::string> arguments);

}  // namespace ost
