/*
 * Tests the print-wizard project and its pages. It checks the settings block in both layouts and
 * its defaults, the single page a new project starts with, and a file round trip with and without
 * events. It also checks text export and import through a translation, background file names, and
 * how a page paints its background. WriteSolidBmp writes a one-colour bitmap file byte by byte.
 * PaintBackgroundTest keeps that file in the folder of a project file so PaintBackground can find
 * it by its bare name, and PaintedRect then measures what was painted.
 */
#include "pages/PrintWizardPageTemplate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/SimpleTranslation.h"
#include "imaging/Bitmap32Imp.h"
#include "pages/CalendarDynamicEventTree.h"
#include "pages/CalendarEventItem.h"
#include "pages/CalendarEventTools.h"
#include "pages/PagesTestTools.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/PictureFormats.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::Append;
using test::Bytes;
using test::PutString;
using test::SubChunk;

class PrintWizardProjectTest : public test::TPagesServicesTest {};

// Answers the bytes the settings write; the stream handed in must be a TZirpStream or the
// dynamic_cast throws.
Bytes SaveSettings(TPrintWizardPageTemplateProjectProperties& settings) {
  return test::WrittenBytes([&](IZirpStream& z) { EXPECT_TRUE(settings.SaveToZirpStream(dynamic_cast<TZirpStream&>(z))); });
}

// The texts are written after three empty leading strings, and the full block must still load back
// to the same texts and dates.
TEST_F(PrintWizardProjectTest, SettingsRoundTripThoughTheFirstStringsAreWrittenEmpty) {
  TOwned<TPrintWizardPageTemplateProjectProperties> settings = MakeOwned<TPrintWizardPageTemplateProjectProperties>();
  settings->Caption = "Jahreskalender";
  settings->Description = "Zwei\r\nZeilen";
  settings->Author = "Anna";
  settings->ReservedText = "frei";
  settings->StartDate->Value->Date = EncodeCalendarDay(2026, 1, 1);
  settings->EndDate->Value->Date = EncodeCalendarDay(2026, 12, 31);
  const Bytes bytes = SaveSettings(*settings);

  // Outer sub-chunk header (its size), then three empty strings (length 3: only the UTF-8 mark).
  Bytes front;
  test::PutString(front, "");
  ASSERT_GE(bytes.size(), 4 + 3 * front.size());
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(std::equal(front.begin(), front.end(), bytes.begin() + 4 + i * static_cast<long>(front.size())));

  TOwned<TPrintWizardPageTemplateProjectProperties> loaded = MakeOwned<TPrintWizardPageTemplateProjectProperties>();
  test::ReadBytes(bytes, [&](IZirpStream& z) { EXPECT_TRUE(loaded->LoadFromZirpStream(dynamic_cast<TZirpStream&>(z))); });
  EXPECT_EQ(loaded->Caption, "Jahreskalender");
  EXPECT_EQ(loaded->Description, "Zwei\r\nZeilen");
  EXPECT_EQ(loaded->Author, "Anna");
  EXPECT_EQ(loaded->ReservedText, "frei");
  EXPECT_EQ(FormatIsoDate(loaded->StartDate->GetDate(nullptr)), "2026-01-01");
  EXPECT_EQ(FormatIsoDate(loaded->EndDate->GetDate(nullptr)), "2026-12-31");
}

TEST_F(PrintWizardProjectTest, OlderSettingsCarryTheTextsInTheirFirstStrings) {
  // An older writer's block ends after the three strings: author, caption, description.
  Bytes content;
  PutString(content, "Bert");
  PutString(content, "Alt");
  PutString(content, "Beschreibung");
  const Bytes bytes = SubChunk(content);
  TOwned<TPrintWizardPageTemplateProjectProperties> loaded = MakeOwned<TPrintWizardPageTemplateProjectProperties>();
  // Taken before loading, so the comparison shows that the load left the start date as it was.
  const TDateTime start = loaded->StartDate->GetDate(nullptr);
  test::ReadBytes(bytes, [&](IZirpStream& z) { EXPECT_TRUE(loaded->LoadFromZirpStream(dynamic_cast<TZirpStream&>(z))); });
  EXPECT_EQ(loaded->Author, "Bert");
  EXPECT_EQ(loaded->Caption, "Alt");
  EXPECT_EQ(loaded->Description, "Beschreibung");
  EXPECT_EQ(loaded->StartDate->GetDate(nullptr), start) << "the parts the block lacks keep their defaults";
}

// A new settings object spans the whole of the year after today's, from 1 January to 31 December.
TEST_F(PrintWizardProjectTest, DefaultsSpanTheYearAfterThisOne) {
  TOwned<TPrintWizardPageTemplateProjectProperties> settings = MakeOwned<TPrintWizardPageTemplateProjectProperties>();
  const int next = DecodeCalendarDay(TodayDate()).Year + 1;
  EXPECT_EQ(settings->StartDate->GetDate(nullptr), EncodeCalendarDay(next, 1, 1));
  EXPECT_EQ(settings->EndDate->GetDate(nullptr), EncodeCalendarDay(next, 12, 31));
}

// The settings are listed under the category "Vorlagen-Projekt" and point at the project's own
// Settings object, not at a copy.
TEST_F(PrintWizardProjectTest, NewProjectHasOnePrintPageAndItsSettingsInTheList) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  ASSERT_EQ(project->Pages().GetCount(), 1);
  ASSERT_NE(project->PrintPage(0), nullptr);
  EXPECT_EQ(project->PrintPage(0)->GetWidth(), 210);
  EXPECT_EQ(project->PrintPage(0)->GetHeight(), 297);
  TPropertiesListItem* item = project->Properties().FindItem(TPrintWizardPageTemplateProjectProperties::StaticClass());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Category, "Vorlagen-Projekt");
  EXPECT_EQ(item->Properties, &project->Settings());
}

// Saves the same project twice, without and then with IncludeEvents. The saving project keeps its
// one tree each time, while the loaded project gets no tree or one, and the page settings come
// back either way.
TEST_F(PrintWizardProjectTest, FileRoundTripKeepsPagesAndLeavesOutEventsUnlessAsked) {
  const fs::path file = fs::temp_directory_path() / "print-wizard-roundtrip.pwt";
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TPrintWizardPageTemplate* page = project->PrintPage(0);
  page->Properties()->Caption = "Januar";
  page->SetPageWidth(42.4);
  page->Settings().BackgroundColor = 0xFF102030;
  page->Settings().BackgroundFile = "hintergrund.jpg";
  page->Settings().BackgroundMode = kBackgroundTiled;
  page->Settings().PictureOpacity = 128;
  project->Settings().Caption = "Kalender";
  const Ref<TCalendarStaticEventTree> tree = Make<TCalendarStaticEventTree>();
  const Ref<ITreeItem> event = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
  tree->GetItems()->Add(event);
  project->Settings().CalendarEventTrees.Trees.push_back(tree);

  struct Case {
    bool includeEvents;
    std::size_t storedTrees;
    const char* why;
  } const cases[] = {
      {false, 0, "the file carries no events"},
      {true, 1, "with IncludeEvents the events are stored"},
  };
  for (const Case& c : cases) {
    project->IncludeEvents = c.includeEvents;
    ASSERT_TRUE(project->SaveToFileDefault(file.string())) << c.why;
    EXPECT_EQ(project->Settings().CalendarEventTrees.Trees.size(), 1u) << "the saving project keeps its events";
    TOwned<TPrintWizardPageTemplateProject> loaded = MakeOwned<TPrintWizardPageTemplateProject>();
    ASSERT_TRUE(loaded->LoadFromFileDefault(file.string())) << c.why;
    ASSERT_EQ(loaded->Settings().CalendarEventTrees.Trees.size(), c.storedTrees) << c.why;
    if (c.storedTrees) {
      EXPECT_EQ(loaded->Settings().CalendarEventTrees.Trees[0]->GetItems()->GetCount(), 1);
    }
    EXPECT_EQ(loaded->Settings().Caption, "Kalender");
    ASSERT_EQ(loaded->Pages().GetCount(), 1);
    TPrintWizardPageTemplate* back = loaded->PrintPage(0);
    ASSERT_NE(back, nullptr) << "pages come back as print-wizard pages";
    EXPECT_EQ(back->Properties()->Caption, "Januar");
    EXPECT_DOUBLE_EQ(back->Settings().PageWidth, 42.4);
    // GetWidth answers a whole number: PageWidth 42.4 gives 42.
    EXPECT_EQ(back->GetWidth(), 42);
    EXPECT_EQ(back->Settings().BackgroundColor, 0xFF102030u);
    EXPECT_EQ(back->Settings().BackgroundFile, "hintergrund.jpg");
    EXPECT_EQ(back->Settings().BackgroundMode, kBackgroundTiled);
    EXPECT_EQ(back->Settings().PictureOpacity, 128);
  }
  fs::remove(file);
}

// ExportTexts writes Key=value lines, putting the file's bare name in place of an empty caption
// and writing CR LF as #13#10. ImportTexts reads only the section named after the project's file
// and turns #13#10 back into line breaks.
TEST_F(PrintWizardProjectTest, TextsExportAndImportWithTheirLineBreaks) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  project->SetFileName("/kalender/familie.pwt");
  project->Settings().Description = "Zwei\r\nZeilen";
  TStringList exported;
  project->ExportTexts(exported);
  ASSERT_GE(exported.GetCount(), 2);
  EXPECT_EQ(exported.Get(0), "Caption=familie") << "an empty caption exports the file's bare name";
  EXPECT_EQ(exported.Get(1), "Description=Zwei#13#10Zeilen");

  TSimpleTranslation translation;
  TStringList lines;
  // Two sections; the one for another file must be ignored.
  for (const char* line : {"[andere.pwt]", "Caption=Fremd", "[familie.pwt]", "Caption=Familie",
                           "Description=Eins#13#10Zwei", "Author=Oma"})
    lines.Add(line);
  translation.SetFileLines(lines);
  project->ImportTexts(translation);
  EXPECT_EQ(project->Settings().Caption, "Familie");
  EXPECT_EQ(project->Settings().Description, "Eins\r\nZwei");
  EXPECT_EQ(project->Settings().Author, "Oma");

  project->SetFileName("/kalender/ohne.pwt");
  project->ImportTexts(translation);
  EXPECT_EQ(project->Settings().Caption, "Familie") << "no section for the file: nothing changes";
}

// A calendar's language file translates the month and weekday names the project leaves to the
// built-in ones and the texts of the events it stores, by their places; the project's own names and
// the events a dynamic tree reads are left alone. The exported German texts bring everything back.
TEST_F(PrintWizardProjectTest, BuiltInNamesAndStoredEventsTakeTheLanguageFilesTexts) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  project->SetFileName("/kalender/jahr.pwt");
  TAlbumLanguageProperties& names = *project->Settings().LanguageNames;
  // A name the project sets itself, to be neither exported nor overwritten on import.
  names.Names.SetValue("monday", "Wochenanfang");
  const auto event = [](const std::string& title, const std::string& text) {
    const Ref<ITreeItem> item = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
    auto& settings = static_cast<TCalendarEventItem*>(item->GetSelf())->Properties();
    settings.Title = title;
    settings.Text = text;
    return item;
  };
  const Ref<TCalendarStaticEventTree> holidays = Make<TCalendarStaticEventTree>();
  holidays->GetItems()->Add(event("Neujahr", ""));
  holidays->GetItems()->Add(event("Feier", "Zwei\r\nZeilen"));
  const Ref<TCalendarDynamicEventTree> read = Make<TCalendarDynamicEventTree>();
  read->GetItems()->Add(event("Gelesen", ""));
  project->Settings().CalendarEventTrees.Trees = {holidays, read};
  // Reads the title of an event by its tree and its place in that tree, the same places the
  // Tree<n>Event<m> keys use.
  const auto title = [&](std::size_t tree, std::size_t index) {
    return project->Settings().CalendarEventTrees.Trees[tree]->Events()[index]->Properties().Title;
  };

  TStringList german;
  project->ExportTexts(german);
  for (const char* line : {"Names.tuesday=Dienstag", "Names.marchshort=Mär", "Tree0Event0Title=Neujahr",
                           "Tree0Event1Title=Feier", "Tree0Event1Text=Zwei#13#10Zeilen"})
    EXPECT_GE(german.IndexOf(line), 0) << line;
  for (int i = 0; i < german.GetCount(); ++i) {
    EXPECT_NE(german.Get(i).rfind("Names.monday=", 0), 0u) << "the project's own name is no built-in one";
    EXPECT_NE(german.Get(i).rfind("Tree1", 0), 0u) << "a dynamic tree has no stored events";
  }

  TSimpleTranslation english;
  TStringList file;
  for (const char* line : {"[jahr.pwt]", "Names.tuesday=Tuesday", "Names.monday=Monday", "Tree0Event0Title=New Year",
                           "Tree0Event1Text=Two#13#10lines", "Tree1Event0Title=Read"})
    file.Add(line);
  english.SetFileLines(file);
  // The English import changes tuesday, the first event's title and the second event's text. The
  // second event's title, absent from the file, keeps its value, as do monday and the dynamic
  // tree's event.
  project->ImportTexts(english);
  std::string name;
  names.GetName("tuesday", name);
  EXPECT_EQ(name, "Tuesday");
  names.GetName("monday", name);
  EXPECT_EQ(name, "Wochenanfang");
  names.GetName("wednesday", name);
  EXPECT_EQ(name, "Mittwoch") << "a name the file leaves out stays";
  EXPECT_EQ(title(0, 0), "New Year");
  EXPECT_EQ(title(0, 1), "Feier");
  EXPECT_EQ(project->Settings().CalendarEventTrees.Trees[0]->Events()[1]->Properties().Text, "Two\r\nlines");
  EXPECT_EQ(title(1, 0), "Gelesen");

  // Putting the project's section header before the exported lines makes them a translation file,
  // and importing it restores the German texts.
  TSimpleTranslation back;
  TStringList own;
  own.Add("[jahr.pwt]");
  own.AddStrings(german);
  back.SetFileLines(own);
  project->ImportTexts(back);
  names.GetName("tuesday", name);
  EXPECT_EQ(name, "Dienstag");
  EXPECT_EQ(title(0, 0), "Neujahr");
  EXPECT_EQ(project->Settings().CalendarEventTrees.Trees[0]->Events()[1]->Properties().Text, "Zwei\r\nZeilen");
}

// A name starting with "|" is kept as given. ReplaceFileName changes it only when the old name
// matches, so "|anderes.png" leaves it alone.
TEST_F(PrintWizardProjectTest, BackgroundFileIsReportedAndRenamed) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TPrintWizardPageTemplate* page = project->PrintPage(0);
  page->SetBackgroundFileName("|paket/bild.png");
  EXPECT_EQ(page->GetBackgroundFileName(), "|paket/bild.png") << "package names stay as they are";
  // The text of the used-file list ends each name with CRLF.
  EXPECT_EQ(page->GetUsedFiles()->GetText(), "|paket/bild.png\r\n");
  page->ReplaceFileName("|anderes.png", "x.png");
  EXPECT_EQ(page->GetStoredFileName(), "|paket/bild.png");
  page->ReplaceFileName("|paket/bild.png", "|paket/neu.png");
  EXPECT_EQ(page->GetStoredFileName(), "|paket/neu.png");
}

// ---- painting the background

// A 24-bit bottom-up Windows bitmap of one colour, written from the format's layout.
void WriteSolidBmp(const fs::path& file, int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Each row is padded to a multiple of four bytes: width 400 gives 1200 bytes, already aligned,
  // while width 5 would give 15 padded to 16.
  const int stride = (width * 3 + 3) / 4 * 4;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(stride * height);
  Bytes out;
  auto u16 = [&](std::uint32_t v) { out.push_back(v & 0xFF); out.push_back((v >> 8) & 0xFF); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  out.push_back('B');
  out.push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header, so the pixels start right after
  // them.
  u32(54 + imageSize);  // file size
  u32(0);               // reserved
  u32(54);              // pixel offset
  u32(40);              // info header size
  u32(static_cast<std::uint32_t>(width));
  // A positive height means the rows are stored bottom row first.
  u32(static_cast<std::uint32_t>(height));
  u16(1);   // planes
  u16(24);  // bits per pixel
  u32(0);   // no compression
  u32(imageSize);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = 0; y < height; ++y) {
    // Each pixel is stored as blue, green, red, followed by the row's padding.
    for (int x = 0; x < width; ++x) out.insert(out.end(), {b, g, r});
    out.insert(out.end(), static_cast<std::size_t>(stride - width * 3), 0);
  }
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

class PaintBackgroundTest : public test::TPagesServicesTest {
 protected:
  // Writes a 400x200 red picture before each test; TearDown deletes it again.
  void SetUp() override {
    TPagesServicesTest::SetUp();
    picture_ = fs::temp_directory_path() / "print-wizard-background.bmp";
    WriteSolidBmp(picture_, 400, 200, 255, 0, 0);
    // Stored names are found beside the project file.
    project_ = MakeOwned<TPrintWizardPageTemplateProject>();
    project_->SetFileName((fs::temp_directory_path() / "kalender.pwt").string());
  }
  void TearDown() override {
    project_.reset();
    fs::remove(picture_);
    TPagesServicesTest::TearDown();
  }
  // The smallest rectangle holding every pixel that is not the page colour.
  static TRect PaintedRect(const Ref<IBitmap32>& target, TColor32 pageColor) {
    // Starts inverted, with Left/Top at the size and Right/Bottom at 0, so a target without such a
    // pixel answers {W, H, 0, 0}. The tests use that value to mean nothing differs from the
    // colour.
    TRect r{target->GetWidth(), target->GetHeight(), 0, 0};
    for (int y = 0; y < target->GetHeight(); ++y)
      for (int x = 0; x < target->GetWidth(); ++x)
        if (target->GetPixel(x, y) != pageColor) {
          r.Left = std::min(r.Left, x);
          r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1);
          r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }
  fs::path picture_;
  TOwned<TPrintWizardPageTemplateProject> project_;
};

// Without a picture, and with one that cannot be found, the whole 20x10 target takes the
// background colour and none of the black clear remains.
TEST_F(PaintBackgroundTest, ColourFillWithoutPictureAndAPictureThatCannotBeFound) {
  TOwned<TPrintWizardPageTemplate> page = MakeOwned<TPrintWizardPageTemplate>();
  page->Settings().BackgroundColor = 0xFF336699;
  Ref<IBitmap32> target = NewBitmap32();
  target->SetSize(20, 10);
  target->Clear(0xFF000000);
  page->PaintBackground(target, MakeRect(0, 0, 20, 10));
  EXPECT_EQ(PaintedRect(target, 0xFF336699), (TRect{20, 10, 0, 0})) << "every pixel has the colour";
  page->SetBackgroundFileName("no-such-background.bmp");
  target->Clear(0xFF000000);
  page->PaintBackground(target, MakeRect(0, 0, 20, 10));
  EXPECT_EQ(PaintedRect(target, 0xFF336699), (TRect{20, 10, 0, 0})) << "a missing picture leaves the plain fill";
}

TEST_F(PaintBackgroundTest, CentredPictureTakesItsHeightFromTheWidth) {
  // 10 cm at 96 dpi: round(10 * 96 / 2.54) = 378; the height keeps 400 x 200: round(5 * 96 / 2.54) = 189.
  TPrintWizardPageTemplate* page = project_->PrintPage(0);
  page->SetBackgroundFileName(picture_.filename().string());
  page->Settings().BackgroundMode = kBackgroundCentered;
  page->Settings().PictureWidth = 10;
  page->Settings().Resolution = 96;
  Ref<IBitmap32> target = NewBitmap32();
  target->SetSize(500, 300);
  page->PaintBackground(target, MakeRect(0, 0, 500, 300));
  // Offsets (500 - 378) div 2 = 61 and (300 - 189) div 2 = 55.
  EXPECT_EQ(PaintedRect(target, 0xFFFFFFFF), (TRect{61, 55, 61 + 378, 55 + 189}));
  // The centre pixel lies inside the picture and shows its red.
  EXPECT_EQ(target->GetPixel(250, 150), 0xFFFF0000u);
}

// The 400x200 picture is larger than the 120x80 target, so the part of it that is drawn covers
// every pixel in red.
TEST_F(PaintBackgroundTest, TiledPictureLargerThanThePageDrawsOneTileCutAtTheEdges) {
  TPrintWizardPageTemplate* page = project_->PrintPage(0);
  page->SetBackgroundFileName(picture_.filename().string());
  page->Settings().BackgroundMode = kBackgroundTiled;
  Ref<IBitmap32> target = NewBitmap32();
  target->SetSize(120, 80);
  target->Clear(0xFF000000);
  page->PaintBackground(target, MakeRect(0, 0, 120, 80));
  EXPECT_EQ(PaintedRect(target, 0xFFFF0000), (TRect{120, 80, 0, 0})) << "the whole page is the picture";
}

}  // namespace
}  // namespace ost
