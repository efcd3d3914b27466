// The desktop program's settings frames in the settings dialog on the offscreen screen: minutes and
// seconds of the interval typed like a user, OK and Cancel, the calendar program's choice of modes,
// "Standardwerte" without a package, the language page, and layouts at 192 dpi (the desktop's font
// doubled, or the toolkit's scale factor 2) without clipped captions or controls outside their page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <string>
#include <functional>
#include <memory>
#include <new>
#include <set>

#include "desktop/IPropertyToTPropertiesWrapper.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/SettingsDialogInt.h"
#include "desktop/TessalyProperties.h"
#include "pages/CalendarDynamicEventTree.h"
#include "desktop/ui/DesktopSettingsFrames.h"
#include "desktop/DesktopTestTools.h"
#include "framework/LanguageAccess.h"
#include "platform/CalendarStore.h"
#include "platform/UserDialogs.h"
#include "platform/ui/WidgetTranslator.h"
#include "support/FakeLanguageAccess.h"

namespace ost {
namespace {

// The program's modules and, over them, the toolkit with the desktop's user interface, as the program
// starts them.
class DesktopSettingsFramesTest : public test::TProgramModulesTest {
 protected:
  void SetUp() override {
    TProgramModulesTest::SetUp();
    StartApp(false);
  }
  void TearDown() override {
    SetSettingsDialogShownHook(nullptr);
    FinalizeDesktopUi();
    app.reset();
    ::unsetenv("QT_SCALE_FACTOR");
    TProgramModulesTest::TearDown();
  }
  // The toolkit on the offscreen screen; with Doubled the desktop's font at twice its size, as a
  // 192-dpi desktop gives it (the offscreen screen keeps 96 dpi itself); with Scaled the toolkit's
  // scale factor 2, as it scales a 192-dpi screen (two device pixels to a layout pixel).
  void StartApp(bool doubled, bool scaled = false) {
    SetSettingsDialogShownHook(nullptr);
    if (app) FinalizeDesktopUi();
    app.reset();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (scaled)
      ::setenv("QT_SCALE_FACTOR", "2", 1);
    else
      ::unsetenv("QT_SCALE_FACTOR");
    app = std::make_unique<QApplication>(argc, argv);
    if (doubled) {
      QFont font = QApplication::font();
      font.setPointSizeF(font.pointSizeF() * 2);
      QApplication::setFont(font);
    }
    InitDesktopUi();
  }
  // Runs the dialog over Pages; Answer acts in it once it shows.
  // An answer that stops early (a failed assertion inside it) leaves the dialog open: it is closed
  // then, so that the dialog's modal wait ends and the failure is reported instead of a hang.
  bool Edit(std::vector<TSettingsDialogPage> pages, std::function<void(QWidget*)> answer) {
    SetSettingsDialogShownHook([answer = std::move(answer)](QWidget* dialog) {
      answer(dialog);
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the answer left the settings dialog open";
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
      }
    });
    return GetSettingsDialog()->EditSettings(pages, "Norvik Plenwick - Einstellungen");
  }
  static void TypeInto(QWidget* dialog, const char* edit, const char* text) {
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* field = dialog->findChild<QWidget*>(QString::fromLatin1(edit));
    ASSERT_TRUE(field);
    field->setFocus();
    field->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(text));
  }
  static void Press(QWidget* dialog, const char* button) {
    auto* found = dialog->findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_TRUE(found);
    // A click as the mouse gives it: the focus leaves the edit first.
    found->setFocus();
    QApplication::processEvents();
    found->click();
  }

  int argc = 1;
  char name[16] = "test_desktop";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
};

TEST_F(DesktopSettingsFramesTest, IntervalIsShownAsMinutesAndSecondsAndTypedBack) {
  TOwned<TTessalyProperties> settings = MakeOwned<TTessalyProperties>();
  settings->Interval = 90500;
  QString minutes, seconds;
  EXPECT_TRUE(Edit({{settings.get(), {}}}, [&](QWidget* dialog) {
    minutes = dialog->findChild<QWidget*>(QStringLiteral("MinEdit"))->findChild<QLineEdit*>()->text();
    seconds = dialog->findChild<QWidget*>(QStringLiteral("SecEdit"))->findChild<QLineEdit*>()->text();
    TypeInto(dialog, "SecEdit", "31");
    Press(dialog, "OkBtn");
  }));
  EXPECT_EQ(minutes, QStringLiteral("1"));
  EXPECT_EQ(seconds, QStringLiteral("30"));
  EXPECT_EQ(settings->Interval, 91000);

  // Cancel keeps what the object held.
  EXPECT_FALSE(Edit({{settings.get(), {}}}, [&](QWidget* dialog) {
    TypeInto(dialog, "MinEdit", "45");
    Press(dialog, "CancelBtn");
  }));
  EXPECT_EQ(settings->Interval, 91000);

  // Enter in the field takes the value and confirms the dialog.
  EXPECT_TRUE(Edit({{settings.get(), {}}}, [&](QWidget* dialog) {
    TypeInto(dialog, "MinEdit", "45");
    QTest::keyClick(dialog->findChild<QWidget*>(QStringLiteral("MinEdit")), Qt::Key_Return);
  }));
  EXPECT_EQ(settings->Interval, 45 * 60000 + 31000);
}

// The fields show what is stored, by one rule for both: as soon as a field is left, the interval is
// what the two fields show, raised to the least one and with seconds beyond 59 taken as 59, and both
// fields show it. 0 minutes show as 1 minute when the minutes are left, so 10 seconds typed next are
// 1 min 10 s, as the dialog shows them at OK; 0 minutes typed beside 10 seconds are the least interval,
// which shows as 1 min 0 s. The fields say the bounds.
TEST_F(DesktopSettingsFramesTest, TheIntervalsBoundsAreSaidAndTheFieldsShowWhatIsStored) {
  const struct {
    const char* First;  // the field typed into first
    const char* FirstText;
    const char* Second;
    const char* SecondText;
    std::int32_t Stored;
    // Whether the fields show the stored interval at OK already, the second field's text not yet
    // taken (not so for a text out of its field's range, or 0 minutes typed last).
    bool ShownAtOk;
  } cases[] = {
      {"MinEdit", "0", "SecEdit", "0", kMinRefreshInterval, true},
      {"MinEdit", "0", "SecEdit", "10", 70000, true},
      {"MinEdit", "0", "SecEdit", "59", 119000, true},
      {"MinEdit", "1", "SecEdit", "10", 70000, true},
      {"MinEdit", "2", "SecEdit", "75", 2 * 60000 + 59000, false},
      {"MinEdit", "3", "SecEdit", "5", 3 * 60000 + 5000, true},
      {"SecEdit", "10", "MinEdit", "0", kMinRefreshInterval, false},
      {"SecEdit", "30", "MinEdit", "4", 4 * 60000 + 30000, true},
  };
  const auto text = [](QWidget* dialog, const char* field) {
    return dialog->findChild<QWidget*>(QString::fromLatin1(field))->findChild<QLineEdit*>()->text().toStdString();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.First) + " " + c.FirstText + ", then " + c.Second + " " + c.SecondText);
    TOwned<TTessalyProperties> settings = MakeOwned<TTessalyProperties>();
    std::string firstLeft, left[2], atOk[2], bounds;
    EXPECT_TRUE(Edit({{settings.get(), {}}}, [&](QWidget* dialog) {
      TypeInto(dialog, c.First, c.FirstText);
      TypeInto(dialog, c.Second, c.SecondText);
      // The first field, left for the second, shows what it was taken as (the minutes as the interval's).
      firstLeft = text(dialog, c.First);
      // The focus leaves the second field: it is taken, and both fields show the interval.
      dialog->findChild<QWidget*>(QString::fromLatin1(c.First))->setFocus();
      QApplication::processEvents();
      left[0] = text(dialog, "MinEdit");
      left[1] = text(dialog, "SecEdit");
      bounds = dialog->findChild<QWidget*>(QStringLiteral("SecEdit"))->toolTip().toStdString();
      // The second text typed again, and OK pressed straight from its field.
      TypeInto(dialog, c.Second, c.SecondText);
      atOk[0] = text(dialog, "MinEdit");
      atOk[1] = text(dialog, "SecEdit");
      Press(dialog, "OkBtn");
    }));
    EXPECT_EQ(settings->Interval, c.Stored);
    const std::string minutes = std::to_string(c.Stored / 60000), seconds = std::to_string(c.Stored / 1000 % 60);
    if (std::string(c.First) == "MinEdit") {
      EXPECT_EQ(firstLeft, minutes) << "the minutes when they were left";
    }
    EXPECT_EQ(left[0], minutes);
    EXPECT_EQ(left[1], seconds);
    if (c.ShownAtOk) {
      EXPECT_EQ(atOk[0], minutes) << "the minutes the dialog shows at OK";
      EXPECT_EQ(atOk[1], seconds) << "the seconds the dialog shows at OK";
    }
    EXPECT_NE(bounds.find("mindestens 1 min"), std::string::npos);
  }
}

TEST_F(DesktopSettingsFramesTest, CalendarProgramOffersNoManualModeButKeepsAStoredOne) {
  TOwned<TTessalyProperties> settings = MakeOwned<TTessalyProperties>();
  settings->Mode = kRefreshNever;
  bool noAutoShown = true, anyChecked = true, panelEnabled = true;
  EXPECT_TRUE(Edit({{settings.get(), {}}}, [&](QWidget* dialog) {
    noAutoShown = dialog->findChild<QWidget*>(QStringLiteral("NoAutoSwitchCheck"))->isVisible();
    anyChecked = false;
    for (QRadioButton* radio : dialog->findChildren<QRadioButton*>()) anyChecked |= radio->isVisible() && radio->isChecked();
    panelEnabled = dialog->findChild<QWidget*>(QStringLiteral("IntervalPanel"))->isEnabled();
    Press(dialog, "OkBtn");
  }));
  EXPECT_FALSE(noAutoShown);
  EXPECT_FALSE(anyChecked);
  EXPECT_FALSE(panelEnabled);
  EXPECT_EQ(settings->Mode, kRefreshNever);

  EXPECT_TRUE(Edit({{settings.get(), {}}}, [&](QWidget* dialog) {
    Press(dialog, "ProgStartCheck");
    Press(dialog, "OkBtn");
  }));
  EXPECT_EQ(settings->Mode, kRefreshAtStart);
}

TEST_F(DesktopSettingsFramesTest, DefaultsWithoutAPackageAreTheClassDefaults) {
  TOwned<TTessalyProperties> settings = MakeOwned<TTessalyProperties>();
  settings->Interval = 120000;
  settings->Mode = kRefreshAtStart;
  QString minutes;
  EXPECT_TRUE(Edit({{settings.get(), {}}}, [&](QWidget* dialog) {
    Press(dialog, "DefaultsButton");
    minutes = dialog->findChild<QWidget*>(QStringLiteral("MinEdit"))->findChild<QLineEdit*>()->text();
    Press(dialog, "OkBtn");
  }));
  EXPECT_EQ(minutes, QStringLiteral("30"));
  EXPECT_EQ(settings->Interval, kDefaultRefreshInterval);
  EXPECT_EQ(settings->Mode, kRefreshAtInterval);
}

TEST_F(DesktopSettingsFramesTest, LanguagePageWhenTheLanguageCanBeChosen) {
  SetLocalizer(Make<test::TFakeLocalizer>(std::vector<std::int32_t>{kLanguageGerman, test::kEnglishUS}));
  TOwned<TTessalyProperties> refresh = MakeOwned<TTessalyProperties>();
  TOwned<TLanguageProperties> language = MakeOwned<TLanguageProperties>();
  std::vector<std::string> titles;
  const bool confirmed = Edit({{refresh.get(), {}}, {language.get(), {}}}, [&](QWidget* dialog) {
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("Pages"));
    for (int i = 0; i < tabs->count(); ++i) titles.push_back(tabs->tabText(i).toStdString());
    if (tabs->count() > 1) {
      tabs->setCurrentIndex(1);
      auto* list = dialog->findChild<QComboBox*>(QStringLiteral("LanguageComboBox"));
      list->setCurrentIndex(list->findData(test::kEnglishUS));
    }
    Press(dialog, "OkBtn");
  });
  SetLocalizer(nullptr);
  EXPECT_TRUE(confirmed);
  // The language page needs a language access that can switch; without one the refresh page stays alone.
  if (titles.size() == 2) {
    EXPECT_EQ(titles[1], "Sprache");
    EXPECT_EQ(language->LanguageID, test::kEnglishUS);
  }
  EXPECT_EQ(titles.front(), "Aktualisierung");
}

// Waits until the names page's sheet is embedded (the page embeds it when the event loop turns).
QWidget* WaitForNamesSheet(QWidget* dialog) {
  QWidget* sheet = nullptr;
  QApplication::processEvents();
  const auto embedded = [&] {
    return (sheet = dialog->findChild<QWidget*>(QStringLiteral("AlbumLanguageNamesSheet"))) != nullptr;
  };
  return QTest::qWaitFor(embedded, 60000) ? sheet : nullptr;
}

// Opens the names page of the dialog and waits until its sheet is embedded.
QWidget* ShowNamesPage(QWidget* dialog) {
  auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("Pages"));
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == QString::fromUtf8(SAlbumLanguageNamesCaption)) tabs->setCurrentIndex(i);
  return WaitForNamesSheet(dialog);
}

TEST_F(DesktopSettingsFramesTest, NamesPageTypesNamesThatOkKeepsAndCancelDrops) {
  TOwned<TTessalyProperties> refresh = MakeOwned<TTessalyProperties>();
  TOwned<TAlbumLanguageProperties> names = MakeOwned<TAlbumLanguageProperties>();
  names->Names.SetValue("january", "Jänner");
  TOwned<TAlbumLanguagePropertiesWrapper> wrapper = MakeOwned<TAlbumLanguagePropertiesWrapper>();
  wrapper->SetWrapped(Ref<IProperty>(names.get()));
  std::vector<std::string> titles;
  QString january, placeholder;
  EXPECT_TRUE(Edit({{refresh.get(), {}}, {wrapper.get(), {}}}, [&](QWidget* dialog) {
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("Pages"));
    for (int i = 0; i < tabs->count(); ++i) titles.push_back(tabs->tabText(i).toStdString());
    QWidget* sheet = ShowNamesPage(dialog);
    ASSERT_TRUE(sheet);
    january = sheet->findChild<QLineEdit*>(QStringLiteral("january"))->text();
    placeholder = sheet->findChild<QLineEdit*>(QStringLiteral("mondayshort"))->placeholderText();
    auto* monday = sheet->findChild<QLineEdit*>(QStringLiteral("mondayshort"));
    monday->setFocus();
    QTest::keyClicks(monday, QStringLiteral("Mon"));
    auto* jan = sheet->findChild<QLineEdit*>(QStringLiteral("january"));
    jan->selectAll();
    QTest::keyClick(jan, Qt::Key_Delete);
    Press(dialog, "OkBtn");
  }));
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[1], SAlbumLanguageNamesCaption);
  EXPECT_EQ(january, QStringLiteral("Jänner"));
  EXPECT_EQ(placeholder, QStringLiteral("Mo")) << "an empty field shows the built-in name";
  EXPECT_EQ(names->Names.GetValue("mondayshort"), "Mon");
  EXPECT_EQ(names->Names.GetValue("january"), "") << "a cleared field gives the built-in name back";
  EXPECT_EQ(wrapper->GetNames(), names.get());

  EXPECT_FALSE(Edit({{wrapper.get(), {}}}, [&](QWidget* dialog) {
    QWidget* sheet = ShowNamesPage(dialog);
    ASSERT_TRUE(sheet);
    auto* sunday = sheet->findChild<QLineEdit*>(QStringLiteral("sunday"));
    sunday->setFocus();
    QTest::keyClicks(sunday, QStringLiteral("Sunday"));
    Press(dialog, "CancelBtn");
  }));
  EXPECT_EQ(names->Names.GetValue("sunday"), "");
  EXPECT_EQ(names->Names.GetValue("mondayshort"), "Mon");
  wrapper->SetWrapped(nullptr);
}

class TFoldersStore : public ICalendarStore {
 public:
  std::vector<TCalendarStoreFolder> Folders() override {
    return {{"cal-1", "Privat", false, "local"}, {"book-1", "Kontakte", true, "local"}};
  }
  std::string ReadCalendar(const TCalendarStoreFolder&) override { return {}; }
  std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder&) override { return {}; }
};

// A store that cannot be reached: its folders throw the store's error with Reason, or, with
// OutOfMemory, another failure.
class TUnreachableStore : public ICalendarStore {
 public:
  explicit TUnreachableStore(std::string reason, bool outOfMemory = false)
      : reason_(std::move(reason)), outOfMemory_(outOfMemory) {}
  std::vector<TCalendarStoreFolder> Folders() override {
    if (outOfMemory_) throw std::bad_alloc();
    throw ECalendarStoreError(reason_);
  }
  std::string ReadCalendar(const TCalendarStoreFolder&) override { return {}; }
  std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder&) override { return {}; }

 private:
  std::string reason_;
  bool outOfMemory_;
};

// The program's settings dialog in English, through the catalogue the build makes and the windows'
// translator: every title, tab, label and button of every page (the calendars page included) is English, none is a German text of
// the catalogue left untranslated or has a German letter. Choosing German on the language page turns
// the open dialog German at once.
TEST_F(DesktopSettingsFramesTest, InEnglishNoGermanTextIsLeftAndGermanComesBackAtOnce) {
#ifdef OST_LANGUAGE_FOLDER
  struct TFree {
    ~TFree() {
      RemoveWidgetTranslator();
      SetLanguageAccess(nullptr);
      SetLocalizer(nullptr);
    }
  } cleanUp;
  TCatalog catalog;
  std::string error;
  ASSERT_TRUE(LoadCatalogFile(std::string(OST_LANGUAGE_FOLDER) + "/plenwick.ENU.lng", catalog, error)) << error;
  Ref<TCatalogLocalizer> localizer = Make<TCatalogLocalizer>();
  localizer->AddLanguageFolder(OST_LANGUAGE_FOLDER);
  SetLocalizer(localizer);
  SetLanguageAccess(Make<TLanguageAccess>("", ""));
  InstallWidgetTranslator();
  localizer->SwitchLanguage(test::kEnglishUS);
  ASSERT_EQ(localizer->GetLanguageID(), test::kEnglishUS);

  TOwned<TTessalyProperties> refresh = MakeOwned<TTessalyProperties>();
  TOwned<TLanguageProperties> language = MakeOwned<TLanguageProperties>();
  language->LanguageID = test::kEnglishUS;
  TOwned<TAlbumLanguageProperties> names = MakeOwned<TAlbumLanguageProperties>();
  TOwned<TAlbumLanguagePropertiesWrapper> wrapper = MakeOwned<TAlbumLanguagePropertiesWrapper>();
  wrapper->SetWrapped(Ref<IProperty>(names.get()));
  // Every text the dialog shows now.
  const auto shownTexts = [](QWidget* dialog, std::vector<std::string>& texts) {
    texts.push_back(dialog->windowTitle().toStdString());
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
      if (!widget->isVisible()) continue;
      if (auto* label = qobject_cast<QLabel*>(widget)) texts.push_back(label->text().toStdString());
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts.push_back(button->text().toStdString());
      if (auto* group = qobject_cast<QGroupBox*>(widget)) texts.push_back(group->title().toStdString());
      if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && !edit->placeholderText().isEmpty())
        texts.push_back(edit->placeholderText().toStdString());
      if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        for (int i = 0; i < tabs->count(); ++i) texts.push_back(tabs->tabText(i).toStdString());
    }
  };
  // The calendars page over a store with two calendars.
  struct TResetStore {
    ~TResetStore() { SetCalendarStoreFactory(nullptr); }
  } resetStore;
  SetCalendarStoreFactory([] { return std::make_unique<TFoldersStore>(); });
  TOwned<TCalendarDynamicEventTreeProperties> sources = MakeOwned<TCalendarDynamicEventTreeProperties>();
  std::vector<std::string> english, german;
  EXPECT_FALSE(Edit({{refresh.get(), {}}, {language.get(), {}}, {sources.get(), {}}, {wrapper.get(), {}}}, [&](QWidget* dialog) {
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("Pages"));
    ASSERT_EQ(tabs->count(), 4);
    // Each page in turn (the names page makes its sheet when it is first shown).
    for (int page : {0, 3, 2, 1}) {
      tabs->setCurrentIndex(page);
      if (page == 3) {
        ASSERT_TRUE(WaitForNamesSheet(dialog));
      }
      QApplication::processEvents();
      shownTexts(dialog, english);
    }
    auto* list = dialog->findChild<QComboBox*>(QStringLiteral("LanguageComboBox"));
    list->setCurrentIndex(list->findData(kLanguageGerman));
    for (int page : {0, 3, 2, 1}) {
      tabs->setCurrentIndex(page);
      QApplication::processEvents();
      shownTexts(dialog, german);
    }
    Press(dialog, "CancelBtn");
  }));
  ASSERT_FALSE(english.empty());
  for (const std::string& text : english) {
    SCOPED_TRACE(text);
    const auto found = catalog.find(text);
    EXPECT_TRUE(found == catalog.end() || found->second == text) << "left in German";
    EXPECT_EQ(QString::fromStdString(text).indexOf(QRegularExpression(QStringLiteral("[äöüÄÖÜß]"))), -1);
  }
  EXPECT_NE(std::find(english.begin(), english.end(), "Language"), english.end());
  EXPECT_NE(std::find(english.begin(), english.end(), "Month and weekday names"), english.end());
  EXPECT_NE(std::find(english.begin(), english.end(), "Calendars"), english.end());
  EXPECT_NE(std::find(english.begin(), english.end(), "Show birthdays"), english.end());
  // The names page's empty fields hint at the names in force, in the language chosen.
  for (const char* hint : {"Monday", "Mon", "Sunday", "Sun", "March", "Mar", "May", "December", "Dec"})
    EXPECT_NE(std::find(english.begin(), english.end(), hint), english.end()) << hint;
  // The same dialog after German was chosen: its texts are the German ones again.
  std::set<std::string> englishTexts;
  for (const auto& [key, text] : catalog)
    if (key != text) englishTexts.insert(text);
  for (const std::string& text : german) EXPECT_FALSE(englishTexts.contains(text)) << text << " left in English";
  EXPECT_NE(std::find(german.begin(), german.end(), "Sprache"), german.end());
  EXPECT_NE(std::find(german.begin(), german.end(), "Wochentage"), german.end());
  EXPECT_NE(std::find(german.begin(), german.end(), "Geburtstage anzeigen"), german.end());
  for (const char* hint : {"Montag", "Mo", "März", "Mär", "Dezember"})
    EXPECT_NE(std::find(german.begin(), german.end(), hint), german.end()) << hint;
  EXPECT_NE(german.front().find("Einstellungen"), std::string::npos) << german.front();
  EXPECT_EQ(localizer->GetLanguageID(), kLanguageGerman);
  wrapper->SetWrapped(nullptr);
#else
  GTEST_SKIP() << "the catalogues are not built";
#endif
}

// The calendars page's entries and its note are made from texts with values (an address book's
// name, the store's reason): a language switch while the page shows puts them into the new
// language at once, and the checks stay as they were.
TEST_F(DesktopSettingsFramesTest, TheCalendarsPageTurnsItsEntriesAndNoteAtALanguageSwitch) {
#ifdef OST_LANGUAGE_FOLDER
  struct TFree {
    ~TFree() {
      SetCalendarStoreFactory(nullptr);
      RemoveWidgetTranslator();
      SetLocalizer(nullptr);
    }
  } cleanUp;
  Ref<TCatalogLocalizer> localizer = Make<TCatalogLocalizer>();
  localizer->AddLanguageFolder(OST_LANGUAGE_FOLDER);
  SetLocalizer(localizer);
  InstallWidgetTranslator();
  struct Case {
    const char* What;
    std::function<std::unique_ptr<ICalendarStore>()> Store;
    const char* EnglishEntry;  // the address book's entry, or the note
    const char* GermanEntry;
  };
  const Case cases[] = {
      {"an address book", [] { return std::make_unique<TFoldersStore>(); }, "Kontakte (address book)",
       "Kontakte (Adressbuch)"},
      {"no store", [] { return std::unique_ptr<ICalendarStore>(); },
       "The desktop has no calendar store", "Kein Kalenderspeicher des Desktops vorhanden"},
      // The store's own sentence stands alone, said once.
      {"no session bus", [] { return std::make_unique<TUnreachableStore>(kNoSessionBusMessage); },
       "The desktop's calendar store cannot be reached: no session bus",
       "Der Kalenderspeicher des Desktops ist nicht erreichbar: kein Sitzungsbus"},
      // Another failure is put into the page's sentence.
      {"another failure", [] { return std::make_unique<TUnreachableStore>("", true); },
       "The desktop's calendar store cannot be reached: std::bad_alloc",
       "Der Kalenderspeicher des Desktops ist nicht erreichbar: std::bad_alloc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SetCalendarStoreFactory(c.Store);
    localizer->SwitchLanguage(test::kEnglishUS);
    ASSERT_EQ(localizer->GetLanguageID(), test::kEnglishUS);
    TOwned<TCalendarDynamicEventTreeProperties> sources = MakeOwned<TCalendarDynamicEventTreeProperties>();
    sources->UseFolderList = true;
    sources->FolderIDs = {"book-1"};
    // The address book's entry (the last one) or the note, and the list's checks.
    const auto shown = [](QWidget* dialog) {
      auto* folders = dialog->findChild<QListWidget*>(QStringLiteral("FolderList"));
      std::vector<bool> checks;
      for (int i = 0; i < folders->count(); ++i) checks.push_back(folders->item(i)->checkState() == Qt::Checked);
      const QString text = folders->count() ? folders->item(folders->count() - 1)->text()
                                            : dialog->findChild<QLabel*>(QStringLiteral("StoreNote"))->text();
      return std::pair{text.toStdString(), checks};
    };
    std::pair<std::string, std::vector<bool>> english, german;
    EXPECT_FALSE(Edit({{sources.get(), {}}}, [&](QWidget* dialog) {
      english = shown(dialog);
      localizer->SwitchLanguage(kLanguageGerman);
      german = shown(dialog);
      Press(dialog, "CancelBtn");
    }));
    EXPECT_EQ(english.first, c.EnglishEntry);
    EXPECT_EQ(german.first, c.GermanEntry);
    EXPECT_EQ(german.second, english.second);
    if (!english.second.empty()) {
      EXPECT_EQ(english.second, (std::vector<bool>{false, true}));
    }
  }
#else
  GTEST_SKIP() << "the catalogues are not built";
#endif
}

// The dialog's pictures against the golden images kept beside the tests (looked at once by eye); a
// few pixels may differ with the font rasterizer. OST_UPDATE_GOLDEN=1 writes them anew.
std::string CompareWithGolden(const QImage& shot, const std::string& name) {
  const QString path = QString::fromStdString(std::string(OST_TEST_DATA_DIR) + "/desktop/ui/" + name);
  const QImage image = shot.convertToFormat(QImage::Format_RGB32);
  if (std::getenv("OST_UPDATE_GOLDEN")) return image.save(path) ? "" : "cannot write " + path.toStdString();
  QImage golden(path);
  if (golden.isNull()) return "no golden image " + path.toStdString();
  golden = golden.convertToFormat(QImage::Format_RGB32);
  if (golden.size() != image.size())
    return "size " + std::to_string(image.width()) + "x" + std::to_string(image.height()) + " against " +
           std::to_string(golden.width()) + "x" + std::to_string(golden.height());
  int differing = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb a = image.pixel(x, y), b = golden.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 64 || std::abs(qGreen(a) - qGreen(b)) > 64 || std::abs(qBlue(a) - qBlue(b)) > 64)
        ++differing;
    }
  if (differing * 100 > image.width() * image.height()) return std::to_string(differing) + " pixels differ";
  return {};
}

// A language access that can switch, so that the language page is offered.
class TSwitchingLanguageAccess : public test::TFakeLanguageAccess {
 public:
  TSwitchingLanguageAccess() : TFakeLanguageAccess("") {}
  bool CanSwitchLanguage() override { return true; }
};

// The language page offered while the object lives: Localizer (German and English by default) and a
// language access that can switch.
struct TLanguagesOffered {
  explicit TLanguagesOffered(
      Ref<ILocalizer> localizer = Make<test::TFakeLocalizer>(std::vector<std::int32_t>{kLanguageGerman, test::kEnglishUS})) {
    SetLocalizer(std::move(localizer));
    SetLanguageAccess(Make<TSwitchingLanguageAccess>());
  }
  ~TLanguagesOffered() {
    SetLanguageAccess(nullptr);
    SetLocalizer(nullptr);
  }
};

TEST_F(DesktopSettingsFramesTest, EachPageLooksAsItsGoldenImageAndTheButtonsFlankTheMiddle) {
  const TLanguagesOffered offered;
  TOwned<TTessalyProperties> refresh = MakeOwned<TTessalyProperties>();
  TOwned<TLanguageProperties> language = MakeOwned<TLanguageProperties>();
  TOwned<TAlbumLanguagePropertiesWrapper> names = MakeOwned<TAlbumLanguagePropertiesWrapper>();
  names->GetNames()->Names.SetValue("mondayshort", "Mon");
  std::vector<QImage> shots;
  QString mondayShort;
  int okRight = 0, cancelLeft = 0, middle = 0;
  EXPECT_FALSE(Edit({{refresh.get(), {}}, {language.get(), {}}, {names.get(), {}}}, [&](QWidget* dialog) {
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("Pages"));
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      if (i == 2) {
        QWidget* sheet = ShowNamesPage(dialog);
        if (sheet) mondayShort = sheet->findChild<QLineEdit*>(QStringLiteral("mondayshort"))->text();
      }
      QApplication::processEvents();
      shots.push_back(dialog->grab().toImage());
    }
    auto* bottom = dialog->findChild<QWidget*>(QStringLiteral("Panel2"));
    middle = bottom->width() / 2;
    auto* ok = dialog->findChild<QWidget*>(QStringLiteral("OkBtn"));
    auto* cancel = dialog->findChild<QWidget*>(QStringLiteral("CancelBtn"));
    okRight = ok->mapTo(bottom, QPoint(ok->width(), 0)).x();
    cancelLeft = cancel->mapTo(bottom, QPoint(0, 0)).x();
    Press(dialog, "CancelBtn");
  }));
  EXPECT_NEAR(okRight, middle - 5, 1);
  EXPECT_NEAR(cancelLeft, middle + 5, 1);
  // What the pictures must show, checked apart from them: the names page holds the object's names.
  EXPECT_EQ(mondayShort, QStringLiteral("Mon"));
  const char* files[] = {"settings-refresh.png", "settings-language.png", "settings-names.png"};
  ASSERT_EQ(shots.size(), 3u);
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const std::string fault = CompareWithGolden(shots[i], files[i]);
    EXPECT_TRUE(fault.empty()) << files[i] << ": " << fault;
  }
}

// Every tab of the settings dialog shows whole, also when a language switch makes a text longer (the
// dialog widens); while the dialog is open the program can retitle it and bring it to the front.
TEST_F(DesktopSettingsFramesTest, EveryTabShowsWholeAndTheOpenDialogTakesANewTitle) {
  const TLanguagesOffered offered;
  TOwned<TTessalyProperties> refresh = MakeOwned<TTessalyProperties>();
  TOwned<TLanguageProperties> language = MakeOwned<TLanguageProperties>();
  TOwned<TAlbumLanguagePropertiesWrapper> names = MakeOwned<TAlbumLanguagePropertiesWrapper>();
  EXPECT_FALSE(Edit({{refresh.get(), {}}, {language.get(), {}}, {names.get(), {}}}, [&](QWidget* dialog) {
    QTabBar* bar = dialog->findChild<QTabWidget*>(QStringLiteral("Pages"))->tabBar();
    const auto whole = [bar] {
      for (int i = 0; i < bar->count(); ++i)
        if (!bar->rect().contains(bar->tabRect(i))) return false;
      return true;
    };
    EXPECT_EQ(bar->count(), 3);
    EXPECT_TRUE(whole());
    const int width = dialog->width();
    bar->setTabText(2, bar->tabText(2) + QStringLiteral(" mit einer langen Erklärung"));
    QApplication::processEvents();
    EXPECT_GT(dialog->width(), width);
    EXPECT_TRUE(whole());
    GetSettingsDialog()->SetCaption("Norvik Marbury - Settings");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Norvik Marbury - Settings"));
    GetSettingsDialog()->Focus();
    Press(dialog, "CancelBtn");
  }));
  GetSettingsDialog()->SetCaption("closed");  // no dialog: nothing to retitle
}

// A language picked on the page whose catalogue does not load: the page says so, the language shown
// before comes back and stays chosen, and OK keeps it.
TEST_F(DesktopSettingsFramesTest, ALanguageThatDoesNotLoadIsSaidAndThePageKeepsTheOneBefore) {
  const auto localizer =
      Make<test::TFakeLocalizer>(std::vector<std::int32_t>{kLanguageGerman, test::kEnglishUS, 0x040C}, 0x040C);
  localizer->Unloadable = test::kEnglishUS;
  const TLanguagesOffered offered(localizer);
  struct TMessages : public Implements<TInterfacedObject, IUserDialogs> {
    void ShowWaitWindow(const std::string&, const std::string&) override {}
    void HideWaitWindow() override {}
    void ShowMessage(const std::string& text) override { Shown.push_back(text); }
    void ShowError(const std::string& text) override { Shown.push_back(text); }
    std::vector<std::string> Shown;
  };
  const Ref<TMessages> messages = Make<TMessages>();
  SetUserDialogs(messages);
  struct TFree {
    ~TFree() { SetUserDialogs(nullptr); }
  } freeDialogs;
  TOwned<TTessalyProperties> refresh = MakeOwned<TTessalyProperties>();
  TOwned<TLanguageProperties> language = MakeOwned<TLanguageProperties>();
  language->LanguageID = 0x040C;
  QString shown;
  EXPECT_TRUE(Edit({{refresh.get(), {}}, {language.get(), {}}}, [&](QWidget* dialog) {
    dialog->findChild<QTabWidget*>(QStringLiteral("Pages"))->setCurrentIndex(1);
    auto* list = dialog->findChild<QComboBox*>(QStringLiteral("LanguageComboBox"));
    list->setCurrentIndex(list->findData(test::kEnglishUS));
    shown = list->currentText();
    Press(dialog, "OkBtn");
  }));
  EXPECT_EQ(localizer->Switches, (std::vector<std::int32_t>{test::kEnglishUS, 0x040C}));
  EXPECT_EQ(localizer->GetLanguageID(), 0x040C);
  EXPECT_EQ(language->LanguageID, 0x040C);
  EXPECT_EQ(shown.toStdString(), "Français / French");
  ASSERT_EQ(messages->Shown.size(), 1u);
  EXPECT_NE(messages->Shown[0].find("\"English / English\""), std::string::npos) << messages->Shown[0];
}

TEST_F(DesktopSettingsFramesTest, MenusShowShortcutsWithTheProgramsKeyNames) {
  const QString text = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete).toString(QKeySequence::NativeText);
  EXPECT_TRUE(text.contains(QStringLiteral("Strg")) && text.contains(QStringLiteral("Umsch")) &&
              text.contains(QStringLiteral("Entf")))
      << text.toStdString();
  EXPECT_EQ(QKeySequence(Qt::Key_PageUp).toString(QKeySequence::NativeText), QStringLiteral("BildAuf"));
  EXPECT_EQ(QKeySequence(Qt::Key_F13).toString(QKeySequence::NativeText), QStringLiteral("F13"));
  FinalizeDesktopUi();
  EXPECT_EQ(QKeySequence(Qt::Key_PageUp).toString(QKeySequence::NativeText), QStringLiteral("PgUp"));
  InitDesktopUi();
}

TEST_F(DesktopSettingsFramesTest, At192DpiNoCaptionIsClipped) {
  // The dialog's height at 96 dpi, then everything at 192 dpi.
  auto measure = [this](std::vector<std::string>& clipped) {
    TOwned<TTessalyProperties> settings = MakeOwned<TTessalyProperties>();
    int height = 0;
    EXPECT_TRUE(Edit({{settings.get(), {}}}, [&](QWidget* dialog) {
      height = dialog->height();
      for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        auto* label = qobject_cast<QLabel*>(widget);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!label && !button) continue;
        const QSize hint = widget->sizeHint();
        if (widget->width() < hint.width() || widget->height() < hint.height())
          clipped.push_back((label ? label->text() : button->text()).toStdString());
      }
      Press(dialog, "OkBtn");
    }));
    return height;
  };
  std::vector<std::string> clipped;
  const int normal = measure(clipped);
  EXPECT_TRUE(clipped.empty()) << clipped.front();
  StartApp(true);
  const int doubled = measure(clipped);
  EXPECT_TRUE(clipped.empty()) << clipped.front();
  EXPECT_GT(doubled, normal * 5 / 4) << "the layout grows with the font";
}

// What of Page is cut off: a caption narrower or lower than it asks for, an edit or list narrower
// than its smallest size, or a control that does not lie inside the page. Controls in a scrolled
// area lie inside its content, which must fit the area's width (it scrolls only up and down), and the
// area inside the page.
// Checked counts the controls looked at.
std::vector<std::string> CutOffOnPage(QWidget* page, int& checked) {
  std::vector<std::string> cut;
  const QRect pageRect = page->rect();
  for (QWidget* widget : page->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(page)) continue;
    auto* label = qobject_cast<QLabel*>(widget);
    auto* button = qobject_cast<QAbstractButton*>(widget);
    auto* edit = qobject_cast<QLineEdit*>(widget);
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (!label && !button && !edit && !combo) continue;
    ++checked;
    const std::string what = widget->metaObject()->className() + std::string(" ") +
                             (label ? label->text() : button ? button->text() : widget->objectName()).toStdString();
    if (label || button) {
      const QSize hint = widget->sizeHint();
      if (widget->width() < hint.width() || widget->height() < hint.height()) cut.push_back("clipped: " + what);
    } else {
      const QSize least = widget->minimumSizeHint();
      if (widget->width() < least.width() || widget->height() < least.height()) cut.push_back("squeezed: " + what);
    }
    QWidget* area = nullptr;
    for (QWidget* up = widget->parentWidget(); up && up != page; up = up->parentWidget())
      if (qobject_cast<QScrollArea*>(up)) area = up;
    if (area) {
      auto* scroll = static_cast<QScrollArea*>(area);
      const QRect content = scroll->widget()->rect();
      const QRect at(widget->mapTo(scroll->widget(), QPoint(0, 0)), widget->size());
      if (!content.contains(at)) cut.push_back("outside its scrolled area: " + what);
      if (content.width() > scroll->viewport()->width()) cut.push_back("scrolled area too narrow for " + what);
      if (!pageRect.contains(QRect(area->mapTo(page, QPoint(0, 0)), area->size())))
        cut.push_back("scrolled area outside the page: " + what);
    } else if (!pageRect.contains(QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()))) {
      cut.push_back("outside the page: " + what);
    }
  }
  return cut;
}

TEST_F(DesktopSettingsFramesTest, LanguageAndNamesPagesAt192DpiKeepEveryControlWholeInsideThePage) {
  struct TFree {
    ~TFree() {
      SetLanguageAccess(nullptr);
      SetLocalizer(nullptr);
    }
  } freeFactories;
  struct TMode {
    const char* Name;
    bool Doubled, Scaled;
  };
  std::vector<int> fieldHeights;
  for (const TMode mode : {TMode{"96 dpi", false, false}, TMode{"the desktop's font doubled", true, false},
                           TMode{"scale factor 2", false, true}}) {
    SCOPED_TRACE(mode.Name);
    StartApp(mode.Doubled, mode.Scaled);
    SetLocalizer(Make<test::TFakeLocalizer>(std::vector<std::int32_t>{kLanguageGerman, test::kEnglishUS}));
    SetLanguageAccess(Make<TSwitchingLanguageAccess>());
    TOwned<TTessalyProperties> refresh = MakeOwned<TTessalyProperties>();
    TOwned<TLanguageProperties> language = MakeOwned<TLanguageProperties>();
    TOwned<TAlbumLanguagePropertiesWrapper> names = MakeOwned<TAlbumLanguagePropertiesWrapper>();
    std::vector<std::string> titles, cut;
    qreal ratio = 0;
    int namesFieldHeight = 0;
    EXPECT_FALSE(Edit({{refresh.get(), {}}, {language.get(), {}}, {names.get(), {}}}, [&](QWidget* dialog) {
      auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("Pages"));
      ASSERT_EQ(tabs->count(), 3);
      for (int i = 1; i < 3; ++i) {
        tabs->setCurrentIndex(i);
        titles.push_back(tabs->tabText(i).toStdString());
        if (i == 2) {
          QWidget* sheet = ShowNamesPage(dialog);
          ASSERT_TRUE(sheet);
          namesFieldHeight = sheet->findChild<QLineEdit*>(QStringLiteral("january"))->height();
        } else {
          EXPECT_TRUE(tabs->currentWidget()->findChild<QComboBox*>(QStringLiteral("LanguageComboBox")));
        }
        QApplication::processEvents();
        int checked = 0;
        for (const std::string& fault : CutOffOnPage(tabs->currentWidget(), checked))
          cut.push_back(titles.back() + ": " + fault);
        // The language page's caption and list; the names page's 38 fields and their labels.
        EXPECT_GE(checked, i == 1 ? 2 : 38 + 19) << titles.back();
      }
      ratio = dialog->grab().devicePixelRatio();
      Press(dialog, "CancelBtn");
    }));
    EXPECT_EQ(titles, (std::vector<std::string>{"Sprache", SAlbumLanguageNamesCaption}));
    EXPECT_TRUE(cut.empty()) << cut.size() << " faults, the first: " << cut.front();
    EXPECT_EQ(ratio, mode.Scaled ? 2.0 : 1.0) << "the pictures are drawn at the screen's scale";
    fieldHeights.push_back(namesFieldHeight);
    SetLanguageAccess(nullptr);
    SetLocalizer(nullptr);
  }
  // The fields grow with the font; a scale factor leaves the layout's pixels as they are at 96 dpi.
  ASSERT_EQ(fieldHeights.size(), 3u);
  EXPECT_GT(fieldHeights[1], fieldHeights[0] * 3 / 2);
  EXPECT_EQ(fieldHeights[2], fieldHeights[0]);
}


// The calendars page: the store's folders checked as stored, one left out, an .ics file added
// through the file dialog, birthdays off; OK gives them to the settings object. Without a store
// the page says so and the stored folder choice stays.
TEST_F(DesktopSettingsFramesTest, CalendarsPageChoosesFoldersFilesAndKinds) {
  struct TReset {
    ~TReset() { SetCalendarStoreFactory(nullptr); }
  } reset;
  const std::string ics = testing::TempDir() + "kalender-seite.ics";
  std::ofstream(ics) << "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
  SetCalendarStoreFactory([] { return std::make_unique<TFoldersStore>(); });
  TOwned<TCalendarDynamicEventTreeProperties> sources = MakeOwned<TCalendarDynamicEventTreeProperties>();
  std::vector<bool> shownChecks;
  EXPECT_TRUE(Edit({{sources.get(), {}}}, [&](QWidget* dialog) {
    auto* folders = dialog->findChild<QListWidget*>(QStringLiteral("FolderList"));
    ASSERT_TRUE(folders);
    for (int i = 0; i < folders->count(); ++i) shownChecks.push_back(folders->item(i)->checkState() == Qt::Checked);
    ASSERT_EQ(folders->count(), 2);
    folders->item(1)->setCheckState(Qt::Unchecked);
    // The file dialog is answered on every tick until it has gone: its accept may refuse while its
    // folder is still being read. A message it shows instead (a file not found) is recorded and
    // closed, so that no modal wait is left standing.
    std::string fileDialogMessage;
    auto* chooser = new QTimer(dialog);
    chooser->setInterval(20);
    QObject::connect(chooser, &QTimer::timeout, [ics, &fileDialogMessage] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        files->selectFile(QString::fromStdString(ics));
        QMetaObject::invokeMethod(files, "accept");
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        fileDialogMessage = box->text().toStdString();
        box->reject();
      }
    });
    chooser->start();
    Press(dialog, "AddFileButton");
    chooser->stop();
    EXPECT_EQ(fileDialogMessage, "");
    dialog->findChild<QCheckBox*>(QStringLiteral("BirthdaysCheck"))->setChecked(false);
    EXPECT_EQ(dialog->findChild<QListWidget*>(QStringLiteral("FileList"))->count(), 1);
    Press(dialog, "OkBtn");
  }));
  EXPECT_EQ(shownChecks, (std::vector<bool>{true, true})) << "every folder without a stored list";
  EXPECT_TRUE(sources->UseFolderList);
  EXPECT_EQ(sources->FolderIDs, std::vector<std::string>{"cal-1"});
  EXPECT_EQ(sources->CalendarFiles, std::vector<std::string>{ics});
  EXPECT_FALSE(sources->ImportBirthdays);
  EXPECT_TRUE(sources->ImportAppointments);

  // No store: said on the page; a file removed, the folder list kept.
  SetCalendarStoreFactory([] { return std::unique_ptr<ICalendarStore>(); });
  bool noteShown = false;
  EXPECT_TRUE(Edit({{sources.get(), {}}}, [&](QWidget* dialog) {
    noteShown = dialog->findChild<QLabel*>(QStringLiteral("StoreNote"))->isVisibleTo(dialog);
    auto* files = dialog->findChild<QListWidget*>(QStringLiteral("FileList"));
    files->setCurrentRow(0);
    Press(dialog, "RemoveFileButton");
    Press(dialog, "OkBtn");
  }));
  EXPECT_TRUE(noteShown);
  EXPECT_TRUE(sources->CalendarFiles.empty());
  EXPECT_EQ(sources->FolderIDs, std::vector<std::string>{"cal-1"});
}

}  // namespace
}  // namespace ost
