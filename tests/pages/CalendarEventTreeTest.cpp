// Event trees: files that read back to the same bytes, styles of classes this program does not know
// stepped over, other files refused, the style an event takes, and the events of a day over a list
// of trees.
#include "pages/CalendarEventTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "pages/CalculatedCalendarEventItems.h"
#include "pages/CalendarDynamicEventTree.h"
#include "pages/CalendarEventTools.h"
#include "pages/IsoDayTestTools.h"
#include "pages/PageTemplate.h"
#include "pages/PagesTestTools.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"

namespace ost {

// An event kind stored by another program: its name is not registered here.
class TForeignEventItem : public TCalendarFixedEventItem {
  OST_CLASS(TForeignEventItem, TCalendarFixedEventItem)
};

namespace {

using test::Day;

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
  tree->Styles()[1].Color = 0xFF123456;
  tree->Styles()[1].Enabled = false;
  ASSERT_TRUE(tree->SaveToFile((dir / "a.kal").string()));

  auto loaded = Make<TCalendarStaticEventTree>();
  ASSERT_TRUE(loaded->LoadFromFile((dir / "a.kal").string()));
  EXPECT_EQ(loaded->FileName, (dir / "a.kal").string());
  EXPECT_EQ(Texts(*loaded), Texts(*tree));
  ASSERT_EQ(loaded->Events().size(), 4u);
  EXPECT_EQ(loaded->Events()[3]->ClassType(), TCalendarCalculatedEventEasterSunday::StaticClass());
  ASSERT_EQ(loaded->Styles().size(), tree->Styles().size());
  for (std::size_t i = 0; i < tree->Styles().size(); ++i) {
    EXPECT_EQ(loaded->Styles()[i].EventClass, tree->Styles()[i].EventClass) << i;
    EXPECT_EQ(loaded->Styles()[i].Color, tree->Styles()[i].Color) << i;
    EXPECT_EQ(loaded->Styles()[i].Enabled, tree->Styles()[i].Enabled) << i;
  }
  ASSERT_TRUE(loaded->SaveToFile((dir / "b.kal").string()));
  EXPECT_EQ(ReadAll(dir / "a.kal"), ReadAll(dir / "b.kal"));
  std::filesystem::remove_all(dir);
}

TEST_F(CalendarEventTreeTest, StyleOfUnknownOrStylelessClassIsSteppedOver) {
  const auto dir = Dir();
  auto tree = Make<TCalendarStaticEventTree>();
  tree->Styles().Clear();
  tree->Styles().Add(TForeignEventItem::StaticClass(), 0xFF010101, true);
  tree->Styles().Add(TCalendarCalculatedEventEasterSunday::StaticClass(), 0xFF020202, true);
  tree->Styles().Add(TCalendarBirthdayEventItem::StaticClass(), 0xFFABCDEF, false);
  ASSERT_TRUE(tree->SaveToFile((dir / "s.kal").string()));
  auto loaded = Make<TCalendarStaticEventTree>();
  TZirpFileWinTypes file((dir / "s.kal").string(), zmRead);
  ASSERT_TRUE(loaded->LoadFromZirpStream(file));
  ASSERT_EQ(loaded->Styles().size(), 1u);
  EXPECT_EQ(loaded->Styles()[0].EventClass, TCalendarBirthdayEventItem::StaticClass());
  EXPECT_EQ(loaded->Styles()[0].Color, 0xFFABCDEFu);
  EXPECT_FALSE(loaded->Styles()[0].Enabled);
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
    EXPECT_EQ(loaded->Styles().size(), Make<TCalendarStaticEventTree>()->Styles().size()) << name;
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
  ASSERT_EQ(tree->Styles().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(tree->Styles()[i].EventClass, expected[i]) << i;
  EXPECT_EQ(tree->Styles()[1].Color, 0xFF92F9FAu);
  EXPECT_EQ(tree->Styles()[3].Color, 0xFFFACD98u);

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

// A render thread and the main thread read the same trees at once (the render shares every tree
// that is not refreshed from the calendar store). Each thread walks its own year, so the dates the
// events keep decoded change all the time; every answer must still be the day's own.
TEST_F(CalendarEventTreeTest, TwoThreadsAskingForDaysOfDifferentYearsGetEachDaysOwnEvents) {
  auto tree = Make<TCalendarStaticEventTree>();
  tree->AddEvent(CreateTreeItemPlugin(TCalendarCalculatedEventEasterSunday::StaticClass()));
  tree->AddEvent(Fixed("2001-07-04", "Jährlich", kRecurYearly));
  Ref<ITreeItem> birthday = CreateTreeItemPlugin(TCalendarBirthdayEventItem::StaticClass());
  dynamic_cast<TCalendarEventBirthdayProperties&>(dynamic_cast<TCalendarEventItem*>(birthday->GetSelf())->Properties())
      .BirthDate = Day("1992-02-29");
  tree->AddEvent(birthday);
  Ref<ITreeItem> range = CreateTreeItemPlugin(TCalendarRangeEventItem::StaticClass());
  auto& rangeProperties =
      dynamic_cast<TCalendarRangeEventProperties&>(dynamic_cast<TCalendarEventItem*>(range->GetSelf())->Properties());
  rangeProperties.FromDate = Day("1999-12-30");
  rangeProperties.ToDate = Day("2000-01-02");
  rangeProperties.RangeKind = kRangeYearly;
  tree->AddEvent(range);
  const std::vector<TCalendarEventItem*> events = tree->Events();
  ASSERT_EQ(events.size(), 4u);

  // The days of a year on which each event occurs, asked again in every round.
  using TDays = std::vector<std::vector<std::string>>;
  constexpr int kRounds = 20;
  const auto walk = [&](int year, std::vector<TDays>& rounds) {
    rounds.assign(kRounds, TDays(events.size()));
    for (TDays& days : rounds)
      for (TDateTime date = Day((std::to_string(year) + "-01-01").c_str()); date < Day((std::to_string(year + 1) + "-01-01").c_str()); date += 1)
        for (std::size_t i = 0; i < events.size(); ++i)
          if (events[i]->OccursOn(date)) days[i].push_back(FormatIsoDate(date));
  };
  // Leap year 2024: Easter on 31 March, the birthday on 29 February.
  const TDays want2024 = {{"2024-03-31"}, {"2024-07-04"}, {"2024-02-29"}, {"2024-01-01", "2024-01-02", "2024-12-30", "2024-12-31"}};
  // 2025: Easter on 20 April; the birthday falls on no day of a common year.
  const TDays want2025 = {{"2025-04-20"}, {"2025-07-04"}, {}, {"2025-01-01", "2025-01-02", "2025-12-30", "2025-12-31"}};
  std::vector<TDays> got2024, got2025;
  std::thread other([&] { walk(2025, got2025); });
  walk(2024, got2024);
  other.join();
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(got2024[round], want2024) << "round " << round;
    ASSERT_EQ(got2025[round], want2025) << "round " << round;
  }
}

// A style's own sub-chunk: the older colour first (0x00BBGGRR: 33 22 11 00 is red 0x33, read as
// opaque ARGB), then the fields a later writer added, read only while the sub-chunk lasts.
TEST_F(CalendarEventTreeTest, StylesReadEveryLayoutOfTheirSubChunk) {
  auto style = MakeOwned<TCalendarEventTreeStyle>();
  style->Color = 0x80123456;
  style->Enabled = false;
  const test::Bytes saved =
      test::WrittenBytes([&](IZirpStream& z) { EXPECT_TRUE(style->SaveToZirpStream(dynamic_cast<TZirpStream&>(z))); });
  //                          length            older colour  enabled  ARGB colour
  EXPECT_EQ(saved, (test::Bytes{0x0D, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x56, 0x34, 0x12, 0x80}));
  struct TCase {
    const char* why;
    test::Bytes bytes;
    bool ok;
    std::uint32_t color;
    bool enabled;
  } cases[] = {
      {"the older colour only", {8, 0, 0, 0, 0x33, 0x22, 0x11, 0}, true, 0xFF332211, true},
      {"older colour and Enabled", {9, 0, 0, 0, 0x33, 0x22, 0x11, 0, 0}, true, 0xFF332211, false},
      {"the ARGB colour replaces the older one",
       {0x0D, 0, 0, 0, 0x33, 0x22, 0x11, 0, 1, 0x44, 0x33, 0x22, 0x11},
       true,
       0x11223344,
       true},
      {"cut short: nothing changes", {0x0D, 0, 0, 0, 0x33, 0x22}, false, 7, true},
  };
  for (const TCase& c : cases) {
    auto read = MakeOwned<TCalendarEventTreeStyle>();
    read->Color = 7;
    bool ok = false;
    test::ReadBytes(c.bytes, [&](IZirpStream& z) { ok = read->LoadFromZirpStream(dynamic_cast<TZirpStream&>(z)); });
    EXPECT_EQ(ok, c.ok) << c.why;
    EXPECT_EQ(read->Color, c.color) << c.why;
    EXPECT_EQ(read->Enabled, c.enabled) << c.why;
  }
}

// The trees of a project in their stored form: written, read into a new list and written again
// byte for byte; a tree of a class this program does not know is stepped over and reported.
TEST_F(CalendarEventTreeTest, TreeListsRoundTripInsideAProjectStream) {
  TCalendarEventTreeList list;
  for (const char* text : {"Erster", "Zweiter"}) {
    auto tree = Make<TCalendarStaticEventTree>();
    tree->AddEvent(Fixed("2024-03-10", text, kRecurYearly));
    tree->Styles()[0].Color = 0xFF010203;
    list.Trees.push_back(tree);
  }
  const auto save = [](const TCalendarEventTreeList& from) {
    return test::WrittenBytes([&](IZirpStream& z) { EXPECT_TRUE(from.SaveToZirpStream(dynamic_cast<TZirpStream&>(z))); });
  };
  const auto load = [](TCalendarEventTreeList& into, const test::Bytes& bytes) {
    bool ok = false;
    test::ReadBytes(bytes, [&](IZirpStream& z) { ok = into.LoadFromZirpStream(dynamic_cast<TZirpStream&>(z)); });
    return ok;
  };
  const test::Bytes saved = save(list);
  // The length word carries bit 31 (an ID follows), the ID is 1, then the count of trees.
  ASSERT_GT(saved.size(), 12u);
  EXPECT_EQ(saved[3] & 0x80, 0x80);
  EXPECT_EQ(test::Bytes(saved.begin() + 4, saved.begin() + 12), (test::Bytes{1, 0, 0, 0, 2, 0, 0, 0}));

  TCalendarEventTreeList read;
  read.Trees.push_back(Make<TCalendarStaticEventTree>());  // replaced, not kept
  ASSERT_TRUE(load(read, saved));
  ASSERT_EQ(read.Trees.size(), 2u);
  EXPECT_EQ(Texts(*read.Trees[1]), std::vector<std::string>{"Zweiter"});
  EXPECT_EQ(read.Trees[0]->Styles()[0].Color, 0xFF010203u);
  EXPECT_EQ(save(read), saved);

  // The first tree's class name made unknown (same length): it is stepped over, the second is read.
  const std::string name = "TCalendarStaticEventTree";
  test::Bytes damaged = saved;
  const auto at = std::search(damaged.begin(), damaged.end(), name.begin(), name.end());
  ASSERT_NE(at, damaged.end());
  at[static_cast<std::ptrdiff_t>(name.size()) - 1] = 'X';
  std::vector<std::string> logged;
  SetCalendarImportLog([&](const std::string& message) { logged.push_back(message); });
  TCalendarEventTreeList partly;
  EXPECT_TRUE(load(partly, damaged)) << "an unknown tree is no failed load";
  SetCalendarImportLog(nullptr);
  ASSERT_EQ(partly.Trees.size(), 1u);
  EXPECT_EQ(Texts(*partly.Trees[0]), std::vector<std::string>{"Zweiter"});
  EXPECT_EQ(partly.UnknownTrees, std::vector<std::string>{"TCalendarStaticEventTreX"});
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("\"TCalendarStaticEventTreX\""), std::string::npos) << logged[0];
}

// Older writers gave the list's sub-chunks no ID: reading then stops where the trees ended, not at
// the sub-chunk's end; with the ID it goes to the end.
TEST_F(CalendarEventTreeTest, TreeListsWithoutIDsLeaveThePositionWhereReadingEnded) {
  for (const std::int32_t id : {0, 1}) {
    TMemoryStream m;
    std::int64_t treesEnd = 0;
    {
      TZirpStreamWinTypes z(&m, zmNoHeader);
      z.BeginWriteSubChunk(id);
      z.WriteInteger(1);
      z.BeginWriteSubChunk(0);
      z.WriteString("TCalendarStaticEventTree");
      WriteNestedStream(z, [](TZirpStream& nested) { return Make<TCalendarStaticEventTree>()->SaveToZirpStream(nested); });
      z.EndWriteSubChunk();
      treesEnd = z.GetPosition();
      z.WriteInteger(0x7777);  // more bytes inside the list's sub-chunk
      z.EndWriteSubChunk();
    }
    m.SetPosition(0);
    TZirpStreamWinTypes z(&m, zmNoHeader);
    TCalendarEventTreeList list;
    EXPECT_TRUE(list.LoadFromZirpStream(z)) << id;
    EXPECT_EQ(list.Trees.size(), 1u) << id;
    EXPECT_EQ(z.GetPosition(), id == 0 ? treesEnd : treesEnd + 4) << id;
  }
}

}  // namespace
}  // namespace ost
