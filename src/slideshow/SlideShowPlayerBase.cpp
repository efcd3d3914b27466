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
#include "platform/InterfaceList.h"
#include "platform/fonts/FontLookup.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/BaseSimpleTextSlideShowObject.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/MusicPlayList.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/ThreadedInitialization.h"
#include "slideshow/Watermark.h"

namespace ost {

namespace {

const TSlideShowPlayerClassInfo* AsPlayerClass(TClass cls) {
  if (!cls || !cls->InheritsFrom(TBaseSlideShowPlayer::StaticClass())) return nullptr;
  return dynamic_cast<const TSlideShowPlayerClassInfo*>(cls);
}

// The most pictures that begin after the current time the player prepares ahead, whatever its
// look-ahead: with pictures of a second each the workers' 30 s would hold thirty prepared bitmaps.
constexpr int kMaxPicturesAhead = 6;

// Run ids are unique in the process: a new run of an object never looks like an old one.
std::atomic<std::int32_t> gRunID{0};

Ref<IPlayable> PlayableOf(TSlideShowObject* obj) { return QueryAs<IPlayable>(obj); }

std::int32_t DurationOf(TSlideShowObject* obj) {
  Ref<IDuration> duration = QueryAs<IDuration>(obj);
  return duration ? duration->GetDuration() : 0;
}

std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The objects that Obj's dependants are (objects that need Obj).
std::vector<TSlideShowObject*> DependantsOf(TSlideShowObject* obj, bool recursive) {
  std::vector<TSlideShowObject*> result;
  Ref<IInterfaceList> list = CollectDependencies(obj, recursive, true);
  for (int i = 0; list && i < list->GetCount(); ++i) {
    Ref<ISlideShowObjectDependency> dep = list->Get(i).As<ISlideShowObjectDependency>();
    if (TSlideShowObject* target = dep ? dep->GetObject() : nullptr; target && target != obj) result.push_back(target);
  }
  return result;
}

// An expandable composite plays through its expansion; it draws frames of its own only while it
// says it is ready to.
bool PlaysItself(TSlideShowObject* obj) { return !PlaysThroughExpansion(obj); }

void Erase(std::vector<TSlideShowObject*>& list, TSlideShowObject* obj) {
  list.erase(std::remove(list.begin(), list.end(), obj), list.end());
}

bool Contains(const std::vector<TSlideShowObject*>& list, TSlideShowObject* obj) {
  return std::find(list.begin(), list.end(), obj) != list.end();
}

}  // namespace

// ---- stop watches

TRealTimeSlideShowPlayerStopWatch::TRealTimeSlideShowPlayerStopWatch(TBaseSlideShowPlayer* player)
    : player_(player) {
  // The base constructor started on the base clock; start again on the player's.
  Restart(0);
}

std::uint32_t TRealTimeSlideShowPlayerStopWatch::Now() { return static_cast<std::uint32_t>(player_->GetRealTime()); }

TSlideShowPlayerStopWatch::TSlideShowPlayerStopWatch(TBaseSlideShowPlayer* player)
    : TRealTimeSlideShowPlayerStopWatch(player) {
  Restart(0);
}

std::uint32_t TSlideShowPlayerStopWatch::Now() { return static_cast<std::uint32_t>(Player()->GetTime()); }

std::string FormatFrameRate(std::int64_t frames, std::int64_t elapsedUs) {
  if (elapsedUs <= 0) return "? fps";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f fps", static_cast<double>(frames) * 1e6 / static_cast<double>(elapsedUs));
  return text;
}

TClass FindDefaultPlayerClass(const TPlugins* registry) {
  if (!registry) return nullptr;
  TClass first = nullptr;
  for (int i = 0; i < registry->GetCount(); ++i) {
    const TSlideShowPlayerClassInfo* player = AsPlayerClass(registry->GetItem(i)->PluginClass());
    if (!player) continue;
    if (player->IsPreferredPlayerClass()) return player;
    if (!first) first = player;
  }
  return first;
}

TClass FindRegisteredPlayerClass(const TPlugins* registry, std::string_view className) {
  if (!registry || className.empty()) return nullptr;
  return AsPlayerClass(registry->FindPluginClass(className));
}

// ---- life

TBaseSlideShowPlayer::TBaseSlideShowPlayer() : properties_(MakeOwned<TSlideShowPlayerProperties>()) {}

TBaseSlideShowPlayer::~TBaseSlideShowPlayer() {
  // A concrete player ends its run in its own destructor, while its clocks and buffers still exist;
  // what is left here is only freed.
  try {
    highPriority_.Clear();
    workers_.reset();
    RemoveShowFonts();
  } catch (...) {
  }
}

std::unique_ptr<TStopWatch> TBaseSlideShowPlayer::MakeStopWatch() {
  return std::make_unique<TSlideShowPlayerStopWatch>(this);
}

std::unique_ptr<TStopWatch> TBaseSlideShowPlayer::MakeBenchmarkStopWatch() {
  return std::make_unique<TSlideShowPlayerStopWatch>(this);
}

void TBaseSlideShowPlayer::RunCPUBenchmark() {
  constexpr std::int32_t kIterations = 1000000;
  std::unique_ptr<TStopWatch> watch = MakeBenchmarkStopWatch();
  watch->Restart(0);
  // Volatile keeps the loop from being folded away.
  volatile double value = 1.0;
  for (std::int32_t i = 0; i < kIterations; ++i) value = value * 1.0000001 + 0.5 / (i + 1.0);
  std::int32_t elapsed = watch->Stop();
  if (elapsed <= 0) elapsed = 1;
  BenchmarkValuePtr measured = TIntegerBenchmarkValue::Create(kIterations);
  measured->SetTime(elapsed);
  benchmark_.AddValue("CPU", std::move(measured));
}

std::int64_t TBaseSlideShowPlayer::ProcessClockMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TBaseSlideShowPlayer::InstallShowFonts() {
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

void TBaseSlideShowPlayer::RemoveShowFonts() {
  for (const std::string& file : showFonts_) RemoveApplicationFont(file);
  showFonts_.clear();
}

int TBaseSlideShowPlayer::WorkerCountFor(unsigned processors) {
  return processors > 1 ? static_cast<int>(processors / 2) : 1;
}

std::int32_t TBaseSlideShowPlayer::GetMusicTime() {
  TMusicProperties* music = show_ ? show_->MusicProperties() : nullptr;
  return music && music->FollowShow ? GetTime() : GetRealTime();
}

void TBaseSlideShowPlayer::WaitFrameInterval(std::int32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 0)));
}

void TBaseSlideShowPlayer::PresentRects(TRectList& presented, const TRectList& rects) {
  for (const TRect& r : rects) PresentRect(presented, r);
}

void TBaseSlideShowPlayer::InitSoundSystem() { soundSystem_ = MakeSoundSystem(); }

void TBaseSlideShowPlayer::SetPlayerProperties(TProperties* source) {
  if (!source || !source->InheritsFrom(TSlideShowPlayerProperties::StaticClass())) return;
  TOwned<TSlideShowPlayerProperties> properties = MakeOwned<TSlideShowPlayerProperties>();
  properties->Assign(source);
  properties_ = std::move(properties);
}

// ---- the show and the run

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
  workers_ = std::make_unique<TThreadedInitialization>(WorkerCountFor(std::thread::hardware_concurrency()),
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
    chapter->SetDuration(obj->GetDuration());
    TSlideShowObjectList* children = chapter->CreateItems();
    TSlideShowObjectList* expansion = expandable ? expandable->GetExpansion() : toList->ExpandToList(this);
    list->RemoveObject(obj, false);
    children->AddObject(obj);
    while (expansion && expansion->GetCount() > 0) {
      TSlideShowObject* part = expansion->Item(0);
      expansion->RemoveObject(part, false);
      children->AddObject(part);
    }
    for (int k = 0; k < children->GetCount(); ++k) children->Item(k)->SetTrack(k);
    TParallelSlideShowObject* placed = chapter.get();
    list->InsertObject(i, chapter.detach());
    placed->SetTrack(track);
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
  if (auto* p = dynamic_cast<TPlayableSlideShowObject*>(obj)) p->ReleaseResources();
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

// ---- frames

void TBaseSlideShowPlayer::DoFrame() {
  const std::int32_t previous = frameStart_;
  frameStart_ = GetTime();
  std::int32_t wait = 0;
  ProcessTick(wait);
  if (OnFrame) OnFrame(previous, frameStart_);
  AfterFrame();
  frameEnd_ = GetTime();
  if (initialized_) PreInitialize(wait);
}

bool TBaseSlideShowPlayer::ProcessTick(std::int32_t& waitTime) {
  bool result;
  if (paused_ && !pauseAtPosition_ && std::string_view(ClassName()) != "TDXSlideShowPlayer") {
    waitTime = 0;
    result = true;
  } else {
    if (pauseAtPosition_ && GetTime() >= pausePosition_) {
      PauseNow();
      SetTime(pausePosition_);
    }
    if (FrameClockEnabled && std::int64_t{nextFrameDue_} - GetFrameInterval() - GetTime() > 0) {
      WaitFrameInterval(GetFrameInterval());
      if (ForceRender || renderRequested_ || lastWait_ < 0) {
        waitTime = RenderFrame();
        renderRequested_ = false;
      } else {
        // Nothing to draw yet, but the music and the fades keep their clock: its items start and
        // end on time, not at the next picture's frame.
        ProcessHighPriorityEvents();
        waitTime = nextFrameDue_ - GetTime();
      }
      result = false;
    } else {
      waitTime = RenderFrame();
      result = true;
    }
    nextFrameDue_ = Clamp32(std::int64_t{GetTime()} + std::max(waitTime, 0));
    lastWait_ = waitTime;
    waitTime = initialUpdate_ ? -1 : std::max(waitTime, 0);
  }
  if (workers_) {
    if (waitTime > 0)
      workers_->EnableIdleInitialization();
    else
      workers_->DisableIdleInitialization();
  }
  return result;
}

void TBaseSlideShowPlayer::CopyRectToFront(const TRect* rect) {
  TBitmap32* front = GetFrontBuffer();
  TBitmap32* back = GetBackBuffer();
  if (!front || !back) return;
  const TDrawMode mode = back->DrawMode();
  back->SetDrawMode(dmOpaque);
  if (rect)
    front->Draw(rect->Left, rect->Top, *rect, *back);
  else
    front->Draw(0, 0, *back);
  back->SetDrawMode(mode);
}

std::int32_t TBaseSlideShowPlayer::PlayObject(TSlideShowObject* obj, bool finalCall) {
  TBitmap32* front = GetFrontBuffer();
  const std::int32_t now = GetTime();
  if (front) {
    if (auto* bitmap = dynamic_cast<TBaseBitmapSlideShowObject*>(obj)) {
      const std::int32_t wait = bitmap->PlayFrame(*front, GetBackBuffer(), now, finalCall);
      if (!finalCall && !bitmap->Bitmap() && bitmap->GetLoadState() == kLoadStateFailed) {
        // The picture could not be loaded: its placeholder fills the output for its time.
        bitmap->PaintPlaceholderRect(*front, front->BoundsRect());
        dirty_.Add(front->BoundsRect());
      }
      return wait;
    }
    if (Ref<IPlayerFrame> frame = QueryAs<IPlayerFrame>(obj))
      return frame->PlayFrame(*front, GetBackBuffer(), now, finalCall);
  }
  if (auto* sound = dynamic_cast<TSoundSlideShowObject*>(obj)) return sound->PlayWith(this);
  if (auto* placeholder = dynamic_cast<TDummySlideShowObject*>(obj)) return placeholder->PlayAt(now);
  Ref<IPlayable> playable = PlayableOf(obj);
  return playable ? playable->Play() : -1;
}

void TBaseSlideShowPlayer::FireEvent(TSlideShowObject* obj, TClass eventClass) {
  auto* playable = dynamic_cast<TPlayableSlideShowObject*>(obj);
  TSlideShowObjectEventList* events = playable ? playable->GetEvents() : nullptr;
  if (!events) return;
  if (TSlideShowObjectEvent* event = events->FindByClass(eventClass)) playable->ExecuteEventActions(this, event);
}

void TBaseSlideShowPlayer::FireStartEvents(TSlideShowObject* obj) {
  auto* playable = dynamic_cast<TPlayableSlideShowObject*>(obj);
  TSlideShowObjectEventList* events = playable ? playable->GetEvents() : nullptr;
  if (!events || eventsSuspended_) return;
  // The started event fires before the object's first frame.
  if (playable->GetState() == kPlayIdle || playable->GetState() == kPlayInitializing)
    FireEvent(obj, TSlideShowObjectEventObjectStarted::StaticClass());
  const std::int64_t since = std::int64_t{GetTime()} - playable->GetShowStartTime();
  for (int i = 0; i < events->GetCount(); ++i) {
    TSlideShowObjectEvent* event = events->GetItem(i);
    if (auto* timer = dynamic_cast<TSlideShowObjectEventTimer*>(event)) {
      if (timer->Fired || timer->Time < 0 || since < timer->Time) continue;
      timer->Fired = true;
      playable->ExecuteEventActions(this, timer);
      continue;
    }
    if (dynamic_cast<TSlideShowObjectEventObjectStarted*>(event) ||
        dynamic_cast<TSlideShowObjectEventObjectFinished*>(event))
      continue;
    // Other kinds fire once for each event of their class raised for this frame.
    for (int q = 0; q < queuedEvents_.GetCount(); ++q) {
      TSlideShowObjectEvent* queued = queuedEvents_.GetItem(q);
      if (queued->ClassType() != event->ClassType()) continue;
      event->AssignData(queued);
      playable->ExecuteEventActions(this, event);
    }
  }
}

void TBaseSlideShowPlayer::QueueObjectEvent(TSlideShowObjectEvent* event) {
  if (event) queuedEvents_.Add(event);
}

std::int32_t TBaseSlideShowPlayer::RenderFrame() {
  ProcessHighPriorityEvents();
  std::int32_t result = -1;
  TBitmap32* front = GetFrontBuffer();
  if (active_.empty()) {
    if (fullRepaint_) {
      fullRepaint_ = false;
      CopyRectToFront(nullptr);
      if (presented_ && front) {
        presented_->Clear();
        presented_->Add(front->BoundsRect());
        PresentFrame(*presented_);
      }
    }
    if (!initialUpdate_ && showDuration_ < GetTime()) HandleShowEnd(false);
    return result;
  }
  fullRepaint_ = true;
  if (presented_) presented_->Clear();
  TRectMerger merger;
  const TRect bounds = front ? front->BoundsRect() : TRect{};
  merger.Reset(bounds);
  merger.AddRects(&dirty_);
  merger.MergeBands();
  {
    TRectList restore;
    merger.GetRects(restore, true);
    for (const TRect& r : restore) CopyRectToFront(&r);
  }
  dirty_.Clear();
  const std::int32_t now = GetTime();
  for (std::size_t i = 0; i < active_.size();) {
    TSlideShowObject* obj = active_[i];
    Ref<IPlayable> playable = PlayableOf(obj);
    if (!playable || !PlaysItself(obj)) {
      ++i;
      continue;
    }
    const std::int32_t start = playable->GetShowStartTime();
    if (paused_ && pauseAtPosition_ && start >= pausePosition_) {
      ++i;
      continue;
    }
    Ref<IVisible> visible = QueryAs<IVisible>(obj);
    if (!playable->IsFinished() && std::int64_t{start} + DurationOf(obj) >= now) {
      FireStartEvents(obj);
      const std::int32_t wait = PlayObject(obj, false);
      if (wait >= 0) result = result < 0 ? wait : std::min(result, wait);
      if (visible) dirty_.AddList(visible->GetUpdateRects());
      ++i;
      continue;
    }
    if (playable->GetState() != kPlayFinishedKept) {
      PlayObject(obj, true);
      renderRequested_ = true;
      if (visible) dirty_.AddList(visible->GetUpdateRects());
      if (!eventsSuspended_) FireEvent(obj, TSlideShowObjectEventObjectFinished::StaticClass());
    }
    bool kept = false;
    for (TSlideShowObject* dependant : DependantsOf(obj, false)) {
      Ref<IPlayable> d = PlayableOf(dependant);
      if (d && (d->GetState() == kPlayInitializing || d->GetState() == kPlayPlaying)) kept = true;
    }
    if (kept) {
      playable->MarkFinished();
      ++i;
    } else {
      // What it prepared goes with it: a show of any length keeps only the pictures of its
      // look-ahead. Played again (a jump back, the next round) it is prepared afresh.
      ResetObject(obj);
      active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  queuedEvents_.Clear();
  merger.Reset(bounds);
  merger.AddRects(&dirty_);
  merger.MergeBands();
  TRectList merged;
  merger.GetRects(merged, true);
  if (merged.Count() > 0 && presented_) {
    presented_->AddList(&merged);
    PresentRects(*presented_, merged);
  }
  if (ShowFrameRate) DrawFrameRate();
  return result;
}

void TBaseSlideShowPlayer::DrawFrameRate() {
  // The overlay is a help for the eye: whatever goes wrong in it leaves the frame as it is.
  try {
    ++framesCounted_;
    const std::int64_t now = ProcessClockMicroseconds();
    TBitmap32* front = GetFrontBuffer();
    if (front) {
      const TFont font;
      const std::int32_t height = MeasureText(font, "Wg", kDTSingleLine).cy;
      const TRect area{0, 0, 100, height};
      front->FillRectS(area, 0xFFFFFFFF);
      DrawTextOnBitmap32(*front, font, area, FormatFrameRate(framesCounted_, now - frameRateStart_), 0xFF000000,
                         kDTLeft | kDTSingleLine);
      if (presented_) {
        presented_->Add(area);
        PresentRect(*presented_, area);
      }
    }
    framesCounted_ = 0;
    frameRateStart_ = now;
  } catch (...) {
  }
}

// ---- pause and jumps

void TBaseSlideShowPlayer::SetPaused(bool value) {
  if (value == paused_) return;
  if (value)
    Pause();
  else
    Resume();
}

void TBaseSlideShowPlayer::Pause() {
  if (!paused_) DoPause(false);
}

void TBaseSlideShowPlayer::Resume() {
  if (paused_) DoResume(false);
}

void TBaseSlideShowPlayer::PauseNow() {
  pauseAtPosition_ = false;
  DoPause(true);
}

void TBaseSlideShowPlayer::DoPause(bool force) {
  if (paused_ && !force) return;
  paused_ = true;
  StopClock();
  if (soundSystem_) {
    Ref<ISoundListLock> lock = soundSystem_->LockSoundLists();
    TMusicProperties* music = show_ ? show_->MusicProperties() : nullptr;
    if (music && music->FollowShow) {
      lock->GetMusicList()->SetPaused(true);
      SuspendEvents();
    }
    lock->GetSoundList()->SetPaused(true);
  }
  if (OnPauseChanged) OnPauseChanged(true);
}

void TBaseSlideShowPlayer::DoResume(bool pauseAtPosition) {
  if (!paused_) return;
  if (soundSystem_) {
    Ref<ISoundListLock> lock = soundSystem_->LockSoundLists();
    TMusicProperties* music = show_ ? show_->MusicProperties() : nullptr;
    if (music && music->FollowShow) {
      lock->GetMusicList()->SetPaused(false);
      ResumeEvents();
    }
    lock->GetSoundList()->SetPaused(false);
  }
  pauseAtPosition_ = pauseAtPosition;
  RestartClock();
  if (!pauseAtPosition_) paused_ = false;
  if (OnPauseChanged) OnPauseChanged(paused_);
}

void TBaseSlideShowPlayer::DoJumpTo(std::int32_t time, bool fullInit) {
  StopClock();
  for (std::size_t i = active_.size(); i-- > 0;) {
    TSlideShowObject* obj = active_[i];
    const TTimeListItem* item = timeList_.FindItem(obj);
    if (!PlayableOf(obj) || !item || item->Begin > time || time > item->End) {
      ResetObject(obj);
      active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  SetTime(time);
  ReleaseStaleObjects();
  UpdateObjectLists(false, false);
  // A copy: a listener may not change the list it is told from.
  const std::vector<TSlideShowObject*> told = active_;
  for (TSlideShowObject* obj : told)
    if (Ref<IJumpListener> listener = QueryAs<IJumpListener>(obj)) listener->PlayerJumped(this, 2, time);
  InitializeObjects(fullInit ? -1 : 0);
  if (workers_ && fullInit) workers_->WaitForAllJobs();
  UpdateObjectLists(false, true);
  SyncActiveObjects();
  // Everything is drawn again at the new time.
  if (TBitmap32* front = GetFrontBuffer()) dirty_.Add(front->BoundsRect());
  renderRequested_ = true;
  RestartClock();
}

void TBaseSlideShowPlayer::JumpTo(std::int32_t time, bool fullInit) {
  DoJumpTo(time, fullInit);
  if (paused_) {
    pausePosition_ = time;
    pauseAtPosition_ = true;
  }
}

void TBaseSlideShowPlayer::JumpNext(bool prepareStartPaused, bool fullInit) {
  std::int32_t begin = -1;
  std::int32_t end = -1;
  if (prepareStartPaused) {
    if (!timeList_.FindNextEnd(GetTime(), begin, end)) return;
  } else if (paused_ && GetTime() == pausePosition_) {
    if (!timeList_.FindNextStart(GetTime(), false, begin, end)) return;
  } else if (!timeList_.FindNextStart(GetTime() + 1, true, begin, end)) {
    return;
  }
  CopyAllToFront();
  if (!prepareStartPaused) DoJumpTo(begin, fullInit);
  if (paused_) {
    pausePosition_ = end;
    if (prepareStartPaused)
      pauseAtPosition_ = true;
    else
      DoResume(true);
  }
}

void TBaseSlideShowPlayer::JumpPrevious(bool fullInit) {
  std::int32_t begin = -1;
  std::int32_t end = -1;
  if (!timeList_.FindPreviousRange(GetTime(), begin, end)) return;
  CopyAllToFront();
  DoJumpTo(begin, fullInit);
  if (paused_) {
    pausePosition_ = end;
    DoResume(true);
  }
}

void TBaseSlideShowPlayer::JumpToObject(TSlideShowObject* obj, bool fullInit) {
  if (Ref<IPlayable> playable = PlayableOf(obj)) DoJumpTo(playable->GetShowStartTime(), fullInit);
}

// ---- the lost device

void TBaseSlideShowPlayer::HandleDeviceLost() {
  Log("HandleDeviceLost");
  if (workers_) workers_->NotifyDeviceLost();
  if (show_) {
    std::vector<TSlideShowObject*> all;
    show_->CollectObjects(all);
    for (TSlideShowObject* obj : all) {
      Ref<IDeviceLossListener> listener = QueryAs<IDeviceLossListener>(obj);
      Ref<IInitializable> init = QueryAs<IInitializable>(obj);
      if (!listener || !init || !PlayableOf(obj)) continue;
      // Only objects whose preparation has ended hold device resources; workers still preparing an
      // object were paused above.
      const std::int32_t state = init->GetInitState();
      if (state != kInitDone && state != kInitFailed) continue;
      Log("benachrichtige Objekt \"" + obj->GetName() + "\" (State = " + std::to_string(state) + ")");
      listener->DeviceLossChanged(this, true);
    }
  }
  pausedBeforeDeviceLoss_ = paused_;
  SetPaused(true);
}

void TBaseSlideShowPlayer::HandleDeviceRestore(const std::function<void()>& callback) {
  if (show_) {
    std::vector<TSlideShowObject*> all;
    show_->CollectObjects(all);
    for (TSlideShowObject* obj : all) {
      Ref<IDeviceLossListener> listener = QueryAs<IDeviceLossListener>(obj);
      if (!listener || !PlayableOf(obj)) continue;
      Log("benachrichtige Objekt \"" + obj->GetName() + "\"");
      listener->DeviceLossChanged(this, false);
    }
  }
  if (workers_) workers_->NotifyDeviceRestored();
  if (callback) callback();
  SetPaused(pausedBeforeDeviceLoss_);
}

// ---- sound

void TBaseSlideShowPlayer::ClearHighPriorityEvents() {
  highPriority_.Clear();
  soundFade_.reset();
  musicFade_.reset();
}

void TBaseSlideShowPlayer::ProcessHighPriorityEvents() {
  if (eventsSuspended_) return;
  highPriority_.Process();
  if (!soundSystem_) return;
  Ref<ISoundListLock> lock = soundSystem_->LockSoundLists();
  lock->GetMusicList()->UpdateVolumes(GetMusicTime());
  lock->GetSoundList()->UpdateVolumes(GetTime());
}

void TBaseSlideShowPlayer::FadeSounds(std::int32_t volume, std::int32_t duration) {
  if (soundFade_) highPriority_.Remove(soundFade_.get());
  soundFade_ = std::make_unique<TFadeBackgroundMusicHighPriorityEvent>(this, kFadeModeSoundList, nullptr, volume, duration);
  highPriority_.Add(soundFade_.get());
}

void TBaseSlideShowPlayer::FadeMusic(std::int32_t volume, std::int32_t duration) {
  if (musicFade_) highPriority_.Remove(musicFade_.get());
  musicFade_ = std::make_unique<TFadeBackgroundMusicHighPriorityEvent>(this, kFadeModeMusicList, nullptr, volume, duration);
  highPriority_.Add(musicFade_.get());
}

void TBaseSlideShowPlayer::FadeAllSounds(std::int32_t volume, std::int32_t duration) {
  if (soundFade_) highPriority_.Remove(soundFade_.get());
  if (musicFade_) highPriority_.Remove(musicFade_.get());
  musicFade_.reset();
  soundFade_ = std::make_unique<TFadeBackgroundMusicHighPriorityEvent>(this, kFadeModeBothLists, nullptr, volume, duration);
  highPriority_.Add(soundFade_.get());
}

// ---- look-ahead and object lists

void TBaseSlideShowPlayer::PreInitialize(std::int32_t availableTime) {
  InitializeObjects(availableTime);
  UpdateObjectLists(false, true);
}

bool TBaseSlideShowPlayer::IsDone(TSlideShowObject* obj) {
  if (Ref<IInitializable> init = QueryAs<IInitializable>(obj))
    return init->GetInitState() == kInitDone && init->IsReady();
  auto* playable = dynamic_cast<TPlayableSlideShowObject*>(obj);
  return playable && playable->IsInitialized();
}

void TBaseSlideShowPlayer::AddForPreparation(TSlideShowObject* obj, std::int32_t begin,
                                             std::vector<TSlideShowObject*>& added) {
  Ref<IInterfaceList> deps = CollectDependencies(obj, true, false);
  for (int i = 0; deps && i < deps->GetCount(); ++i) {
    Ref<ISlideShowObjectDependency> dep = deps->Get(i).As<ISlideShowObjectDependency>();
    TSlideShowObject* target = dep ? dep->GetObject() : nullptr;
    if (!target || target == obj || !PlayableOf(target)) continue;
    const TTimeListItem* item = timeList_.FindItem(target);
    AddForPreparation(target, item ? item->Begin : begin, added);
  }
  if (Ref<IInitializable> init = QueryAs<IInitializable>(obj)) {
    if (init->GetInitState() == kInitNone && !Contains(initializing_, obj)) {
      init->SetNewWorker(false);
      initializing_.push_back(obj);
      added.push_back(obj);
    }
    return;
  }
  auto* playable = dynamic_cast<TPlayableSlideShowObject*>(obj);
  if (!playable || playable->IsInitialized() || Contains(initializing_, obj)) return;
  // Objects prepared on the frame thread are touched only within the look-ahead.
  if (std::int64_t{GetTime()} + properties_->LookAhead < begin) return;
  playable->MarkInitializing();
  initializing_.push_back(obj);
  added.push_back(obj);
}

void TBaseSlideShowPlayer::UpdateObjectLists(bool currentOnly, bool initDueObjects) {
  if (!show_) return;
  initializing_.clear();
  const std::int32_t now = GetTime();
  std::unique_ptr<TTimeList> candidates =
      currentOnly ? timeList_.CopyItemsAt(now)
                  : timeList_.CopyItemsInRange(
                        now, Clamp32(std::int64_t{now} + std::max(properties_->LookAhead, properties_->WorkerLookAhead)),
                        true);
  // The candidates come in the order they begin: past the pictures ahead the player may hold, the
  // later ones wait for a later update.
  int picturesAhead = 0;
  for (int i = 0; i < candidates->GetCount(); ++i) {
    const TTimeListItem& item = candidates->GetItem(i);
    if (item.Begin > now && dynamic_cast<TBaseBitmapSlideShowObject*>(item.Object) &&
        ++picturesAhead > kMaxPicturesAhead)
      break;
    std::vector<TSlideShowObject*> added;
    AddForPreparation(item.Object, item.Begin, added);
    if (!added.empty())
      if (Ref<IInitializable> first = QueryAs<IInitializable>(added.front())) first->SetNewWorker(true);
  }
  for (std::size_t i = initializing_.size(); i-- > 0;) {
    TSlideShowObject* obj = initializing_[i];
    Ref<IPlayable> playable = PlayableOf(obj);
    if (IsDone(obj) && playable && playable->GetShowStartTime() <= now) {
      if (!Contains(active_, obj)) {
        active_.push_back(obj);
        renderRequested_ = true;
      }
      initializing_.erase(initializing_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  TOwned<TSlideShowObjectList> current = timeList_.GetObjectsAt(now);
  std::vector<TSlideShowObject*> due;
  for (int i = 0; current && i < current->GetCount(); ++i) due.push_back(current->Item(i));
  for (TSlideShowObject* obj : due) {
    if (IsDone(obj)) {
      if (!Contains(active_, obj)) {
        active_.push_back(obj);
        renderRequested_ = true;
      }
      continue;
    }
    if (!initDueObjects) continue;
    Ref<IInitializable> init = QueryAs<IInitializable>(obj);
    const std::int32_t state = init ? init->GetInitState() : kInitNone;
    if (init && (state == kInitQueued || state == kInitRunning || state == kInitIdle)) {
      // The object is due: the frame thread waits for its worker (and lets the workers use the time).
      if (workers_) workers_->EnableIdleInitialization();
      init->WaitUntilReady();
      if (workers_) workers_->DisableIdleInitialization();
    } else if (!init || state == kInitNone) {
      Ref<IInterfaceList> deps = CollectDependencies(obj, true, false);
      Ref<IBitmap32> target = MakeTarget();
      for (int i = 0; deps && i < deps->GetCount(); ++i) {
        Ref<ISlideShowObjectDependency> dep = deps->Get(i).As<ISlideShowObjectDependency>();
        auto* target0 = dep ? dynamic_cast<TPlayableSlideShowObject*>(dep->GetObject()) : nullptr;
        if (target0 && !target0->IsInitialized()) {
          target0->MarkInitializing();
          if (!target0->InitializeNow(target, this)) target0->SetInitState(kInitFailed);
        }
      }
      if (auto* playable = dynamic_cast<TPlayableSlideShowObject*>(obj)) {
        playable->MarkInitializing();
        const bool ok = playable->InitializeNow(target, this);
        playable->SetInitState(ok ? kInitDone : kInitFailed);
        playable->SignalReady();
      }
    }
    const std::int32_t after = init ? init->GetInitState() : kInitNone;
    if ((!IsDone(obj) || after == kInitFailed) && !KeepWithPlaceholder(obj)) {
      Log("Fehler bei der Initialisierung von " + obj->GetName() + ". Objekt und Abhängigkeiten werden entfernt.");
      RemoveFailed(obj);
    } else if (!Contains(active_, obj)) {
      active_.push_back(obj);
      renderRequested_ = true;
    }
  }
  SortLists();
  initialUpdate_ = false;
}

bool TBaseSlideShowPlayer::KeepWithPlaceholder(TSlideShowObject* obj) {
  auto* picture = dynamic_cast<TBaseBitmapSlideShowObject*>(obj);
  if (!picture || picture->GetLoadState() != kLoadStateFailed) return false;
  if (OnObjectNotShown && std::find(notShown_.begin(), notShown_.end(), obj) == notShown_.end()) {
    notShown_.push_back(obj);
    OnObjectNotShown(obj);
  }
  // The picture's later steps need the picture it could not load: they are left out, and the object
  // paints its placeholder for its time. What depends on it cannot be prepared from it.
  RemoveDependants(obj);
  picture->SetInitState(kInitDone);
  picture->SignalReady();
  return true;
}

void TBaseSlideShowPlayer::RemoveDependants(TSlideShowObject* obj) {
  for (TSlideShowObject* dependant : DependantsOf(obj, true)) {
    Log("Entferne abhängendes Objekt " + dependant->GetName());
    timeList_.Remove(dependant);
    Erase(initializing_, dependant);
    if (Contains(active_, dependant)) {
      ResetObject(dependant);
      Erase(active_, dependant);
    }
  }
}

void TBaseSlideShowPlayer::RemoveFailed(TSlideShowObject* obj) {
  RemoveDependants(obj);
  timeList_.Remove(obj);
  Erase(initializing_, obj);
  Erase(active_, obj);
}

void TBaseSlideShowPlayer::SortLists() {
  const auto order = [](TSlideShowObject* a, TSlideShowObject* b) {
    Ref<IPlayable> pa = PlayableOf(a);
    Ref<IPlayable> pb = PlayableOf(b);
    const std::int32_t ra = pa ? pa->GetRunID() : 0;
    const std::int32_t rb = pb ? pb->GetRunID() : 0;
    if (ra != rb) return ra < rb;
    const std::int32_t sa = pa ? pa->GetShowStartTime() : 0;
    const std::int32_t sb = pb ? pb->GetShowStartTime() : 0;
    if (sa != sb) return sa < sb;
    if (a->OwnerList() && a->OwnerList() == b->OwnerList()) return a->OwnerList()->IndexOf(a) < b->OwnerList()->IndexOf(b);
    return false;
  };
  std::stable_sort(initializing_.begin(), initializing_.end(), order);
  std::stable_sort(active_.begin(), active_.end(), order);
}

void TBaseSlideShowPlayer::QueueForWorkers() {
  if (!workers_) return;
  Ref<IInterfaceList> list = Make<TInterfaceList>();
  for (TSlideShowObject* obj : initializing_)
    if (Ref<IInitializable> init = QueryAs<IInitializable>(obj); init && init->GetInitState() == kInitNone)
      list->Add(Ref<IInterface>(init));
  if (list->GetCount() == 0) return;
  workers_->QueueObjects(*list, MakeTarget(), this);
}

Ref<IBitmap32> TBaseSlideShowPlayer::MakeTarget() {
  // Objects prepare for the output's size; they get a bitmap of that size of their own, so that no
  // worker touches the output the frame thread paints.
  Ref<IBitmap32> target;
  if (TBitmap32* front = GetFrontBuffer()) {
    target = Make<TBitmap32Imp>();
    target->SetSize(front->Width(), front->Height());
  }
  return target;
}

void TBaseSlideShowPlayer::InitializeObjects(std::int32_t availableTime) {
  QueueForWorkers();
  if (initializing_.empty()) return;
  const bool limit = availableTime != -1 && !(paused_ && !pauseAtPosition_);
  std::unique_ptr<TStopWatch> watch = MakeStopWatch();
  watch->Restart(0);
  if (limit) availableTime = std::max(availableTime - 50, 0);
  Ref<IBitmap32> target;
  std::vector<TPreparationStep> steps;
  bool anyDue = false;
  while (!initializing_.empty()) {
    const int collected = CollectSteps(steps, std::int64_t{availableTime} - watch->GetTime(), limit, anyDue, anyDue);
    if (collected != 1 && !(collected == 2 && anyDue)) break;
    // A round that finds no step makes no progress: what is left waits for the next call (with a
    // clock that stands still, as a caller-turned clock may, waiting here would never end).
    if (steps.empty()) break;
    // Nothing ran when the first step did not fit; the rest waits for the next call rather than
    // spinning here until the time is up.
    if (!RunSteps(steps, limit, availableTime, *watch, target)) break;
    if (paused_ && watch->GetTime() > 200) break;
  }
}

int TBaseSlideShowPlayer::CollectSteps(std::vector<TPreparationStep>& steps, std::int64_t remaining, bool limit,
                                       bool dueOnly, bool& anyDue) {
  if (limit && remaining < 0) return 0;
  int result = 0;
  const std::int32_t now = GetTime();
  for (TSlideShowObject* obj : initializing_) {
    auto* playable = dynamic_cast<TPlayableSlideShowObject*>(obj);
    // Objects that answer IInitializable are the workers'.
    if (!playable || QueryAs<IInitializable>(obj) || playable->IsInitialized()) continue;
    const std::int32_t due = playable->GetShowStartTime();
    if (dueOnly && limit && due > now) continue;
    const bool isDue = due <= now;
    if (isDue) anyDue = true;
    if (!playable->GetInitList()) playable->PrepareInitList(this, 0);
    while (playable->GetInitList()->Count() == 0 && !playable->NextInitLevel())
      playable->PrepareInitList(this, playable->GetInitList()->GetLevel());
    result = std::max(result, 1);
    if (playable->GetInitList()->GetLevel() == kInitLevelDone || !AreDependenciesInitialized(obj, true, false))
      continue;
    const TSlideShowObjectInitializationList& list = *playable->GetInitList();
    for (int i = 0; i < list.Count(); ++i) {
      const TSlideShowObjectInitialization& step = list.GetItem(i);
      if (limit && step.Cost > remaining && !isDue) {
        result = 2;
        continue;
      }
      steps.push_back({playable, step.Cost, step.Id, due});
      remaining -= step.Cost;
    }
  }
  if (result == 2 && !steps.empty()) result = 1;
  return result;
}

bool TBaseSlideShowPlayer::RunSteps(std::vector<TPreparationStep>& steps, bool limit, std::int32_t available,
                                    TStopWatch& watch, Ref<IBitmap32>& target) {
  std::stable_sort(steps.begin(), steps.end(), [](const TPreparationStep& a, const TPreparationStep& b) {
    return a.Due != b.Due ? a.Due < b.Due : a.Cost < b.Cost;
  });
  bool ran = false;
  std::size_t next = 0;
  while (next < steps.size()) {
    const TPreparationStep step = steps[next];
    if (limit && std::int64_t{step.Cost} >= std::int64_t{available} - watch.GetTime() && step.Due > GetTime()) break;
    if (!target) target = MakeTarget();
    const std::int32_t started = GetTime();
    const std::int32_t level = step.Object->GetInitList() ? step.Object->GetInitList()->GetLevel() : 0;
    ran = true;
    if (!step.Object->InitializeStep(target, this, step.Id)) {
      Log("Initialisierung von " + step.Object->GetName() + ", Level " + std::to_string(level) +
          " nicht erfolgreich");
      if (!KeepWithPlaceholder(step.Object)) {
        // Its other steps go with it; what depends on it cannot be prepared any more either.
        RemoveFailed(step.Object);
        ResetObject(step.Object);
      }
      steps.erase(std::remove_if(steps.begin() + static_cast<std::ptrdiff_t>(next), steps.end(),
                                 [&](const TPreparationStep& s) { return s.Object == step.Object; }),
                  steps.end());
      continue;
    }
    Log("Initialisierung von " + step.Object->GetName() + " abgeschlossen (Start " + std::to_string(started) +
        " ms, Zeit " + std::to_string(GetTime()) + " ms, verfügbar " + std::to_string(available) + " ms, Schritt " +
        std::to_string(step.Id) + ", Level " + std::to_string(level) + ")");
    Log("Initialisierung von " + step.Object->GetName() + ", Level " + std::to_string(level) + " abgeschlossen");
    TSlideShowObjectInitializationList* list = step.Object->GetInitList();
    if (list) list->DeleteById(step.Id);
    // The level is done: the next round collects the next level's steps.
    if (list && list->Count() == 0 && !step.Object->IsInitialized()) break;
    ++next;
  }
  steps.clear();
  return ran;
}

void TBaseSlideShowPlayer::ReleaseStaleObjects() {
  const std::int32_t now = GetTime();
  for (std::size_t i = initializing_.size(); i-- > 0;) {
    TSlideShowObject* obj = initializing_[i];
    Ref<IPlayable> playable = PlayableOf(obj);
    if (playable && (playable->GetShowStartTime() < now ||
                     std::int64_t{playable->GetShowStartTime()} > std::int64_t{now} + properties_->LookAhead))
      playable->Reset();
  }
  initializing_.clear();
  for (std::size_t i = active_.size(); i-- > 0;) {
    TSlideShowObject* obj = active_[i];
    Ref<IPlayable> playable = PlayableOf(obj);
    if (!playable) continue;
    const std::int64_t start = playable->GetShowStartTime();
    if (start <= now && now - 1 < start + DurationOf(obj)) {
      if (auto* sound = dynamic_cast<TSoundSlideShowObject*>(obj)) sound->SeekTo(now);
    } else {
      ResetObject(obj);
      active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  TMusicProperties* music = show_ ? show_->MusicProperties() : nullptr;
  if (music && music->FollowShow) {
    // The sound-list lock before the playlist's, as the background music takes them.
    Ref<ISoundListLock> lock = soundSystem_ ? soundSystem_->LockSoundLists() : nullptr;
    music->PlayList()->Lock();
    if (lock) lock->GetMusicList()->StopAll();
    music->PlayList()->CurrentItem = -1;
    music->PlayList()->Unlock();
  }
}

void TBaseSlideShowPlayer::SyncActiveObjects() {
  for (TSlideShowObject* obj : active_)
    if (auto* sound = dynamic_cast<TSoundSlideShowObject*>(obj)) sound->SeekTo(GetTime());
}

bool TBaseSlideShowPlayer::IsActive(TSlideShowObject* obj) const { return Contains(active_, obj); }

}  // namespace ost
