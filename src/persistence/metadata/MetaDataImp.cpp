/*
 * Implements tags, tag lists, the container bases, creator registration and TMetaData. A lookup on
 * TMetaData first makes its containers through LoadFromOwnerFile, which asks every on-demand
 * IMetaDataCreator whether it accepts the owner's file and lets the accepting ones append
 * containers. A container still in state 0 reads its file through EnsureLoaded, and a parse
 * container builds its lists through EnsureParsed on the first lookup. Every list is walked over a
 * Snapshot copy, so no list lock is held while tags or containers are called.
 */
#include "persistence/metadata/MetaDataImp.h"

#include <exception>
#include <mutex>
#include <vector>

#include "framework/FileReferencesInt.h"
#include "persistence/StreamInt.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {

// The entries of a thread-safe list, taken under its lock, so that walking them needs no lock.
std::vector<Ref<IInterface>> Snapshot(const Ref<IInterfaceList>& list) {
  std::vector<Ref<IInterface>> items;
  // A null list, such as an entry that answers no IInterfaceList, gives no items.
  if (!list) return items;
  list->Lock();
  try {
    const int count = list->GetCount();
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) items.push_back(list->Get(i));
  } catch (...) {
    // The lock is released before the exception leaves, so a failing Get never leaves the list
    // locked.
    list->Unlock();
    throw;
  }
  list->Unlock();
  return items;
}

}  // namespace

// ---- tags and tag lists

std::string MetaDataLookupName(const std::string& name) {
  std::string compact;
  compact.reserve(name.size());
  for (char c : name)
    if (c != ' ') compact += c;
  // Example: "Date Time" becomes "datetime", so "DateTime" and "date time" find the same tag.
  return LowerCase(compact);
}

std::string TMetaDataTagList::GetName() { return name_; }

void TMetaDataTagList::SetName(const std::string& value) { name_ = value; }

int TMetaDataTagList::AddTag(const std::string& name, const std::string& value) {
  return Add(Ref<IInterface>(static_cast<IMetaDataTag*>(New<TMetaDataTag>(name, value))));
}

std::string TMetaDataTagList::GetTagValue(const std::string& tagName) {
  const std::string key = MetaDataLookupName(tagName);
  // The first tag whose compacted name matches wins; later duplicates are never answered, and an
  // unknown name gives ''.
  for (const Ref<IInterface>& entry : Snapshot(Ref<IInterfaceList>(static_cast<IInterfaceList*>(this)))) {
    const Ref<IMetaDataTag> tag = entry.As<IMetaDataTag>();
    if (tag && MetaDataLookupName(tag->GetName()) == key) return tag->GetValue();
  }
  return {};
}

bool TMetaDataTagList::SaveToZirpStream(IZirpStream& stream) {
  try {
    const std::vector<Ref<IInterface>> items = Snapshot(Ref<IInterfaceList>(static_cast<IInterfaceList*>(this)));
    TWriteSubChunkScope chunk(stream, 0);
    stream.WriteString(name_);
    stream.WriteInteger(static_cast<std::int32_t>(items.size()));
    for (const Ref<IInterface>& entry : items) {
      const Ref<IMetaDataTag> tag = entry.As<IMetaDataTag>();
      // Entries that are no tag are written as an empty name and value, so the count written above
      // still matches the entries.
      stream.WriteString(tag ? tag->GetName() : std::string());
      stream.WriteString(tag ? tag->GetValue() : std::string());
    }
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMetaDataTagList::LoadFromZirpStream(IZirpStream& stream) {
  try {
    TReadSubChunkScope chunk(stream);
    name_ = stream.ReadString();
    const std::int32_t count = stream.ReadInteger();
    if (count < 0) return false;
    for (std::int32_t i = 0; i < count; ++i) {
      // A count beyond what the sub-chunk holds is damage, found before reading past its end.
      if (stream.EndOfSubChunk()) return false;
      // The name is read into its own variable because the evaluation order of function arguments
      // is unspecified; two ReadString calls inside AddTag's arguments could swap name and value.
      std::string name = stream.ReadString();
      AddTag(name, stream.ReadString());
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- containers

TMetaDataContainer::TMetaDataContainer() : tagLists_(Make<TInterfaceList>()) {}

Ref<IInterfaceList> TMetaDataContainer::GetTagLists() {
  const TSectionLock lock = LockSection();
  // The base container has no parse step: its lists are what the kind's LoadFromFile filled.
  EnsureLoaded();
  return tagLists_;
}

bool TMetaDataContainer::LoadFromFile(const std::string& fileName) {
  const TSectionLock lock = LockSection();
  fileName_ = fileName;
  tagLists_->Clear();
  return true;
}

bool TMetaDataContainer::IsLoaded() {
  const TSectionLock lock = LockSection();
  // States 1 and 2 both count as loaded, so a failed read is not tried again.
  return loadState_ != kMetaDataNotLoaded;
}

std::string TMetaDataContainer::GetTagValue(const std::string& listName, const std::string& tagName) {
  const TSectionLock lock = LockSection();
  // Nothing is loaded here: a container that was never loaded answers from its empty lists.
  return FindTagValue(listName, tagName);
}

std::string TMetaDataContainer::GetDisplayTagValue(const std::string& listName, const std::string& tagName) {
  const TSectionLock lock = LockSection();
  return FindTagValue(listName, tagName);
}

bool TMetaDataContainer::HasDataState(bool noLoad) {
  const TSectionLock lock = LockSection();
  // With NoLoad, a container never loaded answers False without touching its file.
  if (!noLoad) EnsureLoaded();
  return loadState_ == kMetaDataLoaded;
}

std::uint8_t TMetaDataContainer::GetLoadState() {
  const TSectionLock lock = LockSection();
  return loadState_;
}

void TMetaDataContainer::SetLoadState(std::uint8_t state) {
  const TSectionLock lock = LockSection();
  loadState_ = state;
}

std::string TMetaDataContainer::GetFileName() {
  const TSectionLock lock = LockSection();
  return fileName_;
}

std::string TMetaDataContainer::FindTagValue(const std::string& listName, const std::string& tagName) {
  for (const Ref<IInterface>& entry : Snapshot(tagLists_)) {
    const Ref<IMetaDataTagList> list = entry.As<IMetaDataTagList>();
    // List names compare exactly and tag names through MetaDataLookupName; only the first list of
    // a name is searched.
    if (list && list->GetName() == listName) return list->GetTagValue(tagName);
  }
  return {};
}

void TMetaDataContainer::EnsureLoaded() {
  // Called with the section held. After it the state is 1 or 2, so later calls return at once even
  // after a failed read.
  if (loadState_ != kMetaDataNotLoaded) return;
  bool loaded = false;
  try {
    // A virtual call to the kind's LoadFromFile; the state the kind set is then replaced by one
    // that follows from its answer.
    loaded = LoadFromFile(fileName_);
  } catch (const std::exception&) {
    loaded = false;
  }
  loadState_ = loaded ? kMetaDataLoaded : kMetaDataLoadFailed;
}

Ref<IInterfaceList> TParseMetaDataContainer::GetTagLists() {
  const TSectionLock lock = LockSection();
  EnsureLoaded();
  // Loading comes first because IsParsed is True while the state is 0, which would skip the parse.
  EnsureParsed();
  return tagLists_;
}

std::string TParseMetaDataContainer::GetTagValue(const std::string& listName, const std::string& tagName) {
  const TSectionLock lock = LockSection();
  // Unlike GetTagLists, no load happens: a container in state 0 counts as parsed and answers ''.
  EnsureParsed();
  return FindTagValue(listName, tagName);
}

std::string TParseMetaDataContainer::GetDisplayTagValue(const std::string& listName, const std::string& tagName) {
  // The qualified call keeps a subclass's GetTagValue override out; display values equal plain
  // values unless a kind overrides this method.
  return TParseMetaDataContainer::GetTagValue(listName, tagName);
}

bool TParseMetaDataContainer::IsParsed() {
  const TSectionLock lock = LockSection();
  // Example: state 2 with no lists gives False, so every lookup calls Parse again as long as Parse
  // adds no list.
  return tagLists_->GetCount() > 0 || loadState_ == kMetaDataNotLoaded;
}

void TParseMetaDataContainer::EnsureParsed() {
  // Called with the section held; IsParsed takes it again, which the recursive mutex allows.
  if (IsParsed()) return;
  try {
    Parse();
  } catch (const std::exception&) {
    // Raw data that cannot be parsed gives no tags; the lists stay empty.
    tagLists_->Clear();
  }
}

// ---- creators and their registration

Ref<IInterface> TMetaDataCreator::CreateInstance() {
  // A creator of the object's own class, so each call gives a fresh instance of the concrete
  // creator.
  return Make<TCreatorImplement>(ClassType())->CreateInstance();
}

void TMetaDataCreator::AddContainers(const std::string& fileName, const Ref<IInterfaceList>& containers) {
  const Ref<IMetaDataContainer> container = CreateContainer();
  if (!container || !containers) return;
  // The answer is not checked: the container is appended whether reading succeeded or not.
  container->LoadFromFile(fileName);
  containers->Add(container);
}

void RegisterMetaDataContainerKind(const TGUID& guid, TClass containerClass, HMODULE module) {
  const Ref<ICreator> creator(Make<TCreatorImplement>(containerClass));
  GetPluginFactory()->RegisterSingleton(
      IInterfaceIdent::IID, Ref<IInterface>(static_cast<IInterfaceIdent*>(New<TInterfaceIdent>(guid, creator))),
      module);
}

void RegisterMetaDataCreator(const Ref<ICreator>& creator, HMODULE module) {
  GetPluginFactory()->RegisterOnDemand(IMetaDataCreator::IID, creator, module, nullptr);
}

// ---- the metadata of one object

TMetaData::TMetaData() : containers_(Make<TInterfaceList>()) {}

TMetaData::TMetaData(IInterface* owner) : containers_(Make<TInterfaceList>()), owner_(owner) {}

bool TMetaData::OwnerHasFileReferences() { return static_cast<bool>(QueryAs<IFileReferences>(owner_)); }

std::string TMetaData::OwnerFileName() {
  const Ref<IFileReferences> refs = QueryAs<IFileReferences>(owner_);
  return refs ? refs->GetFileName() : std::string();
}

void TMetaData::LoadFromOwnerFile(bool force) {
  // Two threads that ask at once (a picture loading on a worker, its caption's variables on the
  // frame thread) make the containers once: one load at a time, all objects together, as a load
  // reads no more than a file's header segments.
  static std::recursive_mutex loading;
  const std::lock_guard<std::recursive_mutex> guard(loading);
  // Without Force, containers already present are kept; with Force they are made again from the
  // file.
  if (!force && containers_->GetCount() > 0) return;
  if (!OwnerHasFileReferences()) return;
  const std::string fileName = OwnerFileName();
  if (fileName.empty()) return;
  Clear();
  // Set after Clear, which resets the flag.
  onDemand_ = !force;
  const Ref<IPluginInterfaceFactory> factory = GetPluginFactory();
  if (!factory) return;
  std::vector<Ref<IMetaDataCreator>> accepting;
  for (const Ref<IInterface>& entry : Snapshot(factory->GetOnDemandList(IMetaDataCreator::IID))) {
    try {
      const Ref<IMetaDataCreator> creator = entry.As<IMetaDataCreator>();
      if (creator && creator->AcceptsFile(fileName)) accepting.push_back(creator);
    } catch (const std::exception&) {
      // A creator that fails to answer makes nothing; the others go on.
    }
  }
  for (const Ref<IMetaDataCreator>& creator : accepting) {
    try {
      // Creators append in the order they were accepted, and one creator may add several
      // containers.
      creator->AddContainers(fileName, containers_);
    } catch (const std::exception&) {
      // What one creator could not read leaves the containers of the others.
    }
  }
}

bool TMetaData::ContainsData(bool noLoad) {
  // With NoLoad, only containers already present are asked, and each is asked not to read its
  // file.
  if (!noLoad) LoadFromOwnerFile(false);
  for (const Ref<IInterface>& entry : Snapshot(containers_)) {
    // IMetaDataState comes first because it passes NoLoad on; other containers answer HasData,
    // which may load.
    if (const Ref<IMetaDataState> state = entry.As<IMetaDataState>()) {
      if (state->HasDataState(noLoad)) return true;
    } else if (const Ref<IMetaDataContainer> container = entry.As<IMetaDataContainer>()) {
      if (container->HasData()) return true;
    }
  }
  return false;
}

Ref<IInterfaceList> TMetaData::GetAllTags() {
  LoadFromOwnerFile(false);
  // The result holds the containers' own tag objects, flattened over all their lists.
  Ref<IInterfaceList> tags = Make<TInterfaceList>();
  for (const Ref<IInterface>& entry : Snapshot(containers_)) {
    const Ref<IMetaDataContainer> container = entry.As<IMetaDataContainer>();
    // Containers never loaded are skipped rather than read, so GetTagLists below only parses those
    // already loaded.
    if (!container || !container->IsLoaded()) continue;
    for (const Ref<IInterface>& list : Snapshot(container->GetTagLists()))
      for (const Ref<IInterface>& tag : Snapshot(list.As<IInterfaceList>())) tags->Add(tag);
  }
  return tags;
}

std::string TMetaData::GetTagValue(const std::string& listName, const std::string& tagName) {
  LoadFromOwnerFile(false);
  for (const Ref<IInterface>& entry : Snapshot(containers_)) {
    const Ref<IMetaDataContainer> container = entry.As<IMetaDataContainer>();
    if (!container) continue;
    std::string value = container->GetTagValue(listName, tagName);
    // The first non-empty value wins in container order; a tag whose value is '' counts as
    // missing.
    if (!value.empty()) return value;
  }
  return {};
}

std::string TMetaData::GetDisplayTagValue(const std::string& listName, const std::string& tagName) {
  LoadFromOwnerFile(false);
  for (const Ref<IInterface>& entry : Snapshot(containers_)) {
    const Ref<IMetaDataContainer> container = entry.As<IMetaDataContainer>();
    if (!container) continue;
    // Kinds that override GetDisplayTagValue give their shaped value here.
    std::string value = container->GetDisplayTagValue(listName, tagName);
    if (!value.empty()) return value;
  }
  return {};
}

void TMetaData::Clear() {
  containers_->Clear();
  onDemand_ = false;
}

bool TMetaData::FindContainer(const TGUID& iid, void** obj) {
  // A null Obj is refused before anything is loaded.
  if (!obj) return false;
  *obj = nullptr;
  LoadFromOwnerFile(false);
  for (const Ref<IInterface>& entry : Snapshot(containers_))
    if (entry && entry->QueryInterface(iid, obj) == S_OK && *obj) return true;
  *obj = nullptr;
  return false;
}

bool TMetaData::SaveToZirpStream(IZirpStream& stream, bool noLoad) {
  try {
    TWriteSubChunkScope chunk(stream, 0);
    // The flag uses the same NoLoad as the caller, so saving with NoLoad reads no file.
    stream.WriteBoolean(ContainsData(noLoad));
    const std::vector<Ref<IInterface>> containers = Snapshot(containers_);
    stream.WriteInteger(static_cast<std::int32_t>(containers.size()));
    bool ok = true;
    for (const Ref<IInterface>& container : containers)
      ok = WritePluginObjectWithGUIDString(stream, container) && ok;
    chunk.Close();
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

// The same layout as SaveToZirpStream with no containers, so TMetaData::LoadFromZirpStream reads
// it as empty.
bool TMetaData::SaveEmptyToZirpStream(IZirpStream& stream) {
  try {
    TWriteSubChunkScope chunk(stream, 0);
    stream.WriteBoolean(false);
    stream.WriteInteger(0);
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMetaData::LoadFromZirpStream(IZirpStream& stream) {
  // The containers are dropped first, so even a damaged record leaves none behind.
  Clear();
  try {
    TReadSubChunkScope chunk(stream);
    // Without a file-reference owner nothing is read: the sub-chunk is passed over as a whole.
    if (!OwnerHasFileReferences()) return true;
    // When the stored flag is False, any containers written after it are skipped with the
    // sub-chunk.
    if (!stream.ReadBoolean()) return true;
    const std::int32_t count = stream.ReadInteger();
    if (count < 0) return false;
    for (std::int32_t i = 0; i < count; ++i) {
      // A count beyond what the sub-chunk holds is damage.
      if (stream.EndOfSubChunk()) return false;
      bool loaded = false;
      const Ref<IInterface> container = ReadPluginObjectWithGUIDString(stream, &loaded);
      // Kinds nobody registered, and containers whose data cannot be read, are left out.
      if (container && loaded && container.As<IMetaDataContainer>()) containers_->Add(container);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TDummyMetaData::ContainsData(bool) { return false; }

void TDummyMetaData::LoadFromOwnerFile(bool) {}

bool TDummyMetaData::SaveToZirpStream(IZirpStream& stream, bool) {
  try {
    TWriteSubChunkScope chunk(stream, 0);
    // Only the flag, with no count: TMetaData::LoadFromZirpStream stops after reading False, and
    // TDummyMetaData skips the whole sub-chunk either way.
    stream.WriteBoolean(false);
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TDummyMetaData::LoadFromZirpStream(IZirpStream& stream) {
  Clear();
  try {
    // The scope alone passes over whatever record is stored, including a full TMetaData one.
    TReadSubChunkScope skipped(stream);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TOwned<TMetaData> CopyMetaData(TMetaData& source, IInterface* owner, bool loadFirst) {
  const Ref<IMemoryStream> memory = GetService<IMemoryStream>();
  const Ref<IZirpStream> stream = GetService<IZirpStream>();
  stream->OpenIStream(memory, zmNoHeader);
  TOwned<TMetaData> copy = MakeOwned<TMetaData>();
  // When saving fails, the copy stays empty.
  if (!source.SaveToZirpStream(*stream, !loadFirst)) return copy;
  stream->Seek(0);
  // The owner is set only for the load, because TMetaData::LoadFromZirpStream reads nothing
  // without an IFileReferences owner.
  copy->SetOwner(Ref<IInterface>(owner));
  copy->LoadFromZirpStream(*stream);
  copy->SetOwner(Ref<IInterface>());
  return copy;
}

}  // namespace ost
