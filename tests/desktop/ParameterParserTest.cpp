#include "desktop/ParameterParser.h"

#include <gtest/gtest.h>

namespace ost {
namespace {

using TArgs = std::vector<std::string>;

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
  for (const auto& c : cases) EXPECT_EQ(TParameterParser::Split(c.Text), c.Expected) << c.Why;
  EXPECT_EQ(FirstArgument(R"("/opt/my prog/ost" -a -n)"), "/opt/my prog/ost");
  EXPECT_EQ(FirstArgument(""), "");
}

TEST(ParameterParserTest, SwitchesAreALetterAfterADashOrSlash) {
  const TParameterParser parser(R"("/tmp/my prog" -p/home/u/list.qvs /T/home/u/a.pwt -lDIALOG -n -)");
  EXPECT_TRUE(parser.Explicit());
  EXPECT_EQ(parser.SwitchValue('p'), "/home/u/list.qvs");
  EXPECT_TRUE(parser.HasSwitch('t')) << R"("/T" is "-t")";
  EXPECT_EQ(parser.SwitchValue('t'), "/home/u/a.pwt");
  EXPECT_EQ(parser.SwitchArgument('T'), "/T/home/u/a.pwt");
  EXPECT_EQ(parser.SwitchValue('L'), "DIALOG");
  EXPECT_TRUE(parser.HasSwitch('N'));
  EXPECT_EQ(parser.SwitchValue('n'), "");
  EXPECT_FALSE(parser.HasSwitch('a'));
  EXPECT_EQ(parser.SwitchArgument('a'), "");
  EXPECT_FALSE(parser.HasSwitch('m')) << "the program in /tmp is no switch";

  EXPECT_FALSE(TParameterParser("-t/a.pwt").HasSwitch('t')) << "one argument alone is the program";
  const TParameterParser process(TArgs{"/bin/ost", "-i", "/Pfile"});
  EXPECT_FALSE(process.Explicit());
  EXPECT_FALSE(process.HasSwitch('b')) << "the program in /bin is no switch";
  EXPECT_TRUE(process.HasSwitch('I'));
  EXPECT_EQ(process.SwitchValue('p'), "file");
  EXPECT_EQ(process.CommandLine(), "/bin/ost -i /Pfile");
}

TEST(ParameterParserTest, TheProcessParserReadsTheSystemsArgumentsUnlessReplaced) {
  ASSERT_FALSE(GetParameterParser().Arguments().empty());
  EXPECT_NE(GetParameterParser().Arguments()[0].find("test_desktop"), std::string::npos);
  SetProcessArguments({"/usr/bin/ost", "-lENU"});
  EXPECT_EQ(GetParameterParser().SwitchValue('l'), "ENU");
}

}  // namespace
}  // namespace ost
