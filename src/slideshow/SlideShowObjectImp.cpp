/*
 * Implements the base of every slide-show object and the document-level helpers it relies on. An
 * object finds its place through its owner list and cached index: the parent is the list's owner
 * object, and the slide show is reached through the lists. GUID collection, paths, levels and
 * start-time invalidation all walk that chain upward or the child lists and parts downward. Edits
 * go through NotifyChanged, which runs DoChange and then the OnChange callback. Copies are made
 * from the runtime class, filled by AssignObject (settings, then metadata) and left without an
 * owner list. Dependencies are kept in pairs: an entry in this object's list and a reverse entry
 * in the target's list.
 */
#include "slideshow/SlideShowObjectImp.h"

#include <algorithm>
#include <cstring>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "editing/ImageListInt.h"
#include "editing/VisualDesignHelperInt.h"
#include "framework/ExternalPluginManager.h"
#include "framework/GUIDListImp.h"
#include "framework/ServiceLookup.h"
#include "framework/StringListImp.h"
#include "imaging/Interpolation.h"
#include "persistence/PluginStreaming.h"
#include "platform/DynamicLibrary.h"
#include "platform/FailureReport.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"
#include "slideshow/BaseSlideShowObjectProperty.h"
#include "slideshow/DependencyImp.h"
#include "slideshow/PathImp.h"
#include "slideshow/PluginTask.h"
#include "slideshow/SlideShowObjectListImp.h"
#include "slideshow/StreamConverter.h"
#include "slideshow/UndoList.h"

namespace ost {

// ---- TSlideShowBase

void TSlideShowBase::CollectGUIDs(Ref<IGUIDList>& list) {
  // Without a root list the passed list is left as it came, possibly still null.
  if (TSlideShowObjectList* root = GetRootList()) root->CollectGUIDs(list);
}

std::int32_t TSlideShowBase::GetDefaultObjectDuration() {
  Ref<ISlideShowProperties> properties = GetSlideShowProperties();
  // Falls back to kDefaultObjectDuration when the show has no properties object.
  return properties ? properties->GetDefaultObjectDuration() : kDefaultObjectDuration;
}

// ---- TDurationScalingInfo

void TDurationScalingInfo::Assign(const TDurationScalingInfo& source) {
  // Owner is not copied here; Clone and AssignSettings set it themselves.
  MinDuration = source.MinDuration;
  MaxDuration = source.MaxDuration;
  ScaleTransparency = source.ScaleTransparency;
  ScaleMotion = source.ScaleMotion;
  ScalePanZoom = source.ScalePanZoom;
  UsePrevious = source.UsePrevious;
}

TOwned<TDurationScalingInfo> TDurationScalingInfo::Clone() const {
  // Made from the runtime class, so a derived info class is copied as its own type; AssignSettings
  // then points Owner at the receiving object.
  TOwned<TDurationScalingInfo> copy = CreateOwnedAs<TDurationScalingInfo>(ClassType());
  copy->Owner = Owner;
  copy->Assign(*this);
  return copy;
}

// ---- TSlideShowObject

namespace {

Ref<IGUIDList> NewGUIDList() { return Make<TGUIDList>(); }

}  // namespace

// Each new object gets a fresh GUID and metadata owned by itself; the three interface lists exist
// from the start, so later code never checks them for null.
TSlideShowObject::TSlideShowObject()
    : metaData_(MakeOwned<TMetaData>(static_cast<ISlideShowObject*>(this))),
      guid_(CreateGUID()),
      dependencies_(Make<TInterfaceList>()),
      reverseDependencies_(Make<TInterfaceList>()),
      propertyWrappers_(Make<TInterfaceList>()) {}

TSlideShowObject::~TSlideShowObject() = default;

void TSlideShowObject::BeforeDestruction() {
  // Back-pointers of the owned scaling info and metadata are cut first, so nothing can reach the
  // dying object through them.
  if (durationScaling_) durationScaling_->Owner = nullptr;
  if (metaData_) metaData_->SetOwner(nullptr);
  baseProperty_ = nullptr;
  // A wrapper answers as this object; none may outlive it through the list.
  propertyWrappers_->Clear();
  TInterfacedPlugin::BeforeDestruction();
}

TSlideShowBase* TSlideShowObject::GetSlideShow() { return ownerList_ ? ownerList_->GetSlideShow() : nullptr; }

std::string TSlideShowObject::GetName() {
  std::string caption = PluginClass()->GetCaption();
  // An empty plug-in caption falls back to a fixed text, so the result is never empty.
  return caption.empty() ? "ohne Namen" : caption;
}

bool TSlideShowObject::SupportsExtension(const std::string& ext) {
  for (const std::string& own : GetSupportedExtensions())
    if (SameText(own, ext)) return true;
  return false;
}

Ref<IBitmap32> TSlideShowObject::GetGlyph() {
  const Ref<IBaseImageList> images = FindService<IBaseImageList>();
  // Null when no image-list service is registered or when the image found is not an IBitmap32.
  if (!images) return nullptr;
  Ref<IInterface> image;
  images->GetImageByName(GetGlyphName(), image);
  return image.As<IBitmap32>();
}

void TSlideShowObject::SetEnabled(bool value) {
  // Setting the same value does nothing; otherwise start times are invalidated before the
  // listeners are notified.
  if (enabled_ == value) return;
  enabled_ = value;
  InvalidateStartTimesFromHere();
  NotifyChanged(kChangeEnabled, nullptr);
}

void TSlideShowObject::SetTrack(std::int32_t value) {
  // A track change only invalidates start times and sends no change notification.
  if (track_ == value) return;
  track_ = value;
  InvalidateStartTimesFromHere();
}

void TSlideShowObject::InvalidateStartTimesFromHere() {
  // Invalidates at every level up to the first object without a list. Example: an object at index
  // 3 of a group's list, with the group at index 1 of the root, invalidates the group list from 3
  // and the root list from 1.
  for (TSlideShowObject* obj = this; obj; obj = obj->GetParentObject()) {
    TSlideShowObjectList* list = obj->OwnerList();
    if (!list) break;
    // The list keeps its objects' indexes; the search is for an index that is not (yet) right.
    const int at = obj->index_ >= 0 && obj->index_ < list->GetCount() && list->Item(obj->index_) == obj
                       ? obj->index_
                       : list->IndexOf(obj);
    if (at >= 0) list->InvalidateStartTimes(at);
  }
}

// Buffer checks come after valueType is set, so a caller passing a null buffer still learns the
// type. Results: 3 for a null buffer, 1 for a buffer that is too small, 0 for success, 2 for an
// unhandled kind.
std::uint8_t TSlideShowObject::GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                                            std::int32_t& valueType) {
  switch (kind) {
    // Writes the enabled flag as a 16-bit 1 or 0.
    case 2: {
      valueType = 2;
      if (!buffer) return 3;
      if (bufferSize < 2) return 1;
      const std::uint16_t value = enabled_ ? 1 : 0;
      std::memcpy(buffer, &value, 2);
      return 0;
    }
    // Always writes a single zero byte.
    case 4: {
      valueType = 1;
      if (!buffer) return 3;
      if (bufferSize < 1) return 1;
      *static_cast<std::uint8_t*>(buffer) = 0;
      return 0;
    }
    default:
      valueType = 0;
      return 2;
  }
}

Ref<IInterfaceList> TSlideShowObject::GetDependenciesSupporting(const TGUID& iid) {
  Ref<IInterfaceList> result = Make<TInterfaceList>();
  for (int i = 0; i < dependencies_->GetCount(); ++i) {
    Ref<IInterface> item = dependencies_->Get(i);
    void* p = nullptr;
    // QueryInterface is only a test here: the reference it adds is released at once, and the item
    // itself goes into the result.
    if (item && item->QueryInterface(iid, &p) == S_OK) {
      static_cast<IInterface*>(p)->_Release();
      result->Add(item);
    }
  }
  return result;
}

Ref<IInterface> TSlideShowObject::GetOwner() {
  return ownerList_ ? Ref<IInterface>(ownerList_->ObjectInterface()) : nullptr;
}

void TSlideShowObject::SetOwner(const Ref<IInterface>& owner) {
  TSlideShowObjectList* list = nullptr;
  // The owner is resolved to a list first through ISelf, then by casting the interface object;
  // anything else, null included, detaches the object.
  if (Ref<ISelf> self = owner.As<ISelf>()) list = dynamic_cast<TSlideShowObjectList*>(self->GetSelf());
  if (!list && owner) list = dynamic_cast<TSlideShowObjectList*>(owner.get());
  SetOwnerList(list);
}

bool TSlideShowObject::FindLockedMetaDataContainer(const TGUID& iid, Ref<IInterface>& container,
                                                   Ref<IMetaDataContainerLock>& lock) {
  // Both outputs are cleared first, so a false result leaves them null.
  container = nullptr;
  lock = nullptr;
  void* p = nullptr;
  if (!metaData_ || !metaData_->FindContainer(iid, &p) || !p) return false;
  Ref<IInterface> found;
  found = static_cast<IInterface*>(p);
  // Balances the reference that FindContainer added; found holds its own reference from here on.
  static_cast<IInterface*>(p)->_Release();
  Ref<IThreadSafeMetaDataContainer> safe = found.As<IThreadSafeMetaDataContainer>();
  // A container that is not thread-safe yields false, with no lock made.
  if (!safe) return false;
  lock = Make<TMetaDataContainerLock>(safe);
  container = found;
  return true;
}

bool TSlideShowObject::FindContainer(const TGUID& iid, void** obj) {
  // The output is cleared even when the object has no metadata.
  if (obj) *obj = nullptr;
  return metaData_ && metaData_->FindContainer(iid, obj);
}

void TSlideShowObject::AssignSettings(TSlideShowObject* source) {
  if (!source) return;
  // The owner list is not copied: a detached copy stays detached (it would otherwise answer the
  // source's document without being in it), an attached one stays where it is.
  enabled_ = source->enabled_;
  track_ = source->track_;
  // The copied info is re-owned by this object; a source without one clears ours.
  if (source->durationScaling_) {
    TOwned<TDurationScalingInfo> copy = source->durationScaling_->Clone();
    copy->Owner = this;
    SetDurationScalingInfo(std::move(copy));
  } else {
    SetDurationScalingInfo({});
  }
}

void TSlideShowObject::SetDurationScalingInfo(TOwned<TDurationScalingInfo> info) {
  // When handed the pointer it already owns, the handle is released without freeing, so the object
  // is not destroyed while durationScaling_ still holds it.
  if (info.get() == durationScaling_.get()) {
    (void)info.detach();
    return;
  }
  durationScaling_ = std::move(info);
}

// Maps property IDs to change bits and may lengthen the duration as a side effect. 2147483647
// gives 1; 65537 to 65542 give 2 to 64; 65543 gives 64; 65544 to 65549 give 128 to 4096. Example:
// {65538, 65545} gives 4 | 256 = 260.
std::uint16_t TSlideShowObject::GetChangeKinds(const std::vector<std::int32_t>& propertyIDs) {
  std::uint16_t kinds = 0;
  for (std::int32_t id : propertyIDs) {
    if (id == 2147483647)
      kinds |= 1;
    else if (id >= 65537 && id <= 65542)
      kinds |= static_cast<std::uint16_t>(1u << (id - 65536));
    else if (id == 65543)
      kinds |= 64;
    else if (id >= 65544 && id <= 65549)
      kinds |= static_cast<std::uint16_t>(1u << (id - 65537));
  }
  // Bit 64 also brings in bit 2.
  if (kinds & 64) {
    kinds |= 2;
    // The duration grows to cover the animation paths.
    SetDuration(std::max(GetDuration(), GetAnimationEndTime()));
  }
  return kinds;
}

namespace {

// The first two pages are the ones served by the base property in AddPropertySources; the other
// five are only reported as supported.
constexpr TGUID kBasePropertyPages[] = {TGUID("{833FA5AF-DA89-4B40-BDA8-0D155E877839}"),
                                        TGUID("{9ABF9E5C-A6CE-4B21-A451-D12F54C4C89D}")};
constexpr TGUID kOtherPropertyPages[] = {
    TGUID("{D2093BF1-0004-412C-9D33-3964A872455A}"), TGUID("{497D8788-BD48-49A6-AD0F-6AED6907BC3E}"),
    TGUID("{C70AB8E8-F9C8-4BBC-BBA2-435BDCC0342C}"), TGUID("{8EF7C1B7-5697-44F2-B347-20BB80FEE62C}"),
    TGUID("{64BDCFFA-06B4-467B-9D0E-EF94041BC8F3}")};

}  // namespace

// Builds a new list on each call: base pages, then the other pages, then the plug-in task GUIDs
// for kind 1.
Ref<IGUIDList> TSlideShowObject::GetSupportedProperties() {
  Ref<IGUIDList> list = NewGUIDList();
  list->SetDuplicates(0);
  for (const TGUID& page : kBasePropertyPages) list->Add(page);
  for (const TGUID& page : kOtherPropertyPages) list->Add(page);
  AddPluginTaskGUIDs(list, 1);
  return list;
}

std::string TSlideShowObject::GetPageFrameClassName(const TGUID&) { return {}; }

// Yields one frame per distinct non-empty class name, in supported-page order; with the base
// GetPageFrameClassName the result is empty.
std::vector<TPropertyPageFrame> TSlideShowObject::GetPropertyPageFrames() {
  std::vector<TPropertyPageFrame> pages;
  const Ref<IGUIDList> guids = GetSupportedProperties();
  for (std::int32_t i = 0; guids && i < guids->GetCount(); ++i) {
    std::string name = GetPageFrameClassName(guids->GetItem(i));
    const bool listed = std::any_of(pages.begin(), pages.end(),
                                    [&](const TPropertyPageFrame& page) { return page.FrameClassName == name; });
    if (!name.empty() && !listed) pages.push_back({std::move(name), this});
  }
  return pages;
}

bool TSlideShowObject::SupportsProperty(const TGUID& pageGUID) {
  // Rebuilds the whole supported list on every query.
  return GetSupportedProperties()->IndexOf(pageGUID) >= 0;
}

void TSlideShowObject::AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) {
  // Creates the list when the caller passes null, even for a page that adds no source.
  if (!list) list = Make<TIBaseMultiPropEditorSrcList>();
  for (const TGUID& page : kBasePropertyPages)
    if (page == pageGUID) AddMultiPropEditorSource(list, GetBaseProperty());
}

void TSlideShowObject::PropertyChanged(TObject* sender, const std::vector<std::int32_t>& propertyIDs) {
  // The kinds are computed before notifying, so a duration stretched by GetChangeKinds is already
  // in place when listeners run.
  NotifyChanged(GetChangeKinds(propertyIDs), sender);
}

void TSlideShowObject::PropertyChangedIntf(const Ref<IInterface>& sender, const std::vector<std::int32_t>& propertyIDs) {
  TObject* resolved = nullptr;
  // The sender is resolved through ISelf first, then through ISlideShowObject; any other sender
  // arrives as nullptr.
  if (const Ref<ISelf> self = sender ? sender.As<ISelf>() : nullptr)
    resolved = self->GetSelf();
  else if (const Ref<ISlideShowObject> obj = sender ? sender.As<ISlideShowObject>() : nullptr)
    resolved = obj->GetObject();
  PropertyChanged(resolved, propertyIDs);
}

bool TSlideShowObject::GetInfo(const TGUID& page, std::uint8_t kind, void* info) {
  // A null info gives false; otherwise it must point to a TPropertyInfoRecord.
  return info && GetPropertyInfo(page, kind, *static_cast<TPropertyInfoRecord*>(info));
}

void TSlideShowObject::AssignObject(TSlideShowObject* source) {
  // Copies settings and metadata only; children are left alone.
  AssignSettings(source);
  AssignMetaData(source);
}

void TSlideShowObject::AssignObjectWithChildren(TSlideShowObject* source) {
  AssignObject(source);
  Ref<ICollection> own = QueryAs<ICollection>(this);
  Ref<ICollection> theirs = QueryAs<ICollection>(source);
  // Children are synced only when both objects are collections. A source with items makes our list
  // and assigns it; a source without items clears ours.
  if (!own || !theirs) return;
  if (TSlideShowObjectList* sourceList = theirs->GetItems())
    own->CreateItems()->Assign(sourceList);
  else if (TSlideShowObjectList* ownList = own->GetItems())
    ownList->Clear();
}

// The copies are held by a handle while they are filled, so a failing assignment frees them.
TSlideShowObject* TSlideShowObject::Clone() {
  // The caller owns the returned copy, which is of this object's runtime class and belongs to no
  // list.
  TOwned<TSlideShowObject> copy = CreateOwnedAs<TSlideShowObject>(ClassType());
  copy->AssignObject(this);
  copy->ownerList_ = nullptr;
  return copy.detach();
}

TSlideShowObject* TSlideShowObject::CloneWithChildren() {
  TOwned<TSlideShowObject> copy = CreateOwnedAs<TSlideShowObject>(ClassType());
  copy->AssignObjectWithChildren(this);
  copy->ownerList_ = nullptr;
  return copy.detach();
}

Ref<IPath> TSlideShowObject::Path() {
  Ref<IPath> path = MakePath();
  TSlideShowObject* obj = this;
  // Each step up is one level; the walk ends at the root list or at a list without object owner.
  for (int depth = 0; obj && obj->ownerList_ && depth <= kMaxObjectTreeDepth; ++depth) {
    path->Insert(0, obj->index_);
    obj = obj->GetParentObject();
  }
  return path;
}

std::string TSlideShowObject::GetPathText() {
  const Ref<IPath> path = Path();
  std::string text;
  // Each index is shown 1-based and joined with dots, so the path [0, 2] reads "1.3".
  for (int i = 0; i < path->GetCount(); ++i) {
    if (i) text += '.';
    text += std::to_string(path->GetItem(i) + 1);
  }
  return text;
}

std::int32_t TSlideShowObject::GetLevel() {
  std::int32_t level = 0;
  // 0 for an object in the root list or without a list.
  for (TSlideShowObject* p = GetParentObject(); p; p = p->GetParentObject()) ++level;
  return level;
}

bool TSlideShowObject::IsDescendantOf(TSlideShowObject* obj) {
  // Strict: an object is not its own descendant.
  if (!obj) return false;
  for (TSlideShowObject* p = GetParentObject(); p; p = p->GetParentObject())
    if (p == obj) return true;
  return false;
}

TSlideShowObject* TSlideShowObject::GetPreviousSibling() {
  // Relies on the cached index_ to find the neighbour in the owner list.
  return ownerList_ ? ownerList_->Item(index_ - 1) : nullptr;
}

TSlideShowObject* TSlideShowObject::GetNextSibling() {
  return ownerList_ ? ownerList_->Item(index_ + 1) : nullptr;
}

TDurationScalingInfo* TSlideShowObject::CreateDurationScalingInfo() {
  // Replaces any existing info with a fresh one owned by this object.
  durationScaling_ = MakeOwned<TDurationScalingInfo>(this);
  return durationScaling_.get();
}

void TSlideShowObject::ScaleDuration(double factor) {
  const std::int32_t old = GetDuration();
  TDurationScalingInfo* info = durationScaling_.get();
  // Without limits a zero length stays zero; with them it may still take its neighbour's length or
  // the minimum, but it has no ratio to carry over to the paths.
  if (old == 0 && !info) return;
  // Example: 4000 ms with factor 1.5 gives 6000. With MaxDuration 5000 the value becomes 5000, and
  // the factor becomes 1.25 for the paths.
  std::int32_t value = SafeRound(old * factor);
  if (info) {
    // The neighbour's length, or else the parent's, replaces the scaled value before the limits
    // apply.
    if (info->UsePrevious && ownerList_) {
      if (TSlideShowObject* previous = GetPreviousSibling())
        value = previous->GetDuration();
      else if (TSlideShowObject* parent = GetParentObject())
        value = parent->GetDuration();
    }
    // A negative limit means none. The factor is recomputed from the clamped length so the
    // animation times keep the same proportion.
    if (info->MinDuration >= 0 && value < info->MinDuration) {
      value = info->MinDuration;
      if (old != 0) factor = static_cast<double>(info->MinDuration) / old;
    } else if (info->MaxDuration >= 0 && value > info->MaxDuration) {
      value = info->MaxDuration;
      if (old != 0) factor = static_cast<double>(info->MaxDuration) / old;
    }
    if (old != 0) ScaleAnimationTimes(static_cast<float>(factor), *info);
  }
  // An object that follows the show's default keeps following it.
  TSlideShowBase* show = GetSlideShow();
  if (show && !HasOwnDuration() && value == show->GetDefaultObjectDuration()) return;
  SetDuration(value);
}

// Empties the owned metadata but keeps the object, so its owner link stays.
void TSlideShowObject::ClearMetaData() { metaData_->Clear(); }

void TSlideShowObject::AssignMetaData(TSlideShowObject* source) {
  // Null or self is ignored. A failed copy keeps the current metadata; a successful one replaces
  // and frees it.
  if (!source || source == this) return;
  TOwned<TMetaData> copy = CopyMetaData(*source->metaData_, static_cast<ISlideShowObject*>(this), false);
  if (!copy) return;
  copy->SetOwner(static_cast<ISlideShowObject*>(this));
  metaData_ = std::move(copy);
}

bool TSlideShowObject::ContainsGUID(const TGUID& guid) {
  // Searches only this object's own subtree; IsGUIDUsed searches the whole document.
  Ref<IGUIDList> list;
  CollectGUIDs(list);
  return list->IndexOf(guid) >= 0;
}

bool TSlideShowObject::IsGUIDUsed(const TGUID& guid) {
  Ref<IGUIDList> list;
  CollectAllGUIDs(list);
  return list->IndexOf(guid) >= 0;
}

void TSlideShowObject::CollectGUIDs(Ref<IGUIDList>& list) {
  // The list is created when null; the own GUID comes first, then those of all descendants, parts
  // included.
  if (!list) list = NewGUIDList();
  list->Add(guid_);
  std::vector<TSlideShowObject*> descendants;
  CollectChildObjects(descendants);
  for (TSlideShowObject* obj : descendants) list->Add(obj->guid_);
}

void TSlideShowObject::CollectAllGUIDs(Ref<IGUIDList>& list) {
  // Up to the root: the document, the topmost list or an object without list.
  TSlideShowObject* top = this;
  for (int depth = 0; top->ownerList_ && depth <= kMaxObjectTreeDepth; ++depth) {
    TSlideShowObjectList* owning = top->ownerList_;
    // The first list tied to a show delegates to the document, which covers every object in it.
    if (owning->GetSlideShow()) {
      if (!list) list = NewGUIDList();
      owning->GetSlideShow()->CollectGUIDs(list);
      return;
    }
    TSlideShowObject* parent = owning->OwnerObject();
    if (!parent) {
      owning->CollectGUIDs(list);
      return;
    }
    top = parent;
  }
  // Reached for a detached object, or when the depth bound stops the climb.
  top->CollectGUIDs(list);
}

namespace {

// Depth-first, each child followed by its descendants; the child list comes before the parts, null
// entries are skipped, and the walk stops below kMaxObjectTreeDepth.
void CollectDescendants(TSlideShowObject* obj, std::vector<TSlideShowObject*>& list, int depth) {
  if (depth > kMaxObjectTreeDepth) return;
  if (TSlideShowObjectList* children = obj->GetChildObjectList()) {
    for (int i = 0; i < children->GetCount(); ++i) {
      TSlideShowObject* child = children->Item(i);
      if (!child) continue;
      list.push_back(child);
      CollectDescendants(child, list, depth + 1);
    }
  }
  if (Ref<IObjectParts> parts = QueryAs<IObjectParts>(obj)) {
    for (std::int32_t i = 0; i < parts->GetPartCount(); ++i) {
      TSlideShowObject* part = parts->GetPart(i);
      if (!part) continue;
      list.push_back(part);
      CollectDescendants(part, list, depth + 1);
    }
  }
}

}  // namespace

void TSlideShowObject::CollectChildObjects(std::vector<TSlideShowObject*>& list) { CollectDescendants(this, list, 0); }

namespace {

// The layout designer's undo question (IVisualDesignUndo of the editing layer, which cannot know the
// slide-show objects), answered for one object through its undo facade: one modify step under the
// caption before each change, dropped again after a change that changed nothing. The designer asks
// for it and uses it at once, while the object lives; it passes both flags False, and they change
// nothing.
class TDesignerUndo : public Implements<TInterfacedObject, IVisualDesignUndo> {
  OST_CLASS(TDesignerUndo, TInterfacedObject)

 public:
  explicit TDesignerUndo(TSlideShowObject* owner) : owner_(owner) {}
  bool AddUndoStepForObject(IInterface* object, const std::string& caption, bool /*flag1*/,
                            bool /*flag2*/) override {
    // The step is recorded for the owner when the object is null or is not a slide-show object;
    // false when the owner has no undo facade.
    TSlideShowObject* target = object ? SlideShowObjectOf(Ref<IInterface>(object)) : nullptr;
    const Ref<ISlideShowUndo> undo = QueryAs<ISlideShowUndo>(owner_);
    return undo && undo->AddStep(target ? target : owner_, caption, 0, kUndoModify);
  }
  void EndUndoStepForObject(IInterface* object) override {
    TSlideShowObject* target = object ? SlideShowObjectOf(Ref<IInterface>(object)) : nullptr;
    if (!target) target = owner_;
    TSlideShowBase* show = target->GetSlideShow();
    // Does nothing when the target has no show or the show has no undo list.
    if (TSlideShowUndoList* list = show ? show->GetUndoList() : nullptr) list->DropNewestStepIfUnchanged(target);
  }

 private:
  TSlideShowObject* owner_;
};

}  // namespace

HRESULT TSlideShowObject::QueryInterface(const TGUID& iid, void** obj) noexcept {
  // The facade is the member undo_, so it is counted on this object and lives as long as it.
  if (iid == ISlideShowUndo::IID) {
    if (!obj) return E_NOINTERFACE;
    *obj = static_cast<ISlideShowUndo*>(&undo_);
    _AddRef();
    return S_OK;
  }
  if (iid == IVisualDesignUndo::IID) {
    if (!obj) return E_NOINTERFACE;
    *obj = static_cast<IVisualDesignUndo*>(Make<TDesignerUndo>(this).detach());
    return S_OK;
  }
  // Metadata interfaces are answered by the metadata object itself.
  if (iid == IMetaData::IID && metaData_) return metaData_->QueryInterface(iid, obj);
  return Implements::QueryInterface(iid, obj);
}

bool TSlideShowObject::FindFile(const std::string& name, std::string& fullName) {
  // A detached object looks only among the program's files; true when a full name came back.
  if (TSlideShowBase* show = GetSlideShow()) return show->FindFile(name, fullName);
  ResolveProgramFile(name, "", fullName);
  return !fullName.empty();
}

Ref<IStringList> TSlideShowObject::GetSearchFolders() {
  // A detached object searches only the program folder.
  if (TSlideShowBase* show = GetSlideShow()) return show->GetSearchFolders();
  Ref<IStringList> folders(Make<TInterfacedStringList>());
  folders->Add(GetProgramFolder());
  return folders;
}

void TSlideShowObject::NotifyChanged(std::uint16_t kind, TObject* changedBy) {
  // The object's own handling runs before the external callback, which receives changeTag_.
  DoChange(kind, changedBy);
  if (OnChange) OnChange(this, changeTag_, kind, changedBy);
}

TSlideShowObject* TSlideShowObject::GetParentObject() const {
  return ownerList_ ? ownerList_->OwnerObject() : nullptr;
}

TSlideShowObjectList* TSlideShowObject::GetChildObjectList() {
  // Null for objects that are not collections or whose child list is not made yet; GetChildren
  // creates the list through CreateItems, while GetChildList does not.
  Ref<ICollection> collection = QueryAs<ICollection>(this);
  return collection ? collection->GetItems() : nullptr;
}

bool TSlideShowObject::HasChildren() {
  TSlideShowObjectList* list = GetChildObjectList();
  return list && list->GetCount() > 0;
}

Ref<ITreeItemList> TSlideShowObject::GetChildren() {
  Ref<ICollection> collection = QueryAs<ICollection>(this);
  return collection ? QueryAs<ITreeItemList>(collection->CreateItems()) : nullptr;
}

void TSlideShowObject::FreeChildren() {
  if (TSlideShowObjectList* list = GetChildObjectList()) list->Clear();
}

Ref<ITreeItemList> TSlideShowObject::GetChildList() { return QueryAs<ITreeItemList>(GetChildObjectList()); }

std::int32_t TSlideShowObject::GetLastChildTrack() {
  TSlideShowObjectList* list = GetChildObjectList();
  // 0 when there are no children.
  return list && list->GetCount() > 0 ? list->LastObject()->GetTrack() : 0;
}

void TSlideShowObject::AddDependency(const Ref<IDependency>& dependency) {
  if (!dependency) return;
  // A dependency on a slide-show object also puts a reverse entry pointing at this object into the
  // target's reverse list.
  dependencies_->Add(dependency);
  if (Ref<ISlideShowObjectDependency> on = dependency.As<ISlideShowObjectDependency>())
    if (TSlideShowObject* obj = on->GetObject())
      obj->reverseDependencies_->Add(Make<TSlideShowObjectDependency>(this));
}

void TSlideShowObject::AddDependencyOn(TSlideShowObject* obj) {
  AddDependency(Make<TSlideShowObjectDependency>(obj));
}

namespace {

Ref<IDependency> FindEntryOn(const Ref<IInterfaceList>& list, TSlideShowObject* obj) {
  // Returns the first entry whose object is obj.
  for (int i = 0; i < list->GetCount(); ++i) {
    Ref<ISlideShowObjectDependency> d = list->Get(i).As<ISlideShowObjectDependency>();
    if (d && d->GetObject() == obj) return list->Get(i).As<IDependency>();
  }
  return nullptr;
}

}  // namespace

void TSlideShowObject::RemoveDependencyOn(TSlideShowObject* obj) {
  if (!obj) return;
  // Removes the first matching entry on each side of the pair.
  if (Ref<IDependency> own = FindEntryOn(dependencies_, obj)) dependencies_->Remove(own);
  if (Ref<IDependency> reverse = FindEntryOn(obj->reverseDependencies_, this)) obj->reverseDependencies_->Remove(reverse);
}

Ref<IDependency> TSlideShowObject::FindDependencyOn(TSlideShowObject* obj) { return FindEntryOn(dependencies_, obj); }

Ref<IDependency> TSlideShowObject::FindReverseDependencyOn(TSlideShowObject* obj) {
  return FindEntryOn(reverseDependencies_, obj);
}

TSlideShowObject* TSlideShowObject::FindDependencyByClass(TClass cls) {
  for (int i = 0; i < dependencies_->GetCount(); ++i) {
    Ref<ISlideShowObjectDependency> d = dependencies_->Get(i).As<ISlideShowObjectDependency>();
    // Returns the object of the first dependency whose class inherits from cls.
    if (d && d->GetObject() && d->GetObject()->InheritsFrom(cls)) return d->GetObject();
  }
  return nullptr;
}

Ref<IInterfaceList> TSlideShowObject::GetDependenciesByClass(TClass cls) {
  Ref<IInterfaceList> result = Make<TInterfaceList>();
  for (int i = 0; i < dependencies_->GetCount(); ++i) {
    Ref<ISlideShowObjectDependency> d = dependencies_->Get(i).As<ISlideShowObjectDependency>();
    if (d && d->GetObject() && d->GetObject()->InheritsFrom(cls)) result->Add(dependencies_->Get(i));
  }
  return result;
}

Ref<IInterface> TSlideShowObject::AddPropertyWrapper(const Ref<IInterface>& wrapper) {
  // The list keeps the wrapper alive until BeforeDestruction; a null wrapper is not stored but is
  // still returned.
  if (wrapper) propertyWrappers_->Add(wrapper);
  return wrapper;
}

Ref<IProperty> TSlideShowObject::GetBaseProperty() {
  // Made on first request and cached until BeforeDestruction releases it.
  if (!baseProperty_) baseProperty_ = Make<TBaseSlideShowObjectProperty>(static_cast<ISlideShowObject*>(this));
  return baseProperty_;
}

// ---- TDummySSO

Ref<IPath> TDummySSO::Path() { return MakePath(); }

}  // namespace ost
