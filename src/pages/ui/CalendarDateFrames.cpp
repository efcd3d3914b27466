/*
 * Builds the property editor frames for calendar values and calendar dates. The value frame pairs
 * a list of kinds with one edit control chosen by the value's kind (a date edit, an integer spin
 * edit or a line edit) and writes each edit back into the matching field of TCalendarValue. The
 * date frame nests the value frame above a list of date functions collected from object plug-ins,
 * and hosts the chosen function's own editor frame below. Both frames build their widget through
 * GetWidget before touching controls, fill lists in SetProperties and select entries in
 * UpdateControls with signals blocked. Only the user's choices reach the change handlers, which
 * end in DoChange.
 */
#include "pages/ui/CalendarDateFrames.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "editing/ui/ControlTools.h"
#include "editing/ui/DateEditWidget.h"
#include "editing/ui/WexoSpinEditWidget.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "framework/ServiceLookup.h"
#include "platform/Localizer.h"

namespace ost {

namespace {

// Captions compare as the sorted lists of the toolkit-free layer do: without regard to ASCII case.
bool CaptionLess(const std::string& a, const std::string& b) {
  // Bytes pass through unsigned char, so values above 127 are valid tolower arguments. For
  // example, "apple" sorts before "Banana" even though 'B' is below 'a' in ASCII.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) < std::tolower(y);
  });
}

// Maps an amount kind to its field. Other kinds give nullptr, so callers use it only for kinds
// that CalendarValueEditKindOf puts in a spin edit.
std::int32_t* AmountField(TCalendarValue& value, std::uint8_t kind) {
  switch (kind) {
    case kCalendarValueDays: return &value.Days;
    case kCalendarValueWeeks: return &value.Weeks;
    case kCalendarValueMonths: return &value.Months;
    case kCalendarValueYears: return &value.Years;
    default: return nullptr;
  }
}

// A date function's caption in the current language.
std::string FunctionCaption(TClass cls) {
  const TPluginClass pluginClass = AsPluginClass(cls);
  // Plug-in classes show their caption, translated. Any other class falls back to its class name.
  return pluginClass ? Tr(pluginClass->GetCaption()) : std::string(cls->ClassName());
}

// Maps a variable kind to its string field. Other kinds give nullptr.
std::string* TextField(TCalendarValue& value, std::uint8_t kind) {
  switch (kind) {
    case kCalendarValueDateVariable: return &value.DateVariable;
    case kCalendarValueDayVariable: return &value.DayVariable;
    case kCalendarValueWeekVariable: return &value.WeekVariable;
    case kCalendarValueMonthVariable: return &value.MonthVariable;
    case kCalendarValueYearVariable: return &value.YearVariable;
    default: return nullptr;
  }
}

}  // namespace

std::vector<TCalendarKindItem> CalendarValueKindItems(std::uint16_t allowedKinds) {
  std::vector<TCalendarKindItem> items;
  // Kinds are tried from 0 up to kCalendarValueYearVariable, and each kind whose bit is set in
  // allowedKinds is listed.
  for (std::uint8_t kind = 0; kind <= kCalendarValueYearVariable; ++kind) {
    if (!(allowedKinds & CalendarValueKindBit(kind))) continue;
    TCalendarKindItem item{kind, {}};
    GetCalendarValueKindCaption(kind, item.Caption);
    item.Caption = Tr(item.Caption);
    items.push_back(std::move(item));
  }
  // The sort is stable, so captions that are equal without regard to case keep their numeric kind
  // order.
  std::stable_sort(items.begin(), items.end(),
                   [](const TCalendarKindItem& a, const TCalendarKindItem& b) { return CaptionLess(a.Caption, b.Caption); });
  return items;
}

TCalendarValueEditKind CalendarValueEditKindOf(std::uint8_t kind) {
  // Date is tested first. Any other kind up to kCalendarValueYears is an amount and any further
  // kind up to kCalendarValueYearVariable is a variable name. Larger numbers get no edit control.
  if (kind == kCalendarValueDate) return TCalendarValueEditKind::DateEdit;
  if (kind <= kCalendarValueYears) return TCalendarValueEditKind::SpinEdit;
  if (kind <= kCalendarValueYearVariable) return TCalendarValueEditKind::LineEdit;
  return TCalendarValueEditKind::None;
}

std::vector<TCalendarFunctionItem> CalendarDateFunctionItems(TClass kept) {
  std::vector<TCalendarFunctionItem> items;
  // Without the object plug-in registry there are no date function plug-ins.
  if (InterfaceFactoryAssigned() && FindService<IObjectPlugins>()) {
    // Collects the plug-ins of date function classes. TOwned frees the collection when the block
    // ends.
    TOwned<TPlugins> plugins(CollectObjectPlugins(TCalendarDateFunction::StaticClass()));
    for (int i = 0; plugins && i < plugins->GetCount(); ++i) {
      TPlugin* plugin = plugins->GetItem(i)->GetInstance();
      // Entries without an instance are skipped. A class that several plug-ins offer is listed
      // once.
      if (!plugin) continue;
      const TClass cls = plugin->ClassType();
      if (std::any_of(items.begin(), items.end(), [cls](const TCalendarFunctionItem& item) { return item.Class == cls; }))
        continue;
      items.push_back({cls, FunctionCaption(cls)});
    }
  }
  // The date's own function class stays selectable even when no plug-in offers it. For example,
  // plug-ins A and B plus a kept C give A, B, C after sorting.
  if (kept && std::none_of(items.begin(), items.end(), [kept](const TCalendarFunctionItem& item) { return item.Class == kept; }))
    items.push_back({kept, FunctionCaption(kept)});
  std::stable_sort(items.begin(), items.end(), [](const TCalendarFunctionItem& a, const TCalendarFunctionItem& b) {
    return CaptionLess(a.Caption, b.Caption);
  });
  // The entry with a null class, meaning no function, is inserted after sorting, so it is always
  // first.
  items.insert(items.begin(), TCalendarFunctionItem{nullptr, Tr(kNoCalendarDateFunction)});
  return items;
}

std::int64_t CalendarDayOf(TDateTime date) {
  // NaN and infinities give day 0. The clamp keeps the cast to int64 in range. For example,
  // 45000.75 gives 45000 and -2.5 gives -2.
  if (!std::isfinite(date)) return 0;
  // The whole days of a date-time number: its integer part, also before day 0.
  return static_cast<std::int64_t>(std::trunc(std::clamp(date, -1e9, 1e9)));
}

// ---- TCalendarValuePropertyEditorFrame

struct TCalendarValuePropertyEditorFrame::TControls {
  // These QPointer fields turn null when Qt deletes their widget, so a deleted control is never
  // used.
  QPointer<QWidget> EditPanel;
  QPointer<QComboBox> FormatComboBox;
  QPointer<QWidget> Edit;
  // The kind the current Edit was built for. It is None once the control is freed.
  TCalendarValueEditKind EditKind = TCalendarValueEditKind::None;
};

TCalendarValuePropertyEditorFrame::TCalendarValuePropertyEditorFrame() : controls_(std::make_unique<TControls>()) {}
TCalendarValuePropertyEditorFrame::~TCalendarValuePropertyEditorFrame() {
  // The edit control goes while the frame can still hear it (a spin edit commits when it loses the
  // focus), and the kind list falls silent before the widget goes.
  FreeEditControl();
  if (controls_->FormatComboBox) controls_->FormatComboBox->blockSignals(true);
}

QWidget* TCalendarValuePropertyEditorFrame::CreateWidget(QWidget* parent) {
  auto* widget = new QWidget(parent);
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  controls_->EditPanel = new QWidget(widget);
  controls_->EditPanel->setObjectName(QStringLiteral("EditPanel"));
  auto* panelLayout = new QHBoxLayout(controls_->EditPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  controls_->FormatComboBox = new QComboBox(widget);
  controls_->FormatComboBox->setObjectName(QStringLiteral("FormatComboBox"));
  // The edit panel and the kind list share the width about equally, the list a little narrower.
  layout->addWidget(controls_->EditPanel, 105);
  layout->addWidget(controls_->FormatComboBox, 94);
  // The user's choice, also of the entry shown already: a kind the list does not offer shows the
  // first entry, and choosing that entry must still take it.
  QObject::connect(controls_->FormatComboBox, &QComboBox::activated, widget,
                   [this](int index) { FormatComboBoxChange(index); });
  return widget;
}

QWidget* TCalendarValuePropertyEditorFrame::GetEditControl() const { return controls_->Edit.data(); }

TCalendarValueEditKind TCalendarValuePropertyEditorFrame::GetEditKind() const {
  // A control that Qt has already deleted reads as None, whatever EditKind still holds.
  return controls_->Edit ? controls_->EditKind : TCalendarValueEditKind::None;
}

std::string TCalendarValuePropertyEditorFrame::GetInputProblem() const {
  // Only a date edit can report an input problem. Every other kind gives an empty string.
  const TDateEdit* dateEdit = controls_->EditKind == TCalendarValueEditKind::DateEdit ? DateEditOf(controls_->Edit) : nullptr;
  return dateEdit ? dateEdit->GetProblem() : std::string();
}

void TCalendarValuePropertyEditorFrame::SetProperties(TProperties* properties) {
  TPropertyEditorFrame::SetProperties(properties);
  // Builds the widget if it is not built yet, so the kind list exists before it is filled.
  GetWidget();
  QComboBox* list = controls_->FormatComboBox;
  // The blocker keeps the clear and the refill silent. Each entry carries its kind number as item
  // data for findData and FormatComboBoxChange.
  const QSignalBlocker blocker(list);
  list->clear();
  const TCalendarValue* value = GetValue();
  if (!value) return;
  for (const TCalendarKindItem& item : CalendarValueKindItems(value->AllowedKinds))
    list->addItem(QString::fromStdString(item.Caption), static_cast<int>(item.Kind));
}

void TCalendarValuePropertyEditorFrame::UpdateControls() {
  TPropertyEditorFrame::UpdateControls();
  GetWidget();
  TCalendarValue* value = GetValue();
  QComboBox* list = controls_->FormatComboBox;
  // Looks for the entry whose data equals the value's kind. No value at all is treated as a kind
  // that is not offered.
  const int index = value ? list->findData(static_cast<int>(value->Kind)) : -1;
  if (index < 0) {
    // A kind the list does not offer: the first one shows, with no edit control (nothing to edit).
    SetComboBoxItemIndexSilently(list, list->count() > 0 ? 0 : -1);
    FreeEditControl();
    return;
  }
  SetComboBoxItemIndexSilently(list, index);
  EnsureEditControl();
}

void TCalendarValuePropertyEditorFrame::FormatComboBoxChange(int index) {
  TCalendarValue* value = GetValue();
  // Choosing again the kind already stored does nothing.
  if (!value || index < 0) return;
  const auto kind = static_cast<std::uint8_t>(controls_->FormatComboBox->itemData(index).toInt());
  if (kind == value->Kind) return;
  // The new kind is stored first, so UpdateControls builds the matching control and loads that
  // kind's field before DoChange reports the change.
  value->Kind = kind;
  UpdateControls();
  DoChange();
}

void TCalendarValuePropertyEditorFrame::FreeEditControl() {
  // Deleting through the QPointer does nothing when there is no control. Otherwise Qt takes the
  // widget out of the panel's layout and the pointer turns null.
  delete controls_->Edit.data();
  controls_->EditKind = TCalendarValueEditKind::None;
}

void TCalendarValuePropertyEditorFrame::EnsureEditControl() {
  TCalendarValue* value = GetValue();
  if (!value) return;
  const TCalendarValueEditKind wanted = CalendarValueEditKindOf(value->Kind);
  // A control of another kind is freed, so one of the wanted kind is built below.
  if (controls_->Edit && controls_->EditKind != wanted) FreeEditControl();
  if (wanted == TCalendarValueEditKind::None) return;
  QWidget* panel = controls_->EditPanel;
  if (!controls_->Edit) {
    QWidget* edit = nullptr;
    switch (wanted) {
      case TCalendarValueEditKind::DateEdit: {
        edit = CreateDateEditWidget(panel, "Edit");
        // Each control reports its edits to EditChanged, which writes them back into the value.
        DateEditOf(edit)->OnChange = [this] { EditChanged(); };
        break;
      }
      case TCalendarValueEditKind::SpinEdit: {
        edit = CreateWexoSpinEditWidget(panel, "Edit");
        TWexoSpinEdit* spin = WexoSpinEditOf(edit);
        spin->ValueType = TSpinValueType::vtInteger;
        // The amounts are 32-bit numbers: the range keeps a typed value inside them.
        spin->MinValue = std::numeric_limits<std::int32_t>::min();
        spin->MaxValue = std::numeric_limits<std::int32_t>::max();
        // The spin edit reports a change on Return and when it loses the focus.
        spin->SetChangeModes({TOnChangeMode::ocmReturn, TOnChangeMode::ocmLooseFocus});
        spin->OnChange = [this] { EditChanged(); };
        break;
      }
      case TCalendarValueEditKind::LineEdit: {
        auto* line = new QLineEdit(panel);
        // The line edit reports every text change. Its own widget is the context, so the
        // connection ends with the control.
        QObject::connect(line, &QLineEdit::textChanged, line, [this] { EditChanged(); });
        edit = line;
        break;
      }
      case TCalendarValueEditKind::None: break;
    }
    // edit is set here, because wanted is not None after the early return.
    edit->setObjectName(QStringLiteral("Edit"));
    panel->layout()->addWidget(edit);
    edit->show();
    controls_->Edit = edit;
    controls_->EditKind = wanted;
  }
  // The value's field of the kind into the control, without taking it back as an edit.
  QWidget* edit = controls_->Edit;
  if (TDateEdit* dateEdit = DateEditOf(edit)) {
    // Shows only the whole day of the stored date-time, so 45000.75 shows day 45000.
    dateEdit->SetDay(CalendarDayOf(value->Date));
  } else if (auto* line = qobject_cast<QLineEdit*>(edit); line && wanted == TCalendarValueEditKind::LineEdit) {
    // The blocker keeps setText from reaching EditChanged as a user edit.
    const QSignalBlocker blocker(line);
    line->setText(QString::fromStdString(*TextField(*value, value->Kind)));
  } else if (TWexoSpinEdit* spin = WexoSpinEditOf(edit)) {
    SetSpinEditValueSilently(*spin, *AmountField(*value, value->Kind));
  }
}

void TCalendarValuePropertyEditorFrame::EditChanged() {
  TCalendarValue* value = GetValue();
  QWidget* edit = controls_->Edit;
  // Ignores signals from a control built for another kind than the value now has.
  if (!value || !edit || CalendarValueEditKindOf(value->Kind) != controls_->EditKind) return;
  switch (controls_->EditKind) {
    case TCalendarValueEditKind::DateEdit: {
      // A text that is no date leaves the value as it is; the field says so, and the frame is not
      // valid until it is mended.
      std::int64_t day = 0;
      // A readable day equal to the stored one changes nothing, so the fraction of a day in the
      // stored date survives a redisplay.
      if (!DateEditOf(edit)->GetDay(day) || day == CalendarDayOf(value->Date)) return;
      // A new day replaces the whole date-time, with a fractional part of 0.
      value->Date = static_cast<TDateTime>(day);
      break;
    }
    case TCalendarValueEditKind::SpinEdit: {
      std::int32_t* field = AmountField(*value, value->Kind);
      // The spin range set in EnsureEditControl keeps the value inside int32 before the cast.
      const auto amount = static_cast<std::int32_t>(WexoSpinEditOf(edit)->GetValue());
      if (amount == *field) return;
      *field = amount;
      break;
    }
    case TCalendarValueEditKind::LineEdit: {
      std::string* field = TextField(*value, value->Kind);
      const std::string text = static_cast<QLineEdit*>(edit)->text().toStdString();
      if (text == *field) return;
      *field = text;
      break;
    }
    case TCalendarValueEditKind::None: return;
  }
  // Reached only when a field has really changed.
  DoChange();
}

// ---- TCalendarDatePropertyEditorFrame

TCalendarDatePropertyEditorFrame::TCalendarDatePropertyEditorFrame()
    : valueFrame_(New<TCalendarValuePropertyEditorFrame>()) {
  // Changes in the nested value frame count as changes of the date frame.
  valueFrame_->OnChange = [this](TPropertyEditorFrame&) { DoChange(); };
}

TCalendarDatePropertyEditorFrame::~TCalendarDatePropertyEditorFrame() {
  // The function's frame and the value frame leave with their widgets, before this frame's widget.
  functionEditor_ = nullptr;
  valueFrame_ = nullptr;
}

QWidget* TCalendarDatePropertyEditorFrame::CreateWidget(QWidget* parent) {
  auto* widget = new QWidget(parent);
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(3);
  // The value frame's widget is built with this widget as its parent and sits at the top.
  layout->addWidget(valueFrame_->GetWidget(widget));
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QString::fromStdString(Tr("Funktion anwenden:")), widget);
  label->setObjectName(QStringLiteral("Label1"));
  functions_ = new QComboBox(widget);
  functions_->setObjectName(QStringLiteral("FunctionComboBox"));
  row->addWidget(label, 105);
  // Uses the same 105 to 94 stretch as the value frame's row, so the label and list line up with
  // its edit panel and kind list.
  row->addWidget(functions_, 94);
  layout->addLayout(row);
  functionPanel_ = new QWidget(widget);
  functionPanel_->setObjectName(QStringLiteral("FunctionPropertiesPanel"));
  auto* panelLayout = new QVBoxLayout(functionPanel_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(functionPanel_);
  layout->addStretch(1);
  // The user's choice, also of the entry shown already ("Keine" beside a function the list does not
  // offer removes that function).
  QObject::connect(functions_, &QComboBox::activated, widget, [this](int index) { FunctionComboBoxChange(index); });
  return widget;
}

bool TCalendarDatePropertyEditorFrame::IsValid() {
  // Valid when the value frame is valid and, if there is a function editor, that editor is valid
  // too.
  return valueFrame_->IsValid() && (!functionEditor_ || functionEditor_->IsValid());
}

void TCalendarDatePropertyEditorFrame::SetProperties(TProperties* properties) {
  TPropertyEditorFrame::SetProperties(properties);
  GetWidget();
  TCalendarDate* date = GetDate();
  // A null date gives the value frame no properties, which leaves its kind list empty.
  valueFrame_->SetProperties(date ? date->Value.get() : nullptr);
  FillFunctionList();
}

void TCalendarDatePropertyEditorFrame::FillFunctionList() {
  const QSignalBlocker blocker(functions_);
  functions_->clear();
  TCalendarDate* date = GetDate();
  // The current function's class is passed in so it is listed even when no plug-in offers it. Each
  // entry stores its class pointer as a quintptr for findData.
  for (const TCalendarFunctionItem& item :
       CalendarDateFunctionItems(date && date->Function ? date->Function->ClassType() : nullptr))
    functions_->addItem(QString::fromStdString(item.Caption), QVariant::fromValue(reinterpret_cast<quintptr>(item.Class)));
}

void TCalendarDatePropertyEditorFrame::SelectFunction() {
  TCalendarDate* date = GetDate();
  const TClass cls = date && date->Function ? date->Function->ClassType() : nullptr;
  // A null class finds the first entry, the one for no function.
  int index = functions_->findData(QVariant::fromValue(reinterpret_cast<quintptr>(cls)));
  if (index < 0) {
    // A function given to the date since the list was filled: listed now.
    FillFunctionList();
    index = functions_->findData(QVariant::fromValue(reinterpret_cast<quintptr>(cls)));
  }
  // When the class is still not found, the selection stays as it was.
  if (index >= 0) SetComboBoxItemIndexSilently(functions_, index);
}

void TCalendarDatePropertyEditorFrame::UpdateControls() {
  TPropertyEditorFrame::UpdateControls();
  GetWidget();
  valueFrame_->UpdateControls();
  // The value frame is updated first, then the function list selection, then the function editor
  // that matches the selection.
  SelectFunction();
  EnsureFunctionEditor();
}

void TCalendarDatePropertyEditorFrame::FunctionComboBoxChange(int index) {
  TCalendarDate* date = GetDate();
  if (!date || index < 0) return;
  const auto cls = reinterpret_cast<TClass>(functions_->itemData(index).value<quintptr>());
  // Records whether the date already had this class, before anything is changed.
  const bool kept = date->Function && date->Function->ClassType() == cls;
  if (cls) {
    // A function of another class is removed together with its editor, so a new one is created on
    // the next line.
    if (date->Function && date->Function->ClassType() != cls) RemoveFunction();
    // A function is created only when neither a function nor an editor remains. Choosing the
    // current class keeps the function and its settings.
    if (!date->Function && !functionEditor_) date->Function = CreateOwnedAs<TCalendarDateFunction>(cls);
    EnsureFunctionEditor();
  } else {
    RemoveFunction();
  }
  // A function the date came with that no plug-in offers leaves the list with it.
  if (!kept) {
    // The refill drops an earlier class that no plug-in offers, and SelectFunction then marks the
    // new choice.
    FillFunctionList();
    SelectFunction();
  }
  // Listeners hear of every choice, including choosing the current function again.
  DoChange();
}

void TCalendarDatePropertyEditorFrame::RemoveFunction() {
  // The editor frame is dropped before the function it was given is cleared.
  functionEditor_ = nullptr;
  if (TCalendarDate* date = GetDate(); date && date->Function) date->ClearFunction();
}

void TCalendarDatePropertyEditorFrame::EnsureFunctionEditor() {
  TCalendarDate* date = GetDate();
  TCalendarDateFunction* function = date ? date->Function.get() : nullptr;
  const TClass frameClass = function ? function->GetDefaultEditorFrameClass() : nullptr;
  // Releases an editor when the function is gone, when the function names no frame class, or when
  // the editor's class differs from that frame class.
  if (functionEditor_ && (!function || !frameClass || functionEditor_->ClassType() != frameClass))
    functionEditor_ = nullptr;
  // Only frame classes derived from TPropertyEditorFrame are created. The new editor's widget goes
  // into the function panel.
  if (!functionEditor_ && frameClass && frameClass->InheritsFrom(TPropertyEditorFrame::StaticClass())) {
    functionEditor_ = CreateOwnedAs<TPropertyEditorFrame>(frameClass);
    if (functionEditor_) functionPanel_->layout()->addWidget(functionEditor_->GetWidget(functionPanel_));
  }
  if (!functionEditor_) return;
  // InitProperties runs only when the editor holds other properties, so a redisplay does not
  // initialize it again.
  if (functionEditor_->GetProperties() != function) functionEditor_->InitProperties(function);
  // The handler is set on every call, so both a new editor and a kept one report changes to this
  // frame.
  functionEditor_->OnChange = [this](TPropertyEditorFrame&) { DoChange(); };
}

// Only the date frame class is registered. The value frame is created by the date frame itself.
void RegisterCalendarDateFrames() { RegisterClass(TCalendarDatePropertyEditorFrame::StaticClass()); }
void UnregisterCalendarDateFrames() { UnRegisterClass(TCalendarDatePropertyEditorFrame::StaticClass()); }

}  // namespace ost
