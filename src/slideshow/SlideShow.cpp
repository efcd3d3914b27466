/*
 * Implements the slide-show document: a tree of objects held in items_, plus a list of property
 * sets. The constructor builds the four built-in sets, keeps raw pointers to them, and adds one
 * set per external plug-in that offers IShowPropertySetPlugin. Document interfaces are answered by
 * face_, which forwards to the show, and by a metadata view that the destructor detaches. Object
 * changes go through ObjectChanged into updates_, recorded only while updateCount_ is zero, and
 * ClearUpdates empties them. Many whole-tree operations first flatten the tree with CollectObjects
 * and then work on that snapshot, including file references, GUID handling and removal.
 */
#include "slideshow/SlideShow.h"

#include <algorithm>
#include <functional>
#include <random>
#include <unordered_set>

#include "framework/ExternalPluginManager.h"
#include "framework/FileReferencesInt.h"
#include "framework/OwnerTools.h"
#include "persistence/ExternalPlugins.h"
#include "framework/StringListImp.h"
#include "persistence/ZirpStreamImp.h"
#include "platform/DynamicLibrary.h"
#include "platform/StringUtils.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/PlayableSlideShowObject.h"

namespace ost {

namespace {

// The category the document's property sets are listed under.
constexpr const char* kShowPropertiesCategory = "Quillon";

// The document information as an interface; it forgets the document when the document goes.
class TDocumentMetaDataView : public Implements<TInterfacedObject, IDocumentMetaData> {
  OST_CLASS(TDocumentMetaDataView, TInterfacedObject)

 public:
  // The view holds a raw pointer to the show; once Forget clears it, every getter answers an empty
  // string and every setter does nothing.
  explicit TDocumentMetaDataView(TSlideShow* show) : show_(show) {}
  void Forget() { show_ = nullptr; }

  std::string GetAuthor() override { return Info() ? Info()->Author : std::string(); }
  std::string GetTitle() override { return Info() ? Info()->Title : std::string(); }
  std::string GetDescription() override { return Info() ? Info()->Description : std::string(); }
  std::string GetCopyright() override { return Info() ? Info()->Copyright : std::string(); }
  void SetAuthor(const std::string& value) override { Set(&TSlideShowInfoProperties::Author, value); }
  void SetTitle(const std::string& value) override { Set(&TSlideShowInfoProperties::Title, value); }
  void SetDescription(const std::string& value) override { Set(&TSlideShowInfoProperties::Description, value); }
  void SetCopyright(const std::string& value) override { Set(&TSlideShowInfoProperties::Copyright, value); }

 private:
  TSlideShowInfoProperties* Info() const { return show_ ? show_->InfoProperties() : nullptr; }
  // The field is passed as a pointer to member, so the four setters share one null check; for
  // example, Set(&TSlideShowInfoProperties::Title, "A") writes info->Title.
  void Set(std::string TSlideShowInfoProperties::*field, const std::string& value) {
    if (TSlideShowInfoProperties* info = Info()) info->*field = value;
  }

  TSlideShow* show_;
};

}  // namespace

// ---- TKeptPropertySet

bool TKeptPropertySet::SaveToZirpStream(TZirpStream& stream) {
  try {
    // An empty set writes nothing; any std::exception from the stream turns into False.
    if (!Bytes.empty()) stream.WriteBuffer(Bytes.data(), static_cast<std::int32_t>(Bytes.size()));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TKeptPropertySet::LoadFromZirpStream(TZirpStream& stream) {
  try {
    // The set takes everything from the current position to the end of the stream as its bytes.
    const std::int64_t rest = stream.GetSize() - stream.GetPosition();
    // A negative remainder, or one that does not fit the int32 count ReadBuffer takes, is refused
    // without changing Bytes.
    if (rest < 0 || rest > INT32_MAX) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rest));
    if (rest > 0) stream.ReadBuffer(bytes.data(), static_cast<std::int32_t>(rest));
    // Bytes is replaced only after the whole read has succeeded, so a failed read leaves the old
    // bytes in place.
    Bytes = std::move(bytes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TKeptPropertySet::Assign(TPersistent* source) {
  // Another kept set copies its stored class name and raw bytes; any other source is handled by
  // TProperties::Assign.
  if (auto* kept = dynamic_cast<TKeptPropertySet*>(source)) {
    StoredClassName = kept->StoredClassName;
    Bytes = kept->Bytes;
    return;
  }
  TProperties::Assign(source);
}

// ---- TUpdateList

void TUpdateList::Add(TObject* changedBy, TSlideShowObject* obj, const Ref<IPath>& path, std::uint16_t kind,
                      std::uint8_t flag, std::int32_t changeTag) {
  // Items are appended in call order with nothing merged, so one object may appear several times.
  items_.push_back(TUpdateItem{obj, flag, changedBy, changeTag, kind, path});
}

void TUpdateList::Assign(const TUpdateList& other) { items_ = other.items_; }

TDocumentWriterInfo& DocumentWriterInfo() {
  // A function-local static, built on first use and shared by every caller.
  static TDocumentWriterInfo info;
  return info;
}

// ---- TShowDocumentFace

TShowDocumentFace::TShowDocumentFace(TSlideShow* show)
    : Implements(static_cast<IInterface*>(static_cast<TInterfacedObject*>(show))), show_(show) {}

// Each member forwards to the show; the metadata members reach InfoProperties() directly, without
// the null check TDocumentMetaDataView makes.
bool TShowDocumentFace::SaveToFile(const std::string& fileName) { return show_->SaveToFile(fileName); }
std::string TShowDocumentFace::GetAuthor() { return show_->InfoProperties()->Author; }
std::string TShowDocumentFace::GetTitle() { return show_->InfoProperties()->Title; }
std::string TShowDocumentFace::GetDescription() { return show_->InfoProperties()->Description; }
std::string TShowDocumentFace::GetCopyright() { return show_->InfoProperties()->Copyright; }
void TShowDocumentFace::SetAuthor(const std::string& value) { show_->InfoProperties()->Author = value; }
void TShowDocumentFace::SetTitle(const std::string& value) { show_->InfoProperties()->Title = value; }
void TShowDocumentFace::SetDescription(const std::string& value) { show_->InfoProperties()->Description = value; }
void TShowDocumentFace::SetCopyright(const std::string& value) { show_->InfoProperties()->Copyright = value; }
void TShowDocumentFace::RemoveDisabledObjects() { show_->RemoveDisabledObjects(); }
std::int32_t TShowDocumentFace::GetDefaultDuration() { return show_->GetDefaultObjectDuration(); }
void TShowDocumentFace::SetDefaultDuration(std::int32_t value) {
  show_->ShowProperties()->SetDefaultObjectDuration(value);
}
bool TShowDocumentFace::GetModified() { return show_->GetModified(); }
void TShowDocumentFace::SetModified(bool value) { show_->StoreModified(value); }
std::string TShowDocumentFace::GetFileName() { return show_->GetFileName(); }
void TShowDocumentFace::SetFileName(const std::string& fileName) { show_->SetFileName(fileName); }
TSlideShowObject* TShowDocumentFace::CreateDataContainerObject() { return show_->CreateDataContainerObject(); }
std::int32_t TShowDocumentFace::GetDuration() { return show_->GetDuration(); }
std::int32_t TShowDocumentFace::GetObjectStartTime(TSlideShowObject* obj) { return show_->GetObjectStartTime(obj); }

// Only the document's own file name is listed here, unlike GetUsedFiles, which adds every file the
// document refers to.
Ref<IStringList> TShowDocumentFace::GetFileNames() {
  Ref<IStringList> names(Make<TInterfacedStringList>());
  names->Add(show_->GetFileName());
  return names;
}

// ---- TSlideShow

TSlideShow::TSlideShow() : propertyList_(MakeOwned<TPropertiesList>()) {
  const TClass key = StaticClass();
  TOwned<TSlideShowProperties> show = MakeOwned<TSlideShowProperties>();
  TOwned<TMusicProperties> music = MakeOwned<TMusicProperties>();
  music->SetShow(this);
  TOwned<TSlideShowInfoProperties> info = MakeOwned<TSlideShowInfoProperties>();
  TOwned<TWatermarkProperties> watermarks = MakeOwned<TWatermarkProperties>();
  watermarks->Show = this;
  // The raw pointers are taken before detach hands each set to the property list, which holds them
  // from then on.
  showProperties_ = show.get();
  musicProperties_ = music.get();
  infoProperties_ = info.get();
  watermarkProperties_ = watermarks.get();
  propertyList_->Add(key, show.detach(), true, kShowPropertiesCategory);
  propertyList_->Add(key, music.detach(), true, kShowPropertiesCategory);
  propertyList_->Add(key, info.detach(), true, kShowPropertiesCategory);
  propertyList_->Add(key, watermarks.detach(), true, kShowPropertiesCategory);
  AddPluginPropertySets();
  // The object list is created last, after all property sets, including those from plug-ins, are
  // in place.
  items_ = MakeOwned<TSlideShowObjectList>(this, true);
}

TSlideShow::~TSlideShow() {
  // Runs first, because ClearUpdates walks items_ to check which recorded objects still exist.
  ClearUpdates();
  // The view may outlive the document through an interface reference, so it is cut off here.
  if (auto* view = dynamic_cast<TDocumentMetaDataView*>(metaDataView_)) view->Forget();
  // A reference to the music set may outlive the document.
  if (musicProperties_) musicProperties_->SetShow(nullptr);
  links_.Clear();
  items_ = nullptr;
  propertyList_ = nullptr;
  undoList_.reset();
}

void TSlideShow::AddPluginPropertySets() {
  TPlugins* registry = GetExternalPluginClasses();
  for (int i = 0; registry && i < registry->GetCount(); ++i) {
    const TClass pluginClass = registry->GetItem(i)->PluginClass();
    // A plug-in class that gives no instance, or whose instance lacks IShowPropertySetPlugin, adds
    // no set.
    TOwned<TObject> plugin(pluginClass ? pluginClass->Create() : nullptr);
    Ref<IShowPropertySetPlugin> setPlugin = ObjectAs<IShowPropertySetPlugin>(plugin.get());
    if (!setPlugin) continue;
    TOwned<TProperties> set = CreateOwnedAs<TProperties>(setPlugin->GetPropertiesClass());
    // Plug-in sets are keyed by the plug-in's class and listed under the plug-in's own category.
    if (set) propertyList_->Add(pluginClass, set.detach(), true, setPlugin->GetCategory());
  }
}

HRESULT TSlideShow::QueryInterface(const TGUID& iid, void** obj) noexcept {
  // Document interfaces are answered by face_; ISlideShowProperties goes to the show set while it
  // exists; everything else goes to the base.
  if (iid == IShowDocument::IID || iid == IFileReferences::IID || iid == IDocumentFileName::IID ||
      iid == IDocumentModified::IID || iid == IDocumentMetaData::IID)
    return face_.QueryInterface(iid, obj);
  if (iid == ISlideShowProperties::IID && showProperties_) return showProperties_->QueryInterface(iid, obj);
  return Implements::QueryInterface(iid, obj);
}

Ref<ITreeItemList> TSlideShow::GetItems() { return QueryAs<ITreeItemList>(items_.get()); }

Ref<ITreeItemList> TSlideShow::CreateItemList() {
  // The list has no owning show; enabling reference counting makes the returned interface keep the
  // list alive.
  TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, false);
  Ref<IInterface> counted = list.detach()->EnableRefCounting();
  return counted.As<ITreeItemList>();
}

std::string TSlideShow::StoredClassName(TProperties* properties) {
  // A kept set answers the class name it was stored under rather than its own class name.
  if (auto* kept = dynamic_cast<TKeptPropertySet*>(properties)) return kept->StoredClassName;
  return properties ? properties->ClassName() : std::string();
}

void TSlideShow::ObjectChanged(TSlideShowObject* sender, std::int32_t changeTag, std::uint16_t kind,
                               TObject* changedBy) {
  // The document is marked modified even inside an update bracket; only the record and OnChange
  // wait until updateCount_ is zero.
  SetModified(true);
  if (updateCount_ != 0) return;
  updates_.Add(changedBy, sender, sender ? sender->Path() : nullptr, kind, 0, changeTag);
  if (OnChange) OnChange(this);
}

void TSlideShow::AddUpdateRecord(TObject* changedBy, TSlideShowObject* obj, const Ref<IPath>& path,
                                 std::uint16_t kind, std::uint8_t flag) {
  // The change tag is read from the object at call time; a null object records 0.
  updates_.Add(changedBy, obj, path, kind, flag, obj ? obj->GetChangeTag() : 0);
}

TSlideShowPlayerProperties* TSlideShow::PlayerProperties(bool create) {
  // Answers the first player set in the list; with create, a missing set is added under the
  // document class.
  for (int i = 0; i < propertyList_->GetCount(); ++i)
    if (auto* found = dynamic_cast<TSlideShowPlayerProperties*>(propertyList_->GetProperties(i))) return found;
  if (!create) return nullptr;
  TOwned<TSlideShowPlayerProperties> set = MakeOwned<TSlideShowPlayerProperties>();
  TSlideShowPlayerProperties* added = set.get();
  propertyList_->Add(StaticClass(), set.detach(), true, kShowPropertiesCategory);
  return added;
}

Ref<ISlideShowProperties> TSlideShow::GetSlideShowProperties() {
  return Ref<ISlideShowProperties>(static_cast<ISlideShowProperties*>(showProperties_));
}

bool TSlideShow::FindFile(const std::string& name, std::string& fullName) {
  // Success is judged by whether ResolveProgramFile filled fullName, not by any return value.
  ResolveProgramFile(name, fileName_, fullName);
  return !fullName.empty();
}

Ref<IStringList> TSlideShow::GetSearchFolders() {
  Ref<IStringList> folders(Make<TInterfacedStringList>());
  // For example, "/shows/a.qsh" gives "/shows/" followed by the program folder; a name without '/'
  // gives only the program folder.
  const std::size_t slash = fileName_.rfind('/');
  if (slash != std::string::npos) folders->Add(fileName_.substr(0, slash + 1));
  folders->Add(GetProgramFolder());
  return folders;
}

std::int32_t TSlideShow::GetObjectCount() { return items_->GetTotalCount(); }

std::int32_t TSlideShow::GetDuration() {
  // The music's EndFadeOut counts only while the music set is active.
  const std::int64_t total = std::int64_t{items_->GetTotalDuration()} +
                             (musicProperties_ && musicProperties_->IsActive() ? musicProperties_->EndFadeOut : 0);
  // The sum is taken in 64 bits and clamped, so a very long show answers INT32_MAX instead of
  // wrapping.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
}

bool TSlideShow::ContainsGUID(const TGUID& guid) {
  Ref<IGUIDList> list;
  CollectGUIDs(list);
  return list && list->IndexOf(guid) >= 0;
}

void TSlideShow::CollectObjects(std::vector<TSlideShowObject*>& list) { items_->CollectObjects(list); }

void TSlideShow::MakeGUIDsUnique() {
  std::vector<TSlideShowObject*> all;
  CollectObjects(all);
  std::unordered_set<TGUID> used;
  for (TSlideShowObject* obj : all) {
    TGUID guid = obj->GetItemGUID();
    // The first object holding a GUID keeps it; each later holder gets fresh GUIDs until one is
    // unused. For example, A, B and C all with G: A keeps G, while B and C get new ones.
    if (used.count(guid)) {
      do guid = CreateGUID();
      while (used.count(guid));
      obj->SetItemGUID(guid);
    }
    used.insert(guid);
  }
}

void TSlideShow::ClearUpdates() {
  std::vector<TSlideShowObject*> all;
  if (items_) CollectObjects(all);
  const std::unordered_set<TSlideShowObject*> live(all.begin(), all.end());
  for (int i = 0; i < updates_.GetCount(); ++i) {
    const TUpdateItem& item = updates_.Item(i);
    // Change tags are reset only for plain records (flag 0) whose object is still in the tree;
    // records of removed objects are dropped without touching them.
    if (item.Flag == 0 && live.count(item.Object)) item.Object->SetChangeTag(0);
  }
  updates_.Clear();
}

void TSlideShow::UpdateAllObjects(std::uint8_t flag, std::uint16_t kind) {
  BeginUpdate();
  std::vector<TSlideShowObject*> all;
  CollectObjects(all);
  // Each object gets one record with the show as changer, no path and change tag 0, all inside one
  // update bracket.
  for (TSlideShowObject* obj : all) updates_.Add(this, obj, nullptr, kind, flag, 0);
  EndUpdate();
}

void TSlideShow::UpdateIndexes() {
  std::vector<TSlideShowObject*> all;
  CollectObjects(all);
  // Numbering restarts at 0 in the top list and in every object's child list.
  items_->UpdateIndexes(0);
  for (TSlideShowObject* obj : all)
    if (TSlideShowObjectList* children = obj->GetChildObjectList()) children->UpdateIndexes(0);
}

TSlideShowObject* TSlideShow::GetNextObject(TSlideShowObject* obj) { return items_->GetNextObject(obj, true); }

TSlideShowObject* TSlideShow::GetPreviousObject(TSlideShowObject* obj) { return items_->GetPreviousObject(obj); }

void TSlideShow::RemoveDisabledObjects() {
  // Collected first: removing an object frees its subtree, so the walk checks each object's
  // membership again before it looks at it.
  std::vector<TSlideShowObject*> all;
  CollectObjects(all);
  std::unordered_set<TSlideShowObject*> gone;
  for (TSlideShowObject* obj : all) {
    // A switched-off part of a composite stays with its composite, which holds on to it.
    if (gone.count(obj) || obj->GetEnabled() || QueryAs<IObjectComponent>(obj)) continue;
    std::vector<TSlideShowObject*> subtree;
    obj->CollectChildObjects(subtree);
    gone.insert(subtree.begin(), subtree.end());
    gone.insert(obj);
    // An object without an owner list is only marked as gone and stays where it is.
    if (TSlideShowObjectList* list = obj->OwnerList()) list->RemoveObject(obj, true);
  }
}

std::int32_t TSlideShow::GetObjectStartTime(TSlideShowObject* obj) {
  Ref<IPlayable> playable = QueryAs<IPlayable>(obj);
  // An object that is not playable answers -1.
  return playable ? playable->CalcShowStartTime() : -1;
}

TSlideShowObject* TSlideShow::CreateDataContainerObject() { return New<TDataContainerSlideShowObject>(); }

namespace {

// Calls Visit with each property set and each object of the tree that refers to files and each name
// it stores.
void ForEachStoredFileName(TSlideShow& show,
                           const std::function<void(const Ref<IFileReferences>&, const std::string&)>& visit) {
  for (int i = 0; i < show.PropertyList()->GetCount(); ++i) {
    Ref<IFileReferences> refs = QueryAs<IFileReferences>(show.PropertyList()->GetProperties(i));
    if (!refs) continue;
    // A null name list is treated as empty.
    Ref<IStringList> names = refs->GetStoredFileNames();
    for (int j = 0; names && j < names->GetCount(); ++j) visit(refs, names->Get(j));
  }
  std::vector<TSlideShowObject*> all;
  show.CollectObjects(all);
  // Objects are visited after all property sets, in CollectObjects order.
  for (TSlideShowObject* obj : all) {
    Ref<IFileReferences> refs = QueryAs<IFileReferences>(obj);
    if (!refs) continue;
    Ref<IStringList> names = refs->GetStoredFileNames();
    for (int i = 0; names && i < names->GetCount(); ++i) visit(refs, names->Get(i));
  }
}

}  // namespace

Ref<IStringList> TSlideShow::GetUsedFiles() {
  Ref<IStringList> files(Make<TInterfacedStringList>());
  files->Add(fileName_);
  // A name is left out when the list holds it already by the list's own comparison (without regard
  // to case unless the list says otherwise); the keys in Seen are equal exactly when that comparison
  // finds the names equal, so a long list costs one lookup per name instead of a search of the list.
  const bool caseSensitive = files->GetCaseSensitive();
  const auto key = [caseSensitive](const std::string& name) { return caseSensitive ? name : FoldCase(name); };
  std::unordered_set<std::string> seen{key(fileName_)};
  // The background music is one of the property sets that refer to files.
  ForEachStoredFileName(*this, [&](const Ref<IFileReferences>&, const std::string& name) {
    // Empty names are skipped. For example, with a case-insensitive list, "Pic.JPG" after
    // "pic.jpg" folds to the same key, so it is left out.
    if (!name.empty() && seen.insert(key(name)).second) files->Add(name);
  });
  return files;
}

void TSlideShow::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  ForEachStoredFileName(*this, [&](const Ref<IFileReferences>& refs, const std::string& name) {
    // The replacement goes to the set or object that reported the name, once for each matching
    // name it reported.
    if (name == oldName) refs->ReplaceFileName(oldName, newName);
  });
}

void TSlideShow::Assign(TSlideShow* source) {
  // Assigning from null or from itself does nothing.
  if (!source || source == this) return;
  fileName_ = source->fileName_;
  modified_ = source->modified_;
  // The sets are matched by the class name they are stored under (every set of a document is listed
  // under the document's class); a set the source has and this document lacks is added.
  for (int i = 0; i < source->propertyList_->GetCount(); ++i) {
    TProperties* from = source->propertyList_->GetProperties(i);
    const std::string name = StoredClassName(from);
    TProperties* to = nullptr;
    for (int j = 0; j < propertyList_->GetCount() && !to; ++j)
      if (StoredClassName(propertyList_->GetProperties(j)) == name) to = propertyList_->GetProperties(j);
    if (to) {
      to->Assign(from);
    } else if (TOwnedProperties copy = from->Clone()) {
      const TPropertiesListItem* item = source->propertyList_->GetItem(i);
      propertyList_->Add(item->Key, copy.detach(), true, item->Category);
    }
  }
  // The whole tree is copied; the copies have GUIDs of their own.
  const bool unique = ensureUniqueGUIDs_;
  // The flag is switched off while the tree is rebuilt and restored on both the normal and the
  // exception path; the exception is rethrown.
  ensureUniqueGUIDs_ = false;
  try {
    // The old tree is cleared first, so a failure partway leaves only the objects copied so far.
    items_->Clear();
    for (int i = 0; i < source->items_->GetCount(); ++i) items_->AddObject(source->items_->Item(i)->CloneWithChildren());
  } catch (...) {
    ensureUniqueGUIDs_ = unique;
    throw;
  }
  ensureUniqueGUIDs_ = unique;
}

TSlideShow* TSlideShow::CloneDocument() {
  // The copy is made from the dynamic class, so a derived document clones as its own kind; TOwned
  // frees it if Assign throws.
  TOwned<TSlideShow> copy(static_cast<TSlideShow*>(ClassType()->Create()));
  copy->Assign(this);
  return copy.detach();
}

Ref<IInterface> TSlideShow::Clone() { return CloneDocument()->GetInterfaceRef(); }

void TSlideShow::SetFileName(const std::string& name) {
  fileName_ = name;
  if (OnFileNameChange) OnFileNameChange(this);
}

void TSlideShow::SetModified(bool value) {
  // OnModify fires on every call; OnModifiedChange fires only when the flag actually changes.
  if (OnModify) OnModify(this);
  if (value == modified_) return;
  modified_ = value;
  if (OnModifiedChange) OnModifiedChange(this);
}

Ref<IDocumentMetaData> TSlideShow::GetDocumentMetaData() {
  // Created once and cached; metaDataView_ keeps the concrete view so the destructor can call
  // Forget on it.
  if (!metaData_) {
    Ref<TDocumentMetaDataView> view = Make<TDocumentMetaDataView>(this);
    metaDataView_ = view.get();
    metaData_ = Ref<IDocumentMetaData>(view.get());
  }
  return metaData_;
}

namespace {

void ShuffleList(TSlideShowObjectList* list, const TRandomBelow& random, int depth) {
  // Lists nested deeper than kMaxObjectTreeDepth are left unshuffled.
  if (!list || depth > kMaxObjectTreeDepth) return;
  std::vector<TSlideShowObject*> left;
  for (int i = 0; i < list->GetCount(); ++i) left.push_back(list->Item(i));
  while (!left.empty()) {
    const auto count = static_cast<std::int32_t>(left.size());
    // Any value from random is folded into 0..count-1. For example, 7 with count 3 gives 1, and -1
    // gives -1, which becomes 2.
    std::int32_t k = random(count) % count;
    if (k < 0) k += count;
    TSlideShowObject* obj = left[static_cast<std::size_t>(k)];
    // Each pick moves to the front, so the first pick ends last. For example, picks B, C, A of [A,
    // B, C] give [A, C, B].
    list->Move(list->IndexOf(obj), 0);
    ShuffleList(obj->GetChildObjectList(), random, depth + 1);
    // Each object's children are shuffled when it is picked, and the object is then removed from
    // the remaining picks.
    left.erase(left.begin() + k);
  }
}

}  // namespace

void ShuffleSlideShow(TSlideShow* show, const TRandomBelow& random) {
  if (!show) return;
  TRandomBelow draw = random;
  // Without a supplied function, a per-thread Mersenne Twister seeded from random_device draws
  // uniformly from 0..count-1.
  if (!draw)
    draw = [](std::int32_t count) {
      thread_local std::mt19937 generator{std::random_device{}()};
      return std::uniform_int_distribution<std::int32_t>(0, count - 1)(generator);
    };
  ShuffleList(show->Items(), draw, 0);
}

bool CopyObjectGUIDs(TSlideShow* dest, TSlideShow* source) {
  if (!dest || !source) return false;
  std::vector<TSlideShowObject*> to, from;
  dest->CollectObjects(to);
  source->CollectObjects(from);
  // The same shape: the same number of objects, each at the same depth.
  for (std::size_t i = 0; i < std::max(to.size(), from.size()); ++i) {
    // Objects are paired in CollectObjects order; on a mismatch False is returned, but GUIDs of
    // the pairs before it have already been copied.
    if (i >= to.size() || i >= from.size() || to[i]->GetLevel() != from[i]->GetLevel()) return false;
    to[i]->SetItemGUID(from[i]->GetItemGUID());
  }
  return true;
}

}  // namespace ost
