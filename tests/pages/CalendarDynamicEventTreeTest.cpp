// The dynamic event tree over a calendar store of the test's own: appointments and birthdays of the
// folders it is told to read, a store that cannot be reached (an empty tree, said once in the log),
// iCalendar files beside the store, and its stored form, which loads, refreshes and saves to the
// same bytes apart from the imported events.
#include "pages/CalendarDynamicEventTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "pages/CalendarEventTools.h"
#include "pages/CalendarExportCases.h"
#include "pages/PagesTestTools.h"
#include "pages/PrintWizardPageTemplate.h"
#include "pages/RenderTestTools.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/CancelScope.h"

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
    return {{"cal-1", "Privat", false, "local"},
            {"book-1", "Kontakte", true, "local"},
            {"cal-2", "Arbeit", false, "caldav"},
            {"birthdays", "Geburtstage", false, kContactsMirrorBackend}};
  }
  std::string ReadCalendar(const TCalendarStoreFolder& folder) override {
    if (folder.UID == "cal-2") throw ECalendarStoreError("Arbeit: der Kalender ist nicht erreichbar");
    if (folder.UID == "birthdays")
      return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nBEGIN:VEVENT\r\nUID:b@test\r\n"
             "DTSTAMP:20250101T000000Z\r\nSUMMARY:Geburtstag: Anna Beispiel\r\nDTSTART;VALUE=DATE:19800503\r\n"
             "RRULE:FREQ=YEARLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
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
      // The store's calendar of the address books' birthdays repeats the birthdays as appointments.
      {true, true, true, {"birthdays"}, {"TCalendarFixedEventItem Geburtstag: Anna Beispiel"}, "a listed mirror"},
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

// One store for the tree's life: every refresh reads afresh through the connection the first one
// made, instead of opening a new one per rendering.
TEST_F(CalendarDynamicEventTreeTest, EveryRefreshReadsThroughTheOneStoreTheFirstMade) {
  int made = 0;
  SetCalendarStoreFactory([&] {
    ++made;
    return std::make_unique<TFakeStore>(true);
  });
  auto tree = Make<TCalendarDynamicEventTree>();
  for (int i = 0; i < 20; ++i) {
    tree->RefreshEvents();
    EXPECT_EQ(Events(*tree).size(), 2u);
  }
  EXPECT_EQ(made, 1);
  // A factory that has no store yet is asked again at the next refresh.
  made = 0;
  SetCalendarStoreFactory([&] {
    ++made;
    return made < 3 ? std::unique_ptr<ICalendarStore>() : std::make_unique<TFakeStore>(true);
  });
  auto later = Make<TCalendarDynamicEventTree>();
  for (int i = 0; i < 5; ++i) later->RefreshEvents();
  EXPECT_EQ(made, 3);
  EXPECT_EQ(Events(*later).size(), 2u);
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

// A renderer's own trees: the user's calendars are read into copies of the project's dynamic trees
// (their settings and years followed), the other trees are shared, the project's trees stay as they
// were; a copy lives as long as its tree (so a message is logged once), and a cancelled thread
// leaves the refresh.
TEST_F(CalendarDynamicEventTreeTest, ARenderersOwnTreesReadTheCalendarsAndLeaveTheProjectsAlone) {
  TCalendarEventTreeList project;
  project.Trees.push_back(Make<TCalendarStaticEventTree>());
  auto dynamic = Make<TCalendarDynamicEventTree>();
  dynamic->DynamicProperties->ImportBirthdays = false;
  dynamic->FirstYear = 2025;
  dynamic->LastYear = 2025;
  project.Trees.push_back(Ref<TCalendarEventTree>(dynamic.get()));

  TRenderEventTrees own;
  own.Refresh(project);
  ASSERT_EQ(own.List().Trees.size(), 2u);
  EXPECT_EQ(own.List().Trees[0].get(), project.Trees[0].get()) << "a static tree is shared";
  auto* copy = dynamic_cast<TCalendarDynamicEventTree*>(own.List().Trees[1].get());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, dynamic.get());
  EXPECT_EQ(Events(*copy), std::vector<std::string>{"TCalendarFixedEventItem Zahnarzt"});
  EXPECT_TRUE(dynamic->Events().empty()) << "the project's tree stays as loaded";
  EXPECT_EQ(copy->FirstYear, 2025);

  // The settings follow the project's tree; the copy stays the same object, so the unreadable
  // calendar is logged once.
  dynamic->DynamicProperties->ImportBirthdays = true;
  dynamic->LastYear = 2026;
  own.Refresh(project);
  EXPECT_EQ(own.List().Trees[1].get(), copy);
  EXPECT_EQ(copy->LastYear, 2026);
  EXPECT_EQ(Events(*copy).size(), 2u);
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](const std::string& m) { return m.find("Arbeit") != std::string::npos; }), 1);

  // A cancelled thread leaves the events as they were.
  dynamic->DynamicProperties->ImportBirthdays = false;
  std::atomic<bool> cancel{true};
  {
    const TCancelScope scope(&cancel);
    own.Refresh(project);
  }
  EXPECT_EQ(Events(*copy).size(), 2u);

  // A tree gone from the project is gone from the copies.
  project.Trees.pop_back();
  own.Refresh(project);
  EXPECT_EQ(own.List().Trees.size(), 1u);
}

// A whole project file with a dynamic tree: loaded, refreshed and saved again it differs only by the
// imported events, which the dynamic tree stores as any tree stores its events.
TEST_F(CalendarDynamicEventTreeTest, AProjectFileWithADynamicTreeSavesTheSameBytesApartFromTheImport) {
  const auto dir = std::filesystem::temp_directory_path() / ("dynamic-project-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string original = (dir / "kalender.pwt").string(), refreshed = (dir / "neu.pwt").string(),
                    cleared = (dir / "ohne.pwt").string();
  {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    project->Settings().Caption = "Kalender";
    project->Settings().StartDate->Value->Date = EncodeCalendarDay(2026, 1, 1);
    project->Settings().EndDate->Value->Date = EncodeCalendarDay(2026, 12, 31);
    test::AddPrintPage(*project, "Januar", 1);
    project->IncludeEvents = true;
    auto holidays = Make<TCalendarStaticEventTree>();
    holidays->AddEvent(CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass()));
    auto user = Make<TCalendarDynamicEventTree>();
    user->DynamicProperties->UseFolderList = true;
    user->DynamicProperties->AddFolderID("cal-1");
    user->DynamicProperties->AddFolderID("book-1");
    user->DynamicProperties->CalendarFiles = {"/home/anna/kalender.ics"};
    project->Settings().CalendarEventTrees.Trees = {holidays, user};
    ASSERT_TRUE(project->SaveToFileDefault(original));
  }
  const auto bytesOf = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const auto dynamicTree = [](TPrintWizardPageTemplateProject& project) {
    const auto& trees = project.Settings().CalendarEventTrees.Trees;
    return trees.size() == 2 ? dynamic_cast<TCalendarDynamicEventTree*>(trees[1].get()) : nullptr;
  };

  TOwned<TPrintWizardPageTemplateProject> loaded = MakeOwned<TPrintWizardPageTemplateProject>();
  ASSERT_TRUE(loaded->LoadFromFileDefault(original));
  loaded->IncludeEvents = true;  // an option of the saving, not stored
  TCalendarDynamicEventTree* tree = dynamicTree(*loaded);
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->Events().empty());
  loaded->Settings().CalendarEventTrees.RefreshAll();
  EXPECT_EQ(Events(*tree), (std::vector<std::string>{"TCalendarFixedEventItem Zahnarzt",
                                                     "TCalendarBirthdayEventItem Anna Beispiel"}));
  ASSERT_TRUE(loaded->SaveToFileDefault(refreshed));
  EXPECT_NE(bytesOf(refreshed), bytesOf(original));

  // The file of the refreshed project holds the imported events; without them it is the original.
  TOwned<TPrintWizardPageTemplateProject> again = MakeOwned<TPrintWizardPageTemplateProject>();
  ASSERT_TRUE(again->LoadFromFileDefault(refreshed));
  again->IncludeEvents = true;
  tree = dynamicTree(*again);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Events(*tree).size(), 2u);
  EXPECT_EQ(tree->DynamicProperties->FolderIDs, (std::vector<std::string>{"cal-1", "book-1"}));
  tree->Clear();
  ASSERT_TRUE(again->SaveToFileDefault(cleared));
  EXPECT_EQ(bytesOf(cleared), bytesOf(original));
  std::filesystem::remove_all(dir);
}

// The store hands its calendars over as iCalendar text: they are read as the files are. A weekly
// appointment on Tuesdays 8 and 15 December 2026 whose 15th moved to the 16th (named in a zone of
// another system's naming) occurs on the 8th and the 16th only; an event whose BEGIN line is
// damaged is logged by name, once.
TEST_F(CalendarDynamicEventTreeTest, TheStoresCalendarsReadLikeFiles) {
  class TTextStore : public ICalendarStore {
   public:
    std::vector<TCalendarStoreFolder> Folders() override { return {{"cal-1", "Privat", false, "local"}}; }
    std::string ReadCalendar(const TCalendarStoreFolder&) override {
      const std::string event = "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\nUID:w@test\r\nSUMMARY:Chorprobe\r\n";
      return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\n"
             "BEGIN:VTIMEZONE\r\nTZID:GMT Standard Time\r\nBEGIN:STANDARD\r\nDTSTART:16011028T020000\r\n"
             "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:-0000\r\nEND:STANDARD\r\n"
             "BEGIN:DAYLIGHT\r\nDTSTART:16010325T010000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"
             "TZOFFSETFROM:-0000\r\nTZOFFSETTO:+0100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n" +
             event + "DTSTART;VALUE=DATE:20261208\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\nEND:VEVENT\r\n" + event +
             "RECURRENCE-ID;TZID=GMT Standard Time:20261215T000000\r\nDTSTART;VALUE=DATE:20261216\r\nEND:VEVENT\r\n"
             "BEGN:VEVENT\r\nUID:kaputt@test\r\nSUMMARY:Zerbrochen\r\nDTSTART;VALUE=DATE:20261210\r\nEND:VEVENT\r\n"
             "END:VCALENDAR\r\n";
    }
    std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder&) override { return {}; }
  };
  SetCalendarStoreFactory([] { return std::make_unique<TTextStore>(); });
  auto tree = Make<TCalendarDynamicEventTree>();
  tree->FirstYear = 2026;
  tree->LastYear = 2026;
  tree->RefreshEvents();
  tree->RefreshEvents();
  const auto occursOn = [&](int day) {
    const std::vector<TCalendarEventItem*> events = tree->Events();
    return std::any_of(events.begin(), events.end(),
                       [&](TCalendarEventItem* e) { return e->OccursOn(EncodeCalendarDay(2026, 12, day)); });
  };
  EXPECT_TRUE(occursOn(8));
  EXPECT_FALSE(occursOn(15)) << "moved away";
  EXPECT_TRUE(occursOn(16));
  EXPECT_FALSE(occursOn(22));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("Privat"), std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find("Zerbrochen"), std::string::npos) << logged[0];
}

// The local zone as TZ names it, for one scope; the one before comes back after it.
class TLocalZone {
 public:
  explicit TLocalZone(const char* zone) {
    const char* before = std::getenv("TZ");
    had_ = before != nullptr;
    if (had_) before_ = before;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TLocalZone() {
    had_ ? setenv("TZ", before_.c_str(), 1) : unsetenv("TZ");
    tzset();
  }
  TLocalZone(const TLocalZone&) = delete;
  TLocalZone& operator=(const TLocalZone&) = delete;

 private:
  bool had_ = false;
  std::string before_;
};

// The constructs of real calendar exports, handed over by the store as the files hold them, give the
// days the calendar tool lists for the files (in the same local zone), every event on its day as the
// tool lists them; what is not read as written is logged in one line naming the store's calendar.
TEST_F(CalendarDynamicEventTreeTest, TheStoresCalendarsGiveTheDaysTheFilesGive) {
  class TTextStore : public ICalendarStore {
   public:
    explicit TTextStore(std::string text) : text_(std::move(text)) {}
    std::vector<TCalendarStoreFolder> Folders() override { return {{"cal-1", "Privat", false, "local"}}; }
    std::string ReadCalendar(const TCalendarStoreFolder&) override { return text_; }
    std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder&) override { return {}; }

   private:
    std::string text_;
  };
  const TLocalZone zone(test::kExportCasesZone);
  for (const test::TIcsExportCase& c : test::IcsExportCases()) {
    const std::string text = test::IcsCalendar(c.events);
    SetCalendarStoreFactory([text] { return std::make_unique<TTextStore>(text); });
    logged.clear();
    auto tree = Make<TCalendarDynamicEventTree>();
    tree->FirstYear = c.year;
    tree->LastYear = c.year;
    tree->RefreshEvents();
    const std::vector<TCalendarEventItem*> events = tree->Events();
    std::string days;
    const TDateTime last = EncodeCalendarDay(c.year, 12, 31);
    for (TDateTime day = EncodeCalendarDay(c.year, 1, 1); day <= last; day += 1)
      for (TCalendarEventItem* event : events) {
        if (!event->OccursOn(day)) continue;
        std::string title;
        event->GetDisplayText(title, day);
        days += FormatIsoDate(day) + "\t" + title + "\n";
      }
    EXPECT_EQ(days, c.expected) << c.name;
    if (!c.said) {
      EXPECT_EQ(logged, std::vector<std::string>{}) << c.name;
      continue;
    }
    ASSERT_EQ(logged.size(), 1u) << c.name;
    EXPECT_EQ(logged[0].rfind("Privat: ", 0), 0u) << c.name << ": " << logged[0];
    EXPECT_NE(logged[0].find(c.said), std::string::npos) << c.name << ": " << logged[0];
    EXPECT_EQ(logged[0].find('\n'), std::string::npos) << c.name << ": " << logged[0];
  }
}

}  // namespace
}  // namespace ost
