// Container objects of the object tree. A collection is a playable object that owns a child list; a
// chapter ("Kapitel") is the collection whose children run on parallel tracks, with a title. The
// chapter property serves the title to the multi-object property editors.
//
// Chapter record, after the playable data: one sub-chunk holding the title as a wide string (u32
// count of UTF-16 code units, the code units). The collection adds nothing; the children follow the
// record as the object list writes them. Documents below version 1024 have no sub-chunk: above
// version 770 the title follows the old playable data as a string.
//
// Threads: the thread that owns the show. The dependency queries read only the dependency lists and
// the initialization states, which the initialization workers leave consistent (see
// ThreadedInitialization.h).
#pragma once

#include <cstdint>
#include <string>

#include "framework/DisplayText.h"
#include "persistence/PropertyImp.h"
#include "persistence/PropertyInt.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShowObjectListImp.h"

namespace ost {

// The chapter's (and the placeholder's) property page.
inline constexpr TGUID kChapterPropertyPage{"{ABB7FB7C-76BF-48CA-AA7D-D58D48F953D5}"};

class IDefaultText : public IInterface {
  OST_INTERFACE(IInterface, "{B3065794-FE00-4038-83C4-79252EFD50D1}")
  virtual std::string GetDefaultText() = 0;
};

class IDefaultWideText : public IInterface {
  OST_INTERFACE(IInterface, "{15CAD6E8-C8C0-444C-A3B8-BB248AAB789F}")
  virtual std::string GetDefaultWideText() = 0;
};

// The method-less interface by which the chapter property is known.
class IChapterSlideShowObjectProperty : public IInterface {
  OST_INTERFACE(IInterface, "{22DCB5FF-61F8-4090-A3C0-ED5B3F2002ED}")
};

// The title of the controller (a chapter or a placeholder) for multi-object editing.
class TChapterSlideShowObjectProperty
    : public Implements<TContainedProperty, IComparableProperty, IChapterSlideShowObjectProperty> {
  OST_CLASS(TChapterSlideShowObjectProperty, TContainedProperty)

 public:
  static constexpr TGUID kItemGUID{"{22DCB5FF-61F8-4090-A3C0-ED5B3F2002ED}"};

  TChapterSlideShowObjectProperty() = default;
  explicit TChapterSlideShowObjectProperty(IInterface* controller) : Implements(controller, controller) {}

  TGUID GetItemGUID() override { return kItemGUID; }
  // True when the controller's title and Other's differ; False when Other has no title.
  virtual bool Differs(const Ref<IInterface>& other);
  // True when Other has a title equal to the controller's.
  bool Compare(const Ref<IInterface>& other) override;
};

class TCollectionSlideShowObject : public Implements<TPlayableSlideShowObject, ICollection> {
  OST_CLASS(TCollectionSlideShowObject, TPlayableSlideShowObject)

 public:
  OST_SLIDESHOW_OBJECT_OPERATIONS
  void BeforeDestruction() override;

  TSlideShowObjectList* GetItems() override { return items_.get(); }
  TSlideShowObjectList* CreateItems() override;
  // Appends copies of the children until their total comes within Tolerance of Target; the last
  // copy is fitted to the time left when it would overshoot by more than Tolerance.
  virtual void RepeatToDuration(std::int32_t target, std::int32_t tolerance);

  // The playable settings; the child list becomes a copy of a collection source's.
  void AssignSettings(TSlideShowObject* source) override;

 private:
  TOwned<TSlideShowObjectList> items_;
};

class TParallelSlideShowObject
    : public Implements<TCollectionSlideShowObject, IChapter, IWideText, IStringText, IDefaultText, IDefaultWideText> {
  OST_CLASS(TParallelSlideShowObject, TCollectionSlideShowObject)

 public:
  static std::string GetCaption() { return "Kapitel"; }
  static std::string GetDescription() {
    return "Das Kapitelobjekt dient zur Strukturierung der Quillon. Mit Hilfe der Timeline können Objekte in "
           "mehreren Spuren angeordnet und ihre zeitliche Abfolge festgelegt werden.";
  }

  TParallelSlideShowObject();
  void BeforeDestruction() override;

  std::string GetDefaultText() override { return "Titel"; }
  std::string GetDefaultWideText() override { return "Titel"; }
  const std::string& GetTitle() const { return title_; }
  // Stores and notifies kind 1.
  void SetTitle(const std::string& text);
  std::string GetText() override { return title_; }
  std::string GetTextString() override { return title_; }

  std::int32_t GetObjectKind() override { return 6; }
  std::int32_t GetTypeIndex() override { return 6; }
  // The title, or the caption while it is empty.
  std::string GetName() override;
  // Without children the playable duration; else the latest end of an enabled child (0 when none is
  // enabled).
  std::int32_t GetDuration() override;
  bool IsFinished() override { return true; }
  bool IsInitialized() override { return true; }
  // True in the show's root list, False inside another object.
  bool IsChapter() override;
  std::uint32_t GetCapabilities() override;
  // The own duration and offset, then every child.
  void ScaleDuration(double factor) override;
  Ref<IGUIDList> GetSupportedProperties() override;
  void AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) override;
  bool GetPropertyInfo(const TGUID& page, std::int32_t kind, TPropertyInfoRecord& info) override;
  void AssignSettings(TSlideShowObject* source) override;
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;

  Ref<IProperty> ChapterProperty() const { return property_; }

 private:
  std::string title_;
  Ref<IProperty> property_;
};

// Property-info answers shared by the chapter and the placeholder: kind 1 names the chapter page,
// kind 0 for that page the caption; -1 when the page is another one (the inherited query answers).
int ChapterPropertyInfo(const TGUID& page, std::int32_t kind, const std::string& caption, TPropertyInfoRecord& info);

// The title sub-chunk of chapters and placeholders (a wide string); False on any error.
bool WriteTitleChunk(IZirpStream& stream, const std::string& title);
bool ReadTitleChunk(IZirpStream& stream, std::string& title);

// The play states (a bit per state) of the playable objects among Obj's dependencies, walked as
// CollectDependencies does.
std::uint32_t GetDependencyStates(TSlideShowObject* obj, bool recursive, bool useDependants);
// True when every playable object among the dependencies is ready: initialization state 3 for an
// object that is initialized by the workers, IsInitialized for any other.
bool AreDependenciesInitialized(TSlideShowObject* obj, bool recursive, bool useDependants);

void RegisterCollectionClasses();
void UnregisterCollectionClasses();

}  // namespace ost
