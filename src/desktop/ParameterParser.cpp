/*
 * Splits command texts into arguments, finds the program's one-letter switches and their values,
 * checks a whole command line against the switches the program knows, and builds the help text.
 * The process's own parser lives in one mutex-guarded slot. GetParameterParser makes it from
 * /proc/self/cmdline on first use, unless SetProcessArguments put one there first. Every switch
 * search starts at the second argument, and IsSeparateValue decides which arguments are values
 * that follow a lone value switch.
 */
#include "desktop/ParameterParser.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "platform/Localizer.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

// The rest holds a quote character followed later by the same character.
bool HoldsQuotePair(std::string_view rest) {
  // Each quote kind is checked on its own, so a double quote and an apostrophe never pair with
  // each other.
  for (const char q : kQuoteChars) {
    const std::size_t first = rest.find(q);
    if (first != std::string_view::npos && rest.find(q, first + 1) != std::string_view::npos) return true;
  }
  return false;
}

std::string TrimBlanks(std::string_view text) {
  // Only spaces are trimmed; tabs stay.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Case is changed for ASCII letters only, whatever the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<std::string> ReadProcessArguments() {
  // The file holds each argument ended by a NUL byte. The last NUL ends the loop without an empty
  // extra argument, and an unreadable file gives no arguments.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

struct TProcessParser {
  std::mutex Lock;
  std::unique_ptr<TParameterParser> Parser;
};

TProcessParser& ProcessParser() {
  // A function-local static, so the mutex and the slot exist before their first use from any
  // thread.
  static TProcessParser parser;
  return parser;
}

}  // namespace

TParameterParser::TParameterParser(std::string_view commandLine)
    : arguments_(Split(commandLine)), commandLine_(commandLine), explicit_(true) {}

TParameterParser::TParameterParser(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), explicit_(false) {
  // The command text is rebuilt by joining the arguments with single blanks and no quotes. An
  // argument containing blanks therefore cannot be recovered from it by Split.
  for (const std::string& argument : arguments_) {
    if (!commandLine_.empty()) commandLine_ += ' ';
    commandLine_ += argument;
  }
}

std::vector<std::string> TParameterParser::Split(std::string_view text) {
  std::vector<std::string> arguments;
  std::string_view rest = text;
  // For `"a b" c`, the quote is at 0 and its partner at 4, which gives `a b`. The blank after it
  // is skipped, and the rest `c` no longer holds a pair, so the blank loop below takes it.
  while (!rest.empty() && HoldsQuotePair(rest)) {
    const std::size_t quoteAt = rest.find_first_of(kQuoteChars);
    // A partner is sought only when the rest starts with a quote. For `x "a b"` the quote sits at
    // 2, so `x` is taken up to the blank, and the next pass handles `"a b"`.
    const std::size_t closing = quoteAt == 0 ? rest.find(rest[0], 1) : std::string_view::npos;
    if (closing == std::string_view::npos) {
      // Text before the quote (or a quote without partner): an argument up to the first blank.
      const std::size_t blank = rest.find(' ');
      // With no blank left, an empty argument is added and the loop ends, leaving the whole rest
      // to the tail below: `x"a"` gives an empty argument and then `x"a"`.
      arguments.push_back(std::string(rest.substr(0, blank == std::string_view::npos ? 0 : blank)));
      if (blank == std::string_view::npos) break;  // the rest did not get shorter
      rest.remove_prefix(blank + 1);
      continue;
    }
    arguments.push_back(std::string(rest.substr(1, closing - 1)));
    rest.remove_prefix(closing + 1);
    if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  }
  // Every blank ends an argument, so `a  b` gives `a`, an empty argument and `b`.
  for (std::size_t blank; (blank = rest.find(' ')) != std::string_view::npos;) {
    arguments.push_back(std::string(rest.substr(0, blank)));
    rest.remove_prefix(blank + 1);
  }
  if (!rest.empty()) arguments.push_back(std::string(rest));
  // Trimming keeps the empty arguments from doubled blanks as empty strings.
  for (std::string& argument : arguments) argument = TrimBlanks(argument);
  return arguments;
}

bool TParameterParser::IsSeparateValue(std::size_t index) const {
  // Index 0 is the program, and index 1 follows only the program, so neither can be a value.
  if (index < 2) return false;
  const std::string& before = arguments_[index - 1];
  if (before.size() != 2 || kSwitchChars.find(before[0]) == std::string_view::npos) return false;
  // The recursion stops a value from taking a value. In `prog -p /t x`, `/t` is the value of `-p`,
  // so `x` is not a value of `/t` and counts as an argument of its own.
  if (kValueSwitches.find(Lower(before[1])) == std::string_view::npos) return false;
  // "-p -t..." leaves "-t..." a switch; a value never starts with "-".
  return !arguments_[index].empty() && arguments_[index][0] != '-' && !IsSeparateValue(index - 1);
}

const std::string* TParameterParser::FindSwitch(char letter, std::size_t* index) const {
  // With only the program's own argument there can be no switch.
  if (arguments_.size() < 2) return nullptr;
  for (std::size_t i = 1; i < arguments_.size(); ++i) {
    const std::string& argument = arguments_[i];
    if (argument.size() >= 2 && kSwitchChars.find(argument[0]) != std::string_view::npos &&
        Upper(argument[1]) == Upper(letter) && !IsSeparateValue(i)) {
      if (index) *index = i;
      return &argument;
    }
  }
  return nullptr;
}

bool TParameterParser::HasSwitch(char letter) const { return FindSwitch(letter) != nullptr; }

std::string TParameterParser::SwitchArgument(char letter) const {
  const std::string* argument = FindSwitch(letter);
  return argument ? *argument : std::string();
}

std::string TParameterParser::SwitchValue(char letter) const {
  std::size_t index = 0;
  const std::string* argument = FindSwitch(letter, &index);
  if (!argument) return {};
  // A two-character switch takes the following argument only when that argument counts as its
  // value. Otherwise substr(2) gives an empty value.
  if (argument->size() == 2 && index + 1 < arguments_.size() && IsSeparateValue(index + 1))
    return arguments_[index + 1];
  return argument->substr(2);
}

// Only the exact lowercase `--help` counts.
bool TParameterParser::WantsHelp() const {
  for (std::size_t i = 1; i < arguments_.size(); ++i)
    if (arguments_[i] == "--help" && !IsSeparateValue(i)) return true;
  return false;
}

std::string ProgramHelpText(const std::string& programName) {
  // A blank line separates the usage line from the purpose text and the purpose text from the
  // switch lines. Each switch line ends with a newline, and one more blank line comes before the
  // note on values.
  std::string text = Format(Tr(SHelpUsage), {programName}) + "\n\n" + Tr(SHelpPurpose) + "\n\n";
  for (const std::string& line : {Tr(SHelpPictureList), Tr(SHelpTemplate), Tr(SHelpToday), Tr(SHelpNoAutostart),
                                  Tr(SHelpAutostart), Tr(SHelpRemoveAutostart), Tr(SHelpLanguage), Tr(SHelpHelp)})
    text += line + "\n";
  return text + "\n" + Tr(SHelpValues) + "\n";
}

bool IsLanguageSwitchValue(std::string_view value) {
  // The languages the program carries, by their two-letter name or with their region ("ENU"), and
  // the choice of the language dialog.
  static constexpr std::string_view kNames[] = {"DE", "DEU", "EN", "ENU", "DIALOG"};
  // Compared in upper case, so `de`, `De` and `dialog` are all taken.
  std::string upper(value);
  for (char& c : upper) c = Upper(c);
  return std::find(std::begin(kNames), std::end(kNames), upper) != std::end(kNames);
}

std::string ProgramArgumentsProblem(const TParameterParser& parameters, bool packaged) {
  const std::vector<std::string>& arguments = parameters.Arguments();
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An argument already used as the value of a lone switch is skipped here, because it is
    // checked together with its switch below.
    if (argument == "--help" || parameters.IsSeparateValue(i)) continue;
    const bool isSwitch = argument.size() >= 2 && kSwitchChars.find(argument[0]) != std::string_view::npos;
    const char letter = isSwitch ? Lower(argument[1]) : '\0';
    // Plain switches must stand as exactly two characters. `-ix` is unknown, because `i` is no
    // value switch.
    if (isSwitch && argument.size() == 2 && kPlainSwitches.find(letter) != std::string_view::npos) continue;
    if (!isSwitch || kValueSwitches.find(letter) == std::string_view::npos) return Format(Tr(SUnknownArgument), {argument});
    // A glued value wins, and only a two-character switch looks at the next argument: `-l en` and
    // `-len` both give `en`.
    const bool separate = argument.size() == 2 && i + 1 < arguments.size() && parameters.IsSeparateValue(i + 1);
    const std::string value = separate ? arguments[i + 1] : argument.substr(2);
    // A lone `-p` at the end, or one followed by an argument starting with '-', has an empty value
    // here.
    if (value.empty()) return Format(Tr(SSwitchWithoutValue), {argument});
    // `-l` is checked against the known languages and is the only value switch that a packaged
    // program still takes with any value.
    if (letter == 'l' && !IsLanguageSwitchValue(value)) return Format(Tr(SUnknownLanguage), {value});
    // A package entry's name ("-p|Bilder.qvs") names the program's own document: autostart entries
    // of earlier versions carry them, and the program starts with its documents as always.
    if (packaged && letter != 'l' && value[0] != '|') return Format(Tr(SPackagedDocuments), {argument});
  }
  return {};
}

std::string FirstArgument(std::string_view text) {
  // Uses the quote-aware Split, so a stored command `"/opt/my app/run" -a` answers `/opt/my
  // app/run`.
  const std::vector<std::string> arguments = TParameterParser::Split(text);
  return arguments.empty() ? std::string() : arguments.front();
}

const TParameterParser& GetParameterParser() {
  TProcessParser& process = ProcessParser();
  std::lock_guard lock(process.Lock);
  // The slot is filled under the lock, so two first callers build only one parser between them.
  if (!process.Parser) process.Parser = std::make_unique<TParameterParser>(ReadProcessArguments());
  return *process.Parser;
}

void SetProcessArguments(std::vector<std::string> arguments) {
  TProcessParser& process = ProcessParser();
  std::lock_guard lock(process.Lock);
  // The previous parser is destroyed here, so references taken from GetParameterParser are valid
  // only until this call.
  process.Parser = std::make_unique<TParameterParser>(std::move(arguments));
}

}  // namespace ost
