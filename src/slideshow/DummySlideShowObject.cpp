/*
 * Implements the placeholder, a playable object with a title that plays for its duration and adds
 * one initialization step. It reuses the chapter's title property, property-info answers and title
 * sub-chunk, so after the playable data its stored form matches a chapter's. Its title setter
 * turns each CR LF pair into a space.
 */
#include "slideshow/DummySlideShowObject.h"

#include <algorithm>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "framework/OwnerTools.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/SoundHighPriorityEvents.h"

namespace ost {

TDummySlideShowObject::TDummySlideShowObject()
    : property_(Make<TChapterSlideShowObjectProperty>(static_cast<ISlideShowObject*>(static_cast<IPlayable*>(this)))) {}

void TDummySlideShowObject::BeforeDestruction() {
  // Released before the playable teardown, as the chapter does.
  property_ = nullptr;
  TPlayableSlideShowObject::BeforeDestruction();
}

void TDummySlideShowObject::SetTitle(const std::string& text) {
  std::string title;
  title.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each CR LF pair becomes one space, while a lone CR or LF is kept: "a\r\nb\nc" becomes "a
    // b\nc". No change notification is sent.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      title += ' ';
      ++i;
    } else {
      title += text[i];
    }
  }
  title_ = std::move(title);
}

std::int32_t TDummySlideShowObject::PlayAt(std::int32_t playerTime) {
  SetPlayState(kPlayPlaying);
  // Time left is duration plus show start minus player time: 5 000 + 2 000 − 4 000 = 3 000. It
  // goes negative past the end and is clamped to 32 bits.
  const std::int64_t left = std::int64_t{GetDuration()} + GetShowStartTime() - playerTime;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, INT32_MIN, INT32_MAX));
}

std::int32_t TDummySlideShowObject::Play(TObject* player, bool /*finalCall*/) {
  const Ref<ISoundPlayer> clock = player ? ObjectAs<ISoundPlayer>(player) : nullptr;
  // Without a sound-player clock, play is taken to begin at the show start, so the full duration
  // is returned.
  return PlayAt(clock ? clock->GetTime() : GetShowStartTime());
}

void TDummySlideShowObject::AddInitSteps(TObject* player, std::int32_t level) {
  TPlayableSlideShowObject::AddInitSteps(player, level);
  TSlideShowObjectInitializationList* list = GetInitList();
  if (!list) return;
  // Adds one step at level 1, or when all levels are requested while the list's level is 0 or
  // below.
  if (level == 1 || (level == kInitAllLevels && list->GetLevel() <= 0)) list->Add({1, 1, 0});
}

std::uint32_t TDummySlideShowObject::GetCapabilities() { return TPlayableSlideShowObject::GetCapabilities() | 0x100000; }

std::string TDummySlideShowObject::GetName() {
  return title_.empty() ? TPlayableSlideShowObject::GetName() : title_;
}

Ref<IGUIDList> TDummySlideShowObject::GetSupportedProperties() {
  Ref<IGUIDList> list = TPlayableSlideShowObject::GetSupportedProperties();
  list->Add(kChapterPropertyPage);
  return list;
}

void TDummySlideShowObject::AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) {
  TPlayableSlideShowObject::AddPropertySources(pageGUID, list);
  // Unlike the chapter, the title property is offered only on the chapter page.
  if (pageGUID == kChapterPropertyPage) AddMultiPropEditorSource(list, property_);
}

bool TDummySlideShowObject::GetPropertyInfo(const TGUID& page, std::int32_t kind, TPropertyInfoRecord& info) {
  return ChapterPropertyInfo(page, kind, PluginClass()->GetCaption(), info) == 1;
}

void TDummySlideShowObject::AssignSettings(TSlideShowObject* source) {
  TPlayableSlideShowObject::AssignSettings(source);
  // The title is copied only from another placeholder.
  if (auto* dummy = dynamic_cast<TDummySlideShowObject*>(source); dummy && dummy != this) title_ = dummy->title_;
}

bool TDummySlideShowObject::WriteToStream(IZirpStream& stream) {
  return TPlayableSlideShowObject::WriteToStream(stream) && WriteTitleChunk(stream, title_);
}

bool TDummySlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  return TPlayableSlideShowObject::ReadFromStream(stream, header) && ReadTitleChunk(stream, title_);
}

bool TDummySlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  if (!TPlayableSlideShowObject::ReadFromOldStream(stream)) return false;
  try {
    // Above version 772, old placeholders keep the title as a plain string inside a sub-chunk; at
    // lower versions the current title stays.
    if (stream.GetFormatVersion() > 772) {
      TReadSubChunkScope chunk(stream);
      title_ = stream.ReadString();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void RegisterDummySlideShowObject() { RegisterSlideShowObjectClass(TDummySlideShowObject::StaticClass()); }

void UnregisterDummySlideShowObject() { UnregisterSlideShowObjectClass(TDummySlideShowObject::StaticClass()); }

}  // namespace ost
