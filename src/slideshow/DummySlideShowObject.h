// The placeholder ("Platzhalter"): a playable object that shows nothing and is only active for its
// duration, so that time can be reserved in a show and events can be attached to a moment. It
// carries a title, served to the multi-object property editors by a chapter property.
//
// Record, after the playable data: one sub-chunk holding the title as a wide string. Documents below
// version 1024: above version 772 one sub-chunk holding the title as a string.
//
// Threads: the thread that owns the show.
#pragma once

#include <cstdint>
#include <string>

#include "slideshow/CollectionSlideShowObject.h"

namespace ost {

class TDummySlideShowObject
    : public Implements<TPlayableSlideShowObject, IWideText, IStringText, IDefaultText, IDefaultWideText> {
  OST_CLASS(TDummySlideShowObject, TPlayableSlideShowObject)

 public:
  static std::string GetCaption() { return "Platzhalter"; }
  static std::string GetDescription() {
    return "Objekt, das nichts tut, außer eine bestimmte Zeit aktiv zu sein. Diesem Objekt können aber "
           "Ereignisse zugewiesen werden.";
  }

  TDummySlideShowObject();
  void BeforeDestruction() override;

  std::string GetDefaultText() override { return GetDefaultWideText(); }
  std::string GetDefaultWideText() override { return "Platzhalter-Titel"; }
  const std::string& GetTitle() const { return title_; }
  // Every CR LF becomes a blank; stored without change notification.
  void SetTitle(const std::string& text);
  std::string GetText() override { return title_; }
  std::string GetTextString() override { return title_; }

  // Play state 2; the milliseconds left until the object's end at the player's time PlayerTime.
  std::int32_t PlayAt(std::int32_t playerTime);
  // PlayAt the show clock of Player (as ISoundPlayer); without one, as at the object's start.
  std::int32_t Play(TObject* player, bool finalCall) override;
  std::int32_t GetMaxInitLevel() override { return 1; }
  void AddInitSteps(TObject* player, std::int32_t level) override;
  bool InitializeStep(const Ref<IBitmap32>&, TObject*, std::int32_t step) override { return step == 1; }
  std::int32_t GetObjectKind() override { return 7; }
  std::int32_t GetTypeIndex() override { return 3; }
  std::string GetCategory() override { return "Standard"; }
  std::uint32_t GetCapabilities() override;
  // The title, or the caption while it is empty.
  std::string GetName() override;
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

void RegisterDummySlideShowObject();
void UnregisterDummySlideShowObject();

}  // namespace ost
