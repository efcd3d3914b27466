// The program under a tray host: the icon and its menu, the settings dialog driven by typed keys,
// the notice balloon, and the language chosen at the first start or by the switch.
#include "PlenwickProgramFixture.h"

namespace ost::plenwick_program_test {
namespace {

#ifdef OST_PLENWICK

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

// A window's position and size as xdotool reports them.
test::TWindowBox WindowBox(const std::string& window) {
  return test::ParseWindowGeometry(CommandOutput("xdotool getwindowgeometry --shell " + window));
}

// The settings entry of the tray menu: the dialog opens with the cursor in the minutes; seven typed
// minutes and Enter (OK, the default button) are in the settings store at once; Escape (Cancel)
// changes nothing; 0 minutes and 10 seconds typed are stored as the dialog shows them.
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

  // 0 minutes, left by Tab, show as the least interval's minute; 10 seconds typed beside it and Enter
  // store what the dialog shows then: 1 min 10 s.
  const std::string raised = EditSettingsUntilSaved(
      icon, {"key ctrl+a", "type 0", "key Tab", "key ctrl+a", "type 10"}, [&] { return storedInterval() == 70000; });
  ASSERT_EQ(raised, "") << "stored: " << storedInterval() << "\n" << ReadFile(Path("plenwick.log"));

  ::kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.Wait(kRenderWait), std::optional<int>(0)) << ReadFile(Path("plenwick.log"));
  EXPECT_EQ(storedInterval(), 70000);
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
#endif  // OST_PLENWICK

}  // namespace
}  // namespace ost::plenwick_program_test
