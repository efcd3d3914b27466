/*
 * Base of the design overlays: it turns a left-button press, moves and release into a drag with
 * begin, drag, end and cancel hooks, and ties edits to undo steps of the edited object. A drag
 * opens its step on the first move (BeginEdit) and closes it in EndDrag. Nested
 * DoBeginUpdate/DoEndUpdate pairs open one step at the outermost level, unless a drag edit already
 * holds one. Changes reach listeners through the change notifier, and BeforeDestruction announces
 * the freeing through the free notifier; the other hooks are neutral defaults for subclasses.
 */
#include "editing/VisualDesignHelperBase.h"

#include <utility>

#include "editing/ImageListInt.h"
#include "editing/VisualDesignSceneObjects.h"
#include "framework/InterfaceFactoryInt.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/bitmap/Blend.h"

namespace ost {

TVisualDesignHelperBase::TVisualDesignHelperBase()
    : sceneGraph_(Make<TSceneGraph>()),
      changeNotifier_(GetService<IChangeNotifier>()),
      freeNotifier_(GetService<IChangeNotifier>()) {}

void TVisualDesignHelperBase::BeforeDestruction() {
  TSwitchableReference::BeforeDestruction();
  // The listeners get the overlay as sender; the owner's unit keeps their passing references from
  // freeing it a second time while it is being freed.
  if (TRefCounted* counter = GetRefCounter()) counter->TakeOwnerUnit();
  // The null change record marks the freeing, not an edit.
  if (freeNotifier_) freeNotifier_->Notify(nullptr, Self());
}

bool TVisualDesignHelperBase::MouseDown(TVisualDesignView& view) {
  // A drag starts only on the left button when none is running; a press during a drag changes
  // nothing.
  if (!dragging_ && (view.Shift & ssLeft)) {
    // A drag that ended without EndDrag (its path was replaced under it) closes its step now.
    if (dragEdit_) EndDrag();
    dragStart_ = {view.X, view.Y};
    dragOffset_ = {0, 0};
    dragging_ = true;
    // BeginEdit waits for the first move, so a click without movement opens no undo step.
    firstMove_ = true;
  }
  return true;
}

bool TVisualDesignHelperBase::MouseMove(TVisualDesignView& view) {
  if (!dragging_) return true;
  if (firstMove_) {
    firstMove_ = false;
    BeginEdit(view);
  }
  // The offset is relative to the press: a press at (10, 20) and a move to (15, 18) give (5, -2).
  dragOffset_ = {view.X - dragStart_.X, view.Y - dragStart_.Y};
  // Holding the right button during a drag cancels and ends it; later moves return early.
  if (view.Shift & ssRight) {
    CancelEdit();
    EndDrag();
  } else {
    DragTo(view);
  }
  return true;
}

bool TVisualDesignHelperBase::MouseUp(TVisualDesignView& view) {
  if (dragging_) {
    // The right button held at release cancels instead of committing.
    if (view.Shift & ssRight)
      CancelEdit();
    else
      EndEdit();
    EndDrag();
  }
  return true;
}

bool TVisualDesignHelperBase::KeyDown(const TDesignKey& /*key*/) { return true; }
bool TVisualDesignHelperBase::KeyUp(const TDesignKey& /*key*/) { return true; }
TDesignCursor TVisualDesignHelperBase::GetCursorAt(TVisualDesignView& /*view*/) { return crDefault; }
void TVisualDesignHelperBase::GetContentRect(TVisualDesignView& /*view*/, TRect& rect) { rect = {}; }
void TVisualDesignHelperBase::GetContentSize(std::int32_t& /*width*/, std::int32_t& /*height*/) {}
void TVisualDesignHelperBase::PaintBackground(TVisualDesignView& /*view*/) {}
void TVisualDesignHelperBase::PaintOverlay(TVisualDesignView& /*view*/, std::uint8_t /*layer*/) {}
void TVisualDesignHelperBase::PaintContent(TVisualDesignView& /*view*/) {}

void TVisualDesignHelperBase::SetViewSize(std::int32_t width, std::int32_t height) {
  viewWidth_ = width;
  viewHeight_ = height;
}

TVisualDesignHelperDummyForm* TVisualDesignHelperBase::GetDummyForm() {
  TVisualDesignHelperDummyForm& form = GetVisualDesignDummyForm();
  // The dummy form is shared; an overlay attaches itself when another one is attached.
  if (form.GetOverlay() != this) form.Attach(this);
  return &form;
}

void TVisualDesignHelperBase::UpdatePopupMenu() {
  if (TVisualDesignHelperDummyForm* form = GetDummyForm()) form->UpdateMenu();
}

void TVisualDesignHelperBase::HandleSinglePoint() {
  if (onSinglePoint_) onSinglePoint_(Self(), editedObject_);
}

bool TVisualDesignHelperBase::OpenUndoStep() {
  if (!editedObject_) return false;
  const Ref<IVisualDesignUndo> undo = QueryAs<IVisualDesignUndo>(editedObject_);
  // False when there is no object, when the object has no IVisualDesignUndo, or when the step is
  // refused; the result decides whether a close follows.
  return undo && undo->AddUndoStepForObject(editedObject_, kLayoutDesignerUndoCaption, false, false);
}

void TVisualDesignHelperBase::CloseUndoStep() {
  if (!editedObject_) return;
  if (const Ref<IVisualDesignUndo> undo = QueryAs<IVisualDesignUndo>(editedObject_))
    undo->EndUndoStepForObject(editedObject_);
}

void TVisualDesignHelperBase::BeginEdit(TVisualDesignView& /*view*/) {
  dragEdit_ = true;
  dragStepOpen_ = OpenUndoStep();
}

void TVisualDesignHelperBase::EndDrag() {
  dragging_ = false;
  // The flags are cleared before the close, so the state is settled even if CloseUndoStep calls
  // back.
  const bool close = std::exchange(dragStepOpen_, false);
  dragEdit_ = false;
  if (close) CloseUndoStep();
}

void TVisualDesignHelperBase::DoChange(std::int32_t kind) {
  if (onChange_) onChange_(Self(), kind);
}

void TVisualDesignHelperBase::DoBeginUpdate() {
  // A change inside a drag belongs to the drag's step.
  if (updateDepth_++ == 0 && !(dragEdit_ && dragging_)) updateStepOpen_ = OpenUndoStep();
  if (onBeginUpdate_) onBeginUpdate_(Self());
}

void TVisualDesignHelperBase::DoEndUpdate() {
  if (onEndUpdate_) onEndUpdate_(Self());
  // An unmatched end at depth 0 is ignored; a step is closed only if the outermost begin opened
  // one, after the listener has heard of the end.
  if (updateDepth_ > 0 && --updateDepth_ == 0 && std::exchange(updateStepOpen_, false)) CloseUndoStep();
}

void TVisualDesignHelperBase::NotifyChange(TVisualDesignChange& change) { changeNotifier_->Notify(&change, Self()); }

void TVisualDesignHelperBase::NotifyMouseChange(const TVisualDesignView& view, std::uint16_t kind, bool significant,
                                                std::uint16_t detail) {
  TVisualDesignChange change{&view, kind, detail, significant};
  NotifyChange(change);
}

void TVisualDesignHelperBase::NotifyKindChange(std::uint16_t kind, bool significant, std::uint16_t detail) {
  // A change record without a view.
  TVisualDesignChange change{nullptr, kind, detail, significant};
  NotifyChange(change);
}

void TVisualDesignHelperBase::PaintIcons(const Ref<IBitmap32>& target, TPoint pos, std::span<const std::string> names) {
  if (!target) return;
  // Leaves a 2-pixel margin and a 2-pixel gap: two 16-pixel icons at (0, 0) are drawn at x = 2 and
  // x = 20.
  TPoint pen{pos.X + 2, pos.Y + 2};
  for (const std::string& name : names) {
    const Ref<IBitmap32> bitmap = GetGripImage(name);
    // A name without a grip image is skipped and leaves no gap.
    if (!bitmap) continue;
    target->Draw(pen.X, pen.Y, bitmap);
    pen.X += bitmap->GetWidth() + 2;
  }
}

}  // namespace ost
