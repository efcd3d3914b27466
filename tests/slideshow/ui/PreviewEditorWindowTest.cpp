// The layout designer's window as a user meets it through `qvstool edit` on a virtual display (Xvfb):
// a picture list made by `qvstool create`, the picture's pan-zoom key dragged with the mouse
// (xdotool), then saved with Ctrl+S or dropped with Escape and "Verwerfen"; the property panel beside
// the view: a caption edited on its page, another object picked from its list.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/ProgramModules.h"
#include "framework/ApplicationInfoInt.h"
#include "platform/Registry.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"
#include "support/VirtualDisplay.h"
#include "DesignerWindowFixture.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// The top-level chunks of a document file as the file layout has them: a 32-byte stream header, then
// chunks of a 12-byte header (magic, identifier, size with the header) and their bytes.
struct TFileChunk {
  std::int32_t ID = 0;
  std::string Bytes;
};

std::vector<TFileChunk> TopLevelChunks(const std::string& file) {
  std::vector<TFileChunk> chunks;
  std::size_t at = 32;
  while (at + 12 <= file.size()) {
    std::int32_t id = 0, size = 0;
    std::memcpy(&id, file.data() + at + 4, 4);
    std::memcpy(&size, file.data() + at + 8, 4);
    if (size < 12 || at + static_cast<std::size_t>(size) > file.size()) break;
    chunks.push_back({id, file.substr(at, static_cast<std::size_t>(size))});
    at += static_cast<std::size_t>(size);
  }
  return chunks;
}

// The pan-zoom keys of the first object line of a dump ("panzoom COUNT KEY..." up to the caption
// fields of a picture object), and that line without them.
struct TDumpedPicture {
  std::string Rest;
  std::string PanZoom;
};

TDumpedPicture PictureOf(const std::string& dump) {
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(" panzoom ");
    if (at == std::string::npos) continue;
    const std::size_t end = std::min(line.find(" caption ", at), line.size());
    return {line.substr(0, at) + line.substr(end), line.substr(at + 9, end - at - 9)};
  }
  return {};
}

class PreviewEditorWindowTest : public test::TDesignerWindowTest {};

// The view's pixels at the content's (X, Y): the content begins at the view's margin.
constexpr int kM = test::kViewMargin;

// The picture fills the window's 960 x 540 content at 540 / 180 = 3 times its size; its pan-zoom key
// shows the whole picture, its point grip in the middle (480, 270 of the content).
TEST_F(PreviewEditorWindowTest, ADragOfThePanZoomKeySavedWithCtrlSChangesOnlyThatKey) {
  const std::string before = Run(std::string(OST_QVSTOOL) + " dump liste.qvs").Out;
  const TDumpedPicture original = PictureOf(before);
  ASSERT_EQ(original.PanZoom, "1 0:0.5,0.5,1,1,0") << before;

  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  // The picture is drawn before the keys and the drag go to it.
  auto isBlue = [](std::array<int, 3> c) { return c[0] == 0 && c[1] == 0 && c[2] > 150; };
  ASSERT_TRUE(WaitForScreen("first.png", [&] { return isBlue(ScreenPixel("first.png", 200, 200)); }))
      << "the picture was not drawn\n" << test::ReadFileText(dir / "edit.err");
  Keys(window, "Tab");  // to the pan-zoom path
  Drag(window, kM + 480, kM + 270, kM + 576, kM + 324);  // a tenth of the width right, a tenth of the height down

  // The overlay as the user sees it: the key's rectangle moved right and down, everything it no
  // longer shows veiled in white. The shown halves keep their hue; what the rectangle no longer
  // shows is veiled: white at alpha 100 blended over the picture.
  auto veiled = [](std::array<int, 3> c) {
    for (int& v : c) v = (v * 155 + 255 * 100 + 127) / 255;
    return c;
  };
  auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > 3) return false;
    return true;
  };
  // Waited for until the drag's end has been drawn, however late: the mouse moves there in steps and
  // a loaded editor may show a step on the way. At the end the rectangle's left edge lies at 96 and its
  // top at 54, so the veil reaches the pixels just left of and just above them.
  WaitForScreen("shot.png", [&] {
    return near(ScreenPixel("shot.png", kM + 93, 300), veiled(ScreenPixel("shot.png", 200, 200))) &&
           near(ScreenPixel("shot.png", 700, kM + 51), veiled(ScreenPixel("shot.png", 700, 300)));
  });
  const std::array<int, 3> blue = ScreenPixel("shot.png", 200, 200), red = ScreenPixel("shot.png", 700, 300);
  EXPECT_TRUE(isBlue(blue)) << blue[2];
  EXPECT_TRUE(red[0] > 150 && red[1] == 0 && red[2] == 0) << red[0];
  EXPECT_TRUE(near(ScreenPixel("shot.png", kM + 40, 300), veiled(blue))) << "left of the rectangle: veiled blue";
  EXPECT_TRUE(near(ScreenPixel("shot.png", 700, kM + 30), veiled(red))) << "above the rectangle: veiled red";
  EXPECT_TRUE(near(ScreenPixel("shot.png", kScreenWidth - 5, kScreenHeight - 5), {0, 0, 0})) << "outside the window";
  // Against the image checked by eye once (a regression guard), with a tolerance for the rendering.
  const fs::path golden = fs::path(OST_TEST_DATA_DIR) / "slideshow" / "preview_editor_pan.png";
  ASSERT_TRUE(fs::exists(golden)) << golden;
  const test::TToolRun diff = X("convert shot.png -crop 960x540+" + std::to_string(kM) + "+" + std::to_string(kM) + " +repage shot_view.png && compare -metric AE "
                                  "-fuzz 10% shot_view.png " + golden.string() + " null: 2>&1");
  ASSERT_FALSE(diff.Out.empty() || diff.Out[0] < '0' || diff.Out[0] > '9') << "no comparison: " << diff.Out;
  EXPECT_LT(std::atoi(diff.Out.c_str()), 960 * 540 / 100) << diff.Out;

  Keys(window, "ctrl+s");
  // Saved: no question, the window closes at once.
  ClosingKeys(window, "Escape");
  ASSERT_TRUE(EditorEnded()) << test::ReadFileText(dir / "edit.err");

  const TDumpedPicture saved = PictureOf(Run(std::string(OST_QVSTOOL) + " dump liste.qvs").Out);
  EXPECT_EQ(saved.Rest, original.Rest) << "nothing else changed";
  EXPECT_EQ(saved.PanZoom, "1 0:0.6,0.6,1,1,0");
}

// The property panel docked right of the view: the caption's text page on top (its text field white
// under the page's label), the document's objects below. The caption's text typed there goes into
// the object at once; Ctrl+S (with the focus still on the page) saves it, and the list's frames show
// the new text.
TEST_F(PreviewEditorWindowTest, ACaptionEditedOnThePropertyPanelIsSavedAndShownInTheFrames) {
  ASSERT_EQ(Run(std::string(OST_QVSTOOL) + " create --caption \"Alter Text\" mit.qvs bild.png").Status, 0);
  const std::string window = StartEditor("mit.qvs");
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  int left = -1, top = -1, width = -1;
  const std::string geometry = X("xdotool getwindowgeometry --shell " + window).Out;
  std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d\nWIDTH=%d", &left, &top, &width);
  ASSERT_GT(width, 960 + 200) << "the panel beside the 960-pixel view\n" << geometry;
  // The text field of the caption's page, inside the panel: right of the view, below the label.
  const int fieldX = width - 140, fieldY = 120;
  auto white = [](std::array<int, 3> c) { return c[0] > 240 && c[1] > 240 && c[2] > 240; };
  ASSERT_TRUE(WaitForScreen("panel.png", [&] { return white(ScreenPixel("panel.png", left + fieldX, top + fieldY)); }))
      << "no text page on the panel\n" << test::ReadFileText(dir / "edit.err");
  EXPECT_TRUE(white(ScreenPixel("panel.png", left + 960 + 2 * kM + 8, top + 520))) << "the object list below the page";

  // The click puts the focus on the field; the window takes the keys after it, in order.
  ASSERT_EQ(X("xdotool " + MoveTo(window, fieldX, fieldY) + " click 1 key --window " + window +
              " ctrl+a type --delay 50 \"Neuer Text\"")
                .Status,
            0);
  Keys(window, "ctrl+s");
  // Saved with the focus on the page: the list's frames show the new text once the file is written.
  test::TToolRun frames;
  WaitUntil([&] {
    frames = Run(std::string(OST_QVSTOOL) + " frames --texts mit.qvs 320x180 1000 bild_");
    return frames.Out.find("Neuer Text") != std::string::npos;
  });
  ASSERT_EQ(frames.Status, 0) << frames.Err;
  EXPECT_NE(frames.Out.find("Neuer Text"), std::string::npos) << frames.Out << test::ReadFileText(dir / "edit.err");
  EXPECT_EQ(frames.Out.find("Alter Text"), std::string::npos) << frames.Out;
  EXPECT_TRUE(EditorRunning()) << test::ReadFileText(dir / "edit.err");
}

// The panel's object list opens the designer of the object picked: the view then shows the second
// picture (green) where it showed the first (blue).
TEST_F(PreviewEditorWindowTest, PickingAnObjectInThePanelsListOpensItsDesigner) {
  ASSERT_EQ(Run("convert -size 320x180 xc:\'#00FF00\' gruen.png").Status, 0);
  ASSERT_EQ(Run(std::string(OST_QVSTOOL) + " create zwei.qvs bild.png gruen.png").Status, 0);
  const std::string window = StartEditor("zwei.qvs");
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  int left = -1, top = -1, width = -1;
  const std::string geometry = X("xdotool getwindowgeometry --shell " + window).Out;
  std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d\nWIDTH=%d", &left, &top, &width);
  ASSERT_GT(width, 960 + 200) << geometry;
  auto pixel = [&](const char* shot) { return ScreenPixel(shot, left + 200, top + 200); };
  ASSERT_TRUE(WaitForScreen("first.png", [&] {
    const std::array<int, 3> c = pixel("first.png");
    return c[0] == 0 && c[1] == 0 && c[2] > 150;
  })) << test::ReadFileText(dir / "edit.err");
  // The list lies at the panel's foot: a click on its first row, then the next row by the keyboard.
  ASSERT_EQ(X("xdotool " + MoveTo(window, width - 140, 440) + " click 1 key --window " + window + " Down").Status, 0);
  EXPECT_TRUE(WaitForScreen("second.png", [&] {
    const std::array<int, 3> c = pixel("second.png");
    return c[0] == 0 && c[1] > 150 && c[2] == 0;
  })) << "the second picture's designer\n" << test::ReadFileText(dir / "edit.err");
  EXPECT_TRUE(EditorRunning()) << test::ReadFileText(dir / "edit.err");
}

TEST_F(PreviewEditorWindowTest, EscapeAfterADragAndVerwerfenLeavesTheFile) {
  const std::string bytes = test::ReadFileText(dir / "liste.qvs");
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  Keys(window, "Tab");
  Drag(window, kM + 480, kM + 270, kM + 400, kM + 200);
  ClosingKeys(window, "Escape");
  // The question (a box titled with the designer's name alone, the window has the file's name after
  // it), waited for as long as a race-checked editor on a loaded machine needs: drop the changes.
  const std::string question = WaitForWindow("Layout-Designer");
  ASSERT_FALSE(question.empty()) << "no question\n" << test::ReadFileText(dir / "edit.err");
  // The key goes once the server has given the box the keyboard's focus.
  ASSERT_EQ(X("xdotool windowfocus --sync " + question + " key alt+v").Status, 0);
  ASSERT_TRUE(EditorEnded());
  EXPECT_EQ(test::ReadFileText(dir / "liste.qvs"), bytes);
}

// Every entry of the designer's menu once, by its access key, on the picture's movement path (its one
// key in the middle of the view): the tool keeps running through all of them, the rotation entered in
// its dialog included, no failure is reported, and the document saves and reads back.
TEST_F(PreviewEditorWindowTest, EveryEntryOfTheMenuLeavesTheToolRunning) {
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  struct TEntry {
    const char* Name;
    const char* Keys;
    // The title of the dialog the entry opens and the keys typed into it, which close it; none: no dialog.
    const char* Dialog = nullptr;
    const char* DialogKeys = nullptr;
  };
  // A second key first, so that the entries for several keys are enabled; the new key is focused.
  // Where two entries share an access key, the key picks the next of them and Return runs it.
  // xdotool commands after the right click. Where two entries of a menu share an access key, each
  // press picks the next of them and Return runs it; a submenu opened by its key has its first entry
  // picked.
  const TEntry entries[] = {
      {"Marke einfügen", "key m"},
      {"Pfad kopieren", "key --delay 200 k Return"},
      {"Pfad einfügen", "key e"},
      {"Positionsrahmen: Individuelle Größe", "key --delay 200 p i"},
      {"Positionsrahmen: Größe vom Vorgänger", "key --delay 200 p v"},
      {"Kurventyp: Weich", "key --delay 200 k k Return Return"},
      {"Kurventyp: Hart", "key --delay 200 k k Return Down Return"},
      {"Horizontal spiegeln", "key --delay 200 t h h Return"},
      {"Vertikal spiegeln", "key --delay 200 t v"},
      {"Drehung um 90° im UZS", "key --delay 200 t i"},
      {"Drehung um 90° gegen UZS", "key --delay 200 t g"},
      {"Drehung um 180°", "key --delay 200 t u"},
      {"Drehung per Eingabe", "key --delay 200 t h Return", "Pfad drehen", "key --delay 100 ctrl+a 3 0 Return"},
      {"Dauer anpassen", "key --delay 200 t n", "Dauer anpassen", "key Return"},
      {"Alle Marken auswählen", "key w"},
      {"Marke löschen", "key l"},
      {"Manuelle Eingabe", "key a"},
  };

  // The menu's entries have their images: the green of "Marke einfügen" and "Drehung per Eingabe"
  // shows beside the click once the toolkit has painted the menu and its submenu, which a loaded
  // machine can take a while to do.
  // The menu opens at the click, in screen coordinates the window's place plus the click's; the area
  // looked at ends at the view's foot, above the tool bar, whose buttons show the same images.
  const std::array<int, 4> g = Geometry(window);
  const std::string menuArea = "500x270+" + std::to_string(g[0] + kM + 480) + "+" + std::to_string(g[1] + kM + 270);
  ASSERT_EQ(X("xdotool " + MoveTo(window, kM + 480, kM + 270) + " click 3").Status, 0);
  ASSERT_TRUE(WaitUntil(test::KeyboardGrabbed)) << "no menu\n" << test::ReadFileText(dir / "edit.err");
  ASSERT_EQ(X("xdotool key t").Status, 0);
  EXPECT_TRUE(WaitForScreen("menu.png", [&] { return CountColor("menu.png", menuArea, "#2E9A40") > 4; }))
      << "no icon in the menu at " << menuArea;
  // The first Escape closes the submenu, the second the menu.
  X("xdotool key Escape key Escape");
  ASSERT_TRUE(WaitUntil([] { return !test::KeyboardGrabbed(); })) << "the menu stays open";

  for (const TEntry& entry : entries) {
    // The focused key moves with the commands; the click lands where the first key stays.
    Menu(window, kM + 480, kM + 270, entry.Keys);
    if (entry.Dialog) {
      const std::string dialog = WaitForWindow(entry.Dialog);
      ASSERT_FALSE(dialog.empty()) << entry.Name << ": no dialog\n" << test::ReadFileText(dir / "edit.err");
      ASSERT_EQ(X("xdotool windowfocus --sync " + dialog + " " + entry.DialogKeys).Status, 0) << entry.Name;
      ASSERT_TRUE(WaitForWindowGone(entry.Dialog)) << entry.Name << ": the dialog stays";
    }
    if (std::string(entry.Keys) == "key m") {
      // Two keys: each shows its grip, the first (neither selected nor focused) white in a black ring,
      // once the window has drawn the command's change (a slow machine takes a while).
      std::array<int, 3> centre{}, ring{};
      EXPECT_TRUE(WaitForScreen("grips.png", [&] {
        centre = ScreenPixel("grips.png", kM + 476, kM + 270);
        ring = ScreenPixel("grips.png", kM + 474, kM + 270);
        return centre[0] > 200 && centre[1] > 200 && centre[2] > 200 && ring[0] < 60 && ring[1] < 60 && ring[2] < 60;
      })) << "centre " << centre[0] << "," << centre[1] << "," << centre[2] << ", ring " << ring[0] << "," << ring[1]
          << "," << ring[2];
    }
    ASSERT_TRUE(EditorRunning()) << entry.Name << ": " << test::ReadFileText(dir / "edit.err");
    EXPECT_FALSE(WindowShown("Fehler")) << entry.Name << " reported a failure";
  }
  EXPECT_TRUE(WindowShown("Manuelle Eingabe"));
  Keys(window, "ctrl+s");
  ClosingKeys(window, "Escape");
  ASSERT_TRUE(EditorEnded()) << test::ReadFileText(dir / "edit.err");
  const test::TToolRun dump = Run(std::string(OST_QVSTOOL) + " dump liste.qvs");
  EXPECT_EQ(dump.Status, 0) << dump.Err;
}

// What a save after a drag, a menu command, an undo and another drag writes: the edited object's
// record changes by its path; every other chunk (the other picture's record, the property sets, the writer's chunk)
// keeps its bytes, and the photo's EXIF block, read while drawing it, is not stored with the object.
// The photo (38 x 26, turned upright by its EXIF orientation) fills a 369 x 540 view.
TEST_F(PreviewEditorWindowTest, ASaveAfterEditsChangesOnlyTheEditedObject) {
  fs::copy_file(fs::path(OST_TEST_DATA_DIR) / "persistence" / "metadata" / "exif_iptc.jpg", dir / "foto.jpg");
  ASSERT_EQ(Run(std::string(OST_QVSTOOL) + " create zwei.qvs foto.jpg bild.png").Status, 0);
  const std::string before = test::ReadFileText(dir / "zwei.qvs");
  const std::vector<TFileChunk> original = TopLevelChunks(before);
  ASSERT_GE(original.size(), 4u);

  const std::string window = StartEditor("zwei.qvs");
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  Keys(window, "Tab");
  Drag(window, kM + 184, kM + 270, kM + 220, kM + 300);
  Menu(window, kM + 220, kM + 300, "key --delay 200 t v");  // mirror vertically
  Keys(window, "ctrl+z");
  // The view shows the picture again after the undo, not a black window.
  std::array<int, 3> shown{};
  EXPECT_TRUE(WaitForScreen("undo.png", [&] {
    shown = ScreenPixel("undo.png", 100, 100);
    return shown[0] + shown[1] + shown[2] > 60;
  })) << "the picture after the undo: " << shown[0] << "," << shown[1] << "," << shown[2];
  // A drag after the undo is what the save keeps.
  Drag(window, kM + 184, kM + 270, kM + 150, kM + 240);
  Keys(window, "ctrl+s");
  ClosingKeys(window, "Escape");
  ASSERT_TRUE(EditorEnded()) << test::ReadFileText(dir / "edit.err");

  const std::string after = test::ReadFileText(dir / "zwei.qvs");
  ASSERT_TRUE(after != before) << "the drag was saved";
  const std::vector<TFileChunk> saved = TopLevelChunks(after);
  ASSERT_EQ(saved.size(), original.size());
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(saved[i].ID, original[i].ID) << "chunk " << i;
    if (saved[i].Bytes != original[i].Bytes) changed.push_back(i);
  }
  std::string which;
  for (std::size_t i : changed) which += " " + std::to_string(i) + ":" + std::to_string(saved[i].ID);
  ASSERT_EQ(changed.size(), 1u) << "only the edited object's record; changed:" << which;
  EXPECT_EQ(saved[changed[0]].ID, 1025);
  EXPECT_EQ(saved[changed[0]].Bytes.find("Exif"), std::string::npos) << "no metadata pulled in";
  EXPECT_LT(saved[changed[0]].Bytes.size(), original[changed[0]].Bytes.size() + 256);
}

// The tool bar under the view: the designer's commands as buttons with the menu's images. On the
// pan-zoom path with one key, "Alle Marken auswählen" and the key-frame entries cannot run: their
// gold shows only faded. The button of "Marke einfügen" (its green plus, the first green of the bar)
// adds a key: those buttons light up, and the saved path has two keys. The button's change is an
// undo step of its own: one Ctrl+Z takes the key back, and the buttons fade again.
TEST_F(PreviewEditorWindowTest, TheToolBarShowsTheCommandsImagesAndItsButtonsRunThem) {
  const TDumpedPicture original = PictureOf(Run(std::string(OST_QVSTOOL) + " dump liste.qvs").Out);
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  const std::array<int, 4> g = Geometry(window);
  ASSERT_GT(g[3], 540 + 2 * kM + 20) << "room for the bar under the 540-pixel view";
  // The bar's strip: under the view, as wide as the view.
  const int barTop = g[1] + 540 + 2 * kM, barHeight = 40;
  const std::string bar = "960x" + std::to_string(barHeight) + "+" + std::to_string(g[0]) + "+" + std::to_string(barTop);
  ASSERT_TRUE(WaitForScreen("bar.png", [&] { return CountColor("bar.png", bar, "#2F6FC0") > 20; }))
      << "no images on the tool bar\n" << test::ReadFileText(dir / "edit.err");
  Keys(window, "Tab");  // to the pan-zoom path
  ASSERT_TRUE(Capture("before.png"));
  EXPECT_EQ(CountColor("before.png", bar, "#E8B020"), 0) << "select-all and the frame entries disabled";

  const std::array<int, 2> add = FirstOfColor("before.png", g[0], barTop, 960, barHeight, "#2E9A40");
  ASSERT_GE(add[0], 0) << "no button with the green plus";
  ASSERT_EQ(X("xdotool mousemove --sync " + std::to_string(add[0]) + " " + std::to_string(add[1]) + " click 1").Status, 0);
  EXPECT_TRUE(WaitForScreen("after.png", [&] { return CountColor("after.png", bar, "#E8B020") > 4; }))
      << "the buttons did not follow the second key\n" << test::ReadFileText(dir / "edit.err");
  EXPECT_FALSE(WindowShown("Fehler"));

  ASSERT_TRUE(SaveAndWait(window, "liste.qvs")) << test::ReadFileText(dir / "edit.err");
  const TDumpedPicture saved = PictureOf(Run(std::string(OST_QVSTOOL) + " dump liste.qvs").Out);
  EXPECT_EQ(saved.PanZoom.substr(0, 2), "2 ") << saved.PanZoom;

  Keys(window, "ctrl+z");
  EXPECT_TRUE(WaitForScreen("undone.png", [&] { return CountColor("undone.png", bar, "#E8B020") == 0; }))
      << "the buttons did not follow the undo\n" << test::ReadFileText(dir / "edit.err");
  ASSERT_TRUE(SaveAndWait(window, "liste.qvs")) << test::ReadFileText(dir / "edit.err");
  ClosingKeys(window, "Escape");
  ASSERT_TRUE(EditorEnded()) << test::ReadFileText(dir / "edit.err");
  const TDumpedPicture undone = PictureOf(Run(std::string(OST_QVSTOOL) + " dump liste.qvs").Out);
  EXPECT_EQ(undone.PanZoom, original.PanZoom) << "the added key taken back, and nothing else";
}

// The property panel floats out of the window (a double click on its title): a tool window of its
// own, the window keeping the view alone. On it the floating view controls: "Dockbar" pins the panel
// (an ordinary window then, which docks nowhere) and releases it again; "Schließen" closes it, and the
// editor goes on.
TEST_F(PreviewEditorWindowTest, ThePropertyPanelFloatsWithTheFloatingViewControls) {
  const std::string window = StartEditor();
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  const std::array<int, 4> docked = Geometry(window);
  ASSERT_GT(docked[2], 960 + 200) << "the panel beside the view";
  // The panel's title lies at its top, right of the view.
  // The 100 ms between the clicks is the user's pace, which the toolkit measures by the times the
  // server gives the two presses, not a wait for the editor.
  ASSERT_EQ(X("xdotool " + MoveTo(window, docked[2] - 100, 8) + " click --repeat 2 --delay 100 1").Status, 0);
  std::string panel = WaitForWindow("Eigenschaften");
  ASSERT_FALSE(panel.empty()) << "the panel did not float\n" << test::ReadFileText(dir / "edit.err");
  EXPECT_NE(WindowType(panel).find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos) << WindowType(panel);
  std::array<int, 4> alone{};
  WaitUntil([&] {
    alone = Geometry(window);
    return alone[2] < 960 + 100;
  });
  EXPECT_LT(alone[2], 960 + 100) << "the window keeps the view alone";

  // The controls at the floating panel's top, under its title: "Dockbar" at the left, "Schließen" at
  // the right.
  auto clickOnPanel = [&](const std::string& id, bool right) {
    const std::array<int, 4> p = Geometry(id);
    const int x = right ? p[2] - 40 : 20;
    return X("xdotool " + MoveTo(id, x, 34) + " click 1").Status;
  };
  // Whether the floating panel becomes a tool window (Tool) or an ordinary one (!Tool).
  auto panelBecomes = [&](bool tool) {
    return WaitUntil([&] {
      panel = WaitForWindow("Eigenschaften");
      return !panel.empty() && (WindowType(panel).find("_NET_WM_WINDOW_TYPE_UTILITY") != std::string::npos) == tool;
    });
  };
  ASSERT_EQ(clickOnPanel(panel, false), 0);
  EXPECT_TRUE(panelBecomes(false)) << "pinned: " << WindowType(panel);
  ASSERT_EQ(clickOnPanel(panel, false), 0);
  EXPECT_TRUE(panelBecomes(true)) << "released: " << WindowType(panel);

  ASSERT_EQ(clickOnPanel(panel, true), 0);
  EXPECT_TRUE(WaitForWindowGone("Eigenschaften")) << "Schließen closes the panel";
  EXPECT_TRUE(EditorRunning()) << test::ReadFileText(dir / "edit.err");
  EXPECT_FALSE(WindowShown("Fehler"));
}

// Text typed into the caption's page is one edit: one Ctrl+Z in the view takes all of it back. The
// page then shows the restored text: a letter added there afterwards goes after the old text, which a
// page still showing the typed text would overwrite.
TEST_F(PreviewEditorWindowTest, AnUndoInTheViewTakesBackTheTypedTextAndThePageFollowsIt) {
  ASSERT_EQ(Run(std::string(OST_QVSTOOL) + " create --caption \"Alter Text\" mit.qvs bild.png").Status, 0);
  const std::string window = StartEditor("mit.qvs");
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  const std::array<int, 4> g = Geometry(window);
  ASSERT_GT(g[2], 960 + 200) << "the panel beside the view";
  const int fieldX = g[2] - 140, fieldY = 120;
  auto white = [](std::array<int, 3> c) { return c[0] > 240 && c[1] > 240 && c[2] > 240; };
  ASSERT_TRUE(WaitForScreen("panel.png", [&] { return white(ScreenPixel("panel.png", g[0] + fieldX, g[1] + fieldY)); }))
      << "no text page on the panel\n" << test::ReadFileText(dir / "edit.err");
  // The field's first lines across the panel, as the screen shows them: a checksum of their pixels.
  const std::string row = "convert panel.png -crop 380x24+" + std::to_string(g[0] + g[2] - 410) + "+" +
                          std::to_string(g[1] + 50) + " +repage -depth 8 rgb:- | md5sum";
  // The panel is laid out and painted over several passes, and on a loaded machine a screenshot may
  // fall between them: the old text's row is the one two screenshots in a row agree on.
  std::string oldRow;
  ASSERT_TRUE(WaitForScreen("panel.png", [&] {
    const std::string now = X(row).Out;
    const bool steady = !now.empty() && now == oldRow;
    oldRow = now;
    return steady;
  })) << "the panel never stood still\n" << test::ReadFileText(dir / "edit.err");
  // The click puts the focus on the field; the window takes the keys after it, in order.
  const std::string field = "xdotool " + MoveTo(window, fieldX, fieldY) + " click 1 key --window " + window;
  ASSERT_EQ(X(field + " ctrl+a type --delay 50 \"Neuer Text\"").Status, 0);
  // Into the view without an edit there: the right button gives it the focus, Escape closes the
  // menu it opens; then the undo.
  Menu(window, kM + 480, kM + 270, "key Escape");
  Keys(window, "ctrl+z");
  // The undo makes the pages anew. Until they show the old text as at the start, a click may land
  // where the new field is not laid out yet, and the letter after it would go elsewhere.
  ASSERT_TRUE(WaitForScreen("panel.png", [&] { return X(row).Out == oldRow; }))
      << "the panel never showed the old text again\n" << test::ReadFileText(dir / "edit.err");
  // A letter typed at the field's end follows the old text.
  ASSERT_EQ(X(field + " ctrl+End type --delay 50 \"!\"").Status, 0);
  Keys(window, "ctrl+s");
  test::TToolRun frames;
  WaitUntil([&] {
    frames = Run(std::string(OST_QVSTOOL) + " frames --texts mit.qvs 320x180 1000 bild_");
    return frames.Out.find("Alter Text!") != std::string::npos;
  });
  EXPECT_NE(frames.Out.find("Alter Text!"), std::string::npos) << frames.Out << test::ReadFileText(dir / "edit.err");
  EXPECT_EQ(frames.Out.find("Neuer"), std::string::npos) << frames.Out;
  EXPECT_TRUE(EditorRunning()) << test::ReadFileText(dir / "edit.err");
}

// A picture object's pages go on below its caption's: the caption's effect, the picture's and the
// sound's pages, reached by scrolling the panel to its end. "Strecken" chosen for the picture's size
// there and saved shows in the dump as fit mode 2.
TEST_F(PreviewEditorWindowTest, ThePicturesPageBelowTheCaptionsChangesItsFitMode) {
  ASSERT_EQ(Run(std::string(OST_QVSTOOL) + " create --caption \"Alter Text\" mit.qvs bild.png").Status, 0);
  const std::string before = Run(std::string(OST_QVSTOOL) + " dump mit.qvs").Out;
  ASSERT_NE(before.find(" fit 0 "), std::string::npos) << before;
  const std::string window = StartEditor("mit.qvs");
  ASSERT_FALSE(window.empty()) << test::ReadFileText(dir / "edit.err");
  const std::array<int, 4> g = Geometry(window);
  ASSERT_GT(g[2], 960 + 200) << "the panel beside the view";
  // The wheel over the panel's right edge (no control there takes it) scrolls the pages to their end.
  std::string wheel = "xdotool " + MoveTo(window, g[2] - 8, 300);
  for (int i = 0; i < 80; ++i) wheel += " click 5";
  ASSERT_EQ(X(wheel).Status, 0);
  // The size list of the picture's page, its last entry "Strecken": the window takes the click after
  // the wheel's notches, so the list lies where the scrolled pages put it.
  InPopup(MoveTo(window, g[2] - 114, 165) + " click 1", "key End key Return");
  Keys(window, "ctrl+s");
  std::string dump;
  WaitUntil([&] {
    dump = Run(std::string(OST_QVSTOOL) + " dump mit.qvs").Out;
    return dump.find(" fit 2 ") != std::string::npos;
  });
  EXPECT_NE(dump.find(" fit 2 "), std::string::npos) << dump << test::ReadFileText(dir / "edit.err");
  EXPECT_NE(dump.find("Alter Text"), std::string::npos) << "the caption stays";
  EXPECT_TRUE(EditorRunning()) << test::ReadFileText(dir / "edit.err");
}

// The designer in the language chosen for the program: with English stored as the program's choice,
// the window comes with its English title, and no German one.
TEST_F(PreviewEditorWindowTest, WithEnglishChosenForTheProgramTheDesignerIsEnglish) {
  {
    const TProgramModulesScope modules(TProgramModules::Documents);
    TOwned<TLanguageProperties> language(New<TLanguageProperties>());
    language->LanguageID = 0x0409;
    language->AskAtStart = false;
    ASSERT_TRUE(language->SaveToRegistryKey(HKEY_CURRENT_USER, GetApplicationInfo()->GetRegistryKey() + "ProgProperties", 0, 0));
  }
  const std::string window = StartEditor("liste.qvs", "Layout designer - liste.qvs");
  ASSERT_FALSE(window.empty()) << "no English designer window\n" << test::ReadFileText(dir / "edit.err");
  EXPECT_FALSE(WindowShown("Layout-Designer"));
  ClosingKeys(window, "Escape");
  EXPECT_TRUE(EditorEnded()) << test::ReadFileText(dir / "edit.err");
}

}  // namespace
}  // namespace ost
