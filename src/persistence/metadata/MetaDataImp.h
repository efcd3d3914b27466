// File metadata: tags and tag lists, the base classes of metadata containers, and TMetaData, the
// metadata of one object (a picture or sound of a slide show) as a list of containers.
//
// Containers are made by the creators registered under IMetaDataCreator for the owner's file, on the
// first question, or come back from the owner's stored data. Reading is lazy: a container reads its
// file when first asked whether it has data, and a parse container builds its tag lists from the raw
// data it keeps only on the first lookup.
//
// Stored metadata (one sub-chunk with ID 0): Boolean "has data", Integer container count, then per
// container a plug-in record with its identity GUID as text followed by the container's own data.
// Containers of kinds nobody registered, and containers whose data cannot be read, are skipped.
//
// Threads: see MetaDataInt.h. TMetaData takes no lock of its own; its container list is the
// thread-safe interface list.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "framework/HasOwnerInt.h"
#include "framework/InterfaceImp.h"
#include "persistence/PluginStreaming.h"
#include "persistence/metadata/MetaDataInt.h"

namespace ost {

// Load states of a container.
enum : std::uint8_t {
  kMetaDataNotLoaded = 0,
  kMetaDataLoaded = 1,
  kMetaDataLoadFailed = 2,
};

class TMetaDataTag : public Implements<TInterfacedObject, IMetaDataTag> {
  OST_CLASS(TMetaDataTag, TInterfacedObject)

 public:
  TMetaDataTag() = default;
  TMetaDataTag(std::string name, std::string value) : Name(std::move(name)), Value(std::move(value)) {}

  std::string GetName() override { return Name; }
  void SetName(const std::string& value) override { Name = value; }
  std::string GetValue() override { return Value; }
  void SetValue(const std::string& value) override { Value = value; }
  std::string GetCaption() override { return Caption.empty() ? Name : Caption; }
  void SetCaption(const std::string& value) override { Caption = value; }

  std::string Name;
  std::string Value;
  std::string Caption;
};

// Stored form: one sub-chunk with ID 0 holding the name, the tag count and per tag its name and
// value (the caption is not stored). Loading appends the tags read.
class TMetaDataTagList : public Implements<TInterfaceList, IMetaDataTagList, IZirpStreamable> {
  OST_CLASS(TMetaDataTagList, TInterfaceList)

 public:
  TMetaDataTagList() = default;
  explicit TMetaDataTagList(std::string name) : name_(std::move(name)) {}

  std::string GetName() override;
  void SetName(const std::string& value) override;
  int AddTag(const std::string& name, const std::string& value) override;
  std::string GetTagValue(const std::string& tagName) override;
  bool SaveToZirpStream(IZirpStream& stream) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;

 private:
  std::string name_;
};

// The name a tag is looked up by: without blanks, lower-cased.
std::string MetaDataLookupName(const std::string& name);

// The base of every container kind. A kind implements SaveToZirpStream and LoadFromZirpStream and
// reads its file in LoadFromFile after calling the base (which stores the name and clears the lists).
class TMetaDataContainer
    : public Implements<TCreateableObject, IMetaDataState, IThreadSafeMetaDataContainer, IZirpStreamable, ISelf,
                        IMetaDataContainer> {
  OST_CLASS(TMetaDataContainer, TCreateableObject)

 public:
  TMetaDataContainer();

  // IMetaDataContainer
  Ref<IInterfaceList> GetTagLists() override;
  bool LoadFromFile(const std::string& fileName) override;
  bool HasData() override { return HasDataState(false); }
  bool IsLoaded() override;
  std::string GetTagValue(const std::string& listName, const std::string& tagName) override;
  std::string GetDisplayTagValue(const std::string& listName, const std::string& tagName) override;
  // IZirpStreamable and IMetaDataContainer share these two.
  bool SaveToZirpStream(IZirpStream& stream) override = 0;
  bool LoadFromZirpStream(IZirpStream& stream) override = 0;
  // IMetaDataState
  bool HasDataState(bool noLoad) override;
  // IThreadSafeMetaDataContainer
  void Lock() override { section_.lock(); }
  void Unlock() override { section_.unlock(); }
  // ISelf
  TObject* GetSelf() override { return this; }

  std::uint8_t GetLoadState();
  void SetLoadState(std::uint8_t state);
  std::string GetFileName();

 protected:
  // The critical section held for the scope (recursive, so nested calls of one thread pass).
  using TSectionLock = std::lock_guard<std::recursive_mutex>;
  TSectionLock LockSection() { return TSectionLock(section_); }

  // The value lookup in the lists as they are, without loading or parsing.
  std::string FindTagValue(const std::string& listName, const std::string& tagName);
  // Reads the file when the container was never loaded; the state follows from the answer.
  void EnsureLoaded();
  // Writes the load state byte, then (state 1 only) one sub-chunk with ID 0 filled by WriteData.
  template <class Writer>
  bool SaveStateAndData(IZirpStream& stream, Writer&& writeData);
  // Reads what SaveStateAndData wrote; ReadData reads inside the sub-chunk and answers whether the
  // data could be read. False for a state outside 0..2 or data that cannot be read.
  template <class Reader>
  bool LoadStateAndData(IZirpStream& stream, Reader&& readData);

  Ref<IInterfaceList> tagLists_;
  std::uint8_t loadState_ = kMetaDataNotLoaded;
  std::string fileName_;

 private:
  std::recursive_mutex section_;
};

// Containers that keep their raw data and build the tag lists from it on the first lookup.
class TParseMetaDataContainer : public TMetaDataContainer {
  OST_CLASS(TParseMetaDataContainer, TMetaDataContainer)

 public:
  Ref<IInterfaceList> GetTagLists() override;
  std::string GetTagValue(const std::string& listName, const std::string& tagName) override;
  std::string GetDisplayTagValue(const std::string& listName, const std::string& tagName) override;

  // True when the lists hold something, or when nothing was loaded that could be parsed.
  virtual bool IsParsed();
  // Builds the tag lists from the raw data.
  virtual void Parse() = 0;

 protected:
  void EnsureParsed();
};

// The metadata of one owner object. The owner is held without a reference (it owns this object);
// it must answer IFileReferences for anything to be read from its file or from stored data.
class TMetaData : public Implements<TSwitchableReference, IHasOwner, IMetaDataLookup, IMetaData> {
  OST_CLASS(TMetaData, TSwitchableReference)

 public:
  TMetaData();
  explicit TMetaData(IInterface* owner);

  // IHasOwner
  Ref<IInterface> GetOwner() override { return Ref<IInterface>(owner_); }
  void SetOwner(const Ref<IInterface>& owner) override { owner_ = owner.get(); }
  // IMetaData
  Ref<IInterfaceList> GetAllTags() override;
  void LoadFromOwnerFile(bool force) override;
  bool HasData() override { return ContainsData(false); }
  std::string GetTagValue(const std::string& listName, const std::string& tagName) override;
  std::string GetDisplayTagValue(const std::string& listName, const std::string& tagName) override;
  void Clear() override;
  // IMetaDataLookup
  bool FindContainer(const TGUID& iid, void** obj) override;
  using IMetaDataLookup::FindContainer;

  // True when a container reports data; unless NoLoad, the containers are made first when needed.
  virtual bool ContainsData(bool noLoad);
  // The stored form (see the top of this file); False when writing failed.
  virtual bool SaveToZirpStream(IZirpStream& stream, bool noLoad);
  // The stored form of a metadata without containers.
  static bool SaveEmptyToZirpStream(IZirpStream& stream);
  // Whether the containers came from the owner's file on demand (a question answered through
  // LoadFromOwnerFile without Force), rather than from a load the owner asked for or a stored record.
  bool LoadedOnDemand() const { return onDemand_.load(); }
  // Replaces the containers by the stored ones; False when the stored data could not be read. The
  // stream is left behind the stored sub-chunk in every case its container can be left.
  virtual bool LoadFromZirpStream(IZirpStream& stream);

  // The containers, in order (IMetaDataContainer entries).
  Ref<IInterfaceList> GetContainers() { return containers_; }
  // The owner's file name; '' when the owner has none or no IFileReferences.
  std::string OwnerFileName();
  bool OwnerHasFileReferences();

 protected:
  Ref<IInterfaceList> containers_;

 private:
  IInterface* owner_ = nullptr;
  // The containers came from the owner's file on demand (LoadFromOwnerFile without Force); a load may
  // run on a worker (a picture loading) while the main thread saves the owner.
  std::atomic<bool> onDemand_{false};
};

// Metadata that never has any: it reads nothing, stores an empty record and skips one on loading.
class TDummyMetaData : public TMetaData {
  OST_CLASS(TDummyMetaData, TMetaData)

 public:
  using TMetaData::TMetaData;
  bool ContainsData(bool noLoad) override;
  void LoadFromOwnerFile(bool force) override;
  bool SaveToZirpStream(IZirpStream& stream, bool noLoad) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;
};

// A new metadata object filled from Source's stored form through a header-less chunked stream in
// memory; Source saves with NoLoad = not LoadFirst, and Owner is the copy's owner while it loads.
// The copy has no owner afterwards. Needs IMemoryStream and IZirpStream in the interface factory.
TOwned<TMetaData> CopyMetaData(TMetaData& source, IInterface* owner, bool loadFirst);

// The base of the metadata creators: a creator answers its kind's identity GUID and makes new
// instances of its own class, so that it can be registered on demand as its own creator.
class TMetaDataCreator : public Implements<TInterfaceImp, IInterfaceIdent, IMetaDataCreator, ICreator> {
  OST_CLASS(TMetaDataCreator, TInterfaceImp)

 public:
  // A new instance of the object's class.
  Ref<IInterface> CreateInstance() override;
  // Makes a container with CreateContainer, loads it from the file and appends it.
  void AddContainers(const std::string& fileName, const Ref<IInterfaceList>& containers) override;
};

// Registers a container kind in the plug-in factory under IInterfaceIdent: an identity answering
// Guid with a creator of ContainerClass, through which stored containers are made again.
void RegisterMetaDataContainerKind(const TGUID& guid, TClass containerClass, HMODULE module = HInstance());
// Registers Creator on demand under IMetaDataCreator; each lookup gets a new creator from it.
void RegisterMetaDataCreator(const Ref<ICreator>& creator, HMODULE module = HInstance());

// ---- template members

template <class Writer>
bool TMetaDataContainer::SaveStateAndData(IZirpStream& stream, Writer&& writeData) {
  const TSectionLock lock = LockSection();
  try {
    stream.WriteByte(loadState_);
    if (loadState_ != kMetaDataLoaded) return true;
    TWriteSubChunkScope data(stream, 0);
    writeData();
    data.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

template <class Reader>
bool TMetaDataContainer::LoadStateAndData(IZirpStream& stream, Reader&& readData) {
  const TSectionLock lock = LockSection();
  try {
    const std::uint8_t state = stream.ReadByte();
    if (state > kMetaDataLoadFailed) return false;
    tagLists_->Clear();
    loadState_ = state;
    if (state != kMetaDataLoaded) return true;
    TReadSubChunkScope data(stream);
    return readData();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace ost
