// The layout designer edits what the user sees, as a user meets it through `qvstool edit` on a virtual
// display: the manual entry follows the object shown and what it changes is drawn at once; one Ctrl+Z
// takes back exactly the last change, whatever made it; a read-only list is refused with its reason
// and saved elsewhere; the particle designer shows its particles, a missing picture is named in the
// view, a picture that takes long to decode arrives while the window goes on; the panel, its list,
// the wheel, Escape and the grips behave as a desktop editor's; objects are copied, cut, pasted
// (also between two processes, through the desktop's clipboard) and moved in the object list, each
// change taken back by one Ctrl+Z; keys typed ahead act in their order; a copy pasted into its own list
// gets a GUID of its own. Ctrl+Z in the manual entry takes back the document's step; the wheel over the
// panel changes no field the user did not focus; without a display the windowed verbs say so in one
// line.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DesignerWindowFixture.h"
#include "desktop/ProgramModules.h"
#include "framework/FileReferencesInt.h"
#include "slideshow/ParticleSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::kViewMargin;
constexpr int kM = kViewMargin;
const std::array<int, 3> kBlue{0, 0, 255}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

class DesignerEditingTest : public test::TDesignerWindowTest {
 protected:
  // The object lines of a list's dump (its picture objects), in order.
  std::vector<std::string> ObjectLines(const std::string& list) {
    const test::TToolRun dump = Run(Qvstool("dump " + list));
    EXPECT_EQ(dump.Status, 0) << dump.Err;
    std::vector<std::string> lines;
    std::istringstream in(dump.Out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("TPictureSlideShowObject ", 0) == 0) lines.push_back(line);
    return lines;
  }
  // The start rectangle (" rect L T R B") and the pan-zoom keys (" panzoom ...") of an object line.
  static std::string Field(const std::string& line, const std::string& name, int words) {
    std::istringstream in(line.substr(std::min(line.find(" " + name + " "), line.size())));
    std::string word, out;
    in >> word;
    for (int i = 0; i < words && in >> word; ++i) out += (i ? " " : "") + word;
    return out;
  }
  // Saves with Ctrl+S and answers the saved list's pan-zoom path ("COUNT FIRSTKEY").
  std::string SavedPanZoom(const std::string& window) {
    EXPECT_TRUE(SaveAndWait(window, "liste.qvs")) << Err();
    const std::vector<std::string> lines = ObjectLines("liste.qvs");
    return lines.empty() ? std::string() : Field(lines[0], "panzoom", 2);
  }
  static bool Near(std::array<int, 3> c, std::array<int, 3> want, int tolerance = 40) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(c[i] - want[i]) > tolerance) return false;
    return true;
  }
  bool ContentShows(const std::string& shot, int x, int y, std::array<int, 3> color) {
    return Near(ScreenPixel(shot, kM + x, kM + y), color);
  }
  // Makes the list read-only by its permission bits, opens it in the editor, drags the picture part
  // and presses Ctrl+S: answers the message box that refuses the save ("" when none came). The list's
  // bytes before are in ReadOnlyBytes.
  std::string RefusedSaveOfAReadOnlyList() {
    fs::permissions(dir / "liste.qvs", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    readOnlyBytes = test::ReadFileText(dir / "liste.qvs");
    editorWindow = StartEditor();
    if (editorWindow.empty()) return "";
    if (!WaitForScreen("first.png", [&] { return ContentShows("first.png", 200, 200, kBlue); })) return "";
    Keys(editorWindow, "Tab");
    Drag(editorWindow, kM + 480, kM + 270, kM + 576, kM + 324);
    Keys(editorWindow, "ctrl+s");
    // The message box carries the designer's name alone (the window has the file's name after it).
    return WaitForWindow("Layout-Designer");
  }
  std::string editorWindow;  // the editor RefusedSaveOfAReadOnlyList started
  std::string readOnlyBytes;
  // Writes a list in this process, as the engine writes it.
  void WriteList(const std::string& name, const std::function<void(TSlideShow&)>& fill) {
    const TProgramModulesScope modules(TProgramModules::Documents);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->SetFileName((dir / name).generic_string());
    fill(*show);
    ASSERT_TRUE(show->SaveToFile((dir / name).string()));
  }
  // Focuses Window, presses Field's keys (its access key; none: the field that has the focus), replaces
  // the field's text by Text and presses Return. (xdotool's type takes the rest of its command as the
  // text, so Return goes in a command of its own.) The keys go once the server has given the window the
  // focus; the window takes them in order, so each applies to the field the one before chose.
  void TypeInto(const std::string& window, const std::string& field, const std::string& text) {
    ASSERT_EQ(X("xdotool windowfocus --sync " + window + " " + (field.empty() ? "" : "key " + field + " ") +
                "key ctrl+a type --delay 20 \"" + text + "\"")
                  .Status,
              0);
    ASSERT_EQ(X("xdotool key Return").Status, 0);
  }
  // The picture files of a list's objects (without folders), in the dump's order.
  std::vector<std::string> Files(const std::string& list) {
    std::vector<std::string> files;
    for (const std::string& line : ObjectLines(list)) files.push_back(fs::path(Field(line, "file", 1)).filename().string());
    return files;
  }
  // Copies of the test picture under Names.
  void Pictures(std::initializer_list<const char*> names) {
    for (const char* name : names) ASSERT_EQ(Run(std::string("cp bild.png ") + name).Status, 0);
  }
  // Saves Window's list with Ctrl+S and answers its picture files.
  std::vector<std::string> SavedFiles(const std::string& window, const std::string& list) {
    EXPECT_TRUE(SaveAndWait(window, list)) << Err();
    return Files(list);
  }
  // The file dialog Dialog asks whether to replace the file chosen (its own message box under its
  // title): "&Ja" (Alt+J, in German) answers it.
  void AnswerReplaceQuestion(const std::string& dialog) {
    std::string question;
    ASSERT_TRUE(WaitUntil([&] {
      const std::string ids = X("xdotool search --onlyvisible --name \"^Speichern unter$\"").Out;
      std::istringstream in(ids);
      for (std::string id; std::getline(in, id);)
        if (!id.empty() && id != dialog) question = id;
      return !question.empty();
    })) << "no question before the file is replaced\n" << Err();
    ASSERT_EQ(X("xdotool windowfocus --sync " + question + " key alt+j").Status, 0);
  }
  // A display name no X server answers on: no socket of that number in the servers' folder.
  static std::string DeadDisplay() {
    int n = 7300;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
    return ":" + std::to_string(n);
  }
  // The GUIDs of a list's picture objects, in the dump's order.
  std::vector<std::string> Guids(const std::string& list) {
    std::vector<std::string> guids;
    for (const std::string& line : ObjectLines(list)) {
      std::istringstream words(line);
      std::string kind, guid;
      words >> kind >> guid;
      guids.push_back(guid);
    }
    return guids;
  }
  // How many pixels of the Geometry crop of a screenshot are near white.
  int WhitePixels(const std::string& shot, const std::string& geometry) { return CountColor(shot, geometry, "#FFFFFF"); }
};

// Object 2's designer chosen in the panel's list while the manual entry is open: X typed there moves
// object 2 and nothing else, and the view shows it at once, without a touch of the mouse.
TEST_F(DesignerEditingTest, TheManualEntryFollowsTheObjectShownAndWhatItChangesIsDrawnAtOnce) {
  ASSERT_EQ(Run("convert -size 320x180 xc:\"#00FF00\" gruen.png").Status, 0);
  ASSERT_EQ(Run(Qvstool("create zwei.qvs bild.png gruen.png")).Status, 0);
  const std::string window = StartEditor("zwei.qvs");
  ASSERT_FALSE(window.empty()) << Err();
  ASSERT_TRUE(WaitForScreen("first.png", [&] { return ContentShows("first.png", 200, 200, kBlue); })) << Err();
  Menu(window, kM + 480, kM + 270, "key a");  // "Manuelle Eingabe..."
  const std::string entry = WaitForWindow("Layout-Designer - Manuelle Eingabe");
  ASSERT_FALSE(entry.empty()) << Err();

  // The list lies at the panel's foot: a click on its first row, then the next row by the keyboard.
  const std::array<int, 4> g = Geometry(window);
  ASSERT_EQ(X("xdotool " + MoveTo(window, g[2] - 140, 440) + " click 1 key --window " + window + " Down").Status, 0);
  ASSERT_TRUE(WaitForScreen("second.png", [&] { return ContentShows("second.png", 700, 270, kGreen); })) << Err();

  // X of the centre in thousandths of the content: 300 moves the picture left by a fifth.
  TypeInto(entry, "alt+x", "300");
  EXPECT_TRUE(WaitForScreen("moved.png", [&] {
    return ContentShows("moved.png", 900, 270, kBlack) && ContentShows("moved.png", 700, 270, kGreen);
  })) << "the change is drawn\n" << Err();

  ASSERT_TRUE(SaveAndWait(window, "zwei.qvs")) << Err();
  const std::vector<std::string> lines = ObjectLines("zwei.qvs");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Field(lines[0], "rect", 4), "0 0 1 1") << "the first object stays";
  EXPECT_EQ(Field(lines[1], "rect", 4), "-0.2 0 0.8 1") << "the second object moved";
}

// A drag, a mirror from the menu and a value typed into the manual entry: each Ctrl+Z takes back the
// last of them only, as the saved pan-zoom key shows after each.
TEST_F(DesignerEditingTest, EachCtrlZTakesBackExactlyTheLastChange) {
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << Err();
  ASSERT_TRUE(WaitForScreen("first.png", [&] { return ContentShows("first.png", 200, 200, kBlue); })) << Err();
  Keys(window, "Tab");  // the pan-zoom path
  Drag(window, kM + 480, kM + 270, kM + 576, kM + 324);  // to 0.6, 0.6
  Menu(window, kM + 576, kM + 324, "key --delay 200 t h h Return");  // mirrored: 0.4
  Menu(window, kM + 384, kM + 324, "key a");
  const std::string entry = WaitForWindow("Layout-Designer - Manuelle Eingabe");
  ASSERT_FALSE(entry.empty()) << Err();
  TypeInto(entry, "alt+x", "250");
  EXPECT_EQ(SavedPanZoom(window), "1 0:0.25,0.6,1,1,0") << Err();

  Keys(window, "ctrl+z");
  EXPECT_EQ(SavedPanZoom(window), "1 0:0.4,0.6,1,1,0") << "the typed value taken back\n" << Err();
  Keys(window, "ctrl+z");
  EXPECT_EQ(SavedPanZoom(window), "1 0:0.6,0.6,1,1,0") << "the mirror taken back\n" << Err();
  Keys(window, "ctrl+z");
  EXPECT_EQ(SavedPanZoom(window), "1 0:0.5,0.5,1,1,0") << "the drag taken back\n" << Err();
}

// The list is read-only by its permission bits: Ctrl+S leaves it, says so with file and reason in the
// window and on standard error, and offers to save elsewhere; saved there, the copy holds the change
// and still finds its picture, and the window goes on with the copy.
TEST_F(DesignerEditingTest, AReadOnlyListIsRefusedWithItsReasonAndSavedElsewhere) {
  // The copy goes to a hidden folder beside the list, typed relative to the dialog's folder (the
  // list's): the file dialog offers no completion for any part of the name, so none can pop up under
  // the typing. A file of that name is there already: the dialog asks in German before it replaces it.
  fs::create_directories(dir / ".woanders");
  const std::string copy = (dir / ".woanders" / "kopie.qvs").string();
  std::ofstream(copy) << "alt";
  const std::string box = RefusedSaveOfAReadOnlyList();
  ASSERT_FALSE(box.empty()) << Err();
  EXPECT_TRUE(WaitUntil([&] { return Err().find("qvstool: liste.qvs: cannot be saved: Die Datei ist schreibgeschützt.") != std::string::npos; }))
      << Err();
  EXPECT_EQ(test::ReadFileText(dir / "liste.qvs"), readOnlyBytes);

  ClosingKeys(box, "alt+u");
  const std::string dialog = WaitForWindow("Speichern unter");
  ASSERT_FALSE(dialog.empty()) << Err();
  TypeInto(dialog, "", ".woanders/kopie.qvs");
  AnswerReplaceQuestion(dialog);
  ASSERT_TRUE(WaitUntil([&] { return test::ReadFileText(copy) != "alt"; })) << Err();
  const std::vector<std::string> lines = ObjectLines(copy);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Field(lines[0], "panzoom", 2), "1 0:0.6,0.6,1,1,0");
  EXPECT_EQ(lines[0].find("(not found)"), std::string::npos) << lines[0];
  EXPECT_EQ(test::ReadFileText(dir / "liste.qvs"), readOnlyBytes);
  // Saved: Escape closes without a question.
  ClosingKeys(editorWindow, "Escape");
  EXPECT_TRUE(EditorEnded()) << Err();
}

// A save that fails and is then given up ("Weiter bearbeiten", then Escape and "Verwerfen"): nothing
// the user asked to save was saved, so the tool ends with status 1, its one line the save's reason.
TEST_F(DesignerEditingTest, AListLeftUnsavedAfterAFailedSaveEndsWithStatus1) {
  recordStatus = true;
  const std::string box = RefusedSaveOfAReadOnlyList();
  ASSERT_FALSE(box.empty()) << Err();
  ClosingKeys(box, "alt+w");
  ASSERT_TRUE(WaitUntil([&] { return X("xdotool search --onlyvisible --name \"^Layout-Designer$\"").Out.empty(); }));
  ClosingKeys(editorWindow, "Escape");
  const std::string question = WaitForWindow("Layout-Designer");
  ASSERT_FALSE(question.empty()) << "no question\n" << Err();
  ASSERT_EQ(X("xdotool windowfocus --sync " + question + " key alt+v").Status, 0);
  ASSERT_TRUE(EditorEnded()) << Err();
  EXPECT_EQ(test::ReadFileText(dir / "edit.status"), "1\n");
  // The tool's own lines: the save's reason alone, no second line for the end.
  std::string toolLines;
  std::istringstream err(Err());
  for (std::string line; std::getline(err, line);)
    if (line.rfind("qvstool:", 0) == 0) toolLines += line + "\n";
  EXPECT_EQ(toolLines, "qvstool: liste.qvs: cannot be saved: Die Datei ist schreibgeschützt.\n");
  EXPECT_EQ(test::ReadFileText(dir / "liste.qvs"), readOnlyBytes);
}

// The particle designer draws the particles (white stars over the grey view), where it drew none.
TEST_F(DesignerEditingTest, TheParticleDesignerShowsTheParticles) {
  ASSERT_EQ(Run("convert -size 16x16 xc:white stern.png").Status, 0);
  WriteList("partikel.qvs", [](TSlideShow& show) {
    auto* particles = New<TParticleSlideShowObject>();
    show.Items()->AddObject(particles);
    particles->SetFileName("stern.png");
    particles->SetCount(40);
    particles->SetSize(0.2f);
    particles->SetDuration(5000);
  });
  const std::string window = StartEditor("partikel.qvs");
  ASSERT_FALSE(window.empty()) << Err();
  const std::string content = "960x540+" + std::to_string(kM) + "+" + std::to_string(kM);
  EXPECT_TRUE(WaitForScreen("particles.png", [&] { return WhitePixels("particles.png", content) > 5000; }))
      << WhitePixels("particles.png", content) << " white pixels\n" << Err();
}

// A picture that is not there is named in the view (light text on a dark band where the picture
// would be) and on standard error, once.
TEST_F(DesignerEditingTest, AMissingPictureIsNamedInTheView) {
  fs::remove(dir / "bild.png");
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << Err();
  EXPECT_TRUE(WaitUntil([&] { return Err().find("qvstool: liste.qvs: bild.png: cannot be shown: ") != std::string::npos; }))
      << Err();
  const std::string band = "900x120+" + std::to_string(kM + 30) + "+" + std::to_string(kM + 210);
  EXPECT_TRUE(WaitForScreen("missing.png", [&] { return WhitePixels("missing.png", band) > 200; }))
      << WhitePixels("missing.png", band) << " text pixels\n" << Err();
  const std::string err = Err();
  EXPECT_EQ(err.find("cannot be shown"), err.rfind("cannot be shown")) << "named once\n" << err;
}

// A picture that takes a while to decode (16000 x 16000 pixels of one colour, written here by an
// independent tool) does not hold the window: it shows, says that the picture is being loaded (light
// text on a dark band), and shows the picture when its decode is done.
TEST_F(DesignerEditingTest, APictureThatTakesLongToDecodeArrivesWhileTheWindowGoesOn) {
  if (!OnPath("python3")) GTEST_SKIP() << "python3 is not installed";
  const test::TToolRun made = Run(
      "python3 -c '\n"
      "import zlib, struct\n"
      "w = h = 16000\n"
      "def chunk(t, d): return struct.pack(\">I\", len(d)) + t + d + struct.pack(\">I\", zlib.crc32(t + d) & 0xffffffff)\n"
      "c = zlib.compressobj(9)\n"
      "row = b\"\\x00\" + b\"\\x00\\x00\\xff\" * w\n"
      "data = b\"\".join(c.compress(row) for _ in range(h)) + c.flush()\n"
      "head = struct.pack(\">IIBBBBB\", w, h, 8, 2, 0, 0, 0)\n"
      "open(\"gross.png\", \"wb\").write(b\"\\x89PNG\\r\\n\\x1a\\n\" + chunk(b\"IHDR\", head) + chunk(b\"IDAT\", data) + "
      "chunk(b\"IEND\", b\"\"))\n'");
  ASSERT_EQ(made.Status, 0) << made.Err;
  ASSERT_EQ(Run(Qvstool("create gross.qvs gross.png")).Status, 0);
  const std::string window = StartEditor("gross.qvs");
  ASSERT_FALSE(window.empty()) << Err();
  const std::string band = "900x120+" + std::to_string(kM + 30) + "+" + std::to_string(kM + 210);
  EXPECT_TRUE(WaitForScreen("loading.png", [&] { return WhitePixels("loading.png", band) > 200; }))
      << "no word of the loading\n" << Err();
  EXPECT_TRUE(WaitForScreen("arrived.png", [&] {
    return ContentShows("arrived.png", 480, 270, kBlue) && WhitePixels("arrived.png", band) == 0;
  })) << Err();
  EXPECT_TRUE(EditorRunning()) << Err();
}

// The panel as a desktop editor's: a pinned floating panel stays where it is on a double click of its
// title and has no float button there; Escape closes the window from the panel too; the wheel over the panel's fields changes none
// of them (the document stays unchanged, so Escape closes without a question).
TEST_F(DesignerEditingTest, APinnedPanelStaysFloatingAndTheWheelAndEscapeWorkFromThePanel) {
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << Err();
  const std::array<int, 4> docked = Geometry(window);
  // The wheel over the panel's page, across its fields, notch after notch.
  std::string wheel = "xdotool";
  for (int y = 60; y <= 360; y += 25)
    for (int x = docked[2] - 300; x < docked[2] - 30; x += 60)
      wheel += " mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
               " click 4 click 5 click 5";
  ASSERT_EQ(X(wheel).Status, 0);

  // A double click on the panel's title. The 100 ms between the clicks is the user's pace, which the
  // toolkit measures by the times the server gives the two presses, not a wait for the editor.
  ASSERT_EQ(X("xdotool " + MoveTo(window, docked[2] - 100, 8) + " click --repeat 2 --delay 100 1").Status, 0);
  std::string panel = WaitForWindow("Eigenschaften");
  ASSERT_FALSE(panel.empty()) << "the panel did not float\n" << Err();
  // Pinned by "Dockbar" (an ordinary window then), double-clicked on its title, released again: it
  // becomes a tool window again, so it stayed a floating window of its own all along.
  const auto panelBecomes = [&](bool tool) {
    return WaitUntil([&] {
      panel = WaitForWindow("Eigenschaften");
      return !panel.empty() && (WindowType(panel).find("_NET_WM_WINDOW_TYPE_UTILITY") != std::string::npos) == tool;
    });
  };
  ASSERT_EQ(X("xdotool " + MoveTo(panel, 20, 34) + " click 1").Status, 0);
  ASSERT_TRUE(panelBecomes(false)) << WindowType(panel);
  ASSERT_EQ(X("xdotool " + MoveTo(panel, 100, 8) + " click --repeat 2 --delay 100 1 " + MoveTo(panel, 20, 34) + " click 1")
                .Status,
            0);
  EXPECT_TRUE(panelBecomes(true)) << "the pinned panel docked\n" << Err();
  // Pinned again, a click where the title's float button stands while the panel may dock (left of
  // its close button), released again: it stayed floating by that road too.
  ASSERT_EQ(X("xdotool " + MoveTo(panel, 20, 34) + " click 1").Status, 0);
  ASSERT_TRUE(panelBecomes(false)) << WindowType(panel);
  const int floatButton = Geometry(panel)[2] - 23;
  ASSERT_EQ(X("xdotool " + MoveTo(panel, floatButton, 10) + " click 1 " + MoveTo(panel, 20, 34) + " click 1").Status, 0);
  EXPECT_TRUE(panelBecomes(true)) << "the pinned panel docked by its float button\n" << Err();

  // Escape with the focus on the floating panel's object list ends the editor: nothing changed. The
  // click puts the panel's focus on the list; the key goes once the server has given the panel the
  // keyboard's focus.
  ASSERT_EQ(X("xdotool " + MoveTo(panel, 100, 460) + " click 1 windowfocus --sync " + panel + " key Escape")
                .Status,
            0);
  EXPECT_TRUE(EditorEnded()) << "a question came, or Escape did nothing\n" << Err();
}

// The object list names each object by its file (and caption): two files of very different name
// lengths make rows of very different lengths, where the kind's name made them alike. The grips on the
// content's corners show whole, in the view's margin.
TEST_F(DesignerEditingTest, TheObjectListNamesTheFilesAndTheGripsShowWhole) {
  for (const char* name : {"a.png", "ein-ziemlich-langer-dateiname.png", "b.png"})
    ASSERT_EQ(Run(std::string("cp bild.png ") + name).Status, 0);
  ASSERT_EQ(Run(Qvstool("create drei.qvs a.png ein-ziemlich-langer-dateiname.png b.png")).Status, 0);
  // The third object shown: its row is the selected one, the first two are dark text on white.
  const std::string window = StartEditor("drei.qvs", "Layout-Designer", "", 2);
  ASSERT_FALSE(window.empty()) << Err();
  const std::array<int, 4> g = Geometry(window);
  ASSERT_TRUE(Capture("list.png"));
  // The rightmost dark pixel of each text row in the list, from the top of the list down.
  const int left = g[0] + 960 + 2 * kM + 2, top = g[1] + 400, width = g[2] - (960 + 2 * kM + 2), height = 70;
  const test::TToolRun dark = X("convert list.png -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
                                std::to_string(left) + "+" + std::to_string(top) +
                                " +repage -threshold 45% -negate txt:- | grep -i \"#FFFFFF\"");
  std::map<int, int> rightmost;  // y -> x
  std::istringstream in(dark.Out);
  for (std::string line; std::getline(in, line);) {
    int x = 0, y = 0;
    if (std::sscanf(line.c_str(), "%d,%d:", &x, &y) == 2) rightmost[y] = std::max(rightmost[y], x);
  }
  // Rows are runs of lines with dark pixels; the first is the label "Objekte:", then rows 0 and 1.
  std::vector<int> rows;
  int last = -2;
  for (const auto& [y, x] : rightmost) {
    if (y != last + 1) rows.push_back(0);
    rows.back() = std::max(rows.back(), x);
    last = y;
  }
  ASSERT_GE(rows.size(), 3u) << dark.Out.size();
  EXPECT_GT(rows[2] - rows[1], 100) << "row 0 ends at " << rows[1] << ", row 1 at " << rows[2];

  // The top-left corner grip of the content (a white square in a black frame), drawn around the
  // content's corner: its part outside the content lies whole in the margin.
  int grip = 0;
  for (int y = kM - 4; y < kM; ++y)
    for (int x = kM - 4; x < kM; ++x) {
      const std::array<int, 3> c = ScreenPixel("list.png", g[0] + x, g[1] + y);
      if (Near(c, {255, 255, 255}) || Near(c, kBlack)) ++grip;
    }
  EXPECT_GE(grip, 8) << "the grip's outer part";
}

// The designer's dialogs and fields as a user meets them: "Dauer anpassen" takes 200 percent typed
// into its percent field and confirmed with Return, and the saved path lasts twice as long; a width of
// 0 typed into the manual entry tells the range in a balloon beside the field, which closes by itself.
TEST_F(DesignerEditingTest, TheDurationDialogScalesThePathAndAFieldTellsItsRangeInABalloon) {
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << Err();
  ASSERT_TRUE(WaitForScreen("first.png", [&] { return ContentShows("first.png", 200, 200, kBlue); })) << Err();
  Keys(window, "Tab");  // the pan-zoom path
  Menu(window, kM + 480, kM + 270, "key m");  // a second key
  // The saved path's keys ("COUNT KEY KEY") and the time of its second key, -1 without one.
  std::string keys;
  const auto secondKeyTime = [&] {
    EXPECT_TRUE(SaveAndWait(window, "liste.qvs")) << Err();
    const std::vector<std::string> lines = ObjectLines("liste.qvs");
    keys = lines.empty() ? std::string() : Field(lines[0], "panzoom", 3);
    const std::size_t second = keys.find(' ', keys.find(' ') + 1);
    return second == std::string::npos ? -1 : std::atoi(keys.c_str() + second + 1);
  };
  const int end = secondKeyTime();
  ASSERT_GT(end, 0) << keys;

  Menu(window, kM + 480, kM + 270, "key --delay 200 t n");
  const std::string dialog = WaitForWindow("Dauer anpassen");
  ASSERT_FALSE(dialog.empty()) << Err();
  TypeInto(dialog, "Tab", "200");  // from the seconds to the percent field; Return commits and confirms
  // The dialog is modal: the window drops keys until it has gone, and Ctrl+S sent before a loaded
  // machine closed it would save nothing.
  ASSERT_TRUE(WaitForWindowGone("Dauer anpassen")) << "the dialog stays open\n" << Err();
  EXPECT_EQ(secondKeyTime(), 2 * end) << keys;

  Menu(window, kM + 480, kM + 270, "key a");
  const std::string entry = WaitForWindow("Layout-Designer - Manuelle Eingabe");
  ASSERT_FALSE(entry.empty()) << Err();
  // The balloon shows for three seconds: it is looked for by its window, named by its text (its
  // colour is checked where pwttool edit shows the same balloon), since a screen grab on a loaded
  // machine can take longer than the balloon stands.
  const std::string range = "Der einzugebende Wert muß zwischen 1 und 999999 liegen.";
  TypeInto(entry, "alt+b", "0");  // "Breite": 1 to 999999
  EXPECT_TRUE(WaitUntil([&] { return WindowShown(range); }, std::chrono::seconds(120))) << "no balloon\n" << Err();
  EXPECT_TRUE(WaitUntil([&] { return !WindowShown(range); }, std::chrono::seconds(120)))
      << "the balloon stays\n" << Err();
  EXPECT_EQ(Err().find("INotifyHint"), std::string::npos) << Err();
}

// Two selected objects copied in the object list of one window (Alt+O, Ctrl+C) land on the desktop's
// clipboard and are pasted by another process's window into its list after its current object, in
// their order (Ctrl+V); the saved list holds them. One Ctrl+Z takes the whole paste back, and the
// source's list is left as it was. Cut, both leave the source empty, and one Ctrl+Z brings them back.
TEST_F(DesignerEditingTest, ObjectsCopiedInOneWindowArePastedByAnotherProcessAndOneCtrlZTakesThePasteBack) {
  Pictures({"a.png", "b.png", "z.png"});
  ASSERT_EQ(Run(Qvstool("create ab.qvs a.png b.png")).Status, 0);
  ASSERT_EQ(Run(Qvstool("create z.qvs z.png")).Status, 0);
  const std::string source = StartEditor("ab.qvs", "Layout-Designer - ab.qvs");
  ASSERT_FALSE(source.empty()) << Err();
  const std::string target = StartEditor("z.qvs", "Layout-Designer - z.qvs");
  ASSERT_FALSE(target.empty()) << Err();

  Keys(source, "alt+o shift+Down ctrl+c");
  // The paste asks the desktop's clipboard: it holds the copy once the source owns it.
  ASSERT_TRUE(WaitUntil([] { return test::SelectionOwner("CLIPBOARD") != XCB_NONE; })) << "nothing copied\n" << Err();
  Keys(target, "alt+o ctrl+v");
  EXPECT_EQ(SavedFiles(target, "z.qvs"), (std::vector<std::string>{"z.png", "a.png", "b.png"})) << Err();
  EXPECT_EQ(SavedFiles(source, "ab.qvs"), (std::vector<std::string>{"a.png", "b.png"})) << Err();

  Keys(target, "alt+o ctrl+z");
  EXPECT_EQ(SavedFiles(target, "z.qvs"), (std::vector<std::string>{"z.png"})) << Err();

  // Both cut from the source leave it empty; one Ctrl+Z brings both back, in their order.
  Keys(source, "alt+o ctrl+x");
  EXPECT_EQ(SavedFiles(source, "ab.qvs"), (std::vector<std::string>{})) << Err();
  Keys(source, "alt+o ctrl+z");
  EXPECT_EQ(SavedFiles(source, "ab.qvs"), (std::vector<std::string>{"a.png", "b.png"})) << Err();
}

// In one window's object list each of move (Ctrl+Down, Ctrl+Up), cut (Ctrl+X) and paste (Ctrl+V) is
// one change of the saved list, and each Ctrl+Z takes back exactly the newest of them, whatever the
// list shows then: the cut object comes back at its place, the moved one goes back to its own.
TEST_F(DesignerEditingTest, MoveCutAndPasteInTheObjectListAreEachTakenBackByOneCtrlZ) {
  Pictures({"a.png", "b.png", "c.png"});
  ASSERT_EQ(Run(Qvstool("create abc.qvs a.png b.png c.png")).Status, 0);
  const std::string window = StartEditor("abc.qvs", "Layout-Designer - abc.qvs");
  ASSERT_FALSE(window.empty()) << Err();
  using Names = std::vector<std::string>;

  Keys(window, "alt+o ctrl+Down");  // a, the current object, one place down
  EXPECT_EQ(SavedFiles(window, "abc.qvs"), (Names{"b.png", "a.png", "c.png"})) << Err();
  Keys(window, "alt+o ctrl+x");  // a, still the current object, cut
  EXPECT_EQ(SavedFiles(window, "abc.qvs"), (Names{"b.png", "c.png"})) << Err();
  Keys(window, "alt+o ctrl+v");  // after c, which took a's row
  EXPECT_EQ(SavedFiles(window, "abc.qvs"), (Names{"b.png", "c.png", "a.png"})) << Err();

  Keys(window, "alt+o ctrl+z");
  EXPECT_EQ(SavedFiles(window, "abc.qvs"), (Names{"b.png", "c.png"})) << "the paste taken back\n" << Err();
  Keys(window, "alt+o ctrl+z");
  EXPECT_EQ(SavedFiles(window, "abc.qvs"), (Names{"b.png", "a.png", "c.png"})) << "the cut taken back\n" << Err();
  Keys(window, "alt+o ctrl+z");
  EXPECT_EQ(SavedFiles(window, "abc.qvs"), (Names{"a.png", "b.png", "c.png"})) << "the move taken back\n" << Err();

  Keys(window, "alt+o End ctrl+Up");  // c, made the current object, one place up
  EXPECT_EQ(SavedFiles(window, "abc.qvs"), (Names{"a.png", "c.png", "b.png"})) << Err();
  Keys(window, "alt+o ctrl+z");
  EXPECT_EQ(SavedFiles(window, "abc.qvs"), (Names{"a.png", "b.png", "c.png"})) << Err();
}

// The focus in the panel (its object list, Alt+O), the wheel turned over every field of the caption's
// pages, notch after notch: no field took the focus from the wheel or changed the document, as the
// list saved before and after shows, byte for byte.
TEST_F(DesignerEditingTest, TheWheelOverThePanelChangesNoFieldWhileTheFocusIsInThePanel) {
  ASSERT_EQ(Run(Qvstool("create --caption \"Alter Text\" mit.qvs bild.png")).Status, 0);
  const std::string window = StartEditor("mit.qvs");
  ASSERT_FALSE(window.empty()) << Err();
  ASSERT_TRUE(SaveAndWait(window, "mit.qvs")) << Err();
  const std::string before = test::ReadFileText(dir / "mit.qvs");
  Keys(window, "alt+o");
  const std::array<int, 4> g = Geometry(window);
  std::string wheel = "xdotool";
  for (int y = 40; y <= 400; y += 20)
    for (int x = g[2] - 300; x < g[2] - 20; x += 40)
      wheel += " " + MoveTo(window, x, y) + " click 4 click 5 click 5";
  ASSERT_EQ(X(wheel).Status, 0);
  ASSERT_TRUE(SaveAndWait(window, "mit.qvs")) << Err();
  EXPECT_EQ(test::ReadFileText(dir / "mit.qvs"), before) << "the wheel changed a field";
}

// A value typed into the manual entry, then Ctrl+Z there: the document's step is taken back (not the
// field's text alone), the field shows the document's value and applies nothing when the focus
// leaves it, and one Ctrl+Z from the view then takes back the drag before. With everything taken
// back, Ctrl+Z in the field changes nothing.
TEST_F(DesignerEditingTest, CtrlZInTheManualEntryTakesBackTheDocumentsStep) {
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << Err();
  ASSERT_TRUE(WaitForScreen("first.png", [&] { return ContentShows("first.png", 200, 200, kBlue); })) << Err();
  Keys(window, "Tab");  // the pan-zoom path
  Drag(window, kM + 480, kM + 270, kM + 576, kM + 324);  // to 0.6, 0.6
  Menu(window, kM + 576, kM + 324, "key a");
  const std::string entry = WaitForWindow("Layout-Designer - Manuelle Eingabe");
  ASSERT_FALSE(entry.empty()) << Err();
  TypeInto(entry, "alt+x", "250");
  EXPECT_EQ(SavedPanZoom(window), "1 0:0.25,0.6,1,1,0") << Err();

  // Saving gives the view the focus: the field typed into loses it.
  const std::string undoInField = "xdotool windowfocus --sync " + entry + " key alt+x ctrl+z";
  ASSERT_EQ(X(undoInField).Status, 0);
  EXPECT_EQ(SavedPanZoom(window), "1 0:0.6,0.6,1,1,0") << "the typed value taken back\n" << Err();
  ASSERT_EQ(X("xdotool windowfocus --sync " + entry + " key alt+x Tab").Status, 0);
  EXPECT_EQ(SavedPanZoom(window), "1 0:0.6,0.6,1,1,0") << "the field applied a value\n" << Err();
  Keys(window, "ctrl+z");
  EXPECT_EQ(SavedPanZoom(window), "1 0:0.5,0.5,1,1,0") << "the drag taken back by one Ctrl+Z\n" << Err();
  ASSERT_EQ(X(undoInField).Status, 0);
  EXPECT_EQ(SavedPanZoom(window), "1 0:0.5,0.5,1,1,0") << "nothing left to take back\n" << Err();
}

// A copy pasted into the list it came from gets a GUID of its own (the original keeps its), so the
// saved list holds each GUID once and every load reads the same ones; Ctrl+Z takes the copy back.
TEST_F(DesignerEditingTest, ACopyPastedIntoItsOwnListGetsAGuidOfItsOwn) {
  Pictures({"a.png", "b.png"});
  ASSERT_EQ(Run(Qvstool("create ab.qvs a.png b.png")).Status, 0);
  const std::vector<std::string> original = Guids("ab.qvs");
  ASSERT_EQ(original.size(), 2u);
  const std::string window = StartEditor("ab.qvs", "Layout-Designer - ab.qvs");
  ASSERT_FALSE(window.empty()) << Err();
  Keys(window, "alt+o ctrl+c");
  ASSERT_TRUE(WaitUntil([] { return test::SelectionOwner("CLIPBOARD") != XCB_NONE; })) << "nothing copied\n" << Err();
  Keys(window, "alt+o ctrl+v");
  EXPECT_EQ(SavedFiles(window, "ab.qvs"), (std::vector<std::string>{"a.png", "a.png", "b.png"})) << Err();
  const std::vector<std::string> pasted = Guids("ab.qvs");
  ASSERT_EQ(pasted.size(), 3u);
  EXPECT_EQ(pasted[0], original[0]);
  EXPECT_EQ(pasted[2], original[1]);
  EXPECT_NE(pasted[1], original[0]) << "the copy kept its original's GUID";
  EXPECT_NE(pasted[1], original[1]);
  EXPECT_EQ(Guids("ab.qvs"), pasted) << "a load made up other GUIDs";

  Keys(window, "alt+o ctrl+z");
  EXPECT_EQ(SavedFiles(window, "ab.qvs"), (std::vector<std::string>{"a.png", "b.png"})) << Err();
  EXPECT_EQ(Guids("ab.qvs"), original);
}

// Keys typed faster than the editor takes them reach it in one batch. They act in the order typed:
// an undo typed before a save is in the saved list, and a paste after an undo is not taken back by
// it. The editor is held stopped while the keys are typed, so they wait for it all at once.
TEST_F(DesignerEditingTest, KeysTypedAheadActInTheOrderTheyWereTyped) {
  Pictures({"a.png", "b.png"});
  ASSERT_EQ(Run(Qvstool("create ab.qvs a.png b.png")).Status, 0);
  const std::string window = StartEditor("ab.qvs", "Layout-Designer - ab.qvs");
  ASSERT_FALSE(window.empty()) << Err();
  Keys(window, "alt+o ctrl+c");
  ASSERT_TRUE(WaitUntil([] { return test::SelectionOwner("CLIPBOARD") != XCB_NONE; })) << "nothing copied\n" << Err();
  Keys(window, "alt+o ctrl+v");
  ASSERT_EQ(SavedFiles(window, "ab.qvs"), (std::vector<std::string>{"a.png", "a.png", "b.png"})) << Err();

  // Each batch ends with Ctrl+S; the list saved shows what the keys before it did. (After an undo
  // that takes a pasted copy away, b, at the copy's row, is the current object; a paste goes after it.)
  const std::pair<const char*, std::vector<std::string>> batches[] = {
      {"ctrl+z ctrl+s", {"a.png", "b.png"}},
      {"ctrl+v ctrl+z ctrl+v ctrl+s", {"a.png", "b.png", "a.png"}},
  };
  for (const auto& [keys, files] : batches) {
    struct ::stat before{};
    ASSERT_EQ(::stat((dir / "ab.qvs").c_str(), &before), 0);
    ASSERT_EQ(::kill(editorPid, SIGSTOP), 0);
    const test::TToolRun sent = X("xdotool windowfocus --sync " + window + " key --window " + window + " alt+o " + keys);
    ::kill(editorPid, SIGCONT);
    ASSERT_EQ(sent.Status, 0) << keys << ": " << sent.Err;
    EXPECT_TRUE(WaitUntil([&] {
      struct ::stat now{};
      return ::stat((dir / "ab.qvs").c_str(), &now) == 0 && now.st_ino != before.st_ino;
    })) << keys << ": not saved\n" << Err();
    EXPECT_EQ(Files("ab.qvs"), files) << keys << "\n" << Err();
  }
}

// Where no display answers, the windowed verbs end with one line naming the problem and status 1,
// instead of the toolkit's abort; a damaged list is still named as damaged first.
TEST_F(DesignerEditingTest, WithoutADisplayTheWindowedVerbsSayItInOneLine) {
  std::ofstream(dir / "kaputt.qvs") << "keine Liste";
  const std::string dead = DeadDisplay();
  const std::string noAnswer = "no display to show the window on: the X display \"" + dead + "\" does not answer\n";
  // (env takes its options before the variables it sets.)
  struct TCase {
    std::string Environment, Verb, Message;
  };
  const TCase cases[] = {
      {"DISPLAY=" + dead + " QT_QPA_PLATFORM=xcb", "edit liste.qvs", "qvstool: liste.qvs: " + noAnswer},
      {"-u QT_QPA_PLATFORM DISPLAY=" + dead, "edit liste.qvs", "qvstool: liste.qvs: " + noAnswer},
      {"DISPLAY=" + dead + " QT_QPA_PLATFORM=xcb", "play liste.qvs", "qvstool: liste.qvs: " + noAnswer},
      {"-u DISPLAY -u QT_QPA_PLATFORM", "play liste.qvs",
       "qvstool: liste.qvs: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are empty)\n"},
  };
  for (const TCase& c : cases) {
    const test::TToolRun run = Run("env -u WAYLAND_DISPLAY " + c.Environment + " " + Qvstool(c.Verb));
    EXPECT_EQ(run.Status, 1) << c.Environment << " " << c.Verb;
    EXPECT_EQ(run.Err, c.Message) << c.Environment << " " << c.Verb;
  }
  for (const char* verb : {"edit", "play"}) {
    const test::TToolRun damaged =
        Run("env -u WAYLAND_DISPLAY DISPLAY=" + dead + " " + Qvstool(std::string(verb) + " kaputt.qvs"));
    EXPECT_EQ(damaged.Status, 1) << verb;
    EXPECT_EQ(damaged.Err.rfind("qvstool: kaputt.qvs: ", 0), 0u) << damaged.Err;
    EXPECT_EQ(damaged.Err.find("display"), std::string::npos) << damaged.Err;
  }
}

}  // namespace
}  // namespace ost
