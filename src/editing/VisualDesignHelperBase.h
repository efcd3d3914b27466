// TVisualDesignHelperBase, the root of every layout-designer overlay: the drag state machine (a left
// press starts a drag, the first move opens the undo step and BeginEdit, the release ends it, the
// right button cancels), the events and notifiers, and the painting of named icons. It knows nothing
// of paths; the point editors derive from it.
//
// Every change the overlay makes is one undo step of the edited object (IVisualDesignUndo): a drag's
// step opens at its first move and closes when the drag ends; any other change is bracketed by
// DoBeginUpdate and DoEndUpdate, and the outermost bracket outside a drag opens a step before the
// change and closes it afterwards. A step whose change changed nothing (a cancelled drag, a command
// with nothing to work on) is dropped again when it closes.
//
// The overlay's owner (the slide-show object that made it) frees it; before it goes, every listener
// of its free notifier is told.
#pragma once

#include <span>
#include <string>

#include "editing/VisualDesignHelperDummyForm.h"
#include "editing/VisualDesignHelperInt.h"
#include "framework/InterfaceImp.h"
#include "imaging/SceneGraph.h"

namespace ost {

class TVisualDesignHelperBase : public Implements<TSwitchableReference, IVisualDesignHelper> {
  OST_CLASS(TVisualDesignHelperBase, TSwitchableReference)
 public:
  // Raises the interface factory's error when no change notifier can be made.
  TVisualDesignHelperBase();
  void BeforeDestruction() override;

  // --- IVisualDesignHelper ---
  bool MouseMove(TVisualDesignView& view) override;
  bool MouseDown(TVisualDesignView& view) override;
  bool MouseUp(TVisualDesignView& view) override;
  bool KeyDown(const TDesignKey& key) override;
  bool KeyUp(const TDesignKey& key) override;
  TDesignCursor GetCursorAt(TVisualDesignView& view) override;
  void GetContentRect(TVisualDesignView& view, TRect& rect) override;
  void GetContentSize(std::int32_t& width, std::int32_t& height) override;
  void PaintBackground(TVisualDesignView& view) override;
  void PaintOverlay(TVisualDesignView& view, std::uint8_t layer) override;
  bool IsPanZoomView() override { return false; }
  void PaintContent(TVisualDesignView& view) override;
  void SetRenderResult(bool value) override { renderResult_ = value; }
  bool GetRenderResult() override { return renderResult_; }
  void SetEditedObject(IInterface* object) override { editedObject_ = object; }
  IInterface* GetEditedObject() override { return editedObject_; }
  void SetViewSize(std::int32_t width, std::int32_t height) override;
  // None in the base; the path editors answer the shared form's menu.
  Ref<IVisualDesignPopupMenu> GetPopupMenu() override { return nullptr; }
  // The shared form's UpdateMenu for this overlay.
  void UpdatePopupMenu() override;
  std::int32_t GetStateFlags() override { return StateFlags; }
  void ClearSelection() override {}
  bool SyncObjectDuration() override { return false; }
  void HandleSinglePoint() override;
  void SetOnChange(const TVisualDesignChangeEvent& event) override { onChange_ = event; }
  TVisualDesignChangeEvent GetOnChange() override { return onChange_; }
  void SetOnBeginUpdate(const TVisualDesignNotifyEvent& event) override { onBeginUpdate_ = event; }
  TVisualDesignNotifyEvent GetOnBeginUpdate() override { return onBeginUpdate_; }
  void SetOnEndUpdate(const TVisualDesignNotifyEvent& event) override { onEndUpdate_ = event; }
  TVisualDesignNotifyEvent GetOnEndUpdate() override { return onEndUpdate_; }
  void SetOnAddPointRequest(const TItemVisualDesignNotifyEvent& event) override { onAddPointRequest_ = event; }
  TItemVisualDesignNotifyEvent GetOnAddPointRequest() override { return onAddPointRequest_; }
  void SetOnPointChanging(const TVisualDesignPointChangingEvent& event) override { onPointChanging_ = event; }
  TVisualDesignPointChangingEvent GetOnPointChanging() override { return onPointChanging_; }
  bool GetHostFlag() override { return hostFlag_; }
  void SetHostFlag(bool value) override { hostFlag_ = value; }
  Ref<IChangeNotifier> GetChangeNotifier() override { return changeNotifier_; }
  Ref<IChangeNotifier> GetFreeNotifier() override { return freeNotifier_; }

  // Fire OnBeginUpdate / OnEndUpdate; every change of a path is bracketed by them (BeginEndUpdate).
  // The outermost bracket outside a drag is one undo step.
  void DoBeginUpdate();
  void DoEndUpdate();
  // DoBeginUpdate, Change, and DoEndUpdate also when Change raises.
  template <class F>
  void BeginEndUpdate(F&& change) {
    DoBeginUpdate();
    try {
      change();
    } catch (...) {
      DoEndUpdate();
      throw;
    }
    DoEndUpdate();
  }
  // Fill a change record (with or without the view) and NotifyChange.
  void NotifyMouseChange(const TVisualDesignView& view, std::uint16_t kind, bool significant, std::uint16_t detail);
  void NotifyKindChange(std::uint16_t kind, bool significant, std::uint16_t detail);

  // The program's one form carrying the popup menu (made on first use), attached to this overlay.
  // Not kept: the form may be freed, and it lets go of an overlay that is freed (free notifier).
  virtual TVisualDesignHelperDummyForm* GetDummyForm();

  // The scene on which the point editors place their grips (view pixels).
  const Ref<ISceneGraph>& GetSceneGraph() const { return sceneGraph_; }

  // Read by the host through GetStateFlags; the overlay never writes it.
  std::int32_t StateFlags = 0;

 protected:
  // A drag: BeginEdit at its first move (opens the undo step), DragTo at each move, then EndEdit
  // (left release) or CancelEdit (right button), then EndDrag.
  virtual void BeginEdit(TVisualDesignView& view);
  virtual void EndEdit() {}
  virtual void CancelEdit() {}
  virtual void EndDrag();
  virtual void DragTo(TVisualDesignView& /*view*/) {}
  // Fires OnChange (self, Kind).
  virtual void DoChange(std::int32_t kind);
  // Tells the change notifier's listeners, with the overlay as sender.
  virtual void NotifyChange(TVisualDesignChange& change);
  // Draws the named images of the image service in a row from Pos + (2, 2), 2 pixels apart; a name
  // the service lacks is loaded from the program's PNG resource of that name and added to it;
  // missing images leave no gap.
  virtual void PaintIcons(const Ref<IBitmap32>& target, TPoint pos, std::span<const std::string> names);

  Ref<IVisualDesignHelper> Self() { return Ref<IVisualDesignHelper>(static_cast<IVisualDesignHelper*>(this)); }

  // Opens an undo step for the edited object (True when one was added) and closes it again.
  bool OpenUndoStep();
  void CloseUndoStep();

  TPoint dragStart_;
  TPoint dragOffset_;  // mouse position minus dragStart_
  bool dragging_ = false;
  bool firstMove_ = true;
  std::int32_t viewWidth_ = 0;
  std::int32_t viewHeight_ = 0;
  TVisualDesignChangeEvent onChange_;
  TVisualDesignNotifyEvent onBeginUpdate_;
  TVisualDesignNotifyEvent onEndUpdate_;
  TItemVisualDesignNotifyEvent onAddPointRequest_;
  TVisualDesignPointChangingEvent onPointChanging_;
  TVisualDesignSinglePointEvent onSinglePoint_;
  Ref<ISceneGraph> sceneGraph_;

 private:
  Ref<IChangeNotifier> changeNotifier_;
  Ref<IChangeNotifier> freeNotifier_;
  IInterface* editedObject_ = nullptr;
  bool renderResult_ = false;
  bool hostFlag_ = false;
  // The undo step of the change under way: the drag's (from BeginEdit to EndDrag), or the one the
  // outermost update bracket opened.
  bool dragEdit_ = false;
  bool dragStepOpen_ = false;
  int updateDepth_ = 0;
  bool updateStepOpen_ = false;
};

}  // namespace ost
