// What the program says where a user reads it, the program started as a process: a language "-l"
// does not take is one line; a second start's question in English is titled like the program's
// other boxes; a picture list whose pictures are named as a package's entries ("|Aqua.jpg") beside
// the bare program names the picture it cannot find; in a Wayland session without the toolkit's
// Wayland platform the program runs on X11 without the toolkit's complaint.
#include <gtest/gtest.h>

#include <QLibraryInfo>
#include <QDir>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/DesktopTestTools.h"
#include "desktop/ProgramSession.h"
#include "pages/CalendarEventTools.h"
#include "platform/desktop/ScopedEnv.h"
#include "slideshow/SlideShow.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

#if defined(OST_PLENWICK) && defined(OST_PWTTOOL) && defined(OST_QVSTOOL) && defined(OST_LANGUAGE_FOLDER)

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TProcess;
using test::WaitFor;

// A render runs at nice 19 and waits behind everything else on a loaded machine.
constexpr std::chrono::seconds kRenderWait{600};

// The lines of Text (without their line breaks).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

class ProgramWordsTest : public test::TProgramModulesTest {
 protected:
  void SetUp() override {
    TProgramModulesTest::SetUp();
    folder_ = fs::path(home_.Root()) / "test";
    fs::create_directories(folder_);
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Log(const std::string& name) const { return test::ReadFileText(folder_ / name); }
  void Run(const std::string& command) {
    const test::TToolRun run = test::RunTool(folder_, command);
    ASSERT_EQ(run.Status, 0) << command << ": " << run.Err;
  }
  // The bare program with the English catalogue in "Lang" beside it, the sample calendar of this
  // year and a picture list of Pictures (empty: none).
  std::string MakeProgram(const std::string& pictures = "") {
    fs::create_directories(folder_ / "Lang");
    fs::copy_file(fs::path(OST_LANGUAGE_FOLDER) / "plenwick.ENU.lng", folder_ / "Lang" / "plenwick.ENU.lng");
    fs::copy_file(OST_PLENWICK, folder_ / "plenwick-bare");
    Run(std::string(OST_PWTTOOL) + " sample Kalender.pwt " + std::to_string(DecodeCalendarDay(TodayDate()).Year));
    if (pictures.empty()) {
      TOwned<TSlideShow> list = MakeOwned<TSlideShow>();
      EXPECT_TRUE(list->SaveToFile(Path("Bilder.qvs")));
    } else {
      Run(std::string(OST_QVSTOOL) + " create Bilder.qvs " + pictures);
    }
    return Path("plenwick-bare");
  }
  std::vector<std::string> Documents() const { return {"-p", Path("Bilder.qvs"), "-t", Path("Kalender.pwt"), "-n"}; }
  // The wallpaper file below the user's data folder, waited for while Program runs.
  bool WaitForWallpaper(TProcess& program) {
    bool found = false;
    WaitFor(
        [&] {
          std::error_code error;
          for (fs::recursive_directory_iterator it(home_.DataHome(), error), end; !error && it != end; it.increment(error))
            found = found || it->path().extension() == ".bmp";
          return found || program.Exited();
        },
        kRenderWait);
    return found;
  }

  fs::path folder_;
};

// A language "-l" does not take is the one line about the arguments before the switches: no line
// about a catalogue of that language, which nobody asked for.
TEST_F(ProgramWordsTest, ALanguageTheProgramDoesNotTakeIsOneLine) {
  const std::string program = MakeProgram();
  const struct {
    std::vector<std::string> Args;
    const char* Named;
  } cases[] = {{{"-l", "fr"}, "\"fr\""}, {{"-lfr"}, "\"fr\""}, {{"-l", "XYZ"}, "\"XYZ\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Named);
    std::vector<std::string> args = {program};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    TProcess run(args, Path("args.out"), -1, Path("args.err"));
    EXPECT_EQ(run.Wait(kRenderWait), std::optional<int>(2));
    const std::vector<std::string> lines = Lines(Log("args.err"));
    ASSERT_GE(lines.size(), 2u) << Log("args.err");
    EXPECT_EQ(lines[0].rfind(program + ": ", 0), 0u) << Log("args.err");
    EXPECT_NE(lines[0].find(c.Named), std::string::npos) << Log("args.err");
    // The switches follow at once, in the language chosen before.
    EXPECT_TRUE(lines[1].rfind("Aufruf: ", 0) == 0 || lines[1].rfind("Usage: ", 0) == 0) << Log("args.err");
  }
}

// With English chosen, a second start's question whether the running program is to end is titled
// with the product's English name, as the program's other boxes are; "No" ends the second start.
TEST_F(ProgramWordsTest, InEnglishTheSecondStartsQuestionIsTitledLikeTheOtherBoxes) {
  if (!test::Installed({"Xvfb", "xdotool"})) GTEST_SKIP() << "Xvfb or xdotool is missing";
  const test::TTestDisplay display(320, 240);
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  const std::string program = MakeProgram();
  test::StoreLanguageChoice(test::kEnglishUS);
  std::vector<std::string> args = {program};
  for (const std::string& arg : Documents()) args.push_back(arg);
  TProcess first(args, Path("first.log"));
  ASSERT_TRUE(WaitForWallpaper(first)) << Log("first.log");
  TProcess second(args, Path("second.log"));
  // The question is the second start's window.
  const std::string find = "xdotool search --onlyvisible --pid " + std::to_string(second.Pid()) + " 2>/dev/null";
  std::string box;
  WaitFor([&] { return !(box = test::CommandOutput(find)).empty() || second.Exited(); }, kRenderWait);
  box = box.substr(0, box.find('\n'));
  ASSERT_FALSE(box.empty()) << Log("second.log");
  EXPECT_EQ(test::WindowTitle(box), "Marbury");
  ASSERT_TRUE(test::SendKeys(box, "Escape"));
  EXPECT_TRUE(second.Wait(kRenderWait).has_value()) << Log("second.log");
  EXPECT_FALSE(first.Exited());
  EXPECT_EQ(first.Terminate(kRenderWait), std::optional<int>(0)) << Log("first.log");
}

// A picture list made for the program file (its pictures named as the package's entries, as
// "pkgtool extract" gives it) beside the bare program: the page is installed with an empty picture
// box, and the picture is named on stderr, as pwttool names it for the same files.
TEST_F(ProgramWordsTest, APackagesPictureBesideTheBareProgramIsNamed) {
  if (!test::Installed({"Xvfb"})) GTEST_SKIP() << "Xvfb is missing";
  const test::TTestDisplay display(320, 240);
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  const std::string program = MakeProgram("'|Aqua.jpg'");
  test::StoreLanguageChoice(kLanguageGerman);
  const std::string today = FormatIsoDate(TodayDate());
  const test::TToolRun drawn =
      test::RunTool(folder_, std::string(OST_PWTTOOL) + " render Kalender.pwt Bilder.qvs " + today + " 320x240 seite.bmp");
  ASSERT_EQ(drawn.Status, 0) << drawn.Err;
  ASSERT_NE(drawn.Err.find("|Aqua.jpg"), std::string::npos) << drawn.Err;
  std::vector<std::string> args = {program};
  for (const std::string& arg : Documents()) args.push_back(arg);
  TProcess started(args, Path("out.log"), -1, Path("err.log"));
  ASSERT_TRUE(WaitForWallpaper(started)) << Log("err.log");
  EXPECT_TRUE(WaitFor([&] { return Log("err.log").find("|Aqua.jpg") != std::string::npos || started.Exited(); },
                      kRenderWait));
  EXPECT_FALSE(started.Exited()) << Log("err.log");
  const std::vector<std::string> lines = Lines(Log("err.log"));
  std::size_t naming = 0;
  for (const std::string& line : lines) naming += line.find("\"|Aqua.jpg\"") != std::string::npos;
  EXPECT_EQ(naming, 1u) << Log("err.log");
  EXPECT_EQ(started.Terminate(kRenderWait), std::optional<int>(0)) << Log("err.log");
}

// A Wayland session (its display named, its session type) whose toolkit has no Wayland platform, on
// an X server: the program installs its page over X11, and stderr holds no line of the toolkit about
// the missing platform.
TEST_F(ProgramWordsTest, InAWaylandSessionWithoutTheToolkitsWaylandPlatformTheProgramRunsQuietlyOnX11) {
  if (!test::Installed({"Xvfb"})) GTEST_SKIP() << "Xvfb is missing";
  const QString platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
  if (!QDir(platforms).entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty())
    GTEST_SKIP() << "the toolkit's Wayland platform is installed";
  const test::TTestDisplay display(320, 240);
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  const std::string program = MakeProgram();
  test::StoreLanguageChoice(kLanguageGerman);
  const test::TScopedEnv wayland("WAYLAND_DISPLAY", std::string("wayland-ohne-server"));
  const test::TScopedEnv session("XDG_SESSION_TYPE", std::string("wayland"));
  const test::TScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
  std::vector<std::string> args = {program};
  for (const std::string& arg : Documents()) args.push_back(arg);
  TProcess started(args, Path("out.log"), -1, Path("err.log"));
  ASSERT_TRUE(WaitForWallpaper(started)) << Log("err.log");
  EXPECT_FALSE(started.Exited()) << Log("err.log");
  EXPECT_EQ(started.Terminate(kRenderWait), std::optional<int>(0)) << Log("err.log");
  const std::string errors = Log("err.log");
  EXPECT_EQ(errors.find("platform plugin"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("qt.qpa"), std::string::npos) << errors;
}

#endif

}  // namespace
}  // namespace ost
