// Test doubles of the object tree: a document that records the changes it is told about, and small
// collection, chapter and collage objects, registered under their class names for the readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../persistence/ZirpTestTools.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideShowObjectListImp.h"

namespace ost::test {

struct TRecordedChange {
  TSlideShowObject* Sender;
  std::uint16_t Kind;
};

class TTestShow : public TSlideShowBase {
  OST_CLASS(TTestShow, TSlideShowBase)

 public:
  TTestShow() : root_(MakeOwned<TSlideShowObjectList>(this, true)) {}
  TSlideShowObjectList* GetRootList() override { return root_.get(); }
  void ObjectChanged(TSlideShowObject* sender, std::int32_t, std::uint16_t kind, TObject*) override {
    Changes.push_back({sender, kind});
  }
  bool GetEnsureUniqueGUIDs() override { return EnsureUnique; }
  Ref<ISlideShowProperties> GetSlideShowProperties() override {
    return Ref<ISlideShowProperties>(static_cast<ISlideShowProperties*>(Properties.get()));
  }
  bool FindFile(const std::string&, std::string&) override { return false; }
  Ref<IStringList> GetSearchFolders() override { return nullptr; }

  std::vector<TRecordedChange> Changes;
  bool EnsureUnique = true;
  TOwned<TSlideShowProperties> Properties = MakeOwned<TSlideShowProperties>();

 private:
  TOwned<TSlideShowObjectList> root_;
};

// A plain playable object that records the factor its animation paths were scaled by.
class TTestPlayable : public TPlayableSlideShowObject {
  OST_CLASS(TTestPlayable, TPlayableSlideShowObject)

 public:
  std::int32_t GetAnimationEndTime() override { return AnimationEnd; }
  void ScaleAnimationTimes(float factor, const TDurationScalingInfo&) override { ScaledBy.push_back(factor); }

  std::int32_t AnimationEnd = 0;
  std::vector<float> ScaledBy;
};

class TTestCollection : public Implements<TTestPlayable, ICollection> {
  OST_CLASS(TTestCollection, TTestPlayable)

 public:
  OST_SLIDESHOW_OBJECT_OPERATIONS
  TSlideShowObjectList* GetItems() override { return items_.get(); }
  TSlideShowObjectList* CreateItems() override {
    if (!items_) items_ = MakeOwned<TSlideShowObjectList>(this, true);
    return items_.get();
  }

 private:
  TOwned<TSlideShowObjectList> items_;
};

class TTestChapter : public Implements<TTestCollection, IChapter> {
  OST_CLASS(TTestChapter, TTestCollection)
};

class TTestCollage : public Implements<TTestCollection, ICollage> {
  OST_CLASS(TTestCollage, TTestCollection)
};

// Registers the doubles for the life of a test.
struct TTestClasses {
  TTestClasses() {
    for (TClass c : Classes()) RegisterSlideShowObjectClass(c);
  }
  ~TTestClasses() {
    for (TClass c : Classes()) UnregisterSlideShowObjectClass(c);
  }
  static std::vector<TClass> Classes() {
    return {TTestPlayable::StaticClass(), TTestCollection::StaticClass(), TTestChapter::StaticClass(),
            TTestCollage::StaticClass(), TDummySSO::StaticClass()};
  }
};

template <class T>
T* NewObject() {
  return New<T>();
}

// The bytes written by Write into a stream without header of the document's format and version.
template <class F>
std::string WrittenHex(F&& write, std::int32_t version = kSlideShowVersion) {
  TMemoryStream m;
  {
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatType(kSlideShowFormat);
    z.SetFormatVersion(version);
    write(z);
  }
  return Hex(m);
}

}  // namespace ost::test
