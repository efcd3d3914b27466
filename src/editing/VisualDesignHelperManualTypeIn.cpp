/*
 * Keeps the manual entry window's state in step with one rectangle path editor. Attach subscribes
 * to the editor's change and free notifiers. Every editor change and every user handler goes
 * through PostRefresh, and Refresh then rebuilds the enabled flags and field values from the
 * focused key before OnChanged tells the widget layer. User input flows the other way: displayed
 * numbers are converted back to the editor's units and passed to its setters. All values are read
 * through FocusedIndex, so a focused point that is not a key of the path leaves the window empty.
 */
#include "editing/VisualDesignHelperManualTypeIn.h"

#include <cmath>

#include "editing/NumberText.h"
#include "editing/VisualDesignTools.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

using TModel = TVisualDesignHelperManualTypeInModel;

constexpr double kMaxLength = 999999;
constexpr double kMaxAngle = 99999;
constexpr double kMaxSeconds = 99999;

}  // namespace

// Position and edge fields may go negative. Width and height start at 1. Angle and time keep their
// own increment and decimals, because UpdateValues rewrites the decimals of the eight length
// fields only.
TModel::TVisualDesignHelperManualTypeInModel() {
  for (int id : {meX, meY, meLeft, meTop, meRight, meBottom}) {
    Edits[id].MinValue = -kMaxLength;
    Edits[id].MaxValue = kMaxLength;
  }
  for (int id : {meWidth, meHeight}) {
    Edits[id].MinValue = 1;
    Edits[id].MaxValue = kMaxLength;
    Edits[id].Value = 1;
  }
  Edits[meAngle] = {0, -kMaxAngle, kMaxAngle, 5, 1, true, false};
  Edits[meTime] = {0, 0, kMaxSeconds, 0.5, 2, true, false};
}

TModel::~TVisualDesignHelperManualTypeInModel() { Unlisten(); }

void TModel::Unlisten() {
  // The listeners removed are built the same way Attach built them.
  if (changeNotifier_) changeNotifier_->RemoveListener(TChangeNotifyEvent::Of<&TModel::EditorChanged>(this));
  if (freeNotifier_) freeNotifier_->RemoveListener(TChangeNotifyEvent::Of<&TModel::EditorFreed>(this));
  changeNotifier_ = nullptr;
  freeNotifier_ = nullptr;
}

void TModel::Attach(IRectItemVisualDesignHelper* editor) {
  // Attaching the shown editor again returns without a refresh; nullptr detaches and empties the
  // window.
  if (editor == editor_) return;
  Unlisten();
  editor_ = editor;
  overlay_ = nullptr;
  if (editor_) {
    // Without an overlay no notifier is subscribed, so the window neither follows changes nor
    // hears of the editor being freed.
    overlay_ = QueryAs<IVisualDesignHelper>(editor_).get();
    if (overlay_) {
      changeNotifier_ = overlay_->GetChangeNotifier();
      freeNotifier_ = overlay_->GetFreeNotifier();
    }
    if (changeNotifier_) changeNotifier_->AddListener(0, TChangeNotifyEvent::Of<&TModel::EditorChanged>(this));
    if (freeNotifier_) freeNotifier_->AddListener(0, TChangeNotifyEvent::Of<&TModel::EditorFreed>(this));
  }
  // Runs at once rather than posted, so the state matches the new editor before Attach returns.
  UpdateValues();
  UpdateEnabled();
  Changed();
}

// Goes through PostRefresh so a burst of editor changes ends in a single Refresh.
void TModel::EditorChanged(const Ref<IInterface>&, void*, std::int32_t) { PostRefresh(); }

void TModel::EditorFreed(const Ref<IInterface>&, void*, std::int32_t) {
  // The notifier is telling its listeners right now: let go without removing from it.
  changeNotifier_ = nullptr;
  freeNotifier_ = nullptr;
  editor_ = nullptr;
  overlay_ = nullptr;
  UpdateValues();
  UpdateEnabled();
  Changed();
}

IItemVisualDesignHelper* TModel::PathEditor() const {
  return editor_ ? QueryAs<IItemVisualDesignHelper>(editor_).get() : nullptr;
}

// Matches by pointer: if the editor's focused point is the object at key 2, the answer is 2.
int TModel::FocusedIndex() const {
  IItemVisualDesignHelper* editor = PathEditor();
  const TTimeRect* focused = editor ? editor->GetFocusedPoint() : nullptr;
  TMovementPath* path = editor ? editor->GetPath() : nullptr;
  if (!focused || !path) return -1;
  for (int i = 0; i < path->GetKeyCount(); ++i)
    if (path->GetKey(i) == focused) return i;
  return -1;
}

void TModel::PostRefresh() {
  // A second request while one is pending is dropped. Without OnPostRefresh, Refresh runs now and
  // clears the flag straight away.
  if (refreshPosted_) return;
  refreshPosted_ = true;
  if (OnPostRefresh)
    OnPostRefresh();
  else
    Refresh();
}

void TModel::Refresh() {
  // Cleared first, so a request raised while refreshing is posted again instead of being
  // swallowed.
  refreshPosted_ = false;
  UpdateEnabled();
  UpdateValues();
  Changed();
}

void TModel::UpdateValues() {
  Items.clear();
  ItemIndex = -1;
  // High accuracy gives 3 decimals and float edits; otherwise the fields are integer edits.
  for (int id : {meX, meY, meLeft, meTop, meRight, meBottom, meWidth, meHeight}) {
    Edits[id].Decimals = decimals_;
    Edits[id].IsFloat = decimals_ != 0;
  }
  const int index = FocusedIndex();
  IItemVisualDesignHelper* editor = PathEditor();
  if (index >= 0) {
    TMovementPath& path = *editor->GetPath();
    for (int i = 0; i < path.GetKeyCount(); ++i)
      Items.push_back(Format(Tr(SKeyItem), {std::to_string(i + 1), FormatFixedNumber(path.GetKey(i)->GetTime() / 1000, 2)}));
    ItemIndex = index;
    const TTimeRect& key = *path.GetKey(index);
    if (relative_) {
      // In relative mode every field shows 0, and the minimums mirror the maximums so a typed
      // delta can shrink the size or move the time back.
      Edits[meWidth].MinValue = -Edits[meWidth].MaxValue;
      Edits[meHeight].MinValue = -Edits[meHeight].MaxValue;
      Edits[meTime].MinValue = -Edits[meTime].MaxValue;
      for (TEditState& edit : Edits) edit.Value = 0;
      AngleLabel.clear();
    } else {
      Edits[meWidth].MinValue = 1;
      Edits[meHeight].MinValue = 1;
      Edits[meTime].MinValue = 0;
      const TDoubleRect r = GetKeyRect(path, index, true);
      // Relative lengths are scaled for display: 0.25 × 1000 shows 250.
      Edits[meLeft].Value = r.Left * scale_;
      Edits[meTop].Value = r.Top * scale_;
      Edits[meRight].Value = r.Right * scale_;
      Edits[meBottom].Value = r.Bottom * scale_;
      Edits[meX].Value = key.GetX() * scale_;
      Edits[meY].Value = key.GetY() * scale_;
      Edits[meTime].Value = key.GetTime() / 1000;
      const double angle = key.GetAngle();
      Edits[meAngle].Value = angle;
      // The angle is shown in turns: 540 degrees gives 1.5, and the sign picks the direction text.
      if (angle > 0)
        AngleLabel = FormatFixedNumber(angle / 360, 1) + Tr(" Umdrehungen rechts");
      else if (angle < 0)
        AngleLabel = FormatFixedNumber(-angle / 360, 1) + Tr(" Umdrehungen links");
      else
        AngleLabel.clear();
      // A positive width means the key carries its own size (mode 0). Otherwise the size shown
      // comes from the key's rectangle (mode 1).
      if (key.GetWidth() > 0) {
        SizeMode = 0;
        Edits[meWidth].Value = key.GetWidth() * scale_;
        Edits[meHeight].Value = key.GetHeight() * scale_;
      } else {
        SizeMode = 1;
        Edits[meWidth].Value = (r.Right - r.Left) * scale_;
        Edits[meHeight].Value = (r.Bottom - r.Top) * scale_;
      }
    }
    // Edge type 1 maps to entry 1; every other value maps to entry 0.
    EdgeType = key.GetEdgeType() == 1 ? 1 : 0;
  } else {
    for (TEditState& edit : Edits) edit.Value = 0;
    Edits[meTime].MinValue = 0;
    SizeMode = -1;
    EdgeType = -1;
    AngleLabel.clear();
  }
  RotationVisible = editor_ && editor_->CanRotate();
}

void TModel::UpdateEnabled() {
  IItemVisualDesignHelper* editor = PathEditor();
  const int index = FocusedIndex();
  const bool focused = index >= 0;
  const bool movable = editor_ && !QueryAs<IFixedPointCount>(editor_);
  bool inherited = false;
  int count = 0;
  if (focused) {
    const TTimeRect& key = *editor->GetPath()->GetKey(index);
    // A key is inherited only when both width and height are negative; this disables its edge and
    // size fields.
    inherited = key.GetWidth() < 0 && key.GetHeight() < 0;
    count = editor->GetPath()->GetKeyCount();
  }
  ItemComboEnabled = focused && count > 1;
  ItemUpDownEnabled = focused;
  GroupsEnabled = focused;
  for (int id = 0; id < kEditCount; ++id) Edits[id].Enabled = focused;
  for (int id : {meLeft, meTop, meRight, meBottom, meWidth, meHeight}) Edits[id].Enabled = focused && !inherited;
  // Never enabled for key 0, for an editor with a fixed point count, or while the editor reports
  // the size as inherited.
  SizeModeEnabled = focused && movable && index != 0 && !editor_->GetSizeInherited();
  Edits[meTime].Enabled = focused && movable;
}

void TModel::EditChanged(TEditId id, double value) {
  // Non-finite input is ignored without a refresh.
  if (!editor_ || !std::isfinite(value)) return;
  // Reverses the display scale: 250 becomes 0.25. The angle goes on in degrees unscaled.
  const double length = value / scale_;
  switch (id) {
    case meX: editor_->SetPointCenterX(relative_, length); break;
    case meY: editor_->SetPointCenterY(relative_, length); break;
    case meLeft: editor_->SetPointLeft(relative_, length); break;
    case meTop: editor_->SetPointTop(relative_, length); break;
    case meRight: editor_->SetPointRight(relative_, length); break;
    case meBottom: editor_->SetPointBottom(relative_, length); break;
    case meWidth: editor_->SetPointWidth(relative_, length); break;
    case meHeight: editor_->SetPointHeight(relative_, length); break;
    case meAngle: editor_->SetPointAngle(relative_, static_cast<float>(value)); break;
    case meTime:
      // Seconds become milliseconds, so 1.5 moves the key to 1500.
      if (IItemVisualDesignHelper* editor = PathEditor()) editor->MoveFocusedPointTime(relative_, value * 1000);
      break;
  }
  PostRefresh();
}

void TModel::SizeModeChanged(int index) {
  if (!editor_) return;
  // Any other index changes nothing but still refreshes.
  if (index == 0)
    editor_->UseCustomSize();
  else if (index == 1)
    editor_->UseSizeFromPrevious();
  PostRefresh();
}

void TModel::EdgeTypeChanged(int index) {
  IItemVisualDesignHelper* editor = PathEditor();
  if (!editor) return;
  // Any index other than 1 sets edge type 0 on every selected key.
  editor->SetSelectedEdgeType(index == 1 ? 1 : 0);
  PostRefresh();
}

void TModel::ItemChanged(int index) {
  IItemVisualDesignHelper* editor = PathEditor();
  if (!editor) return;
  // Picking a list entry makes that key the only selection.
  const std::int32_t selection[] = {index};
  editor->SetSelection(selection);
  PostRefresh();
}

void TModel::ItemUp() {
  if (ItemIndex > 0) ItemChanged(ItemIndex - 1);
}

void TModel::ItemDown() {
  // Steps only while a next entry exists.
  if (ItemIndex >= 0 && ItemIndex + 1 < static_cast<int>(Items.size())) ItemChanged(ItemIndex + 1);
}

void TModel::SetRelativeInput(bool value) {
  relative_ = value;
  UpdateValues();
  Changed();
}

void TModel::SetHighAccuracy(bool value) {
  // Changes only the display precision; values are re-read from the key.
  decimals_ = value ? 3 : 0;
  UpdateValues();
  Changed();
}

}  // namespace ost
