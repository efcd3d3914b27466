// TSlideShow: the slide-show document. It holds the root list of the object tree, the document's
// property sets (show settings, background music, document information, watermarks), the file name,
// the modified state and the list of recorded object changes that views update from. Loading and
// saving use the chunked stream; the layout is described in SlideShowFile.h.
//
// Property sets whose classes this program does not have are TKeptPropertySet objects: they answer
// with the stored class name and write back the bytes they read unchanged, so a document loses
// nothing on a round trip.
//
// The document answers ITree (the root list as ITreeItemList), IUsedFiles, and, through a face that
// lives inside it, IShowDocument, IFileReferences (its own file), IDocumentFileName and
// IDocumentModified; asked for ISlideShowProperties it answers with its show settings. Its owner frees
// it (hold it in a TOwned) unless GetInterfaceRef hands it to reference counting.
//
// Threads: a document is used from one thread at a time (the main thread); the initialization
// workers read objects but do not change the tree.
#pragma once

#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/FileReferencesInt.h"
#include "framework/TreeInt.h"
#include "imaging/effects/BitmapFXInt.h"
#include "persistence/PropertiesList.h"
#include "persistence/PropertyInt.h"
#include "persistence/metadata/ExtraData.h"
#include "platform/Method.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShowInfoProperties.h"
#include "slideshow/SlideShowObjectListImp.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/Watermark.h"
#include "slideshow/UndoList.h"

namespace ost {

class TZirpStream;

// The four texts of the document information.
class IDocumentMetaData : public IInterface {
  OST_INTERFACE(IInterface, "{E458FAB2-B6A7-4082-A3DB-58E8FEACFB3A}")
  virtual std::string GetAuthor() = 0;
  virtual std::string GetTitle() = 0;
  virtual std::string GetDescription() = 0;
  virtual std::string GetCopyright() = 0;
  virtual void SetAuthor(const std::string& value) = 0;
  virtual void SetTitle(const std::string& value) = 0;
  virtual void SetDescription(const std::string& value) = 0;
  virtual void SetCopyright(const std::string& value) = 0;
};

// A property set kept as the bytes it was stored with, under the class name it was stored with.
// Without stored bytes it writes nothing after its class name.
class TKeptPropertySet : public TProperties {
  OST_CLASS(TKeptPropertySet, TProperties)

 public:
  TKeptPropertySet() = default;
  explicit TKeptPropertySet(std::string storedClassName) : StoredClassName(std::move(storedClassName)) {}

  bool SaveToZirpStream(TZirpStream& stream) override;
  // Takes every byte up to the end of the stream (the document hands over the set's chunk only).
  bool LoadFromZirpStream(TZirpStream& stream) override;
  void Assign(TPersistent* source) override;

  std::string StoredClassName;
  std::vector<std::uint8_t> Bytes;
};

// What a plug-in that adds a property set to every document answers: the class of the set and the
// category caption it is listed under. Every class of the program's plug-in class registry whose
// instance answers it gives each new document one such set, keyed by the plug-in class.
class IShowPropertySetPlugin : public IInterface {
  OST_INTERFACE(IInterface, "{82715B8F-3BE1-4E73-A42E-0000000001F0}")
  virtual TClass GetPropertiesClass() = 0;
  virtual std::string GetCategory() = 0;
};

// The class names the music and watermark sets are stored under.
// Why a save failed when the document itself could not be written out.
inline constexpr const char* SDocumentNotWritten = "Das Dokument konnte nicht vollständig geschrieben werden.";
inline constexpr const char* kMusicPropertiesClassName = "TMusicProperties";
inline constexpr const char* kWatermarkPropertiesClassName = "TWatermarkProperties";

// A link between objects: an integer key (-1 when made) and an integer value (0).
struct TSlideShowObjectLink {
  std::int32_t Key = -1;
  std::int32_t Value = 0;
};

// The document's object links: made empty with the document, neither filled nor stored by it.
class TSlideShowObjectLinkList {
 public:
  explicit TSlideShowObjectLinkList(TObject* show) : show_(show) {}
  TObject* Show() const { return show_; }
  TSlideShowObjectLink& Add() { return links_.emplace_back(); }
  TSlideShowObjectLink& Insert(int index) {
    return *links_.insert(links_.begin() + std::clamp(index, 0, GetCount()), TSlideShowObjectLink{});
  }
  int GetCount() const { return static_cast<int>(links_.size()); }
  TSlideShowObjectLink& Item(int index) { return links_.at(static_cast<std::size_t>(index)); }
  TSlideShowObjectLink* First() { return links_.empty() ? nullptr : &links_.front(); }
  TSlideShowObjectLink* Last() { return links_.empty() ? nullptr : &links_.back(); }
  void Remove(int index) {
    if (index >= 0 && index < GetCount()) links_.erase(links_.begin() + index);
  }
  void Clear() { links_.clear(); }
  // New links with the same keys and values.
  void Assign(const TSlideShowObjectLinkList& other) { links_ = other.links_; }
  // Orders links by key.
  static std::int32_t Compare(const TSlideShowObjectLink& a, const TSlideShowObjectLink& b) { return a.Key - b.Key; }

 private:
  TObject* show_;
  std::vector<TSlideShowObjectLink> links_;
};

// One recorded change.
struct TUpdateItem {
  TSlideShowObject* Object = nullptr;
  std::uint8_t Flag = 0;
  TObject* ChangedBy = nullptr;
  std::int32_t ChangeTag = 0;
  std::uint16_t Kind = 0;
  Ref<IPath> Path;
};

// The recorded changes. The records point at objects that may leave the tree after the change, so the
// list itself never touches them: the document resets the change tags of the live ones.
class TUpdateList {
 public:
  TUpdateList() = default;
  TUpdateList(const TUpdateList&) = delete;
  TUpdateList& operator=(const TUpdateList&) = delete;

  void Add(TObject* changedBy, TSlideShowObject* obj, const Ref<IPath>& path, std::uint16_t kind, std::uint8_t flag,
           std::int32_t changeTag);
  void Assign(const TUpdateList& other);
  void Clear() { items_.clear(); }
  int GetCount() const { return static_cast<int>(items_.size()); }
  const TUpdateItem& Item(int index) const { return items_[static_cast<std::size_t>(index)]; }

 private:
  std::vector<TUpdateItem> items_;
};

// What the writing program puts into the application-information chunk of every document it saves.
struct TDocumentWriterInfo {
  std::string Version;
  std::string ProductName;
  std::string InternalName;
};
// The process-wide writer information; empty texts until the program sets it at start-up.
TDocumentWriterInfo& DocumentWriterInfo();

// Result flags of reading a document.
enum : std::uint32_t {
  kShowReadDocument = 1,      // a document of version 768 or later was read
  kShowReadTooOld = 2,        // a document older than 768: nothing was read
  kShowReadNewer = 4,         // a version above the one written, read as that one
  kShowReadMarker = 8,        // the marker chunk was present
  kShowReadFailedObject = 16, // an object record could not be read (unknown class or damage)
};

using TExtraDataEvent = TMethod<void(TObject* sender, TZirpStream& stream)>;

class TSlideShow;

// The host's face of a document: lives inside it and counts through it. Its file references are the
// document's own file; renaming files of the tree is IUsedFiles' business, so ReplaceFileName here
// leaves everything as it is. Its document information is the document's information set.
class TShowDocumentFace : public Implements<TAggregatedObject, IShowDocument, IFileReferences, IDocumentFileName,
                                            IDocumentModified, IDocumentMetaData> {
  OST_CLASS(TShowDocumentFace, TAggregatedObject)

 public:
  explicit TShowDocumentFace(TSlideShow* show);

  bool SaveToFile(const std::string& fileName) override;
  void NotifyDocument() override {}
  void RemoveDisabledObjects() override;
  std::int32_t GetDefaultDuration() override;
  void SetDefaultDuration(std::int32_t value) override;
  bool GetModified() override;
  void SetModified(bool value) override;
  std::string GetFileName() override;
  void SetFileName(const std::string& fileName) override;
  TSlideShowObject* CreateDataContainerObject() override;
  std::int32_t GetDuration() override;
  std::int32_t GetObjectStartTime(TSlideShowObject* obj) override;

  Ref<IStringList> GetFileNames() override;
  void ReplaceFileName(const std::string&, const std::string&) override {}
  Ref<IStringList> GetStoredFileNames() override { return GetFileNames(); }
  std::string GetStoredFileName() override { return GetFileName(); }
  void AddFileName(const std::string&) override {}
  std::int32_t GetFileCount() override { return 1; }
  Ref<IStringList> GetAllFileNames() override { return GetFileNames(); }

  std::string GetAuthor() override;
  std::string GetTitle() override;
  std::string GetDescription() override;
  std::string GetCopyright() override;
  void SetAuthor(const std::string& value) override;
  void SetTitle(const std::string& value) override;
  void SetDescription(const std::string& value) override;
  void SetCopyright(const std::string& value) override;

 private:
  TSlideShow* show_;
};

class TSlideShow
    : public Implements<TSlideShowBase, ITree, IUsedFiles, ISearchFolders, IFileSearchPaths, ICloneable, IHasOwner> {
  OST_CLASS(TSlideShow, TSlideShowBase)

 public:
  TSlideShow();
  ~TSlideShow() override;

  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  // Switches reference counting on: from now on the document lives as long as its references.
  Ref<IInterface> GetInterfaceRef() { return EnableRefCounting(); }

  // ---- ITree
  Ref<ITreeItemList> GetItems() override;
  TObject* GetSelf() override { return this; }
  // A new non-owning list (a selection: its objects stay where they are), counted.
  Ref<ITreeItemList> CreateItemList() override;

  // ---- what the tree asks
  TSlideShowObjectList* GetRootList() override { return items_.get(); }
  // Marks the document modified; outside BeginUpdate..EndUpdate records the change and fires OnChange.
  void ObjectChanged(TSlideShowObject* sender, std::int32_t changeTag, std::uint16_t kind, TObject* changedBy) override;
  bool GetEnsureUniqueGUIDs() override { return ensureUniqueGUIDs_; }
  void SetEnsureUniqueGUIDs(bool value) { ensureUniqueGUIDs_ = value; }
  Ref<ISlideShowProperties> GetSlideShowProperties() override;
  // Resolves Name in the folder of the document file, then in the program folder; names starting with
  // "?" are answered unchanged, an empty name stays empty.
  bool FindFile(const std::string& name, std::string& fullName) override;
  // The folder of the document file (when it has one), then the program folder.
  Ref<IStringList> GetSearchFolders() override;
  // The same folders for the file openers.
  Ref<IStringList> GetSearchPaths() override { return GetSearchFolders(); }
  // ---- ICloneable: a counted copy of the document (Clone).
  Ref<IInterface> Clone() override;
  // ---- IHasOwner: the document's owner (a project, for instance), held counted until the document
  // goes or another owner is set.
  Ref<IInterface> GetOwner() override { return owner_; }
  void SetOwner(const Ref<IInterface>& owner) override { owner_ = owner; }

  // ---- the document
  TSlideShowObjectList* Items() const { return items_.get(); }
  TPropertiesList* PropertyList() const { return propertyList_.get(); }
  TSlideShowProperties* ShowProperties() const { return showProperties_; }
  TMusicProperties* MusicProperties() const { return musicProperties_; }
  TSlideShowInfoProperties* InfoProperties() const { return infoProperties_; }
  TWatermarkProperties* WatermarkProperties() const { return watermarkProperties_; }
  // The show's own player settings (look-ahead), kept in the property list and stored with the
  // document once it has them: nullptr when it has none, unless Create adds a set of defaults. A
  // stored set of this class is taken in when the document loads.
  TSlideShowPlayerProperties* PlayerProperties(bool create = false);
  // The class name a property set is stored under.
  static std::string StoredClassName(TProperties* properties);

  std::int32_t GetObjectCount();
  // The total duration of the root list, plus the music's end fade-out while the music is active.
  std::int32_t GetDuration();
  bool IsActive() const { return true; }
  bool ContainsGUID(const TGUID& guid);
  // Every object of the tree in pre-order.
  void CollectObjects(std::vector<TSlideShowObject*>& list);
  // In pre-order: the first holder of a GUID keeps it, every later holder gets a fresh one.
  void MakeGUIDsUnique();

  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
  }
  std::int32_t UpdateCount() const { return updateCount_; }
  // Clears the records; a record with Flag 0 resets its object's change tag when the object is still
  // in the tree (a record of an object that left the tree is dropped without touching it).
  void ClearUpdates();
  const TUpdateList& Updates() const { return updates_; }
  // Records one change of Kind with Flag for every object, in pre-order.
  void UpdateAllObjects(std::uint8_t flag, std::uint16_t kind);
  // Every object's index becomes its position in its list.
  void UpdateIndexes();
  TSlideShowUndoList* GetUndoList() override { return undoList_.get(); }
  // Records a change with Flag (whatever the update count).
  void AddUpdateRecord(TObject* changedBy, TSlideShowObject* obj, const Ref<IPath>& path, std::uint16_t kind,
                       std::uint8_t flag) override;
  // The links between objects (kept for editors; never stored).
  TSlideShowObjectLinkList& Links() { return links_; }

  TSlideShowObject* GetNextObject(TSlideShowObject* obj);
  TSlideShowObject* GetPreviousObject(TSlideShowObject* obj);
  // Removes (and frees) every disabled object together with its children.
  void RemoveDisabledObjects();
  // The object's start in the whole show, computed afresh; -1 when it is not playable.
  std::int32_t GetObjectStartTime(TSlideShowObject* obj);
  // A new data-container object; the caller owns it until it adds it to a list.
  TSlideShowObject* CreateDataContainerObject();
  // The files the document uses: its own file first, then each stored file name of the property sets
  // and objects that refer to files, once each.
  Ref<IStringList> GetUsedFiles() override;
  // Every property set and object of the tree that refers to Old is pointed at New; the document's
  // own name stays.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;

  // Copies file name, modified state, the property sets and (with new GUIDs) the objects.
  void Assign(TSlideShow* source);
  // A new document of the same class holding a copy of this one; the caller owns it.
  TSlideShow* CloneDocument();

  const std::string& GetFileName() const { return fileName_; }
  void SetFileName(const std::string& name);
  bool GetModified() const { return modified_; }
  // Fires OnModify, then, on a real change, stores Value and fires OnModifiedChange.
  void SetModified(bool value);
  // Stores the flag without events (the host's IShowDocument setter).
  void StoreModified(bool value) { modified_ = value; }
  void Modify() { SetModified(true); }
  // The document's files: one, its own.
  std::int32_t GetFileCount() const { return 1; }

  // The document information as an interface (a view on InfoProperties that lives as long as it is
  // referenced, and no longer than the document).
  Ref<IDocumentMetaData> GetDocumentMetaData();

  // ---- the file (SlideShowFile.cpp)
  // Writes the document's chunks into Stream. False at the first step that fails.
  bool WriteToStream(TZirpStream& stream);
  // A new chunked stream over Stream (format type and version 1281), written and completed.
  bool SaveToStream(TStream& stream);
  // Writes a temporary file beside Name and puts it in Name's place only when everything was written.
  // FileName is not changed. False on any error; Error then says what went wrong.
  bool SaveToFile(const std::string& name);
  bool SaveToFile(const std::string& name, std::string& error);
  // The kShowRead... flags of reading Stream's chunks; 0 for a stream of another format type. A
  // document whose header counts no chunk or another size than the stream has, or whose object
  // list ends before its count, is damaged: the answer then lacks kShowReadDocument.
  std::uint32_t ReadFromStream(TZirpStream& stream);
  // Opens Stream as a chunked stream and reads it; 0 on any error.
  std::uint32_t LoadFromStream(TStream& stream);
  // LoadFromStream over the file; 0 when it cannot be opened. FileName is not changed.
  std::uint32_t LoadFromFile(const std::string& name);

  std::int32_t FormatVersion = kSlideShowVersion;
  // Why the last read or load did not read a whole document (the error's text); empty after a
  // whole one.
  std::string ReadError;
  // The first object record the last read dropped (its index in reading order and why); empty when
  // every record gave its object.
  std::string FailedObject;
  // Why a read that answered Flags gave less than the whole document: the read error, or the object
  // record it dropped; empty for a whole document with every object. The program and the tools take
  // only such a document: a list that lost a picture would show the wrong one on every later page.
  std::string WholeDocumentProblem(std::uint32_t flags) const;
  bool Has1028 = false;
  bool PreparedForPlaying = false;
  std::uint8_t PlayAttributes[2] = {0, 0};
  // Chunks of the extra-data area written back after the host's own; on reading, every chunk of the
  // area is kept here unless a host reads the area through OnLoadExtraData.
  TExtraData ExtraData;
  // Top-level chunks this program does not know, kept in their order and written back after the
  // extra-data area.
  TExtraData UnknownChunks;
  // Property-set chunks of classes the document does not hold (the whole chunk content, class name
  // first), written back after the document's own sets.
  TExtraData UnknownPropertySets;

  TNotifyEvent OnFileNameChange;
  TNotifyEvent OnModifiedChange;
  TNotifyEvent OnModify;
  TNotifyEvent OnChange;
  TExtraDataEvent OnSaveExtraData;
  TExtraDataEvent OnLoadExtraData;

 private:
  // One set for every plug-in class of the program's registry that answers IShowPropertySetPlugin.
  void AddPluginPropertySets();
  void ApplyUpgrades(std::int32_t version);
  void ReadPropertySet(TZirpStream& stream, std::int32_t contentSize);
  void ReadExtraDataArea(TZirpStream& stream, std::int32_t contentSize);

  TShowDocumentFace face_{this};
  TOwned<TPropertiesList> propertyList_;
  TSlideShowProperties* showProperties_ = nullptr;
  TMusicProperties* musicProperties_ = nullptr;
  TSlideShowInfoProperties* infoProperties_ = nullptr;
  TWatermarkProperties* watermarkProperties_ = nullptr;
  TOwned<TSlideShowObjectList> items_;
  std::string fileName_;
  bool modified_ = false;
  bool ensureUniqueGUIDs_ = false;
  std::int32_t updateCount_ = 0;
  TUpdateList updates_;
  TSlideShowObjectLinkList links_{this};
  std::unique_ptr<TSlideShowUndoList> undoList_ = std::make_unique<TSlideShowUndoList>(this);
  // The metadata view handed out; it forgets the document when the document goes.
  Ref<IDocumentMetaData> metaData_;
  TObject* metaDataView_ = nullptr;
  Ref<IInterface> owner_;
};

// A draw below Count (Count > 0): uniform over 0 to Count - 1.
using TRandomBelow = std::function<std::int32_t(std::int32_t count)>;

// Puts the objects of every list of the document into random order, child lists included: while
// entries of a list are left, one is drawn with Random (by default a uniform generator of the
// thread), moved to the front of its list and its own child list shuffled the same way. A draw
// outside the entries left is taken modulo their count.
void ShuffleSlideShow(TSlideShow* show, const TRandomBelow& random = {});

// Walks both documents in pre-order in step and gives each object of Dest the GUID of Source's
// object at the same place. False at the first difference in shape (the GUIDs copied so far stay).
bool CopyObjectGUIDs(TSlideShow* dest, TSlideShow* source);

}  // namespace ost
