/*
 * Tests the command-line handling: Split breaks a text into arguments by blanks and quotes, and
 * TParameterParser, built from such a text or from an argument vector, takes the first argument as
 * the program and reads every later argument whose first character is a dash or slash as a switch,
 * matching the letter after it without regard to case. ProgramArgumentsProblem checks a parser's
 * arguments against what the program takes and names the first one it rejects, with a message.
 * GetParameterParser serves the process's own arguments until SetProcessArguments replaces them.
 */
#include "desktop/ParameterParser.h"

#include <gtest/gtest.h>

namespace ost {
namespace {

using TArgs = std::vector<std::string>;

// Exactly one blank ends an argument, so each further blank starts an empty one: "a  b" gives a,
// "" and b. A quote opens an argument only at its start, and only a matching quote of the same
// kind closes it.
TEST(ParameterParserTest, SplitsLikeACommandLine) {
  const struct {
    const char* Text;
    TArgs Expected;
    const char* Why;
  } cases[] = {
      {R"("/opt/my prog/ost" -p/home/u/list.qvs)", {"/opt/my prog/ost", "-p/home/u/list.qvs"},
       "a quoted program with blanks, then an unquoted switch"},
      {R"("/opt/prog" "-p/home/u/my list.qvs" "-t/home/u/t.pwt")",
       {"/opt/prog", "-p/home/u/my list.qvs", "-t/home/u/t.pwt"}, "quoted switches keep their blanks"},
      {"prog 'it is' x", {"prog", "it is", "x"}, "apostrophes enclose as well"},
      {R"(prog "it's" 'say "hi"')", {"prog", "it's", R"(say "hi")"}, "the other quote character is text"},
      {"a  b", {"a", "", "b"}, "several blanks give empty arguments"},
      {"  a b  ", {"", "", "a", "b", ""}, "blanks at the ends give empty arguments too"},
      {R"(prog "a"b)", {"prog", "a", "b"}, "only a blank after the closing quote is skipped"},
      {R"('abc "x y")", {"'abc", "x y"}, "a quote without partner of its kind is text"},
      {R"(a"b")", {"", R"(a"b")"}, "text before quotes and no blank: the quote handling ends"},
      {"", {}, "nothing"},
  };
  // Why is streamed into the failure text, so a failing case names the rule it checks.
  for (const auto& c : cases) EXPECT_EQ(TParameterParser::Split(c.Text), c.Expected) << c.Why;
  // The program part comes back without its quotes, and an empty text gives an empty string rather
  // than failing.
  EXPECT_EQ(FirstArgument(R"("/opt/my prog/ost" -a -n)"), "/opt/my prog/ost");
  EXPECT_EQ(FirstArgument(""), "");
}

TEST(ParameterParserTest, SwitchesAreALetterAfterADashOrSlash) {
  // The program is quoted and starts with a slash, yet as the first argument it is never read as
  // the switch t or m.
  const TParameterParser parser(R"("/tmp/my prog" -p/home/u/list.qvs /T/home/u/a.pwt -lDIALOG -n -)");
  EXPECT_TRUE(parser.Explicit());
  EXPECT_EQ(parser.SwitchValue('p'), "/home/u/list.qvs");
  EXPECT_TRUE(parser.HasSwitch('t')) << R"("/T" is "-t")";
  EXPECT_EQ(parser.SwitchValue('t'), "/home/u/a.pwt");
  // SwitchArgument gives the whole argument, while SwitchValue drops the two-character prefix:
  // "/T/home/u/a.pwt" less "/T" leaves "/home/u/a.pwt".
  EXPECT_EQ(parser.SwitchArgument('T'), "/T/home/u/a.pwt");
  EXPECT_EQ(parser.SwitchValue('L'), "DIALOG");
  EXPECT_TRUE(parser.HasSwitch('N'));
  EXPECT_EQ(parser.SwitchValue('n'), "");
  EXPECT_FALSE(parser.HasSwitch('a'));
  EXPECT_EQ(parser.SwitchArgument('a'), "");
  EXPECT_FALSE(parser.HasSwitch('m')) << "the program in /tmp is no switch";

  // With a single argument there are no switches, since that argument is the program.
  EXPECT_FALSE(TParameterParser("-t/a.pwt").HasSwitch('t')) << "one argument alone is the program";
  const TParameterParser process(TArgs{"/bin/ost", "-i", "/Pfile"});
  // Explicit is true for a parser built from a text and false for one built from a vector.
  EXPECT_FALSE(process.Explicit());
  EXPECT_FALSE(process.HasSwitch('b')) << "the program in /bin is no switch";
  EXPECT_TRUE(process.HasSwitch('I'));
  EXPECT_EQ(process.SwitchValue('p'), "file");
  // CommandLine joins the arguments with single blanks and adds no quotes.
  EXPECT_EQ(process.CommandLine(), "/bin/ost -i /Pfile");
}

// A bare value switch (-p, -t) takes the following argument as its value unless that argument
// begins with a dash, even when it begins with a slash or contains blanks; a flag such as -i takes
// none.
TEST(ParameterParserTest, AValueSwitchStandingAloneTakesTheNextArgument) {
  struct Case {
    const char* What;
    TArgs Args;
    const char* P;
    const char* T;
    bool I;
    bool Help;
  };
  const Case cases[] = {
      {"a value with a blank after -p", {"/bin/ost", "-p", "/home/u/My Lists/a -i.qvs", "-t/k.pwt"},
       "/home/u/My Lists/a -i.qvs", "/k.pwt", false, false},
      {"a value starting with / is no switch", {"/bin/ost", "-p", "/tmp/x.qvs", "-t", "/img/k.pwt", "-i"},
       "/tmp/x.qvs", "/img/k.pwt", true, false},
      {"a glued value stays", {"/bin/ost", "-p/tmp/a b.qvs", "/i"}, "/tmp/a b.qvs", "", true, false},
      {"a switch after a bare -p is no value", {"/bin/ost", "-p", "-t/k.pwt"}, "", "/k.pwt", false, false},
      // "/tmp/x" after a flag stands alone, and "/t..." is the switch "t".
      {"a flag takes no value", {"/bin/ost", "-i", "/tmp/x"}, "", "mp/x", true, false},
      {"a value never starts with a dash", {"/bin/ost", "-p", "--help"}, "", "", false, true},
      {"--help", {"/bin/ost", "-n", "--help"}, "", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const TParameterParser parser(c.Args);
    EXPECT_EQ(parser.SwitchValue('p'), c.P);
    EXPECT_EQ(parser.SwitchValue('T'), c.T);
    EXPECT_EQ(parser.HasSwitch('i'), c.I);
    EXPECT_EQ(parser.WantsHelp(), c.Help);
  }
  // The value of a bare "-t" is not read as the switch "t" or "h".
  EXPECT_FALSE(TParameterParser(TArgs{"/bin/ost", "-t", "/home/u/k.pwt"}).HasSwitch('h'));
}

// An empty Problem means the arguments are accepted. Language values are matched without regard to
// case, and two or three letters are both accepted (EN, ENU, deu). Packaged rejects -p and -t
// unless the value starts with '|'.
TEST(ParameterParserTest, ArgumentsTheProgramDoesNotTakeAreNamed) {
  using TArgs = std::vector<std::string>;
  const struct {
    TArgs Args;
    bool Packaged;
    std::string Problem;  // empty: taken
  } cases[] = {
      {{"/bin/ost"}, false, ""},
      {{"/bin/ost", "-p/a b/l.qvs", "/T", "/home/u/k.pwt", "-i", "-N", "-a", "/b", "--help"}, false, ""},
      {{"/bin/ost", "-l", "de"}, false, ""},
      {{"/bin/ost", "-lEN"}, false, ""},
      {{"/bin/ost", "-lENU"}, false, ""},
      {{"/bin/ost", "-l", "deu"}, false, ""},
      {{"/bin/ost", "/ldialog"}, true, ""},
      {{"/bin/ost", "-x"}, false, "unbekanntes Argument \"-x\""},
      {{"/bin/ost", "-?"}, false, "unbekanntes Argument \"-?\""},
      {{"/bin/ost", "--version"}, false, "unbekanntes Argument \"--version\""},
      {{"/bin/ost", "-ia"}, false, "unbekanntes Argument \"-ia\""},
      {{"/bin/ost", "liste.qvs"}, false, "unbekanntes Argument \"liste.qvs\""},
      {{"/bin/ost", "-"}, false, "unbekanntes Argument \"-\""},
      {{"/bin/ost", "-l"}, false, "dem Schalter \"-l\" fehlt sein Wert"},
      {{"/bin/ost", "-p", "-n"}, false, "dem Schalter \"-p\" fehlt sein Wert"},
      {{"/bin/ost", "-lXYZ"}, false, "unbekannte Sprache \"XYZ\" (de, en oder DIALOG)"},
      {{"/bin/ost", "-l", "FRA"}, false, "unbekannte Sprache \"FRA\" (de, en oder DIALOG)"},
      {{"/bin/ost", "-pfehlt.qvs"}, true,
       "das Programm bringt Bilderliste und Vorlage mit; \"-pfehlt.qvs\" gilt nur für ein Programm ohne Paket"},
      {{"/bin/ost", "-t", "/home/u/k.pwt"}, true,
       "das Programm bringt Bilderliste und Vorlage mit; \"-t\" gilt nur für ein Programm ohne Paket"},
      // Its own package entries, as autostart entries of earlier versions name them.
      {{"/bin/ost", "-p|Bilder.qvs", "-t|Kalender.pwt"}, true, ""},
      {{"/bin/ost", "-p|Bilder.qvs"}, false, ""},
  };
  for (const auto& c : cases) {
    // The last argument labels the case, because it is the one most cases test.
    SCOPED_TRACE(c.Args.back());
    EXPECT_EQ(ProgramArgumentsProblem(TParameterParser(c.Args), c.Packaged), c.Problem);
  }
}

// Order matters: the real arguments must be read before SetProcessArguments replaces them, and
// every later call to GetParameterParser sees the replacement.
TEST(ParameterParserTest, TheProcessParserReadsTheSystemsArgumentsUnlessReplaced) {
  ASSERT_FALSE(GetParameterParser().Arguments().empty());
  EXPECT_NE(GetParameterParser().Arguments()[0].find("test_desktop"), std::string::npos);
  SetProcessArguments({"/usr/bin/ost", "-lENU"});
  EXPECT_EQ(GetParameterParser().SwitchValue('l'), "ENU");
}

}  // namespace
}  // namespace ost
