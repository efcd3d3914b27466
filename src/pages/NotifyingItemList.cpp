#include "pages/NotifyingItemList.h"

#include "framework/OwnerTools.h"
#include "framework/Plugins.h"

namespace ost {

// ---- TNotifierRelay

TNotifierRelay::TNotifierRelay()
    : OnChange(Make<TThreadSafeChangeNotifier>()),
      OnItemAdded(Make<TThreadSafeChangeNotifier>()),
      OnItemDeleting(Make<TThreadSafeChangeNotifier>()),
      OnItemChanged(Make<TThreadSafeChangeNotifier>()),
      OnItemAttached(Make<TThreadSafeChangeNotifier>()) {}

void TNotifierRelay::ForwardChange(const Ref<IInterface>&, void* param, std::int32_t) { OnChange->Notify(param, nullptr); }
void TNotifierRelay::ForwardItemAdded(const Ref<IInterface>&, void* param, std::int32_t) {
  OnItemAdded->Notify(param, nullptr);
}
void TNotifierRelay::ForwardItemDeleting(const Ref<IInterface>&, void* param, std::int32_t) {
  OnItemDeleting->Notify(param, nullptr);
}
void TNotifierRelay::ForwardItemChanged(const Ref<IInterface>&, void* param, std::int32_t) {
  OnItemChanged->Notify(param, nullptr);
}
void TNotifierRelay::ForwardItemAttached(const Ref<IInterface>&, void* param, std::int32_t) {
  OnItemAttached->Notify(param, nullptr);
}

void TNotifierRelay::Link(ITreeNotifiers& source, bool link) {
  // The forwards only pass notifications on to the relay's own notifiers, which deliver on the main
  // thread where somebody listens: they are relays, so a page or list that one worker thread builds
  // alone (a render's page copy) needs no main thread.
  const auto apply = [link](const Ref<IChangeNotifier>& notifier, const TChangeNotifyEvent& event) {
    if (!notifier) return;
    if (!link)
      notifier->RemoveListener(event);
    else if (auto* own = dynamic_cast<TChangeNotifier*>(notifier.get()))
      own->AddRelayListener(0, event);
    else
      notifier->AddListener(0, event);
  };
  apply(source.GetOnChange(), TChangeNotifyEvent::Of<&TNotifierRelay::ForwardChange>(this));
  apply(source.GetOnItemAdded(), TChangeNotifyEvent::Of<&TNotifierRelay::ForwardItemAdded>(this));
  apply(source.GetOnItemDeleting(), TChangeNotifyEvent::Of<&TNotifierRelay::ForwardItemDeleting>(this));
  apply(source.GetOnItemChanged(), TChangeNotifyEvent::Of<&TNotifierRelay::ForwardItemChanged>(this));
  apply(source.GetOnItemAttached(), TChangeNotifyEvent::Of<&TNotifierRelay::ForwardItemAttached>(this));
}

// ---- TNotifyingItemList

Ref<ITree> TNotifyingItemList::FindTree() {
  Ref<IInterface> owner = GetOwner();
  // Owner chains are short (element list, page, page list, project); the bound keeps a cycle from
  // running on.
  for (int depth = 0; owner && depth < 64; ++depth) {
    if (Ref<ITree> tree = owner.As<ITree>()) return tree;
    const Ref<IHasOwner> next = owner.As<IHasOwner>();
    owner = next ? next->GetOwner() : nullptr;
  }
  return nullptr;
}

void TNotifyingItemList::Publish(const Ref<IChangeNotifier>& notifier, int index, bool withItem) {
  // Nothing to build when nobody listens.
  if (auto* n = dynamic_cast<TChangeNotifier*>(notifier.get()); n && n->ListenerCount() == 0) return;
  TTreeChangeNotifierInfo info;
  info.Tree = FindTree();
  info.List = Ref<ITreeItemList>(this);
  info.Index = index;
  if (withItem) {
    info.Item = GetItem(index);
    if (!info.Item) return;
  }
  notifier->Notify(&info, nullptr);
}

void TNotifyingItemList::Changed() {
  TCustomTreeItemList::Changed();
  if (UpdateCount() == 0 || publishChangeInUpdates_) Publish(relay_.OnChange, -1, false);
}

void TNotifyingItemList::ItemAdded(int index) {
  TCustomTreeItemList::ItemAdded(index);
  if (UpdateCount() == 0) Publish(relay_.OnItemAdded, index, true);
}

void TNotifyingItemList::ItemDeleting(int index) {
  TCustomTreeItemList::ItemDeleting(index);
  if (UpdateCount() == 0) Publish(relay_.OnItemDeleting, index, false);
}

void TNotifyingItemList::ItemChanged(int index) {
  TCustomTreeItemList::ItemChanged(index);
  if (UpdateCount() == 0) Publish(relay_.OnItemChanged, index, true);
}

void TNotifyingItemList::ItemAttached(int index) {
  TCustomTreeItemList::ItemAttached(index);
  TObject* obj = ObjectAt(index);
  // The list takes over an item its creator still owns: the list's reference then frees it.
  if (GetOwnsObjects())
    if (auto* plugin = dynamic_cast<TInterfacedPlugin*>(obj); plugin && !plugin->RefCounted()) plugin->SetRefCounted(true);
  if (obj) AttachItem(obj);
  Publish(relay_.OnItemAttached, index, true);
}

void TNotifyingItemList::DetachItem(TObject*& obj) {
  if (obj) ReleaseItem(obj);
  TCustomTreeItemList::DetachItem(obj);
}

}  // namespace ost
