/*
 * Builds the design helper's dialogs in code: two modal dialogs, one for a duration model and one
 * for a rotation model, and a single tool window for manual entry. The duration dialog writes each
 * edit into its model at once and shows both values back, while the rotation dialog writes its
 * model only on accept. The manual-entry window lives behind one static guarded pointer and is
 * created on demand by the Show function. Every control change reaches its model through a guarded
 * call, and the model's OnChanged repaints all controls from its state. Its place on screen is
 * read on the first show and written when the window is destroyed.
 */
#include "editing/ui/VisualDesignHelperDialogWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "editing/FormPlacement.h"
#include "editing/VisualDesignHelperManualTypeIn.h"
#include "editing/ui/ControlTools.h"
#include "editing/ui/WexoCxSpinEditWidget.h"
#include "editing/ui/WexoSpinEditWidget.h"

namespace ost {
namespace {

// Widget texts are UTF-8, so umlauts and the degree sign arrive intact.
QString Text(const char* text) { return QString::fromUtf8(text); }

// A floating-point spin edit named Name with its range, step, decimals and suffix.
QWidget* FloatEdit(QWidget* parent, const char* name, double minValue, double maxValue, double increment, int decimals,
                   const char* suffix) {
  // Used for the angle and time edits. ShowState leaves their type, decimals and step as set here
  // and updates only their range and value.
  QWidget* widget = CreateWexoSpinEditWidget(parent, name);
  TWexoSpinEdit& edit = *WexoSpinEditOf(widget);
  edit.ValueType = TSpinValueType::vtFloat;
  edit.MinValue = minValue;
  edit.MaxValue = maxValue;
  edit.Increment = increment;
  edit.Decimals = decimals;
  edit.SetSuffix(suffix);
  return widget;
}

// A floating-point Cx spin edit named Name (the dialogs' kind).
QWidget* CxFloatEdit(QWidget* parent, const char* name, double minValue, double maxValue, double increment,
                     double largeIncrement, int decimals, const char* suffix) {
  // The settings are gathered first and handed to the creating call in one piece.
  TCxSpinEditLook look;
  look.MinValue = minValue;
  look.MaxValue = maxValue;
  look.Increment = increment;
  look.LargeIncrement = largeIncrement;
  look.Decimals = decimals;
  look.Suffix = suffix;
  return CreateWexoCxSpinEditWidget(parent, name, look);
}

QLabel* Label(QWidget* parent, const char* name, const char* text, QWidget* buddy) {
  auto* label = new QLabel(Text(text), parent);
  label->setObjectName(Text(name));
  // A buddy makes the label's & mnemonic move focus to that control; without one the label only
  // shows text.
  if (buddy) label->setBuddy(buddy);
  return label;
}

// OK (default) and Cancel, named as the dialogs' buttons.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  // The box is a child of the dialog, so findChild can later reach the buttons by these object
  // names.
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(Text("&OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btn_OK"));
  // Enter in the dialog accepts.
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(Text("&Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btn_Cancel"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

bool RunModal(QDialog* dialog) {
  // The dialog is owned here and deleted when exec returns, so a dialog passed in must not be used
  // afterwards. The result is true only for Accept.
  const std::unique_ptr<QDialog> owned(dialog);
  return dialog->exec() == QDialog::Accepted;
}

}  // namespace

// ---- duration

QDialog* CreateScaleMovementPathDialog(QWidget* owner, TScaleMovementPathModel& model) {
  using M = TScaleMovementPathModel;
  // The dialog is returned unshown and belongs to the caller. Its lambdas hold Model by reference,
  // so Model must outlive it.
  auto* dialog = new QDialog(owner);
  dialog->setObjectName(QStringLiteral("VisualDesignHelperScaleMovementPathForm"));
  dialog->setWindowTitle(Text("Dauer anpassen"));
  dialog->resize(348, 150);
  auto* info = new QLabel(Text("Geben Sie hier die neue Dauer des Pfades an. Beachten Sie, dass Bewegungspfade und "
                               "Kameraschwenks getrennt eingestellt werden."),
                          dialog);
  info->setObjectName(QStringLiteral("lbl_DurationInfo"));
  info->setWordWrap(true);
  // Seconds step by 1 and 10 with four decimals, and percent by 25 and 100 with one decimal. Both
  // ranges come from the model.
  QWidget* seconds = CxFloatEdit(dialog, "edt_Duration", M::kMinSeconds, M::kMaxSeconds, 1, 10, 4, "s");
  QWidget* percent = CxFloatEdit(dialog, "edt_Percent", M::kMinPercent, M::kMaxPercent, 25, 100, 1, "%");
  QDialogButtonBox* buttons = OkCancel(dialog);

  auto* row = new QHBoxLayout;
  row->addWidget(Label(dialog, "lbl_Duration", "Neue Dauer:", seconds));
  row->addWidget(seconds, 1);
  row->addWidget(percent, 1);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(info);
  layout->addLayout(row);
  layout->addStretch();
  layout->addWidget(buttons);

  // Both change on Enter, on leaving the field and on every step (the edits' default).
  TWexoCxSpinEdit* secondsEdit = WexoCxSpinEditOf(seconds);
  TWexoCxSpinEdit* percentEdit = WexoCxSpinEditOf(percent);
  // After each change both edits are set silently from the model. The other edit then shows the
  // value the model derived, and the edited one shows the value the model kept. Setting them
  // silently keeps OnValueChanged from firing again and feeding the value back into the model.
  const auto show = [&model, seconds, percent] {
    SetWexoCxSpinEditValueSilently(percent, model.GetPercent());
    SetWexoCxSpinEditValueSilently(seconds, model.GetSeconds());
  };
  // A seconds change updates the model first, so show reads the percent computed from it; the
  // percent handler below works the other way round.
  secondsEdit->OnValueChanged = [&model, secondsEdit, show] {
    model.SetSeconds(secondsEdit->GetValue());
    show();
  };
  percentEdit->OnValueChanged = [&model, percentEdit, show] {
    model.SetPercent(percentEdit->GetValue());
    show();
  };
  // The model is activated before any value is shown or its enabled state is read.
  model.Activate();
  show();
  if (!model.IsEnabled()) {
    // Nothing to scale: only Cancel is left.
    seconds->setEnabled(false);
    percent->setEnabled(false);
    // The buttons are found by the object names OkCancel gave them. Cancel becomes the default, so
    // Enter closes without changing anything.
    dialog->findChild<QPushButton*>(QStringLiteral("btn_OK"))->setEnabled(false);
    dialog->findChild<QPushButton*>(QStringLiteral("btn_Cancel"))->setDefault(true);
  }
  seconds->setFocus();
  return dialog;
}

bool ExecuteScaleMovementPathDialog(QWidget* owner, TScaleMovementPathModel& model) {
  // False on cancel, and also whenever the model is not enabled.
  return RunModal(CreateScaleMovementPathDialog(owner, model)) && model.IsEnabled();
}

// ---- rotation

QDialog* CreateRotateMovePathDialog(QWidget* owner, TRotateMovePathModel& model) {
  using M = TRotateMovePathModel;
  auto* dialog = new QDialog(owner);
  dialog->setObjectName(QStringLiteral("VisualDesignHelperRotateMovePathForm"));
  dialog->setWindowTitle(Text("Pfad drehen"));
  dialog->resize(316, 96);
  // The angle's range comes from the model; it steps by 1 and 10 with two decimals.
  QWidget* angle = CxFloatEdit(dialog, "edt_Angle", M::kMinAngle, M::kMaxAngle, 1, 10, 2, "°");
  // Both radio buttons have the dialog as parent and so are auto-exclusive: checking one clears
  // the other.
  auto* clockwise = new QRadioButton(Text("im &UZS"), dialog);
  clockwise->setObjectName(QStringLiteral("rBtn_Clockwise"));
  auto* counter = new QRadioButton(Text("gegen U&ZS"), dialog);
  counter->setObjectName(QStringLiteral("rBtn_CounterClockwise"));

  auto* grid = new QGridLayout;
  grid->addWidget(Label(dialog, "lbl_Angle", "&Winkel:", angle), 0, 0);
  grid->addWidget(angle, 0, 1);
  grid->addWidget(clockwise, 0, 2);
  grid->addWidget(counter, 1, 2);
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(grid);
  layout->addWidget(OkCancel(dialog));

  TWexoCxSpinEdit* angleEdit = WexoCxSpinEditOf(angle);
  // The angle is taken only on Enter or on leaving the field, not on each step.
  angleEdit->SetChangeModes({TCxOnChangeMode::ocmReturn, TCxOnChangeMode::ocmLooseFocus});
  SetWexoCxSpinEditValueSilently(angle, model.Angle);
  (model.Clockwise ? clockwise : counter)->setChecked(true);
  // The model is written only when the dialog is accepted, so Cancel leaves Angle and Clockwise as
  // they were. The angle is narrowed to float.
  QObject::connect(dialog, &QDialog::accepted, dialog, [&model, angleEdit, clockwise] {
    model.Angle = static_cast<float>(angleEdit->GetValue());
    model.Clockwise = clockwise->isChecked();
  });
  angle->setFocus();
  return dialog;
}

bool ExecuteRotateMovePathDialog(QWidget* owner, TRotateMovePathModel& model) {
  // Just the dialog's accepted result: unlike scaling, there is no enabled state to check.
  return RunModal(CreateRotateMovePathDialog(owner, model));
}

// ---- manual entry

namespace {

using TModel = TVisualDesignHelperManualTypeInModel;

// The window's texts.
constexpr const char* kManualEntryCaption = "Layout-Designer - Manuelle Eingabe";
// Passed with the window to RunGuarded on every guarded call.
constexpr const char* kManualEntryName = "Manuelle Eingabe";

// A tool window kept above its owner and deleted on close. It shows the model's state and sends
// each user change to the model, which answers through OnChanged and OnPostRefresh.
class TManualTypeInWindow : public QWidget {
 public:
  explicit TManualTypeInWindow(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("VisualDesignHelperManualTypeIn"));
    setWindowTitle(Text(kManualEntryCaption));
    // After a close deletes the window, the static QPointer reads null and the next show builds a
    // fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(318, 333);

    itemCombo_ = new QComboBox(this);
    itemCombo_->setObjectName(QStringLiteral("ItemComboBox"));
    itemCombo_->setMaxVisibleItems(15);
    upDown_ = new QWidget(this);
    upDown_->setObjectName(QStringLiteral("ItemUpDown"));
    auto* up = new QToolButton(upDown_);
    up->setObjectName(QStringLiteral("ItemUpButton"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(upDown_);
    down->setObjectName(QStringLiteral("ItemDownButton"));
    down->setArrowType(Qt::DownArrow);
    auto* upDownLayout = new QVBoxLayout(upDown_);
    upDownLayout->setContentsMargins(0, 0, 0, 0);
    upDownLayout->setSpacing(0);
    upDownLayout->addWidget(up);
    upDownLayout->addWidget(down);
    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(itemCombo_, 1);
    itemRow->addWidget(upDown_);

    rotation_ = Group("grBx_Rotation", " Drehung: ");
    // The angle runs from -99999 to 99999 in steps of 5 with one decimal.
    edits_[TModel::meAngle] = FloatEdit(rotation_, "RotationAngleEdit", -99999, 99999, 5, 1, "°");
    angleLabel_ = new QLabel(rotation_);
    angleLabel_->setObjectName(QStringLiteral("AngleLabel"));
    auto* rotationGrid = new QGridLayout(rotation_);
    rotationGrid->addWidget(Label(rotation_, "Label10", "&Winkel:", edits_[TModel::meAngle]), 0, 0);
    rotationGrid->addWidget(edits_[TModel::meAngle], 0, 1);
    rotationGrid->addWidget(angleLabel_, 0, 2);

    QGroupBox* centre = Group("grBx_Center", " Mittelpunkt: ");
    edits_[TModel::meX] = CreateWexoSpinEditWidget(centre, "XEdit");
    edits_[TModel::meY] = CreateWexoSpinEditWidget(centre, "YEdit");
    // Time runs from 0 to 99999 s in steps of 0.5 with two decimals.
    edits_[TModel::meTime] = FloatEdit(centre, "TimeEdit", 0, 99999, 0.5, 2, "s");
    timeLabel_ = Label(centre, "TimeEditLabel", "&Zeit:", edits_[TModel::meTime]);
    auto* centreGrid = new QGridLayout(centre);
    centreGrid->addWidget(Label(centre, "Label7", "&X:", edits_[TModel::meX]), 0, 0);
    centreGrid->addWidget(edits_[TModel::meX], 0, 1);
    centreGrid->addWidget(Label(centre, "Label8", "&Y:", edits_[TModel::meY]), 0, 2);
    centreGrid->addWidget(edits_[TModel::meY], 0, 3);
    centreGrid->addWidget(timeLabel_, 1, 0);
    centreGrid->addWidget(edits_[TModel::meTime], 1, 1);

    QGroupBox* size = Group("grBx_Size", " Größe: ");
    edits_[TModel::meHeight] = CreateWexoSpinEditWidget(size, "HeightEdit");
    edits_[TModel::meWidth] = CreateWexoSpinEditWidget(size, "WidthEdit");
    sizeMode_ = Combo(size, "SizeModeComboBox", TModel::kSizeModes);
    auto* sizeGrid = new QGridLayout(size);
    sizeGrid->addWidget(Label(size, "Label4", "&Breite:", edits_[TModel::meWidth]), 0, 0);
    sizeGrid->addWidget(edits_[TModel::meWidth], 0, 1);
    sizeGrid->addWidget(Label(size, "Label3", "&Höhe:", edits_[TModel::meHeight]), 0, 2);
    sizeGrid->addWidget(edits_[TModel::meHeight], 0, 3);
    sizeGrid->addWidget(sizeMode_, 1, 0, 1, 4);

    QGroupBox* edges = Group("grBx_Edges", " Kanten: ");
    const char* edgeNames[][3] = {{"LeftEdit", "Label1", "&Links:"},
                                  {"TopEdit", "Label2", "&Oben:"},
                                  {"RightEdit", "Label5", "&Rechts:"},
                                  {"BottomEdit", "Label6", "&Unten:"}};
    auto* edgeGrid = new QGridLayout(edges);
    // Row i / 2 and column pair i % 2 * 2 place Left at row 0, columns 0–1, Top at row 0, columns
    // 2–3, Right at row 1, columns 0–1, and Bottom at row 1, columns 2–3. The edits fill edits_
    // from meLeft on in this order.
    for (int i = 0; i < 4; ++i) {
      QWidget* edit = edits_[TModel::meLeft + i] = CreateWexoSpinEditWidget(edges, edgeNames[i][0]);
      edgeGrid->addWidget(Label(edges, edgeNames[i][1], edgeNames[i][2], edit), i / 2, i % 2 * 2);
      edgeGrid->addWidget(edit, i / 2, i % 2 * 2 + 1);
    }
    edgeType_ = Combo(edges, "EdgeTypeComboBox", TModel::kEdgeTypes);
    edgeGrid->addWidget(Label(edges, "Label9", "&Kurventyp: ", edgeType_), 2, 0);
    edgeGrid->addWidget(edgeType_, 2, 1, 1, 3);

    relative_ = new QCheckBox(Text("Relative Eingabe"), this);
    relative_->setObjectName(QStringLiteral("chk_RelativeInput"));
    accuracy_ = new QCheckBox(Text("Hohe Genauigkeit"), this);
    accuracy_->setObjectName(QStringLiteral("chk_HighAccuracy"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(relative_);
    checks->addWidget(accuracy_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(itemRow);
    layout->addWidget(rotation_);
    layout->addWidget(centre);
    layout->addWidget(size);
    layout->addLayout(checks);
    layout->addStretch();
    // The stretch sits above the edges group, so when the window grows the edges stay at the
    // bottom.
    layout->addWidget(edges);

    // Every entry reaches the editor guarded: a failure is a message, and the window stays.
    const auto guarded = [this](std::function<void()> action) {
      // Each call of the returned callable runs the stored action through RunGuarded, with this
      // window and its name.
      return [this, action = std::move(action)] { RunGuarded(this, kManualEntryName, action); };
    };
    for (int id = 0; id < TModel::kEditCount; ++id) {
      TWexoSpinEdit* edit = WexoSpinEditOf(edits_[id]);
      const auto editId = static_cast<TModel::TEditId>(id);
      // Each edit reports its slot in edits_ as the model's TEditId, together with its current
      // value.
      edit->OnChange = guarded([this, edit, editId] { model_.EditChanged(editId, edit->GetValue()); });
    }
    // The signal carries an index, so the wrapper is built and called at once inside the slot
    // instead of being connected directly.
    connect(itemCombo_, &QComboBox::currentIndexChanged, this,
            [this, guarded](int index) { guarded([this, index] { model_.ItemChanged(index); })(); });
    connect(up, &QToolButton::clicked, this, guarded([this] { model_.ItemUp(); }));
    connect(down, &QToolButton::clicked, this, guarded([this] { model_.ItemDown(); }));
    connect(sizeMode_, &QComboBox::currentIndexChanged, this,
            [this, guarded](int index) { guarded([this, index] { model_.SizeModeChanged(index); })(); });
    connect(edgeType_, &QComboBox::currentIndexChanged, this,
            [this, guarded](int index) { guarded([this, index] { model_.EdgeTypeChanged(index); })(); });
    connect(relative_, &QCheckBox::toggled, this,
            [this, guarded](bool on) { guarded([this, on] { model_.SetRelativeInput(on); })(); });
    connect(accuracy_, &QCheckBox::toggled, this,
            [this, guarded](bool on) { guarded([this, on] { model_.SetHighAccuracy(on); })(); });

    // The display follows once the editor's change is complete, as a queued call bound to the window.
    model_.OnPostRefresh = [this, guarded] {
      // The zero-delay timer has the window as its context. The refresh therefore runs after the
      // current event has been handled, and is dropped if the window is deleted first.
      QTimer::singleShot(0, this, guarded([this] { model_.Refresh(); }));
    };
    model_.OnChanged = [this] { ShowState(); };
    // Fills the controls before any editor has been attached.
    ShowState();
  }

  ~TManualTypeInWindow() override {
    // A window that was never shown read no placement and writes none, so a stored position
    // survives windows that were built but not displayed.
    if (!placementRestored_) return;
    const QRect r = geometry();
    // No exception may leave a destructor, so a failed write ends here.
    try {
      WriteFormPlacement(kFormName, {r.left(), r.top(), r.width(), r.height()});
    } catch (const std::exception&) {
      // A place that cannot be kept costs the user nothing but the next window's position.
    }
  }

  // Called again on every show, so an existing window is handed the editor of the latest call.
  void Attach(IRectItemVisualDesignHelper* editor) { model_.Attach(editor); }
  // Runs guarded like the control events, so a failure in the model shows as a message instead of
  // reaching the caller.
  void Refresh() { RunGuarded(this, kManualEntryName, [this] { model_.Refresh(); }); }

 protected:
  // The first showing puts the window where the user left it, when that lies on a screen.
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // Set before reading, so a missing or failed placement is not retried on later shows. It also
    // tells the destructor to store the place.
    if (placementRestored_) return;
    placementRestored_ = true;
    TFormPlacement placement;
    try {
      // With no stored placement, or a read that throws, the window keeps the toolkit's default
      // place.
      if (!ReadFormPlacement(kFormName, placement)) return;
    } catch (const std::exception&) {
      return;
    }
    const QRect stored(placement.Left, placement.Top, placement.Width, placement.Height);
    for (const QScreen* screen : QGuiApplication::screens()) {
      // A placement applies if it overlaps any screen's available area, even in part. A placement
      // that lies off every screen is ignored, so the window cannot open out of reach.
      if (!screen->availableGeometry().intersects(stored)) continue;
      setGeometry(stored);
      return;
    }
  }

 private:
  static constexpr const char* kFormName = "VisualDesignHelperManualTypeIn";

  QGroupBox* Group(const char* name, const char* title) {
    auto* group = new QGroupBox(Text(title), this);
    group->setObjectName(Text(name));
    // Kept in groups_ so that ShowState can enable or disable each group with all its children.
    groups_.push_back(group);
    return group;
  }
  // Exactly two texts: the array reference fixes the count at compile time.
  static QComboBox* Combo(QWidget* parent, const char* name, const char* const (&texts)[2]) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(Text(name));
    for (const char* text : texts) combo->addItem(Text(text));
    return combo;
  }

  void ShowState() {
    {
      // Refilling would emit currentIndexChanged and send ItemChanged to the model; the blocker
      // keeps the rebuild silent.
      const QSignalBlocker blocker(itemCombo_);
      itemCombo_->clear();
      for (const std::string& item : model_.Items) itemCombo_->addItem(QString::fromStdString(item));
      itemCombo_->setCurrentIndex(model_.ItemIndex);
    }
    SetComboBoxItemIndexSilently(sizeMode_, model_.SizeMode);
    SetComboBoxItemIndexSilently(edgeType_, model_.EdgeType);
    angleLabel_->setText(QString::fromStdString(model_.AngleLabel));
    for (int id = 0; id < TModel::kEditCount; ++id) {
      const TModel::TEditState& state = model_.Edits[static_cast<std::size_t>(id)];
      TWexoSpinEdit& edit = *WexoSpinEditOf(edits_[id]);
      // Angle and time keep the type, decimals and step set at creation; only the other edits take
      // these from the model.
      if (id != TModel::meAngle && id != TModel::meTime) {
        edit.ValueType = state.IsFloat ? TSpinValueType::vtFloat : TSpinValueType::vtInteger;
        edit.Decimals = state.Decimals;
        edit.Increment = state.Increment;
      }
      edit.MinValue = state.MinValue;
      edit.MaxValue = state.MaxValue;
      // Silent setting keeps OnChange from firing, which would send the shown value back to the
      // model as a user edit.
      SetSpinEditValueSilently(edit, state.Value);
    }
    // Groups are enabled first and single edits after, so an edit the model disables stays
    // disabled inside an enabled group.
    for (QGroupBox* group : groups_) SetControlEnabledRecursive(group, model_.GroupsEnabled);
    for (int id = 0; id < TModel::kEditCount; ++id)
      edits_[id]->setEnabled(model_.Edits[static_cast<std::size_t>(id)].Enabled);
    timeLabel_->setEnabled(model_.Edits[TModel::meTime].Enabled);
    sizeMode_->setEnabled(model_.SizeModeEnabled);
    itemCombo_->setEnabled(model_.ItemComboEnabled);
    upDown_->setEnabled(model_.ItemUpDownEnabled);
    // Comparing visibility relative to the window means the size is recomputed only when the
    // rotation group actually toggles.
    if (rotation_->isVisibleTo(this) != model_.RotationVisible) {
      rotation_->setVisible(model_.RotationVisible);
      adjustSize();
    }
  }

  TModel model_;
  QComboBox* itemCombo_ = nullptr;
  QWidget* upDown_ = nullptr;
  QGroupBox* rotation_ = nullptr;
  QLabel* angleLabel_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  QComboBox* sizeMode_ = nullptr;
  QComboBox* edgeType_ = nullptr;
  QCheckBox* relative_ = nullptr;
  QCheckBox* accuracy_ = nullptr;
  // One spin edit per TEditId, indexed by that id.
  QWidget* edits_[TModel::kEditCount] = {};
  std::vector<QGroupBox*> groups_;
  bool placementRestored_ = false;
};

QPointer<TManualTypeInWindow>& ManualTypeInWindow() {
  // A guarded pointer: it becomes null when the window is deleted, whether by closing or by
  // FreeVisualDesignManualTypeIn.
  static QPointer<TManualTypeInWindow> window;
  return window;
}

}  // namespace

void ShowVisualDesignManualTypeIn(QWidget* owner, IRectItemVisualDesignHelper* editor) {
  QPointer<TManualTypeInWindow>& window = ManualTypeInWindow();
  // Owner counts only when the window is created; later calls reuse the existing window under its
  // first owner.
  if (!window) window = new TManualTypeInWindow(owner);
  window->Attach(editor);
  window->show();
  window->raise();
}

void AttachVisualDesignManualTypeIn(IRectItemVisualDesignHelper* editor) {
  // Without an open window the editor is not kept, so a later Show must pass it again.
  if (TManualTypeInWindow* window = ManualTypeInWindow().data()) window->Attach(editor);
}

void RefreshVisualDesignManualTypeIn() {
  if (TManualTypeInWindow* window = ManualTypeInWindow().data()) window->Refresh();
}

QWidget* VisualDesignManualTypeInWindow() { return ManualTypeInWindow().data(); }

// Deleting through the pointer also resets it; with no window this deletes null, which does
// nothing.
void FreeVisualDesignManualTypeIn() { delete ManualTypeInWindow().data(); }

}  // namespace ost
