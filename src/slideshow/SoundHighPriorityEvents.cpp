#include "slideshow/SoundHighPriorityEvents.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/FailureReport.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"
#include "slideshow/FMODSound.h"
#include "slideshow/MusicPlayList.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SoundSystem.h"

namespace ost {

void THighPriorityEvent::RemoveFromPlayer() {
  if (player_) player_->RemoveHighPriorityEvent(this);
}

Ref<ISoundSystem> THighPriorityEvent::GetSoundSystem() const {
  return player_ ? player_->GetSoundSystem() : nullptr;
}

THighPriorityEventList::~THighPriorityEventList() { Clear(); }

void THighPriorityEventList::Add(THighPriorityEvent* event) {
  if (!event) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!members_.insert(event).second) return;
  entries_.push_back(TEntry{event, nullptr});
}

THighPriorityEvent* THighPriorityEventList::Add(std::unique_ptr<THighPriorityEvent> event) {
  if (!event) return nullptr;
  THighPriorityEvent* raw = event.get();
  std::lock_guard<std::recursive_mutex> guard(lock_);
  members_.insert(raw);
  entries_.push_back(TEntry{raw, std::move(event)});
  return raw;
}

std::size_t THighPriorityEventList::IndexOf(THighPriorityEvent* event) const {
  for (std::size_t i = entries_.size(); i-- > 0;)
    if (entries_[i].Event == event) return i;
  return entries_.size();
}

void THighPriorityEventList::DropAt(std::size_t index) {
  TEntry& entry = entries_[index];
  members_.erase(entry.Event);
  entry.Event = nullptr;
  // Freed after the entry is cleared: a destructor that asks the list sees it gone.
  std::unique_ptr<THighPriorityEvent> owned = std::move(entry.Owned);
  if (processing_ == 0) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  owned.reset();
}

void THighPriorityEventList::Remove(THighPriorityEvent* event) {
  if (!event) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!members_.count(event)) return;
  const std::size_t index = IndexOf(event);
  if (index < entries_.size()) DropAt(index);
}

bool THighPriorityEventList::Contains(THighPriorityEvent* event) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return event && members_.count(event) != 0;
}

int THighPriorityEventList::Count() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return static_cast<int>(members_.size());
}

void THighPriorityEventList::Process() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  ++processing_;
  // Entries are only emptied during the round and new ones are appended behind it, so the indexes
  // of the round's events stay valid whatever the events do to the list.
  for (std::size_t i = entries_.size(); i-- > 0;) {
    THighPriorityEvent* event = entries_[i].Event;
    if (!event) continue;
    bool finished = true;
    try {
      finished = event->Execute();
    } catch (...) {
      // A failing event leaves the list; the others still run.
      ReportCaughtFailure("Ein Ereignis der Hintergrundmusik ist fehlgeschlagen");
    }
    if (finished && entries_[i].Event == event) DropAt(i);
  }
  if (--processing_ == 0)
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const TEntry& e) { return !e.Event; }),
                   entries_.end());
}

void THighPriorityEventList::Clear() {
  std::vector<TEntry> entries;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (processing_ != 0) {
      // Called by a running event: empty the entries in place, the round compacts them.
      for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Event) DropAt(i);
      return;
    }
    entries.swap(entries_);
    members_.clear();
  }
  // The owned events are freed outside the lock.
}


// ---- fades

namespace {

// A playlist item whose file cannot be opened; the music plays on with the others.
constexpr const char* SMusicItemNotOpened = "Das Musikstück \"%s\" konnte nicht geöffnet werden";

std::int32_t Interpolate(std::int32_t from, std::int32_t to, std::int64_t a, std::int64_t duration) {
  const double v = (static_cast<double>(duration - a) * from + static_cast<double>(a) * to) / static_cast<double>(duration);
  return static_cast<std::int32_t>(std::lround(v));
}

}  // namespace

TFadeBackgroundMusicHighPriorityEvent::TFadeBackgroundMusicHighPriorityEvent(ISoundPlayer* player, std::uint8_t mode,
                                                                             TFMODSound* sound, std::int32_t targetVolume,
                                                                             std::int32_t duration)
    : THighPriorityEvent(player), Mode(mode), Sound(sound), TargetVolume(targetVolume), Duration(duration) {}

TFadeBackgroundMusicHighPriorityEvent::TFadeBackgroundMusicHighPriorityEvent(ISoundPlayer* player, std::int32_t endTime,
                                                                             std::uint8_t mode, TFMODSound* sound,
                                                                             std::int32_t targetVolume,
                                                                             std::int32_t duration)
    : TFadeBackgroundMusicHighPriorityEvent(player, mode, sound, targetVolume, duration) {
  EndTime = endTime;
}

bool TFadeBackgroundMusicHighPriorityEvent::Execute() {
  ISoundPlayer* player = Player();
  Ref<ISoundSystem> system = GetSoundSystem();
  if (!player || !system) return true;
  Ref<ISoundListLock> lock = system->LockSoundLists();
  TSoundList* sounds = lock->GetSoundList();
  TSoundList* music = lock->GetMusicList();
  // A fade of 0 ms runs as one of 1 ms: it finishes on its first step.
  const std::int64_t duration = std::max(Duration, 1);
  const std::int32_t now = player->GetMusicTime();
  if (StartTime == -1) {
    StartTime = now;
    switch (Mode) {
      case kFadeModeSound:
        StartVolume = Sound ? Sound->GetChannelVolume() : 0;
        break;
      case kFadeModeSoundList:
        StartVolume = sounds ? sounds->GetVolume() : 0;
        break;
      case kFadeModeMusicList:
        StartMusicVolume = music ? music->GetVolume() : 0;
        break;
      default:
        StartVolume = sounds ? sounds->GetVolume() : 0;
        StartMusicVolume = music ? music->GetVolume() : 0;
        break;
    }
  }
  // A fade of no length reaches its target on its first step.
  std::int64_t a = Duration <= 0 ? duration : std::clamp<std::int64_t>(std::int64_t{now} - StartTime, 0, duration);
  // A fade that began late still completes at its end time.
  if (EndTime != -1 && EndTime < StartTime + duration) a += StartTime + duration - EndTime;
  a = std::min(a, duration);
  if (Mode == kFadeModeSound) {
    if (Sound) Sound->SetVolume(Interpolate(StartVolume, TargetVolume, a, duration));
  }
  if ((Mode == kFadeModeMusicList || Mode == kFadeModeBothLists) && music)
    music->SetVolume(Interpolate(StartMusicVolume, TargetVolume, a, duration));
  if ((Mode == kFadeModeSoundList || Mode == kFadeModeBothLists) && sounds)
    sounds->SetVolume(Interpolate(StartVolume, TargetVolume, a, duration));
  return a >= duration;
}

// ---- background music

TBackgroundMusicHighPriorityEvent::TBackgroundMusicHighPriorityEvent(ISoundPlayer* player, TSlideShow* show)
    : THighPriorityEvent(player), show_(show) {}

TBackgroundMusicHighPriorityEvent::~TBackgroundMusicHighPriorityEvent() {
  // The fades it made are borrowed by the player's list: take them out before they go.
  for (int i = 0; i < static_cast<int>(data_.size()); ++i) DropFade(i);
}

bool TBackgroundMusicHighPriorityEvent::IsPlaying(int index) const {
  return std::find(playing_.begin(), playing_.end(), index) != playing_.end();
}

void TBackgroundMusicHighPriorityEvent::PrepareItems() {
  TMusicProperties* music = show_ ? show_->MusicProperties() : nullptr;
  TMusicPlayList* list = music ? music->PlayList() : nullptr;
  data_.clear();
  playing_.clear();
  total_ = -2;
  rounds_ = 0;
  roundStart_ = 0;
  if (!list) return;
  data_.resize(static_cast<std::size_t>(list->Count()));
  std::int64_t total = 0;
  bool known = true;
  for (int i = 0; i < list->Count(); ++i) {
    TMusicPlayListItem* item = list->Item(i);
    if (!item->IsLengthKnown() && !item->Sound()) {
      OpenItem(item);
      item->CloseSound();
    }
    TBackgroundMusicRuntimeData& d = data_[static_cast<std::size_t>(i)];
    const std::int32_t play = item->GetPlayLength();
    d.PlayLength = play < 0 ? -1 : play;
    if (!known) continue;  // placed once the item before has ended (FadeAndStopItems)
    total += item->DelayBefore;
    d.StartTime = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, INT32_MAX));
    if (d.PlayLength < 0) {
      known = false;
      continue;
    }
    total += d.PlayLength + item->GapAfter;
  }
  OpenItemsDueAtStart(total, known);
}

void TBackgroundMusicHighPriorityEvent::OpenItem(TMusicPlayListItem* item) {
  std::string found;
  try {
    item->OpenSound(show_->FindFile(item->FileName, found) ? found : item->FileName, true, GetSoundSystem());
  } catch (...) {
    // The item is passed over; the music plays on with the others.
    ReportCaughtFailure(Format(Tr(SMusicItemNotOpened), {item->FileName}));
  }
}

void TBackgroundMusicHighPriorityEvent::OpenItemsDueAtStart(std::int64_t total, bool known) {
  // The items the first step starts are opened now, while the clocks still stand: opening a file
  // takes its time, and the music clock would run on meanwhile, so that the show's first music
  // began that much into its file. They open paused and wait there for their start.
  ISoundPlayer* player = Player();
  TMusicPlayList* list = show_->MusicProperties()->PlayList();
  if (!player || total <= 0) return;
  std::int64_t t = player->GetMusicTime();
  if (known) t %= total;
  const auto at = static_cast<std::int32_t>(std::clamp<std::int64_t>(t, INT32_MIN, INT32_MAX));
  for (int i = 0; i < list->Count() && i < static_cast<int>(data_.size()); ++i)
    if (IsDue(i, at) && !list->Item(i)->Sound()) OpenItem(list->Item(i));
}

bool TBackgroundMusicHighPriorityEvent::IsDue(int index, std::int32_t t) {
  // An item whose start is not known yet waits for the item before it to end.
  const std::int32_t s = Data(index).StartTime;
  const std::int32_t e = ItemEnd(index);
  return s >= 0 && t >= s && (e == -1 || e >= t - 1);
}

std::int32_t TBackgroundMusicHighPriorityEvent::ItemEnd(int index) {
  const TBackgroundMusicRuntimeData& d = Data(index);
  if (d.StartTime < 0 || d.PlayLength < 0) return -1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{d.StartTime} + d.PlayLength, INT32_MAX));
}

void TBackgroundMusicHighPriorityEvent::DropFade(int index) {
  TBackgroundMusicRuntimeData& d = Data(index);
  if (d.Fade) {
    d.Fade->RemoveFromPlayer();
    d.Fade.reset();
  }
  d.FadingIn = d.FadingOut = false;
}

void TBackgroundMusicHighPriorityEvent::StartItem(int index, std::int32_t position) {
  TMusicProperties* music = show_->MusicProperties();
  TMusicPlayListItem* item = music->PlayList()->Item(index);
  playing_.push_back(index);
  if (!item->Sound()) OpenItem(item);
  TSlideShowSound* sound = item->Sound();
  Ref<ISoundSystem> system = GetSoundSystem();
  if (!sound || !system) return;
  Ref<ISoundListLock> lock = system->LockSoundLists();
  if (lock->GetMusicList()->AddSound(sound) == -1) return;
  sound->SetEnvelope(item->Envelope());
  const auto volume = static_cast<std::int32_t>(std::lround(music->MusicVolume / 255.0 * item->Volume));
  if (item->FadeIn < 1) {
    sound->Play();
    sound->SetVolume(volume);
  } else {
    DropFade(index);
    TBackgroundMusicRuntimeData& d = Data(index);
    d.Fade = std::make_unique<TFadeBackgroundMusicHighPriorityEvent>(Player(), kFadeModeSound, sound, volume, item->FadeIn);
    Player()->AddHighPriorityEvent(d.Fade.get());
    d.FadingIn = true;
    sound->Play();
    sound->SetVolume(0);
  }
  if (position != 0) sound->SetPosition(position);
}

void TBackgroundMusicHighPriorityEvent::StopItem(int index) {
  DropFade(index);
  TMusicPlayListItem* item = show_->MusicProperties()->PlayList()->Item(index);
  if (TSlideShowSound* sound = item->Sound()) {
    if (Ref<ISoundSystem> system = GetSoundSystem()) {
      Ref<ISoundListLock> lock = system->LockSoundLists();
      lock->GetMusicList()->RemoveSound(sound);
    }
  }
  item->CloseSound();
  playing_.erase(std::remove(playing_.begin(), playing_.end(), index), playing_.end());
}

void TBackgroundMusicHighPriorityEvent::StopAll() {
  while (!playing_.empty()) StopItem(playing_.back());
  for (int i = 0; i < static_cast<int>(data_.size()); ++i) DropFade(i);
}

void TBackgroundMusicHighPriorityEvent::StartDueItems(std::int32_t t) {
  TMusicPlayList* list = show_->MusicProperties()->PlayList();
  for (int i = 0; i < list->Count() && i < static_cast<int>(data_.size()); ++i) {
    if (!IsPlaying(i) && IsDue(i, t)) {
      StartItem(i, t + list->Item(i)->InPoint - Data(i).StartTime);
      list->CurrentItem = std::max(list->CurrentItem, i);
    }
  }
}

void TBackgroundMusicHighPriorityEvent::FadeAndStopItems(std::int32_t t) {
  TMusicPlayList* list = show_->MusicProperties()->PlayList();
  for (int k = static_cast<int>(playing_.size()); k-- > 0;) {
    const int i = playing_[static_cast<std::size_t>(k)];
    TMusicPlayListItem* item = list->Item(i);
    TBackgroundMusicRuntimeData& d = Data(i);
    std::int32_t e = ItemEnd(i);
    if (e == -1) {
      // An item of unknown length ends where its sound really ends; the items after it are placed
      // from there, one after the other.
      TSlideShowSound* sound = item->Sound();
      if (sound && sound->IsPlaying()) continue;
      e = t;
      d.PlayLength = std::max(0, t - d.StartTime);
      std::int64_t next = std::int64_t{e} + item->GapAfter;
      bool known = true;
      for (int j = i + 1; j < static_cast<int>(data_.size()); ++j) {
        TBackgroundMusicRuntimeData& later = Data(j);
        if (!known) {
          later.StartTime = -1;
          continue;
        }
        next += list->Item(j)->DelayBefore;
        later.StartTime = static_cast<std::int32_t>(std::clamp<std::int64_t>(next, 0, INT32_MAX));
        if (later.PlayLength < 0) {
          known = false;
          continue;
        }
        next += later.PlayLength + list->Item(j)->GapAfter;
      }
      if (known) total_ = -2;  // computed again with the lengths now known
    }
    if (item->FadeOut > 0 && t >= e - item->FadeOut) {
      if (!d.FadingOut && d.Fade) DropFade(i);
      if (!d.Fade && t < e) {
        TSlideShowSound* sound = item->Sound();
        if (sound) {
          // The fade ends with the item: its end within the round, on the music clock.
          const auto end = static_cast<std::int32_t>(std::clamp<std::int64_t>(roundStart_ + e, 0, INT32_MAX));
          d.Fade = std::make_unique<TFadeBackgroundMusicHighPriorityEvent>(Player(), end, kFadeModeSound, sound, 0,
                                                                          item->FadeOut);
          Player()->AddHighPriorityEvent(d.Fade.get());
          d.FadingOut = true;
        }
      }
    }
    if (t >= e) StopItem(i);
  }
}

bool TBackgroundMusicHighPriorityEvent::Execute() {
  ISoundPlayer* player = Player();
  TMusicProperties* music = show_ ? show_->MusicProperties() : nullptr;
  Ref<ISoundSystem> system = GetSoundSystem();
  if (!player || !music || !system) return true;
  Ref<ISoundListLock> lock = system->LockSoundLists();
  TMusicPlayList* list = music->PlayList();
  list->Lock();
  struct TUnlock {
    TMusicPlayList* List;
    ~TUnlock() { List->Unlock(); }
  } unlock{list};
  if (!music->MusicOn || list->Count() == 0) return true;
  if (data_.size() != static_cast<std::size_t>(list->Count())) PrepareItems();
  if (total_ == -2) {
    // The round's length: every item's start plus its part, gaps between them; unknown (-1) while
    // an item of unknown length has not ended yet.
    total_ = 0;
    for (int i = 0; i < list->Count(); ++i) {
      const std::int32_t e = ItemEnd(i);
      if (e < 0) {
        total_ = -1;
        break;
      }
      total_ = std::max<std::int64_t>(total_, e);
    }
    if (total_ == 0) return true;
  }
  std::int64_t t = player->GetMusicTime();
  if (total_ > 0) {
    const auto round = static_cast<int>(t / total_);
    if (round > rounds_) {
      rounds_ = round;
      StopAll();
      if (!music->Loop) return true;
    } else if (!playing_.empty() && list->CurrentItem == -1) {
      StopAll();
    }
    roundStart_ = t - t % total_;
    t %= total_;
  } else if (!playing_.empty() && list->CurrentItem == -1) {
    StopAll();
  }
  const auto at = static_cast<std::int32_t>(std::clamp<std::int64_t>(t, INT32_MIN, INT32_MAX));
  StartDueItems(at);
  FadeAndStopItems(at);
  return false;
}

}  // namespace ost
