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
#include <vector>

#include "framework/GUIDListInt.h"
#include "framework/TaskDescriptorInt.h"
#include "platform/Interface.h"
#include "platform/InterfaceList.h"

namespace ost {

class TObject;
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

// The object's icon and glyph are not asked through this interface: the object answers them itself
// (TSlideShowObject::GetIcon and GetGlyph, reached through GetObject), the road every caller takes,
// and the interface stays free of the bitmap types.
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

// What an object tells about one of its property pages is the framework's ITaskDescriptorInfo (one
// interface, one identity for objects and task descriptors alike): every object answers it, and
// GetInfo(Page, Kind, Info) of an object fills the TPropertyInfoRecord that Info points to.
using IPropertyInfo = ITaskDescriptorInfo;

// The property pages an object offers editors and the property objects that serve each page.
class IPropertySupport : public IInterface {
  OST_INTERFACE(IInterface, "{039237C9-FE5C-4FF9-8F9E-CD947B4EB113}")
  // Whether Page is among GetSupportedProperties.
  virtual bool SupportsProperty(const TGUID& page) = 0;
  // The pages in order, without duplicates.
  virtual Ref<IGUIDList> GetSupportedProperties() = 0;
  // Makes List (a multi-object editor source list) when nil and appends the sources of Page.
  virtual void AddPropertySources(const TGUID& page, Ref<IInterfaceList>& list) = 0;
};

// The caption of the editor's command that shows the object.
class IShowAction : public IInterface {
  OST_INTERFACE(IInterface, "{446704CD-BE29-4EDC-83C9-71D5E24CAEDC}")
  virtual std::string GetShowActionCaption() = 0;
};

// A property object of the object changed the properties Ids: the object reports the change kinds
// they map to as Sender's change. The interface form resolves Sender through ISelf, else through
// ISlideShowObject, else passes nil.
class IPropertyChangeListener : public IInterface {
  OST_INTERFACE(IInterface, "{461DD1B7-9D42-4E22-98A9-8A27554EF825}")
  virtual void PropertyChanged(TObject* sender, const std::vector<std::int32_t>& propertyIDs) = 0;
  virtual void PropertyChangedIntf(const Ref<IInterface>& sender, const std::vector<std::int32_t>& propertyIDs) = 0;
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
  // The part that stands for the whole where one part is laid out or named (a picture object's
  // picture); nullptr when there is none.
  virtual TSlideShowObject* GetMainPart() = 0;
};

}  // namespace ost
