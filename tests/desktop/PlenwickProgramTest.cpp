// The program file end to end on a bare X server (Xvfb, started and stopped by the test; skipped when
// it is not installed): with no desktop named, the page is installed as the root window's picture
// (waited for generously: the render runs at nice 19), the root window shows exactly the written
// wallpaper file, and a later instance whose question is answered "Yes" (xdotool) ends the running
// one, which saves its page index. Under a tray host
// (trayer) the icon appears, and its menu's "Aktualisieren" installs the page again; on a 3840 x 2160
// screen the menu answers while a page renders. A damaged document ends the program with its message
// and status 1; missing pictures are named in a message while the program runs on; SIGTERM ends it
// like "beenden"; "-a" writes the autostart entry and "--help" prints the switches.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/Autostart.h"
#include "desktop/DesktopTestTools.h"
#include "desktop/ProgramSession.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "framework/ApplicationInfoInt.h"
#include "desktop/PlenwickForm.h"
#include "desktop/WallpaperSetter.h"
#include "pages/CalendarEventTools.h"
#include "pages/RenderTestTools.h"
#include "platform/Registry.h"
#include "platform/desktop/ProductNames.h"
#include "support/ToolRun.h"
#include "support/WindowGeometry.h"
#include "support/XwdImage.h"

extern char** environ;

namespace ost {
namespace {

#ifdef OST_PLENWICK

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
constexpr TColor32 kPageColor = 0xFF2060A0;

// A child process with its output in a file, ended (SIGTERM, then SIGKILL) when the test lets go.
using TChild = test::TProcess;

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le32(const std::string& d, size_t at) {
  return std::uint32_t(std::uint8_t(d[at])) | (std::uint32_t(std::uint8_t(d[at + 1])) << 8) |
         (std::uint32_t(std::uint8_t(d[at + 2])) << 16) | (std::uint32_t(std::uint8_t(d[at + 3])) << 24);
}

// The RGB pixels of a 32-bit BMP, top row first. Fields (little-endian): 10 pixel offset, 18 width,
// 22 height (positive: bottom row first), 28 bits per pixel; pixels are B, G, R, A.
std::vector<std::uint32_t> BmpPixels(const std::string& d, int& width, int& height) {
  if (d.size() < 54 || d.compare(0, 2, "BM") != 0 || (Le32(d, 28) & 0xFFFF) != 32) return {};
  width = static_cast<int>(Le32(d, 18));
  const int stored = static_cast<int>(Le32(d, 22));
  height = std::abs(stored);
  const size_t start = Le32(d, 10);
  if (d.size() < start + 4 * size_t(width) * height) return {};
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    const int row = stored > 0 ? height - 1 - y : y;
    for (int x = 0; x < width; ++x) pixels.push_back(Le32(d, start + 4 * (size_t(row) * width + x)) & 0xFFFFFF);
  }
  return pixels;
}

bool OnPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// How long a test waits for what a render brings (the page, a message the render sends, the end
// of the program, which ends the render first). The render thread runs at nice 19, so on a machine
// whose processors other programs keep busy (parallel tests, two processors) it waits behind all
// of them: the limit is generous, though below ctest's guard against a hang, so that a render that
// never comes is reported as such.
constexpr std::chrono::seconds kRenderWait{600};

// Polls Done every 50 ms until it answers true or Limit has passed (a deadline, not a count of polls:
// a poll that runs a command can take long on a busy machine). Whether Done answered true.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 300s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// Whether a program owns the selection of the notification area of screen 0.
bool TrayOwned() { return test::NotificationAreaOwned(); }

// Output of a shell command, without the last line break.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The wallpaper file written last (the program writes the file and its twin in turn).
std::optional<fs::path> NewestWallpaperFile() {
  TProductNames names;
  if (!GetProductNames(names)) return std::nullopt;
  std::optional<fs::path> newest;
  const std::string first = GetWallpaperFileName(names);
  const std::string twin = first.substr(0, first.size() - 4) + kWallpaperTwinSuffix + ".bmp";
  for (const fs::path& candidate : {fs::path(first), fs::path(twin)})
    if (fs::exists(candidate) && (!newest || fs::last_write_time(candidate) > fs::last_write_time(*newest)))
      newest = candidate;
  return newest;
}

// The program's visible top-level windows (defined with the tray helpers below).
std::vector<std::string> VisibleProgramWindows();

class PlenwickProgramTest : public test::TProgramModulesTest {
 protected:
  PlenwickProgramTest(int screenWidth = kScreenWidth, int screenHeight = kScreenHeight)
      : screenWidth_(screenWidth), screenHeight_(screenHeight) {}
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xwd") || !OnPath("xprop") || !OnPath("xdotool"))
      GTEST_SKIP() << "Xvfb, xwd, xprop or xdotool is not installed";
    TProgramModulesTest::SetUp();
    folder_ = fs::path(home_.Root()) / "docs";
    fs::create_directories(folder_);
    // The server picks a free display number itself and reports it on descriptor 3.
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    // -noreset: by default the server starts over whenever its last client goes, and a client that
    // connects meanwhile (the program, between two of the test's own short connections) is refused.
    xvfb_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                           std::to_string(screenWidth_) + "x" + std::to_string(screenHeight_) + "x24",
                                           "-nolisten", "tcp", "-noreset"},
                  (folder_ / "xvfb.log").string(), report[1]);
    ::close(report[1]);
    std::string number;
    char c = 0;
    while (::read(report[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(report[0]);
    ASSERT_FALSE(number.empty()) << ReadFile((folder_ / "xvfb.log").string());
    const std::string name = ":" + number;
    ::setenv("DISPLAY", name.c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
  }
  void TearDown() override {
    if (!xvfb_) return;
    xvfb_.reset();
    ::unsetenv("DISPLAY");
    TProgramModulesTest::TearDown();
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // A one-page calendar of a past year (moved to this year by the program) and an empty picture list.
  void WriteDocuments() {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    project->Settings().StartDate->Value->Date = EncodeCalendarDay(2001, 1, 1);
    project->Settings().EndDate->Value->Date = EncodeCalendarDay(2001, 12, 31);
    test::AddPrintPage(*project, "Seite", 1)->Settings().BackgroundColor = kPageColor;
    test::AddPageNode(project->Structure().GetItems(), 1);
    ASSERT_TRUE(project->SaveToFileDefault(Path("kalender.pwt")));
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_TRUE(show->SaveToFile(Path("bilder.qvs")));
  }
  // The language choice of a user who has made it: no first-start language dialog.
  static void StoreLanguageChosen(std::int32_t languageID = kLanguageGerman) { test::StoreLanguageChoice(languageID); }
  // The language choice in the settings store.
  static TOwned<TLanguageProperties> StoredLanguage() { return test::StoredLanguageChoice(); }
  TChild StartProgram(const std::string& log = "plenwick.log") {
    StoreLanguageChosen();
    return TChild({OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt"), "-n"}, Path(log));
  }
  // A tray host at the screen's top right.
  TChild StartTray() const {
    return TChild({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100"},
                  Path("trayer.log"));
  }
  // The program's one visible window, its tray icon, waited for; empty when it did not come alone.
  static std::string WaitForTheIcon() {
    std::vector<std::string> windows;
    WaitUntil([&] { return (windows = VisibleProgramWindows()).size() == 1; });
    return windows.size() == 1 ? windows.front() : std::string();
  }
  // The first visible window of Program, waited for as long as a render may take; empty when none appeared.
  static std::string WaitForWindowOf(TChild& program) {
    const std::string find = "xdotool search --onlyvisible --pid " + std::to_string(program.Pid()) + " 2>/dev/null";
    std::string windows;
    WaitUntil([&] { return !(windows = CommandOutput(find)).empty() || program.Exited(); }, kRenderWait);
    return windows.substr(0, windows.find('\n'));
  }
  // A tray host in a panel at the top right, and the program under it with its first page installed;
  // Icon is the icon's window, empty (with the failure reported) when the program showed none.
  TChild StartUnderATrayHost(std::optional<TChild>& tray, std::string& icon) {
    tray.emplace(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                          "--width", "100"},
                 Path("trayer.log"));
    if (!WaitUntil(TrayOwned)) ADD_FAILURE() << "no tray host\n" << ReadFile(Path("trayer.log"));
    WriteDocuments();
    TChild program = StartProgram();
    std::vector<std::string> windows;
    if (!WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait) ||
        !WaitUntil([&] { return (windows = VisibleProgramWindows()).size() == 1; }))
      ADD_FAILURE() << "no page or no icon\n" << ReadFile(Path("plenwick.log"));
    else
      icon = windows.front();
    return program;
  }
  // The root window's picture, announced in _XROOTPMAP_ID, before Deadline.
  static bool WaitForRootPicture(TChild& program, std::chrono::steady_clock::time_point deadline) {
    const std::string probe = "xprop -root _XROOTPMAP_ID 2>/dev/null | grep -q 'pixmap id'";
    while (std::chrono::steady_clock::now() < deadline && !program.Exited()) {
      if (std::system(probe.c_str()) == 0) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  fs::path folder_;
  std::optional<TChild> xvfb_;
  const int screenWidth_;
  const int screenHeight_;
};

TEST_F(PlenwickProgramTest, InstallsThePageOnTheRootWindowAndEndsForALaterInstance) {
  WriteDocuments();
  const auto started = std::chrono::steady_clock::now();
  TChild program = StartProgram();
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForRootPicture(program, started + kRenderWait)) << ReadFile(Path("plenwick.log"));

  // The root window shows the written file, pixel for pixel.
  const std::optional<fs::path> newest = NewestWallpaperFile();
  ASSERT_TRUE(newest) << ReadFile(Path("plenwick.log"));
  const std::string dump = Path("root.xwd");
  ASSERT_EQ(std::system(("xwd -root -silent -out '" + dump + "'").c_str()), 0);
  int rootWidth = 0, rootHeight = 0, fileWidth = 0, fileHeight = 0;
  const std::vector<std::uint32_t> root = test::XwdPixels(ReadFile(dump), rootWidth, rootHeight);
  const std::vector<std::uint32_t> file = BmpPixels(ReadFile(newest->string()), fileWidth, fileHeight);
  ASSERT_EQ(rootWidth, kScreenWidth);
  ASSERT_EQ(rootHeight, kScreenHeight);
  ASSERT_EQ(fileWidth, kScreenWidth);
  ASSERT_EQ(fileHeight, kScreenHeight);
  EXPECT_EQ(root, file);
  EXPECT_EQ(file.front(), kPageColor & 0xFFFFFF);

  // A later instance asks whether the running one is to end; its box answered "Yes" (the default
  // button, so Return) ends the running one, which saves its page index, and the later one runs on.
  TChild second = StartProgram("plenwick2.log");
  ASSERT_TRUE(second.Started());
  const std::string box = WaitForWindowOf(second);
  ASSERT_FALSE(box.empty()) << ReadFile(Path("plenwick2.log"));
  // Its title is the product's name, not the program file's.
  EXPECT_NE(CommandOutput("xdotool getwindowname " + box).find("Plenwick"), std::string::npos);
  ASSERT_EQ(std::system(("xdotool windowfocus " + box).c_str()), 0);
  ASSERT_EQ(std::system("xdotool key Return"), 0);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
  // Without a notification area it ran on, and said so once.
  const std::string log = ReadFile(Path("plenwick.log"));
  const size_t said = log.find("ohne Symbol");
  EXPECT_NE(said, std::string::npos) << log;
  EXPECT_EQ(log.find("ohne Symbol", said + 1), std::string::npos) << log;
  TOwned<TPlenwickForm> form(New<TPlenwickForm>(nullptr));
  form->LoadFromRegistry();
  EXPECT_EQ(form->TessalySettings().PageIndex, 0);
  EXPECT_FALSE(second.Exited()) << ReadFile(Path("plenwick2.log"));
}

// A list of twelve pictures (package entries, never looked for before the list is taken) with 64
// bytes overwritten in its middle, from the seventh record's class name on: the loader drops that
// record, and the list would show the wrong picture on every later page.
void WriteListDamagedInItsMiddle(const fs::path& folder, const std::string& name) {
#if defined(OST_QVSTOOL)
  std::string command = std::string(OST_QVSTOOL) + " create " + name;
  for (int i = 1; i <= 12; ++i) command += " '|Monat" + std::to_string(i) + ".jpg'";
  const test::TToolRun run = test::RunTool(folder, command);
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::string bytes = ReadFile((folder / name).string());
  const std::string cls = "\xEF\xBB\xBFTPictureSlideShowObject";
  std::size_t at = 0;
  for (int i = 0; i < 7 && at != std::string::npos; ++i) at = bytes.find(cls, i == 0 ? 0 : at + 1);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at + 3, 64, std::string(64, '\x55'));
  std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
#else
  (void)folder;
  (void)name;
  GTEST_SKIP() << "qvstool is not built";
#endif
}

// A copy of the program at Name with Files of Folder packed behind it.
void WritePackagedProgram(const fs::path& folder, const std::string& name, const std::string& files) {
#if defined(OST_PKGTOOL)
  fs::copy_file(OST_PLENWICK, folder / name, fs::copy_options::overwrite_existing);
  fs::permissions(folder / name, fs::perms::owner_all);
  const test::TToolRun run = test::RunTool(folder, std::string(OST_PKGTOOL) + " append " + name + " " + files);
  ASSERT_EQ(run.Status, 0) << run.Err;
#else
  (void)folder;
  (void)name;
  (void)files;
  GTEST_SKIP() << "pkgtool is not built";
#endif
}

TEST_F(PlenwickProgramTest, ADamagedDocumentIsNamedAndTheProgramEndsWithStatus1) {
  WriteDocuments();
  StoreLanguageChosen();
  const std::string bare = Path("plenwick-kaputt");
  fs::copy_file(OST_PLENWICK, bare);
  fs::permissions(bare, fs::perms::owner_all);
  std::ofstream(bare, std::ios::binary | std::ios::app) << "EPKG" << std::string(16, '\x7f');
  std::ofstream(Path("kaputt.pwt"), std::ios::binary) << "keine Vorlage";
  std::ofstream(Path("kaputt.qvs"), std::ios::binary) << std::string(64, '\0');
  ASSERT_NO_FATAL_FAILURE(WriteListDamagedInItsMiddle(folder_, "mitte.qvs"));
  // The same list packed into the program; and a packed program cut short, which has lost the end
  // of its package and with it the mark that a package is there.
  fs::copy_file(Path("mitte.qvs"), Path("bilder-mitte.qvs"));
  ASSERT_NO_FATAL_FAILURE(WritePackagedProgram(folder_, "plenwick-mitte", "kalender.pwt bilder-mitte.qvs"));
  // A damaged project packed into the program, and a package without a picture list.
  ASSERT_NO_FATAL_FAILURE(WritePackagedProgram(folder_, "plenwick-vorlage", "kaputt.pwt bilder.qvs"));
  ASSERT_NO_FATAL_FAILURE(WritePackagedProgram(folder_, "plenwick-ohne", "kalender.pwt"));
  ASSERT_NO_FATAL_FAILURE(WritePackagedProgram(folder_, "plenwick-kurz", "kalender.pwt bilder.qvs"));
  fs::resize_file(Path("plenwick-kurz"), fs::file_size(Path("plenwick-kurz")) - 100);
  fs::create_directories(Path("ordner.qvs"));
  // Projects that name a class no program knows (the last letter one up): a page node, whose page
  // would be lost from the year without a word, and the settings object, which the reader skips as
  // the layout allows: the calendar would lose its range and its holidays without a word.
  for (const auto& [name, file] : {std::pair{"TPageTemplateStructureElementPage", "seite.pwt"},
                                   std::pair{"TPrintWizardPageTemplateProjectProperties", "einstellungen.pwt"}}) {
    std::string project = ReadFile(Path("kalender.pwt"));
    const std::size_t at = project.find(name);
    ASSERT_NE(at, std::string::npos) << name;
    ++project[at + std::string_view(name).size() - 1];
    std::ofstream(Path(file), std::ios::binary) << project;
  }
  const struct {
    const char* What;
    std::vector<std::string> Args;
    std::string Named;  // the file the message names
    const char* Word;   // and what it says of it
    const char* Detail = nullptr;  // and what else, if anything
  } cases[] = {
      {"a damaged project", {OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("kaputt.pwt"), "-n"}, Path("kaputt.pwt"),
       "beschädigt"},
      {"a project that lost a page", {OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("seite.pwt"), "-n"},
       Path("seite.pwt"),
       "(das Strukturelement 0 (gezählt ab 0) kann nicht gelesen werden: unbekannte Strukturklasse "
       "\"TPageTemplateStructureElementPagf\")"},
      {"a project that lost its settings", {OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("einstellungen.pwt"), "-n"},
       Path("einstellungen.pwt"),
       "(unbekannte Einstellungsklasse \"TPrintWizardPageTemplateProjectPropertiet\" wurde übersprungen)"},
      {"a damaged picture list", {OST_PLENWICK, "-p" + Path("kaputt.qvs"), "-t" + Path("kalender.pwt"), "-n"},
       Path("kaputt.qvs"), "beschädigt"},
      {"a list damaged in its middle", {OST_PLENWICK, "-p" + Path("mitte.qvs"), "-t" + Path("kalender.pwt"), "-n"},
       Path("mitte.qvs"), "das Objekt 6 (gezählt ab 0) kann nicht gelesen werden"},
      // A document of the program's package: the program file is named, with the entry in it.
      {"a packed list damaged in its middle", {Path("plenwick-mitte"), "-n"}, Path("plenwick-mitte"),
       "Die Datei \"bilder-mitte.qvs\" im Paket der Programmdatei", "das Objekt 6 (gezählt ab 0) kann nicht gelesen werden"},
      {"a damaged packed project", {Path("plenwick-vorlage"), "-n"}, Path("plenwick-vorlage"),
       "Die Datei \"kaputt.pwt\" im Paket der Programmdatei", "ist beschädigt"},
      {"a package without a picture list", {Path("plenwick-ohne"), "-n"}, Path("plenwick-ohne"),
       "enthält keine Bilderliste"},
      {"a damaged package", {bare, "-n"}, bare, "Das Paket am Ende der Programmdatei"},
      {"a program file cut short", {Path("plenwick-kurz"), "-n"}, Path("plenwick-kurz"),
       "Das Paket am Ende der Programmdatei"},
      {"a missing list", {OST_PLENWICK, "-p" + Path("fehlt.qvs"), "-t" + Path("kalender.pwt"), "-n"}, Path("fehlt.qvs"),
       "kann nicht gefunden werden"},
      {"a missing project", {OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("fehlt.pwt"), "-n"}, Path("fehlt.pwt"),
       "kann nicht gefunden werden"},
      {"a folder as list", {OST_PLENWICK, "-p" + Path("ordner.qvs"), "-t" + Path("kalender.pwt"), "-n"},
       Path("ordner.qvs"), "Die Datei"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string out = Path("damaged.out"), err = Path("damaged.err");
    TChild program(c.Args, out, -1, err);
    ASSERT_TRUE(program.Started());
    const std::string box = WaitForWindowOf(program);
    ASSERT_FALSE(box.empty()) << ReadFile(err);
    ASSERT_EQ(std::system(("xdotool windowfocus " + box).c_str()), 0);
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(1)) << ReadFile(err);
    // What the box said stands on stderr too.
    const std::string said = ReadFile(err);
    EXPECT_NE(said.find("\"" + c.Named + "\""), std::string::npos) << said;
    EXPECT_NE(said.find(c.Word), std::string::npos) << said;
    if (c.Detail) {
      EXPECT_NE(said.find(c.Detail), std::string::npos) << said;
    }
    EXPECT_EQ(said.find("\"|"), std::string::npos) << "a name inside the package alone\n" << said;
    EXPECT_EQ(said.find("Keine Bilderliste angegeben"), std::string::npos) << said;
    EXPECT_EQ(ReadFile(out), "");
  }
}

// Arguments the program does not take: one line that says why, the switches, status 2, and nothing
// written: no autostart entry, no settings.
TEST_F(PlenwickProgramTest, ArgumentsItDoesNotTakeEndItWithStatus2BeforeAnythingIsWritten) {
  WriteDocuments();
  ASSERT_NO_FATAL_FAILURE(WritePackagedProgram(folder_, "plenwick-paket", "kalender.pwt bilder.qvs"));
  const std::vector<std::string> documents = {"-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt")};
  const struct {
    std::vector<std::string> Args;
    const char* Named;
  } cases[] = {
      {{"-x"}, "\"-x\""},
      {{"-h"}, "\"-h\""},
      {{"-?"}, "\"-?\""},
      {{"--version"}, "\"--version\""},
      {{"datei.qvs"}, "\"datei.qvs\""},
      {{"-l", "XYZ"}, "\"XYZ\""},
      {{"-lXYZ"}, "\"XYZ\""},
      {{"-l"}, "\"-l\""},
      {{"-l", "-n"}, "\"-l\""},
      {{"-nx"}, "\"-nx\""},
  };
  // Every file under the configuration folder, by name, with its bytes.
  const auto configuration = [&] {
    std::map<std::string, std::string> files;
    if (fs::exists(home_.ConfigHome()))
      for (const auto& entry : fs::recursive_directory_iterator(home_.ConfigHome()))
        if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path().string());
    return files;
  };
  const auto before = configuration();
  for (const auto& c : cases) {
    std::vector<std::string> args = {OST_PLENWICK};
    args.insert(args.end(), documents.begin(), documents.end());
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    SCOPED_TRACE(args.back());
    TChild program(args, Path("args.out"), -1, Path("args.err"));
    EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(2));
    const std::string err = ReadFile(Path("args.err"));
    const std::string first = err.substr(0, err.find('\n'));
    EXPECT_EQ(first.rfind(std::string(OST_PLENWICK) + ": ", 0), 0u) << err;
    EXPECT_NE(first.find(c.Named), std::string::npos) << err;
    EXPECT_NE(err.find("\nAufruf: "), std::string::npos) << err;
    EXPECT_EQ(ReadFile(Path("args.out")), "");
  }
  // A program that carries its documents refuses others rather than ignoring them.
  for (const char* other : {"-pfehlt.qvs", "-tfehlt.pwt"}) {
    TChild program({Path("plenwick-paket"), other}, Path("args.out"), -1, Path("args.err"));
    EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(2)) << other;
    const std::string err = ReadFile(Path("args.err"));
    EXPECT_NE(err.find("bringt Bilderliste und Vorlage mit"), std::string::npos) << err;
  }
  EXPECT_FALSE(IsAutoRunSet("\"" + std::string(OST_PLENWICK) + "\""));
  EXPECT_FALSE(IsAutoRunSet("\"" + Path("plenwick-paket") + "\""));
  EXPECT_EQ(configuration(), before);
}

// "-b" is kept like the menu's "Autostart" off: the next plain start writes no entry again; "-a"
// turns it on again.
TEST_F(PlenwickProgramTest, SwitchBKeepsAutostartOffForTheNextStarts) {
  WriteDocuments();
  StoreLanguageChosen();
  const std::string command = "\"" + std::string(OST_PLENWICK) + "\"";
  const auto run = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> args = {OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt")};
    args.insert(args.end(), extra.begin(), extra.end());
    TChild program(args, Path("autostart.log"));
    ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait))
        << ReadFile(Path("autostart.log"));
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("autostart.log"));
    ASSERT_EQ(std::system("xprop -root -remove _XROOTPMAP_ID"), 0);
  };
  ASSERT_NO_FATAL_FAILURE(run({}));
  EXPECT_TRUE(IsAutoRunSet(command)) << "a plain start writes the entry";
  ASSERT_NO_FATAL_FAILURE(run({"-b"}));
  EXPECT_FALSE(IsAutoRunSet(command));
  ASSERT_NO_FATAL_FAILURE(run({}));
  EXPECT_FALSE(IsAutoRunSet(command)) << "the plain start after -b";
  ASSERT_NO_FATAL_FAILURE(run({"-a"}));
  ASSERT_NO_FATAL_FAILURE(run({}));
  EXPECT_TRUE(IsAutoRunSet(command)) << "the plain start after -a";
}

TEST_F(PlenwickProgramTest, HelpPrintsTheSwitchesAndSigtermEndsLikeBeenden) {
  TChild help({OST_PLENWICK, "--help"}, Path("help.log"));
  EXPECT_EQ(help.Wait(kRenderWait), std::optional<int>(0));
  const std::string text = ReadFile(Path("help.log"));
  for (const char* line : {"-p DATEI", "-t DATEI", "-a ", "-b ", "-i ", "-n ", "-l SPRACHE", "--help"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  const std::string command = "\"" + std::string(OST_PLENWICK) + "\"";
  EXPECT_FALSE(IsAutoRunSet(command)) << "--help starts nothing";

  // "-a" with "-n": the entry is written by the switch alone.
  WriteDocuments();
  StoreLanguageChosen();
  TChild program({OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt"), "-n", "-a"},
                 Path("plenwick.log"));
  ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait)) << ReadFile(Path("plenwick.log"));
  EXPECT_TRUE(IsAutoRunSet(command));
  // SIGTERM (a logout) ends the event loop: the closing runs and the page index is kept.
  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
  TOwned<TPlenwickForm> form(New<TPlenwickForm>(nullptr));
  form->LoadFromRegistry();
  EXPECT_EQ(form->TessalySettings().PageIndex, 0);
}

// The command a desktop session runs for an autostart entry, read as the session's own library
// reads it (GLib: the entry's Exec unescaped, then split by the shell's quoting rules); empty when
// the entry is not one a session starts (not an application, no Exec, hidden). The arguments hold
// no line breaks here, so they come one a line.
std::vector<std::string> SessionCommandOf(const fs::path& entry) {
  const std::string script =
      "import sys, gi\n"
      "gi.require_version('Gio', '2.0')\n"
      "from gi.repository import Gio, GLib\n"
      "info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])\n"
      "if info is None or info.get_is_hidden() or not info.get_commandline(): sys.exit(1)\n"
      "ok, argv = GLib.shell_parse_argv(info.get_commandline())\n"
      "sys.stdout.write('\\n'.join(argv))\n";
  const fs::path scriptFile = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "session-command.py";
  std::ofstream(scriptFile, std::ios::trunc) << script;
  const std::string text = CommandOutput("/usr/bin/python3 '" + scriptFile.string() + "' '" + entry.string() + "'");
  std::vector<std::string> argv;
  for (size_t at = 0; !text.empty() && at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    argv.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return argv;
}

// The program's autostart entries (the files of the session's autostart folder).
std::vector<fs::path> AutostartEntries(const std::string& configHome) {
  std::vector<fs::path> entries;
  const fs::path folder = fs::path(configHome) / "autostart";
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".desktop") entries.push_back(entry.path());
  return entries;
}

// A plain first start of a program that carries its documents writes an autostart entry that
// starts it: the entry's command, read and run the way a desktop session does at login, starts the
// program, which installs its page and runs on. An entry of an earlier version, which named the
// package's own documents ("-p|bilder.qvs"), starts it too, and that start writes the entry anew.
TEST_F(PlenwickProgramTest, TheAutostartEntryOfAPlainStartStartsTheProgramAtTheNextLogin) {
  if (std::system("/usr/bin/python3 -c \"import gi; gi.require_version('Gio', '2.0')\" >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the Python binding of GLib (python3-gi) is not installed";
  WriteDocuments();
  StoreLanguageChosen();
  ASSERT_NO_FATAL_FAILURE(WritePackagedProgram(folder_, "plenwick-paket", "kalender.pwt bilder.qvs"));
  const std::string program = fs::canonical(Path("plenwick-paket")).string();
  // Started, its page waited for, then ended like at a logout.
  const auto runUntilThePage = [&](const std::vector<std::string>& args, const std::string& log) {
    ASSERT_EQ(std::system("xprop -root -remove _XROOTPMAP_ID 2>/dev/null"), 0);
    TChild started(args, Path(log));
    ASSERT_TRUE(started.Started());
    ASSERT_TRUE(WaitForRootPicture(started, std::chrono::steady_clock::now() + kRenderWait)) << ReadFile(Path(log));
    EXPECT_FALSE(started.Exited()) << ReadFile(Path(log));
    ::kill(started.Pid(), SIGTERM);
    EXPECT_EQ(started.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path(log));
  };

  ASSERT_NO_FATAL_FAILURE(runUntilThePage({program}, "erster.log"));
  std::vector<fs::path> entries = AutostartEntries(home_.ConfigHome());
  ASSERT_EQ(entries.size(), 1u);
  std::vector<std::string> command = SessionCommandOf(entries[0]);
  EXPECT_EQ(command, std::vector<std::string>{program}) << ReadFile(entries[0].string());
  ASSERT_FALSE(command.empty());
  ASSERT_NO_FATAL_FAILURE(runUntilThePage(command, "anmeldung.log"));

  // The entry as the earlier version wrote it.
  std::ofstream(entries[0], std::ios::trunc) << "[Desktop Entry]\nType=Application\nName=Norvik Plenwick\nExec=\""
                                             << program << "\" \"-p|bilder.qvs\" \"-t|kalender.pwt\"\n";
  command = SessionCommandOf(entries[0]);
  ASSERT_EQ(command, (std::vector<std::string>{program, "-p|bilder.qvs", "-t|kalender.pwt"}));
  ASSERT_NO_FATAL_FAILURE(runUntilThePage(command, "alt.log"));
  entries = AutostartEntries(home_.ConfigHome());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(SessionCommandOf(entries[0]), std::vector<std::string>{program}) << ReadFile(entries[0].string());
}

// The program's visible windows (xdotool's ids, one a line): the icon, and the menu while it is open.
std::vector<std::string> VisibleProgramWindows() {
  std::vector<std::string> windows;
  std::string all = CommandOutput("xdotool search --onlyvisible --classname plenwick 2>/dev/null");
  for (size_t at = 0; at < all.size();) {
    const size_t end = std::min(all.find('\n', at), all.size());
    if (end > at) windows.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return windows;
}

// The visible program window other than Icon whose title holds Part, waited for; empty when none came.
std::string WaitForProgramWindow(const std::string& icon, const std::string& part) {
  std::string found;
  WaitUntil([&] {
    for (const std::string& window : VisibleProgramWindows())
      if (window != icon && CommandOutput("xdotool getwindowname " + window).find(part) != std::string::npos)
        found = window;
    return !found.empty();
  });
  return found;
}

// Clicks Button on the tray icon until a second program window (the menu, or the dialog of a left
// click) shows. A click that follows the close of a menu within a few milliseconds, or comes while
// the icon is still being embedded, can be dropped by the toolkit while the program's event loop is
// idle: a click that opened nothing within ten seconds is given again, for a minute in all. A tray
// thread that waits for anything fails every one of them.
bool ClickIconUntilAWindowOpens(const std::string& icon, int button) {
  const std::string click = "xdotool mousemove --window " + icon + " 5 5 click " + std::to_string(button);
  for (int attempt = 0; attempt < 6; ++attempt) {
    if (std::system(click.c_str()) != 0) return false;
    if (WaitUntil([] { return VisibleProgramWindows().size() >= 2; }, 10s)) {
      // The toolkit takes the keyboard for the menu only after the window is mapped; keys sent in
      // between would go elsewhere on a loaded machine and pick the wrong entry.
      if (button == 3) WaitUntil(test::KeyboardGrabbed, 10s);
      return true;
    }
  }
  return false;
}

// Chooses a tray menu entry by Keys (say "Down Return"): the icon's right click opens the menu, the
// keys are sent, and the menu closes. Keys sent before the menu has taken the keyboard are lost on a
// loaded machine and leave the menu open: then it is closed and asked again, three times in all. (The
// menu is told from a dialog by its window type.)
bool ChooseFromMenu(const std::string& icon, const std::string& keys) {
  const auto menuOpen = [&icon] {
    for (const std::string& id : VisibleProgramWindows())
      if (id != icon && CommandOutput("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("POPUP_MENU") != std::string::npos)
        return true;
    return false;
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!ClickIconUntilAWindowOpens(icon, 3)) return false;
    if (std::system(("xdotool key " + keys).c_str()) != 0) return false;
    if (WaitUntil([&] { return !menuOpen(); }, 20s)) return true;
    std::printf("the menu kept its keys unread; asked again\n");
    if (std::system("xdotool key Escape") != 0) return false;
  }
  return false;
}

TEST_F(PlenwickProgramTest, UnderATrayHostTheIconAppearsAndItsMenuRendersAgain) {
  if (!OnPath("trayer") || !OnPath("xwininfo")) GTEST_SKIP() << "trayer or xwininfo is not installed";
  TChild tray({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100"},
              Path("trayer.log"));
  // The tray host is ready once it owns the notification area's selection.
  bool ready = false;
  ready = WaitUntil(TrayOwned);
  ASSERT_TRUE(ready) << ReadFile(Path("trayer.log"));
  WriteDocuments();
  TChild program = StartProgram();
  ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait)) << ReadFile(Path("plenwick.log"));
  // The icon is a window embedded in the panel: the panel's tree grows by it.
  const std::string embedded = "xwininfo -root -tree 2>/dev/null | grep -A3 '\"panel\"' | grep -q 'children:'";
  bool shown = false;
  shown = WaitUntil([&] { return std::system(embedded.c_str()) == 0; });
  ASSERT_TRUE(shown);
  EXPECT_EQ(ReadFile(Path("plenwick.log")).find("ohne Symbol"), std::string::npos) << ReadFile(Path("plenwick.log"));

  // A right click on the icon opens the menu, a window of its own; its third entry is "Aktualisieren"
  // (after "Einstellungen" and "Autostart"), which installs the page again: a new root picture.
  std::vector<std::string> windows;
  WaitUntil([&] { return (windows = VisibleProgramWindows()).size() == 1; });
  ASSERT_EQ(windows.size(), 1u);
  const std::string icon = windows.front();
  const std::string before = CommandOutput("xprop -root _XROOTPMAP_ID");
  ASSERT_TRUE(ChooseFromMenu(icon, "Down Down Down Return")) << "the menu did not open";
  std::string after = before;
  WaitUntil([&] { return (after = CommandOutput("xprop -root _XROOTPMAP_ID")) != before; }, kRenderWait);
  EXPECT_NE(after, before) << ReadFile(Path("plenwick.log"));
  EXPECT_NE(after.find("pixmap id"), std::string::npos);

  // A left click on the icon opens the about dialog; "OK", its default button, closes it again.
  WaitUntil([] { return VisibleProgramWindows().size() == 1; });
  ASSERT_TRUE(ClickIconUntilAWindowOpens(icon, 1)) << "the about dialog did not open";
  windows = VisibleProgramWindows();
  ASSERT_EQ(windows.size(), 2u) << "the about dialog did not open";
  const std::string dialog = windows.front() == icon ? windows.back() : windows.front();
  // (The toolkit adds the program's name to every window title.)
  EXPECT_EQ(CommandOutput("xdotool getwindowname " + dialog).rfind("Info über ...", 0), 0u);
  ASSERT_EQ(std::system(("xdotool windowfocus " + dialog).c_str()), 0);
  ASSERT_EQ(std::system("xdotool key Return"), 0);
  WaitUntil([] { return VisibleProgramWindows().size() == 1; });
  EXPECT_EQ(VisibleProgramWindows().size(), 1u) << "the about dialog did not close";
  EXPECT_FALSE(program.Exited());

  // SIGTERM (a logout): the program ends as by "beenden", with status 0.
  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
}

// Opens the settings dialog through the icon's menu (its first entry is "Einstellungen") and answers
// the dialog's window, found by Caption in its title; empty when it did not open.
std::string OpenSettingsDialog(const std::string& icon, const std::string& caption = "Einstellungen") {
  if (!ChooseFromMenu(icon, "Down Return")) return {};
  return WaitForProgramWindow(icon, caption);
}

// Gives Dialog the focus and Key (say "Return" or "Escape") until the dialog has closed. Keys sent
// while a dialog comes up on a loaded machine can go elsewhere; a key that closed nothing within
// twenty seconds is given again, three times in all.
bool CloseDialog(const std::string& dialog, const std::string& key) {
  const auto closed = [&dialog] {
    const std::vector<std::string> shown = VisibleProgramWindows();
    return std::find(shown.begin(), shown.end(), dialog) == shown.end();
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (std::system(("xdotool windowfocus --sync " + dialog + " key " + key).c_str()) != 0) return closed();
    if (WaitUntil(closed, 20s)) return true;
    std::printf("the dialog kept its key unread; given again\n");
  }
  return false;
}

// Opens the settings dialog, gives it Keys (xdotool commands, one a call: "key ctrl+a", "type 7") and
// Enter (OK), until Saved says the change was stored. Keys sent while the dialog comes up on a loaded
// machine can go elsewhere (the pages not yet embedded, the keyboard not yet given): OK then closes
// the dialog having changed nothing, or nothing closes it; the dialog is then closed and asked again,
// four times in all. Empty when the change was stored, else what went wrong.
std::string EditSettingsUntilSaved(const std::string& icon, const std::vector<std::string>& keys,
                                   const std::function<bool()>& saved) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string dialog = OpenSettingsDialog(icon);
    if (dialog.empty()) return "the settings dialog did not open";
    if (std::system(("xdotool windowfocus --sync " + dialog).c_str()) != 0) return "xdotool failed";
    for (const std::string& command : keys)
      if (std::system(("xdotool " + command).c_str()) != 0) return "xdotool failed: " + command;
    if (std::system("xdotool key Return") != 0) return "xdotool failed";
    if (!WaitUntil([] { return VisibleProgramWindows().size() == 1; }, 20s)) {
      std::printf("the dialog kept its keys unread; closed and asked again\n");
      if (!CloseDialog(dialog, "Escape")) return "the dialog does not close";
      continue;
    }
    // The program saves once it has taken the dialog's copies over, which may be just after the
    // window has gone.
    if (WaitUntil(saved, 60s)) return {};
    std::printf("the change was not saved; asked again\n");
  }
  return "the change was not saved";
}

// A month or weekday name (Key: "monday", "mondayshort", ...) as the settings store holds it, read
// by a newly made form.
std::string StoredName(const char* key) {
  TOwned<TPlenwickForm> form(New<TPlenwickForm>(nullptr));
  form->LoadFromRegistry();
  return form->LanguageProperties->Names.GetValue(key);
}

// Types Name into Monday's field of the settings dialog's names page and presses OK, until the name
// is stored: Ctrl+Shift+Tab turns from the first page to the last, the names, whose scrolled area
// takes the focus; Tab leads into its first field. Empty when stored, else what went wrong.
std::string EnterMondaysName(const std::string& icon, const std::string& name) {
  return EditSettingsUntilSaved(icon, {"key ctrl+shift+Tab", "key Tab", "type " + name},
                                [&] { return StoredName("monday") == name; });
}

// A window's position and size as xdotool reports them.
test::TWindowBox WindowBox(const std::string& window) {
  return test::ParseWindowGeometry(CommandOutput("xdotool getwindowgeometry --shell " + window));
}

// The settings entry of the tray menu: the dialog opens with the cursor in the minutes; seven typed
// minutes and Enter (OK, the default button) are in the settings store at once; Escape (Cancel)
// changes nothing.
TEST_F(PlenwickProgramTest, TheTrayMenusSettingsEntryEditsTheIntervalWithTypedKeys) {
  if (!OnPath("trayer")) GTEST_SKIP() << "trayer is not installed";
  TChild tray({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100"},
              Path("trayer.log"));
  ASSERT_TRUE(WaitUntil(TrayOwned)) << ReadFile(Path("trayer.log"));
  WriteDocuments();
  TChild program = StartProgram();
  ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait)) << ReadFile(Path("plenwick.log"));
  std::vector<std::string> windows;
  WaitUntil([&] { return (windows = VisibleProgramWindows()).size() == 1; });
  ASSERT_EQ(windows.size(), 1u) << "no icon\n" << ReadFile(Path("plenwick.log"));
  const std::string icon = windows.front();
  const auto storedInterval = [] {
    TOwned<TPlenwickForm> form(New<TPlenwickForm>(nullptr));
    form->LoadFromRegistry();
    return form->TessalySettings().Interval;
  };

  // The program's title, once: nothing appended by the toolkit.
  std::string dialog = OpenSettingsDialog(icon);
  ASSERT_FALSE(dialog.empty()) << "the settings dialog did not open\n" << ReadFile(Path("plenwick.log"));
  EXPECT_EQ(CommandOutput("xdotool getwindowname " + dialog), "Norvik Plenwick - Einstellungen");
  ASSERT_TRUE(CloseDialog(dialog, "Escape"));
  const std::string failed =
      EditSettingsUntilSaved(icon, {"key ctrl+a", "type 7"}, [&] { return storedInterval() == 7 * 60000; });
  ASSERT_EQ(failed, "") << ReadFile(Path("plenwick.log"));

  dialog = OpenSettingsDialog(icon);
  ASSERT_FALSE(dialog.empty()) << "the settings dialog did not open again";
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + dialog).c_str()), 0);
  ASSERT_EQ(std::system("xdotool key ctrl+a type 9"), 0);
  ASSERT_TRUE(CloseDialog(dialog, "Escape")) << "Escape did not close the dialog";
  EXPECT_EQ(storedInterval(), 7 * 60000);

  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
  EXPECT_EQ(storedInterval(), 7 * 60000);
}

// A settings save that fails while the program runs: the notice is a balloon of the program's
// notification hints beside the icon, named after the program, and the hint's timer closes it.
TEST_F(PlenwickProgramTest, AFailedSaveShowsANoticeBalloonAtTheIconThatClosesByItself) {
  if (!OnPath("trayer")) GTEST_SKIP() << "trayer is not installed";
  std::optional<TChild> tray;
  std::string icon;
  TChild program = StartUnderATrayHost(tray, icon);
  ASSERT_FALSE(icon.empty());

  // The settings folder cannot be made (a file stands where it belongs).
  const fs::path hive = GetHiveFileName(HKEY_CURRENT_USER);
  fs::remove_all(hive.parent_path());
  std::ofstream(hive.parent_path().string()) << "eine Datei, wo der Ordner hingehört";
  const std::string dialog = OpenSettingsDialog(icon);
  ASSERT_FALSE(dialog.empty()) << "the settings dialog did not open\n" << ReadFile(Path("plenwick.log"));
  ASSERT_TRUE(CloseDialog(dialog, "Return")) << "OK did not close the dialog";

  std::string balloon;
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& window : VisibleProgramWindows())
      if (window != icon && window != dialog && CommandOutput("xdotool getwindowname " + window).find("Plenwick") != std::string::npos)
        balloon = window;
    return !balloon.empty();
  })) << "no notice\n" << ReadFile(Path("plenwick.log"));
  EXPECT_NE(ReadFile(Path("plenwick.log")).find("Die Einstellungen konnten nicht gespeichert werden"), std::string::npos);
  // The icon sits in a panel at the top right: the balloon stands left of and below its centre.
  const test::TWindowBox at = WindowBox(icon);
  const test::TWindowBox notice = WindowBox(balloon);
  EXPECT_GE(notice.Y, at.Y) << notice.Y;
  EXPECT_LE(notice.X + notice.Width, at.X + at.Width) << notice.X;
  EXPECT_GT(notice.X + notice.Width, kScreenWidth / 2) << notice.X;
  // Its display time over, the hint's timer closes it.
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<std::string> shown = VisibleProgramWindows();
    return std::find(shown.begin(), shown.end(), balloon) == shown.end();
  }, kRenderWait)) << "the notice stays";

  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(60s), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
}

// The names page of the settings dialog in the running program: Ctrl+Shift+Tab turns from the first
// page to the last, the month and weekday names; a name typed into its first field and Enter (OK)
// are saved while the program runs, as a newly made form reads them back, and stay there after the
// program's end.
TEST_F(PlenwickProgramTest, TheSettingsDialogsNamesPageStoresATypedName) {
  if (!OnPath("trayer")) GTEST_SKIP() << "trayer is not installed";
  std::optional<TChild> tray;
  std::string icon;
  TChild program = StartUnderATrayHost(tray, icon);
  ASSERT_FALSE(icon.empty());
  const std::string failed = EnterMondaysName(icon, "Mondi");
  ASSERT_EQ(failed, "") << ReadFile(Path("plenwick.log"));
  EXPECT_EQ(StoredName("monday"), "Mondi");
  EXPECT_EQ(StoredName("mondayshort"), "");
  EXPECT_FALSE(program.Exited());

  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
  EXPECT_EQ(StoredName("monday"), "Mondi");
}

// The language: a first start with a fresh home asks for it (German and English are there), and
// the page is installed whatever the answer. English chosen: the about dialog and the settings dialog
// come in English; the next start asks nothing and keeps English; German chosen on the settings
// dialog's language page turns the open dialog German at once, and OK keeps it for the next start.
TEST_F(PlenwickProgramTest, AFirstStartAsksForTheLanguageAndTheChoiceStays) {
  if (!OnPath("trayer")) GTEST_SKIP() << "trayer is not installed";
  TChild tray({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100"},
              Path("trayer.log"));
  ASSERT_TRUE(WaitUntil(TrayOwned)) << ReadFile(Path("trayer.log"));
  WriteDocuments();
  const std::vector<std::string> args = {OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt"), "-n"};
  const auto title = [](const std::string& window) { return CommandOutput("xdotool getwindowname " + window); };
  // The program's window (not Except) whose title holds Text, waited for.
  const auto windowTitled = [&](const std::string& text, const std::string& except) {
    std::string found;
    WaitUntil([&] {
      for (const std::string& window : VisibleProgramWindows())
        if (window != except && title(window).find(text) != std::string::npos) found = window;
      return !found.empty();
    });
    return found;
  };
  const auto icon = [] {
    std::vector<std::string> windows;
    WaitUntil([&] { return (windows = VisibleProgramWindows()).size() == 1; });
    return windows.size() == 1 ? windows.front() : std::string();
  };
  const auto storedLanguage = [] {
    TOwned<TLanguageProperties> language = StoredLanguage();
    return std::pair<std::int32_t, bool>{language->LanguageID, language->AskAtStart};
  };
  // "Einstellungen", the menu's first entry, in whatever language; the dialog is the new window,
  // titled with company and product, " - " and its caption (the product's name follows the language).
  // A start with the root picture taken away first, so that a new one shows this start's page; and
  // an end by SIGTERM, which ends the program with status 0.
  const auto start = [&](const std::string& log) {
    EXPECT_EQ(std::system("xprop -root -remove _XROOTPMAP_ID"), 0);
    return TChild(args, Path(log));
  };
  const auto end = [&](TChild& program, const std::string& log) {
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path(log));
  };
  const auto openSettings = [&](const std::string& iconWindow, const std::string& caption) {
    return OpenSettingsDialog(iconWindow, " - " + caption);
  };

  {
    SCOPED_TRACE("first start");
    TChild program = start("first.log");
    // The language dialog, titled with company and product (the icon has the product alone): its
    // list has the focus; German is selected, English is the last entry; Tab leads to the box "do not
    // show at the next start", and Return is the dialog's "OK".
    TProductNames names;
    ASSERT_TRUE(GetProductNames(names));
    const std::string dialog = windowTitled(names.CompanyName + " " + names.ProductName, "");
    ASSERT_FALSE(dialog.empty()) << "no language dialog\n" << ReadFile(Path("first.log"));
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + dialog).c_str()), 0);
    ASSERT_EQ(std::system("xdotool key End Tab space Return"), 0);
    ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait)) << ReadFile(Path("first.log"));
    WaitUntil([&] { return storedLanguage().first == test::kEnglishUS; });
    EXPECT_EQ(storedLanguage(), (std::pair<std::int32_t, bool>{test::kEnglishUS, false}));
    const std::string iconWindow = icon();
    ASSERT_FALSE(iconWindow.empty()) << "no icon\n" << ReadFile(Path("first.log"));
    ASSERT_TRUE(ClickIconUntilAWindowOpens(iconWindow, 1)) << "the about dialog did not open";
    const std::string about = windowTitled("About ...", iconWindow);
    ASSERT_FALSE(about.empty()) << "no English about dialog";
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + about).c_str()), 0);
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    ASSERT_TRUE(WaitUntil([] { return VisibleProgramWindows().size() == 1; }));
    const std::string settings = openSettings(iconWindow, "Settings");
    ASSERT_FALSE(settings.empty()) << "no English settings dialog\n" << ReadFile(Path("first.log"));
    ASSERT_TRUE(CloseDialog(settings, "Escape"));
    end(program, "first.log");
  }
  {
    SCOPED_TRACE("second start");
    TChild program = start("second.log");
    ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait)) << ReadFile(Path("second.log"));
    // No dialog: the icon is the program's only window.
    const std::string iconWindow = icon();
    ASSERT_FALSE(iconWindow.empty()) << "a window besides the icon\n" << ReadFile(Path("second.log"));
    const std::string settings = openSettings(iconWindow, "Settings");
    ASSERT_FALSE(settings.empty()) << "no English settings dialog\n" << ReadFile(Path("second.log"));
    // Ctrl+Tab turns to the language page, whose list takes the focus; Home picks German, the first
    // language, and the open dialog turns German at once.
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + settings).c_str()), 0);
    ASSERT_EQ(std::system("xdotool key ctrl+Tab"), 0);
    ASSERT_EQ(std::system("xdotool key Home"), 0);
    ASSERT_TRUE(WaitUntil([&] { return title(settings).find(" - Einstellungen") != std::string::npos; }))
        << title(settings);
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    ASSERT_TRUE(WaitUntil([] { return VisibleProgramWindows().size() == 1; })) << "OK did not close the dialog";
    WaitUntil([&] { return storedLanguage().first == kLanguageGerman; });
    EXPECT_EQ(storedLanguage().first, kLanguageGerman);
    end(program, "second.log");
  }
  {
    SCOPED_TRACE("third start");
    TChild program = start("third.log");
    ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait)) << ReadFile(Path("third.log"));
    const std::string iconWindow = icon();
    ASSERT_FALSE(iconWindow.empty()) << "a window besides the icon\n" << ReadFile(Path("third.log"));
    const std::string settings = openSettings(iconWindow, "Einstellungen");
    ASSERT_FALSE(settings.empty()) << "no German settings dialog\n" << ReadFile(Path("third.log"));
    ASSERT_TRUE(CloseDialog(settings, "Escape"));
    end(program, "third.log");
  }
}

// "-l" names the language for this start and stores it; "-lDIALOG" asks although the choice was
// made; an unknown language keeps the stored one. The page is installed every time.
TEST_F(PlenwickProgramTest, TheLanguageSwitchChoosesOrAsks) {
  WriteDocuments();
  StoreLanguageChosen();
  const auto storedLanguage = [] { return StoredLanguage()->LanguageID; };
  struct TCase {
    const char* Switch;
    std::int32_t Stored;  // the language stored after the start
    bool Asks;
  };
  for (const TCase& c : {TCase{"-len", test::kEnglishUS, false}, TCase{"-lde", kLanguageGerman, false},
                         TCase{"-lENU", test::kEnglishUS, false}, TCase{"-lDIALOG", test::kEnglishUS, true}}) {
    SCOPED_TRACE(c.Switch);
    ASSERT_EQ(std::system("xprop -root -remove _XROOTPMAP_ID"), 0);
    TChild program({OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt"), "-n", c.Switch},
                   Path("switch.log"));
    if (c.Asks) {
      const std::string dialog = WaitForWindowOf(program);
      ASSERT_FALSE(dialog.empty()) << "no language dialog\n" << ReadFile(Path("switch.log"));
      ASSERT_EQ(std::system(("xdotool windowfocus --sync " + dialog).c_str()), 0);
      ASSERT_EQ(std::system("xdotool key Return"), 0);
    }
    EXPECT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait)) << ReadFile(Path("switch.log"));
    if (!c.Asks) {
      EXPECT_EQ(CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(program.Pid()) + " 2>/dev/null"), "");
    }
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("switch.log"));
    EXPECT_EQ(storedLanguage(), c.Stored);
  }
}

#if defined(OST_ACCESSIBLE_TEXTS) && defined(OST_LANGUAGE_FOLDER)
// A start with "-l en" where German was chosen before: no language dialog comes, the page is
// installed and English is stored for the next start. What the windows show is read as a screen
// reader reads it, through the accessibility bus of a session bus of the
// test's own: the tray menu's entries (from the focus event of the entry Down chooses; the toolkit
// keeps menus out of the window tree) and the settings dialog's texts are English, none of them a
// German text of the catalogue, and the product has its English name.
TEST_F(PlenwickProgramTest, TheLanguageSwitchGivesEnglishWindowsAsAScreenReaderReadsThem) {
  if (!OnPath("trayer") || !OnPath("dbus-daemon")) GTEST_SKIP() << "trayer or dbus-daemon is not installed";
  TCatalog catalog;
  std::string error;
  ASSERT_TRUE(LoadCatalogFile(std::string(OST_LANGUAGE_FOLDER) + "/plenwick.ENU.lng", catalog, error)) << error;
  // The session bus; its accessibility bus (and the registry on it) is started on demand, in the
  // test's runtime folder, and goes with it. The bus's services read the system's data folders (the
  // accessibility bus's launcher its settings schemas, and ends without them), which the test's
  // home otherwise hides.
  struct TEnvironment {
    explicit TEnvironment(std::vector<const char*> names) {
      for (const char* name : names)
        Saved.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    }
    ~TEnvironment() { Restore(); }
    void Restore() {
      for (const auto& [name, value] : Saved)
        if (value)
          ::setenv(name, value->c_str(), 1);
        else
          ::unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> Saved;
  } restore({"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_DATA_DIRS", "LSAN_OPTIONS"});
  const fs::path runtime = fs::path(home_.Root()) / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  TChild bus({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, Path("dbus.log"), report[1]);
  ::close(report[1]);
  restore.Restore();
  std::string address;
  for (char c = 0; ::read(report[0], &c, 1) == 1 && c != '\n';) address += c;
  ::close(report[0]);
  ASSERT_FALSE(address.empty()) << ReadFile(Path("dbus.log"));
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  const auto reader = [&](const std::string& mode) {
    return std::string(OST_ACCESSIBLE_TEXTS) + " " + mode + " 2>>" + Path("reader.err");
  };
  // Accessibility switched on as a desktop does for a screen reader: programs started from now on
  // take part.
  ASSERT_EQ(std::system(reader("enable").c_str()), 0) << ReadFile(Path("reader.err")) << ReadFile(Path("dbus.log"));

  // The screen reader's focus listener. A program learns at its start whether anyone listens, and
  // later from the registry's notice of a new listener; a listener that registers while a loaded
  // program is still connecting falls between the two, and that program never sends a focus event.
  // So the listener starts before the program, and starts again when no event came.
  std::optional<TChild> focus;
  const auto listen = [&] {
    focus.reset();
    focus.emplace(std::vector<std::string>{OST_ACCESSIBLE_TEXTS, "focus"}, Path("focus.out"));
    WaitUntil([&] { return ReadFile(Path("focus.out")).rfind("ready\n", 0) == 0 || focus->Exited(); });
    return !focus->Exited() && ReadFile(Path("focus.out")).rfind("ready\n", 0) == 0;
  };
  ASSERT_TRUE(listen()) << ReadFile(Path("focus.out"));

  TChild tray = StartTray();
  ASSERT_TRUE(WaitUntil(TrayOwned)) << ReadFile(Path("trayer.log"));
  WriteDocuments();
  StoreLanguageChosen();
  // With a screen reader listening, the toolkit hands each key to the registry before the window
  // gets it, and keeps a copy until the registry answers. When the window the key went to has gone
  // by then (the release of the Escape that closes the dialog below), or the program ends first,
  // the toolkit drops the copy without freeing it. That leak is the toolkit's and comes only when
  // the registry answers late, so the leak checker of this one program run is told of it.
  std::ofstream(Path("lsan.supp")) << "leak:libQt6Gui.so\n";
  const char* lsanOptions = std::getenv("LSAN_OPTIONS");
  ::setenv("LSAN_OPTIONS",
           ((lsanOptions && *lsanOptions ? std::string(lsanOptions) + ":" : std::string()) +
            "suppressions=" + Path("lsan.supp") + ":print_suppressions=0")
               .c_str(),
           1);
  TChild program({OST_PLENWICK, "-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt"), "-n", "-l", "en"},
                 Path("english.log"));
  ASSERT_TRUE(WaitForRootPicture(program, std::chrono::steady_clock::now() + kRenderWait)) << ReadFile(Path("english.log"));
  // The icon is the program's one window: no language dialog.
  const std::string icon = WaitForTheIcon();
  ASSERT_FALSE(icon.empty()) << "a window besides the icon\n" << ReadFile(Path("english.log"));
  EXPECT_EQ(StoredLanguage()->LanguageID, test::kEnglishUS);
  EXPECT_FALSE(StoredLanguage()->AskAtStart);

  // German texts of the catalogue that English replaces, and German letters.
  const auto german = [&](const std::string& text) {
    const auto found = catalog.find(text);
    return (found != catalog.end() && found->second != text) ||
           text.find_first_of("\xC3") != std::string::npos;  // ä, ö, ü, ß in UTF-8
  };
  // Lines of a file that has them, without the last line break.
  const auto lines = [](const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  };
  {
    SCOPED_TRACE("the tray menu");
    std::vector<std::string> entries;
    // The last focus event among entries of a list (the menu's own focus, if it comes, has none).
    // Only events after the first `seen` lines count: a late one from a closed menu would not.
    std::size_t seen = 0;
    const auto entriesFocused = [&] {
      const std::vector<std::string> events = lines(ReadFile(Path("focus.out")));
      for (std::size_t i = seen; i < events.size(); ++i) {
        const std::string& line = events[i];
        std::vector<std::string> named;
        std::istringstream in(line);
        for (std::string entry; std::getline(in, entry, '\t');)
          if (!entry.empty()) named.push_back(entry);  // separators have no name
        if (named.size() > 1) entries = named;
      }
      return !entries.empty();
    };
    // On a loaded machine the key may come before the menu holds the keyboard, and so go elsewhere
    // and move nothing. The menu is then closed and opened again, so that Down again chooses the
    // first entry, which the settings dialog below relies on; and the listener registers again, so
    // that a program that missed it hears of it now.
    bool focused = false;
    for (int attempt = 0; attempt < 4 && !focused; ++attempt) {
      if (attempt > 0) {
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
        WaitUntil([] { return VisibleProgramWindows().size() == 1; }, 10s);
        ASSERT_TRUE(listen()) << ReadFile(Path("focus.out"));
      }
      ASSERT_TRUE(ClickIconUntilAWindowOpens(icon, 3)) << "the menu did not open";
      seen = lines(ReadFile(Path("focus.out"))).size();
      ASSERT_EQ(std::system("xdotool key Down"), 0);
      focused = WaitUntil(entriesFocused, 60s);
    }
    ASSERT_TRUE(focused) << "no focus event from the menu\n" << ReadFile(Path("focus.out"));
    EXPECT_EQ(entries, (std::vector<std::string>{"Settings", "Autostart", "Refresh", "About...", "Quit Marbury"}));
  }
  {
    SCOPED_TRACE("the settings dialog");
    // Down chose "Settings", the first entry.
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    const std::string dialog = WaitForProgramWindow(icon, "Settings");
    ASSERT_FALSE(dialog.empty()) << "no settings dialog\n" << ReadFile(Path("english.log"));
    // What each of the four pages shows, as a screen reader reads it: the objects on the screen.
    // Ctrl+Shift+Tab turns to the page before (the language page last: its list keeps the keys).
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + dialog).c_str()), 0);
    std::vector<std::string> texts, page;
    for (int turn = 0; turn < 4; ++turn) {
      const std::vector<std::string> before = page;
      if (turn > 0) {
        ASSERT_EQ(std::system("xdotool key ctrl+shift+Tab"), 0);
      }
      ASSERT_TRUE(WaitUntil([&] {
        page = lines(CommandOutput(reader("tree")));
        return page != before && std::find(page.begin(), page.end(), "push button\tOK") != page.end();
      })) << "page " << turn << "\n" << ::testing::PrintToString(page) << ReadFile(Path("reader.err"));
      texts.insert(texts.end(), page.begin(), page.end());
    }
    for (const char* expected : {"dialog\tNorvik Marbury - Settings", "page tab\tRefresh", "page tab\tLanguage",
                                 "page tab\tCalendars", "check box\tWhen Marbury starts", "check box\tShow birthdays",
                                 "push button\tCancel"})
      EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    for (const std::string& line : texts) {
      const std::string text = line.substr(line.find('\t') + 1);
      EXPECT_FALSE(german(text)) << line;
      EXPECT_EQ(text.find("Plenwick"), std::string::npos) << line;
    }
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    ASSERT_TRUE(WaitUntil([] { return VisibleProgramWindows().size() == 1; }));
  }
  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("english.log"));
}
#endif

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
  EXPECT_EQ(rootPixels(), filePixels("ohne.bmp"));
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
  WaitUntil([&] { return rootPixels() == filePixels("mit.bmp"); }, kRenderWait);
  EXPECT_EQ(rootPixels(), filePixels("mit.bmp")) << "the page rendered again does not show the appointment";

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
  EXPECT_TRUE(pixels(wallpaper->string()) == expected) << "the page is not the one pwttool draws";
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
    if (!WaitUntil([&] { return (shown = VisibleProgramWindows()).size() == count; })) {
      for (const std::string& id : shown)
        std::printf("window %s \"%s\" %s\n", id.c_str(), CommandOutput("xdotool getwindowname " + id).c_str(),
                    CommandOutput("xprop -id " + id + " _NET_WM_WINDOW_TYPE").c_str());
      std::printf("%s\n", ThreadStacks(program.Pid()).c_str());
    }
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

  // Let go, the page comes.
  hold.Release();
  std::string after = before;
  WaitUntil([&] { return (after = CommandOutput("xprop -root _XROOTPMAP_ID")) != before; }, kRenderWait);
  EXPECT_NE(after, before) << ReadFile(Path("plenwick.log"));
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
  ASSERT_EQ(failed, "") << ReadFile(Path("plenwick.log"));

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
  EXPECT_NE(after, before) << ReadFile(Path("plenwick.log"));
  ASSERT_EQ(std::system(("xdotool windowfocus " + about).c_str()), 0);
  ASSERT_EQ(std::system("xdotool key Return"), 0);
  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
}

#endif  // OST_PLENWICK

}  // namespace
}  // namespace ost
