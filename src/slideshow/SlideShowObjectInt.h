// The interfaces of the objects of a slide show: what every object answers (its identity, track,
// attributes, kind, dependencies), the container interfaces of collections, chapters and collages,
// the dependency entries between objects, and the lock that keeps a thread-safe metadata container
// locked while a caller reads it.
//
// Threads: the objects and their lists belong to the thread that owns the show (the main thread);
// only reference counting is safe from any thread. Exceptions, stated where they are declared:
// IMetaDataContainerLock (any thread; the lock is the container's own), IDependency and
// ISlideShowObjectDependency (read by the initialization workers while the main thread leaves the
// tree alone).
#pragma once

#include <cstdint>
#include <string>

#include "platform/Interface.h"
#include "platform/InterfaceList.h"

namespace ost {

class TSlideShowObject;
class TSlideShowObjectList;
class TSlideShowBase;
class IMetaDataContainer;

// Change kinds: bit sets reported by NotifyChanged.
enum : std::uint16_t {
  kChangeRead = 1,            // read from a stream; chapter title
  kChangeTiming = 2,          // duration, offset, sound timing
  kChangeDisplay = 8,         // fit, alignment, colours, composite parts
  kChangeEnabled = 16 + 2,    // SetEnabled
  kChangeFileName = 32 + 8,   // picture file name
  kChangeBitmapDisplay = 64 + 8,
  kChangePosition = 2048,
  kChangeTextPathMode = 2048 + 8,
  kChangeText = 4096,
  kChangeEffect = 16384,
  kChangeEffectAndText = 16384 + 4096,
};

// Media kinds answered by GetMediaKind.
enum : std::int32_t { kMediaPicture = 0, kMediaSound = 1, kMediaNone = 4 };
// Object kind answered by IObjectKind.GetObjectKind in the base.
inline constexpr std::int32_t kObjectKindOther = 8;

class ISlideShowObject : public IInterface {
  OST_INTERFACE(IInterface, "{EA9DC27E-AB3E-4AB6-963F-E25BE687ED5A}")
  virtual TSlideShowObject* GetObject() = 0;
  // The document the object belongs to; nullptr while detached.
  virtual TSlideShowBase* GetSlideShow() = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetHint() = 0;
};

class ITrack : public IInterface {
  OST_INTERFACE(IInterface, "{FC43D38D-DE14-4DDE-8C0F-DF444A0EC771}")
  virtual std::int32_t GetTrack() = 0;
  virtual void SetTrack(std::int32_t value) = 0;
};

// Attribute query: kind 2 is the Enabled flag (a 16-bit word), kind 4 a byte 0; subclasses answer
// further kinds. Status 0 written, 1 buffer too small, 2 unknown kind, 3 no buffer.
class IAttributes : public IInterface {
  OST_INTERFACE(IInterface, "{19D33FEE-BE5B-420D-A3E6-BB22A647B15C}")
  virtual std::uint8_t GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                                    std::int32_t& valueType) = 0;
};

// Told by the player, on every object of the show, when a run of the show is set up (each run,
// restarts included), after the playable objects were reset.
class IPlaybackInit : public IInterface {
  OST_INTERFACE(IInterface, "{4C1A7E52-93B8-4F0D-A6E1-2D5B8C0F7E39}")
  virtual void InitPlayback() = 0;
};

// What GetPropertyInfo fills: Size says how much of the record the caller offers (at least 20 for
// the GUID of kind 1, at least 8 for the text of kind 0).
struct TPropertyInfoRecord {
  std::uint32_t Size = 0;
  TGUID Guid{};
  std::string Text;
};

class IPropertyInfo : public IInterface {
  OST_INTERFACE(IInterface, "{58F09181-E54E-467D-A7F8-9FD4968B8696}")
  virtual bool GetPropertyInfo(const TGUID& page, std::int32_t kind, TPropertyInfoRecord& info) = 0;
};

class IObjectKind : public IInterface {
  OST_INTERFACE(IInterface, "{A5159C6D-9D88-416E-98BB-B0282771B360}")
  virtual std::uint32_t GetCapabilities() = 0;
  virtual std::int32_t GetObjectKind() = 0;
};

// A marker: something an object depends on. Read by the initialization workers; entries are made
// and dropped on the main thread.
class IDependency : public IInterface {
  OST_INTERFACE(IInterface, "{762B13EA-C6C7-40BF-8CE0-A99A71DA7466}")
};

class ISlideShowObjectDependency : public IInterface {
  OST_INTERFACE(IInterface, "{9072669C-8F8D-47F9-90E0-478EFE6A4162}")
  virtual TSlideShowObject* GetObject() = 0;
  virtual void SetObject(TSlideShowObject* obj) = 0;
};

class IHasDependencies : public IInterface {
  OST_INTERFACE(IInterface, "{414EF500-025B-482F-BEA9-F941D06B64E7}")
  // The live lists (IDependency entries).
  virtual Ref<IInterfaceList> GetDependencies() = 0;
  // A new list of the dependencies that answer Iid.
  virtual Ref<IInterfaceList> GetDependenciesSupporting(const TGUID& iid) = 0;
  virtual Ref<IInterfaceList> GetReverseDependencies() = 0;
};

// An object that carries an arbitrary data interface.
class IDataContainerObject : public IInterface {
  OST_INTERFACE(IInterface, "{5B79B358-A8E4-4341-8313-28938E047F7E}")
  virtual void SetData(const Ref<IInterface>& data) = 0;
  virtual Ref<IInterface> GetData() = 0;
};

// Holds a thread-safe metadata container locked from its making until its last reference goes.
// Any thread may hold one; the container's lock is recursive for the thread that holds it.
class IMetaDataContainerLock : public IInterface {
  OST_INTERFACE(IInterface, "{18E42D61-B1CB-4193-9230-503F76BE987B}")
  virtual Ref<IMetaDataContainer> GetContainer() = 0;
};

class ILockedMetaDataLookup : public IInterface {
  OST_INTERFACE(IInterface, "{33819B6E-4793-4544-89A5-F8639D66DC59}")
  // The container of the object's metadata that answers Iid, with a lock that holds it, when it is
  // thread-safe; otherwise both stay nil and the answer is False.
  virtual bool FindLockedMetaDataContainer(const TGUID& iid, Ref<IInterface>& container,
                                           Ref<IMetaDataContainerLock>& lock) = 0;
};

// Containers. A collection owns a child list; a chapter runs its children on parallel tracks; a
// collage lays them out together.
class ICollection : public ISlideShowObject {
  OST_INTERFACE(ISlideShowObject, "{82715B8F-3BE1-4E73-A42E-000000000180}")
  // The child list, nullptr until CreateItems.
  virtual TSlideShowObjectList* GetItems() = 0;
  virtual TSlideShowObjectList* CreateItems() = 0;
};

class IChapter : public IInterface {
  OST_INTERFACE(IInterface, "{E27BE229-8B9D-495A-A102-5DC285AA1105}")
};

class ICollage : public IInterface {
  OST_INTERFACE(IInterface, "{82715B8F-3BE1-4E73-A42E-000000000183}")
};

// A component object of a composite: its composite owner.
class IObjectComponent : public IInterface {
  OST_INTERFACE(IInterface, "{F42F2258-6B95-4420-8115-56EA01DA28A2}")
  virtual TSlideShowObject* GetCompositeOwner() = 0;
};

// A composite object's component objects (not owned by the caller's list).
class IObjectParts : public IInterface {
  OST_INTERFACE(IInterface, "{6813249E-6825-4B90-A176-DCBC4BE67EED}")
  virtual std::int32_t GetPartCount() = 0;
  virtual TSlideShowObject* GetPart(std::int32_t index) = 0;
};

}  // namespace ost
