// What the object tree asks of its document: the root list, the change handler the lists connect
// their objects to, the unique-GUID switch, the show's settings (the default object duration), and
// where the objects' files are looked for. The document class
// derives from TSlideShowBase; the tree never needs more of it.
//
// A document is an interfaced object whose owner frees it (TSwitchableReference, not counted after
// construction; hold it in a TOwned): references taken through its interfaces keep it alive only once
// counting is switched on (TSlideShow::GetInterfaceRef). IShowDocument and IDocumentModified are what
// hosts ask of a document without knowing its class.
//
// Threads: a document and its tree belong to the thread that owns the show (the main thread);
// ObjectChanged is called there.
#pragma once

#include <cstdint>
#include <string>

#include "framework/GUIDListInt.h"
#include "framework/InterfaceImp.h"
#include "framework/StringListInt.h"
#include "slideshow/PathInt.h"
#include "slideshow/SlideShowPropertiesInt.h"
#include "platform/Object.h"

namespace ost {

class TSlideShowObject;
class TSlideShowObjectList;
class TSlideShowUndoList;

// The default object duration of a show without settings.
inline constexpr std::int32_t kDefaultObjectDuration = 5000;

// The folders where the files of an object or a document are looked for, in order: the document's
// folder, then the program's.
class ISearchFolders : public IInterface {
  OST_INTERFACE(IInterface, "{82715B8F-3BE1-4E73-A42E-000000000243}")
  virtual Ref<IStringList> GetSearchFolders() = 0;
};

class IDocumentModified : public IInterface {
  OST_INTERFACE(IInterface, "{46DB675D-416E-4A7E-B193-4958D23B94A6}")
  virtual bool GetModified() = 0;
};

// A slide-show document as its hosts see it.
class IShowDocument : public IInterface {
  OST_INTERFACE(IInterface, "{366FA058-2FB6-4394-B399-AE58C3A8272C}")
  // Writes the document into the file; False on any error. The document's file name stays.
  virtual bool SaveToFile(const std::string& fileName) = 0;
  virtual void NotifyDocument() = 0;
  // Removes (and frees) every disabled object with its children.
  virtual void RemoveDisabledObjects() = 0;
  // The show settings' default object duration in ms.
  virtual std::int32_t GetDefaultDuration() = 0;
  virtual void SetDefaultDuration(std::int32_t value) = 0;
  virtual bool GetModified() = 0;
  // Stores the flag only: no modified events fire.
  virtual void SetModified(bool value) = 0;
  virtual std::string GetFileName() = 0;
  virtual void SetFileName(const std::string& fileName) = 0;
  // A new data-container object; the caller owns it until a list takes it.
  virtual TSlideShowObject* CreateDataContainerObject() = 0;
  // The total duration of the show in ms.
  virtual std::int32_t GetDuration() = 0;
  // The object's start in the whole show, computed afresh; -1 when it is not playable.
  virtual std::int32_t GetObjectStartTime(TSlideShowObject* obj) = 0;
};

class TSlideShowBase : public TSwitchableReference {
  OST_CLASS(TSlideShowBase, TSwitchableReference)

 public:
  virtual TSlideShowObjectList* GetRootList() = 0;
  // Every change of an attached object arrives here.
  virtual void ObjectChanged(TSlideShowObject* sender, std::int32_t changeTag, std::uint16_t kind,
                             TObject* changedBy) = 0;
  // When set, objects added to the tree get GUIDs nobody in the document uses.
  virtual bool GetEnsureUniqueGUIDs() = 0;
  // The show's settings; nil while the document has none.
  virtual Ref<ISlideShowProperties> GetSlideShowProperties() = 0;
  // The settings' default object duration in ms; kDefaultObjectDuration without settings.
  std::int32_t GetDefaultObjectDuration();
  // The file's full name, looked up in the document's folders; False when not found.
  virtual bool FindFile(const std::string& name, std::string& fullName) = 0;
  virtual Ref<IStringList> GetSearchFolders() = 0;
  // Adds the GUIDs of every object of the document; List is created when nil.
  virtual void CollectGUIDs(Ref<IGUIDList>& list);
  // The document's undo list; nullptr for a tree without one.
  virtual TSlideShowUndoList* GetUndoList() { return nullptr; }
  // Adds a record to the document's list of changes that views update from; nothing without one.
  virtual void AddUpdateRecord(TObject* /*changedBy*/, TSlideShowObject* /*obj*/, const Ref<IPath>& /*path*/,
                               std::uint16_t /*kind*/, std::uint8_t /*flag*/) {}
};

}  // namespace ost
