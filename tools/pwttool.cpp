// pwttool: shows what a page-template project file holds.
//
//   pwttool dump PROJECT    the pages with their elements, then the structure tree, one line each:
//                             page ID "CAPTION" WIDTHxHEIGHT CLASS
//                               element CLASS LEFT TOP RIGHT BOTTOM {ID}   (bounds "-" when the
//                                                                           class has none)
//                             structure
//                               CLASS                                      (two blanks per level)
//                           then, when the project has user variables, one line each in list order:
//                             variables
//                               CLASS "NAME" "CAPTION" CONTENT
//                           CONTENT: a string's or a text's content in quotes, a date as YYYY-MM-DD,
//                           a calendar date as "kind K VALUE function CLASS" (VALUE a date, a
//                           number or a placeholder text in quotes by the kind; CLASS "-" for none).
//                           In the quoted texts a backslash is written "\\", a double quote "\"" and
//                           a control character "\xNN": a text's line breaks (CR LF) are "\x0D\x0A",
//                           and each variable stays on its line
//
//   pwttool edit PROJECT    opens a window listing the project's user variables, each in its own
//                           editor (a calendar date in the calendar date frame); OK saves the project
//                           (through a temporary file), Cancel leaves it as it is. Dates are typed
//                           as the language chosen for the program writes them; a text that is no
//                           date is said under its field and OK refuses it. Needs a display.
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
//                           and year on one line (made smaller where a long name would not fit its
//                           box), a row of weekday names and the month's calendar grid with
//                           today's highlight and the days a German wall calendar marks: the public
//                           holidays in the holiday colour, the other feasts and days by name only.
//                           OUT is written to a temporary file and renamed.
//
//   pwttool events [--language LANGUAGE] PROJECT YEAR
//                           every day of YEAR (1 to 9999) on which the project's event trees have
//                           events, one line per event: "YYYY-MM-DD<TAB>text", days in order, on one
//                           day the trees in list order and each tree's events in tree order
//
//   pwttool render [--texts] [--language LANGUAGE] [--ics FILE]... [--store] PROJECT PICTURELIST DATE[,DATE...] WIDTHxHEIGHT OUT
//                           renders the page whose date span holds DATE (YYYY-MM-DD; the later page
//                           where two share the day) at WIDTH x HEIGHT pixels as the wallpaper does,
//                           with DATE as today (the calendar grid's highlight), and writes it to OUT,
//                           a .bmp or .png file, through a temporary file. Several dates, separated
//                           by commas, are drawn in one run over one layout of the project: the page
//                           of each goes to OUT with "-YYYY-MM-DD" before its extension
//                           (page.png: page-2027-01-15.png, ...). With --texts it prints the text
//                           each text element of a page shows, its variables resolved, one line each
//                           in the page's element order: "text TEXT"
//                           The page shows the user's own calendars as the desktop program's
//                           wallpaper does (a project's own dynamic event tree stands for them, and
//                           its messages keep going to stderr as "Kalender: ..."): the sources the
//                           program's settings hold, or every calendar and address book of the
//                           desktop's store. A store that cannot be read leaves its events out
//                           without a word. Named sources take their place: each --ics
//                           FILE an iCalendar file, --store the store's calendars and address
//                           books; then every source that cannot be read whole is named on stderr
//                           (a line each, "pwttool: calendars: REASON"), the page drawn all the same.
//
//   pwttool render --pages all|N|N-M [--prefix PREFIX] [--language LANGUAGE] [--ics FILE]... [--store]
//                  PROJECT PICTURELIST WIDTHxHEIGHT FOLDER
//                           writes the pages N to M of the layout (numbered as layout lists them; all:
//                           every page) at WIDTH x HEIGHT pixels into FOLDER (made when missing) as
//                           PNG files, each through a temporary file: PREFIX ("Bild" without it), the
//                           page number with zeros in front up to five digits, ".png" (Bild00001.png,
//                           Bild00012.png). Calendar grids keep their own highlight. Each file's name is
//                           printed as it is written; one that was there is named on stderr with the
//                           message that it is replaced. A range beyond the layout writes nothing; a
//                           page that cannot be written ends the run with its message
//
//   --language LANGUAGE     (render and events) the project's texts in LANGUAGE (en, de or the
//                           three-letter suffix, ENU, DEU) as the desktop program shows the calendar
//                           in that language: the project's section of its language file beside it
//                           (PROJECT.ENU) over its own texts (month and weekday names, page names,
//                           texts, holidays); a language without that file is refused
//
//   pwttool defaults OUT    writes the desktop program's default settings file (its package carries
//                           it as "Plenwick.cfg"): the program's settings list holding the refresh
//                           settings with their defaults; OUT is written to a temporary file and
//                           renamed
//
// A picture list with an object record that gives no object (damaged, or of a class this program does
// not know) is refused like a damaged one, the object's place named: its pages would show the wrong
// pictures. Pictures stored relative to the picture list are found beside it. render says on stderr which
// pictures of the page were not found (one line), and names each picture that was found but could
// not be drawn with the reason (a line each: "pwttool: FILE: picture not drawn: REASON", such as a
// picture too large for the box it is shown in); the page is drawn all the same, with placeholders,
// and the exit status stays 0.
// A project whose header disagrees with the file (no chunks, another size), whose page or element lists are cut short
// or count fewer items than they hold, or that holds bytes its chunks do not account for is refused. So is one with a
// page, element or structure node of an unknown class or data that cannot be read, and one whose readers skipped a
// settings object, date function or event tree of an unknown class or a page node whose page is gone: every verb alike,
// "not a readable calendar project: " and the reason (which part, and why; of several skipped parts the first, and how many).
// Stored names and captions reach the listings with their control characters escaped ("\xNN"). Exit status 0
// on success, 1 with a one-line message on stderr, "pwttool: FILE: what is wrong", otherwise. The messages,
// the texts of the layers below in them and the window of edit come in the language chosen for the desktop
// program. --help prints the verbs on stdout.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pwt/PageFiles.h"
#include "pwt/SampleProject.h"
#include "ToolText.h"
#include "WindowVerbs.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "desktop/ProgramModules.h"
#include "desktop/TemplateLanguageTools.h"
#include "imaging/bitmap/Bitmap32.h"
#include "imaging/bitmap/MultiThreadImp.h"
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
#include "platform/LargeBlocks.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/ObjectTextVariables.h"
#include "slideshow/PicSlideShowObject.h"
#include "framework/OwnerTools.h"
#include "pages/CalendarEventTree.h"
#include "pages/CalendarStructureEvents.h"
#include "pages/PageLayoutTools.h"
#include "pages/PictureListTree.h"
#include "pages/CalendarPageRender.h"
#include "pages/VirtualProjectRenderer.h"
#include "pages/WexoPageElementCustomText.h"
#include "desktop/CalendarSourcesEdit.h"
#include "desktop/TessalyProperties.h"
#include "pages/CalendarDynamicEventTree.h"
#include "platform/CalendarStore.h"
#include "persistence/PropertiesList.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/VisibleSlideShowObject.h"
#include "pages/ElementBoundsInt.h"
#include "pages/PageTemplateProject.h"
#include "pages/PageTemplateVariablesEdit.h"
#if defined(OST_WINDOW_VERBS)
#include "pages/ui/PageTemplateVariablesWindow.h"
#endif
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"

namespace {

using namespace ost;

int Fail(const std::string& message) { return tools::FailLine("pwttool", message); }

// Loads the picture list at Name, whose relative picture names are found beside it; a list that lost
// an object is no list: Problem says why.
bool LoadPictureList(TSlideShow& pictures, const std::string& name, std::string& problem) {
  pictures.SetFileName(std::filesystem::absolute(name).lexically_normal().generic_string());
  problem = pictures.WholeDocumentProblem(pictures.LoadFromFile(name));
  if (!problem.empty()) problem = "not a readable picture list: " + problem;
  return problem.empty();
}

// Why a load of the calendar project that answered Loaded gave less than the whole project; empty when whole.
std::string ProjectProblem(const TPageTemplateProject& project, bool loaded) {
  const std::string why = project.WholeDocumentProblem(loaded);
  return loaded && why.empty() ? why : why.empty() ? "not a readable calendar project" : "not a readable calendar project: " + why;
}

int Usage() {
  return Fail(
      "usage: pwttool dump PROJECT | pwttool edit PROJECT | pwttool layout PROJECT PICTURELIST | pwttool sample OUT [YEAR] | "
      "pwttool render [--texts] [--language LANGUAGE] [--ics FILE]... [--store] PROJECT PICTURELIST DATE[,DATE...] "
      "WIDTHxHEIGHT OUT | pwttool render --pages all|N|N-M [--prefix PREFIX] [--language LANGUAGE] [--ics FILE]... "
      "[--store] PROJECT PICTURELIST WIDTHxHEIGHT FOLDER | "
      "pwttool defaults OUT");
}

constexpr const char* kHelp =
    "usage: pwttool VERB ARGUMENTS...\n"
    "Shows, edits and draws page-template projects (.pwt).\n"
    "\n"
    "  dump PROJECT       the pages with their elements, the structure tree, then the user variables,\n"
    "                     one line each: CLASS \"NAME\" \"CAPTION\" CONTENT (a text in quotes, a date as\n"
    "                     YYYY-MM-DD, a calendar date as \"kind K VALUE function CLASS\"). In quoted texts\n"
    "                     a backslash is written \\\\, a double quote \\\" and a control character \\xNN,\n"
    "                     so a line break (CR LF) in a text is \\x0D\\x0A and every variable keeps to\n"
    "                     its line\n"
    "  edit PROJECT       a window with the project's user variables in their editors; OK saves the\n"
    "                     project, Cancel leaves it. Dates are typed as the user's language writes\n"
    "                     them (20.07.2028 in German, 07/20/2028 in English). Needs a display\n"
    "  layout PROJECT PICTURELIST\n"
    "                     the dated pages laid out over the picture list, one line each\n"
    "  sample OUT [YEAR]  writes the sample calendar project of YEAR (this year without it)\n"
    "  events [--language LANGUAGE] PROJECT YEAR\n"
    "                     the days of YEAR with events of the project's event trees\n"
    "  render [--texts] [--language LANGUAGE] [--ics FILE]... [--store] PROJECT PICTURELIST\n"
    "         DATE[,DATE...] WIDTHxHEIGHT OUT\n"
    "                     draws the page of each DATE (YYYY-MM-DD) as the wallpaper shows it into OUT\n"
    "                     (.bmp or .png)\n"
    "  render --pages all|N|N-M [--prefix PREFIX] [--ics FILE]... [--store] PROJECT PICTURELIST\n"
    "         WIDTHxHEIGHT FOLDER\n"
    "                     writes the pages N to M (all: every page) as PNG files PREFIX + five-digit\n"
    "                     page number into FOLDER (Bild00001.png, ...)\n"
    "  --language LANGUAGE\n"
    "                     (events and render) the project's texts in LANGUAGE (en, de, ENU, DEU) from\n"
    "                     its language file beside it (PROJECT.ENU); a language without one is refused\n"
    "  defaults OUT       writes the desktop program's default settings file\n"
    "  --help             this text\n"
    "\n"
    "Exit status 0 on success, 1 with one line on standard error naming the file and what is wrong.\n"
    "The window of edit and the reasons the program gives (why a file cannot be read) come in the\n"
    "language chosen for the desktop program.\n";

std::string FormatDouble(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The pages of the project with their elements, one line each.
void DumpPages(const TPageTemplateProject& project, std::string& out) {
  for (int i = 0; i < project.Pages().GetCount(); ++i) {
    TPageTemplate* page = project.Pages().Page(i);
    const TPageTemplateProperties& p = *page->Properties();
    out += "page " + std::to_string(p.ID) + " \"" + p.Caption + "\" " + std::to_string(p.Width) + "x" +
           std::to_string(p.Height) + " " + page->ClassName() + "\n";
    for (int e = 0; e < page->Elements().GetCount(); ++e) {
      TPageElement* element = page->Elements().Element(e);
      std::string bounds = "-";
      if (const Ref<IElementBounds> b = ObjectAs<IElementBounds>(element)) {
        const TDoubleRect r = b->GetBounds();
        bounds = FormatDouble(r.Left) + " " + FormatDouble(r.Top) + " " + FormatDouble(r.Right) + " " + FormatDouble(r.Bottom);
      }
      out += "  element " + element->ClassName() + " " + bounds + " " + element->ID().ToString() + "\n";
    }
  }
}

// The structure's nodes in pre-order, two blanks more per level.
void DumpStructure(const Ref<ITreeItemList>& items, std::size_t depth, std::string& out) {
  for (int i = 0; items && i < items->GetCount(); ++i) {
    const Ref<ITreeItem> item = items->GetItem(i);
    out += std::string(2 * depth, ' ') + item->GetSelf()->ClassName() + "\n";
    if (item->HasChildren()) DumpStructure(item->GetChildList(), depth + 1, out);
  }
}

// A calendar date as "kind K VALUE function CLASS".
std::string DescribeCalendarDate(const TCalendarDate& date) {
  const TCalendarValue& value = *date.Value;
  std::string text = "kind " + std::to_string(value.Kind) + " ";
  switch (value.Kind) {
    case kCalendarValueDate: text += FormatIsoDate(value.Date); break;
    case kCalendarValueDays: text += std::to_string(value.Days); break;
    case kCalendarValueWeeks: text += std::to_string(value.Weeks); break;
    case kCalendarValueMonths: text += std::to_string(value.Months); break;
    case kCalendarValueYears: text += std::to_string(value.Years); break;
    case kCalendarValueDateVariable: text += "\"" + tools::QuotedText(value.DateVariable) + "\""; break;
    case kCalendarValueDayVariable: text += "\"" + tools::QuotedText(value.DayVariable) + "\""; break;
    case kCalendarValueWeekVariable: text += "\"" + tools::QuotedText(value.WeekVariable) + "\""; break;
    case kCalendarValueMonthVariable: text += "\"" + tools::QuotedText(value.MonthVariable) + "\""; break;
    case kCalendarValueYearVariable: text += "\"" + tools::QuotedText(value.YearVariable) + "\""; break;
    default: text += "-"; break;
  }
  return text + " function " + (date.Function ? std::string(date.Function->ClassName()) : std::string("-"));
}

// The project's user variables, one line each, after the line "variables"; nothing without any.
void DumpVariables(const TPageTemplateVariableProperties& variables, std::string& out) {
  if (variables.GetCount() == 0) return;
  out += "variables\n";
  for (int i = 0; i < variables.GetCount(); ++i) {
    const TPageTemplateVariable& variable = *variables.Variables->Variable(i);
    std::string content;
    if (const auto* calendar = dynamic_cast<const TPageTemplateCalendarDateVariable*>(&variable)) {
      content = DescribeCalendarDate(*calendar->CalendarDate);
    } else {
      variable.GetContent(content);
      // A text's line breaks are escaped with its other control characters: one variable, one line.
      if (!dynamic_cast<const TPageTemplateDateVariable*>(&variable)) content = "\"" + tools::QuotedText(content) + "\"";
    }
    out += "  " + std::string(variable.ClassName()) + " \"" + tools::QuotedText(variable.Name) + "\" \"" +
           tools::QuotedText(variable.Caption) + "\" " + content + "\n";
  }
}

bool IsReadableFile(const std::string& fileName);

int Dump(const std::string& fileName) {
  if (!IsReadableFile(fileName)) return Fail(fileName + ": no such file");
  // The element classes, so that elements read themselves and show their bounds.
  const TProgramModulesScope modules(TProgramModules::Pages);
  std::string out;
  try {
    TMemoryStream memory;
    {
      TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      memory.CopyFrom(file, 0);
    }
    memory.SetPosition(0);
    // Only a whole project is listed, as the other verbs and the program take it, and what is not is
    // refused with their words; its stored element IDs are listed as they are.
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    project->UniqueElementIDs = false;
    if (auto why = ProjectProblem(*project, project->LoadFromStreamDefault(memory)); !why.empty()) return Fail(fileName + ": " + why);
    DumpPages(*project, out);
    out += "structure\n";
    DumpStructure(project->Structure().GetItems(), 1, out);
    DumpVariables(*project->Settings().Variables, out);
  } catch (const std::exception& e) {
    return Fail(fileName + ": " + e.what());
  }
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    tools::PrintLine(std::string_view(out).substr(start, end - start));
    start = end + 1;
  }
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the listing");
}

bool IsReadableFile(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(fileName, error);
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
    if (auto why = ProjectProblem(*project, project->LoadFromFileDefault(projectName)); !why.empty()) return Fail(projectName + ": " + why);
    TOwned<TSlideShow> pictures = MakeOwned<TSlideShow>();
    if (std::string problem; !LoadPictureList(*pictures, listName, problem)) return Fail(listName + ": " + problem);
    Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
    renderer->SetProject(project.get());
    renderer->ObjectTree = CreatePictureListTree(*pictures);
    TOwned<TRenderPageTemplateList> list = renderer->Execute();
    lines = FormatPageLayout(*list);
    project->ObjectTree = nullptr;
  } catch (const std::exception& e) {
    return Fail(projectName + ": " + e.what());
  }
  // Tab-separated fields, each escaped.
  for (const std::string& line : lines) {
    std::string shown;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); ; tab = line.find('\t', start)) {
      shown += tools::Printable(std::string_view(line).substr(start, tab - start));
      if (tab == std::string::npos) break;
      shown += '\t';
      start = tab + 1;
    }
    std::printf("%s\n", shown.c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the listing");
}

int Sample(const std::string& fileName, const std::optional<std::string>& yearText) {
  int year = DecodeCalendarDay(TodayDate()).Year;
  if (yearText && (!ParseInt(*yearText, year) || year < 1 || year > 9998))
    return Fail(*yearText + ": not a year from 1 to 9998");
  const TProgramModulesScope modules(TProgramModules::Pages);
  try {
    TOwned<TPrintWizardPageTemplateProject> project = tools::MakeSampleProject(year);
    if (!project->SaveToFileDefault(fileName)) return Fail(tools::WithReason(fileName + ": cannot be written", project->SaveError));
  } catch (const std::exception& e) {
    return Fail(fileName + ": " + e.what());
  }
  return 0;
}

// Puts the project's texts in the language --language names (nothing without one): its section of
// the project's language file beside it. Empty when done, else what is wrong.
std::string TranslateProject(TPrintWizardPageTemplateProject& project, const std::string& projectName,
                             const std::string& language) {
  if (language.empty()) return {};
  const std::int32_t id = NamedLanguageID(language);
  if (id == 0) return language + ": not a language";
  const TTemplateTexts texts(project, projectName);
  if (!texts.Apply(project, id)) return texts.LanguageFileName(id) + ": no language file of the project";
  return {};
}

int Events(const std::string& projectName, const std::string& yearText, const std::string& language) {
  int year = 0;
  if (yearText.empty() || yearText.size() > 4 || !ParseInt(yearText, year) || year < 1)
    return Fail(yearText + ": not a year from 1 to 9999");
  if (!IsReadableFile(projectName)) return Fail(projectName + ": no such file");
  const TProgramModulesScope modules(TProgramModules::Pages);
  std::string out;
  try {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    if (auto why = ProjectProblem(*project, project->LoadFromFileDefault(projectName)); !why.empty()) return Fail(projectName + ": " + why);
    if (const std::string problem = TranslateProject(*project, projectName, language); !problem.empty())
      return Fail(problem);
    // As before a rendering: trees that read their events from elsewhere read them now.
    TCalendarEventTreeList& trees = project->Settings().CalendarEventTrees;
    trees.RefreshAll();
    const TDateTime last = EncodeCalendarDay(year, 12, 31);
    for (TDateTime day = EncodeCalendarDay(year, 1, 1); day <= last; day += 1)
      for (const Ref<TCalendarEventTree>& tree : trees.Trees)
        for (TCalendarEventItem* event : tree->Events()) {
          if (!event->OccursOn(day)) continue;
          std::string text;
          event->GetDisplayText(text, day);
          out += FormatIsoDate(day) + "\t" + text + "\n";
        }
  } catch (const std::exception& e) {
    return Fail(projectName + ": " + e.what());
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return Fail("cannot write the output");
  return 0;
}

// Pages are written as pictures: no side larger than the picture readers take back.
constexpr int kMaxOutputSide = std::min(TBitmap32::kMaxSide, kMaxPictureSide);

bool ParseSize(std::string_view text, int& width, int& height) {
  const std::size_t x = text.find_first_of("xX");
  return x != std::string_view::npos && ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) &&
         width >= 1 && height >= 1 && width <= kMaxOutputSide && height <= kMaxOutputSide;
}

// The texts the text elements of a page show, resolved as the render resolves them.
void PrintPageTexts(TRenderPageTemplateListItem& item, TDateTime date) {
  TRenderContext context;
  context.Today = date;
  context.Resolution = 96;  // as the calendar page is drawn
  const TOwned<TPageTemplate> page = item.CreatePage(context);
  if (!page) return;
  for (int i = 0; i < page->Elements().GetCount(); ++i) {
    auto* text = dynamic_cast<TWexoPageElementCustomText*>(page->Elements().Element(i));
    if (!text) continue;
    text->RenderMode = context.Mode;
    if (const std::string shown = text->GetDisplayText(); !shown.empty()) tools::PrintLine("text " + shown);
  }
}

// OUT for the page of one of several dates: "-YYYY-MM-DD" before the extension.
std::string DatedOutName(const std::string& outName, const std::string& dateText) {
  const std::size_t slash = outName.find_last_of('/');
  const std::size_t dot = outName.rfind('.');
  const std::size_t at = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : outName.size();
  return outName.substr(0, at) + "-" + dateText + outName.substr(at);
}

// How many of the pages of several dates are drawn at once. A page's picture decodes on one
// processor while the page's other work is split over the rest, so a machine with more processors
// than two pages keep busy draws more pages at once: one fewer than its processors, at most as many
// as pictures may decode at once. Only while the pages in the making, some four bitmaps of the
// page's size each, and the page being written stay within 256 MB: large pages spend their time in
// the writing, which more pages at once do not shorten. Never fewer than two.
std::size_t PagesDrawnAtOnce(std::size_t pages, int width, int height) {
  constexpr std::uint64_t kBudget = std::uint64_t{256} << 20;
  const std::uint64_t pageBytes = std::uint64_t(width) * std::uint64_t(height) * 4;
  std::uint64_t atOnce = std::clamp<std::uint64_t>(std::max(GetProcessorCount() - 1, 0), 2, kMaxPictureDecodeSlots);
  while (atOnce > 2 && (atOnce + 1) * 4 * pageBytes > kBudget) --atOnce;
  return std::min<std::size_t>(atOnce, std::max<std::size_t>(pages, 1));
}

// The calendar sources named on render's command line.
struct TNamedCalendars {
  std::vector<std::string> Files;  // --ics
  bool Store = false;              // --store
  bool Named() const { return Store || !Files.empty(); }
};

// A store without folders: named sources without --store read none of the desktop's.
class TNoFoldersStore : public ICalendarStore {
 public:
  std::vector<TCalendarStoreFolder> Folders() override { return {}; }
  std::string ReadCalendar(const TCalendarStoreFolder&) override { return {}; }
  std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder&) override { return {}; }
};

// Joins the user's calendars to the project's events as the desktop program does (a project's own
// dynamic tree stands for them), reading the years from the year before the first date to the year
// after the last. Answers the tree that reads them.
Ref<TCalendarDynamicEventTree> AddRenderCalendars(TPrintWizardPageTemplateProject& project, const TNamedCalendars& named,
                                                  int firstYear, int lastYear) {
  TOwned<TCalendarDynamicEventTreeProperties> sources = MakeOwned<TCalendarDynamicEventTreeProperties>();
  if (named.Named()) {
    sources->CalendarFiles = named.Files;
    if (!named.Store) SetCalendarStoreFactory([] { return std::make_unique<TNoFoldersStore>(); });
  } else {
    LoadStoredCalendarSources(*sources);
  }
  TCalendarEventTreeList& trees = project.Settings().CalendarEventTrees;
  const std::size_t before = trees.Trees.size();
  Ref<TCalendarDynamicEventTree> tree = AddUserCalendars(trees, *sources);
  // A project's own dynamic tree keeps its sources, its years and its log, unless sources were named.
  if (trees.Trees.size() == before && !named.Named()) return tree;
  // Named sources' messages are said by the caller, one line each; the user's own calendars read
  // from the settings stay quiet (a desktop without the store is no fault of the page).
  SetCalendarImportLog([](const std::string&) {});
  tree->DynamicProperties->Assign(sources.get());
  tree->FirstYear = firstYear - 1;
  tree->LastYear = lastYear + 1;
  return tree;
}

// With PageFiles, OUT is the folder the pages go to (DatesText is not read).
int Render(const std::string& projectName, const std::string& listName, const std::string& datesText,
           const std::string& sizeText, const std::string& outName, bool texts, const std::string& language,
           const TNamedCalendars& calendars, const tools::TPageFiles* pageFiles) {
  struct TPage {
    std::string DateText;
    TDateTime Date = 0;
    std::string OutName;
  };
  std::vector<TPage> pages;
  for (std::size_t start = 0; !pageFiles;) {
    const std::size_t comma = datesText.find(',', start);
    TPage page;
    page.DateText = datesText.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!ParseIsoDate(page.DateText, page.Date))
      return Fail((page.DateText.empty() ? datesText : page.DateText) + ": not a date of the form YYYY-MM-DD");
    pages.push_back(page);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  for (TPage& page : pages) page.OutName = pages.size() == 1 ? outName : DatedOutName(outName, page.DateText);
  int width = 0, height = 0;
  if (!ParseSize(sizeText, width, height))
    return Fail(sizeText + ": not a size WIDTHxHEIGHT with sides from 1 to " + std::to_string(kMaxOutputSide));
  const std::string extension = PictureExtensionOf(outName);
  if (!pageFiles && extension != "bmp" && extension != "png")
    return Fail(outName + ": the output must be a .bmp or .png file");
  if (!IsReadableFile(projectName)) return Fail(projectName + ": no such file");
  if (!IsReadableFile(listName)) return Fail(listName + ": no such file");
  for (const std::string& file : calendars.Files)
    if (!IsReadableFile(file)) return Fail(file + ": no such file");
  const TProgramModulesScope modules(TProgramModules::Pages);
  try {
    // The project loaded and laid out over the picture list once; every date's page is drawn from
    // that layout, a few pages at once when there are several dates (pages of one project may be drawn
    // on several threads: pages/CalendarPageRender.h).
    struct TLaidOut {
      TOwned<TPrintWizardPageTemplateProject> Project = MakeOwned<TPrintWizardPageTemplateProject>();
      TOwned<TSlideShow> Pictures = MakeOwned<TSlideShow>();
      Ref<TCalendarDynamicEventTree> UserCalendars;
      Ref<TSlideShowVirtualProjectRenderer> Renderer;
      TOwned<TRenderPageTemplateList> Layout;
      // The layout goes before the project lets go of the pictures' tree.
      ~TLaidOut() {
        Layout.reset();
        Project->ObjectTree = nullptr;
      }
    };
    TLaidOut laidOut;
    if (auto why = ProjectProblem(*laidOut.Project, laidOut.Project->LoadFromFileDefault(projectName)); !why.empty())
      return Fail(projectName + ": " + why);
    if (const std::string problem = TranslateProject(*laidOut.Project, projectName, language); !problem.empty())
      return Fail(problem);
    // The calendars are read for the years of the dates, or for those of the project's range.
    const TPrintWizardPageTemplateProjectProperties& range = laidOut.Project->Settings();
    TDateTime first = range.StartDate->GetDate(nullptr), last = range.EndDate->GetDate(nullptr);
    if (!pages.empty()) {
      const auto [earliest, latest] = std::minmax_element(
          pages.begin(), pages.end(), [](const TPage& a, const TPage& b) { return a.Date < b.Date; });
      first = earliest->Date;
      last = latest->Date;
    }
    laidOut.UserCalendars =
        AddRenderCalendars(*laidOut.Project, calendars, DecodeCalendarDay(first).Year, DecodeCalendarDay(last).Year);
    if (std::string problem; !LoadPictureList(*laidOut.Pictures, listName, problem))
      return Fail(listName + ": " + problem);
    laidOut.Renderer = CreateCalendarProjectRenderer();
    laidOut.Renderer->SetProject(laidOut.Project.get());
    laidOut.Renderer->ObjectTree = CreatePictureListTree(*laidOut.Pictures);
    laidOut.Layout = laidOut.Renderer->Execute();
    laidOut.Project->Settings().CalendarEventTrees.RefreshAll();
    const TPrintWizardPageTemplateProject& project = *laidOut.Project;
    TRenderPageTemplateList& layout = *laidOut.Layout;
    // A page written over one of the run's own files (the project, the list, a calendar, a picture of
    // the list) would destroy it.
    std::vector<std::string> inputs{projectName, listName};
    inputs.insert(inputs.end(), calendars.Files.begin(), calendars.Files.end());
    const Ref<IStringList> used = laidOut.Pictures->GetUsedFiles();
    for (int i = 0; used && i < used->GetCount(); ++i)
      if (std::string full; laidOut.Pictures->FindFile(used->Get(i), full)) inputs.push_back(full);
    for (const TPage& page : pages)
      for (const std::string& input : inputs)
        if (SameFile(page.OutName, input)) return Fail(page.OutName + ": it is one of the input files");
    if (calendars.Named())
      for (const std::string& message : laidOut.UserCalendars->Messages) tools::FailLine("pwttool", "calendars: " + message);
    if (pageFiles)
      return tools::WritePageFiles(layout, *pageFiles, width, height, outName, projectName, listName, inputs);
    // Every date must have its page before any is written: a run that fails writes nothing.
    for (const TPage& page : pages)
      if (FindPageForDate(project, layout, page.Date) < 0) return Fail(projectName + ": no page for " + page.DateText);
    // Each page is drawn on a thread of its own, a few at a time (PagesDrawnAtOnce): once a page is
    // drawn the next one waiting starts, before the drawn page is written, so that as many pages are
    // drawn also while a file is written and flushed to the disk. One page more than that is in the
    // making at most. With several pages, freed canvases are kept for the next pages, which ask for
    // the same sizes; one page keeps none, so that its peak stays that of its own canvases.
    const std::size_t atOnce = PagesDrawnAtOnce(pages.size(), width, height);
    std::optional<TLargeBlockReuseScope> reuse;
    if (pages.size() > 1) reuse.emplace();
    // The pages being drawn decode their pictures at the same time.
    std::optional<TPictureDecodeSlotsScope> decodes;
    if (pages.size() > 1) decodes.emplace(static_cast<int>(atOnce));
    std::atomic<bool> cancel{false};
    std::vector<std::future<TCalendarPageRender>> drawn(pages.size());
    auto startPage = [&](std::size_t n) {
      if (n < pages.size())
        drawn[n] = std::async(std::launch::async, [&, n] {
          // Pages drawn at once keep as many processors busy: where there are no more than that,
          // splitting a page's operations over workers only makes the threads take turns.
          RunOperationsInThisThread(pages.size() > 1 && static_cast<std::size_t>(GetProcessorCount()) <= atOnce);
          return RenderCalendarPageForDate(project, layout, pages[n].Date, width, height, &cancel);
        });
    };
    // A run that stops early cancels the page still drawn and waits for it before the layout goes.
    struct TStopDrawing {
      std::atomic<bool>& Cancel;
      std::vector<std::future<TCalendarPageRender>>& Drawn;
      ~TStopDrawing() {
        Cancel.store(true);
        for (std::future<TCalendarPageRender>& page : Drawn)
          if (page.valid()) page.wait();
      }
    } const stopDrawing{cancel, drawn};
    for (std::size_t n = 0; n < atOnce; ++n) startPage(n);
    for (std::size_t n = 0; n < pages.size(); ++n) {
      const TPage& page = pages[n];
      TCalendarPageRender render;
      try {
        render = drawn[n].get();
      } catch (const EBitmapException& e) {
        // The page's bitmap is as large as asked for: the size is at fault, not the project.
        return Fail(sizeText + ": " + e.what());
      }
      startPage(n + atOnce);
      if (render.PageIndex < 0) return Fail(projectName + ": no page for " + page.DateText);
      const Ref<IBitmap32> bitmap = render.Bitmap;
      if (!bitmap || bitmap->GetWidth() != width || bitmap->GetHeight() != height)
        return Fail(projectName + ": the page could not be drawn");
      try {
        TGraphicPtr graphic = CreateGraphicByExtension(page.OutName);
        graphic->SaveToFile(page.OutName, {bitmap->GetBits(), bitmap->GetWidth(), bitmap->GetHeight()});
      } catch (const std::exception& e) {
        return Fail(page.OutName + ": " + e.what());
      }
      if (texts) PrintPageTexts(*layout.Item(render.PageIndex), page.Date);
      tools::ReportPagePictures(listName, *layout.Item(render.PageIndex), render.UndrawnPictures);
    }
  } catch (const std::exception& e) {
    return Fail(projectName + ": " + e.what());
  }
  return 0;
}

#if defined(OST_WINDOW_VERBS)
int Edit(const std::string& fileName) {
  if (!IsReadableFile(fileName)) return Fail(fileName + ": no such file");
  const TProgramModulesScope modules(TProgramModules::Pages);
  try {
    TPageTemplateVariablesEdit edit;
    if (std::string problem; !edit.Load(fileName, problem)) return Fail(fileName + ": " + problem);
    // A save that fails in the window is named on standard error; the window then offers another place.
    const auto complain = [](const std::string& line) { tools::FailLine("pwttool", line); };
    if (std::string error; RunPageTemplateVariablesWindow(edit, error, complain) != 0)
      return error.empty() ? 1 : Fail(fileName + ": " + error);
  } catch (const std::exception& e) {
    return Fail(fileName + ": " + e.what());
  }
  return 0;
}
#endif

int Defaults(const std::string& outName) {
  const TProgramModulesScope modules(TProgramModules::Pages);
  TOwned<TPropertiesList> list = MakeOwned<TPropertiesList>();
  TProperties* settings = list->AddClass(TTessalyProperties::StaticClass(), TTessalyProperties::StaticClass(), true, {});
  settings->ResetToDefaults();
  if (!list->SaveToFile(outName)) return Fail(tools::WithReason(outName + ": cannot be written", list->SaveError));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Messages and the window in the language the user chose for the program.
  UseProgramLanguage();
  if (args.size() == 1 && args[0] == "--help") return tools::PrintHelp("pwttool", kHelp);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
#if defined(OST_WINDOW_VERBS)
  if (args.size() == 2 && args[0] == "edit") return Edit(args[1]);
#else
  if (args.size() == 2 && args[0] == "edit") return tools::RunWindowVerb("pwttool", argv);
#endif
  if (args.size() == 3 && args[0] == "layout") return Layout(args[1], args[2]);
  if ((args.size() == 2 || args.size() == 3) && args[0] == "sample")
    return Sample(args[1], args.size() == 3 ? std::optional<std::string>(args[2]) : std::nullopt);
  if (args.size() == 3 && args[0] == "events") return Events(args[1], args[2], {});
  if (args.size() == 5 && args[0] == "events" && args[1] == "--language") return Events(args[3], args[4], args[2]);
  if (args.size() == 2 && args[0] == "defaults") return Defaults(args[1]);
  if (!args.empty() && args[0] == "render") {
    bool texts = false;
    std::string language;
    TNamedCalendars calendars;
    tools::TPageFiles files;
    bool pages = false, prefix = false;
    std::size_t next = 1;
    for (; next < args.size() && args[next].rfind("--", 0) == 0; ++next) {
      if (args[next] == "--texts") {
        texts = true;
      } else if (args[next] == "--pages" && next + 1 < args.size() && !pages) {
        pages = true;
        if (!tools::ParsePageRange(args[++next], files.Range))
          return Fail(args[next] + ": not a page range (all, N or N-M, pages counted from 1)");
      } else if (args[next] == "--prefix" && next + 1 < args.size() && !prefix) {
        prefix = true;
        files.Prefix = args[++next];
      } else if (args[next] == "--store") {
        calendars.Store = true;
      } else if (args[next] == "--ics" && next + 1 < args.size()) {
        calendars.Files.push_back(args[++next]);
      } else if (args[next] == "--language" && next + 1 < args.size()) {
        language = args[++next];
      } else {
        return Usage();
      }
    }
    // The pages as files: PROJECT PICTURELIST WIDTHxHEIGHT FOLDER.
    if (pages || prefix) {
      if (!pages || texts || args.size() - next != 4) return Usage();
      if (files.Prefix.find('/') != std::string::npos) return Fail(files.Prefix + ": a file prefix names no folder");
      return Render(args[next], args[next + 1], "", args[next + 2], args[next + 3], false, language, calendars, &files);
    }
    if (args.size() - next != 5) return Usage();
    return Render(args[next], args[next + 1], args[next + 2], args[next + 3], args[next + 4], texts, language,
                  calendars, nullptr);
  }
  return Usage();
}
