#include "pwt/SampleProject.h"

#include <string>
#include <vector>

#include "imaging/effects/FXBorder.h"
#include "imaging/effects/FXShadow.h"
#include "pages/CalculatedCalendarEventItems.h"
#include "pages/CalendarEventTools.h"
#include "pages/CalendarEventTree.h"
#include "pages/PageTemplateStructureElements.h"
#include "pages/PrintPageElementCalendarGrid.h"
#include "pages/PrintPageElementPicture.h"
#include "pages/PrintPageElementUserText.h"
#include "pages/TreeItemPlugin.h"

namespace ost::tools {

namespace {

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

// The page in page-width fractions: the picture on the left, the title, the weekday row and the
// month on the right. The month's cells are made wide and tall enough that the longest holiday name
// ("Tag der Deutschen Einheit") fits its cell at the event font's own size on a 1280 x 800 screen,
// so the grid never has to shrink it.
constexpr double kSampleRight = 0.97;
constexpr double kSampleGridLeft = 0.55;
constexpr double kSampleHeaderTop = 0.19;
constexpr double kSampleGridTop = 0.25;
constexpr double kSampleGridBottom = 0.95;

// Public holidays take this colour in their day cells; the other days of the wall calendar only
// carry their names.
constexpr std::uint32_t kSampleHolidayColor = 0xFFCCDDFF;
constexpr TColor kSampleSundayColor = 0x002B39C0;  // 0x00BBGGRR
constexpr TColor kSampleTextColor = 0x00503C28;

// The picture of the picture list, filling the left part of the page, in a white frame on a shadow.
void AddSamplePicture(TPrintWizardPageTemplate& page) {
  auto* picture = New<TPrintPageElementPicture>();
  page.Elements().Add(picture);
  picture->SetBounds({0.03, 0.06, 0.51, 0.94});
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

// "<month name> <year>" of the page's date, centred above the grid, on one line: a long month name
// (in any language, or as the user typed it) makes the title smaller instead of breaking it in two,
// which would push the year out of the box onto the weekday row.
void AddSampleTitle(TPrintWizardPageTemplate& page) {
  auto* title = New<TPrintPageElementUserText>();
  page.Elements().Add(title);
  title->SetBounds({kSampleGridLeft, 0.05, kSampleRight, 0.17});
  title->TextSettings().Text = "%monatsname% %kalenderjahr%";
  TPageElementCustomImageProperties& s = title->ImageSettings();
  s.TextFont = SampleFont(36, kSampleTextColor, fsBold);
  s.TextOutside = false;
  s.TextAlignment = 1;
  s.TextVerticalAlignment = 1;
  s.TextShrinkToFit = true;
}

// One short weekday name of the project's language over each column of the grid, Monday first (the
// grid's week start), Sunday in the Sunday colour. The cells themselves show no weekday names.
void AddSampleWeekdayRow(TPrintWizardPageTemplate& page) {
  static const char* const kNames[7] = {"%montagkurz%",  "%dienstagkurz%", "%mittwochkurz%", "%donnerstagkurz%",
                                        "%freitagkurz%", "%samstagkurz%",  "%sonntagkurz%"};
  const double column = (kSampleRight - kSampleGridLeft) / 7;
  for (int day = 0; day < 7; ++day) {
    auto* name = New<TPrintPageElementUserText>();
    page.Elements().Add(name);
    const double left = kSampleGridLeft + day * column;
    name->SetBounds({left, kSampleHeaderTop, left + column, kSampleGridTop});
    name->TextSettings().Text = kNames[day];
    TPageElementCustomImageProperties& s = name->ImageSettings();
    s.TextFont = SampleFont(16, day == 6 ? kSampleSundayColor : kSampleTextColor, fsBold);
    s.TextOutside = false;
    s.TextAlignment = 1;
    s.TextVerticalAlignment = 1;
    // Names typed longer than the short forms stay in their column.
    s.TextShrinkToFit = true;
  }
}

// The month of the page, weeks from Monday, with the holidays and today's highlight.
void AddSampleGrid(TPrintWizardPageTemplate& page) {
  auto* grid = New<TPrintPageElementCalendarGrid>();
  page.Elements().Add(grid);
  grid->SetBounds({kSampleGridLeft, kSampleGridTop, kSampleRight, kSampleGridBottom});
  TPrintPageElementCalendarGridProperties& s = grid->CalendarSettings();
  s.WeekStart = 1;
  s.RowCount = 6;
  s.ShowWeekdayNames = false;
  s.ShowEvents = true;
  s.ShowEventColors = true;
  s.HighlightAllowed = true;
  // Drawn over the day's number and events, so it lets them show through.
  s.HighlightFillColor = 0x60FFC83C;
  s.HighlightFrameColor = 0xFFC0392B;
  s.NormalStyle.DayFont = SampleFont(16, kSampleTextColor, fsBold);
  s.NormalStyle.DayAlignment = 0;
  s.SundayStyle.DayFont = SampleFont(16, kSampleSundayColor, fsBold);
  s.SundayStyle.UseDayFont = true;
  s.EventFont = SampleFont(7, kSampleTextColor);
}

// A yearly event on Day of Month, named Title.
Ref<ITreeItem> MakeYearlyEvent(const char* title, int month, int day) {
  Ref<ITreeItem> item = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
  auto* event = item ? dynamic_cast<TCalendarFixedEventItem*>(item->GetSelf()) : nullptr;
  if (!event) throw Exception("no fixed event class");
  TCalendarFixedEventProperties& s = event->Fixed();
  s.Title = title;
  // A leap year, so that no day of the year is missing from the pattern.
  s.Date = EncodeCalendarDay(2000, month, day);
  s.Recurrence = kRecurYearly;
  return item;
}

// The calculated holiday of the row of the holiday table named ClassName.
Ref<ITreeItem> MakeCalculatedEvent(const std::string& className) {
  const auto holidays = GetCalculatedHolidays();
  const std::vector<TClass> classes = GetCalculatedHolidayClasses();
  for (std::size_t i = 0; i < holidays.size() && i < classes.size(); ++i)
    if (className == holidays[i].ClassName)
      if (Ref<ITreeItem> item = CreateTreeItemPlugin(classes[i])) return item;
  throw Exception("no holiday class " + className);
}

// A static tree of the events; each kind's style takes Color when Colored, else it is switched off,
// so the days show the names alone.
Ref<TCalendarEventTree> MakeSampleTree(const std::vector<Ref<ITreeItem>>& events, bool colored) {
  Ref<TCalendarEventTree> tree = Make<TCalendarStaticEventTree>();
  for (const Ref<ITreeItem>& event : events) tree->AddEvent(event);
  tree->AddMissingStyles();
  TCalendarEventTreeStyleList& styles = tree->Styles();
  for (std::size_t i = 0; i < styles.size(); ++i) {
    styles[i].Enabled = colored;
    if (colored) styles[i].Color = kSampleHolidayColor;
  }
  return tree;
}

// The days a German wall calendar marks, as two trees: first the public holidays kept throughout
// the country, coloured, then the other feasts and days of remembrance with their names only.
// "Heute" and the election day are left out, so that a page looks the same whatever the day it is
// drawn on.
std::vector<Ref<TCalendarEventTree>> MakeSampleHolidays() {
  const Ref<TCalendarEventTree> holidays = MakeSampleTree(
      {MakeYearlyEvent("Neujahr", 1, 1), MakeCalculatedEvent("TCalendarCalculatedEventGoodFriday"),
       MakeCalculatedEvent("TCalendarCalculatedEventEasterSunday"),
       MakeCalculatedEvent("TCalendarCalculatedEventEasterMonday"), MakeYearlyEvent("Tag der Arbeit", 5, 1),
       MakeCalculatedEvent("TCalendarCalculatedEventAscensionDay"),
       MakeCalculatedEvent("TCalendarCalculatedEventPentecostSunday"),
       MakeCalculatedEvent("TCalendarCalculatedEventPentecost"), MakeYearlyEvent("Tag der Deutschen Einheit", 10, 3),
       MakeYearlyEvent("1. Weihnachtstag", 12, 25), MakeYearlyEvent("2. Weihnachtstag", 12, 26)},
      true);
  const Ref<TCalendarEventTree> days = MakeSampleTree(
      {MakeYearlyEvent("Heilige Drei Könige", 1, 6), MakeYearlyEvent("Valentinstag", 2, 14),
       MakeCalculatedEvent("TCalendarCalculatedEventWomensCarnivalDay"),
       MakeCalculatedEvent("TCalendarCalculatedEventSootyFriday"),
       MakeCalculatedEvent("TCalendarCalculatedEventGreasySaturday"),
       MakeCalculatedEvent("TCalendarCalculatedEventTulipSunday"),
       MakeCalculatedEvent("TCalendarCalculatedEventCarnivalMonday"),
       MakeCalculatedEvent("TCalendarCalculatedEventShroveTuesday"),
       MakeCalculatedEvent("TCalendarCalculatedEventAshWednesday"),
       MakeCalculatedEvent("TCalendarCalculatedEventHolyThursday"),
       MakeCalculatedEvent("TCalendarCalculatedEventCorpusChristi"), MakeYearlyEvent("Reformationstag", 10, 31),
       MakeYearlyEvent("Allerheiligen", 11, 1), MakeCalculatedEvent("TCalendarCalculatedEventBussUndBettagst"),
       MakeCalculatedEvent("TCalendarCalculatedEventAdvent1st"), MakeCalculatedEvent("TCalendarCalculatedEventAdvent2nd"),
       MakeCalculatedEvent("TCalendarCalculatedEventAdvent3rd"), MakeCalculatedEvent("TCalendarCalculatedEventAdvent4rd"),
       MakeYearlyEvent("Nikolaus", 12, 6), MakeYearlyEvent("Heiligabend", 12, 24), MakeYearlyEvent("Silvester", 12, 31)},
      false);
  return {holidays, days};
}

}  // namespace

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
  settings.CalendarEventTrees.Trees = MakeSampleHolidays();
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
    AddSampleWeekdayRow(*page);
    AddSampleGrid(*page);
    Ref<ITreeItem> node = CreateStructureElement(TPageTemplateStructureElementPage::StaticClass()->ClassName());
    auto* pageNode = node ? dynamic_cast<TPageTemplateStructureElementPage*>(node->GetSelf()) : nullptr;
    if (!pageNode) throw Exception("no page node");
    pageNode->SetPageTemplateID(page->GetID());
    project->Structure().GetItems()->Add(node);
  }
  return project;
}

}  // namespace ost::tools
