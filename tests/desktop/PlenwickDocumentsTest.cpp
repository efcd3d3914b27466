// The program's documents and renders: a damaged catalogue, English texts, an added calendar file,
// missing pictures, relative names, and a tray menu that answers while a large page renders.
#include "PlenwickProgramFixture.h"

namespace ost::plenwick_program_test {
namespace {

#ifdef OST_PLENWICK

// A program whose English catalogue is damaged: English stored (by "-len"), the start stays German,
// says so in one line on stderr naming the file, and installs the page.
TEST_F(PlenwickProgramTest, ADamagedCatalogueLeavesGermanWithOneLineOnStderr) {
  WriteDocuments();
  StoreLanguageChosen();
  const fs::path programFolder = folder_ / "programm";
  fs::create_directories(programFolder / "Lang");
  const std::string program = (programFolder / "plenwick-bare").string();
  fs::copy_file(OST_PLENWICK, program);
  fs::permissions(program, fs::perms::owner_all);
  std::ofstream(programFolder / "Lang" / "plenwick.ENU.lng", std::ios::binary) << "\xde\x12\x04\x95" << std::string(40, '\xff');
  ASSERT_EQ(std::system("xprop -root -remove _XROOTPMAP_ID"), 0);
  TChild child({program, "-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt"), "-n", "-len"}, Path("catalogue.log"));
  EXPECT_TRUE(WaitForRootPicture(child, std::chrono::steady_clock::now() + kRenderWait)) << ReadFile(Path("catalogue.log"));
  ::kill(child.Pid(), SIGTERM);
  EXPECT_EQ(child.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("catalogue.log"));
  EXPECT_EQ(StoredLanguage()->LanguageID, test::kEnglishUS) << "the choice stays for a mended catalogue";
  const std::string log = ReadFile(Path("catalogue.log"));
  std::size_t lines = 0;
  for (std::size_t at = log.find("bleibt deutsch"); at != std::string::npos; at = log.find("bleibt deutsch", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_NE(log.find("Lang/plenwick.ENU.lng: "), std::string::npos) << log;
}

// The command line in the chosen language: "-len" makes "--help" English before any choice is
// stored; with English stored, a plain "--help" and the line about an argument the program does not
// take are English, and "-lde" makes them German again.
TEST_F(PlenwickProgramTest, TheHelpAndTheArgumentLinesFollowTheLanguage) {
  const auto run = [&](const std::vector<std::string>& args, int status) {
    std::vector<std::string> command = {OST_PLENWICK};
    command.insert(command.end(), args.begin(), args.end());
    TChild program(command, Path("cli.out"), -1, Path("cli.err"));
    EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(status));
    return ReadFile(Path("cli.out")) + ReadFile(Path("cli.err"));
  };
  const auto german = [](const std::string& text) {
    for (const char* word : {"Aufruf", "DATEI", "SPRACHE", "Bilderliste", "unbekannt", "ä", "ö", "ü", "ß"})
      if (text.find(word) != std::string::npos) return true;
    return false;
  };
  std::string text = run({"-len", "--help"}, 0);
  EXPECT_NE(text.find("Usage: "), std::string::npos) << text;
  EXPECT_NE(text.find("-l LANGUAGE"), std::string::npos) << text;
  EXPECT_FALSE(german(text)) << text;

  StoreLanguageChosen(test::kEnglishUS);
  text = run({"--help"}, 0);
  EXPECT_NE(text.find("-p FILE"), std::string::npos) << text;
  EXPECT_FALSE(german(text)) << text;
  text = run({"-x"}, 2);
  EXPECT_NE(text.find(": unknown argument \"-x\"\nUsage: "), std::string::npos) << text;
  EXPECT_FALSE(german(text)) << text;
  text = run({"-lde", "--help"}, 0);
  EXPECT_NE(text.find("Aufruf: "), std::string::npos) << text;
}

// In English the settings dialog comes English, and the program's lines on stderr about its
// calendars, made in the layers below from German texts, are English too.
TEST_F(PlenwickProgramTest, InEnglishTheSettingsDialogAndTheCalendarLinesAreEnglish) {
  if (!OnPath("trayer")) GTEST_SKIP() << "trayer is not installed";
  TChild tray = StartTray();
  ASSERT_TRUE(WaitUntil(TrayOwned)) << ReadFile(Path("trayer.log"));
  WriteDocuments();
  StoreLanguageChosen(test::kEnglishUS);
  TChild program({OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt"), "-n"}, Path("english.log"));
  ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait)) << ReadFile(Path("english.log"));
  const std::string icon = WaitForTheIcon();
  ASSERT_FALSE(icon.empty()) << ReadFile(Path("english.log"));
  const std::string dialog = OpenSettingsDialog(icon, "Settings");
  ASSERT_FALSE(dialog.empty()) << "no English settings dialog\n" << ReadFile(Path("english.log"));
  ASSERT_TRUE(CloseDialog(dialog, "Escape"));
  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("english.log"));
  const std::string log = ReadFile(Path("english.log"));
  EXPECT_EQ(log.find("Kalender: "), std::string::npos) << log;
  EXPECT_EQ(log.find("Kalenderspeicher"), std::string::npos) << log;
}

void WriteSampleWithoutPictures(const fs::path& folder, bool keepPictures = false) {
#if defined(OST_PWTTOOL) && defined(OST_QVSTOOL)
  const char* const pictures[] = {"sommer.ppm", "herbst.ppm", "winter.ppm"};
  std::string names;
  for (const char* name : pictures) {
    fs::copy_file(fs::path(OST_TEST_DATA_DIR) / "pages" / name, folder / name);
    names += std::string(" ") + name;
  }
  const std::string year = std::to_string(DecodeCalendarDay(TodayDate()).Year);
  for (const std::string& command : {std::string(OST_PWTTOOL) + " sample kalender.pwt " + year,
                                     std::string(OST_QVSTOOL) + " create bilder.qvs" + names}) {
    const test::TToolRun run = test::RunTool(folder, command);
    ASSERT_EQ(run.Status, 0) << command << ": " << run.Err;
  }
  if (!keepPictures)
    for (const char* name : pictures) fs::remove(folder / name);
#else
  (void)folder;
  (void)keepPictures;
  GTEST_SKIP() << "pwttool and qvstool are not built";
#endif
}

#if defined(OST_PWTTOOL)
// The calendars page end to end: an .ics file added through the settings dialog (its file dialog
// typed into) is stored, and the page rendered again (the wallpaper file) shows its appointment,
// exactly as pwttool draws the page with that file named.
TEST_F(PlenwickProgramTest, AnIcsFileAddedInTheSettingsDialogShowsItsEventOnThePage) {
  if (!OnPath("trayer")) GTEST_SKIP() << "trayer is not installed";
  const test::TTestDay testDay;
  WriteSampleWithoutPictures(folder_, true);
  if (IsSkipped() || HasFatalFailure()) return;
  const TCalendarDay today = DecodeCalendarDay(TodayDate());
  char day[16];
  std::snprintf(day, sizeof day, "%04d%02d%02d", today.Year, today.Month, today.Day);
  std::ofstream(Path("termine.ics"), std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nBEGIN:VEVENT\r\nUID:k@test\r\n"
         "DTSTAMP:20260101T000000Z\r\nSUMMARY:Konzert im Park\r\nDTSTART;VALUE=DATE:" << day << "\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";
  const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
  const std::string date = FormatIsoDate(TodayDate());
  for (const std::string& arguments : {std::string(), std::string("--ics termine.ics ")}) {
    const test::TToolRun run = test::RunTool(folder_, std::string(OST_PWTTOOL) + " render " + arguments +
                                                          "kalender.pwt bilder.qvs " + date + " " + size +
                                                          (arguments.empty() ? " ohne.bmp" : " mit.bmp"));
    ASSERT_EQ(run.Status, 0) << run.Err;
  }
  const auto rootPixels = [] {
    const std::optional<fs::path> newest = NewestWallpaperFile();
    int width = 0, height = 0;
    return newest ? BmpPixels(ReadFile(newest->string()), width, height) : std::vector<std::uint32_t>{};
  };
  const auto filePixels = [this](const char* name) {
    int width = 0, height = 0;
    return BmpPixels(ReadFile(Path(name)), width, height);
  };
  ASSERT_NE(filePixels("ohne.bmp"), filePixels("mit.bmp")) << "the appointment is not drawn on the page";

  TChild tray = StartTray();
  ASSERT_TRUE(WaitUntil(TrayOwned)) << ReadFile(Path("trayer.log"));
  TChild program = StartProgram();
  ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait))
      << ReadFile(Path("plenwick.log"));
  const std::string icon = WaitForTheIcon();
  ASSERT_FALSE(icon.empty()) << "no icon\n" << ReadFile(Path("plenwick.log"));
  const std::vector<std::uint32_t> first = rootPixels();
  if (testDay.Changed()) GTEST_SKIP() << test::kMidnightPassed;
  EXPECT_EQ(first, filePixels("ohne.bmp"));
  const std::string before = CommandOutput("xprop -root _XROOTPMAP_ID");

  // "Einstellungen"; the calendars page is the one before the names page, the last.
  const std::string dialog = OpenSettingsDialog(icon);
  ASSERT_FALSE(dialog.empty()) << "the settings dialog did not open\n" << ReadFile(Path("plenwick.log"));
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + dialog).c_str()), 0);
  ASSERT_EQ(std::system("xdotool key ctrl+shift+Tab ctrl+shift+Tab"), 0);
  ASSERT_EQ(std::system("xdotool key alt+h"), 0);
  const std::string chooser = WaitForProgramWindow(dialog, "Kalenderdatei hinzufügen");
  ASSERT_FALSE(chooser.empty()) << "the file dialog did not open\n" << ReadFile(Path("plenwick.log"));
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + chooser).c_str()), 0);
  ASSERT_EQ(std::system(("xdotool type '" + Path("termine.ics") + "'").c_str()), 0);
  ASSERT_EQ(std::system("xdotool key Return"), 0);
  ASSERT_TRUE(WaitUntil([] { return VisibleProgramWindows().size() == 2; })) << "the file dialog did not close";
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + dialog).c_str()), 0);
  ASSERT_EQ(std::system("xdotool key Return"), 0);
  ASSERT_TRUE(WaitUntil([] { return VisibleProgramWindows().size() == 1; })) << "OK did not close the dialog";

  const auto storedFiles = [] {
    TOwned<TPlenwickForm> form(New<TPlenwickForm>(nullptr));
    form->LoadFromRegistry();
    return form->CalendarSources().CalendarFiles;
  };
  WaitUntil([&] { return storedFiles() == std::vector<std::string>{Path("termine.ics")}; });
  EXPECT_EQ(storedFiles(), std::vector<std::string>{Path("termine.ics")});
  WaitUntil([&] { return CommandOutput("xprop -root _XROOTPMAP_ID") != before; }, kRenderWait);
  WaitUntil([&] { return rootPixels() == filePixels("mit.bmp") || testDay.Changed(); }, kRenderWait);
  const std::vector<std::uint32_t> again = rootPixels();
  if (testDay.Changed()) GTEST_SKIP() << test::kMidnightPassed;
  EXPECT_EQ(again, filePixels("mit.bmp")) << "the page rendered again does not show the appointment";

  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
}

#endif
TEST_F(PlenwickProgramTest, MissingPicturesAreNamedInAMessageAndTheProgramRunsOn) {
  WriteSampleWithoutPictures(folder_);
  if (IsSkipped() || HasFatalFailure()) return;
  const auto started = std::chrono::steady_clock::now();
  TChild program = StartProgram();
  ASSERT_TRUE(program.Started());
  // The message is the program's only window here (no notification area), and it names the file
  // the page's picture element was given.
  const std::string box = WaitForWindowOf(program);
  ASSERT_FALSE(box.empty()) << ReadFile(Path("plenwick.log"));
  EXPECT_NE(CommandOutput("xdotool getwindowname " + box).find("Plenwick"), std::string::npos);
  const std::string log = ReadFile(Path("plenwick.log"));
  const size_t named = log.find("Die Datei \"");
  ASSERT_NE(named, std::string::npos) << log;
  const size_t end = log.find(".ppm\" kann nicht gefunden werden.", named);
  ASSERT_NE(end, std::string::npos) << log;
  const std::string file = log.substr(named, end - named);
  EXPECT_TRUE(file.ends_with("sommer") || file.ends_with("herbst") || file.ends_with("winter")) << file;
  // The page is installed all the same, with an empty box where the picture would be, and the
  // message does not hold the program: it runs on and answers SIGTERM (a logout) as "beenden".
  EXPECT_TRUE(WaitForRootPicture(program, started + kRenderWait)) << ReadFile(Path("plenwick.log"));
  EXPECT_FALSE(program.Exited());
  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
}

#if defined(OST_PWTTOOL)
// Documents named relative to the working directory ("-p in/bilder.qvs"), the project in another
// folder than the list: the list's pictures are found beside the list, and the page installed is the
// one pwttool draws from the same documents, pictures and all, with no message about a picture that
// cannot be found.
TEST_F(PlenwickProgramTest, RelativeDocumentNamesFindTheListsPictures) {
  const test::TTestDay testDay;
  fs::create_directories(folder_ / "in");
  WriteSampleWithoutPictures(folder_ / "in", true);
  if (IsSkipped() || HasFatalFailure()) return;
  fs::create_directories(folder_ / "vorlage");
  fs::rename(folder_ / "in" / "kalender.pwt", folder_ / "vorlage" / "kalender.pwt");
  const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
  const test::TToolRun reference = test::RunTool(
      folder_, std::string(OST_PWTTOOL) + " render vorlage/kalender.pwt in/bilder.qvs " + FormatIsoDate(TodayDate()) +
                   " " + size + " page.bmp");
  ASSERT_EQ(reference.Status, 0) << reference.Err;
  ASSERT_EQ(reference.Err, "") << "pwttool finds every picture";
  StoreLanguageChosen();
  TChild program({"sh", "-c",
                  "cd '" + folder_.string() + "' && exec '" + std::string(OST_PLENWICK) +
                      "' -p in/bilder.qvs -t vorlage/kalender.pwt -n"},
                 Path("plenwick.log"));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait))
      << ReadFile(Path("plenwick.log"));
  const auto pixels = [](const std::string& file) {
    int width = 0, height = 0;
    return BmpPixels(ReadFile(file), width, height);
  };
  const std::optional<fs::path> wallpaper = NewestWallpaperFile();
  ASSERT_TRUE(wallpaper);
  const std::vector<std::uint32_t> expected = pixels(Path("page.bmp"));
  ASSERT_FALSE(expected.empty());
  const std::vector<std::uint32_t> installed = pixels(wallpaper->string());
  if (testDay.Changed()) GTEST_SKIP() << test::kMidnightPassed;
  EXPECT_TRUE(installed == expected) << "the page is not the one pwttool draws";
  EXPECT_EQ(ReadFile(Path("plenwick.log")).find("kann nicht gefunden werden"), std::string::npos)
      << ReadFile(Path("plenwick.log"));
  EXPECT_TRUE(VisibleProgramWindows().empty()) << "a message came up";
  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
}

#endif
// The threads of process Pid that run at nice 19: its render thread and the threads that one started.
std::vector<pid_t> LowPriorityThreads(pid_t pid) {
  std::vector<pid_t> threads;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    // "tid (name) state ...": the nice value is the 19th field, the 17th after the name.
    const std::string stat = ReadFile((entry.path() / "stat").string());
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) continue;
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    int read = 0;
    while (read < 17 && fields >> field) ++read;
    if (read == 17 && field == "19") threads.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
  }
  return threads;
}

// The stacks of a process's threads as the debugger reads them (for a failure message: where a
// program that does not answer stands).
std::string ThreadStacks(pid_t pid) {
  if (!OnPath("gdb")) return "(no debugger to read them)";
  return CommandOutput("gdb -batch -nx -p " + std::to_string(pid) + " -ex 'thread apply all bt 30' 2>&1 | grep -E '^(Thread|#)'");
}

// Holds the render of a program without stopping anything: its threads at nice 19 (the render
// thread and the threads it started) are put on one processor beside four busy loops at the normal
// priority, which leave them a few thousandths of it, while the program's other threads run as
// before. A lock such a thread holds is still let go soon, so nothing else of the program waits
// for long. Release, or the end of the hold, lets the render go on at full pace.
class TRenderHold {
 public:
  explicit TRenderHold(pid_t program) : program_(program) {
    CPU_ZERO(&all_);
    if (::sched_getaffinity(0, sizeof all_, &all_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = CPU_SETSIZE; cpu-- > 0;)
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &one);
        break;
      }
    for (int i = 0; i < 4; ++i) {
      spinners_.emplace_back(std::vector<std::string>{"sh", "-c", "while :; do :; done"}, "/dev/null");
      if (!spinners_.back().Started() || ::sched_setaffinity(spinners_.back().Pid(), sizeof one, &one) != 0) return;
    }
    for (pid_t thread : LowPriorityThreads(program))
      if (::sched_setaffinity(thread, sizeof one, &one) == 0) ++held_;
  }
  ~TRenderHold() { Release(); }
  TRenderHold(const TRenderHold&) = delete;
  TRenderHold& operator=(const TRenderHold&) = delete;
  // How many threads are held.
  int Held() const { return held_; }
  void Release() {
    if (spinners_.empty()) return;
    // Back on every processor, and (where the test may raise priorities) at the normal priority, so
    // that the page comes soon also while other programs keep the processors busy: at nice 19 it
    // waits behind all of them.
    for (pid_t thread : LowPriorityThreads(program_)) {
      ::sched_setaffinity(thread, sizeof all_, &all_);
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), 0);
    }
    spinners_.clear();
    held_ = 0;
  }

 private:
  pid_t program_;
  cpu_set_t all_;
  std::list<TChild> spinners_;
  int held_ = 0;
};

class PlenwickLargeScreenTest : public PlenwickProgramTest {
 protected:
  PlenwickLargeScreenTest() : PlenwickProgramTest(3840, 2160) {}
};

TEST_F(PlenwickLargeScreenTest, TheTrayMenuAnswersWhileAPageRenders) {
  if (!OnPath("trayer")) GTEST_SKIP() << "trayer is not installed";
  // Each step is logged with the time it was reached, so that a run the test runner stops shows
  // where the time went.
  const auto begun = std::chrono::steady_clock::now();
  const auto step = [&begun](const char* what) {
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::printf("[   STEP   ] %.1f s: %s\n", seconds, what);
    std::fflush(stdout);
  };
  TChild tray({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100"},
              Path("trayer.log"));
  bool ready = false;
  ready = WaitUntil(TrayOwned);
  ASSERT_TRUE(ready) << ReadFile(Path("trayer.log"));
  step("notification area ready");
  WriteDocuments();
  TChild program = StartProgram();
  std::vector<std::string> windows;
  WaitUntil([&] { return (windows = VisibleProgramWindows()).size() == 1; });
  ASSERT_EQ(windows.size(), 1u) << "no icon\n" << ReadFile(Path("plenwick.log"));
  const std::string icon = windows.front();
  step("icon shown");
  // The first page is in before the hold: the render thread stays for the program's whole run, and a
  // first page it had finished before the hold would otherwise still be installed during it.
  ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait))
      << ReadFile(Path("plenwick.log"));
  WaitUntil([&] { return !LowPriorityThreads(program.Pid()).empty(); });
  step("first page installed");
  // Menu entries by keys: "Einstellungen", "Autostart", "Aktualisieren", "Info über...", "beenden".
  // The program's visible windows once they are Count; when they do not come to that, what they are
  // and where the program's threads stand go to the test's output.
  const auto waitForWindows = [&program](size_t count) {
    std::vector<std::string> shown;
    if (!WaitUntil([&] { return (shown = VisibleProgramWindows()).size() == count; }))
      std::printf("windows:%s\n%s\n", DescribeWindows(shown).c_str(), ThreadStacks(program.Pid()).c_str());
    return shown;
  };

  // From here the renders are held; the root window's picture is the first page.
  TRenderHold hold(program.Pid());
  ASSERT_GT(hold.Held(), 0) << "no render thread found";
  step("render held");
  const std::string before = CommandOutput("xprop -root _XROOTPMAP_ID");
  // "Aktualisieren": a new page of the screen's size renders;
  // "Aktualisieren" again while it renders, and then "Info über...": the menu still answers, and its
  // about dialog opens.
  ASSERT_TRUE(ChooseFromMenu(icon, "Down Down Down Return")) << "the menu did not open";
  ASSERT_EQ(waitForWindows(1).size(), 1u);
  step("first change asked for");
  ASSERT_TRUE(ChooseFromMenu(icon, "Down Down Down Return")) << "the menu did not open during the render";
  ASSERT_EQ(waitForWindows(1).size(), 1u);
  step("second change asked for");
  ASSERT_TRUE(ChooseFromMenu(icon, "Down Down Down Down Return")) << "the menu did not open after a change during the render";
  // The about dialog by its title: until the menu has closed, the menu itself is a second window.
  std::string dialog;
  WaitUntil([&] {
    for (const std::string& id : VisibleProgramWindows())
      if (id != icon && CommandOutput("xdotool getwindowname " + id).rfind("Info über ...", 0) == 0) dialog = id;
    return !dialog.empty();
  });
  step("about dialog asked for");
  ASSERT_FALSE(dialog.empty()) << "the about dialog did not open; where the program's threads stand:\n"
                               << ThreadStacks(program.Pid());
  EXPECT_EQ(CommandOutput("xprop -root _XROOTPMAP_ID"), before) << "the render was not held";

  // Let go, the page comes. When it does not, where the program's threads stand says why.
  hold.Release();
  std::string after = before;
  WaitUntil([&] { return (after = CommandOutput("xprop -root _XROOTPMAP_ID")) != before; }, kRenderWait);
  EXPECT_NE(after, before) << ReadFile(Path("plenwick.log")) << "where the program's threads stand:\n"
                           << (after == before ? ThreadStacks(program.Pid()) : "");
  EXPECT_NE(after.find("pixmap id"), std::string::npos) << after;
  step("page installed");
  ASSERT_EQ(std::system(("xdotool windowfocus " + dialog).c_str()), 0);
  ASSERT_EQ(std::system("xdotool key Return"), 0);
  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
}

// The settings dialog's OK while a page of the screen's size renders: a name typed into the names
// page reaches the render thread, which is stopped without the tray waiting for it; the dialog
// closes, the name is stored, and the menu answers at once (its about dialog opens) while the
// render is still held. Let go, the page with the new name comes.
TEST_F(PlenwickLargeScreenTest, TheSettingsDialogsOkAnswersWhileAPageRenders) {
  if (!OnPath("trayer")) GTEST_SKIP() << "trayer is not installed";
  TChild tray({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100"},
              Path("trayer.log"));
  ASSERT_TRUE(WaitUntil(TrayOwned)) << ReadFile(Path("trayer.log"));
  WriteDocuments();
  TChild program = StartProgram();
  std::vector<std::string> windows;
  WaitUntil([&] { return (windows = VisibleProgramWindows()).size() == 1; }, kRenderWait);
  ASSERT_EQ(windows.size(), 1u) << "no icon\n" << ReadFile(Path("plenwick.log"));
  const std::string icon = windows.front();
  // The first page is in before the hold (see TheTrayMenuAnswersWhileAPageRenders).
  ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait))
      << ReadFile(Path("plenwick.log"));
  WaitUntil([&] { return !LowPriorityThreads(program.Pid()).empty(); }, kRenderWait);
  const std::vector<pid_t> renderThreads = LowPriorityThreads(program.Pid());
  TRenderHold hold(program.Pid());
  ASSERT_GT(hold.Held(), 0) << "no render thread found";
  const std::string before = CommandOutput("xprop -root _XROOTPMAP_ID");

  // "Einstellungen", the names page, Monday's name, OK.
  const std::string failed = EnterMondaysName(icon, "Mondi");
  ASSERT_EQ(failed, "") << ReadFile(Path("plenwick.log")) << "where the program's threads stand:\n"
                        << ThreadStacks(program.Pid());

  // The tray answers while the render is still held: "Info über..." opens its dialog.
  ASSERT_TRUE(ChooseFromMenu(icon, "Down Down Down Down Return")) << "the menu did not open after OK";
  // The about dialog by its title: until the menu has closed, the menu itself is a second window.
  std::string about;
  WaitUntil(
      [&] {
        for (const std::string& id : VisibleProgramWindows())
          if (id != icon && CommandOutput("xdotool getwindowname " + id).rfind("Info über ...", 0) == 0) about = id;
        return !about.empty();
      },
      kRenderWait);
  ASSERT_FALSE(about.empty()) << "the about dialog did not open";
  EXPECT_EQ(CommandOutput("xprop -root _XROOTPMAP_ID"), before) << "the render was not held";
  // The held render thread still runs: the OK did not wait for it to end.
  const std::vector<pid_t> running = LowPriorityThreads(program.Pid());
  EXPECT_TRUE(std::find(running.begin(), running.end(), renderThreads.front()) != running.end())
      << "the render thread ended before the tray answered";

  hold.Release();
  std::string after = before;
  WaitUntil([&] { return (after = CommandOutput("xprop -root _XROOTPMAP_ID")) != before; }, kRenderWait);
  EXPECT_NE(after, before) << ReadFile(Path("plenwick.log")) << "where the program's threads stand:\n"
                           << (after == before ? ThreadStacks(program.Pid()) : "");
  ASSERT_EQ(std::system(("xdotool windowfocus " + about).c_str()), 0);
  ASSERT_EQ(std::system("xdotool key Return"), 0);
  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
}

#endif  // OST_PLENWICK

}  // namespace
}  // namespace ost::plenwick_program_test
