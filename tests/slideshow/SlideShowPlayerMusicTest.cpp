// The player's background music: fades along the music clock, playlists in rounds, fade-ins, the
// written music and the formats it plays.
#include "SlideShowPlayerFixture.h"

namespace ost::slideshow_player_test {
namespace {

// A player reduced to what events need: a clock the test sets and the sound system.
class TClockPlayer : public Implements<TInterfacedObject, ISoundPlayer> {
  OST_CLASS(TClockPlayer, TInterfacedObject)

 public:
  std::int32_t GetTime() override { return Time; }
  std::int32_t GetMusicTime() override { return Time; }
  Ref<ISoundSystem> GetSoundSystem() override { return System; }
  void AddHighPriorityEvent(THighPriorityEvent* event) override { Events.Add(event); }
  void RemoveHighPriorityEvent(THighPriorityEvent* event) override { Events.Remove(event); }
  void FadeSounds(std::int32_t, std::int32_t) override {}
  void FadeMusic(std::int32_t, std::int32_t) override {}
  void FadeAllSounds(std::int32_t, std::int32_t) override {}

  std::int32_t Time = 0;
  Ref<ISoundSystem> System;
  THighPriorityEventList Events;
};

class BackgroundMusicTest : public SlideShowPlayerTest {
 protected:
  void SetUp() override {
    SlideShowPlayerTest::SetUp();
    system_ = Make<TSoundSystem>(std::string(), false);
    ASSERT_TRUE(system_->Initialize(false, 5, 48000, 0, 0, 0, 1, 0, 0) == 0 || system_->IsInitialized());
    player_ = Make<TClockPlayer>();
    player_->System = Ref<ISoundSystem>(static_cast<ISoundSystem*>(system_.get()));
  }
  std::string Sine(const std::string& name, double seconds) {
    const std::string path = (std::filesystem::path(home_.Root()) / name).string();
    test::WriteSineWav(path, 440, seconds, 8000);
    return path;
  }
  int MusicSounds() {
    Ref<ISoundListLock> lock = system_->LockSoundLists();
    return lock->GetMusicList()->GetCount();
  }
  std::int32_t MusicVolume() {
    Ref<ISoundListLock> lock = system_->LockSoundLists();
    return lock->GetMusicList()->GetVolume();
  }
  // Plays Show headless up to UntilMs, one frame per mix buffer of System (a wave-writer system).
  static void PlayIntoWaveWriter(const Ref<TSoundSystem>& system, TSlideShow* show, double untilMs) {
    THeadlessSlideShowPlayer player;
    player.SoundSystem = Ref<ISoundSystem>(static_cast<ISoundSystem*>(system.get()));
    player.Start(show);
    for (double clock = 0; clock < untilMs; clock += system->GetMixBufferTime()) {
      player.RenderAt(static_cast<std::int32_t>(clock));
      system->Update();
    }
    player.Stop();
    player.SoundSystem = nullptr;
  }

  test::TTempHome home_;
  Ref<TSoundSystem> system_;
  Ref<TClockPlayer> player_;
};

TEST_F(BackgroundMusicTest, FadesRunAlongTheMusicClock) {
  struct TCase {
    const char* why;
    std::int32_t duration, endTime;
    std::vector<std::pair<std::int32_t, std::int32_t>> steps;  // time, volume after the step
    std::int32_t finishedAt;
  };
  const TCase cases[] = {
      {"a 0 ms fade runs as 1 ms and finishes at once", 0, -1, {{5000, 0}}, 5000},
      {"linear over its duration", 2000, -1, {{1000, 200}, {2000, 100}, {3000, 0}}, 3000},
      {"a late fade still ends at its end time", 2000, 2000, {{1000, 100}, {1500, 50}, {2000, 0}}, 2000},
  };
  for (const TCase& c : cases) {
    {
      Ref<ISoundListLock> lock = system_->LockSoundLists();
      lock->GetMusicList()->SetVolume(200);
    }
    TFadeBackgroundMusicHighPriorityEvent fade(player_.get(), c.endTime, kFadeModeMusicList, nullptr, 0, c.duration);
    for (const auto& [time, volume] : c.steps) {
      player_->Time = time;
      const bool finished = fade.Execute();
      EXPECT_EQ(MusicVolume(), volume) << c.why << " at " << time;
      EXPECT_EQ(finished, time >= c.finishedAt) << c.why << " at " << time;
    }
  }
}

TEST_F(BackgroundMusicTest, APlaylistPlaysItsItemsInRoundsAndStopsWithoutTheLoop) {
  for (bool loop : {true, false}) {
    TOwned<TSlideShow> show = NewShow();
    TMusicProperties* music = show->MusicProperties();
    music->Loop = loop;
    TMusicPlayListItem* first = music->PlayList()->Add(Sine("a.wav", 10));
    TMusicPlayListItem* second = music->PlayList()->Add(Sine("b.wav", 10));
    first->GapAfter = 1000;
    second->GapAfter = 1000;
    TBackgroundMusicHighPriorityEvent event(player_.get(), show.get());
    event.PrepareItems();
    EXPECT_EQ(event.Data(0).StartTime, 0);
    EXPECT_EQ(event.Data(1).StartTime, 11000);
    struct TStep {
      std::int32_t time;
      bool first, second;
    };
    for (const TStep& s : {TStep{0, true, false}, TStep{10500, false, false}, TStep{11000, false, true},
                           TStep{20900, false, true}}) {
      player_->Time = s.time;
      EXPECT_FALSE(event.Execute()) << s.time;
      EXPECT_EQ(event.IsPlaying(0), s.first) << s.time;
      EXPECT_EQ(event.IsPlaying(1), s.second) << s.time;
      EXPECT_EQ(MusicSounds(), (s.first ? 1 : 0) + (s.second ? 1 : 0)) << s.time;
    }
    // 21 s make a round: at 21.5 s the second round begins, or the music ends.
    player_->Time = 21500;
    EXPECT_EQ(event.Execute(), !loop) << loop;
    EXPECT_EQ(event.Rounds(), 1);
    EXPECT_EQ(event.IsPlaying(0), loop);
    EXPECT_EQ(MusicSounds(), loop ? 1 : 0);
  }
}

// The items that play where the run starts are opened while the clock still stands, paused: the
// first step only starts them, at the place the clock gives, and the time their files take to open
// is not cut from their beginnings. The others open when they are due.
TEST_F(BackgroundMusicTest, TheItemsDueWhereTheRunStartsAreOpenedBeforeTheClockRuns) {
  struct TCase {
    std::int32_t start;  // the music clock when the run is set up
    bool first, second;  // opened beforehand
  };
  // Two items of 10 s with gaps of 1 s: a round of 21 s.
  for (const TCase& c : {TCase{0, true, false}, TCase{10500, false, false}, TCase{11000, false, true},
                         TCase{21000 + 4000, true, false}}) {
    TOwned<TSlideShow> show = NewShow();
    TMusicProperties* music = show->MusicProperties();
    TMusicPlayListItem* items[] = {music->PlayList()->Add(Sine("a.wav", 10)), music->PlayList()->Add(Sine("b.wav", 10))};
    for (TMusicPlayListItem* item : items) item->GapAfter = 1000;
    player_->Time = c.start;
    TBackgroundMusicHighPriorityEvent event(player_.get(), show.get());
    event.PrepareItems();
    const bool expected[] = {c.first, c.second};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(items[i]->Sound() && items[i]->Sound()->IsOpen(), expected[i]) << "item " << i << " at " << c.start;
      if (items[i]->Sound()) {
        EXPECT_FALSE(items[i]->Sound()->IsPlaying()) << "item " << i << " waits for its start";
      }
    }
    EXPECT_EQ(MusicSounds(), 0) << c.start;
    // The first step starts the opened item with the sound it has.
    const TSlideShowSound* opened[] = {items[0]->Sound(), items[1]->Sound()};
    EXPECT_FALSE(event.Execute());
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(event.IsPlaying(i), expected[i]) << "item " << i << " at " << c.start;
      if (expected[i]) {
        EXPECT_EQ(items[i]->Sound(), opened[i]) << "item " << i << " opened once";
      }
    }
  }
}

// An item whose length cannot be known (its file is missing) ends where it really ends; the items
// after it play one after the other from there, never together.
TEST_F(BackgroundMusicTest, ItemsAfterOneOfUnknownLengthPlayOneAfterTheOther) {
  TOwned<TSlideShow> show = NewShow();
  TMusicProperties* music = show->MusicProperties();
  music->Loop = false;
  TMusicPlayListItem* missing = music->PlayList()->Add((std::filesystem::path(home_.Root()) / "gone.wav").string());
  TMusicPlayListItem* a = music->PlayList()->Add(Sine("a.wav", 2));
  TMusicPlayListItem* b = music->PlayList()->Add(Sine("b.wav", 2));
  for (TMusicPlayListItem* item : {missing, a, b}) item->GapAfter = 0;
  TBackgroundMusicHighPriorityEvent event(player_.get(), show.get());
  event.PrepareItems();
  EXPECT_EQ(event.Data(0).StartTime, 0);
  EXPECT_EQ(event.Data(1).StartTime, -1);
  EXPECT_EQ(event.Data(2).StartTime, -1);
  struct TStep {
    std::int32_t time;
    bool a, b;
  };
  for (const TStep& s : {TStep{0, false, false}, TStep{40, true, false}, TStep{1000, true, false},
                         TStep{2100, false, true}, TStep{3000, false, true}}) {
    player_->Time = s.time;
    event.Execute();
    EXPECT_EQ(event.IsPlaying(1), s.a) << s.time;
    EXPECT_EQ(event.IsPlaying(2), s.b) << s.time;
    EXPECT_LE(MusicSounds(), 1) << s.time;
  }
  EXPECT_EQ(event.Data(1).StartTime, 0);
  EXPECT_EQ(event.Data(2).StartTime, 2000);
}

TEST_F(BackgroundMusicTest, AnItemWithFadeInStartsSilentAndGetsAFade) {
  TOwned<TSlideShow> show = NewShow();
  TMusicProperties* music = show->MusicProperties();
  TMusicPlayListItem* item = music->PlayList()->Add(Sine("a.wav", 5));
  item->FadeIn = 2000;
  item->FadeOut = 1000;
  music->Loop = false;
  TBackgroundMusicHighPriorityEvent event(player_.get(), show.get());
  event.PrepareItems();
  player_->Time = 0;
  event.Execute();
  ASSERT_TRUE(event.IsPlaying(0));
  EXPECT_TRUE(event.Data(0).FadingIn);
  ASSERT_NE(event.Data(0).Fade, nullptr);
  EXPECT_TRUE(player_->Events.Contains(event.Data(0).Fade.get()));
  EXPECT_EQ(item->Sound()->GetVolume(), 0);
  // The fade-out that follows replaces the fade-in and ends at the item's end.
  player_->Time = 4200;
  event.Execute();
  EXPECT_EQ(event.Data(0).PlayLength, 5000);
  EXPECT_TRUE(event.Data(0).FadingOut);
  ASSERT_NE(event.Data(0).Fade, nullptr);
  EXPECT_EQ(event.Data(0).Fade->EndTime, 5000);
  EXPECT_EQ(player_->Events.Count(), 1);
  player_->Time = 5000;
  EXPECT_TRUE(event.Execute());  // the round has ended, and there is no loop
  EXPECT_FALSE(event.IsPlaying(0));
  EXPECT_EQ(player_->Events.Count(), 0);
}

// The headless player plays a show of 6 s with background music into the sound system's wave writer,
// one frame per mix buffer. The music is one 2 s sine with a fade-in and a fade-out of 500 ms each;
// a round lasts as long as its items (the gap after the last one is not part of it), so rounds start
// at 0, 2, 4 and 6 s. After the last object the end fade-out of 1000 ms takes every sound down to
// silence. The RMS of the written samples, as a share of the level of the sine at full volume,
// follows that schedule; every round's fade-out runs its whole length.
TEST_F(BackgroundMusicTest, TheWrittenMusicRisesAndFallsInItsRoundsAndFadesOutAtTheEnd) {
  const std::string out = (std::filesystem::path(home_.Root()) / "mix.wav").string();
  {
    Ref<TSoundSystem> system = Make<TSoundSystem>(std::string(), false);
    system->SoundProperties()->WaveWriterFile = out;
    system->Initialize(false, 5, 48000, 0, 0, 0, 1, 0, 0);
    ASSERT_TRUE(system->IsInitialized());
    TOwned<TSlideShow> show = NewShow();
    AddPainter(show->Items(), 6000, kRed);
    TMusicProperties* music = show->MusicProperties();
    music->Loop = true;
    music->EndFadeOut = 1000;
    TMusicPlayListItem* item = music->PlayList()->Add(Sine("sine.wav", 2));
    item->FadeIn = 500;
    item->FadeOut = 500;
    item->GapAfter = 500;
    PlayIntoWaveWriter(system, show.get(), 7600);
  }
  const test::TWavData wav = test::ReadWav(out);
  const double full = 0.5 / std::sqrt(2.0);
  const auto level = [&](int fromMs, int toMs) { return test::Rms(wav, 0, fromMs * 48, toMs * 48) / full; };
  struct TSpan {
    const char* what;
    int from, to;
    double expected, tolerance;
  };
  // A linear ramp from a to b has the RMS sqrt((a² + ab + b²) / 3).
  const auto ramp = [](double a, double b) { return std::sqrt((a * a + a * b + b * b) / 3); };
  const TSpan spans[] = {
      {"round 1 fades in", 100, 200, ramp(0.2, 0.4), 0.1},
      {"round 1 fades in", 300, 400, ramp(0.6, 0.8), 0.1},
      {"round 1 at full volume", 600, 1400, 1.0, 0.05},
      {"round 1 fades out", 1600, 1700, ramp(0.8, 0.6), 0.1},
      {"round 1 fades out", 1800, 1900, ramp(0.4, 0.2), 0.1},
      {"round 2 fades in", 2100, 2200, ramp(0.2, 0.4), 0.1},
      {"round 2 at full volume", 2600, 3400, 1.0, 0.05},
      {"round 2 fades out", 3600, 3700, ramp(0.8, 0.6), 0.1},
      {"round 2 fades out", 3800, 3900, ramp(0.4, 0.2), 0.1},
      {"round 3 fades in", 4300, 4400, ramp(0.6, 0.8), 0.1},
      {"round 3 at full volume", 4600, 5400, 1.0, 0.05},
      {"round 3 fades out", 5800, 5900, ramp(0.4, 0.2), 0.1},
      {"round 4 fades in under the end fade-out", 6300, 6400, ramp(0.6 * 0.7, 0.8 * 0.6), 0.1},
      {"the end fade-out", 6800, 6900, ramp(0.2, 0.1), 0.08},
      {"after the end", 7100, 7900, 0.0, 0.02},
  };
  for (const TSpan& span : spans)
    EXPECT_NEAR(level(span.from, span.to), span.expected, span.tolerance) << span.what << " " << span.from;
}

// A WMA file (made with ffmpeg) and a tracker module as background music, written through the wave
// writer: the WMA's 2 s sine (peak 1/8), the gap of 1000 ms, then the module's note, which is cut
// after 16 of its 64 rows (1.92 s). The module starts a few milliseconds into its first row, where
// its note must already sound.
TEST_F(BackgroundMusicTest, AWmaAndATrackerModulePlayAsMusic) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
  const std::filesystem::path root(home_.Root());
  const std::string wma = (root / "sine.wma").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=f=440:d=2:r=44100 -c:a wmav2 " + wma).c_str()), 0);
  const std::string mod = (root / "note.mod").string();
  test::WriteTrackerModule(mod, 16);
  const std::string out = (root / "mix.wav").string();
  {
    Ref<TSoundSystem> system = Make<TSoundSystem>(std::string(), false);
    system->SoundProperties()->WaveWriterFile = out;
    system->Initialize(false, 5, 48000, 0, 0, 0, 1, 0, 0);
    ASSERT_TRUE(system->IsInitialized());
    TOwned<TSlideShow> show = NewShow();
    AddPainter(show->Items(), 7000, kRed);
    TMusicProperties* music = show->MusicProperties();
    music->Loop = false;
    music->EndFadeOut = 0;
    music->PlayList()->Add(wma)->GapAfter = 1000;
    music->PlayList()->Add(mod);
    PlayIntoWaveWriter(system, show.get(), 6500);
  }
  const test::TWavData wav = test::ReadWav(out);
  const auto rms = [&](int fromMs, int toMs) { return test::Rms(wav, 0, fromMs * 48, toMs * 48); };
  EXPECT_GT(rms(100, 1900), 0.05) << "the WMA plays first";
  EXPECT_LT(rms(2150, 2850), 0.01) << "the gap";
  EXPECT_GT(rms(3150, 4700), 0.05) << "the module's note";
  EXPECT_LT(rms(5200, 6400), 0.01) << "the module's rows after the cut";
}

}  // namespace
}  // namespace ost::slideshow_player_test
