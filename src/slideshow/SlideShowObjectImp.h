// TSlideShowObject: the base of every object of a slide-show document. It gives the object its
// identity (a GUID the lists keep unique within the document), its place in the tree (owning list,
// index, track), the Enabled flag, change notification towards the document, file metadata,
// dependencies on other objects, and its own record in the document stream.
//
// Object record (chunk 1025): the class name (string), the property header (sub-chunk: int32 data
// version, GetStreamVersion), the base data (sub-chunk: the metadata block, Enabled byte, int32
// track, 16 GUID bytes), then the sub-chunks each subclass appends. Documents below version 1024
// store the old layout: the class name, from 776 on the metadata block, above 776 a sub-chunk with
// the GUID, then the Enabled byte, without a property header and without a track.
//
// Threads: an object belongs to the thread that owns its document (the main thread). Only its
// counting, GetItemGUID and the dependency lists (read by the initialization workers while the
// main thread leaves the tree alone) may be used from other threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/GUIDListInt.h"
#include "framework/HasOwnerInt.h"
#include "framework/Plugins.h"
#include "framework/TreeInt.h"
#include "imaging/Bitmap32Int.h"
#include "imaging/effects/BitmapFXInt.h"
#include "persistence/FileAccessInt.h"
#include "persistence/PropertyImp.h"
#include "persistence/PropertyInt.h"
#include "persistence/metadata/MetaDataImp.h"
#include "platform/Method.h"
#include "slideshow/PathInt.h"
#include "slideshow/SlideShowInt.h"
#include "slideshow/SlideShowObjectInt.h"
#include "slideshow/UndoList.h"

namespace ost {

class TSlideShowObject;

// Object records and list heads in the document stream.
enum : std::int32_t {
  kObjectChunkID = 1025,
  kObjectListChunkID = 1026,
};
// The format type and version the object tree writes.
inline constexpr std::int32_t kSlideShowFormat = 1281;
inline constexpr std::int32_t kSlideShowVersion = 1281;
// Versions of the old object layout: metadata from 776 on, a GUID above 776; the current layout
// (property header, base data sub-chunk) from 1024 on.
inline constexpr std::int32_t kVersionOldWithMetaData = 776;
inline constexpr std::int32_t kVersionCurrentLayout = 1024;

// A class that adds an interface extending ISlideShowObject answers that interface's copies of the
// ISlideShowObject operations with the object's own.
#define OST_SLIDESHOW_OBJECT_OPERATIONS                                                             \
  TSlideShowObject* GetObject() override { return this; }                                         \
  TSlideShowBase* GetSlideShow() override { return ::ost::TSlideShowObject::GetSlideShow(); }     \
  std::string GetName() override { return ::ost::TSlideShowObject::GetName(); }                   \
  std::string GetHint() override { return ::ost::TSlideShowObject::GetHint(); }

using TSlideShowObjectChangeEvent =
    TMethod<void(TSlideShowObject* sender, std::int32_t changeTag, std::uint16_t kind, TObject* changedBy)>;

// Limits for ScaleDuration, owned by its object.
class TDurationScalingInfo : public TObject {
  OST_CLASS(TDurationScalingInfo, TObject)

 public:
  TDurationScalingInfo() = default;
  explicit TDurationScalingInfo(TSlideShowObject* owner) : Owner(owner) {}

  // The values of Source (not its owner).
  virtual void Assign(const TDurationScalingInfo& source);
  // A new info of the same class with the same values and owner.
  TOwned<TDurationScalingInfo> Clone() const;

  TSlideShowObject* Owner = nullptr;
  std::int32_t MinDuration = -1;  // ms; -1 no minimum
  std::int32_t MaxDuration = -1;  // ms; -1 no maximum
  bool ScaleTransparency = false;
  bool ScaleMotion = false;
  bool ScalePanZoom = false;
  bool UsePrevious = false;
};

class TSlideShowObject
    : public Implements<TInterfacedPlugin, ISlideShowObject, ITrack, IItemEnabled, IItemGUID, IAttributes,
                        IObjectKind, IHasDependencies, ITreeItem, ILockedMetaDataLookup, IMetaDataLookup,
                        ISearchFolders, IFileSearchPaths, IPlaybackInit, IShowAction, IPropertyInfo,
                        IPropertySupport, IPropertyChangeListener> {
  OST_CLASS(TSlideShowObject, TInterfacedPlugin)

 public:
  TSlideShowObject();
  ~TSlideShowObject() override;
  void BeforeDestruction() override;
  // The listed interfaces, then ISlideShowUndo through the undo facade and IMetaData through the
  // object's metadata.
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;

  // ---- interfaces
  TSlideShowObject* GetObject() override { return this; }
  TSlideShowBase* GetSlideShow() override;
  // The class caption; "ohne Namen" when it is empty.
  std::string GetName() override;
  std::string GetHint() override { return GetName(); }
  std::int32_t GetTrack() override { return track_; }
  // Stores without notification; a new track gives the object other predecessors, so the cached
  // start times from it on in its list are cleared.
  void SetTrack(std::int32_t value) override;
  // A change stores the value and notifies kind 18.
  void SetEnabled(bool value) override;
  bool GetEnabled() override { return enabled_; }
  void SetItemGUID(const TGUID& guid) override { guid_ = guid; }
  TGUID GetItemGUID() override { return guid_; }
  std::uint8_t GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                            std::int32_t& valueType) override;
  // Bit 0 in the base; subclasses add bits.
  std::uint32_t GetCapabilities() override { return 1; }
  std::int32_t GetObjectKind() override { return kObjectKindOther; }
  Ref<IInterfaceList> GetDependencies() override { return dependencies_; }
  Ref<IInterfaceList> GetDependenciesSupporting(const TGUID& iid) override;
  Ref<IInterfaceList> GetReverseDependencies() override { return reverseDependencies_; }
  // The owning list; SetOwner takes a TSlideShowObjectList behind the interface, else detaches.
  Ref<IInterface> GetOwner() override;
  void SetOwner(const Ref<IInterface>& owner) override;
  bool FindLockedMetaDataContainer(const TGUID& iid, Ref<IInterface>& container,
                                   Ref<IMetaDataContainerLock>& lock) override;
  bool FindContainer(const TGUID& iid, void** obj) override;
  // As a tree item: the child list of a collection (made on the first GetChildren); other objects
  // have none.
  Ref<ITreeItemList> GetChildren() override;
  // Empties a collection's child list (its objects are freed).
  void FreeChildren() override;
  Ref<ITreeItemList> GetChildList() override;
  TObject* GetSelf() override { return this; }
  // The child list exists and is not empty.
  bool HasChildren() override;

  // ---- virtual operations
  // Copies the owning list, Enabled, Track and a clone of the duration-scaling info; never the GUID.
  virtual void AssignSettings(TSlideShowObject* source);
  virtual std::int32_t GetDuration() { return 0; }
  virtual void SetDuration(std::int32_t) {}
  TDurationScalingInfo* GetDurationScalingInfo() const { return durationScaling_.get(); }
  // Owns Info; the current one is freed unless it is Info.
  virtual void SetDurationScalingInfo(TOwned<TDurationScalingInfo> info);
  virtual void SetOwnerList(TSlideShowObjectList* list) { ownerList_ = list; }
  virtual std::uint16_t GetChangeKinds(const std::vector<std::int32_t>& propertyIDs);
  // The property pages the object serves, in order, without duplicates; the first two are served by
  // the base property object; the registered plug-in tasks anchored after the default edit page
  // follow the object's own pages.
  Ref<IGUIDList> GetSupportedProperties() override;
  // What the object tells about one of its pages; nothing in the base.
  virtual bool GetPropertyInfo(const TGUID&, std::int32_t, TPropertyInfoRecord&) { return false; }
  // IPropertyInfo: GetPropertyInfo with the TPropertyInfoRecord Info points to; False without one.
  bool GetInfo(const TGUID& page, std::uint8_t kind, void* info) override;
  bool SupportsProperty(const TGUID& pageGUID) override;
  // Makes List when nil; for the base property pages appends an item for the base property object.
  void AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) override;
  // A property object of the object changed: the change kinds of its ids, sent as Sender's change.
  void PropertyChanged(TObject* sender, const std::vector<std::int32_t>& propertyIDs) override;
  void PropertyChangedIntf(const Ref<IInterface>& sender, const std::vector<std::int32_t>& propertyIDs) override;
  // IPlaybackInit: an empty hook the player calls on every object when a run starts.
  void InitPlayback() override {}
  virtual void PreparePlayback() {}
  // AssignSettings, then AssignMetaData.
  virtual void AssignObject(TSlideShowObject* source);
  // AssignObject; between collections the child list follows the source's.
  virtual void AssignObjectWithChildren(TSlideShowObject* source);
  // A new object of the same class (its own GUID) with the settings copied; the caller owns it.
  virtual TSlideShowObject* Clone();
  virtual TSlideShowObject* CloneWithChildren();
  virtual std::int32_t GetMediaKind() { return kMediaNone; }
  // Bit 0 picture, bit 1 sound; none in the base.
  virtual std::uint32_t GetSupportedMediaKinds() { return 0; }
  // File extensions the class takes (".jpg"); none in the base.
  virtual std::vector<std::string> GetSupportedExtensions() { return {}; }
  // Compared without regard to case.
  virtual bool SupportsExtension(const std::string& ext);
  virtual std::string GetFileFilter() { return {}; }
  virtual std::string GetCategory() { return "Standard"; }
  virtual std::int32_t GetTypeIndex() { return 0; }
  std::string GetShowActionCaption() override { return "Objekt anzeigen"; }
  // The class name followed by "Glyph".
  virtual std::string GetGlyphName() { return ClassName() + "Glyph"; }
  // The bitmap the image-list service holds under GetGlyphName; nil when there is none.
  virtual Ref<IBitmap32> GetGlyph();
  Ref<IBitmap32> GetIcon() { return GetGlyph(); }
  // Writes the base data sub-chunk; subclasses call it first and append their own.
  virtual bool WriteToStream(IZirpStream& stream);
  virtual bool ReadFromOldStream(IZirpStream& stream);
  virtual bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header);
  virtual std::int32_t GetStreamVersion() { return 0; }
  // The indexes from the root list down to the object.
  virtual Ref<IPath> Path();
  // The path as 1-based indexes joined with "." ("3.2").
  virtual std::string GetPathText();
  virtual std::int32_t GetLevel();
  virtual bool HasOwnDuration() { return false; }
  virtual bool IsDescendantOf(TSlideShowObject* obj);
  virtual TSlideShowObject* GetPreviousSibling();
  virtual TSlideShowObject* GetNextSibling();
  // Runs before OnChange.
  virtual void DoChange(std::uint16_t, TObject*) {}
  virtual TDurationScalingInfo* CreateDurationScalingInfo();
  virtual void ScaleDuration(double factor);
  virtual void ClearMetaData();
  // The metadata become a copy of Source's.
  virtual void AssignMetaData(TSlideShowObject* source);
  virtual bool ContainsGUID(const TGUID& guid);
  virtual bool IsGUIDUsed(const TGUID& guid);
  // Own GUID, then the subtree's; List is created when nil.
  virtual void CollectGUIDs(Ref<IGUIDList>& list);
  virtual void CollectAllGUIDs(Ref<IGUIDList>& list);
  // Every descendant (children and composite parts, recursively), in pre-order.
  virtual void CollectChildObjects(std::vector<TSlideShowObject*>& list);
  // With Undo and a document: a move step of its own chained to the step before (the old track as
  // the move source), else the track is simply set.
  virtual void ChangeTrack(std::int32_t value, bool undo);
  // Inside a chapter: a track no earlier sibling shares (the siblings from here on move one track
  // down), and with ShiftFollowers none of the later ones either. Undo and OwnGroup: one move step
  // around it all.
  virtual void MoveToOwnTrack(bool shiftFollowers, bool undo, bool ownGroup);
  virtual void MoveTrackUp(bool all);
  virtual std::int32_t CountObjectsOnTrack();
  bool IsTrackShared() { return IsTrackSharedExcept(nullptr); }
  virtual bool IsTrackSharedExcept(const std::vector<TSlideShowObject*>* except);
  virtual bool HasPredecessorOnTrack();
  virtual bool HasSuccessorOnTrack();

  // Hooks of the animated subclasses: the time of the last key of the object's animation paths
  // (0 without paths), and the scaling of their key times by Factor as the info asks.
  virtual std::int32_t GetAnimationEndTime() { return 0; }
  virtual void ScaleAnimationTimes(float, const TDurationScalingInfo&) {}

  // ---- non-virtual
  // The one way an object reports a change: DoChange, then OnChange when assigned.
  void NotifyChanged(std::uint16_t kind, TObject* changedBy);
  TSlideShowObjectList* OwnerList() const { return ownerList_; }
  std::int32_t Index() const { return index_; }
  void SetIndex(std::int32_t value) { index_ = value; }
  // The object that owns the owning list; nullptr at top level.
  TSlideShowObject* GetParentObject() const;
  // Clears the cached start times that depend on this object's timing: its own and those of the
  // objects after it in its list, and the same for each collection above it (whose duration may
  // follow its children).
  void InvalidateStartTimesFromHere();
  // The child list when the object is a collection that has one.
  TSlideShowObjectList* GetChildObjectList();
  std::int32_t GetLastChildTrack();
  std::int32_t GetChangeTag() const { return changeTag_; }
  void SetChangeTag(std::int32_t value) { changeTag_ = value; }
  TMetaData* MetaData() const { return metaData_.get(); }
  // The property object for Enabled, duration and stay visible, made on the first request; it
  // lives inside this object and is released before the object goes.
  Ref<IProperty> GetBaseProperty();
  // Through the document when attached, else the program folder (names starting with "?" stay as
  // they are, an empty name empty). False when not found.
  bool FindFile(const std::string& name, std::string& fullName);
  // The document's folders when attached, else the program folder alone.
  Ref<IStringList> GetSearchFolders() override;
  // The same folders for the file openers: every relative name the object loads (its pictures,
  // particles, sounds) is looked for there.
  Ref<IStringList> GetSearchPaths() override { return GetSearchFolders(); }

  void AddDependency(const Ref<IDependency>& dependency);
  void AddDependencyOn(TSlideShowObject* obj);
  void RemoveDependencyOn(TSlideShowObject* obj);
  Ref<IDependency> FindDependencyOn(TSlideShowObject* obj);
  Ref<IDependency> FindReverseDependencyOn(TSlideShowObject* obj);
  // The object of the first dependency whose object inherits from Cls; nullptr when none.
  TSlideShowObject* FindDependencyByClass(TClass cls);
  // A new list of the dependencies whose object inherits from Cls, in their order.
  Ref<IInterfaceList> GetDependenciesByClass(TClass cls);

  // The property wrappers the object keeps for its pages (wrappers over the settings of its parts):
  // appended to the wrapper list, which holds them until the object goes; answers Wrapper.
  Ref<IInterface> AddPropertyWrapper(const Ref<IInterface>& wrapper);
  Ref<IInterfaceList> GetPropertyWrappers() const { return propertyWrappers_; }

  // Chunk 1025: class name, property header, data. False on any error.
  bool WriteObjectChunk(IZirpStream& stream);
  bool WriteWithHeader(IZirpStream& stream);
  // The record's data after the class name, in the layout of the stream's version; then kind 1.
  bool ReadObjectData(IZirpStream& stream);

  TSlideShowObjectChangeEvent OnChange;

 private:
  TSlideShowObjectList* ownerList_ = nullptr;
  bool enabled_ = true;
  std::int32_t index_ = 0;
  TOwned<TDurationScalingInfo> durationScaling_;
  TOwned<TMetaData> metaData_;
  TGUID guid_;
  std::int32_t track_ = 0;
  Ref<IInterfaceList> dependencies_;
  Ref<IInterfaceList> reverseDependencies_;
  std::int32_t changeTag_ = 0;
  Ref<IProperty> baseProperty_;
  Ref<IInterfaceList> propertyWrappers_;
  TISlideShowUndo undo_{this};
};

// A snapshot object without state of its own; its path is empty.
class TDummySSO : public TSlideShowObject {
  OST_CLASS(TDummySSO, TSlideShowObject)

 public:
  Ref<IPath> Path() override;
};

// The registry of slide-show object classes by name.
TPlugins& SlideShowObjectClasses();
void RegisterSlideShowObjectClass(TClass cls);
void UnregisterSlideShowObjectClass(TClass cls);
// A slide-show object class by name: the registered object classes first, then the platform's class
// registry; nullptr when neither knows it as a TSlideShowObject class.
TClass FindSlideShowObjectClass(std::string_view name);

// Why an object record could not be read.
inline constexpr const char* SUnknownObjectClass = "unbekannte Objektklasse \"%s\"";
inline constexpr const char* SObjectNotConverted = "das Objekt der Klasse \"%s\" kann nicht umgewandelt werden";
inline constexpr const char* SObjectDataNotRead = "die Daten des Objekts der Klasse \"%s\" können nicht gelesen werden";

// Reads the class name and makes the object of that class, which reads its data; a registered
// stream converter that accepts the class name reads the record instead (StreamConverter.h). nullptr
// for an unknown class or a record that could not be read; Known tells the two apart and Error, when
// given, receives why (the class that is not known, or what could not be read). The caller owns the
// object.
TSlideShowObject* ReadObjectFromStream(IZirpStream& stream, bool* known = nullptr, std::string* error = nullptr);

// Frees an object that no list holds (made by Clone or read from a stream).
void FreeSlideShowObject(TSlideShowObject* obj) noexcept;

}  // namespace ost
