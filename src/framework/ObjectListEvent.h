// Owning object lists that tell their owner about items coming, going and changing, batch those
// events between BeginUpdate and EndUpdate, and can be handed out as a counted interface.
//
// Event order of one Add: OnItemAttached (always, also while updating), OnItemAdded, OnChange (both
// only outside an update; an update that saw a change fires one OnChange at its end).
#pragma once

#include "framework/HasOwnerInt.h"
#include "platform/Method.h"
#include "platform/ObjectList.h"

namespace ost {

using TItemNotifyEvent = TMethod<void(TObject* sender, int index)>;

class TObjectListEvent : public TObjectList, public IInterface, public TRefCounted {
  OST_CLASS(TObjectListEvent, TObjectList)

 public:
  // Owning.
  TObjectListEvent() : TObjectListEvent(true) {}
  explicit TObjectListEvent(bool ownsObjects);

  // Counting: an owned list (the start) counts its owner's unit on top of the references; a list
  // handed to counting is freed by its last reference.
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  OST_REF_COUNTED
  bool RefCounted() const { return !OwnerManaged(); }
  virtual bool SupportsInterface(const TGUID& iid);
  // Hands the list to reference counting; the answered reference keeps it alive.
  virtual Ref<IInterface> EnableRefCounting();
  // Takes the list back from counting; the caller owns it and frees it.
  virtual TObjectListEvent* DisableRefCounting();

  int Add(TObject* obj) override;
  void Insert(int index, TObject* obj) override;
  void SetItem(int index, TObject* obj) override;
  void Delete(int index) override;
  int Remove(TObject* obj) override;
  void Move(int curIndex, int newIndex) override;
  // One change for the whole clear; no OnItemDeleting per item.
  void Clear() override;

  virtual void BeginUpdate();
  // An EndUpdate without a BeginUpdate does nothing.
  virtual void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  bool ChangedDuringUpdate() const { return changedDuringUpdate_; }

  // UpdateCount 0, no pending change, and OnChange, OnItemAdded, OnItemDeleting, OnItemChanged
  // cleared.
  virtual void ResetEvents();
  void ClearAllHandlers();

  void AfterConstruction() override;
  void BeforeDestruction() override;

  TNotifyEvent OnChange;
  TItemNotifyEvent OnItemAdded;
  TItemNotifyEvent OnItemDeleting;
  TItemNotifyEvent OnItemChanged;
  TItemNotifyEvent OnItemAttached;
  TNotifyEvent OnBeginUpdate;
  TNotifyEvent OnEndUpdate;

 protected:
  virtual void Changed();
  virtual void ItemAdded(int index);
  virtual void ItemDeleting(int index);
  virtual void ItemChanged(int index);
  virtual void ItemAttached(int index);
  // The still-referenced check: owned lists allow 1, counted lists 0.
  void CheckReferences();

 private:
  int updateCount_ = 0;
  bool changedDuringUpdate_ = false;
};

// An object list that sets its items' owner (IHasOwner) to itself while it owns them.
class TOwnerList : public TObjectListEvent {
  OST_CLASS(TOwnerList, TObjectListEvent)

 public:
  using TObjectListEvent::TObjectListEvent;

  void BeforeDestruction() override;

 protected:
  void ItemAttached(int index) override;
  void Notify(TObject* obj, TListNotification action) override;
  // Runs for every item that leaves the list, before an owning list frees it: clears the owner.
  // A descendant may set Obj to nullptr to keep the list from freeing it.
  virtual void DetachItem(TObject*& obj);
};

}  // namespace ost
