#include "slideshow/SlideShowPlayerRun.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "imaging/bitmap/MultiThreadImp.h"
#include "platform/fonts/FontLookup.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerFrames.h"
#include "slideshow/SlideShowPlayerHooks.h"
#include "slideshow/SlideShowPlayerJumps.h"
#include "slideshow/SlideShowPlayerListeners.h"
#include "slideshow/SlideShowPlayerObjectLists.h"
#include "slideshow/SlideShowPlayerSound.h"
#include "slideshow/SlideShowPlayerTools.h"
#include "slideshow/ThreadedInitialization.h"
#include "slideshow/Watermark.h"

namespace ost {

using namespace player_tools;

namespace {

// Run ids are unique in the process: a new run of an object never looks like an old one.
std::atomic<std::int32_t> gRunID{0};

}  // namespace

TSlideShowPlayerRun::TSlideShowPlayerRun(TSlideShowPlayerHooks& hooks, const TSlideShowPlayerOptions& options,
                                         TSlideShowPlayerObjectLists& lists, TSlideShowPlayerSound& sound,
                                         TSlideShowPlayerFrames& frames, TSlideShowPlayerJumps& jumps,
                                         TBaseSlideShowPlayer* player)
    : hooks_(hooks),
      options_(options),
      lists_(lists),
      sound_(sound),
      frames_(frames),
      jumps_(jumps),
      forExpansion_(player) {}

TSlideShowPlayerRun::~TSlideShowPlayerRun() = default;

void TSlideShowPlayerRun::SetSlideShow(TSlideShow* show, bool makeCopy) {
  lists_.ForgetNotShown();
  ownedShow_.reset();
  show_ = nullptr;
  if (makeCopy && show) {
    ownedShow_ = MakeOwned<TSlideShow>();
    ownedShow_->Assign(show);
    show_ = ownedShow_.get();
  } else {
    show_ = show;
  }
  lists_.SetShow(show_);
  sound_.SetShow(show_);
  // The show's own player settings, when it keeps any, replace the player's.
  if (TPropertiesList* sets = show_ ? show_->PropertyList() : nullptr)
    for (int i = 0; i < sets->GetCount(); ++i)
      if (TProperties* set = sets->GetProperties(i); set && set->InheritsFrom(TSlideShowPlayerProperties::StaticClass())) {
        lists_.SetProperties(set);
        break;
      }
}

void TSlideShowPlayerRun::InitSlideShow(std::int32_t startTime, TSlideShowObject* startObject) {
  TSlideShowPlayerObjectLists& lists = lists_;
  TSlideShowPlayerSound& sound = sound_;
  TSlideShowPlayerFrames& frames = frames_;
  frames.StartRun();
  hooks_.InitSoundSystem();
  if (initialized_ || !show_) return;
  initialized_ = true;
  finished_ = false;
  lists.StartWorkers(TSlideShowPlayerObjectLists::WorkerCountFor(static_cast<unsigned>(GetProcessorCount())));
  frames.PrepareFirstFrame();
  hooks_.StopClock();
  hooks_.StopOutput();
  if (options_.RandomOrder) ShuffleSlideShow(show_, options_.Random);
  lists.ClearLists();
  sound.ClearHighPriorityEvents();
  InstallShowFonts();
  sound.PrepareMusic();
  PrepareRun();
  frames.SetShowDuration(show_->GetDuration());
  lists.LoadTimeList(show_);
  if (startTime == 0 && startObject) {
    for (TSlideShowObject* obj = startObject; obj; obj = show_->GetNextObject(obj)) {
      if (Ref<IPlayable> playable = PlayableOf(obj)) {
        startTime = playable->GetShowStartTime();
        break;
      }
    }
  }
  lists.BeginInitialUpdate();
  hooks_.SetTime(startTime);
  hooks_.SetRealTime(startTime);
  hooks_.Log("Pre init slideshow time: " + std::to_string(startTime) + " ms");
  lists.UpdateObjectLists(lists.Properties()->CurrentOnly, false);
  lists.InitializeObjects(-1);
  TThreadedInitialization* workers = lists.Workers();
  workers->EnableIdleInitialization();
  workers->WaitForAllJobs();
  workers->DisableIdleInitialization();
  // What the workers finished joins the active list before the first frame.
  lists.UpdateObjectLists(lists.Properties()->CurrentOnly, true);
  hooks_.Log("Post init slideshow time: " + std::to_string(hooks_.GetTime()) + " ms");
  frames.ResetFrameRate();
  if (startTime != 0) lists.SyncActiveObjects();
  if (options_.StartPaused) {
    jumps_.StartPaused();
    jumps_.JumpNext(true, false);
  }
  sound.StartBackgroundMusic();
  sound.SetRunVolumes(options_.MasterVolume);
  startPosition_ = startTime;
}

void TSlideShowPlayerRun::InstallShowFonts() {
  RemoveShowFonts();
  if (show_->GetFileName().empty()) return;
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(show_->GetFileName()).parent_path() / "Fonts";
  std::error_code error;
  if (!fs::is_directory(folder, error)) return;
  std::vector<std::string> files;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error))
    if (it->is_regular_file(error)) files.push_back(it->path().string());
  std::sort(files.begin(), files.end());
  // Files that are no fonts are passed over; the show plays with the fonts there are.
  for (const std::string& file : files)
    if (AddApplicationFont(file)) showFonts_.push_back(file);
}

void TSlideShowPlayerRun::RemoveShowFonts() {
  for (const std::string& file : showFonts_) RemoveApplicationFont(file);
  showFonts_.clear();
}

void TSlideShowPlayerRun::PrepareRun() {
  objectsToPlay_ = show_->Items();
  if (!show_->PreparedForPlaying) {
    ExpandShow();
    show_->PreparedForPlaying = true;
  }
  // Run ids after the expansion, so that the chapters it made sort with their objects. Every object
  // that asks for it hears of the new run.
  std::vector<TSlideShowObject*> all;
  show_->CollectObjects(all);
  for (TSlideShowObject* obj : all) {
    if (Ref<IPlayable> playable = PlayableOf(obj)) {
      playable->Reset();
      playable->SetRunID(++gRunID);
    }
    if (Ref<IPlaybackInit> init = QueryAs<IPlaybackInit>(obj)) init->InitPlayback();
  }
  ComputeShowStartTimes();
}

void TSlideShowPlayerRun::ExpandShow() {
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

void TSlideShowPlayerRun::ExpandList(TSlideShowObjectList* list, int from) {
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
    TSlideShowObjectList* expansion = expandable ? expandable->GetExpansion() : toList->ExpandToList(forExpansion_);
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

void TSlideShowPlayerRun::ComputeShowStartTimes() {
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

void TSlideShowPlayerRun::StartPlayback() {
  // The real-time clock (the music's, when it does not follow the show) starts with the show, not
  // when its preparation began: the first track is heard from its start.
  hooks_.SetRealTime(startPosition_);
  hooks_.StartClock(startPosition_);
  hooks_.StartOutput(startPosition_);
  sound_.ResumeEvents();
}

void TSlideShowPlayerRun::DoneSlideShow() {
  if (!initialized_) return;
  TSlideShowPlayerObjectLists& lists = lists_;
  TSlideShowPlayerSound& sound = sound_;
  initialized_ = false;
  hooks_.DoResume(false);
  sound.SuspendEvents();
  hooks_.StopClock();
  hooks_.StopOutput();
  lists.CancelWorkerJobs();
  lists.ClearLists();
  frames_.EndRun();
  // The background music closes its items' sounds and takes its fades out as it goes.
  sound.ClearHighPriorityEvents();
  if (show_) {
    sound.CloseMusicSounds();
    std::vector<TSlideShowObject*> all;
    show_->CollectObjects(all);
    for (TSlideShowObject* obj : all) lists.ResetObject(obj);
  }
  if (TSlideShowObject* placeholder = sound.MusicPlaceholder(); placeholder && show_) lists.RemoveFromRun(placeholder);
  sound.RemoveMusicPlaceholder();
  sound.ReleaseSoundLists();
  hooks_.DoneSoundSystem();
  lists.StopWorkers();
  lists.EndRun();
}

void TSlideShowPlayerRun::Restart() {
  hooks_.DoneSlideShow();
  if (options_.OnRestart)
    if (TSlideShow* next = options_.OnRestart()) SetSlideShow(next, false);
  hooks_.InitSlideShow(0, nullptr);
  StartPlayback();
}

std::uint8_t TSlideShowPlayerRun::HandleShowEnd(bool flag) {
  if (finished_) return kShowEndFinish;
  TSlideShowProperties* props = show_ ? show_->ShowProperties() : nullptr;
  if (flag && props && !props->GetEndOption()) {
    hooks_.SetFinished();
    return kShowEndFinish;
  }
  const std::uint8_t action = props ? props->GetEndAction() : 1;
  std::uint8_t result;
  if (action == 2 || action == 3) {
    const std::uint8_t answer = hooks_.QueryEndOfShow();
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
    hooks_.Restart();
  else if (result == kShowEndFinish)
    hooks_.SetFinished();
  return result;
}

}  // namespace ost
