// The interfaces of file metadata: tags in named tag lists, the containers that hold one kind of
// metadata of a file (EXIF, IPTC, the JPEG comment, sound tags, file information), the creators that
// make containers for a file, and the metadata of one object as a whole.
//
// A container is identified in stored data by the GUID it answers through IInterfaceIdent; the kinds
// are registered in the plug-in factory under IInterfaceIdent (an identity with a creator of the
// container class), the creators on demand under IMetaDataCreator.
//
// Threads: a container holds a critical section. Lock/Unlock enter and leave it, and every operation
// of a container enters it too, so a container may be used from any thread; a caller that needs
// several calls to see one state (the picture size set from a loading thread) keeps it locked across
// them. Tags, tag lists and IMetaData take no lock: they belong to the thread that uses their object.
#pragma once

#include <string>

#include "persistence/ZirpStreamInt.h"
#include "platform/Interface.h"
#include "platform/InterfaceList.h"

namespace ost {

// One tag: a name, a value and a caption for display.
class IMetaDataTag : public IInterface {
  OST_INTERFACE(IInterface, "{68B48FE2-0512-49B0-A769-C345BD89E837}")
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual std::string GetValue() = 0;
  virtual void SetValue(const std::string& value) = 0;
  // The caption, or the name when the caption is empty.
  virtual std::string GetCaption() = 0;
  virtual void SetCaption(const std::string& value) = 0;
};

// A named list of tags (the list object answers IInterfaceList with the IMetaDataTag entries too).
class IMetaDataTagList : public IInterface {
  OST_INTERFACE(IInterface, "{DA6E2DB0-984F-4588-ACF5-E9352B7A9B93}")
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& value) = 0;
  // Appends a tag; answers its index.
  virtual int AddTag(const std::string& name, const std::string& value) = 0;
  // The value of the first tag whose name equals TagName once both lose their blanks and are
  // lower-cased; '' when none.
  virtual std::string GetTagValue(const std::string& tagName) = 0;
};

class IMetaDataContainer : public IInterface {
  OST_INTERFACE(IInterface, "{9E797FD3-39A4-4605-A04F-D975C343B372}")
  // The tag lists (IMetaDataTagList entries), read from the file or parsed first when needed.
  virtual Ref<IInterfaceList> GetTagLists() = 0;
  // Reads the container's data from the file; True when it has data.
  virtual bool LoadFromFile(const std::string& fileName) = 0;
  // The container's stored form (inside the record its metadata writes for it); False on failure.
  virtual bool SaveToZirpStream(IZirpStream& stream) = 0;
  virtual bool LoadFromZirpStream(IZirpStream& stream) = 0;
  // Loads from the file when not yet loaded; True when the container holds data.
  virtual bool HasData() = 0;
  // True once the container has been loaded (from its file or a stream), whether that worked or not.
  virtual bool IsLoaded() = 0;
  // The value of the tag in the list named ListName (compared exactly); '' when none.
  virtual std::string GetTagValue(const std::string& listName, const std::string& tagName) = 0;
  // The same value formatted for display.
  virtual std::string GetDisplayTagValue(const std::string& listName, const std::string& tagName) = 0;
};

class IMetaDataState : public IInterface {
  OST_INTERFACE(IInterface, "{3069D1EE-DAFD-4514-BAEE-2B24C8A6108F}")
  // Unless NoLoad, loads from the file first when not yet loaded; True when the container has data.
  virtual bool HasDataState(bool noLoad) = 0;
};

class IThreadSafeMetaDataContainer : public IInterface {
  OST_INTERFACE(IInterface, "{0381965C-7CD3-4A15-B047-FE6EAC52D786}")
  // Enter and leave the container's critical section (recursive: the same thread may nest them).
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// The metadata of one object: its containers seen as one.
class IMetaData : public IInterface {
  OST_INTERFACE(IInterface, "{1E9A87BF-7C67-4B0D-ACD4-36355287EA45}")
  // Every tag of every loaded container, in order.
  virtual Ref<IInterfaceList> GetAllTags() = 0;
  // Makes the containers for the owner's file; unless Force, only when there are none yet.
  virtual void LoadFromOwnerFile(bool force) = 0;
  virtual bool HasData() = 0;
  // The first non-empty value among the containers ("Exif", "IPTC", "JPEG", ... as list names).
  virtual std::string GetTagValue(const std::string& listName, const std::string& tagName) = 0;
  virtual std::string GetDisplayTagValue(const std::string& listName, const std::string& tagName) = 0;
  virtual void Clear() = 0;
};

class IMetaDataLookup : public IInterface {
  OST_INTERFACE(IInterface, "{B6F96018-6D22-466C-A91B-CE05DF8D4C52}")
  // The first container that answers Iid (stored in *Obj as that interface), after making the
  // containers for the owner's file when there are none; False and *Obj nullptr when none answers.
  virtual bool FindContainer(const TGUID& iid, void** obj) = 0;

  template <class I>
  Ref<I> FindContainer() {
    Ref<I> r;
    FindContainer(I::IID, r.put());
    return r;
  }
};

// Makes the containers of one or more kinds for the files it accepts.
class IMetaDataCreator : public IInterface {
  OST_INTERFACE(IInterface, "{C52E4C66-9EEA-4D3F-8470-7F0F51F13088}")
  virtual bool AcceptsFile(const std::string& fileName) = 0;
  // Appends the containers it makes for the file, each loaded from it.
  virtual void AddContainers(const std::string& fileName, const Ref<IInterfaceList>& containers) = 0;
  // A new, empty container of its kind.
  virtual Ref<IMetaDataContainer> CreateContainer() = 0;
};

// The picture size that a picture object reports to the file-information container of its metadata.
// Used with the container locked (IThreadSafeMetaDataContainer).
class IImageSizeInfo : public IInterface {
  OST_INTERFACE(IInterface, "{CF32AED7-6E11-4A13-8CD4-11D849584204}")
  virtual int GetWidth() = 0;
  virtual void SetWidth(int value) = 0;
  virtual int GetHeight() = 0;
  virtual void SetHeight(int value) = 0;
  virtual bool GetHasSize() = 0;
  virtual void SetHasSize(bool value) = 0;
};

}  // namespace ost
