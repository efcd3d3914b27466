// The main form's calendars: the sources of the settings read on the render thread, a missing
// store, and files added on the calendars page.
#include "TessalyFormFixture.h"

namespace ost::tessaly_form_test {
namespace {

// A store of one calendar with an appointment on 12 May 2026 and one address book; it says on which
// thread it was asked for, and waits for the test's word before it answers.
class TGatedStore : public ICalendarStore {
 public:
  struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = false;
    std::vector<std::thread::id> Threads;
  };
  explicit TGatedStore(std::shared_ptr<TGate> gate) : gate_(std::move(gate)) {}
  std::vector<TCalendarStoreFolder> Folders() override {
    std::unique_lock<std::mutex> lock(gate_->Lock);
    gate_->Threads.push_back(std::this_thread::get_id());
    gate_->Changed.notify_all();
    gate_->Changed.wait_for(lock, std::chrono::minutes(1), [this] { return gate_->Open; });
    return {{"cal-1", "Privat", false, "local"}, {"book-1", "Kontakte", true, "local"}};
  }
  std::string ReadCalendar(const TCalendarStoreFolder&) override {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nBEGIN:VEVENT\r\nUID:z@test\r\n"
           "DTSTAMP:20260101T000000Z\r\nSUMMARY:Zahnarzt\r\nDTSTART:20260512T100000\r\nEND:VEVENT\r\n"
           "END:VCALENDAR\r\n";
  }
  std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder&) override {
    return {{"Anna Beispiel", 1980, 5, 3}};
  }

 private:
  std::shared_ptr<TGate> gate_;
};

class TessalyFormCalendarsTest : public TessalyFormTest {
 protected:
  void TearDown() override {
    SetCalendarStoreFactory(nullptr);
    SetCalendarImportLog(nullptr);
    TessalyFormTest::TearDown();
  }
  // "class title" of every event of the dynamic trees of List.
  static std::vector<std::string> UserEvents(const TCalendarEventTreeList& list) {
    std::vector<std::string> out;
    for (const Ref<TCalendarEventTree>& tree : list.Trees)
      if (dynamic_cast<TCalendarDynamicEventTree*>(tree.get()))
        for (TCalendarEventItem* event : tree->Events()) out.push_back(event->ClassName() + " " + event->Properties().Title);
    return out;
  }
  // Those the render read (its own copies), once the render thread is idle.
  std::vector<std::string> UserEvents() {
    EXPECT_TRUE(Eventually([&] { return form_->Changer->ThreadIdle(); }));
    return UserEvents(form_->Changer->RenderEventTrees());
  }
};

// The sources stored with the settings reach the project's pages; the store is asked on the render
// thread, and the form's start does not wait for it.
TEST_F(TessalyFormCalendarsTest, TheSourcesOfTheSettingsAreReadOnTheRenderThread) {
  {
    TOwned<TPlenwickForm> stored(New<TPlenwickForm>(Make<TFakeTrayView>()));
    stored->CalendarSources().ImportBirthdays = false;
    ASSERT_TRUE(stored->SaveToRegistry());
  }
  auto gate = std::make_shared<TGatedStore::TGate>();
  SetCalendarStoreFactory([gate] { return std::make_unique<TGatedStore>(gate); });
  std::ofstream(ProgramFile()) << "kein Paket";
  SetProcessArguments({ProgramFile(), "-p" + Path("bilder.qvs"), "-t" + Path("kalender.pwt")});
  form_.reset(New<TPlenwickForm>(view_));
  form_->ProgramFile = ProgramFile();
  form_->Today = [] { return D("2026-05-10"); };
  form_->Start();
  // Started while the store has not answered yet.
  EXPECT_FALSE(form_->StartFailed);
  {
    std::unique_lock<std::mutex> lock(gate->Lock);
    ASSERT_TRUE(gate->Changed.wait_for(lock, std::chrono::minutes(1), [&] { return !gate->Threads.empty(); }));
    EXPECT_NE(gate->Threads[0], std::this_thread::get_id());
    gate->Open = true;
    gate->Changed.notify_all();
  }
  ASSERT_TRUE(form_->Changer->WaitForRender());
  EXPECT_EQ(Installed(), 1u);
  EXPECT_FALSE(form_->CalendarSources().ImportBirthdays) << "read from the settings";
  EXPECT_EQ(UserEvents(), std::vector<std::string>{"TCalendarFixedEventItem Zahnarzt"});
  // They went into the render's own trees: the project stays as it was loaded.
  EXPECT_TRUE(UserEvents(form_->Project->Settings().CalendarEventTrees).empty());
  // The years of the range, with the neighbouring months' days of its first and last grid, in the
  // project's tree and the render's copy.
  for (const TCalendarEventTreeList* list : {&form_->Project->Settings().CalendarEventTrees, &form_->Changer->RenderEventTrees()})
    for (const Ref<TCalendarEventTree>& tree : list->Trees)
      if (auto* dynamic = dynamic_cast<TCalendarDynamicEventTree*>(tree.get())) {
        EXPECT_EQ(dynamic->FirstYear, 2025);
        EXPECT_EQ(dynamic->LastYear, 2027);
      }
}

// With no store the pages show no appointments, the log says why once, and the program runs on.
TEST_F(TessalyFormCalendarsTest, WithoutTheStoreThePagesRenderAndTheLogSaysWhyOnce) {
  std::vector<std::string> logged;
  std::mutex logLock;
  SetCalendarStoreFactory([] { return std::unique_ptr<ICalendarStore>(); });
  SetCalendarImportLog([&](const std::string& message) {
    std::lock_guard<std::mutex> guard(logLock);
    logged.push_back(message);
  });
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  form.ExecuteCommand(TTrayCommand::Next);
  ASSERT_TRUE(form.Changer->WaitForRender());
  EXPECT_EQ(Installed(), 2u);
  EXPECT_TRUE(UserEvents().empty());
  std::lock_guard<std::mutex> guard(logLock);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("Kalenderspeicher"), std::string::npos) << logged[0];
}

// A settings dialog that adds an iCalendar file on the calendars page.
class TCalendarsSettingsDialog : public Implements<TInterfacedObject, ISettingsDialog> {
  OST_CLASS(TCalendarsSettingsDialog, TInterfacedObject)

 public:
  bool EditSettings(const std::vector<TSettingsDialogPage>& pages, const std::string&) override {
    CalendarPages = 0;
    for (const TSettingsDialogPage& page : pages)
      if (auto* sources = dynamic_cast<TCalendarDynamicEventTreeProperties*>(page.Properties)) {
        ++CalendarPages;
        if (Confirm && Edit)
          Edit(*sources);
        else if (Confirm)
          sources->CalendarFiles.push_back(File);
      }
    return Confirm;
  }
  // What the user changes on the page; unset: File added.
  std::function<void(TCalendarDynamicEventTreeProperties&)> Edit;
  std::string File;
  bool Confirm = true;
  int CalendarPages = 0;
};

// An .ics file added on the calendars page: OK renders again, the render reads the file, and the
// choice is stored; Cancel renders nothing.
TEST_F(TessalyFormCalendarsTest, AFileAddedOnTheCalendarsPageIsReadByTheNextRenderAndStored) {
  SetCalendarStoreFactory([] { return std::unique_ptr<ICalendarStore>(); });
  std::ofstream(Path("termine.ics"), std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//DE\r\nBEGIN:VEVENT\r\nUID:k@test\r\n"
         "DTSTAMP:20260101T000000Z\r\nSUMMARY:Konzert\r\nDTSTART:20260514T200000\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  Ref<TCalendarsSettingsDialog> dialog = Make<TCalendarsSettingsDialog>();
  SetSettingsDialog(dialog.As<ISettingsDialog>());
  struct TReset {
    ~TReset() { SetSettingsDialog(nullptr); }
  } reset;
  ASSERT_TRUE(form.Changer->WaitForRender());
  EXPECT_TRUE(UserEvents().empty());
  const std::size_t before = Installed();

  dialog->Confirm = false;
  dialog->File = Path("termine.ics");
  form.ExecuteCommand(TTrayCommand::Settings);
  EXPECT_EQ(dialog->CalendarPages, 1);
  ASSERT_TRUE(form.Changer->WaitForRender());
  EXPECT_EQ(Installed(), before);

  dialog->Confirm = true;
  form.ExecuteCommand(TTrayCommand::Settings);
  ASSERT_TRUE(form.Changer->WaitForRender());
  EXPECT_EQ(Installed(), before + 1) << "the page is rendered again with the new sources";
  EXPECT_EQ(UserEvents(), std::vector<std::string>{"TCalendarFixedEventItem Konzert"});
  {
    TOwned<TPlenwickForm> stored(New<TPlenwickForm>(Make<TFakeTrayView>()));
    stored->LoadFromRegistry();
    EXPECT_EQ(stored->CalendarSources().CalendarFiles, std::vector<std::string>{Path("termine.ics")}) << "saved at once";
  }
}

// The calendars page confirmed while the desktop's own store stands behind the trees (no factory in
// its place; without a session bus it reads nothing): each OK hands the edited sources to the
// render thread, which puts them into the project's tree before its render, and the change the OK
// asks for decides from the same values whether the store's module is loaded, reading no tree the
// render thread writes (the race checker reports such a read).
TEST_F(TessalyFormCalendarsTest, SourcesConfirmedOnTheCalendarsPageReachTheRenderWithoutARace) {
  const test::TScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  std::mutex logLock;
  std::vector<std::string> logged;
  SetCalendarImportLog([&](const std::string& message) {
    std::lock_guard<std::mutex> guard(logLock);
    logged.push_back(message);
  });
  std::ofstream(ProgramFile()) << "kein Paket";
  TPlenwickForm& form = StartForm(DocumentArgs());
  EXPECT_TRUE(form.Changer->CalendarStoreRead);
  Ref<TCalendarsSettingsDialog> dialog = Make<TCalendarsSettingsDialog>();
  SetSettingsDialog(dialog.As<ISettingsDialog>());
  struct TReset {
    ~TReset() { SetSettingsDialog(nullptr); }
  } reset;
  const struct {
    bool Birthdays, Appointments;
  } steps[] = {{false, true}, {false, false}, {true, false}, {true, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.Birthdays) + std::to_string(step.Appointments));
    const std::size_t before = Installed();
    dialog->Edit = [&](TCalendarDynamicEventTreeProperties& sources) {
      sources.ImportBirthdays = step.Birthdays;
      sources.ImportAppointments = step.Appointments;
    };
    form.ExecuteCommand(TTrayCommand::Settings);
    EXPECT_EQ(form.Changer->CalendarStoreRead, step.Birthdays || step.Appointments);
    ASSERT_TRUE(form.Changer->WaitForRender());
    EXPECT_EQ(Installed(), before + 1);
    ASSERT_TRUE(Eventually([&] { return form.Changer->ThreadIdle(); }));
    for (const TCalendarEventTreeList* list : {&form.Project->Settings().CalendarEventTrees, &form.Changer->RenderEventTrees()}) {
      int dynamicTrees = 0;
      for (const Ref<TCalendarEventTree>& tree : list->Trees)
        if (auto* dynamic = dynamic_cast<TCalendarDynamicEventTree*>(tree.get())) {
          ++dynamicTrees;
          EXPECT_EQ(dynamic->DynamicProperties->ImportBirthdays, step.Birthdays);
          EXPECT_EQ(dynamic->DynamicProperties->ImportAppointments, step.Appointments);
        }
      EXPECT_EQ(dynamicTrees, 1);
    }
  }
  // Without a bus the store was never reached, and the log said so.
  std::lock_guard<std::mutex> guard(logLock);
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged[0].find("kein Sitzungsbus"), std::string::npos) << logged[0];
}

}  // namespace
}  // namespace ost::tessaly_form_test
