// Setting up and ending a run: the show, its expansion, run ids, show start times, the music
// placeholder and the show's end.
#include "slideshow/SlideShowPlayerBase.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <thread>

#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Text.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/bitmap/MultiThreadImp.h"
#include "platform/InterfaceList.h"
#include "platform/fonts/FontLookup.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/MusicPlayList.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/ThreadedInitialization.h"
#include "slideshow/Watermark.h"
#include "slideshow/SlideShowPlayerTools.h"

namespace ost {

using namespace player_tools;

namespace {

// Run ids are unique in the process: a new run of an object never looks like an old one.
std::atomic<std::int32_t> gRunID{0};

}  // namespace

void TBaseSlideShowPlayer::SetSlideShow(TSlideShow* show, bool makeCopy) {
  notShown_.clear();
  ownedShow_.reset();
  show_ = nullptr;
  if (makeCopy && show) {
    ownedShow_ = MakeOwned<TSlideShow>();
    ownedShow_->Assign(show);
    show_ = ownedShow_.get();
  } else {
    show_ = show;
  }
  // The show's own player settings, when it keeps any, replace the player's.
  if (TPropertiesList* sets = show_ ? show_->PropertyList() : nullptr)
    for (int i = 0; i < sets->GetCount(); ++i)
      if (TProperties* set = sets->GetProperties(i); set && set->InheritsFrom(TSlideShowPlayerProperties::StaticClass())) {
        SetPlayerProperties(set);
        break;
      }
}

void TBaseSlideShowPlayer::InitSlideShow(std::int32_t startTime, TSlideShowObject* startObject) {
  Log(std::string(ClassName()) + ".InitSlideShow");
  presented_ = std::make_unique<TRectList>();
  nextFrameDue_ = 0;
  InitSoundSystem();
  if (initialized_ || !show_) return;
  initialized_ = true;
  finished_ = false;
  renderRequested_ = false;
  workers_ = std::make_unique<TThreadedInitialization>(WorkerCountFor(static_cast<unsigned>(GetProcessorCount())),
                                                       [this] { return GetTime(); });
  dirty_.Clear();
  if (TBitmap32* front = GetFrontBuffer()) dirty_.Add(front->BoundsRect());
  StopClock();
  StopOutput();
  if (RandomOrder) ShuffleSlideShow(show_, Random);
  initializing_.clear();
  active_.clear();
  ClearHighPriorityEvents();
  InstallShowFonts();
  PrepareMusic();
  PrepareRun();
  showDuration_ = show_->GetDuration();
  timeList_.Clear();
  timeList_.LoadFromSlideShow(show_);
  fullRepaint_ = true;
  if (startTime == 0 && startObject) {
    for (TSlideShowObject* obj = startObject; obj; obj = show_->GetNextObject(obj)) {
      if (Ref<IPlayable> playable = PlayableOf(obj)) {
        startTime = playable->GetShowStartTime();
        break;
      }
    }
  }
  initialUpdate_ = true;
  SetTime(startTime);
  SetRealTime(startTime);
  Log("Pre init slideshow time: " + std::to_string(startTime) + " ms");
  UpdateObjectLists(properties_->CurrentOnly, false);
  InitializeObjects(-1);
  workers_->EnableIdleInitialization();
  workers_->WaitForAllJobs();
  workers_->DisableIdleInitialization();
  // What the workers finished joins the active list before the first frame.
  UpdateObjectLists(properties_->CurrentOnly, true);
  Log("Post init slideshow time: " + std::to_string(GetTime()) + " ms");
  framesCounted_ = 0;
  frameRateStart_ = ProcessClockMicroseconds();
  if (startTime != 0) SyncActiveObjects();
  if (StartPaused) {
    paused_ = true;
    JumpNext(true, false);
  }
  if (TMusicProperties* music = show_->MusicProperties(); music && music->IsActive()) {
    auto event = std::make_unique<TBackgroundMusicHighPriorityEvent>(this, show_);
    event->PrepareItems();
    highPriority_.Add(std::move(event));
  }
  if (soundSystem_) {
    try {
      Ref<ISoundListLock> lock = soundSystem_->LockSoundLists();
      lock->GetSoundList()->SetVolume(255);
      lock->GetMusicList()->SetVolume(255);
      if (TSoundListTree* tree = lock->GetSoundListTree()) tree->SetVolume(MasterVolume);
    } catch (...) {
    }
  }
  startPosition_ = startTime;
}

void TBaseSlideShowPlayer::PrepareMusic() {
  TMusicProperties* music = show_->MusicProperties();
  if (!music) return;
  music->PlayList()->Reset();
  if (music->MusicOn && soundSystem_) {
    music->PlayList()->CurrentItem = -1;
    Ref<ISoundListLock> lock = soundSystem_->LockSoundLists();
    lock->GetMusicList()->SetVolume(music->MusicVolume);
  }
  if (!music->IsActive()) return;
  // The placeholder runs after the last object for the end fade-out and fades every sound out.
  auto* placeholder = New<TDummySlideShowObject>();
  placeholder->SetDuration(music->EndFadeOut);
  TSlideShowObjectEvent* started = New<TSlideShowObjectEventObjectStarted>();
  placeholder->CreateEvents()->Add(started);
  auto* action = New<TFadeSoundAction>();
  action->FadeSettings()->Volume = 0;
  action->FadeSettings()->Duration = music->EndFadeOut;
  action->FadeSettings()->Mode = kFadeBothLists;
  started->CreateActions()->Add(action);
  show_->Items()->AddObject(placeholder);
  musicPlaceholder_ = placeholder;
}

void TBaseSlideShowPlayer::RemoveMusicPlaceholder() {
  if (!musicPlaceholder_ || !show_) return;
  Erase(active_, musicPlaceholder_);
  Erase(initializing_, musicPlaceholder_);
  timeList_.Remove(musicPlaceholder_);
  show_->Items()->RemoveObject(musicPlaceholder_, true);
  musicPlaceholder_ = nullptr;
}

void TBaseSlideShowPlayer::PrepareRun() {
  objectsToPlay_ = show_->Items();
  if (!show_->PreparedForPlaying) {
    ExpandShow();
    show_->PreparedForPlaying = true;
  }
  // Run ids after the expansion, so that the chapters it made sort with their objects.
  std::vector<TSlideShowObject*> all;
  show_->CollectObjects(all);
  for (TSlideShowObject* obj : all) {
    if (Ref<IPlayable> playable = PlayableOf(obj)) {
      playable->Reset();
      playable->SetRunID(++gRunID);
    }
  }
  ComputeShowStartTimes();
}

void TBaseSlideShowPlayer::ExpandShow() {
  TWatermarkProperties* watermarks = show_->WatermarkProperties();
  if (watermarkAllowed_ && watermarks && watermarks->WatermarksOn) BuildWatermarkChapters(*show_, objectsToPlay_);
  std::vector<TSlideShowObject*> all;
  show_->CollectObjects(all);
  for (TSlideShowObject* obj : all) {
    obj->PreparePlayback();
    if (obj->GetEnabled() && PlayableOf(obj) && GetAttributeFlag(obj)) show_->PlayAttributes[0] = 1;
  }
  ExpandList(show_->Items(), 0);
}

void TBaseSlideShowPlayer::ExpandList(TSlideShowObjectList* list, int from) {
  for (int i = from; list && i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Item(i);
    Ref<IExpandable> expandable = QueryAs<IExpandable>(obj);
    Ref<IExpandToList> toList = expandable ? nullptr : QueryAs<IExpandToList>(obj);
    if (!expandable && !toList) {
      ExpandList(obj->GetChildObjectList(), 0);
      continue;
    }
    Ref<IPlayable> playable = PlayableOf(obj);
    const std::int32_t track = obj->GetTrack();
    // The object keeps its place in a chapter of its own; the chapter plays where it played, and the
    // objects it expands to play beside it on their own tracks.
    TOwned<TParallelSlideShowObject> chapter(New<TParallelSlideShowObject>());
    if (playable) {
      chapter->SetOffset(playable->GetOffset());
      playable->SetOffset(0);
      playable->InvalidateStartTime();
    }
    const std::int32_t duration = obj->GetDuration();
    chapter->SetDuration(duration);
    chapter->SetTrack(track);
    TSlideShowObjectList* children = chapter->CreateItems();
    TSlideShowObjectList* expansion = expandable ? expandable->GetExpansion() : toList->ExpandToList(this);
    // The chapter is filled before it takes the object's place (standing in no list, its changes
    // move nothing), then exchanged for the object: nothing else in the list moves, so expanding a
    // long list costs the same per object as a short one.
    children->AddObject(obj);
    while (expansion && expansion->GetCount() > 0) {
      TSlideShowObject* part = expansion->Item(0);
      expansion->RemoveObject(part, false);
      children->AddObject(part);
    }
    for (int k = 0; k < children->GetCount(); ++k) children->Item(k)->SetTrack(k);
    TParallelSlideShowObject* placed = chapter.get();
    list->ExchangeObject(i, chapter.detach());
    // Only a chapter that lasts otherwise than the object moves what comes after it.
    if (placed->GetDuration() != duration) placed->InvalidateStartTimesFromHere();
    ExpandList(placed->GetChildObjectList(), 1);
  }
}

void TBaseSlideShowPlayer::ComputeShowStartTimes() {
  enum class TMode { Sequential, Chapter, Collage };
  struct TWalk {
    static void Run(TSlideShowObjectList* list, std::int64_t base, TMode mode) {
      if (!list) return;
      for (int i = 0; i < list->GetCount(); ++i) {
        TSlideShowObject* obj = list->Item(i);
        Ref<IPlayable> playable = PlayableOf(obj);
        if (!playable || !obj->GetEnabled()) continue;
        std::int64_t start = base;
        if (mode == TMode::Chapter) start = base + playable->GetStartTime();
        playable->SetShowStartTime(Clamp32(start));
        if (Ref<ICollection> collection = QueryAs<ICollection>(obj)) {
          TMode inner = TMode::Sequential;
          if (Supports<IChapter>(obj)) inner = TMode::Chapter;
          if (Supports<ICollage>(obj) || mode == TMode::Collage) inner = TMode::Collage;
          Run(collection->GetItems(), start, inner);
        }
        if (mode == TMode::Sequential) base += DurationOf(obj);
      }
    }
  };
  TWalk::Run(show_->Items(), 0, TMode::Sequential);
}

void TBaseSlideShowPlayer::StartPlayback() {
  // The real-time clock (the music's, when it does not follow the show) starts with the show, not
  // when its preparation began: the first track is heard from its start.
  SetRealTime(startPosition_);
  StartClock(startPosition_);
  StartOutput(startPosition_);
  ResumeEvents();
}

void TBaseSlideShowPlayer::DoneSlideShow() {
  if (!initialized_) return;
  initialized_ = false;
  DoResume(false);
  SuspendEvents();
  StopClock();
  StopOutput();
  if (workers_) workers_->CancelAllJobs();
  initializing_.clear();
  active_.clear();
  queuedEvents_.Clear();
  // The background music closes its items' sounds and takes its fades out as it goes.
  ClearHighPriorityEvents();
  if (show_) {
    if (TMusicProperties* music = show_->MusicProperties())
      for (int i = 0; i < music->PlayList()->Count(); ++i) music->PlayList()->Item(i)->CloseSound();
    std::vector<TSlideShowObject*> all;
    show_->CollectObjects(all);
    for (TSlideShowObject* obj : all) ResetObject(obj);
  }
  RemoveMusicPlaceholder();
  if (soundSystem_) {
    try {
      Ref<ISoundListLock> lock = soundSystem_->LockSoundLists();
      lock->GetMusicList()->ReleaseAll(false);
      lock->GetSoundList()->ReleaseAll(false);
    } catch (...) {
    }
  }
  DoneSoundSystem();
  presented_.reset();
  workers_.reset();
  timeList_.Clear();
}

void TBaseSlideShowPlayer::ResetObject(TSlideShowObject* obj) {
  Ref<IPlayable> playable = PlayableOf(obj);
  if (!playable) return;
  playable->Reset();
  playable->ReleaseResources();
  // Metadata read from the object's file on demand (a picture's orientation, asked while it was
  // prepared) goes too: a long show would otherwise keep the metadata blocks of every picture it
  // showed. The next question reads them again; metadata the document holds stays.
  if (TMetaData* metaData = obj->MetaData(); metaData && metaData->LoadedOnDemand()) metaData->Clear();
}

void TBaseSlideShowPlayer::Restart() {
  DoneSlideShow();
  if (OnRestart)
    if (TSlideShow* next = OnRestart()) SetSlideShow(next, false);
  InitSlideShow(0, nullptr);
  StartPlayback();
}

std::uint8_t TBaseSlideShowPlayer::HandleShowEnd(bool flag) {
  if (finished_) return kShowEndFinish;
  TSlideShowProperties* props = show_ ? show_->ShowProperties() : nullptr;
  if (flag && props && !props->GetEndOption()) {
    SetFinished();
    return kShowEndFinish;
  }
  const std::uint8_t action = props ? props->GetEndAction() : 1;
  std::uint8_t result;
  if (action == 2 || action == 3) {
    const std::uint8_t answer = QueryEndOfShow();
    if (answer == 0)
      result = flag ? kShowEndRestartAsked : kShowEndRestart;
    else if (answer == 2)
      result = kShowEndRestart;
    else
      result = kShowEndFinish;
  } else {
    result = flag ? static_cast<std::uint8_t>(kShowEndFinish) : action;
  }
  if (result == kShowEndRestart || result == kShowEndRestartAsked)
    Restart();
  else if (result == kShowEndFinish)
    SetFinished();
  return result;
}

}  // namespace ost
