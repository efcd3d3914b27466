/*
 * Builds the Qt widgets for the picture and sound property pages and binds them to the values
 * structs of the page logic. Each frame keeps its working values in values_: ReadObject fills them
 * from the object, every control change writes one field and calls DoChange, UpdateControls pushes
 * values_ back into the controls without firing their handlers, and Commit hands values_ to the
 * logic's commit function. Combo indices equal the stored numbers, because the name arrays are
 * listed in the object's numbering. Both frame classes are registered and unregistered together
 * from one array.
 */
#include "slideshow/ui/MediaPropertyFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

#include "editing/ui/WexoSpinEditWidget.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/SoundSlideShowObject.h"

namespace ost {

namespace {

// The positions must match the fit mode numbers in TPictureObjectValues, since the combo index is
// stored as the value itself.
constexpr const char* kFitModeNames[] = {"Proportional einpassen", "Fläche füllen", "Strecken"};
// Nine entries, indices 0 to 8, matching kMaxPictureAlignment; changing the order would change
// what each stored alignment shows.
constexpr const char* kPictureAlignmentNames[] = {"Mitte",       "Oben links",  "Oben rechts",
                                                  "Unten links", "Unten rechts", "Oben Mitte",
                                                  "Unten Mitte", "Mitte links", "Mitte rechts"};
// Indexed by EndMode: 0 fade out, 1 stop, 2 play on.
constexpr const char* kSoundEndModeNames[] = {"Ausblenden", "Anhalten", "Weiterspielen"};

// The array size is taken from the array's type, so adding a name adds a combo item with no count
// to keep in step.
template <std::size_t N>
QComboBox* NamedCombo(QWidget* parent, const char* name, const char* const (&items)[N]) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  for (const char* item : items) combo->addItem(QString::fromUtf8(item));
  return combo;
}

QCheckBox* NamedCheck(QWidget* parent, const char* name, const char* caption) {
  auto* check = new QCheckBox(QString::fromUtf8(caption), parent);
  check->setObjectName(QString::fromLatin1(name));
  return check;
}

// An integer spin edit between Min and Max whose changes go to Changed.
QWidget* NamedSpin(QWidget* parent, const char* name, double min, double max, std::function<void(std::int32_t)> changed) {
  // Min and Max come in as doubles and are stored on the spin edit as they are; the spin edit's
  // own range is the only limit on user input.
  QWidget* widget = CreateWexoSpinEditWidget(parent, name);
  TWexoSpinEdit* spin = WexoSpinEditOf(widget);
  spin->ValueType = TSpinValueType::vtInteger;
  spin->MinValue = min;
  spin->MaxValue = max;
  spin->OnChange = [spin, changed = std::move(changed)] {
    // The value is rounded, then clamped to the int32 range before the cast, so a double outside
    // that range never reaches the conversion; for example 12.6 gives 13.
    changed(static_cast<std::int32_t>(std::clamp<double>(std::round(spin->GetValue()), -2147483648.0, 2147483647.0)));
  };
  return widget;
}

// Spins are set through SetSpinEditValueSilently, not held by a QSignalBlocker as the combos and
// checks are.
void ShowSpin(QWidget* widget, double value) { SetSpinEditValueSilently(*WexoSpinEditOf(widget), value); }

// An index past the last item maps to -1, which selects nothing. For example, fit mode 5 in a
// three-item list gives -1, and the handlers ignore that index.
void ShowIndex(QComboBox* combo, int index) { combo->setCurrentIndex(index < combo->count() ? index : -1); }

}  // namespace

// ---- TExtPicSlideShowObjectPropertyFrame

struct TExtPicSlideShowObjectPropertyFrame::TControls {
  QComboBox* FitMode = nullptr;
  QComboBox* Alignment = nullptr;
};

TExtPicSlideShowObjectPropertyFrame::TExtPicSlideShowObjectPropertyFrame() : controls_(std::make_unique<TControls>()) {}
TExtPicSlideShowObjectPropertyFrame::~TExtPicSlideShowObjectPropertyFrame() = default;

void TExtPicSlideShowObjectPropertyFrame::ReadObject() {
  // Without an object, values_ keeps whatever it held before.
  if (TSlideShowObject* obj = GetObject()) values_ = ReadPictureObjectValues(*obj);
}

bool TExtPicSlideShowObjectPropertyFrame::Commit() {
  TSlideShowObject* obj = GetObject();
  // A missing object answers false before the logic runs; otherwise the result is
  // CommitPictureObjectValues' own.
  return obj && CommitPictureObjectValues(*obj, values_);
}

QWidget* TExtPicSlideShowObjectPropertyFrame::CreateWidget(QWidget* parent) {
  TControls& c = *controls_;
  auto* widget = new QWidget(parent);
  auto* layout = new QVBoxLayout(widget);
  auto* form = new QFormLayout;
  c.FitMode = NamedCombo(widget, "FitModeCombo", kFitModeNames);
  form->addRow(QString::fromUtf8("Größe:"), c.FitMode);
  c.Alignment = NamedCombo(widget, "AlignmentCombo", kPictureAlignmentNames);
  form->addRow(QString::fromUtf8("Ausrichtung:"), c.Alignment);
  layout->addLayout(form);
  layout->addStretch(1);
  widget->setFocusProxy(c.FitMode);
  // A pointer to member lets one handler serve both combos, each writing its own field of values_.
  // Connecting with widget as the context ends the connections when the widget is destroyed.
  auto comboField = [this, widget](QComboBox* combo, std::uint8_t TPictureObjectValues::*field) {
    QObject::connect(combo, &QComboBox::currentIndexChanged, widget, [this, field](int index) {
      // An index of -1 arises when ShowIndex clears the selection, and it must not overwrite the
      // stored value.
      if (index < 0) return;
      values_.*field = static_cast<std::uint8_t>(index);
      DoChange();
    });
  };
  comboField(c.FitMode, &TPictureObjectValues::FitMode);
  comboField(c.Alignment, &TPictureObjectValues::Alignment);
  return widget;
}

void TExtPicSlideShowObjectPropertyFrame::UpdateControls() {
  TSlideShowObjectPropertyFrame::UpdateControls();
  // Called only for its effect, ahead of any use of the control pointers, which stay null until
  // CreateWidget has set them.
  GetWidget();
  TControls& c = *controls_;
  const QSignalBlocker b1(c.FitMode), b2(c.Alignment);
  // A stored value the lists do not hold selects nothing and stays as it is.
  ShowIndex(c.FitMode, values_.FitMode);
  ShowIndex(c.Alignment, values_.Alignment);
  // Both combos are disabled while the frame has no object; the sound frame sets no enabled state.
  c.FitMode->setEnabled(GetObject() != nullptr);
  c.Alignment->setEnabled(GetObject() != nullptr);
}

// ---- TSoundSlideShowObjectPropertyFrame

struct TSoundSlideShowObjectPropertyFrame::TControls {
  QWidget* Volume = nullptr;
  QWidget* FadeTime = nullptr;
  QWidget* StartOffset = nullptr;
  QComboBox* EndMode = nullptr;
  QCheckBox* FadeBackgroundMusic = nullptr;
  QCheckBox* DurationFromSound = nullptr;
};

TSoundSlideShowObjectPropertyFrame::TSoundSlideShowObjectPropertyFrame() : controls_(std::make_unique<TControls>()) {}
TSoundSlideShowObjectPropertyFrame::~TSoundSlideShowObjectPropertyFrame() = default;

void TSoundSlideShowObjectPropertyFrame::ReadObject() {
  // A non-sound object, or none at all, leaves values_ unchanged.
  if (auto* sound = dynamic_cast<TSoundSlideShowObject*>(GetObject())) values_ = ReadSoundObjectValues(*sound);
}

bool TSoundSlideShowObjectPropertyFrame::Commit() {
  auto* sound = dynamic_cast<TSoundSlideShowObject*>(GetObject());
  return sound && CommitSoundObjectValues(*sound, values_);
}

QWidget* TSoundSlideShowObjectPropertyFrame::CreateWidget(QWidget* parent) {
  TControls& c = *controls_;
  auto* widget = new QWidget(parent);
  auto* layout = new QVBoxLayout(widget);
  auto* form = new QFormLayout;
  // Each spin's range comes from the limits that CheckSoundObjectValues applies, so spin input
  // stays within what the check accepts.
  c.Volume = NamedSpin(widget, "VolumeEdit", 0, kMaxSoundVolume, [this](std::int32_t v) {
    values_.Volume = v;
    DoChange();
  });
  form->addRow(QString::fromUtf8("Lautstärke:"), c.Volume);
  c.FadeTime = NamedSpin(widget, "FadeTimeEdit", 0, kMaxSoundTime, [this](std::int32_t v) {
    values_.FadeTime = v;
    DoChange();
  });
  form->addRow(QString::fromUtf8("Überblendzeit (ms):"), c.FadeTime);
  c.StartOffset = NamedSpin(widget, "StartOffsetEdit", 0, kMaxSoundTime, [this](std::int32_t v) {
    values_.StartOffset = v;
    DoChange();
  });
  form->addRow(QString::fromUtf8("Startpunkt (ms):"), c.StartOffset);
  c.EndMode = NamedCombo(widget, "EndModeCombo", kSoundEndModeNames);
  form->addRow(QString::fromUtf8("Am Ende:"), c.EndMode);
  c.FadeBackgroundMusic = NamedCheck(widget, "FadeBackgroundMusicCheck", "Hintergrundmusik ausblenden");
  form->addRow(c.FadeBackgroundMusic);
  c.DurationFromSound = NamedCheck(widget, "DurationFromSoundCheck", "Dauer vom Sound übernehmen");
  form->addRow(c.DurationFromSound);
  layout->addLayout(form);
  layout->addStretch(1);
  widget->setFocusProxy(c.Volume);
  QObject::connect(c.EndMode, &QComboBox::currentIndexChanged, widget, [this](int index) {
    // Skips the -1 that ShowIndex sets for an end mode the list does not hold, so the stored mode
    // is kept.
    if (index < 0) return;
    values_.EndMode = static_cast<std::uint8_t>(index);
    DoChange();
  });
  // Works the same way as the picture frame's comboField, with Boolean fields and toggled.
  auto checkField = [this, widget](QCheckBox* check, bool TSoundObjectValues::*field) {
    QObject::connect(check, &QCheckBox::toggled, widget, [this, field](bool on) {
      values_.*field = on;
      DoChange();
    });
  };
  checkField(c.FadeBackgroundMusic, &TSoundObjectValues::FadeBackgroundMusic);
  checkField(c.DurationFromSound, &TSoundObjectValues::DurationFromSound);
  return widget;
}

void TSoundSlideShowObjectPropertyFrame::UpdateControls() {
  TSlideShowObjectPropertyFrame::UpdateControls();
  GetWidget();
  TControls& c = *controls_;
  // The controls are filled from a copy of values_, so every control shows the state as it stood
  // when this call began.
  const TSoundObjectValues v = values_;
  // The spins are left out of the blockers because ShowSpin sets them silently.
  const QSignalBlocker b1(c.EndMode), b2(c.FadeBackgroundMusic), b3(c.DurationFromSound);
  ShowSpin(c.Volume, v.Volume);
  ShowSpin(c.FadeTime, v.FadeTime);
  ShowSpin(c.StartOffset, v.StartOffset);
  ShowIndex(c.EndMode, v.EndMode);
  c.FadeBackgroundMusic->setChecked(v.FadeBackgroundMusic);
  c.DurationFromSound->setChecked(v.DurationFromSound);
}

// ---- registration

namespace {

// One list serves both registration and unregistration, so the two always cover the same classes.
const TClass kMediaFrameClasses[] = {TExtPicSlideShowObjectPropertyFrame::StaticClass(),
                                     TSoundSlideShowObjectPropertyFrame::StaticClass()};

}  // namespace

void RegisterMediaPropertyFrames() {
  for (TClass cls : kMediaFrameClasses) RegisterClass(cls);
}

void UnregisterMediaPropertyFrames() {
  for (TClass cls : kMediaFrameClasses) UnRegisterClass(cls);
}

}  // namespace ost
