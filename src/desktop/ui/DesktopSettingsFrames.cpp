#include "desktop/ui/DesktopSettingsFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

#include "desktop/CalendarSourcesEdit.h"
#include "desktop/IPropertyToTPropertiesWrapper.h"
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/SettingsDialogInt.h"
#include "desktop/StartLanguageSelectionFormUnit.h"
#include "desktop/TessalyProperties.h"
#include "desktop/ui/AlbumLanguageNamesSheet.h"
#include "pages/ui/CalendarDateFrames.h"
#include "desktop/ui/ShortcutTexts.h"
#include "editing/ui/PropertyViewWidget.h"
#include "editing/ui/WexoSpinEditWidget.h"
#include "editing/ui/WorkingWindow.h"
#include "framework/LanguageAccess.h"
#include "pages/CalendarDynamicEventTree.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"
#include "slideshow/ui/TextPropertyFrames.h"

namespace ost {

namespace {

// The captions of the refresh frame, by program.
struct TRefreshFrameTexts {
  const char* Group;
  const char* AtStart;
  const char* AtInterval;
  const char* NoAutoSwitch;  // nullptr: not offered
  const char* IntervalLabel;
};

constexpr TRefreshFrameTexts kTessalyTexts{" Bilderwechsel: ", "Beim Start von Tessaly", "Zeitlich wechselnd",
                                           "Nicht automatisch wechseln", "Bildwechselintervall:"};
constexpr TRefreshFrameTexts kPlenwickTexts{" Aktualisierung: ", "Beim Start von Plenwick", "Aktualisierungsintervall",
                                            nullptr, "Intervall:"};

// Beside the interval's fields.
constexpr const char* SIntervalBounds = "Das Intervall ist mindestens 1 min lang; Sekunden 0 bis 59.";

}  // namespace

class TTessalyPropertyEditorFrame : public TPropertyEditorFrame {
  OST_CLASS(TTessalyPropertyEditorFrame, TPropertyEditorFrame)

 public:
  static std::string EditorCaption() { return "Bilderwechsel"; }

  QWidget* CreateWidget(QWidget* parent) override {
    const TRefreshFrameTexts& texts = Texts();
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    auto* group = new QGroupBox(QString::fromUtf8(texts.Group), widget);
    group->setObjectName(QStringLiteral("GroupBox"));
    auto* groupLayout = new QVBoxLayout(group);
    atStart_ = new QRadioButton(QString::fromUtf8(texts.AtStart), group);
    atStart_->setObjectName(QStringLiteral("ProgStartCheck"));
    atInterval_ = new QRadioButton(QString::fromUtf8(texts.AtInterval), group);
    atInterval_->setObjectName(QStringLiteral("IntervalCheck"));
    noAuto_ = new QRadioButton(QString::fromUtf8(texts.NoAutoSwitch ? texts.NoAutoSwitch : "Nicht automatisch wechseln"),
                               group);
    noAuto_->setObjectName(QStringLiteral("NoAutoSwitchCheck"));
    noAuto_->setVisible(texts.NoAutoSwitch != nullptr);
    // A stored mode the frame does not offer checks no button, and no button is checked for it.
    atStart_->setAutoExclusive(false);
    atInterval_->setAutoExclusive(false);
    noAuto_->setAutoExclusive(false);
    groupLayout->addWidget(atStart_);
    groupLayout->addWidget(atInterval_);
    groupLayout->addWidget(noAuto_);
    panel_ = new QWidget(group);
    panel_->setObjectName(QStringLiteral("IntervalPanel"));
    auto* panelLayout = new QHBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(new QLabel(QString::fromUtf8(texts.IntervalLabel), panel_));
    minutes_ = CreateWexoSpinEditWidget(panel_, "MinEdit");
    seconds_ = CreateWexoSpinEditWidget(panel_, "SecEdit");
    SetUpEdit(minutes_, kMaxRefreshMinutes);
    SetUpEdit(seconds_, 59);
    panelLayout->addWidget(minutes_);
    panelLayout->addWidget(new QLabel(QStringLiteral("min"), panel_));
    panelLayout->addWidget(seconds_);
    panelLayout->addWidget(new QLabel(QStringLiteral("s"), panel_));
    // The interval's bounds, said where they apply (on the fields and the row that holds them): a
    // shorter interval is taken as the least one, and the fields then show it.
    for (QWidget* boundsShown : {panel_, minutes_, seconds_}) boundsShown->setToolTip(QString::fromUtf8(SIntervalBounds));
    panelLayout->addStretch(1);
    groupLayout->addWidget(panel_);
    layout->addWidget(group);
    auto* defaults = new QPushButton(QStringLiteral("Standardwerte"), widget);
    defaults->setObjectName(QStringLiteral("DefaultsButton"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(defaults);
    layout->addLayout(buttonRow);
    layout->addStretch(1);
    // The dialog starts with the cursor in the minutes.
    widget->setFocusProxy(minutes_);

    QObject::connect(atInterval_, &QRadioButton::clicked, widget, [this] { TakeMode(kRefreshAtInterval); });
    QObject::connect(atStart_, &QRadioButton::clicked, widget, [this] { TakeMode(kRefreshAtStart); });
    QObject::connect(noAuto_, &QRadioButton::clicked, widget, [this] { TakeMode(kRefreshNever); });
    QObject::connect(defaults, &QPushButton::clicked, widget, [this] {
      if (!Settings()) return;
      LoadDefaultTessalySettings(*Settings());
      UpdateControls();
      DoChange();
    });
    return widget;
  }

  void UpdateControls() override {
    TPropertyEditorFrame::UpdateControls();
    GetWidget();
    TTessalyProperties* settings = Settings();
    if (!settings) return;
    std::int32_t minutes = 0, seconds = 0;
    SplitRefreshInterval(settings->Interval, minutes, seconds);
    SetSpinEditValueSilently(*WexoSpinEditOf(minutes_), minutes);
    SetSpinEditValueSilently(*WexoSpinEditOf(seconds_), seconds);
    ShowMode(settings->Mode);
  }

 protected:
  virtual const TRefreshFrameTexts& Texts() const { return kTessalyTexts; }

 private:
  TTessalyProperties* Settings() const { return dynamic_cast<TTessalyProperties*>(GetProperties()); }

  void SetUpEdit(QWidget* edit, std::int32_t max) {
    TWexoSpinEdit* spin = WexoSpinEditOf(edit);
    spin->ValueType = TSpinValueType::vtInteger;
    spin->MinValue = 0;
    spin->MaxValue = max;
    spin->OnChange = [this, edit] { TakeInterval(edit); };
  }

  static void SplitRefreshInterval(std::int32_t interval, std::int32_t& minutes, std::int32_t& seconds) {
    minutes = interval / 60000;
    seconds = (interval / 1000) % 60;
  }

  // The field Edited was taken (left, Enter, a step): the interval is what the two fields show, by
  // the one rule of RefreshIntervalOfFields, and both fields show it at once. So what they show is
  // what OK stores, whichever field was typed into first.
  void TakeInterval(QWidget* edited) {
    TTessalyProperties* settings = Settings();
    if (!settings) return;
    // The committing field's last value changes only after its event: its value is the one it shows
    // now; the other field shows its last value.
    const auto shown = [edited](QWidget* field) {
      const TWexoSpinEdit& spin = *WexoSpinEditOf(field);
      return field == edited ? spin.GetValue() : spin.GetLastValue();
    };
    const std::int32_t interval = RefreshIntervalOfFields(shown(minutes_), shown(seconds_));
    std::int32_t shownMinutes = 0, shownSeconds = 0;
    SplitRefreshInterval(interval, shownMinutes, shownSeconds);
    SetSpinEditValueSilently(*WexoSpinEditOf(minutes_), shownMinutes);
    SetSpinEditValueSilently(*WexoSpinEditOf(seconds_), shownSeconds);
    if (interval == settings->Interval) return;
    settings->Interval = interval;
    DoChange();
  }

  void TakeMode(std::uint8_t mode) {
    if (TTessalyProperties* settings = Settings()) settings->Mode = mode;
    ShowMode(mode);
    DoChange();
  }

  void ShowMode(std::uint8_t mode) {
    for (auto [button, value] : {std::pair{atInterval_, kRefreshAtInterval}, {atStart_, kRefreshAtStart},
                                 {noAuto_, kRefreshNever}}) {
      const QSignalBlocker blocker(button);
      button->setChecked(mode == value);
    }
    panel_->setEnabled(mode == kRefreshAtInterval);
  }

  QRadioButton* atStart_ = nullptr;
  QRadioButton* atInterval_ = nullptr;
  QRadioButton* noAuto_ = nullptr;
  QWidget* panel_ = nullptr;
  QWidget* minutes_ = nullptr;
  QWidget* seconds_ = nullptr;
};

// The calendar program's wording; it does not offer "Nicht automatisch wechseln".
class TPlenwickPropertyEditorFrame : public TTessalyPropertyEditorFrame {
  OST_CLASS(TPlenwickPropertyEditorFrame, TTessalyPropertyEditorFrame)

 public:
  static std::string EditorCaption() { return "Aktualisierung"; }

 protected:
  const TRefreshFrameTexts& Texts() const override { return kPlenwickTexts; }
};

class TLanguagePropertyEditorFrame : public TPropertyEditorFrame {
  OST_CLASS(TLanguagePropertyEditorFrame, TPropertyEditorFrame)

 public:
  static std::string EditorCaption() { return "Sprache"; }

  QWidget* CreateWidget(QWidget* parent) override {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->addWidget(new QLabel(QStringLiteral("Sprache der Benutzeroberfläche:"), widget));
    languages_ = new QComboBox(widget);
    languages_->setObjectName(QStringLiteral("LanguageComboBox"));
    layout->addWidget(languages_);
    askAtStart_ = new QCheckBox(QStringLiteral("Beim nächsten Start nach der Sprache fragen"), widget);
    askAtStart_->setObjectName(QStringLiteral("AskAtStartCheck"));
    layout->addWidget(askAtStart_);
    layout->addStretch(1);
    QObject::connect(languages_, &QComboBox::currentIndexChanged, widget, [this](int index) {
      TLanguageProperties* settings = Settings();
      if (!settings || index < 0) return;
      const std::int32_t chosen = languages_->itemData(index).toInt();
      // The open windows, this dialog too, show the chosen language at once. A language whose
      // catalogue cannot be loaded is said, and the language chosen before stays.
      if (GetLocalizer()->GetLanguageID() != chosen && !SwitchLanguageOrTell(chosen, GetLanguageDisplayName(chosen))) {
        const QSignalBlocker blocker(languages_);
        languages_->setCurrentIndex(languages_->findData(settings->LanguageID));
        return;
      }
      settings->LanguageID = chosen;
      DoChange();
    });
    QObject::connect(askAtStart_, &QCheckBox::toggled, widget, [this](bool on) {
      if (TLanguageProperties* settings = Settings()) settings->AskAtStart = on;
      DoChange();
    });
    return widget;
  }

  void UpdateControls() override {
    TPropertyEditorFrame::UpdateControls();
    GetWidget();
    TLanguageProperties* settings = Settings();
    if (!settings) return;
    const QSignalBlocker blockList(languages_);
    const QSignalBlocker blockCheck(askAtStart_);
    languages_->clear();
    std::vector<std::int32_t> ids = GetLocalizer()->GetLanguages();
    if (std::find(ids.begin(), ids.end(), settings->LanguageID) == ids.end()) ids.push_back(settings->LanguageID);
    for (std::int32_t id : ids) {
      languages_->addItem(QString::fromStdString(GetLanguageDisplayName(id)), id);
      if (id == settings->LanguageID) languages_->setCurrentIndex(languages_->count() - 1);
    }
    askAtStart_->setChecked(settings->AskAtStart);
  }

 private:
  TLanguageProperties* Settings() const { return dynamic_cast<TLanguageProperties*>(GetProperties()); }
  QComboBox* languages_ = nullptr;
  QCheckBox* askAtStart_ = nullptr;
};

// The user's calendars: the desktop store's calendars and address books to read, the iCalendar
// files read beside them, birthdays and appointments on or off. The store's folders are asked for
// once, when the page is first shown; a store that cannot be reached is said on the page, and the
// folder choice then stays as stored. A language switch puts the list's entries and the note into
// the new language at once.
// The page's notes on the desktop's calendar store, and the mark of an address book in its list.
constexpr const char* SNoCalendarStore = "Kein Kalenderspeicher des Desktops vorhanden";
constexpr const char* SCalendarStoreEmpty = "Der Kalenderspeicher des Desktops enthält keine Kalender.";
constexpr const char* SCalendarStoreUnreachable = "Der Kalenderspeicher des Desktops ist nicht erreichbar: %s";
constexpr const char* SAddressBookItem = "%s (Adressbuch)";

class TCalendarSourcesEditorFrame : public TPropertyEditorFrame {
  OST_CLASS(TCalendarSourcesEditorFrame, TPropertyEditorFrame)

 public:
  static std::string EditorCaption() { return "Kalender"; }

  ~TCalendarSourcesEditorFrame() override {
    link_->Frame = nullptr;
    if (link_->Listener) RemoveLanguageListener(link_->Listener);
    link_->Listener = 0;
  }

  QWidget* CreateWidget(QWidget* parent) override {
    auto* widget = new QWidget(parent);
    // The entries and the note are made from texts with values, which the windows' translator
    // cannot take back to their German source: the page puts them into the new language itself.
    // The listener goes with the page's widget or with the frame, whichever goes first.
    link_->Frame = this;
    link_->Listener = AddLanguageListener([link = link_, alive = QPointer<QWidget>(widget)] {
      if (link->Frame && alive) link->Frame->ShowLanguageTexts();
    });
    QObject::connect(widget, &QObject::destroyed, [link = link_] {
      if (link->Listener) RemoveLanguageListener(link->Listener);
      link->Listener = 0;
    });
    auto* layout = new QVBoxLayout(widget);
    auto* folderGroup = new QGroupBox(QStringLiteral(" Kalender und Adressbücher: "), widget);
    auto* folderLayout = new QVBoxLayout(folderGroup);
    folders_ = new QListWidget(folderGroup);
    folders_->setObjectName(QStringLiteral("FolderList"));
    folderLayout->addWidget(folders_);
    storeNote_ = new QLabel(folderGroup);
    storeNote_->setObjectName(QStringLiteral("StoreNote"));
    storeNote_->setWordWrap(true);
    storeNote_->hide();
    folderLayout->addWidget(storeNote_);
    layout->addWidget(folderGroup);

    auto* fileGroup = new QGroupBox(QStringLiteral(" Kalenderdateien (.ics): "), widget);
    auto* fileLayout = new QHBoxLayout(fileGroup);
    files_ = new QListWidget(fileGroup);
    files_->setObjectName(QStringLiteral("FileList"));
    fileLayout->addWidget(files_, 1);
    auto* fileButtons = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Hinzufügen..."), fileGroup);
    add->setObjectName(QStringLiteral("AddFileButton"));
    auto* remove = new QPushButton(QStringLiteral("&Entfernen"), fileGroup);
    remove->setObjectName(QStringLiteral("RemoveFileButton"));
    // Enter confirms the dialog also when one of them has the focus (after a file was added).
    add->setAutoDefault(false);
    remove->setAutoDefault(false);
    fileButtons->addWidget(add);
    fileButtons->addWidget(remove);
    fileButtons->addStretch(1);
    fileLayout->addLayout(fileButtons);
    layout->addWidget(fileGroup);

    birthdays_ = new QCheckBox(QStringLiteral("Geburtstage anzeigen"), widget);
    birthdays_->setObjectName(QStringLiteral("BirthdaysCheck"));
    appointments_ = new QCheckBox(QStringLiteral("Termine anzeigen"), widget);
    appointments_->setObjectName(QStringLiteral("AppointmentsCheck"));
    layout->addWidget(birthdays_);
    layout->addWidget(appointments_);

    QObject::connect(folders_, &QListWidget::itemChanged, widget, [this](QListWidgetItem* item) {
      const int row = folders_->row(item);
      if (row < 0 || static_cast<std::size_t>(row) >= edit_.Folders.size()) return;
      edit_.Folders[static_cast<std::size_t>(row)].Checked = item->checkState() == Qt::Checked;
      Take();
    });
    QObject::connect(add, &QPushButton::clicked, widget, [this, widget] { AddFile(widget); });
    QObject::connect(remove, &QPushButton::clicked, widget, [this] {
      if (edit_.RemoveFile(static_cast<std::size_t>(files_->currentRow()))) {
        ShowFiles();
        Take();
      }
    });
    QObject::connect(birthdays_, &QCheckBox::toggled, widget, [this](bool on) {
      edit_.Birthdays = on;
      Take();
    });
    QObject::connect(appointments_, &QCheckBox::toggled, widget, [this](bool on) {
      edit_.Appointments = on;
      Take();
    });
    return widget;
  }

  void UpdateControls() override {
    TPropertyEditorFrame::UpdateControls();
    GetWidget();
    TCalendarDynamicEventTreeProperties* settings = Settings();
    if (!settings) return;
    if (!storeAsked_) ReadStoreFolders();
    edit_.Load(*settings, storeFolders_);
    {
      const QSignalBlocker blocker(folders_);
      folders_->clear();
      for (const TCalendarSourceFolder& folder : edit_.Folders) {
        auto* item = new QListWidgetItem(FolderCaption(folder.Folder), folders_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(folder.Checked ? Qt::Checked : Qt::Unchecked);
      }
    }
    ShowFiles();
    const QSignalBlocker blockBirthdays(birthdays_);
    const QSignalBlocker blockAppointments(appointments_);
    birthdays_->setChecked(edit_.Birthdays);
    appointments_->setChecked(edit_.Appointments);
  }

 private:
  TCalendarDynamicEventTreeProperties* Settings() const {
    return dynamic_cast<TCalendarDynamicEventTreeProperties*>(GetProperties());
  }

  static QString FolderCaption(const TCalendarStoreFolder& folder) {
    const std::string name = folder.Name.empty() ? folder.UID : folder.Name;
    return QString::fromStdString(folder.Contacts ? Format(Tr(SAddressBookItem), {name}) : name);
  }

  void ReadStoreFolders() {
    storeAsked_ = true;
    noteReason_.clear();
    try {
      std::unique_ptr<ICalendarStore> store = CreateCalendarStore();
      if (!store) throw ECalendarStoreError(SNoCalendarStore);
      storeFolders_ = store->Folders();
      noteText_ = SCalendarStoreEmpty;
    } catch (const ECalendarStoreError& e) {
      // The store's own words say that it cannot be reached and why: they stand alone.
      storeFolders_.clear();
      noteText_ = nullptr;
      noteReason_ = e.what();
    } catch (const std::exception& e) {
      storeFolders_.clear();
      noteText_ = SCalendarStoreUnreachable;
      noteReason_ = e.what();
    }
    ShowNote();
    storeNote_->setVisible(storeFolders_.empty());
  }

  // The note in the current language (the page may already show).
  void ShowNote() {
    if (!storeFolders_.empty()) return;
    std::string note;
    if (!noteText_)
      note = TrMessage(noteReason_);
    else
      note = noteReason_.empty() ? Tr(noteText_) : Format(Tr(noteText_), {TrMessage(noteReason_)});
    storeNote_->setText(QString::fromStdString(note));
  }

  // The list's entries and the note in the language switched to; the checks stay as they are.
  void ShowLanguageTexts() {
    if (!folders_) return;
    {
      const QSignalBlocker blocker(folders_);
      for (int row = 0; row < folders_->count() && static_cast<std::size_t>(row) < edit_.Folders.size(); ++row)
        folders_->item(row)->setText(FolderCaption(edit_.Folders[static_cast<std::size_t>(row)].Folder));
    }
    if (storeAsked_) ShowNote();
  }

  void ShowFiles() {
    files_->clear();
    for (const std::string& file : edit_.Files) files_->addItem(QString::fromStdString(file));
  }

  void AddFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Kalenderdatei hinzufügen"));
    dialog.setObjectName(QStringLiteral("CalendarFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("iCalendar-Dateien (*.ics)"), QStringLiteral("Alle Dateien (*)")});
    if (dialog.exec() != QDialog::Accepted) return;
    bool added = false;
    for (const QString& file : dialog.selectedFiles())
      added = edit_.AddFile(QFileInfo(file).absoluteFilePath().toStdString()) || added;
    if (!added) return;
    ShowFiles();
    Take();
  }

  void Take() {
    if (TCalendarDynamicEventTreeProperties* settings = Settings()) edit_.Store(*settings);
    DoChange();
  }

  // The frame for its language listener while it lives.
  struct TLink {
    TCalendarSourcesEditorFrame* Frame = nullptr;
    int Listener = 0;
  };
  std::shared_ptr<TLink> link_ = std::make_shared<TLink>();
  TCalendarSourcesEdit edit_;
  std::vector<TCalendarStoreFolder> storeFolders_;
  bool storeAsked_ = false;
  // The note's German text, and the reason put into it, when there is one; without a text the
  // reason (the store's own words) is the note.
  const char* noteText_ = SCalendarStoreEmpty;
  std::string noteReason_;
  QListWidget* folders_ = nullptr;
  QLabel* storeNote_ = nullptr;
  QListWidget* files_ = nullptr;
  QCheckBox* birthdays_ = nullptr;
  QCheckBox* appointments_ = nullptr;
};

// The page of a wrapped property object: a property view over the whole frame that shows the
// wrapped object of the edited settings object. The object's own change reports count as the
// frame's changes.
class TIPropertySheetWrapper : public TPropertyEditorFrame {
  OST_CLASS(TIPropertySheetWrapper, TPropertyEditorFrame)

 public:
  QWidget* CreateWidget(QWidget* parent) override {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = CreatePropertyViewWidget(widget, "PropertyView");
    layout->addWidget(view_);
    PropertyViewOf(view_)->OnPropertiesChanged = [this] { DoChange(); };
    return widget;
  }

  void SetProperties(TProperties* properties) override {
    const bool changed = properties != GetProperties();
    TPropertyEditorFrame::SetProperties(properties);
    if (!changed) return;
    GetWidget();
    auto* wrapper = dynamic_cast<TIPropertyWrapper*>(properties);
    const Ref<IProperty> wrapped = wrapper ? wrapper->GetWrapped() : nullptr;
    TIPropertyView* view = PropertyViewOf(view_);
    if (wrapped)
      view->SetProperties(Ref<IInterface>(wrapped));
    else
      view->ClearProperties();
  }

 private:
  QWidget* view_ = nullptr;
};

namespace {

class TDesktopSettingsDialog : public Implements<TInterfacedObject, ISettingsDialog> {
  OST_CLASS(TDesktopSettingsDialog, TInterfacedObject)

 public:
  // The first page's object is the program's settings object: the dialog is its edit dialog on its
  // first frame, on top, with the other objects' pages beside that frame. The dialog leaves the tray
  // icon's menu (and the about dialog) usable while it is open.
  bool EditSettings(const std::vector<TSettingsDialogPage>& pages, const std::string& caption) override {
    if (pages.empty() || !pages.front().Properties) return false;
    TEditDialogOptions options;
    options.StayOnTop = true;
    options.OtherWindowsUsable = true;
    options.Opened = [this](QWidget* dialog) { open_ = dialog; };
    options.FirstPageTitle = pages.front().Title;
    options.AsPages = true;
    for (auto page = pages.begin() + 1; page != pages.end(); ++page)
      options.FurtherPages.push_back({page->Properties, page->Title});
    return ShowEditDialog(*pages.front().Properties, caption, 0, 0, options);
  }
  void Focus() override {
    if (!open_) return;
    open_->raise();
    open_->activateWindow();
  }
  void SetCaption(const std::string& caption) override {
    if (open_) open_->setWindowTitle(QString::fromStdString(caption));
  }

 private:
  QPointer<QWidget> open_;
};

const TClass kFrameClasses[] = {TTessalyPropertyEditorFrame::StaticClass(), TPlenwickPropertyEditorFrame::StaticClass(),
                                TLanguagePropertyEditorFrame::StaticClass(), TIPropertySheetWrapper::StaticClass(),
                                TCalendarSourcesEditorFrame::StaticClass()};

}  // namespace

void InitDesktopUi() {
  InstallShortcutTexts();
  InstallWorkingWindows();
  for (TClass cls : kFrameClasses) RegisterClass(cls);
  // The frames of text objects and their effects, by the names the objects answer.
  RegisterTextPropertyFrames();
  RegisterAlbumLanguageNamesSheet();
  RegisterCalendarDateFrames();
  SetSettingsDialog(Make<TDesktopSettingsDialog>().As<ISettingsDialog>());
}

void FinalizeDesktopUi() {
  SetSettingsDialog(nullptr);
  UnregisterTextPropertyFrames();
  UnregisterAlbumLanguageNamesSheet();
  UnregisterCalendarDateFrames();
  for (TClass cls : kFrameClasses) UnRegisterClass(cls);
  RemoveWorkingWindows();
  RemoveShortcutTexts();
}

}  // namespace ost
