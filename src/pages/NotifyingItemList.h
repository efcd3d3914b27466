// The owning item lists of the page document (elements of a page, pages of a project): tree-item
// lists that publish every change through five notifiers of their own as TTreeChangeNotifierInfo
// records, with the tree found up the list's owner chain.
#pragma once

#include "framework/ChangeNotifier.h"
#include "framework/CustomTree.h"

namespace ost {

// Five change notifiers (change, item added, deleting, changed, attached) that can relay the
// notifications of another object's five.
class TNotifierRelay {
 public:
  TNotifierRelay();
  // Subscribes (or unsubscribes) the relay to the five notifiers of Source: each notification's
  // parameter goes on unchanged to the relay's notifier of the same kind.
  void Link(ITreeNotifiers& source, bool link);

  void ForwardChange(const Ref<IInterface>&, void* param, std::int32_t);
  void ForwardItemAdded(const Ref<IInterface>&, void* param, std::int32_t);
  void ForwardItemDeleting(const Ref<IInterface>&, void* param, std::int32_t);
  void ForwardItemChanged(const Ref<IInterface>&, void* param, std::int32_t);
  void ForwardItemAttached(const Ref<IInterface>&, void* param, std::int32_t);

  Ref<IChangeNotifier> OnChange, OnItemAdded, OnItemDeleting, OnItemChanged, OnItemAttached;
};

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
class TNotifyingItemList : public Implements<TCustomTreeItemList, ITreeNotifiers> {
  OST_CLASS(TNotifyingItemList, TCustomTreeItemList)

 public:

  Ref<IChangeNotifier> GetOnChange() override { return relay_.OnChange; }
  Ref<IChangeNotifier> GetOnItemAdded() override { return relay_.OnItemAdded; }
  Ref<IChangeNotifier> GetOnItemDeleting() override { return relay_.OnItemDeleting; }
  Ref<IChangeNotifier> GetOnItemChanged() override { return relay_.OnItemChanged; }
  Ref<IChangeNotifier> GetOnItemAttached() override { return relay_.OnItemAttached; }
  void BeginUpdate() override { TCustomTreeItemList::BeginUpdate(); }
  void EndUpdate() override { TCustomTreeItemList::EndUpdate(); }

  // The tree up the owner chain; nullptr without one.
  Ref<ITree> FindTree();

 protected:
  void Changed() override;
  void ItemAdded(int index) override;
  void ItemDeleting(int index) override;
  void ItemChanged(int index) override;
  void ItemAttached(int index) override;
  void DetachItem(TObject*& obj) override;
  // Runs for an attached item before OnItemAttached is published.
  virtual void AttachItem(TObject* item) = 0;
  // Runs for every item that leaves the list, before it is released.
  virtual void ReleaseItem(TObject* item) = 0;
  // Whether OnChange is published inside updates too.
  bool publishChangeInUpdates_ = false;


  TNotifierRelay relay_;

 private:
  void Publish(const Ref<IChangeNotifier>& notifier, int index, bool withItem);
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // namespace ost
