// pwttool: shows what a page-template project file holds.
//
//   pwttool dump PROJECT    the pages with their elements, then the structure tree, one line each:
//                             page ID "CAPTION" WIDTHxHEIGHT CLASS
//                               element CLASS LEFT TOP RIGHT BOTTOM {ID}   (bounds "-" when the
//                                                                           class has none or is unknown)
//                             structure
//                               CLASS                                      (two blanks per level)
//
//   pwttool layout PROJECT PICTURELIST
//                           the dated pages of the calendar project laid out over the picture list
//                           (a slide-show document), one line each, the fields after tabs:
//                             NUMBER  CAPTION  FIRST-DAY  LAST-DAY  PICTURE-FILE...
//                           days as YYYY-MM-DD, pictures by their stored file names
//
//   pwttool sample OUT [YEAR]
//                           writes the sample calendar project: twelve monthly pages of YEAR (the
//                           current year when left out), each with the next picture of the picture
//                           list (filling its box, with a white frame and a shadow), the month name
//                           and year, and the month's calendar grid with the computed holidays and
//                           today's highlight. OUT is written to a temporary file and renamed.
//
//   pwttool render PROJECT PICTURELIST DATE WIDTHxHEIGHT OUT
//                           renders the page whose date span holds DATE (YYYY-MM-DD; the later page
//                           where two share the day) at WIDTH x HEIGHT pixels as the wallpaper does,
//                           with DATE as today (the calendar grid's highlight), and writes it to OUT,
//                           a .bmp or .png file, through a temporary file
//
// Elements of classes this program does not know are listed by their stored class name and ID.
// Exit status 0 on success, 1 with a one-line message on stderr, "pwttool: FILE: what is wrong",
// otherwise.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/PhotoalbumDesktopChanger.h"
#include "desktop/ProgramModules.h"
#include "desktop/PrintWizardPictureEngine.h"
#include "framework/AfterInitialization.h"
#include "framework/VariableImp.h"
#include "imaging/Bitmap32CacheImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "imaging/effects/FXBorder.h"
#include "imaging/effects/FXShadow.h"
#include "pages/CalculatedCalendarEventItems.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarGridStartDate.h"
#include "pages/CalendarVariables.h"
#include "pages/PageElementRegistration.h"
#include "pages/PageTemplateStructureElements.h"
#include "pages/PrintPageElementCalendarGrid.h"
#include "pages/PrintPageElementPicture.h"
#include "pages/PrintPageElementUserText.h"
#include "pages/ProjectVariables.h"
#include "pages/TreeItemPlugin.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/ObjectTextVariables.h"
#include "slideshow/PicSlideShowObject.h"
#include "framework/OwnerTools.h"
#include "pages/CalendarEventTree.h"
#include "pages/CalendarStructureEvents.h"
#include "pages/PageLayoutTools.h"
#include "pages/PictureListTree.h"
#include "pages/VirtualProjectRenderer.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/VisibleSlideShowObject.h"
#include "pages/ElementBoundsInt.h"
#include "pages/PageTemplateProject.h"
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"

namespace {

using namespace ost;

int Fail(const std::string& message) {
  std::fprintf(stderr, "pwttool: %s\n", message.c_str());
  return 1;
}

int Usage() {
  return Fail(
      "usage: pwttool dump PROJECT | pwttool layout PROJECT PICTURELIST | pwttool sample OUT [YEAR] | "
      "pwttool render PROJECT PICTURELIST DATE WIDTHxHEIGHT OUT");
}

std::string FormatDouble(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// One element chunk: a known class loads itself; an unknown one is read for its stored ID, the last
// 16 bytes of its data sub-chunk.
std::string DescribeElement(TZirpStream& stream) {
  const std::string className = stream.ReadString();
  std::string bounds = "-";
  TGUID id{};
  if (TPageElement* element = CreatePageElement(className)) {
    TOwned<TPageElement> owned(element);
    element->LoadFromZirpStream(stream);
    if (const Ref<IElementBounds> b = ObjectAs<IElementBounds>(element)) {
      const TDoubleRect r = b->GetBounds();
      bounds = FormatDouble(r.Left) + " " + FormatDouble(r.Top) + " " + FormatDouble(r.Right) + " " + FormatDouble(r.Bottom);
    }
    id = element->ID();
  } else {
    TReadSubChunkScope data(stream);
    std::vector<std::uint8_t> rest;
    while (!stream.EndOfSubChunk()) rest.push_back(stream.ReadByte());
    if (rest.size() >= 16) std::memcpy(&id, rest.data() + rest.size() - 16, 16);
  }
  return "  element " + className + " " + bounds + " " + id.ToString();
}

void DumpPages(TZirpStream& stream, std::string& out) {
  ReadNestedStream(stream, [&](TZirpStream& pages) {
    for (std::int32_t i = 0; i < pages.Header().ChunkCount; ++i) {
      TZirpChunkHeader chunk;
      pages.BeginReadChunk(chunk);
      if (chunk.ID == kPageTemplateChunkID) {
        const std::string className = pages.ReadString();
        TPageTemplate* created = CreatePageTemplate(className);
        if (!created) {
          out += "page ? \"\" 0x0 " + className + "\n";
        } else {
          TOwned<TPageTemplate> page(created);
          {
            TReadSubChunkScope settings(pages);
            page->Properties()->LoadFromZirpStream(pages);
          }
          const TPageTemplateProperties& p = *page->Properties();
          out += "page " + std::to_string(p.ID) + " \"" + p.Caption + "\" " + std::to_string(p.Width) + "x" +
                 std::to_string(p.Height) + " " + className + "\n";
          TReadSubChunkScope elements(pages);
          ReadNestedStream(pages, [&](TZirpStream& list) {
            for (std::int32_t e = 0; e < list.Header().ChunkCount; ++e) {
              TZirpChunkHeader elementChunk;
              list.BeginReadChunk(elementChunk);
              if (elementChunk.ID == kPageElementChunkID) out += DescribeElement(list) + "\n";
              list.EndReadChunk();
            }
            return true;
          });
        }
      }
      pages.EndReadChunk();
    }
    return true;
  });
}

int Dump(const std::string& fileName) {
  std::string out;
  try {
    TMemoryStream memory;
    {
      TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      memory.CopyFrom(file, 0);
    }
    memory.SetPosition(0);
    TZirpStreamWinTypes z(&memory, zmRead);
    if (z.GetFormatType() != kPageTemplateProjectFormatType) return Fail(fileName + ": not a page-template project");
    std::vector<std::uint8_t> structure;
    for (std::int32_t i = 0; i < z.Header().ChunkCount; ++i) {
      TZirpChunkHeader chunk;
      z.BeginReadChunk(chunk);
      if (chunk.ID == kPageTemplateListChunkID) DumpPages(z, out);
      if (chunk.ID == kProjectStructureChunkID) {
        structure.resize(static_cast<std::size_t>(chunk.Size - kChunkHeaderSize));
        if (!structure.empty()) z.ReadBuffer(structure.data(), static_cast<std::int32_t>(structure.size()));
      }
      z.EndReadChunk();
    }
    out += "structure\n";
    if (!structure.empty())
      for (const auto& [depth, className] : ListStoredStructure(structure))
        out += std::string(2 * static_cast<std::size_t>(depth + 1), ' ') + className + "\n";
  } catch (const std::exception& e) {
    return Fail(fileName + ": " + e.what());
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

bool IsReadableFile(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(fileName, error);
}


// ---- sample

// Month names under which the sample's pages are listed (the page text itself comes from the
// project's month names through "%monatsname%").
constexpr const char* kMonthCaptions[12] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                            "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

TFont SampleFont(std::int32_t points, TColor color, TFontStyles style = 0) {
  TFont font;
  font.Name = "Arial";
  font.SetSize(points);
  font.Color = color;
  font.Style = style;
  return font;
}

// The picture of the picture list, filling the left part of the page, in a white frame on a shadow.
void AddSamplePicture(TPrintWizardPageTemplate& page) {
  auto* picture = New<TPrintPageElementPicture>();
  page.Elements().Add(picture);
  picture->SetBounds({0.04, 0.06, 0.60, 0.94});
  TPrintPageElementPictureProperties& s = picture->PrintPictureSettings();
  s.FromPictureList = true;
  s.TakesNextPicture = true;
  s.ShowPictureCaption = false;
  s.FitMode = kImageFitFill;
  const Ref<ITree> effects = s.ImageEffects.As<ITree>();
  if (!effects) throw Exception("no effect trees");
  auto* frame = New<TFXBorder>();
  effects->GetItems()->Add(Ref<ITreeItem>(static_cast<ITreeItem*>(frame)));
  frame->Settings()->Width = 0.4f;
  frame->Settings()->Color1 = 0xFFFFFFFF;
  auto* shadow = New<TFXShadow>();
  effects->GetItems()->Add(Ref<ITreeItem>(static_cast<ITreeItem*>(shadow)));
  shadow->Settings()->Distance = 0.3f;
  shadow->Settings()->Blur = 0.2f;
}

// "<month name> <year>" of the page's date, centred above the grid.
void AddSampleTitle(TPrintWizardPageTemplate& page) {
  auto* title = New<TPrintPageElementUserText>();
  page.Elements().Add(title);
  title->SetBounds({0.64, 0.06, 0.96, 0.20});
  title->TextSettings().Text = "%monatsname% %kalenderjahr%";
  TPageElementCustomImageProperties& s = title->ImageSettings();
  s.TextFont = SampleFont(36, 0x00503C28, fsBold);
  s.TextOutside = false;
  s.TextAlignment = 1;
  s.TextVerticalAlignment = 1;
}

// The month of the page, weeks from Monday, with the holidays and today's highlight.
void AddSampleGrid(TPrintWizardPageTemplate& page) {
  auto* grid = New<TPrintPageElementCalendarGrid>();
  page.Elements().Add(grid);
  grid->SetBounds({0.64, 0.24, 0.96, 0.94});
  TPrintPageElementCalendarGridProperties& s = grid->CalendarSettings();
  s.WeekStart = 1;
  s.RowCount = 6;
  s.ShowEvents = true;
  s.ShowEventColors = true;
  s.HighlightAllowed = true;
  // Drawn over the day's number and events, so it lets them show through.
  s.HighlightFillColor = 0x60FFC83C;
  s.HighlightFrameColor = 0xFFC0392B;
  s.SundayStyle.DayFont = SampleFont(16, 0x002B39C0);
  s.SundayStyle.UseDayFont = true;
}

// Every holiday of the German calendar that is computed for each year; "Heute" and the election day
// are left out, so that a page looks the same whatever the day it is drawn on.
Ref<TCalendarEventTree> MakeSampleHolidays() {
  Ref<TCalendarEventTree> tree = Make<TCalendarStaticEventTree>();
  const auto holidays = GetCalculatedHolidays();
  const std::vector<TClass> classes = GetCalculatedHolidayClasses();
  for (std::size_t i = 0; i < holidays.size() && i < classes.size(); ++i) {
    if (!holidays[i].SharesCalculatedStyle) continue;
    if (Ref<ITreeItem> item = CreateTreeItemPlugin(classes[i])) tree->AddEvent(item);
  }
  tree->AddMissingStyles();
  return tree;
}

TOwned<TPrintWizardPageTemplateProject> MakeSampleProject(int year) {
  TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
  TPrintWizardPageTemplateProjectProperties& settings = project->Settings();
  settings.Caption = "Beispielkalender " + std::to_string(year);
  for (TCalendarDate* date : {settings.StartDate.get(), settings.EndDate.get()}) {
    date->ClearFunction();
    date->Value->Kind = kCalendarValueDate;
  }
  settings.StartDate->Value->Date = EncodeCalendarDay(year, 1, 1);
  settings.EndDate->Value->Date = EncodeCalendarDay(year, 12, 31);
  settings.CalendarEventTrees.Trees.push_back(MakeSampleHolidays());
  project->IncludeEvents = true;
  for (int month = 0; month < 12; ++month) {
    TPrintWizardPageTemplate* page = month == 0 ? project->PrintPage(0) : New<TPrintWizardPageTemplate>();
    if (month > 0) {
      const std::int32_t id = project->Pages().GetNextID();
      project->Pages().Add(page);
      page->SetID(id);
    }
    page->Properties()->Caption = kMonthCaptions[month];
    page->SetPageWidth(29.7);
    page->SetPageHeight(21.0);
    page->Settings().BackgroundColor = 0xFFFFFFFF;
    AddSamplePicture(*page);
    AddSampleTitle(*page);
    AddSampleGrid(*page);
    Ref<ITreeItem> node = CreateStructureElement(TPageTemplateStructureElementPage::StaticClass()->ClassName());
    auto* pageNode = node ? dynamic_cast<TPageTemplateStructureElementPage*>(node->GetSelf()) : nullptr;
    if (!pageNode) throw Exception("no page node");
    pageNode->SetPageTemplateID(page->GetID());
    project->Structure().GetItems()->Add(node);
  }
  return project;
}

bool ParseInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// ---- rendering

int Layout(const std::string& projectName, const std::string& listName) {
  if (!IsReadableFile(projectName)) return Fail(projectName + ": no such file");
  if (!IsReadableFile(listName)) return Fail(listName + ": no such file");
  const TProgramModulesScope modules(TProgramModules::Pages);
  std::vector<std::string> lines;
  try {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    if (!project->LoadFromFileDefault(projectName)) return Fail(projectName + ": not a readable calendar project");
    TOwned<TSlideShow> pictures = MakeOwned<TSlideShow>();
    if (!(pictures->LoadFromFile(listName) & kShowReadDocument)) return Fail(listName + ": not a readable picture list");
    Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
    renderer->SetProject(project.get());
    renderer->ObjectTree = CreatePictureListTree(*pictures);
    TOwned<TRenderPageTemplateList> list = renderer->Execute();
    lines = FormatPageLayout(*list);
    project->ObjectTree = nullptr;
  } catch (const std::exception& e) {
    return Fail(projectName + ": " + e.what());
  }
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

int Sample(const std::string& fileName, const std::optional<std::string>& yearText) {
  int year = DecodeCalendarDay(TodayDate()).Year;
  if (yearText && (!ParseInt(*yearText, year) || year < 1 || year > 9998))
    return Fail(*yearText + ": not a year from 1 to 9998");
  const TProgramModulesScope modules(TProgramModules::Pages);
  try {
    TOwned<TPrintWizardPageTemplateProject> project = MakeSampleProject(year);
    if (!project->SaveToFileDefault(fileName)) return Fail(fileName + ": cannot be written");
  } catch (const std::exception& e) {
    return Fail(fileName + ": " + e.what());
  }
  return 0;
}

bool ParseSize(std::string_view text, int& width, int& height) {
  const std::size_t x = text.find_first_of("xX");
  return x != std::string_view::npos && ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) &&
         width >= 1 && height >= 1 && width <= TBitmap32::kMaxSide && height <= TBitmap32::kMaxSide;
}

// The page of Pages whose span holds Date, as the wallpaper changer finds it; -1 when none.
std::int32_t FindSamplePage(const TPrintWizardPageTemplateProject& project, const TRenderPageTemplateList& pages,
                            TDateTime date) {
  std::vector<std::optional<TDateTime>> dates;
  for (int i = 0; i < pages.GetCount(); ++i) {
    const auto* page = dynamic_cast<const TCalendarRenderPageTemplateListItem*>(pages.Item(i));
    dates.push_back(page ? std::optional<TDateTime>(page->Date) : std::nullopt);
  }
  return FindPageForDate(dates, project.Settings().EndDate->GetDate(nullptr), date);
}

int Render(const std::string& projectName, const std::string& listName, const std::string& dateText,
           const std::string& sizeText, const std::string& outName) {
  TDateTime date = 0;
  if (!ParseIsoDate(dateText, date)) return Fail(dateText + ": not a date of the form YYYY-MM-DD");
  int width = 0, height = 0;
  if (!ParseSize(sizeText, width, height))
    return Fail(sizeText + ": not a size WIDTHxHEIGHT with sides from 1 to " + std::to_string(TBitmap32::kMaxSide));
  const std::string extension = PictureExtensionOf(outName);
  if (extension != "bmp" && extension != "png") return Fail(outName + ": the output must be a .bmp or .png file");
  if (!IsReadableFile(projectName)) return Fail(projectName + ": no such file");
  if (!IsReadableFile(listName)) return Fail(listName + ": no such file");
  const TProgramModulesScope modules(TProgramModules::Pages);
  try {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    if (!project->LoadFromFileDefault(projectName)) return Fail(projectName + ": not a readable calendar project");
    TOwned<TSlideShow> pictures = MakeOwned<TSlideShow>();
    if (!(pictures->LoadFromFile(listName) & kShowReadDocument)) return Fail(listName + ": not a readable picture list");
    TOwned<TPrintWizardPictureEngineProperties> settings(New<TPrintWizardPictureEngineProperties>());
    const Ref<TPrintWizardPictureEngine> engine = Make<TPrintWizardPictureEngine>();
    engine->SetProperties(settings.get());
    engine->Project = project.get();
    engine->ObjectTree = CreatePictureListTree(*pictures);
    struct TDetach {
      TPrintWizardPageTemplateProject& Project;
      ~TDetach() { Project.ObjectTree = nullptr; }
    } const detach{*project};
    TOwned<TRenderPageTemplateList> pages = engine->BuildPageList();
    const std::int32_t index = pages ? FindSamplePage(*project, *pages, date) : -1;
    if (index < 0) return Fail(projectName + ": no page for " + dateText);
    settings->Width = width;
    settings->Height = height;
    settings->Unit = muPixels;
    settings->Resolution = 96;
    project->Settings().CalendarEventTrees.RefreshAll();
    SetPageDate(*pages->Item(index), date);
    Ref<IBitmap32> bitmap;
    engine->RenderToBitmap(*pages->Item(index), bitmap);
    if (!bitmap || bitmap->GetWidth() != width || bitmap->GetHeight() != height)
      return Fail(projectName + ": the page could not be drawn");
    try {
      TGraphicPtr graphic = CreateGraphicByExtension(outName);
      graphic->SaveToFile(outName, {bitmap->GetBits(), bitmap->GetWidth(), bitmap->GetHeight()});
    } catch (const std::exception& e) {
      return Fail(outName + ": " + e.what());
    }
  } catch (const std::exception& e) {
    return Fail(projectName + ": " + e.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  if (args.size() == 3 && args[0] == "layout") return Layout(args[1], args[2]);
  if ((args.size() == 2 || args.size() == 3) && args[0] == "sample")
    return Sample(args[1], args.size() == 3 ? std::optional<std::string>(args[2]) : std::nullopt);
  if (args.size() == 6 && args[0] == "render") return Render(args[1], args[2], args[3], args[4], args[5]);
  return Usage();
}
