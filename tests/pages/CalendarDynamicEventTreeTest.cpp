// The dynamic event tree over a calendar store of the test's own: appointments and birthdays of the
// folders it is told to read, a store that cannot be reached (an empty tree, said once in the log),
// iCalendar files beside the store, and its stored form, which loads, refreshes and saves to the
// same bytes apart from the imported events.
#include "pages/CalendarDynamicEventTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "pages/CalendarEventTools.h"
#include "pages/PagesTestTools.h"
#include "persistence/ZirpStreamWinTypes.h"

namespace ost {
namespace {

const char* const kCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\n"
    "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Zahnarzt\r\n"
    "DTSTART:20250314T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

class TFakeStore : public ICalendarStore {
 public:
  explicit TFakeStore(bool reachable) : reachable_(reachable) {}
  std::vector<TCalendarStoreFolder> Folders() override {
    if (!reachable_) throw ECalendarStoreError("Der Kalenderspeicher des Desktops ist nicht erreichbar");
    return {{"cal-1", "Privat", false}, {"book-1", "Kontakte", true}, {"cal-2", "Arbeit", false}};
  }
  std::string ReadCalendar(const TCalendarStoreFolder& folder) override {
    if (folder.UID == "cal-2") throw ECalendarStoreError("Arbeit: der Kalender ist nicht erreichbar");
    return kCalendar;
  }
  std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder&) override {
    return {{"Anna Beispiel", 1980, 5, 3}, {"Ohne Datum", 1980, 13, 40}};
  }

 private:
  bool reachable_;
};

class CalendarDynamicEventTreeTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    test::TPagesServicesTest::SetUp();
    SetCalendarStoreFactory([this] { return std::make_unique<TFakeStore>(reachable); });
    SetCalendarImportLog([this](const std::string& message) { logged.push_back(message); });
  }
  void TearDown() override {
    SetCalendarStoreFactory(nullptr);
    SetCalendarImportLog(nullptr);
    test::TPagesServicesTest::TearDown();
  }
  // "class title" of every event, in tree order.
  static std::vector<std::string> Events(const TCalendarEventTree& tree) {
    std::vector<std::string> out;
    for (TCalendarEventItem* event : tree.Events()) out.push_back(event->ClassName() + " " + event->Properties().Title);
    return out;
  }
  bool reachable = true;
  std::vector<std::string> logged;
};

TEST_F(CalendarDynamicEventTreeTest, ReadsTheFoldersItIsToldTo) {
  struct TCase {
    bool useList, birthdays, appointments;
    std::vector<std::string> folders;
    std::vector<std::string> expected;
    const char* why;
  };
  const std::string fixed = "TCalendarFixedEventItem Zahnarzt";
  const std::string birthday = "TCalendarBirthdayEventItem Anna Beispiel";
  const TCase cases[] = {
      {false, true, true, {}, {fixed, birthday}, "every folder, both kinds"},
      {false, false, true, {}, {fixed}, "no birthdays"},
      {false, true, false, {}, {birthday}, "no appointments"},
      {true, true, true, {"book-1"}, {birthday}, "only the listed address book"},
      {true, true, true, {}, {}, "an empty list reads nothing"},
  };
  for (const TCase& c : cases) {
    auto tree = Make<TCalendarDynamicEventTree>();
    tree->DynamicProperties->UseFolderList = c.useList;
    tree->DynamicProperties->ImportBirthdays = c.birthdays;
    tree->DynamicProperties->ImportAppointments = c.appointments;
    for (const std::string& uid : c.folders) tree->DynamicProperties->AddFolderID(uid);
    tree->RefreshEvents();
    EXPECT_EQ(Events(*tree), c.expected) << c.why;
  }
  logged.clear();
  auto tree = Make<TCalendarDynamicEventTree>();
  tree->RefreshEvents();
  tree->RefreshEvents();
  EXPECT_EQ(Events(*tree).size(), 2u) << "a refresh replaces the events, it does not add to them";
  const auto* birthdayEvent = dynamic_cast<TCalendarBirthdayEventItem*>(tree->Events()[1]);
  ASSERT_NE(birthdayEvent, nullptr);
  std::string text;
  tree->Events()[1]->GetDisplayText(text, EncodeCalendarDay(2010, 5, 3));
  EXPECT_EQ(text, "Anna Beispiel (30)");
  EXPECT_TRUE(tree->Events()[1]->OccursOn(EncodeCalendarDay(2026, 5, 3)));
  // The calendar that cannot be read is said once, not on every refresh.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("Arbeit"), std::string::npos) << logged[0];
}

TEST_F(CalendarDynamicEventTreeTest, WithoutTheStoreTheTreeStaysEmptyAndSaysSoOnce) {
  reachable = false;
  auto tree = Make<TCalendarDynamicEventTree>();
  for (int i = 0; i < 3; ++i) tree->RefreshEvents();
  EXPECT_TRUE(tree->Events().empty());
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("nicht erreichbar"), std::string::npos) << logged[0];
  // iCalendar files are read all the same; a missing one is named.
  const auto dir = std::filesystem::temp_directory_path() / "dynamic-tree";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "privat.ics") << kCalendar;
  tree->DynamicProperties->CalendarFiles = {(dir / "privat.ics").string(), (dir / "fehlt.ics").string()};
  tree->RefreshEvents();
  EXPECT_EQ(Events(*tree), std::vector<std::string>{"TCalendarFixedEventItem Zahnarzt"});
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[1].find("fehlt.ics"), std::string::npos) << logged[1];
  std::filesystem::remove_all(dir);
}

TEST_F(CalendarDynamicEventTreeTest, StoredTreeLoadsRefreshesAndSavesTheSameBytes) {
  TCalendarEventTreeList list;
  auto tree = Make<TCalendarDynamicEventTree>();
  tree->DynamicProperties->UseFolderList = true;
  tree->DynamicProperties->ImportBirthdays = false;
  tree->DynamicProperties->AddFolderID("cal-1");
  tree->DynamicProperties->AddFolderID("cal-1");  // duplicates are ignored
  tree->DynamicProperties->AddFolderID("cal-2");
  tree->DynamicProperties->CalendarFiles = {"/home/anna/kalender.ics"};
  list.Trees.push_back(tree);
  list.Trees.push_back(Make<TCalendarStaticEventTree>());
  const auto save = [](const TCalendarEventTreeList& from) {
    return test::WrittenBytes([&](IZirpStream& z) { EXPECT_TRUE(from.SaveToZirpStream(dynamic_cast<TZirpStream&>(z))); });
  };
  const test::Bytes saved = save(list);

  TCalendarEventTreeList read;
  test::ReadBytes(saved, [&](IZirpStream& z) { EXPECT_TRUE(read.LoadFromZirpStream(dynamic_cast<TZirpStream&>(z))); });
  ASSERT_EQ(read.Trees.size(), 2u);
  auto* dynamic = dynamic_cast<TCalendarDynamicEventTree*>(read.Trees[0].get());
  ASSERT_NE(dynamic, nullptr);
  EXPECT_TRUE(dynamic->Events().empty()) << "loading from a stream does not import";
  EXPECT_EQ(dynamic->DynamicProperties->FolderIDs, (std::vector<std::string>{"cal-1", "cal-2"}));
  EXPECT_TRUE(dynamic->DynamicProperties->UseFolderList);
  EXPECT_FALSE(dynamic->DynamicProperties->ImportBirthdays);
  EXPECT_EQ(dynamic->DynamicProperties->CalendarFiles, std::vector<std::string>{"/home/anna/kalender.ics"});
  read.RefreshAll();
  EXPECT_EQ(Events(*dynamic), std::vector<std::string>{"TCalendarFixedEventItem Zahnarzt"});
  dynamic->Clear();  // without the imported events
  EXPECT_EQ(save(read), saved);

  // The dynamic part of the settings: a sub-chunk of byte, byte, lines, byte, lines.
  const test::Bytes settings = test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(tree->DynamicProperties->SaveToZirpStream(dynamic_cast<TZirpStream&>(z)));
  });
  const std::string folders = "cal-1\r\ncal-2\r\n";
  EXPECT_NE(std::search(settings.begin(), settings.end(), folders.begin(), folders.end()), settings.end());
}

// The program's settings name the sources; a project without a dynamic tree gets one reading them,
// a project with its own keeps it.
TEST_F(CalendarDynamicEventTreeTest, ProjectsGetTheUsersCalendarsOnce) {
  auto sources = MakeOwned<TCalendarDynamicEventTreeProperties>();
  sources->ImportBirthdays = false;
  sources->CalendarFiles = {"/home/anna/kalender.ics"};
  TCalendarEventTreeList list;
  list.Trees.push_back(Make<TCalendarStaticEventTree>());
  const Ref<TCalendarDynamicEventTree> added = AddUserCalendars(list, *sources);
  ASSERT_EQ(list.Trees.size(), 2u);
  EXPECT_EQ(list.Trees[1].get(), added.get());
  EXPECT_FALSE(added->DynamicProperties->ImportBirthdays);
  EXPECT_EQ(added->DynamicProperties->CalendarFiles, sources->CalendarFiles);
  EXPECT_EQ(AddUserCalendars(list, *sources).get(), added.get());
  EXPECT_EQ(list.Trees.size(), 2u);
  list.RefreshAll();
  EXPECT_EQ(Events(*added), std::vector<std::string>{"TCalendarFixedEventItem Zahnarzt"});
}

}  // namespace
}  // namespace ost
