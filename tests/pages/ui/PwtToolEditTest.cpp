// `pwttool edit` as a user meets it on a virtual display (Xvfb), keys typed with xdotool: a calendar
// date variable's date typed into its calendar date frame and confirmed with Return is what
// `pwttool dump` reads back from the saved project; Escape (Cancel) leaves the file byte for byte as
// it was. Dates typed as the language writes them (with points in German, month first with slashes
// in English) are saved as those days; a text that is no date shows a red line in the window and OK
// saves nothing. The function list of a calendar date offers "Keine" and the function the date came
// with, which stays. With English stored as the program's language the window is English. A number
// beyond a spin edit's range is told in a balloon of the tool's own. A read-only project is refused
// with its reason and saved elsewhere. Without a display (none set, or one that does not answer), or
// without the file, the tool ends with one line and status 1.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/LanguagePropertiesUnit.h"
#include "framework/ApplicationInfoInt.h"
#include "pages/CalendarEventTools.h"
#include "pages/PageTemplateVariables.h"
#include "pages/PagesTestTools.h"
#include "pages/PrintWizardPageTemplate.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"
#include "support/VirtualDisplay.h"
#include "support/WindowGeometry.h"
#include "support/XwdImage.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// The calendar date variable's line of the dump before any edit, and after 20.07.2028 was typed.
constexpr const char* kStartLine = "  TPageTemplateCalendarDateVariable \"Stichtag\" \"Erster Tag\" kind 0 2027-03-15 function -\n";
constexpr const char* kEditedStartLine =
    "  TPageTemplateCalendarDateVariable \"Stichtag\" \"Erster Tag\" kind 0 2028-07-20 function -\n";
constexpr const char* kNameLine = "  TPageTemplateStringVariable \"Name\" \"\" \"Erika\"\n";

class PwtToolEditTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    test::TPagesServicesTest::SetUp();
    dir = home.Temp();
    // The project: the calendar date variable first (its editor takes the focus), then a string.
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    TPageTemplateVariableList& list = *project->Settings().Variables->Variables;
    auto* start = static_cast<TPageTemplateCalendarDateVariable*>(
        list.AddNew(TPageTemplateCalendarDateVariable::StaticClass()));
    start->Name = "Stichtag";
    start->Caption = "Erster Tag";
    start->CalendarDate->Value->Date = EncodeCalendarDay(2027, 3, 15);
    auto* name = static_cast<TPageTemplateStringVariable*>(list.AddNew(TPageTemplateStringVariable::StaticClass()));
    name->Name = "Name";
    name->Content = "Erika";
    project->IncludeEvents = true;
    ASSERT_TRUE(project->SaveToFileDefault((dir / "k.pwt").string()));
  }
  void TearDown() override {
    // An editor still open (a failed test) is ended.
    if (!dir.empty() && !fs::exists(dir / "edit.status"))
      if (const int pid = std::atoi(test::ReadFileText(dir / "edit.pid").c_str()); pid > 0) ::kill(pid, SIGTERM);
    if (display) {
      if (previousDisplay.empty())
        ::unsetenv("DISPLAY");
      else
        ::setenv("DISPLAY", previousDisplay.c_str(), 1);
    }
    test::TPagesServicesTest::TearDown();
  }

  test::TToolRun Run(const std::string& command) { return test::RunTool(dir, command); }
  // Commands on the virtual display through a shell of their own (xdotool run straight under the
  // time limit's wrapper finds no windows).
  test::TToolRun X(const std::string& command) { return Run("sh -c '" + command + "'"); }
  test::TToolRun Dump() { return Run(std::string(OST_PWTTOOL) + " dump k.pwt"); }

  // A private display; False when the tools for it are missing.
  bool StartDisplay() {
    for (const char* program : {"Xvfb", "xdotool"})
      if (!test::HaveProgram(program)) return false;
    display = std::make_unique<test::TVirtualDisplay>(1024, 768);
    if (display->Name().empty()) return false;
    const char* previous = std::getenv("DISPLAY");
    previousDisplay = previous ? previous : "";
    ::setenv("DISPLAY", display->Name().c_str(), 1);
    test::WriteWindowedToolRaceSuppressions(dir / "tsan.supp");
    // The toolkit's runtime folder: private to the user, else it says so on stderr.
    runtime = dir / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    return true;
  }
  // Saves k.pwt anew with the variables Fill adds.
  void SaveProject(const std::function<void(TPageTemplateVariableList&)>& fill) {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    fill(*project->Settings().Variables->Variables);
    ASSERT_TRUE(project->SaveToFileDefault((dir / "k.pwt").string()));
  }
  // Stores the program's language (a language ID) as the settings dialog does.
  static void StoreLanguage(std::int32_t languageID) {
    TOwned<TLanguageProperties> language(New<TLanguageProperties>());
    language->LanguageID = languageID;
    language->AskAtStart = false;
    ASSERT_TRUE(language->SaveToRegistryKey(HKEY_CURRENT_USER, GetApplicationInfo()->GetRegistryKey() + "ProgProperties", 0, 0));
  }
  // The variable line of the dump that begins with Start ("" when there is none).
  std::string DumpLine(const std::string& start) {
    const std::string out = Dump().Out;
    const std::size_t at = out.find("\n" + start);
    return at == std::string::npos ? std::string() : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  }
  // The window's pixels of about the red (0xC00000) the date field's message is written in.
  int RedPixels(const std::string& window) {
    const test::TToolRun grab = X("xwd -id " + window + " -silent -out shot.xwd");
    if (grab.Status != 0) return -1;
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = test::XwdPixels(test::ReadFileText(dir / "shot.xwd"), width, height);
    if (pixels.empty()) return -1;
    int red = 0;
    for (const std::uint32_t p : pixels)
      if (((p >> 16) & 0xFF) >= 0x90 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50) ++red;
    return red;
  }
  // Visible windows whose title holds Name.
  int WindowCount(const std::string& name) {
    const std::string out = X("xdotool search --onlyvisible --name \"" + name + "\"").Out;
    return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
  }

  // A visible window titled exactly Title other than Except, once one shows (up to a minute); "" when
  // none does.
  std::string OtherWindow(const std::string& title, const std::string& except) {
    for (int i = 0; i < 600; ++i) {
      std::istringstream shown(X("xdotool search --onlyvisible --name \"^" + title + "$\"").Out);
      for (std::string id; std::getline(shown, id);)
        if (!id.empty() && id != except) return id;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  // A window's position and size as xdotool reports them.
  test::TWindowBox WindowBox(const std::string& window) {
    return test::ParseWindowGeometry(X("xdotool getwindowgeometry --shell " + window).Out);
  }

  // Starts `pwttool edit k.pwt` on the display (its process number goes to edit.pid, its status to
  // edit.status when it ends) and answers its window, once shown under Title.
  std::string StartEditor(const std::string& title = "Variablen - k.pwt") {
    std::ofstream(dir / "edit.sh") << "\"" << OST_PWTTOOL << "\" edit k.pwt >edit.out 2>edit.err &\n"
                                      "echo $! >edit.pid\nwait $!\necho $? >edit.status\n";
    X("env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=\"" + runtime.string() + "\" TSAN_OPTIONS=\"$TSAN_OPTIONS:suppressions=" + (dir / "tsan.supp").string() +
      "\" sh edit.sh </dev/null >/dev/null 2>&1 &");
    // Generously: under the race checker on a loaded machine the tool takes long to start.
    for (int i = 0; i < 900 && !fs::exists(dir / "edit.status"); ++i) {
      const test::TToolRun found = X("xdotool search --onlyvisible --name \"" + title + "\" | head -1");
      if (const std::string window = found.Out.substr(0, found.Out.find('\n')); !window.empty()) return window;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return {};
  }
  // The editor's exit status once it has ended (waiting up to three minutes); -1 when it did not end.
  int EditorStatus() {
    for (int i = 0; i < 1800; ++i) {
      const std::string status = test::ReadFileText(dir / "edit.status");
      if (!status.empty() && status.back() == '\n') return std::atoi(status.c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }
  // Keys to the window: the focus first (there is no window manager to give it).
  void Keys(const std::string& window, const std::string& commands) {
    const test::TToolRun sent = X("xdotool windowfocus --sync " + window + " " + commands);
    ASSERT_EQ(sent.Status, 0) << commands << ": " << sent.Err << test::ReadFileText(dir / "edit.err");
  }

  test::TTempHome home;
  fs::path dir, runtime;
  std::unique_ptr<test::TVirtualDisplay> display;
  std::string previousDisplay;
};

TEST_F(PwtToolEditTest, ADateTypedIntoTheFrameIsSavedAndDumpedBack) {
  const test::TToolRun before = Dump();
  ASSERT_EQ(before.Status, 0) << before.Err;
  EXPECT_NE(before.Out.find(std::string("variables\n") + kStartLine + kNameLine), std::string::npos) << before.Out;
  if (!StartDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  // The focus starts in the frame's date edit: day, month and year typed in turn, then Return (OK).
  Keys(window, "key --delay 60 2 0 0 7 2 0 2 8 Return");
  ASSERT_EQ(EditorStatus(), 0) << test::ReadFileText(dir / "edit.err");

  const test::TToolRun after = Dump();
  ASSERT_EQ(after.Status, 0) << after.Err;
  EXPECT_NE(after.Out.find(std::string("variables\n") + kEditedStartLine + kNameLine), std::string::npos) << after.Out;
  // Saved through a temporary file that is gone again.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".k.pwt."), std::string::npos) << entry.path();
}

TEST_F(PwtToolEditTest, CancelLeavesTheFileByteForByte) {
  const std::string before = test::ReadFileText(dir / "k.pwt");
  ASSERT_FALSE(before.empty());
  if (!StartDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  // An edit, then Escape: the window's Cancel.
  Keys(window, "key --delay 60 2 0 0 7 2 0 2 8 Escape");
  ASSERT_EQ(EditorStatus(), 0) << test::ReadFileText(dir / "edit.err");
  EXPECT_EQ(test::ReadFileText(dir / "k.pwt"), before);
}

// The keys that type Text (digits, points and slashes) for xdotool's "key", which goes on to further
// commands ("type" takes the rest of the line as its text).
std::string KeyNames(const std::string& text) {
  std::string keys;
  for (const char c : text) {
    if (!keys.empty()) keys += ' ';
    keys += c == '.' ? std::string("period") : c == '/' ? std::string("slash") : std::string(1, c);
  }
  return keys;
}

// The four kinds of variable, a calendar date first (its date field takes the focus), then a date.
void AddFourKinds(TPageTemplateVariableList& list) {
  auto* start = static_cast<TPageTemplateCalendarDateVariable*>(list.AddNew(TPageTemplateCalendarDateVariable::StaticClass()));
  start->Name = "Stichtag";
  start->CalendarDate->Value->Date = EncodeCalendarDay(2027, 3, 15);
  auto* born = static_cast<TPageTemplateDateVariable*>(list.AddNew(TPageTemplateDateVariable::StaticClass()));
  born->Name = "Geburtstag";
  born->Date = EncodeCalendarDay(2027, 3, 15);
  auto* name = static_cast<TPageTemplateStringVariable*>(list.AddNew(TPageTemplateStringVariable::StaticClass()));
  name->Name = "Name";
  name->Content = "Erika";
  auto* note = static_cast<TPageTemplateTextVariable*>(list.AddNew(TPageTemplateTextVariable::StaticClass()));
  note->Name = "Notiz";
  note->Lines.SetText("eins\r\nzwei\r\n");
}

TEST_F(PwtToolEditTest, DatesTypedWithPointsAreSavedAsThoseDays) {
  SaveProject(AddFourKinds);
  if (!StartDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  // The calendar date's field, its kind and function lists, then the date variable's field.
  Keys(window, "key --delay 60 " + KeyNames("20.07.2028") + " Tab Tab Tab " + KeyNames("01.02.2000") + " Return");
  ASSERT_EQ(EditorStatus(), 0) << test::ReadFileText(dir / "edit.err");
  EXPECT_EQ(DumpLine("  TPageTemplateCalendarDateVariable"),
            "  TPageTemplateCalendarDateVariable \"Stichtag\" \"\" kind 0 2028-07-20 function -");
  EXPECT_EQ(DumpLine("  TPageTemplateDateVariable"), "  TPageTemplateDateVariable \"Geburtstag\" \"\" 2000-02-01");
  // The other variables as they were.
  EXPECT_EQ(DumpLine("  TPageTemplateStringVariable"), "  TPageTemplateStringVariable \"Name\" \"\" \"Erika\"");
}

TEST_F(PwtToolEditTest, WithEnglishStoredTheWindowIsEnglishAndDatesGoMonthFirst) {
  SaveProject(AddFourKinds);
  StoreLanguage(0x0409);
  if (!StartDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const std::string window = StartEditor("Variables - k.pwt");
  ASSERT_FALSE(window.empty()) << "no English window\n" << test::ReadFileText(dir / "edit.err");
  EXPECT_EQ(WindowCount("Variablen"), 0);
  Keys(window, "key --delay 60 " + KeyNames("07/20/2028") + " Tab Tab Tab " + KeyNames("02/01/2000") + " Return");
  ASSERT_EQ(EditorStatus(), 0) << test::ReadFileText(dir / "edit.err");
  EXPECT_EQ(DumpLine("  TPageTemplateCalendarDateVariable"),
            "  TPageTemplateCalendarDateVariable \"Stichtag\" \"\" kind 0 2028-07-20 function -");
  EXPECT_EQ(DumpLine("  TPageTemplateDateVariable"), "  TPageTemplateDateVariable \"Geburtstag\" \"\" 2000-02-01");
}

TEST_F(PwtToolEditTest, ATextThatIsNoDateIsSaidInTheWindowAndNotSaved) {
  SaveProject(AddFourKinds);
  const std::string before = test::ReadFileText(dir / "k.pwt");
  if (!StartDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  EXPECT_EQ(RedPixels(window), 0);
  // No 31 February: the field says so under it, in red.
  Keys(window, "key --delay 60 " + KeyNames("31.02.2028"));
  int red = 0;
  for (int i = 0; i < 600 && (red = RedPixels(window)) <= 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GT(red, 20) << "no message under the field";
  // OK refuses: a message box over the window, and the window stays.
  Keys(window, "key Return");
  std::string box;
  for (int i = 0; i < 600 && box.empty(); ++i) {
    std::istringstream shown(X("xdotool search --onlyvisible --name \"Variablen - k.pwt\"").Out);
    for (std::string id; std::getline(shown, id);)
      if (!id.empty() && id != window) box = id;
    if (box.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(box.empty()) << "no message box";
  // The box closed, the window cancelled: the file is as it was.
  Keys(box, "key Escape");
  for (int i = 0; i < 600 && WindowCount("Variablen - k.pwt") > 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Keys(window, "key Escape");
  ASSERT_EQ(EditorStatus(), 0) << test::ReadFileText(dir / "edit.err");
  EXPECT_EQ(test::ReadFileText(dir / "k.pwt"), before);
}

TEST_F(PwtToolEditTest, TheFunctionListOffersNoneAndTheFunctionADateCameWith) {
  SaveProject([](TPageTemplateVariableList& list) {
    auto* plain = static_cast<TPageTemplateCalendarDateVariable*>(list.AddNew(TPageTemplateCalendarDateVariable::StaticClass()));
    plain->Name = "Anfang";
    plain->CalendarDate->Value->Date = EncodeCalendarDay(2027, 3, 15);
    auto* monthEnd = static_cast<TPageTemplateCalendarDateVariable*>(list.AddNew(TPageTemplateCalendarDateVariable::StaticClass()));
    monthEnd->Name = "Ende";
    monthEnd->CalendarDate->Value->Date = EncodeCalendarDay(2027, 3, 15);
    monthEnd->CalendarDate->Function.reset(New<TCalendarDateFunctionMonthEnd>());
  });
  if (!StartDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  // The first date's function list: its last entry is "Keine", its only one. The second's: after
  // "Monatsende", its function, there is nothing more to go down to.
  Keys(window, "key --delay 60 " + KeyNames("20.07.2028") + " Tab Tab End Tab Tab Tab Down Return");
  ASSERT_EQ(EditorStatus(), 0) << test::ReadFileText(dir / "edit.err");
  EXPECT_EQ(DumpLine("  TPageTemplateCalendarDateVariable \"Anfang\""),
            "  TPageTemplateCalendarDateVariable \"Anfang\" \"\" kind 0 2028-07-20 function -");
  EXPECT_EQ(DumpLine("  TPageTemplateCalendarDateVariable \"Ende\""),
            "  TPageTemplateCalendarDateVariable \"Ende\" \"\" kind 0 2027-03-15 function TCalendarDateFunctionMonthEnd");
}

// A calendar date counted in years has a spin edit for its field, whose range is that of the stored
// number. A number beyond it typed in and the field left with Tab: the tool's own balloon, named by
// the range message, stands at the field's bottom-right corner (inside the window), pale with dark
// writing, and closes by itself; nothing goes to stderr. OK then saves the largest number.
TEST_F(PwtToolEditTest, ANumberBeyondTheRangeTellsTheRangeInABalloonThatClosesByItself) {
  SaveProject([](TPageTemplateVariableList& list) {
    auto* year = static_cast<TPageTemplateCalendarDateVariable*>(list.AddNew(TPageTemplateCalendarDateVariable::StaticClass()));
    year->Name = "Jahr";
    year->CalendarDate->Value->Kind = kCalendarValueYears;
    year->CalendarDate->Value->Years = 2027;
  });
  ASSERT_EQ(DumpLine("  TPageTemplateCalendarDateVariable"),
            "  TPageTemplateCalendarDateVariable \"Jahr\" \"\" kind 4 2027 function -");
  if (!StartDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  const std::string message = "Der einzugebende Wert muß zwischen -2147483648 und 2147483647 liegen.";
  EXPECT_EQ(WindowCount("Der einzugebende Wert"), 0);

  // The focus starts in the years field: its text replaced by eleven nines, then on to the next field.
  Keys(window, "key --delay 60 ctrl+a " + KeyNames("99999999999") + " Tab");
  std::string balloon;
  for (int i = 0; i < 600 && balloon.empty(); ++i) {
    const test::TToolRun found = X("xdotool search --onlyvisible --name \"Der einzugebende Wert\" | head -1");
    balloon = found.Out.substr(0, found.Out.find('\n'));
    if (balloon.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(balloon.empty()) << "no balloon\n" << test::ReadFileText(dir / "edit.err");
  EXPECT_EQ(X("xdotool getwindowname " + balloon).Out, message + "\n");
  EXPECT_EQ(X("xdotool getwindowpid " + balloon).Out, test::ReadFileText(dir / "edit.pid"));
  const test::TWindowBox at = WindowBox(balloon), editor = WindowBox(window);
  EXPECT_TRUE(at.X > editor.X && at.X < editor.X + editor.Width && at.Y > editor.Y && at.Y < editor.Y + editor.Height)
      << "balloon at " << at.X << "," << at.Y << ", window " << editor.X << "," << editor.Y << " " << editor.Width
      << "x" << editor.Height;
  // What the balloon shows: its pale ground with dark writing on it (read again until it is painted).
  int pale = 0, dark = 0;
  for (int i = 0; i < 100 && (pale == 0 || dark <= 200); ++i) {
    int width = 0, height = 0;
    pale = dark = 0;
    if (X("xwd -id " + balloon + " -silent -out balloon.xwd").Status != 0) break;
    const std::vector<std::uint32_t> pixels = test::XwdPixels(test::ReadFileText(dir / "balloon.xwd"), width, height);
    for (const std::uint32_t p : pixels) {
      if (p == 0xFFFFE1) ++pale;
      if (((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60) ++dark;
    }
    if (pale < static_cast<int>(pixels.size()) / 2) pale = 0;
  }
  EXPECT_GT(pale, 0) << "the balloon is not pale";
  EXPECT_GT(dark, 200) << "no writing in the balloon";
  // Closed after its display time, the window still open.
  for (int i = 0; i < 1200 && WindowCount("Der einzugebende Wert") > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(WindowCount("Der einzugebende Wert"), 0) << "the balloon stays";
  EXPECT_EQ(WindowCount("Variablen - k.pwt"), 1);

  Keys(window, "key Return");
  ASSERT_EQ(EditorStatus(), 0) << test::ReadFileText(dir / "edit.err");
  EXPECT_EQ(DumpLine("  TPageTemplateCalendarDateVariable"),
            "  TPageTemplateCalendarDateVariable \"Jahr\" \"\" kind 4 2147483647 function -");
  EXPECT_EQ(test::ReadFileText(dir / "edit.err"), "");
}

// A project that must not be written (read-only by its permission bits): OK says so with the file
// and the reason, in the window and on standard error, and offers to save elsewhere. Going on editing
// and then cancelling ends with status 1 (what the user asked to save was not saved), the file as it
// was. Saved elsewhere instead (over a file there, which the file dialog asks about in German), the
// copy holds the edit and the tool ends with 0.
TEST_F(PwtToolEditTest, AReadOnlyProjectIsRefusedWithItsReasonAndSavedElsewhere) {
  fs::permissions(dir / "k.pwt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = test::ReadFileText(dir / "k.pwt");
  // A hidden folder typed relative to the dialog's folder: the dialog completes no part of the name.
  fs::create_directories(dir / ".woanders");
  std::ofstream(dir / ".woanders" / "kopie.pwt") << "alt";
  if (!StartDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const std::string refused = "pwttool: k.pwt: cannot be saved: Die Datei ist schreibgeschützt.\n";
  for (const bool elsewhere : {false, true}) {
    fs::remove(dir / "edit.status");
    const std::string window = StartEditor();
    ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
    Keys(window, "key --delay 60 2 0 0 7 2 0 2 8 Return");
    const std::string box = OtherWindow("Variablen - k.pwt", window);
    ASSERT_FALSE(box.empty()) << "no message box\n" << test::ReadFileText(dir / "edit.err");
    EXPECT_EQ(test::ReadFileText(dir / "edit.err"), refused);
    if (!elsewhere) {
      Keys(box, "key Escape");  // "Weiter bearbeiten"
      for (int i = 0; i < 600 && WindowCount("Variablen - k.pwt") > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Keys(window, "key Escape");
      EXPECT_EQ(EditorStatus(), 1) << test::ReadFileText(dir / "edit.err");
      EXPECT_EQ(test::ReadFileText(dir / "edit.err"), refused);
      continue;
    }
    Keys(box, "key alt+u");
    const std::string dialog = OtherWindow("Speichern unter", "");
    ASSERT_FALSE(dialog.empty()) << test::ReadFileText(dir / "edit.err");
    // (xdotool's type takes the rest of its command as the text: Return goes in one of its own.)
    Keys(dialog, "key ctrl+a type --delay 20 \".woanders/kopie.pwt\"");
    ASSERT_EQ(X("xdotool key Return").Status, 0);
    const std::string question = OtherWindow("Speichern unter", dialog);
    ASSERT_FALSE(question.empty()) << "no question before the file is replaced";
    Keys(question, "key alt+j");
    EXPECT_EQ(EditorStatus(), 0) << test::ReadFileText(dir / "edit.err");
  }
  EXPECT_EQ(test::ReadFileText(dir / "k.pwt"), before);
  const test::TToolRun copy = Run(std::string(OST_PWTTOOL) + " dump .woanders/kopie.pwt");
  EXPECT_EQ(copy.Status, 0) << copy.Err;
  EXPECT_NE(copy.Out.find(std::string("variables\n") + kEditedStartLine + kNameLine), std::string::npos) << copy.Out;
}

TEST_F(PwtToolEditTest, WithoutADisplayOrAProjectOneLineAndStatusOne) {
  const std::string before = test::ReadFileText(dir / "k.pwt");
  // A display no X server answers on: no socket of that number in the servers' folder.
  int dead = 7300;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(dead))) ++dead;
  struct TCase {
    std::string Command, Message;
  };
  const TCase cases[] = {
      {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(OST_PWTTOOL) + " edit k.pwt",
       "pwttool: k.pwt: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are empty)\n"},
      {"env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:" + std::to_string(dead) + " " + std::string(OST_PWTTOOL) +
           " edit k.pwt",
       "pwttool: k.pwt: no display to show the window on: the X display \":" + std::to_string(dead) +
           "\" does not answer\n"},
      {std::string(OST_PWTTOOL) + " edit fehlt.pwt", "pwttool: fehlt.pwt: no such file\n"},
  };
  std::ofstream(dir / "text.pwt") << "kein Projekt";
  for (const TCase& c : cases) {
    const test::TToolRun run = Run(c.Command);
    EXPECT_EQ(run.Status, 1) << c.Command;
    EXPECT_EQ(run.Err, c.Message);
    EXPECT_EQ(run.Out, "");
  }
  const test::TToolRun damaged = Run(std::string(OST_PWTTOOL) + " edit text.pwt");
  EXPECT_EQ(damaged.Status, 1);
  EXPECT_EQ(damaged.Err.rfind("pwttool: text.pwt: not a readable calendar project", 0), 0u) << damaged.Err;
  EXPECT_EQ(test::ReadFileText(dir / "k.pwt"), before);
}

}  // namespace
}  // namespace ost
