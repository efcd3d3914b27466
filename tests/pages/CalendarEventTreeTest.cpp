// Event trees: files that read back to the same bytes, styles of classes this program does not know
// stepped over, other files refused, the style an event takes, and the events of a day over a list
// of trees.
#include "pages/CalendarEventTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pages/CalculatedCalendarEventItems.h"
#include "pages/CalendarEventTools.h"
#include "pages/PagesTestTools.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"

namespace ost {

// An event kind stored by another program: its name is not registered here.
class TForeignEventItem : public TCalendarFixedEventItem {
  OST_CLASS(TForeignEventItem, TCalendarFixedEventItem)
};

namespace {

TDateTime Day(const char* text) {
  TDateTime value = 0;
  EXPECT_TRUE(ParseIsoDate(text, value)) << text;
  return value;
}

Ref<ITreeItem> Fixed(const char* date, const char* text, std::uint8_t recurrence = kRecurOnce) {
  Ref<ITreeItem> item = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
  auto& event = *dynamic_cast<TCalendarFixedEventItem*>(item->GetSelf());
  event.Fixed().Date = Day(date);
  event.Fixed().Recurrence = recurrence;
  event.Fixed().Text = text;
  return item;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Texts(const TCalendarEventTree& tree) {
  std::vector<std::string> texts;
  for (TCalendarEventItem* event : tree.Events()) texts.push_back(event->Properties().Text);
  return texts;
}

class CalendarEventTreeTest : public test::TPagesServicesTest {
 protected:
  std::filesystem::path Dir() {
    auto dir = std::filesystem::temp_directory_path() /
               ("evtree-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    return dir;
  }
};

TEST_F(CalendarEventTreeTest, FileReadsBackToTheSameEventsStylesAndBytes) {
  const auto dir = Dir();
  auto tree = Make<TCalendarStaticEventTree>();
  tree->AddEvent(Fixed("2024-03-10", "Einmal"));
  tree->AddEvent(Fixed("2020-07-01", "Jährlich", kRecurYearly));
  Ref<ITreeItem> birthday = CreateTreeItemPlugin(TCalendarBirthdayEventItem::StaticClass());
  dynamic_cast<TCalendarBirthdayEventItem*>(birthday->GetSelf())->Properties().Text = "Geburtstag";
  tree->AddEvent(birthday);
  tree->AddEvent(CreateTreeItemPlugin(TCalendarCalculatedEventEasterSunday::StaticClass()));
  tree->Styles[1].Color = 0xFF123456;
  tree->Styles[1].Enabled = false;
  ASSERT_TRUE(tree->SaveToFile((dir / "a.kal").string()));

  auto loaded = Make<TCalendarStaticEventTree>();
  ASSERT_TRUE(loaded->LoadFromFile((dir / "a.kal").string()));
  EXPECT_EQ(loaded->FileName, (dir / "a.kal").string());
  EXPECT_EQ(Texts(*loaded), Texts(*tree));
  ASSERT_EQ(loaded->Events().size(), 4u);
  EXPECT_EQ(loaded->Events()[3]->ClassType(), TCalendarCalculatedEventEasterSunday::StaticClass());
  ASSERT_EQ(loaded->Styles.size(), tree->Styles.size());
  for (std::size_t i = 0; i < tree->Styles.size(); ++i) {
    EXPECT_EQ(loaded->Styles[i].EventClass, tree->Styles[i].EventClass) << i;
    EXPECT_EQ(loaded->Styles[i].Color, tree->Styles[i].Color) << i;
    EXPECT_EQ(loaded->Styles[i].Enabled, tree->Styles[i].Enabled) << i;
  }
  ASSERT_TRUE(loaded->SaveToFile((dir / "b.kal").string()));
  EXPECT_EQ(ReadAll(dir / "a.kal"), ReadAll(dir / "b.kal"));
  std::filesystem::remove_all(dir);
}

TEST_F(CalendarEventTreeTest, StyleOfUnknownOrStylelessClassIsSteppedOver) {
  const auto dir = Dir();
  auto tree = Make<TCalendarStaticEventTree>();
  tree->Styles = {{TForeignEventItem::StaticClass(), 0xFF010101, true},
                  {TCalendarCalculatedEventEasterSunday::StaticClass(), 0xFF020202, true},
                  {TCalendarBirthdayEventItem::StaticClass(), 0xFFABCDEF, false}};
  ASSERT_TRUE(tree->SaveToFile((dir / "s.kal").string()));
  auto loaded = Make<TCalendarStaticEventTree>();
  TZirpFileWinTypes file((dir / "s.kal").string(), zmRead);
  ASSERT_TRUE(loaded->LoadFromZirpStream(file));
  ASSERT_EQ(loaded->Styles.size(), 1u);
  EXPECT_EQ(loaded->Styles[0].EventClass, TCalendarBirthdayEventItem::StaticClass());
  EXPECT_EQ(loaded->Styles[0].Color, 0xFFABCDEFu);
  EXPECT_FALSE(loaded->Styles[0].Enabled);
  std::filesystem::remove_all(dir);
}

TEST_F(CalendarEventTreeTest, OtherFilesAndDamageAreRefused) {
  const auto dir = Dir();
  auto tree = Make<TCalendarStaticEventTree>();
  tree->AddEvent(Fixed("2024-03-10", "Einmal"));
  ASSERT_TRUE(tree->SaveToFile((dir / "a.kal").string()));
  const std::string bytes = ReadAll(dir / "a.kal");
  {  // another format type in the header
    std::string other = bytes;
    other[12] = 2;
    std::ofstream(dir / "other.kal", std::ios::binary) << other;
  }
  std::ofstream(dir / "cut.kal", std::ios::binary) << bytes.substr(0, bytes.size() - 9);
  std::ofstream(dir / "text.kal", std::ios::binary) << "kein Kalender";
  for (const char* name : {"other.kal", "cut.kal", "text.kal", "missing.kal"}) {
    auto loaded = Make<TCalendarStaticEventTree>();
    EXPECT_FALSE(loaded->LoadFromFile((dir / name).string())) << name;
    EXPECT_EQ(loaded->FileName, "") << name;
    EXPECT_EQ(loaded->Styles.size(), Make<TCalendarStaticEventTree>()->Styles.size()) << name;
  }
  EXPECT_FALSE(tree->SaveToFile((dir / "no-such-folder" / "a.kal").string()));
  std::filesystem::remove_all(dir);
}

TEST_F(CalendarEventTreeTest, NewTreeHasOwnStylesInRegistrationOrderAndHolidaysTakeTheCalculatedOne) {
  auto tree = Make<TCalendarStaticEventTree>();
  const std::vector<TClass> expected = {
      TCalendarFixedEventItem::StaticClass(),      TCalendarFixedDayInMonthEventItem::StaticClass(),
      TCalendarCalculatedEventItem::StaticClass(), TCalendarBirthdayEventItem::StaticClass(),
      TCalendarRangeEventItem::StaticClass(),      TCalendarCalculatedEventUSElectionDay::StaticClass(),
      TCalendarCalculatedEventToday::StaticClass()};
  ASSERT_EQ(tree->Styles.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(tree->Styles[i].EventClass, expected[i]) << i;
  EXPECT_EQ(tree->Styles[1].Color, 0xFF92F9FAu);
  EXPECT_EQ(tree->Styles[3].Color, 0xFFFACD98u);

  struct TCase {
    TClass Event;
    TClass Style;
  } cases[] = {
      {TCalendarFixedEventItem::StaticClass(), TCalendarFixedEventItem::StaticClass()},
      {TCalendarCalculatedEventGoodFriday::StaticClass(), TCalendarCalculatedEventItem::StaticClass()},
      {TCalendarCalculatedEventToday::StaticClass(), TCalendarCalculatedEventItem::StaticClass()},
      {TCalendarEventItem::StaticClass(), nullptr},
  };
  for (const TCase& c : cases) {
    Ref<ITreeItem> item = CreateTreeItemPlugin(c.Event);
    const auto* style = tree->StyleOf(*dynamic_cast<TCalendarEventItem*>(item->GetSelf()));
    EXPECT_EQ(style ? style->EventClass : nullptr, c.Style) << c.Event->ClassName();
  }
}

TEST_F(CalendarEventTreeTest, EventsOfADayComeInTreeOrderThenItemOrder) {
  TCalendarEventTreeList list;
  list.Trees = {Make<TCalendarStaticEventTree>(), Make<TCalendarStaticEventTree>()};
  list.Trees[0]->AddEvent(Fixed("2024-05-01", "A1"));
  list.Trees[0]->AddEvent(Fixed("2024-05-02", "A2"));
  list.Trees[0]->AddEvent(Fixed("2000-05-01", "A3", kRecurYearly));
  list.Trees[1]->AddEvent(Fixed("2024-05-01", "B1"));
  auto target = Make<TCalendarStaticEventTree>();
  EXPECT_EQ(list.CollectEventsForDate(target.get(), Day("2024-05-01")), target.get());
  EXPECT_EQ(Texts(*target), (std::vector<std::string>{"A1", "A3", "B1"}));
  EXPECT_NE(target->Events()[0], list.Trees[0]->Events()[0]) << "copies, not the events themselves";
  EXPECT_EQ(list.CollectEventsForDate(nullptr, Day("2024-05-01")), nullptr);
  EXPECT_EQ(FirstEventOfDay(*list.Trees[0], Day("2025-05-01"))->Properties().Text, "A3");
  EXPECT_EQ(FirstEventOfDay(*list.Trees[1], Day("2025-05-01")), nullptr);
}

}  // namespace
}  // namespace ost
