/*
 * Builds the Qt pages that edit a text object's text, its effect pair's effects, its motion and
 * any object's transparency, and registers the five page classes. Each frame holds a values_
 * struct from TextPropertyFrameLogic.h as its only edit state. ReadObject or ReadEffect fills
 * values_ from the object. UpdateControls copies values_ into the controls with their signals
 * blocked. Each control's signal writes one field of values_ back and calls DoChange. Commit hands
 * values_ to the matching Commit function of the logic, which does the checks and undo steps, so
 * the frames themselves never write to an object.
 */
#include "slideshow/ui/TextPropertyFrames.h"

#include "platform/Localizer.h"
#include "platform/SysUtils.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "editing/ui/WexoSpinEditWidget.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"
#include "slideshow/BaseSimpleTextSlideShowObject.h"
#include "slideshow/ComplexVectorTextEffect.h"
#include "slideshow/PathTextEffectPlugin.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/VectorTextEffect.h"

namespace ost {

namespace {

// Each table's position is the stored number: entry i is shown for value i, so the order must
// follow the numbering of the matching field (DrawStyle 0..3 here, Alignment 0..2 and Placement
// 0..4 below).
constexpr const char* kDrawStyleNames[] = {"Füllen", "Füllen und umranden", "Relief", "Schatten"};
constexpr const char* kAlignmentNames[] = {"Links", "Rechts", "Zentriert"};
constexpr const char* kPlacementNames[] = {"Ganze Fläche", "Vertikal zentriert", "Unten", "Frei", "Unter dem Bild"};
// Thirteen entries for MoveKind 0..12; the last stands for kind 12, whose shape the PathShape
// combo chooses.
constexpr const char* kMoveKindNames[] = {"Von oben",         "Von unten",         "Von links",
                                          "Von rechts",       "Von Position",      "Vom Rand",
                                          "Von links oben",   "Von rechts oben",   "Von links unten",
                                          "Von rechts unten", "Zufälliger Pfad (eckig)", "Zufälliger Pfad (weich)",
                                          "Pfadform"};
// Only two entries, so a PathMode of 2 or 3 has no item and is shown as no selection.
constexpr const char* kPathModeNames[] = {"Text als Block bewegen", "Zeichen entlang des Pfades"};
// Same order as TZoomEffectValues::Oscillations, so row i of the oscillation grid edits
// Oscillations[i].
constexpr const char* kOscillationNames[] = {"Breite", "Höhe", "Horizontal", "Vertikal"};
// Nine entries for Pivot 0..8.
constexpr const char* kPivotNames[] = {"Mitte",      "Links",       "Rechts",      "Oben",        "Unten",
                                       "Links oben", "Rechts oben", "Links unten", "Rechts unten"};

// Converts a UTF-8 std::string to a QString.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Fills a combo from a fixed name table; the array size N is taken from the table, so item i
// always holds entry i and its index equals the stored value.
template <std::size_t N>
QComboBox* NamedCombo(QWidget* parent, const char* name, const char* const (&items)[N]) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  for (const char* item : items) combo->addItem(QString::fromUtf8(item));
  return combo;
}

// A check box with a UTF-8 caption and an object name by which it can be found.
QCheckBox* NamedCheck(QWidget* parent, const char* name, const char* caption) {
  auto* check = new QCheckBox(QString::fromUtf8(caption), parent);
  check->setObjectName(QString::fromLatin1(name));
  return check;
}

// A spin edit of Type between Min and Max whose changes go to Changed.
QWidget* NamedSpin(QWidget* parent, const char* name, TSpinValueType type, double min, double max,
                   std::function<void(double)> changed) {
  // The spin edit comes from the editing module's widget; every spin shows two decimals, integer
  // ones included, and the callback gets the spin's current value on each change.
  QWidget* widget = CreateWexoSpinEditWidget(parent, name);
  TWexoSpinEdit* spin = WexoSpinEditOf(widget);
  spin->ValueType = type;
  spin->MinValue = min;
  spin->MaxValue = max;
  spin->Decimals = 2;
  spin->OnChange = [spin, changed = std::move(changed)] { changed(spin->GetValue()); };
  return widget;
}

// Sets the value without firing OnChange, so showing a value never writes back to values_ or calls
// DoChange.
void ShowSpin(QWidget* widget, double value) { SetSpinEditValueSilently(*WexoSpinEditOf(widget), value); }

// A colour as the toolkit's colour and back (alpha in the top byte).
QColor ToQColor(std::uint32_t color) {
  // Splits ARGB into channels, e.g. 0x80FF0000 gives red 255, green 0, blue 0, alpha 128.
  return QColor(static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>(color & 0xFF), static_cast<int>(color >> 24));
}
// Inverse of ToQColor: alpha 128, red 255, green 0, blue 0 packs back to 0x80FF0000.
std::uint32_t FromQColor(const QColor& color) {
  return (std::uint32_t(color.alpha()) << 24) | (std::uint32_t(color.red()) << 16) |
         (std::uint32_t(color.green()) << 8) | std::uint32_t(color.blue());
}

// The style sheet shows only the RGB part (HexRgb drops alpha); the full ARGB value is kept in the
// button's "argb" property.
void ShowColor(QPushButton* button, std::uint32_t color) {
  const QColor c = ToQColor(color);
  button->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name(QColor::HexRgb)));
  button->setProperty("argb", QVariant::fromValue(color));
}

// The file dialog that picks an effect-pair file.
std::string ChooseEffectFile(QWidget* parent) {
  // Returns an empty string when the dialog is cancelled, which LoadEffectFile treats as no load.
  return QFileDialog::getOpenFileName(parent, QStringLiteral("Texteffekt laden"), QString(),
                                      QStringLiteral("Alle Dateien (*)"))
      .toStdString();
}

}  // namespace

// ---- TSlideShowObjectPropertyFrame

void TSlideShowObjectPropertyFrame::SetObject(TSlideShowObject* obj) {
  // Order matters: the object is stored first so ReadObject can read it, and values_ is filled
  // before UpdateControls shows it.
  object_ = obj;
  ReadObject();
  UpdateControls();
}

// ---- TTextSlideShowObjectPropertyFrame

struct TTextSlideShowObjectPropertyFrame::TControls {
  // Control pointers owned by the Qt parent widgets; they stay nullptr until CreateWidget runs.
  QPlainTextEdit* Text = nullptr;
  QComboBox* FontName = nullptr;
  QWidget* FontSize = nullptr;
  QCheckBox* Bold = nullptr;
  QCheckBox* Italic = nullptr;
  QCheckBox* Underline = nullptr;
  QPushButton* TextColor = nullptr;
  QPushButton* OutlineColor = nullptr;
  QComboBox* DrawStyle = nullptr;
  QComboBox* Alignment = nullptr;
  QComboBox* Placement = nullptr;
  QCheckBox* Antialiased = nullptr;
  QLabel* EffectName = nullptr;
  QPushButton* LoadEffect = nullptr;
};

// TControls is created with the frame, so its null pointers exist before any widget does.
TTextSlideShowObjectPropertyFrame::TTextSlideShowObjectPropertyFrame() : controls_(std::make_unique<TControls>()) {}
TTextSlideShowObjectPropertyFrame::~TTextSlideShowObjectPropertyFrame() = default;

void TTextSlideShowObjectPropertyFrame::ReadObject() {
  // A message from an earlier file load is dropped, so it is not shown for the newly read object;
  // values_ stays unchanged for an object that is not a TBaseSimpleTextSlideShowObject.
  effectFileMessage_.clear();
  if (auto* text = dynamic_cast<TBaseSimpleTextSlideShowObject*>(GetObject())) values_ = ReadTextObjectValues(*text);
}

bool TTextSlideShowObjectPropertyFrame::Commit() {
  // False for any other object; otherwise CommitTextObjectValues checks the values, records the
  // undo step and writes only what differs.
  auto* text = dynamic_cast<TBaseSimpleTextSlideShowObject*>(GetObject());
  return text && CommitTextObjectValues(*text, values_);
}

// Builds the text, font, look and effect groups, then connects each control so that a user change
// writes one field of values_ and calls DoChange.
QWidget* TTextSlideShowObjectPropertyFrame::CreateWidget(QWidget* parent) {
  TControls& c = *controls_;
  auto* widget = new QWidget(parent);
  auto* layout = new QVBoxLayout(widget);
  layout->addWidget(new QLabel(QStringLiteral("Text:"), widget));
  c.Text = new QPlainTextEdit(widget);
  c.Text->setObjectName(QStringLiteral("TextMemo"));
  // Tab moves focus to the next control instead of inserting a tab character into the text.
  c.Text->setTabChangesFocus(true);
  layout->addWidget(c.Text, 1);

  auto* font = new QGroupBox(QStringLiteral(" Schrift: "), widget);
  auto* fontLayout = new QFormLayout(font);
  c.FontName = new QComboBox(font);
  c.FontName->setObjectName(QStringLiteral("FontNameCombo"));
  // Editable, so a font name that is not installed can still be shown and typed.
  c.FontName->setEditable(true);
  c.FontName->addItems(QFontDatabase::families());
  fontLayout->addRow(QStringLiteral("Schriftart:"), c.FontName);
  // Range 1..kMaxTextFontSize; lround turns a typed 12.5 into 13.
  c.FontSize = NamedSpin(font, "FontSizeEdit", TSpinValueType::vtInteger, 1, kMaxTextFontSize, [this](double v) {
    values_.FontSize = static_cast<std::int32_t>(std::lround(v));
    DoChange();
  });
  fontLayout->addRow(QStringLiteral("Größe:"), c.FontSize);
  auto* styles = new QHBoxLayout;
  c.Bold = NamedCheck(font, "BoldCheck", "Fett");
  c.Italic = NamedCheck(font, "ItalicCheck", "Kursiv");
  c.Underline = NamedCheck(font, "UnderlineCheck", "Unterstrichen");
  styles->addWidget(c.Bold);
  styles->addWidget(c.Italic);
  styles->addWidget(c.Underline);
  styles->addStretch(1);
  fontLayout->addRow(styles);
  layout->addWidget(font);

  auto* look = new QGroupBox(QStringLiteral(" Darstellung: "), widget);
  auto* lookLayout = new QFormLayout(look);
  c.TextColor = new QPushButton(look);
  c.TextColor->setObjectName(QStringLiteral("TextColorButton"));
  c.OutlineColor = new QPushButton(look);
  c.OutlineColor->setObjectName(QStringLiteral("OutlineColorButton"));
  lookLayout->addRow(QStringLiteral("Textfarbe:"), c.TextColor);
  lookLayout->addRow(QStringLiteral("Randfarbe:"), c.OutlineColor);
  c.DrawStyle = NamedCombo(look, "DrawStyleCombo", kDrawStyleNames);
  lookLayout->addRow(QStringLiteral("Stil:"), c.DrawStyle);
  c.Alignment = NamedCombo(look, "AlignmentCombo", kAlignmentNames);
  lookLayout->addRow(QStringLiteral("Ausrichtung:"), c.Alignment);
  c.Placement = NamedCombo(look, "PlacementCombo", kPlacementNames);
  lookLayout->addRow(QStringLiteral("Position:"), c.Placement);
  c.Antialiased = NamedCheck(look, "AntialiasedCheck", "Kantenglättung");
  lookLayout->addRow(c.Antialiased);
  layout->addWidget(look);

  auto* effect = new QGroupBox(QStringLiteral(" Effekt: "), widget);
  auto* effectLayout = new QHBoxLayout(effect);
  c.EffectName = new QLabel(effect);
  c.EffectName->setObjectName(QStringLiteral("EffectNameLabel"));
  c.EffectName->setWordWrap(true);
  c.LoadEffect = new QPushButton(QStringLiteral("Effekt laden..."), effect);
  c.LoadEffect->setObjectName(QStringLiteral("LoadEffectButton"));
  effectLayout->addWidget(c.EffectName, 1);
  effectLayout->addWidget(c.LoadEffect);
  layout->addWidget(effect);
  widget->setFocusProxy(c.Text);
  // Only this button loads effect files; LoadEffectFile does nothing for a plain text object, and
  // UpdateControls disables the button then.
  QObject::connect(c.LoadEffect, &QPushButton::clicked, widget, [this] { LoadEffectFile(); });

  // Copies the whole text on every edit, not just the changed part.
  QObject::connect(c.Text, &QPlainTextEdit::textChanged, widget, [this] {
    values_.Text = controls_->Text->toPlainText().toStdString();
    DoChange();
  });
  QObject::connect(c.FontName, &QComboBox::currentTextChanged, widget, [this](const QString& name) {
    // Surrounding spaces are dropped, so " Arial " is stored as "Arial".
    values_.FontName = name.trimmed().toStdString();
    DoChange();
  });
  // Each box sets or clears its own bit: with bold and italic on, unticking italic leaves only
  // bold.
  auto styleCheck = [this, widget](QCheckBox* check, TFontStyles bit) {
    QObject::connect(check, &QCheckBox::toggled, widget, [this, bit](bool on) {
      values_.FontStyle = static_cast<TFontStyles>(on ? (values_.FontStyle | bit) : (values_.FontStyle & ~bit));
      DoChange();
    });
  };
  styleCheck(c.Bold, fsBold);
  styleCheck(c.Italic, fsItalic);
  styleCheck(c.Underline, fsUnderline);
  // The member pointer picks which colour field one button edits, so both buttons share this code.
  auto colorButton = [this, widget](QPushButton* button, std::uint32_t TTextObjectValues::*field) {
    QObject::connect(button, &QPushButton::clicked, widget, [this, button, field] {
      const QColor chosen = QColorDialog::getColor(ToQColor(values_.*field), button, QString(),
                                                   QColorDialog::ShowAlphaChannel);
      // A cancelled dialog returns an invalid colour, which leaves the field and the button as
      // they were.
      if (!chosen.isValid()) return;
      values_.*field = FromQColor(chosen);
      ShowColor(button, values_.*field);
      DoChange();
    });
  };
  colorButton(c.TextColor, &TTextObjectValues::TextColor);
  colorButton(c.OutlineColor, &TTextObjectValues::OutlineColor);
  // Index -1, the no-selection that UpdateControls uses for a stored value the list lacks, is
  // ignored, so such a value is kept.
  auto comboField = [this, widget](QComboBox* combo, std::uint8_t TTextObjectValues::*field) {
    QObject::connect(combo, &QComboBox::currentIndexChanged, widget, [this, field](int index) {
      if (index < 0) return;
      values_.*field = static_cast<std::uint8_t>(index);
      DoChange();
    });
  };
  comboField(c.DrawStyle, &TTextObjectValues::DrawStyle);
  comboField(c.Alignment, &TTextObjectValues::Alignment);
  comboField(c.Placement, &TTextObjectValues::Placement);
  QObject::connect(c.Antialiased, &QCheckBox::toggled, widget, [this](bool on) {
    values_.Antialiased = on;
    DoChange();
  });
  return widget;
}

void TTextSlideShowObjectPropertyFrame::UpdateControls() {
  TSlideShowObjectPropertyFrame::UpdateControls();
  // GetWidget is called only for its side effect, before any control pointer is used.
  GetWidget();
  TControls& c = *controls_;
  // Works on a copy and blocks the controls' signals, so showing values never writes back to
  // values_ or calls DoChange.
  const TTextObjectValues values = values_;
  const QSignalBlocker b1(c.Text), b2(c.FontName), b3(c.Bold), b4(c.Italic), b5(c.Underline), b6(c.DrawStyle),
      b7(c.Alignment), b8(c.Placement), b9(c.Antialiased);
  // The editor is reset only when its text differs, so the cursor is not moved while the user is
  // typing.
  if (c.Text->toPlainText().toStdString() != values.Text) c.Text->setPlainText(Q(values.Text));
  c.FontName->setCurrentText(Q(values.FontName));
  ShowSpin(c.FontSize, values.FontSize);
  c.Bold->setChecked((values.FontStyle & fsBold) != 0);
  c.Italic->setChecked((values.FontStyle & fsItalic) != 0);
  c.Underline->setChecked((values.FontStyle & fsUnderline) != 0);
  ShowColor(c.TextColor, values.TextColor);
  ShowColor(c.OutlineColor, values.OutlineColor);
  // A stored value the lists do not hold selects nothing and stays as it is.
  c.DrawStyle->setCurrentIndex(values.DrawStyle < c.DrawStyle->count() ? values.DrawStyle : -1);
  c.Alignment->setCurrentIndex(values.Alignment < c.Alignment->count() ? values.Alignment : -1);
  c.Placement->setCurrentIndex(values.Placement < c.Placement->count() ? values.Placement : -1);
  c.Antialiased->setChecked(values.Antialiased);
  // The effect pair: only an animated text object has one.
  auto* animated = dynamic_cast<TTextSlideShowObject*>(GetObject());
  c.LoadEffect->setEnabled(animated != nullptr);
  // Set after the page has shown: in the current language here.
  std::string shown = TrMessage(effectFileMessage_);
  // With no stored load message, the label shows the pair's name, or the no-effect caption when
  // the object holds no pair.
  if (shown.empty() && animated) {
    const TComplexVectorTextEffect* pair = animated->GetTextEffect();
    shown = pair ? Format(Tr("Effekt: %s"), {pair->Name}) : Tr("Kein Effekt");
  }
  c.EffectName->setText(Q(shown));
}

bool TTextSlideShowObjectPropertyFrame::LoadEffectFile() {
  // Returns false for a plain text object, for a cancelled dialog and for a failed load.
  auto* text = dynamic_cast<TTextSlideShowObject*>(GetObject());
  if (!text) return false;
  QWidget* widget = GetWidget();
  // A set chooser_ replaces the file dialog.
  const std::string file = chooser_ ? chooser_(widget) : ChooseEffectFile(widget);
  if (file.empty()) return false;
  // The message from the load is kept in effectFileMessage_ so UpdateControls shows it, whether or
  // not the load succeeded.
  const bool loaded = LoadTextObjectEffectFile(*text, file, effectFileMessage_);
  UpdateControls();
  // DoChange runs only when the object really took a new pair.
  if (loaded) DoChange();
  return loaded;
}

// ---- TVectorTexteffectPropertyFrame

TVectorTexteffectPropertyFrame::TVectorTexteffectPropertyFrame() = default;
TVectorTexteffectPropertyFrame::~TVectorTexteffectPropertyFrame() = default;

// A directly given effect: textObject_ is cleared so GetEffect returns effect_.
void TVectorTexteffectPropertyFrame::SetEffect(TVectorTextEffect* effect) {
  effect_ = effect;
  textObject_ = nullptr;
  ReadEffect();
}

// GetEffect looks the effect up again in the object's current pair on each call, so after a commit
// it finds the effect of the pair the object now holds.
void TVectorTexteffectPropertyFrame::SetTextObjectEffect(TTextSlideShowObject* obj, bool outEffect) {
  effect_ = nullptr;
  textObject_ = obj;
  outEffect_ = outEffect;
  ReadEffect();
}

TVectorTextEffect* TVectorTexteffectPropertyFrame::GetEffect() const {
  // effect_ takes precedence; nullptr when there is neither an effect nor an object, or the object
  // has no pair.
  if (effect_) return effect_;
  const TComplexVectorTextEffect* pair = textObject_ ? textObject_->GetTextEffect() : nullptr;
  if (!pair) return nullptr;
  return outEffect_ ? pair->GetOutEffect() : pair->GetInEffect();
}

void TVectorTexteffectPropertyFrame::ReadEffect() {
  // Without an effect, values_ keeps its previous contents, and the controls are still refreshed.
  if (TVectorTextEffect* effect = GetEffect()) values_ = ReadZoomEffectValues(*effect);
  UpdateControls();
}

bool TVectorTexteffectPropertyFrame::Commit() {
  // Values that fail IsValid change nothing.
  if (!IsValid()) return false;
  // For a text object's effect, Apply runs on the copy that CommitTextObjectEffect makes, and that
  // function records the undo step.
  if (textObject_) return CommitTextObjectEffect(*textObject_, outEffect_, [this](TVectorTextEffect& e) { Apply(e); });
  if (!effect_) return false;
  // For a directly given effect no undo step is recorded; the effect's values before and after
  // Apply tell whether anything changed.
  const TZoomEffectValues before = ReadZoomEffectValues(*effect_);
  Apply(*effect_);
  return !(ReadZoomEffectValues(*effect_) == before);
}

// Lays out the duration row, then calls AddControls so derived frames can add their rows to the
// same vertical layout.
QWidget* TVectorTexteffectPropertyFrame::CreateWidget(QWidget* parent) {
  auto* widget = new QWidget(parent);
  widget->setMinimumSize(350, 240);
  auto* layout = new QVBoxLayout(widget);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Dauer:"), widget));
  // Minimum 1, so the 0 ms that CheckEffectDuration refuses cannot be typed here.
  duration_ = NamedSpin(widget, "DurationEdit", TSpinValueType::vtInteger, 1, kMaxTextEffectDuration, [this](double v) {
    values_.Duration = static_cast<std::int32_t>(std::lround(v));
    DoChange();
  });
  // The spin steps 100 ms at a time.
  WexoSpinEditOf(duration_)->Increment = 100;
  row->addWidget(duration_);
  row->addWidget(new QLabel(QStringLiteral("ms"), widget));
  row->addStretch(1);
  layout->addLayout(row);
  AddControls(widget);
  layout->addStretch(1);
  widget->setFocusProxy(duration_);
  return widget;
}

void TVectorTexteffectPropertyFrame::UpdateControls() {
  // Uses TPropertyEditorFrame's UpdateControls, as this frame edits an effect rather than a
  // slide-show object.
  TPropertyEditorFrame::UpdateControls();
  GetWidget();
  ShowSpin(duration_, values_.Duration);
  // ShowValues is where derived frames show their own fields after the duration.
  ShowValues();
}

// ---- TExtZoomVectorTextEffectPropertyFrame

struct TExtZoomVectorTextEffectPropertyFrame::TControls {
  // Each of the four arrays is indexed like TZoomEffectValues::Oscillations.
  QWidget* ZoomX = nullptr;
  QWidget* ZoomY = nullptr;
  QWidget* Overlap = nullptr;
  QCheckBox* Fade = nullptr;
  QCheckBox* RandomOrder = nullptr;
  QCheckBox* Move = nullptr;
  QComboBox* MoveKind = nullptr;
  QCheckBox* Relative = nullptr;
  QWidget* MoveX = nullptr;
  QWidget* MoveY = nullptr;
  QWidget* PathPoints = nullptr;
  QComboBox* PathShape = nullptr;
  QWidget* Rotations = nullptr;
  QComboBox* Pivot = nullptr;
  QCheckBox* TurnWithDirection = nullptr;
  QCheckBox* OscillationOn[4] = {};
  QWidget* Frequency[4] = {};
  QWidget* Amplitude[4] = {};
  QWidget* Phase[4] = {};
};

TExtZoomVectorTextEffectPropertyFrame::TExtZoomVectorTextEffectPropertyFrame()
    : controls_(std::make_unique<TControls>()) {}
TExtZoomVectorTextEffectPropertyFrame::~TExtZoomVectorTextEffectPropertyFrame() = default;

// Adds the zoom effect's rows under the duration row, then the oscillation grid.
void TExtZoomVectorTextEffectPropertyFrame::AddControls(QWidget* widget) {
  TControls& c = *controls_;
  auto* form = new QFormLayout;
  // Generic over the field's member pointer: integer fields are rounded (a Rotations value of 2.6
  // becomes 3), float fields are cast (a ZoomX value of 2.6 stays 2.6f).
  auto spin = [this, widget](const char* name, TSpinValueType type, double min, double max, auto field) {
    return NamedSpin(widget, name, type, min, max, [this, field](double v) {
      using T = std::remove_reference_t<decltype(values_.*field)>;
      if constexpr (std::is_integral_v<T>)
        values_.*field = static_cast<T>(std::lround(v));
      else
        values_.*field = static_cast<T>(v);
      DoChange();
    });
  };
  // A check box bound to one bool field of values_.
  auto check = [this, widget](const char* name, const char* caption, bool TZoomEffectValues::*field) {
    QCheckBox* box = NamedCheck(widget, name, caption);
    QObject::connect(box, &QCheckBox::toggled, widget, [this, field](bool on) {
      values_.*field = on;
      DoChange();
    });
    return box;
  };
  // Zoom factors are limited to kMinZoom..kMaxZoom on both axes.
  c.ZoomX = spin("ZoomXEdit", TSpinValueType::vtFloat, kMinZoom, kMaxZoom, &TZoomEffectValues::ZoomX);
  c.ZoomY = spin("ZoomYEdit", TSpinValueType::vtFloat, kMinZoom, kMaxZoom, &TZoomEffectValues::ZoomY);
  // Minimum 1, because CheckZoomEffectValues refuses an overlap of 0.
  c.Overlap = spin("OverlapEdit", TSpinValueType::vtInteger, 1, kMaxCharacterOverlap,
                   &TZoomEffectValues::CharacterOverlap);
  form->addRow(QStringLiteral("Zoom horizontal:"), c.ZoomX);
  form->addRow(QStringLiteral("Zoom vertikal:"), c.ZoomY);
  form->addRow(QStringLiteral("Überlappung:"), c.Overlap);
  c.Fade = check("FadeCheck", "Überblenden", &TZoomEffectValues::Fade);
  c.RandomOrder = check("RandomOrderCheck", "Zufällige Reihenfolge", &TZoomEffectValues::RandomOrder);
  form->addRow(c.Fade);
  form->addRow(c.RandomOrder);
  c.Move = check("MoveCheck", "Bewegung", &TZoomEffectValues::Move);
  form->addRow(c.Move);
  c.MoveKind = NamedCombo(widget, "MoveKindCombo", kMoveKindNames);
  form->addRow(QStringLiteral("Bewegungsart:"), c.MoveKind);
  c.Relative = check("RelativeCheck", "Relativ", &TZoomEffectValues::Relative);
  form->addRow(c.Relative);
  // The start position is given as 0..100 percent on each axis.
  c.MoveX = spin("MoveXEdit", TSpinValueType::vtFloat, 0, 100, &TZoomEffectValues::MoveXPercent);
  c.MoveY = spin("MoveYEdit", TSpinValueType::vtFloat, 0, 100, &TZoomEffectValues::MoveYPercent);
  form->addRow(QStringLiteral("Start X (%):"), c.MoveX);
  form->addRow(QStringLiteral("Start Y (%):"), c.MoveY);
  c.PathPoints = spin("PathPointsEdit", TSpinValueType::vtInteger, kMinPathPoints, kMaxPathPoints,
                      &TZoomEffectValues::PathPointCount);
  form->addRow(QStringLiteral("Pfadpunkte:"), c.PathPoints);
  c.PathShape = new QComboBox(widget);
  c.PathShape->setObjectName(QStringLiteral("PathShapeCombo"));
  // Each item shows the plugin's caption, or the class name when there is no plugin, and carries
  // the class name as data; values_ stores that name and ShowValues looks it up with findData.
  for (TClass shape : PathShapeClasses()) {
    const TPluginClass plugin = AsPluginClass(shape);
    c.PathShape->addItem(Q(plugin ? plugin->GetCaption() : shape->ClassName()), Q(shape->ClassName()));
  }
  form->addRow(QStringLiteral("Pfadform:"), c.PathShape);
  // Rotations range symmetrically from -kMaxRotations to kMaxRotations.
  c.Rotations = spin("RotationsEdit", TSpinValueType::vtInteger, -kMaxRotations, kMaxRotations,
                     &TZoomEffectValues::Rotations);
  form->addRow(QStringLiteral("Drehungen:"), c.Rotations);
  c.Pivot = NamedCombo(widget, "PivotCombo", kPivotNames);
  form->addRow(QStringLiteral("Drehpunkt:"), c.Pivot);
  c.TurnWithDirection = check("TurnWithDirectionCheck", "In Bewegungsrichtung drehen",
                              &TZoomEffectValues::TurnWithDirection);
  form->addRow(c.TurnWithDirection);
  // widget->layout() is the QVBoxLayout that CreateWidget set up before calling AddControls.
  static_cast<QVBoxLayout*>(widget->layout())->addLayout(form);

  // The oscillations: one row each, switched on by its check box.
  auto* wobble = new QGroupBox(QStringLiteral(" Schwingungen: "), widget);
  // Row 0 holds the column headings; oscillation i takes row i + 1.
  auto* grid = new QGridLayout(wobble);
  grid->addWidget(new QLabel(QStringLiteral("Frequenz"), wobble), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Amplitude"), wobble), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Phase"), wobble), 0, 3);
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    // Names carry the index, e.g. "OscillationCheck0" for the first row.
    c.OscillationOn[i] = NamedCheck(wobble, ("OscillationCheck" + n).c_str(), kOscillationNames[i]);
    QObject::connect(c.OscillationOn[i], &QCheckBox::toggled, wobble, [this, i](bool on) {
      // Ticking writes kind 1 and unticking writes 0, so a stored kind other than 0 or 1 is
      // replaced only when the user toggles the box.
      values_.Oscillations[static_cast<std::size_t>(i)].Kind = on ? 1 : 0;
      DoChange();
    });
    // Each oscillation value ranges from -limit to +limit.
    auto oscSpin = [this, wobble, i](const std::string& name, float limit, float TTextOscillation::*field) {
      return NamedSpin(wobble, name.c_str(), TSpinValueType::vtFloat, -limit, limit, [this, i, field](double v) {
        values_.Oscillations[static_cast<std::size_t>(i)].*field = static_cast<float>(v);
        DoChange();
      });
    };
    c.Frequency[i] = oscSpin("OscillationFrequencyEdit" + n, kMaxOscillationFrequency, &TTextOscillation::Frequency);
    c.Amplitude[i] = oscSpin("OscillationAmplitudeEdit" + n, kMaxOscillationAmplitude, &TTextOscillation::Amplitude);
    c.Phase[i] = oscSpin("OscillationPhaseEdit" + n, kMaxOscillationPhase, &TTextOscillation::Phase);
    grid->addWidget(c.OscillationOn[i], i + 1, 0);
    grid->addWidget(c.Frequency[i], i + 1, 1);
    grid->addWidget(c.Amplitude[i], i + 1, 2);
    grid->addWidget(c.Phase[i], i + 1, 3);
  }
  static_cast<QVBoxLayout*>(widget->layout())->addWidget(wobble);

  // Index -1 is ignored, so a stored kind outside 0..12 is kept.
  QObject::connect(c.MoveKind, &QComboBox::currentIndexChanged, widget, [this](int index) {
    if (index < 0) return;
    values_.MoveKind = static_cast<std::uint8_t>(index);
    DoChange();
  });
  QObject::connect(c.Pivot, &QComboBox::currentIndexChanged, widget, [this](int index) {
    if (index < 0) return;
    values_.Pivot = static_cast<std::uint8_t>(index);
    DoChange();
  });
  QObject::connect(c.PathShape, &QComboBox::currentIndexChanged, widget, [this](int index) {
    if (index < 0) return;
    // The stored value is the class name held as item data, not the caption shown.
    values_.PathShape = controls_->PathShape->itemData(index).toString().toStdString();
    DoChange();
  });
}

// Shows values_ in the zoom controls; the spins are set silently and the other controls have their
// signals blocked.
void TExtZoomVectorTextEffectPropertyFrame::ShowValues() {
  TControls& c = *controls_;
  const TZoomEffectValues v = values_;
  const QSignalBlocker b1(c.Fade), b2(c.RandomOrder), b3(c.Move), b4(c.MoveKind), b5(c.Relative), b6(c.PathShape),
      b7(c.Pivot), b8(c.TurnWithDirection);
  ShowSpin(c.ZoomX, v.ZoomX);
  ShowSpin(c.ZoomY, v.ZoomY);
  ShowSpin(c.Overlap, v.CharacterOverlap);
  c.Fade->setChecked(v.Fade);
  c.RandomOrder->setChecked(v.RandomOrder);
  c.Move->setChecked(v.Move);
  c.MoveKind->setCurrentIndex(v.MoveKind < c.MoveKind->count() ? v.MoveKind : -1);
  c.Relative->setChecked(v.Relative);
  ShowSpin(c.MoveX, v.MoveXPercent);
  ShowSpin(c.MoveY, v.MoveYPercent);
  ShowSpin(c.PathPoints, v.PathPointCount);
  // findData returns -1 for an empty or unknown name, which selects nothing, and the -1 guard in
  // the handler keeps the stored name.
  c.PathShape->setCurrentIndex(c.PathShape->findData(Q(v.PathShape)));
  ShowSpin(c.Rotations, v.Rotations);
  c.Pivot->setCurrentIndex(v.Pivot < c.Pivot->count() ? v.Pivot : -1);
  c.TurnWithDirection->setChecked(v.TurnWithDirection);
  // Each row's check box is blocked on its own while its values are shown.
  for (std::size_t i = 0; i < v.Oscillations.size(); ++i) {
    const TTextOscillation& o = v.Oscillations[i];
    const QSignalBlocker block(c.OscillationOn[i]);
    // Only kind 1 shows as ticked.
    c.OscillationOn[i]->setChecked(o.Kind == 1);
    ShowSpin(c.Frequency[i], o.Frequency);
    ShowSpin(c.Amplitude[i], o.Amplitude);
    ShowSpin(c.Phase[i], o.Phase);
  }
}

void TExtZoomVectorTextEffectPropertyFrame::Apply(TVectorTextEffect& effect) {
  // Zoom effects receive every value; any other effect goes to the base frame's Apply.
  if (auto* zoom = dynamic_cast<TSimpleZoomVectorTextEffect*>(&effect))
    ApplyZoomEffectValues(values_, *zoom);
  else
    TVectorTexteffectPropertyFrame::Apply(effect);
}

// ---- TTextMotionPropertyFrame

struct TTextMotionPropertyFrame::TControls {
  // Controls of the motion page, created by CreateWidget.
  QComboBox* PathMode = nullptr;
  QWidget* PathTransformMode = nullptr;
  QLabel* KeyCount = nullptr;
  QCheckBox* ResetPath = nullptr;
};

TTextMotionPropertyFrame::TTextMotionPropertyFrame() : controls_(std::make_unique<TControls>()) {}
TTextMotionPropertyFrame::~TTextMotionPropertyFrame() = default;

void TTextMotionPropertyFrame::ReadObject() {
  // Without an object, values_ is left as it was.
  if (TSlideShowObject* obj = GetObject()) values_ = ReadTextMotionValues(*obj);
}

bool TTextMotionPropertyFrame::Commit() {
  TSlideShowObject* obj = GetObject();
  // False without an object, or when CommitTextMotionValues refuses or finds nothing to change.
  if (!obj || !CommitTextMotionValues(*obj, values_)) return false;
  // What the object now holds: a reset is done, the key count new.
  values_ = ReadTextMotionValues(*obj);
  UpdateControls();
  return true;
}

QWidget* TTextMotionPropertyFrame::CreateWidget(QWidget* parent) {
  TControls& c = *controls_;
  auto* widget = new QWidget(parent);
  auto* layout = new QVBoxLayout(widget);
  auto* form = new QFormLayout;
  c.PathMode = NamedCombo(widget, "PathModeCombo", kPathModeNames);
  form->addRow(QStringLiteral("Pfadart:"), c.PathMode);
  // Clamping keeps the uint8_t cast from wrapping, e.g. 300 becomes 255.
  c.PathTransformMode = NamedSpin(widget, "PathTransformModeEdit", TSpinValueType::vtInteger, 0, 255, [this](double v) {
    values_.PathTransformMode = static_cast<std::uint8_t>(std::clamp<long>(std::lround(v), 0, 255));
    DoChange();
  });
  form->addRow(QStringLiteral("Pfadtransformation:"), c.PathTransformMode);
  c.KeyCount = new QLabel(widget);
  c.KeyCount->setObjectName(QStringLiteral("KeyCountLabel"));
  form->addRow(QStringLiteral("Wegpunkte:"), c.KeyCount);
  c.ResetPath = NamedCheck(widget, "ResetPathCheck", "Bewegungspfad zurücksetzen");
  form->addRow(c.ResetPath);
  layout->addLayout(form);
  layout->addStretch(1);
  widget->setFocusProxy(c.PathMode);

  // Index -1 is ignored, so a stored mode 2 or 3 survives.
  QObject::connect(c.PathMode, &QComboBox::currentIndexChanged, widget, [this](int index) {
    if (index < 0) return;
    values_.PathMode = static_cast<std::uint8_t>(index);
    DoChange();
  });
  // The tick asks for a path reset on the next commit.
  QObject::connect(c.ResetPath, &QCheckBox::toggled, widget, [this](bool on) {
    values_.ResetPath = on;
    DoChange();
  });
  return widget;
}

void TTextMotionPropertyFrame::UpdateControls() {
  TSlideShowObjectPropertyFrame::UpdateControls();
  GetWidget();
  TControls& c = *controls_;
  const TTextMotionValues v = values_;
  const QSignalBlocker b1(c.PathMode), b2(c.ResetPath);
  // Modes 2 and 3 (kept from elsewhere) select nothing and stay as they are.
  c.PathMode->setCurrentIndex(v.PathMode < c.PathMode->count() ? v.PathMode : -1);
  ShowSpin(c.PathTransformMode, v.PathTransformMode);
  // The key count is only shown; no control edits it.
  c.KeyCount->setText(QString::number(v.KeyCount));
  c.ResetPath->setChecked(v.ResetPath);
  // Only the path mode and the reset box depend on an object; the transform-mode spin stays
  // enabled.
  c.PathMode->setEnabled(GetObject() != nullptr);
  c.ResetPath->setEnabled(GetObject() != nullptr);
}

// ---- TSlideShowObjectTransparencyPropertyFrame

struct TSlideShowObjectTransparencyPropertyFrame::TControls {
  // Controls of the transparency page, created by CreateWidget.
  QCheckBox* Animated = nullptr;
  QTableWidget* Keys = nullptr;
  QPushButton* Add = nullptr;
  QPushButton* Remove = nullptr;
};

namespace {

// Column order of the key table.
enum { kTimeColumn = 0, kAlphaColumn = 1, kEdgeColumn = 2 };

// A number typed into a cell; not a number when the text is none.
double CellNumber(const QTableWidgetItem* item) {
  // Parsed with the C locale, so "1.5" reads as 1.5 while "1,5", an empty cell or a null item
  // gives NaN, which is kept in the key for the check to judge.
  bool ok = false;
  const double value = item ? QLocale::c().toDouble(item->text().trimmed(), &ok) : 0;
  return ok ? value : std::nan("");
}

}  // namespace

TSlideShowObjectTransparencyPropertyFrame::TSlideShowObjectTransparencyPropertyFrame()
    : controls_(std::make_unique<TControls>()) {}
TSlideShowObjectTransparencyPropertyFrame::~TSlideShowObjectTransparencyPropertyFrame() = default;

void TSlideShowObjectTransparencyPropertyFrame::ReadObject() {
  // Without an object the page shows an empty, not animated curve.
  values_ = GetObject() ? ReadTransparencyValues(*GetObject()) : TTransparencyValues{};
}

bool TSlideShowObjectTransparencyPropertyFrame::Commit() {
  // False without an object, or when CommitTransparencyValues refuses or finds nothing to change.
  if (!GetObject() || !CommitTransparencyValues(*GetObject(), values_)) return false;
  // Re-read so the table shows the keys as the object now holds them, in time order.
  values_ = ReadTransparencyValues(*GetObject());
  UpdateControls();
  return true;
}

QWidget* TSlideShowObjectTransparencyPropertyFrame::CreateWidget(QWidget* parent) {
  TControls& c = *controls_;
  auto* widget = new QWidget(parent);
  auto* layout = new QVBoxLayout(widget);
  c.Animated = NamedCheck(widget, "AnimatedCheck", "Transparenz animieren");
  layout->addWidget(c.Animated);
  // Starts with no rows; UpdateControls makes one row per key.
  c.Keys = new QTableWidget(0, 3, widget);
  c.Keys->setObjectName(QStringLiteral("KeyTable"));
  c.Keys->setHorizontalHeaderLabels(
      {QStringLiteral("Zeit (ms)"), QStringLiteral("Deckkraft (0-255)"), QStringLiteral("Harte Kante")});
  c.Keys->horizontalHeader()->setStretchLastSection(true);
  // Every column at least as wide as its heading.
  c.Keys->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  c.Keys->verticalHeader()->setVisible(false);
  c.Keys->setSelectionBehavior(QAbstractItemView::SelectRows);
  c.Keys->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(c.Keys, 1);
  auto* buttons = new QHBoxLayout;
  c.Add = new QPushButton(QStringLiteral("Hinzufügen"), widget);
  c.Add->setObjectName(QStringLiteral("AddKeyButton"));
  c.Remove = new QPushButton(QStringLiteral("Entfernen"), widget);
  c.Remove->setObjectName(QStringLiteral("RemoveKeyButton"));
  buttons->addWidget(c.Add);
  buttons->addWidget(c.Remove);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  widget->setFocusProxy(c.Animated);

  // Turning the curve off only clears Animated, so the keys stay in values_ and come back if it is
  // turned on again.
  QObject::connect(c.Animated, &QCheckBox::toggled, widget, [this](bool on) {
    values_.Animated = on;
    // A curve switched on starts opaque, so the object does not vanish.
    if (on && values_.Keys.empty()) values_.Keys.push_back({});
    // The controls are refreshed before DoChange, so the table is enabled and shows the new key.
    UpdateControls();
    DoChange();
  });
  // Each cell edit updates one field of its row's key; rows beyond the key list are ignored.
  QObject::connect(c.Keys, &QTableWidget::itemChanged, widget, [this](QTableWidgetItem* item) {
    const auto row = static_cast<std::size_t>(item->row());
    if (row >= values_.Keys.size()) return;
    TTransparencyKey& key = values_.Keys[row];
    switch (item->column()) {
      case kTimeColumn:
        key.Time = CellNumber(item);
        break;
      case kAlphaColumn: {
        // A value that is no whole number in range is kept out of range, so the check refuses it.
        const double alpha = CellNumber(item);
        // A typed 300 stays 300, and 12.5, 1e7 or empty text become -1.
        key.Alpha = std::isfinite(alpha) && alpha == std::floor(alpha) && std::abs(alpha) < 1e6
                        ? static_cast<std::int32_t>(alpha)
                        : -1;
        break;
      }
      case kEdgeColumn:
        // The edge cell is a check box; its check state is the key's HardEdge.
        key.HardEdge = item->checkState() == Qt::Checked;
        break;
      default:
        return;
    }
    DoChange();
  });
  QObject::connect(c.Add, &QPushButton::clicked, widget, [this] {
    // The new key is opaque at 1000 ms after the latest finite key time: keys at 0 and 2500 give
    // 3500, and no keys give 0.
    TTransparencyKey key;
    for (const TTransparencyKey& k : values_.Keys)
      if (std::isfinite(k.Time)) key.Time = std::max(key.Time, k.Time + 1000);
    // Adding a key also switches the curve on.
    values_.Animated = true;
    values_.Keys.push_back(key);
    UpdateControls();
    // The new row's time cell is selected so it can be typed into at once.
    controls_->Keys->setCurrentCell(static_cast<int>(values_.Keys.size()) - 1, kTimeColumn);
    DoChange();
  });
  QObject::connect(c.Remove, &QPushButton::clicked, widget, [this] {
    const int row = controls_->Keys->currentRow();
    // Does nothing when no row is selected.
    if (row < 0 || static_cast<std::size_t>(row) >= values_.Keys.size()) return;
    values_.Keys.erase(values_.Keys.begin() + row);
    UpdateControls();
    DoChange();
  });
  return widget;
}

void TSlideShowObjectTransparencyPropertyFrame::UpdateControls() {
  TSlideShowObjectPropertyFrame::UpdateControls();
  GetWidget();
  TControls& c = *controls_;
  const QSignalBlocker b1(c.Animated), b2(c.Keys);
  c.Animated->setChecked(values_.Animated);
  // All rows are rebuilt on each call; setItem replaces the cells, and the table owns the new
  // items.
  c.Keys->setRowCount(static_cast<int>(values_.Keys.size()));
  for (std::size_t i = 0; i < values_.Keys.size(); ++i) {
    const TTransparencyKey& key = values_.Keys[i];
    const int row = static_cast<int>(i);
    // Times are written in the C locale with 12 significant digits, the same form CellNumber
    // parses back.
    c.Keys->setItem(row, kTimeColumn, new QTableWidgetItem(QLocale::c().toString(key.Time, 'g', 12)));
    c.Keys->setItem(row, kAlphaColumn, new QTableWidgetItem(QString::number(key.Alpha)));
    auto* edge = new QTableWidgetItem;
    // The edge cell is checkable, but its text cannot be edited.
    edge->setFlags((edge->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    edge->setCheckState(key.HardEdge ? Qt::Checked : Qt::Unchecked);
    c.Keys->setItem(row, kEdgeColumn, edge);
  }
  // The table is disabled while the curve is off, and Remove additionally needs at least one key.
  c.Keys->setEnabled(values_.Animated);
  c.Remove->setEnabled(values_.Animated && !values_.Keys.empty());
  // Enabled only with an object.
  c.Animated->setEnabled(GetObject() != nullptr);
  c.Add->setEnabled(GetObject() != nullptr);
}

// ---- registration

namespace {

// Both functions walk this one list, so the same five frame classes are registered and
// unregistered.
const TClass kTextFrameClasses[] = {TTextSlideShowObjectPropertyFrame::StaticClass(),
                                    TVectorTexteffectPropertyFrame::StaticClass(),
                                    TExtZoomVectorTextEffectPropertyFrame::StaticClass(),
                                    TTextMotionPropertyFrame::StaticClass(),
                                    TSlideShowObjectTransparencyPropertyFrame::StaticClass()};

}  // namespace

void RegisterTextPropertyFrames() {
  // Registers the frame classes so they can be found by class name.
  for (TClass cls : kTextFrameClasses) RegisterClass(cls);
}

void UnregisterTextPropertyFrames() {
  // Unregisters the same classes.
  for (TClass cls : kTextFrameClasses) UnRegisterClass(cls);
}

}  // namespace ost
