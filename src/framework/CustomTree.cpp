#include "framework/CustomTree.h"

#include "framework/OwnerTools.h"
#include "framework/TreeTools.h"
#include "platform/FailureReport.h"

namespace ost {

TCustomTreeItem* AsCustomTreeItem(TObject* obj) {
  return obj && obj->InheritsFrom(TCustomTreeItem::StaticClass()) ? static_cast<TCustomTreeItem*>(obj) : nullptr;
}

// ---- TTreeItemLinks

void TTreeItemLinks::SetOwner(const Ref<IInterface>& owner) {
  owner_ = owner;
  ownerList_ = dynamic_cast<TCustomTreeItemList*>(GetObjectOfInterface(owner_));
}

Ref<ITreeItemList> TTreeItemLinks::GetChildren(TObject& item) {
  if (!children_) {
    TOwned<TCustomTreeItemList> list(New<TCustomTreeItemList>(true));
    if (const TCustomTreeItemList* ownerList = OwnerList()) {
      list->TOwnerList::SetOwnsObjects(ownerList->TOwnerList::GetOwnsObjects());
      list->CopyHandlers(*ownerList);
    }
    list->SetOwnerItem(item);
    children_ = std::move(list);
  }
  return GetChildList();
}

bool TTreeItemLinks::HasChildren() const { return children_ && children_->TOwnerList::GetCount() > 0; }

void TTreeItemLinks::FreeChildren() noexcept {
  if (!children_) return;
  TOwned<TCustomTreeItemList> list = std::move(children_);
  list->ClearAllHandlers();
  try {
    list->Clear();
  } catch (...) {
    ReportCaughtFailure("Die Einträge eines Baums konnten nicht freigegeben werden");
    // Items leave an owning list without a word to anyone (no handlers are left), so nothing here
    // raises; were it to, the list would still go below and take its remaining items with it.
  }
  list->SetUncountedOwner(nullptr);
}

// ---- TCustomTreeItem

void TCustomTreeItem::Changed() {
  if (const Ref<ITreeItemListNotify> list = GetOwner().As<ITreeItemListNotify>()) list->ItemChanged(QueryAs<IInterface>(this));
}

void TCustomTreeItem::BeforeDestruction() {
  TInterfaceImp::BeforeDestruction();
  links_.FreeChildren();
}

// ---- TCustomTreeItemList

Ref<IInterface> TCustomTreeItemList::GetOwner() {
  return owner_ ? owner_ : Ref<IInterface>(uncountedOwner_);
}

void TCustomTreeItemList::SetOwner(const Ref<IInterface>& owner) {
  uncountedOwner_ = nullptr;
  owner_ = owner;
  ownerItem_ = AsCustomTreeItem(GetObjectOfInterface(owner_));
}

void TCustomTreeItemList::SetUncountedOwner(IInterface* owner) {
  owner_ = nullptr;
  ownerItem_ = nullptr;
  uncountedOwner_ = owner;
}

void TCustomTreeItemList::SetOwnerItem(TObject& item) {
  SetUncountedOwner(item.ObjectInterface());
  ownerItem_ = AsCustomTreeItem(&item);
}

void TCustomTreeItemList::CopyHandlers(const TObjectListEvent& source) {
  OnChange = source.OnChange;
  OnItemAdded = source.OnItemAdded;
  OnItemDeleting = source.OnItemDeleting;
  OnItemChanged = source.OnItemChanged;
  OnItemAttached = source.OnItemAttached;
}

Ref<ITreeItem> TCustomTreeItemList::GetItem(int index) {
  TObject* obj = TOwnerList::GetItem(index);
  if (TCustomTreeItem* node = AsCustomTreeItem(obj)) return Ref<ITreeItem>(node);
  return ObjectAs<ITreeItem>(obj);
}

void TCustomTreeItemList::SetItem(int index, const Ref<ITreeItem>& item) {
  CheckIndex(index);
  TObject* obj = item ? item->GetSelf() : nullptr;
  if (item) item->_AddRef();  // the list's reference; the old entry's goes in DetachItem
  if (obj == TOwnerList::GetItem(index)) {
    // The platform list keeps the same entry without reporting it: give the extra reference back.
    if (item) item->_Release();
  }
  TOwnerList::SetItem(index, obj);
}

int TCustomTreeItemList::Add(const Ref<ITreeItem>& item) {
  if (!item) return TOwnerList::Add(nullptr);
  item->_AddRef();
  return TOwnerList::Add(item->GetSelf());
}

void TCustomTreeItemList::Insert(int index, const Ref<ITreeItem>& item) {
  // Checked before the reference is taken, so that a failing insert keeps none.
  if (index < 0 || index > TOwnerList::GetCount())
    throw EListError(Format("Listenindex überschreitet das Maximum (%d)", {std::to_string(index)}));
  if (item) item->_AddRef();
  TOwnerList::Insert(index, item ? item->GetSelf() : nullptr);
}

int TCustomTreeItemList::IndexOfObject(TObject* obj) {
  const auto& items = Items();
  const int count = static_cast<int>(items.size());
  // Walks go forward and backward one sibling at a time: look beside the last hit first.
  for (int candidate : {indexHint_, indexHint_ + 1, indexHint_ - 1})
    if (candidate >= 0 && candidate < count && items[static_cast<std::size_t>(candidate)] == obj)
      return indexHint_ = candidate;
  const int index = TOwnerList::IndexOf(obj);
  if (index >= 0) indexHint_ = index;
  return index;
}

int TCustomTreeItemList::IndexOf(const Ref<ITreeItem>& item) {
  return item ? IndexOfObject(item->GetSelf()) : TOwnerList::IndexOf(nullptr);
}

int TCustomTreeItemList::Remove(const Ref<ITreeItem>& item) {
  if (!item) return -1;
  const int index = IndexOfObject(item->GetSelf());
  if (index < 0) return -1;
  TOwnerList::Delete(index);
  return index;
}

void TCustomTreeItemList::ItemChanged(const Ref<IInterface>& item) {
  TObject* obj = GetObjectOfInterface(item);
  const int index = obj ? IndexOfObject(obj) : -1;
  if (index >= 0) TObjectListEvent::ItemChanged(index);
}

void TCustomTreeItemList::DetachItem(TObject*& obj) {
  // Holds the item while it is taken apart; dropping this reference frees it when nobody else holds it.
  const Ref<ITreeItem> item = ObjectAs<ITreeItem>(obj);
  obj = nullptr;
  if (!item) return;
  if (TOwnerList::GetOwnsObjects()) {
    item->SetOwner(nullptr);
    item->FreeChildren();
  }
  item->_Release();  // the list's reference
}

// ---- TCustomTree

TCustomTree::TCustomTree()
    : onChange_(Make<TThreadSafeChangeNotifier>()),
      onItemAdded_(Make<TThreadSafeChangeNotifier>()),
      onItemDeleting_(Make<TThreadSafeChangeNotifier>()),
      onItemChanged_(Make<TThreadSafeChangeNotifier>()),
      onItemAttached_(Make<TThreadSafeChangeNotifier>()) {
  items_.reset(New<TCustomTreeItemList>(true));
  items_->OnChange = TNotifyEvent::Of<&TCustomTree::ListChanged>(this);
  items_->OnItemAdded = TItemNotifyEvent::Of<&TCustomTree::ListItemAdded>(this);
  items_->OnItemDeleting = TItemNotifyEvent::Of<&TCustomTree::ListItemDeleting>(this);
  items_->OnItemChanged = TItemNotifyEvent::Of<&TCustomTree::ListItemChanged>(this);
  items_->OnItemAttached = TItemNotifyEvent::Of<&TCustomTree::ListItemAttached>(this);
  items_->SetUncountedOwner(static_cast<ITree*>(this));
}

TCustomTree::~TCustomTree() {
  // Someone may still hold the root list: it is emptied and unhooked from the tree now, and freed by
  // its last reference.
  TOwned<TCustomTreeItemList> list = std::move(items_);
  list->ClearAllHandlers();
  list->SetUncountedOwner(nullptr);
  try {
    list->Clear();
  } catch (...) {
    // Nothing reports from a list without handlers; a destructor lets nothing out in any case.
    ReportCaughtFailure("Die Einträge eines Baums konnten nicht freigegeben werden");
  }
}

void TInterfacedTree::AfterConstruction() {
  TCustomTree::AfterConstruction();
  SetRefCounted(true);
}

Ref<ITreeItemList> TCustomTree::GetItems() { return Ref<ITreeItemList>(items_.get()); }

Ref<ITreeItemList> TCustomTree::CreateItemList() {
  auto* list = New<TCustomTreeItemList>(false);
  const Ref<IInterface> counted = list->EnableRefCounting();  // keeps the list until the answer holds it
  return Ref<ITreeItemList>(list);
}

TITreeEnumerator TCustomTree::GetEnumerator() { return TITreeEnumerator(Ref<ITree>(this)); }

void TCustomTree::EndUpdate() {
  if (updateCount_ <= 0) return;
  if (--updateCount_ == 0) ListChanged(items_.get());
}

void TCustomTree::Clear() { items_->Clear(); }
bool TCustomTree::GetOwnsObjects() const { return items_->TOwnerList::GetOwnsObjects(); }
void TCustomTree::SetOwnsObjects(bool value) { items_->TOwnerList::SetOwnsObjects(value); }

void TCustomTree::Send(const Ref<IChangeNotifier>& notifier, TObject* sender, int index, bool withItem) {
  // Nothing to build when nobody listens.
  if (auto* n = dynamic_cast<TChangeNotifier*>(notifier.get()); n && n->ListenerCount() == 0) return;
  auto* list = dynamic_cast<TCustomTreeItemList*>(sender);
  TTreeChangeNotifierInfo info;
  info.Tree = Ref<ITree>(this);
  info.List = Ref<ITreeItemList>(list);
  info.Index = index;
  if (withItem && list && index >= 0 && index < list->GetCount()) info.Item = list->GetItem(index);
  notifier->Notify(&info, QueryAs<IInterface>(this));
}

void TCustomTree::ListChanged(TObject* sender) {
  if (updateCount_ == 0) Send(onChange_, sender, -1, false);
}
void TCustomTree::ListItemAdded(TObject* sender, int index) { Send(onItemAdded_, sender, index, true); }
void TCustomTree::ListItemDeleting(TObject* sender, int index) { Send(onItemDeleting_, sender, index, false); }
void TCustomTree::ListItemChanged(TObject* sender, int index) { Send(onItemChanged_, sender, index, true); }
void TCustomTree::ListItemAttached(TObject* sender, int index) { Send(onItemAttached_, sender, index, true); }

}  // namespace ost
