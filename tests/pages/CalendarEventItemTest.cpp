// The event item kinds and their class functions, the holiday items against their table, and
// events stored through tree streaming and cloned with their settings.
#include "pages/CalendarEventItem.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/CustomTree.h"
#include "pages/CalculatedCalendarEventItems.h"
#include "pages/CalendarEventTools.h"
#include "pages/IsoDayTestTools.h"
#include "pages/PagesTestTools.h"

namespace ost {
namespace {

using test::Day;

// Gives null both for an empty reference and for an item whose GetSelf object is not a
// TCalendarEventItem, so callers can ASSERT_NE on the result before dereferencing it.
TCalendarEventItem* EventOf(const Ref<ITreeItem>& item) {
  return item ? dynamic_cast<TCalendarEventItem*>(item->GetSelf()) : nullptr;
}

// Lists the six general kinds first and then every class from GetCalculatedHolidayClasses in that
// function's order; CreateKnown searches this list to turn stored class names back into classes.
std::vector<TClass> KindClasses() {
  std::vector<TClass> classes = {TCalendarEventItem::StaticClass(),
                                 TCalendarFixedEventItem::StaticClass(),
                                 TCalendarFixedDayInMonthEventItem::StaticClass(),
                                 TCalendarRangeEventItem::StaticClass(),
                                 TCalendarBirthdayEventItem::StaticClass(),
                                 TCalendarCalculatedEventItem::StaticClass()};
  // The holiday classes come after the general kinds, so the loop in CreateKnown tries the general
  // kinds first.
  for (TClass cls : GetCalculatedHolidayClasses()) classes.push_back(cls);
  return classes;
}

// Factory handed to ReadStreamableTree: it compares the stored name with ClassName of each known
// kind and creates the first match. An unknown name gives nullptr, and the list argument is
// ignored.
Ref<ITreeItem> CreateKnown(const std::string& name, const Ref<ITreeItemList>&) {
  for (TClass cls : KindClasses())
    if (name == cls->ClassName()) return CreateTreeItemPlugin(cls);
  return nullptr;
}

class CalendarEventItemTest : public test::TPagesServicesTest {};

// For each general kind, the class info must report its properties class, caption, colour and
// flags as in the table. A freshly created item must hold properties of that class, with the kind
// caption as its title.
TEST_F(CalendarEventItemTest, KindsAndTheirClassFunctions) {
  struct TCase {
    TClass cls;
    TClass properties;
    const char* caption;
    std::uint32_t color;
    bool ownStyle, userDefined;
  };
  // In this table only the plain TCalendarEventItem has no own style, and only the fixed,
  // day-in-month, range and birthday kinds are user defined.
  const TCase cases[] = {
      {TCalendarEventItem::StaticClass(), TCalendarEventProperties::StaticClass(), "Termin", 0xFF92F9FA, false, false},
      {TCalendarFixedEventItem::StaticClass(), TCalendarFixedEventProperties::StaticClass(), "Fester Termin",
       0xFF92F9FA, true, true},
      {TCalendarFixedDayInMonthEventItem::StaticClass(), TCalendarFixedDayInMonthEventProperties::StaticClass(),
       "Wochentag im Monat", 0xFF92F9FA, true, true},
      {TCalendarRangeEventItem::StaticClass(), TCalendarRangeEventProperties::StaticClass(), "Zeitraum", 0xFF92F9FA,
       true, true},
      {TCalendarBirthdayEventItem::StaticClass(), TCalendarEventBirthdayProperties::StaticClass(), "Geburtstag",
       0xFFFACD98, true, true},
      {TCalendarCalculatedEventItem::StaticClass(), TCalculatedCalendarEventProperties::StaticClass(),
       "Berechneter Termin", 0xFFCCDDFF, true, false},
  };
  for (const TCase& c : cases) {
    // A null info would make every later check in this case meaningless, so ASSERT ends the test
    // there.
    const TCalendarEventItemClassInfo* info = AsCalendarEventClass(c.cls);
    ASSERT_NE(info, nullptr) << c.caption;
    EXPECT_EQ(info->GetPropertiesClass(), c.properties) << c.caption;
    EXPECT_EQ(info->GetKindCaption(), c.caption);
    EXPECT_EQ(info->GetDefaultColor(), c.color) << c.caption;
    EXPECT_EQ(info->HasOwnStyle(), c.ownStyle) << c.caption;
    EXPECT_EQ(info->IsUserDefinedKind(), c.userDefined) << c.caption;
    const Ref<ITreeItem> item = CreateTreeItemPlugin(c.cls);
    ASSERT_NE(EventOf(item), nullptr) << c.caption;
    // The properties object is made per kind, so its class must match the one the class info
    // reports.
    EXPECT_EQ(EventOf(item)->Properties().ClassType(), c.properties) << c.caption;
    EXPECT_EQ(EventOf(item)->Properties().Title, c.caption) << "a new item is titled with its kind caption";
  }
  // A tree plugin class that is not a calendar event kind has no calendar class info.
  EXPECT_EQ(AsCalendarEventClass(TCustomTreeItemPlugin::StaticClass()), nullptr);
}

TEST_F(CalendarEventItemTest, HolidayItemsFollowTheirTable) {
  const auto holidays = GetCalculatedHolidays();
  const auto classes = GetCalculatedHolidayClasses();
  // The loop pairs classes[i] with holidays[i], so both lists must have the same length and the
  // same order.
  ASSERT_EQ(classes.size(), holidays.size());
  // Only the year of this mid-year date is used, through DecodeCalendarDay below.
  const TDateTime year2010 = Day("2010-06-01");
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const auto* info = dynamic_cast<const TCalculatedCalendarEventItemClassInfo*>(classes[i]);
    ASSERT_NE(info, nullptr) << i;
    EXPECT_EQ(classes[i]->ClassName(), holidays[i].ClassName);
    EXPECT_EQ(info->GetKindCaption(), holidays[i].Caption);
    EXPECT_TRUE(info->IsPredefinedHoliday());
    EXPECT_FALSE(info->IsUserDefinedKind());
    // A holiday has its own style exactly when its table row does not share the calculated style.
    EXPECT_EQ(info->HasOwnStyle(), !holidays[i].SharesCalculatedStyle) << holidays[i].Caption;
    EXPECT_EQ(info->GetDefaultColor(), 0xFFCCDDFFu);
    // Every holiday class derives from the general calculated kind, so the dynamic_cast on the
    // created item below must succeed.
    EXPECT_TRUE(classes[i]->InheritsFrom(TCalendarCalculatedEventItem::StaticClass()));
    const Ref<ITreeItem> item = CreateTreeItemPlugin(classes[i]);
    auto* event = dynamic_cast<TCalendarCalculatedEventItem*>(EventOf(item));
    ASSERT_NE(event, nullptr);
    // The item's own date for 2010 must equal what the table's DateInYear function computes for
    // the same year.
    EXPECT_EQ(event->GetDateInYear(2010), holidays[i].DateInYear(2010));
    // The date computed for 2010 (for the election day one in 2012) is the date of its own year.
    const TDateTime date = holidays[i].DateInYear(DecodeCalendarDay(year2010).Year);
    EXPECT_TRUE(event->OccursOn(date)) << holidays[i].Caption;
    // The event matches the computed day and not the day after, since TDateTime steps one day per
    // unit.
    EXPECT_FALSE(event->OccursOn(date + 1)) << holidays[i].Caption;
  }
  // The general calculated kind is not a predefined holiday, although all holiday classes inherit
  // from it.
  EXPECT_FALSE(dynamic_cast<const TCalculatedCalendarEventItemClassInfo&>(*TCalendarCalculatedEventItem::StaticClass())
                   .IsPredefinedHoliday());
  // Some holidays build on another holiday's class: Ash Wednesday on Easter Sunday and the first
  // Advent on the class named Advent4rd. Today is not one of them.
  EXPECT_TRUE(TCalendarCalculatedEventAshWednesday::StaticClass()->InheritsFrom(
      TCalendarCalculatedEventEasterSunday::StaticClass()));
  EXPECT_TRUE(TCalendarCalculatedEventAdvent1st::StaticClass()->InheritsFrom(
      TCalendarCalculatedEventAdvent4rd::StaticClass()));
  EXPECT_FALSE(TCalendarCalculatedEventToday::StaticClass()->InheritsFrom(
      TCalendarCalculatedEventEasterSunday::StaticClass()));
}

// An item keeps the date of the last year asked for; asking across years in any order stays right,
// and "Heute" follows the clock instead.
TEST_F(CalendarEventItemTest, HolidayDatesAreRightAcrossYearsInAnyOrder) {
  const Ref<ITreeItem> item = CreateTreeItemPlugin(TCalendarCalculatedEventEasterSunday::StaticClass());
  auto* easter = dynamic_cast<TCalendarCalculatedEventItem*>(EventOf(item));
  ASSERT_NE(easter, nullptr);
  // The years are asked out of order (2024, 2025, back to 2024, then 1900), so a date kept from
  // the previous question must not answer for another year.
  for (const char* day : {"2024-03-31", "2025-04-20", "2024-03-31", "1900-04-15"}) EXPECT_TRUE(easter->OccursOn(Day(day))) << day;
  // Each of these days carries the other year's Easter month and day, which must not match in this
  // year.
  for (const char* day : {"2025-03-31", "2024-04-20"}) EXPECT_FALSE(easter->OccursOn(Day(day))) << day;
  // Easter has one date per year, while Today moves with the clock and reports false.
  EXPECT_TRUE(easter->IsDateFixedPerYear());
  const Ref<ITreeItem> today = CreateTreeItemPlugin(TCalendarCalculatedEventToday::StaticClass());
  EXPECT_FALSE(dynamic_cast<TCalendarCalculatedEventItem&>(*EventOf(today)).IsDateFixedPerYear());
}

TEST_F(CalendarEventItemTest, EventsStoreThroughTheTreeAndCloneWithTheirSettings) {
  const Ref<TInterfacedTree> tree = Make<TInterfacedTree>();
  const Ref<ITreeItemList> list = tree->GetItems();
  const Ref<ITreeItem> fixed = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
  // The static_cast holds because the item was created from TCalendarFixedEventItem. Fixed() gives
  // a reference to the settings inside the item.
  auto& settings = static_cast<TCalendarFixedEventItem&>(*EventOf(fixed)).Fixed();
  // 2024-01-26 is a Friday; monthly with NthWeekday 5 and only Friday in the mask selects each
  // month's last Friday.
  settings.Date = Day("2024-01-26");
  settings.Recurrence = kRecurMonthly;
  settings.NthWeekday = 5;
  settings.WeekdayMask = kMaskFriday;
  settings.Text = "Letzter Freitag";
  list->Add(fixed);
  const Ref<ITreeItem> birthday = CreateTreeItemPlugin(TCalendarBirthdayEventItem::StaticClass());
  static_cast<TCalendarEventBirthdayProperties&>(EventOf(birthday)->Properties()).BirthDate = Day("1980-05-03");
  list->Add(birthday);
  // The holiday item is stored with its default settings only.
  list->Add(CreateTreeItemPlugin(TCalendarCalculatedEventCarnivalMonday::StaticClass()));

  // The whole list is written into a byte buffer, which is then read into a separate tree so that
  // the copy shares nothing with the original.
  const test::Bytes bytes = test::WrittenBytes([&](IZirpStream& z) { EXPECT_TRUE(WriteStreamableTree(list, z)); });
  const Ref<TInterfacedTree> copyTree = Make<TInterfacedTree>();
  const Ref<ITreeItemList> copy = copyTree->GetItems();
  // CreateKnown resolves each stored class name, so all three kinds must appear in KindClasses.
  test::ReadBytes(bytes, [&](IZirpStream& z) { EXPECT_TRUE(ReadStreamableTree(copy, z, CreateKnown)); });
  // The items keep their order: 0 is the fixed event, 1 the birthday and 2 the carnival Monday.
  // The cases below index by these numbers.
  ASSERT_EQ(copy->GetCount(), 3);

  struct TCase {
    const char* day;
    int item;
    bool occurs;
    const char* text;
  };
  // 2024-02-23 is February's last Friday, while 2024-02-16 is a Friday but not the last one. The
  // birthday text takes the default kind caption as title, and 2010 minus 1980 gives age 30.
  // 2011-02-15 is not that year's carnival Monday.
  const TCase cases[] = {
      {"2024-02-23", 0, true, "Letzter Freitag"},  {"2024-02-16", 0, false, "Letzter Freitag"},
      {"2010-05-03", 1, true, "Geburtstag (30)"},  {"2010-02-15", 2, true, "Rosenmontag"},
      {"2011-02-15", 2, false, "Rosenmontag"},
  };
  for (const TCase& c : cases) {
    // The original and the streamed copy must answer alike, so any setting lost in streaming shows
    // here.
    for (const Ref<ITreeItemList>& l : {list, copy}) {
      TCalendarEventItem* event = EventOf(l->GetItem(c.item));
      ASSERT_NE(event, nullptr);
      EXPECT_EQ(event->OccursOn(Day(c.day)), c.occurs) << c.day;
      std::string text;
      event->GetDisplayText(text, Day(c.day));
      EXPECT_EQ(text, c.text);
    }
    // Each clone is taken from the streamed copy, so cloning must keep both the class and the
    // settings read from the stream.
    const Ref<ITreeItem> clone = EventOf(copy->GetItem(c.item))->CloneItem();
    ASSERT_NE(EventOf(clone), nullptr);
    EXPECT_EQ(EventOf(clone)->ClassType(), EventOf(copy->GetItem(c.item))->ClassType());
    EXPECT_EQ(EventOf(clone)->OccursOn(Day(c.day)), c.occurs) << "clone " << c.day;
  }
}

}  // namespace
}  // namespace ost
