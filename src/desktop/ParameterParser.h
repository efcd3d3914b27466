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
// The switches that stand alone.
inline constexpr std::string_view kPlainSwitches = "inab";

inline constexpr const char* SUnknownArgument = "unbekanntes Argument \"%s\"";
inline constexpr const char* SSwitchWithoutValue = "dem Schalter \"%s\" fehlt sein Wert";
inline constexpr const char* SUnknownLanguage = "unbekannte Sprache \"%s\" (de, en oder DIALOG)";
inline constexpr const char* SPackagedDocuments =
    "das Programm bringt Bilderliste und Vorlage mit; \"%s\" gilt nur für ein Programm ohne Paket";

// The help text of "--help", line by line (each translated alone; "%s" is the program's name).
inline constexpr const char* SHelpUsage = "Aufruf: %s [-p BILDERLISTE -t VORLAGE] [-i] [-n] [-a] [-b] [-l SPRACHE]";
inline constexpr const char* SHelpPurpose =
    "Zeigt die Kalenderseite des heutigen Tages als Hintergrundbild und erneuert sie, solange das\nProgramm im Infobereich läuft.";
inline constexpr const char* SHelpPictureList = "  -p DATEI     Bilderliste (.qvs), wenn das Programm kein Paket mitbringt";
inline constexpr const char* SHelpTemplate = "  -t DATEI     Seitenvorlage (.pwt), wenn das Programm kein Paket mitbringt";
inline constexpr const char* SHelpToday = "  -i           mit der Seite des heutigen Tages beginnen (gespeicherte Seite vergessen)";
inline constexpr const char* SHelpNoAutostart = "  -n           den Autostart-Eintrag beim Start nicht schreiben";
inline constexpr const char* SHelpAutostart = "  -a           den Autostart-Eintrag schreiben";
inline constexpr const char* SHelpRemoveAutostart = "  -b           den Autostart-Eintrag löschen";
inline constexpr const char* SHelpLanguage = "  -l SPRACHE   Sprache der Oberfläche (de oder en), DIALOG zeigt die Sprachauswahl";
inline constexpr const char* SHelpHelp = "  --help       diese Hilfe";
inline constexpr const char* SHelpValues =
    "Werte dürfen direkt am Schalter stehen (-p/pfad/liste.qvs) oder als nächstes Argument.";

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
  // Whether the argument at Index is the value of the value switch standing alone before it.
  bool IsSeparateValue(std::size_t index) const;

 private:
  const std::string* FindSwitch(char letter, std::size_t* index = nullptr) const;

  std::vector<std::string> arguments_;
  std::string commandLine_;
  bool explicit_;
};

// The program's switches as "--help" prints them, in the user interface's language.
std::string ProgramHelpText(const std::string& programName);

// Whether "-l" takes Value (without regard to case): a language the program offers, or "DIALOG".
bool IsLanguageSwitchValue(std::string_view value);
// Why the program cannot take its arguments: an argument that is no switch of the program (one
// letter of "ptlinab" and "--help"; a value switch with its value glued on or following), a value
// switch without its value, a language "-l" does not take, or, for a program that carries its own
// documents (Packaged), "-p" or "-t" with a file: those documents are the program's, and another
// list or project would be ignored (a package entry's name, "-p|Bilder.qvs", names them and is taken).
// Empty when every argument is taken. The program checks this before it writes
// anything.
std::string ProgramArgumentsProblem(const TParameterParser& parameters, bool packaged);

// The first argument of Text split as above (the program of a stored command); empty when none.
std::string FirstArgument(std::string_view text);

// The parser of the process's command line, made on first use from /proc/self/cmdline.
const TParameterParser& GetParameterParser();
// Replaces the process's parser (the program's main, and tests).
void SetProcessArguments(std::vector<std::string> arguments);

}  // namespace ost
