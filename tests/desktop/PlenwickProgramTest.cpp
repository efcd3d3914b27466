// The program file end to end on a bare X server (Xvfb, started and stopped by the test; skipped when
// it is not installed): with no desktop named, the page is installed as the root window's picture
// (waited for generously: the render runs at nice 19), the root window shows exactly the written
// wallpaper file, and a later instance whose question is answered "Yes" (xdotool) ends the running
// one, which saves its page index. Under a tray host
// (trayer) the icon appears, and its menu's "Aktualisieren" installs the page again; on a 3840 x 2160
// screen the menu answers while a page renders. A damaged document ends the program with its message
// and status 1; missing pictures are named in a message while the program runs on; SIGTERM ends it
// like "beenden"; "-a" writes the autostart entry and "--help" prints the switches.
#include "PlenwickProgramFixture.h"

namespace ost::plenwick_program_test {
namespace {

#ifdef OST_PLENWICK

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

// A picture list of twelve pictures whose file ends inside the record of its eighth picture (object 7
// counted from 0), as a copy broken off on the way leaves it.
void WriteListCutShort(const fs::path& folder, const std::string& name) {
#if defined(OST_QVSTOOL)
  std::string command = std::string(OST_QVSTOOL) + " create " + name;
  for (int i = 1; i <= 12; ++i) command += " '|Monat" + std::to_string(i) + ".jpg'";
  const test::TToolRun run = test::RunTool(folder, command);
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string bytes = ReadFile((folder / name).string());
  const std::string cls = "\xEF\xBB\xBFTPictureSlideShowObject";
  std::size_t at = 0;
  for (int i = 0; i < 8 && at != std::string::npos; ++i) at = bytes.find(cls, i == 0 ? 0 : at + 1);
  ASSERT_NE(at, std::string::npos);
  std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes.substr(0, at + 10);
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
  ASSERT_NO_FATAL_FAILURE(WriteListCutShort(folder_, "kurz.qvs"));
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
      // Cut short: said so, with the first picture lost.
      {"a list cut short", {OST_PLENWICK, "-p" + Path("kurz.qvs"), "-t" + Path("kalender.pwt"), "-n"},
       Path("kurz.qvs"), "beschädigt", "(das Objekt 7 (gezählt ab 0) kann nicht gelesen werden: Datei unvollständig)"},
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

#endif  // OST_PLENWICK

}  // namespace
}  // namespace ost::plenwick_program_test
