// What the object tree asks of its document: the root list, the change handler the lists connect
// their objects to, the unique-GUID switch, the show's settings (the default object duration), and
// where the objects' files are looked for. The document class
// derives from TSlideShowBase; the tree never needs more of it.
//
// Threads: a document and its tree belong to the thread that owns the show (the main thread);
// ObjectChanged is called there.
#pragma once

#include <cstdint>
#include <string>

#include "framework/GUIDListInt.h"
#include "framework/StringListInt.h"
#include "slideshow/SlideShowPropertiesInt.h"
#include "platform/Object.h"

namespace ost {

class TSlideShowObject;
class TSlideShowObjectList;

// The default object duration of a show without settings.
inline constexpr std::int32_t kDefaultObjectDuration = 5000;

class TSlideShowBase : public TObject {
  OST_CLASS(TSlideShowBase, TObject)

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
};

}  // namespace ost
