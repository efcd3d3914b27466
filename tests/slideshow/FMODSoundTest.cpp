/*
 * Plays a generated 12-second 1 kHz sine through a device-less TSoundSystem whose mix can be
 * written to a WAV file. It checks how the sound, list, tree and master volumes combine, how a
 * volume envelope follows the playing position, how opening fails, and how pause and position
 * hold. It also checks that lists can be shared by threads under the list lock. SetUp writes the
 * sine into a temporary home. WavWriter builds a system for each test, OpenSound opens a sound on
 * it, and Advance drives the mixer by calling Update once per mix buffer.
 */
#include "slideshow/FMODSound.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "DocumentSetFixture.h"
#include "slideshow/SoundSystem.h"
#include "support/SoundFixtures.h"
#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

class FMODSoundTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    dir_ = home_.Temp() + "/sound";
    fs::create_directories(dir_);
    sine_ = dir_ + "/sine.wav";
    test::WriteSineWav(sine_, 1000, 12.0);
  }
  // A deterministic system writing `out`: 48 kHz stereo, 1024-frame buffers.
  Ref<TSoundSystem> WavWriter(const std::string& out) {
    Ref<TSoundSystem> system = Make<TSoundSystem>(std::string(), false);
    system->SoundProperties()->WaveWriterFile = out;
    // The arguments give the fixed 48 kHz set-up; if the system did not come up, the test fails
    // here.
    system->Initialize(false, 5, 48000, 0, 0, 0, 1, 0, 0);
    EXPECT_TRUE(system->IsInitialized());
    return system;
  }
  template <class T = TSlideShowSound>
  TOwned<T> OpenSound(const Ref<TSoundSystem>& system, const std::string& file) {
    TOwned<T> sound = MakeOwned<T>();
    // The result is checked so that a failed open shows up here rather than as silence later.
    EXPECT_TRUE(sound->Open(Ref<ISoundSystem>(static_cast<ISoundSystem*>(system.get())), file, true, true, true, false));
    return sound;
  }
  static void Advance(TSoundSystem& system, int ms) {
    // Rounds up so that at least ms is mixed. With 1024-frame buffers at 48 kHz, about 21.3 ms
    // each, 1000 ms takes 47 updates.
    const int updates = static_cast<int>(std::ceil(ms / system.GetMixBufferTime()));
    for (int i = 0; i < updates; ++i) system.Update();
  }

  test::TTempHome home_;
  std::string dir_;
  std::string sine_;
};

// Each row plays the 1 kHz sine for one second in some arrangement of sounds, lists and the tree,
// and states the level of the mix relative to the sine at full volume.
TEST_F(FMODSoundTest, VolumesOfSoundsListsAndTreeReachTheMix) {
  struct Case {
    const char* what;
    std::function<void(TSoundSystem&, std::vector<TOwned<TSlideShowSound>>&)> arrange;
    double expected;
  };
  // Each sound opened for a case is kept alive in Sounds until the case ends; the raw pointer is
  // returned for arranging.
  auto open = [this](TSoundSystem& system, std::vector<TOwned<TSlideShowSound>>& sounds) {
    Ref<TSoundSystem> ref(&system);
    sounds.push_back(OpenSound(ref, sine_));
    return sounds.back().get();
  };
  const Case cases[] = {
      {"own volume 255", [&](TSoundSystem& s, auto& v) { open(s, v)->Play(); }, 1.0},
      {"own volume 128",
       [&](TSoundSystem& s, auto& v) {
         TSlideShowSound* sound = open(s, v);
         sound->SetVolume(128);
         sound->Play();
       },
       128 / 255.0},
      {"two sounds mix",
       [&](TSoundSystem& s, auto& v) {
         // Two equal sines in phase add up, which gives twice the level.
         open(s, v)->Play();
         open(s, v)->Play();
       },
       2.0},
      {"list volume 128",
       [&](TSoundSystem& s, auto& v) {
         TSlideShowSound* sound = open(s, v);
         s.SoundList()->AddSound(sound);
         s.SoundList()->SetVolume(128);
         sound->Play();
       },
       128 / 255.0},
      {"tree item at 128 above the list",
       [&](TSoundSystem& s, auto& v) {
         TSlideShowSound* sound = open(s, v);
         s.MusicList()->AddSound(sound);
         // SetSoundListVolume sets the volume of the list's tree item, and this still reaches the
         // sound as 128/255.
         SetSoundListVolume(s.MusicList(), 128);
         sound->Play();
       },
       128 / 255.0},
      {"the master volume",
       [&](TSoundSystem& s, auto& v) {
         s.SetMasterVolume(0.5f);
         open(s, v)->Play();
       },
       0.5},
      {"paused by PauseAll",
       [&](TSoundSystem& s, auto& v) {
         TSlideShowSound* sound = open(s, v);
         s.SoundList()->AddSound(sound);
         sound->Play();
         s.PauseAll();
       },
       0.0},
      {"a disabled sound stays paused",
       [&](TSoundSystem& s, auto& v) {
         TSlideShowSound* sound = open(s, v);
         // Enabling the sound again after Play does not start it: a sound played while disabled
         // stays paused.
         sound->SetEnabled(false);
         sound->Play();
         sound->SetEnabled(true);
       },
       0.0},
  };
  // The RMS of a sine with a peak of 0.5; every expected level is relative to it.
  const double sineRms = 0.5 / std::sqrt(2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir_ + "/mix.wav";
    {
      Ref<TSoundSystem> system = WavWriter(out);
      std::vector<TOwned<TSlideShowSound>> sounds;
      {
        // Arranged under the list lock, which is released before mixing starts.
        Ref<ISoundListLock> lock = system->LockSoundLists();
        c.arrange(*system, sounds);
      }
      Advance(*system, 1000);
      system->SoundList()->Clear();
      system->MusicList()->Clear();
    }
    const test::TWavData wav = test::ReadWav(out);
    // The tolerance is 1% of the expected level, with a floor of 0.001 for the silent cases.
    EXPECT_NEAR(test::Rms(wav, 0, 24000, 48000) / sineRms, c.expected, 0.01 * std::max(c.expected, 0.1));
  }
}

// A tree item's volume applies to its own list and to every list below it, multiplied into each
// sound's own volume; other lists keep theirs.
TEST_F(FMODSoundTest, TreeItemAt128HalvesItsListAndTheListsBelowOnly) {
  Ref<TSoundSystem> system = WavWriter("");
  Ref<ISoundListLock> lock = system->LockSoundLists();
  TSoundListTreeItem* music = system->MusicList()->TreeItem();
  ASSERT_NE(music, nullptr);
  TSoundListTreeItem* below = music->AddChild();
  TSoundListTreeItem* further = below->AddChild();
  TOwned<TSlideShowSound> inMusic = OpenSound(system, sine_);
  TOwned<TSlideShowSound> inBelow = OpenSound(system, sine_);
  TOwned<TSlideShowSound> inFurther = OpenSound(system, sine_);
  TOwned<TSlideShowSound> inSounds = OpenSound(system, sine_);
  system->MusicList()->AddSound(inMusic.get());
  below->GetSoundList()->AddSound(inBelow.get());
  further->GetSoundList()->AddSound(inFurther.get());
  system->SoundList()->AddSound(inSounds.get());
  inFurther->SetVolume(200);
  EXPECT_EQ(inFurther->GetChannelVolume(), 200);

  SetSoundListVolume(system->MusicList(), 128);
  EXPECT_EQ(GetSoundListVolume(system->MusicList()), 128);
  EXPECT_EQ(inMusic->GetChannelVolume(), 128);
  EXPECT_EQ(inBelow->GetChannelVolume(), 128);
  EXPECT_EQ(inFurther->GetChannelVolume(), 100);  // round(200 * 128 / 255)
  EXPECT_EQ(inSounds->GetChannelVolume(), 255);

  // The tree's master volume scales every list.
  system->Tree()->SetVolume(128);
  // The tree's 128 applies to inSounds' 255 directly, and for inMusic it comes on top of the music
  // item's 128.
  EXPECT_EQ(inSounds->GetEffectiveVolume(), 128);
  EXPECT_EQ(inMusic->GetEffectiveVolume(), 64);  // round(255 * round(128/255*255)/255 * 128/255)

  // Removing the middle item moves its child up to its place, below the music item.
  RemoveSoundListFromTree(below->GetSoundList());
  // The tree's root keeps 2 entries after the removal.
  EXPECT_EQ(system->Tree()->RootList()->GetCount(), 2);
  EXPECT_EQ(further->ParentItem(), music);
  ASSERT_EQ(music->ChildList()->GetCount(), 1);
  EXPECT_EQ(music->ChildList()->ObjectAt(0), further);
  // A null list reads as full volume, 255.
  EXPECT_EQ(GetSoundListVolume(nullptr), 255);
}

// The envelope's keys 0 ms = 255 and 10000 ms = 0: about half the effective volume at 5 s.
TEST_F(FMODSoundTest, RubberbandEnvelopeFollowsThePlayingPosition) {
  Ref<TSoundSystem> system = WavWriter(dir_ + "/env.wav");
  TOwned<TVolumeEnvelope> envelope = MakeOwned<TVolumeEnvelope>();
  TOwned<TSlideShowSound> sound = OpenSound(system, sine_);
  sound->SetVolume(200);
  sound->SetEnvelope(envelope.get());
  sound->Play();
  EXPECT_EQ(sound->GetChannelVolume(), 200);  // no keys: the effective volume
  TTimeInteger* first = envelope->AddKey();
  first->SetTime(0);
  first->SetValue(0, 255);
  TTimeInteger* last = envelope->AddKey();
  last->SetTime(10000);
  last->SetValue(0, 0);
  // RefreshVolume recomputes from the envelope at the current position: at 0 the key of 255 leaves
  // the 200 unchanged.
  sound->RefreshVolume(0);
  EXPECT_EQ(sound->GetChannelVolume(), 200);
  Advance(*system, 5000);
  sound->RefreshVolume(0);
  EXPECT_NEAR(sound->GetPosition(), 5000, 30);
  // Halfway between the keys the envelope gives about 127.5 of 255, so 200 * 0.5 ≈ 100. GetVolume
  // keeps the sound's own 200.
  EXPECT_NEAR(sound->GetChannelVolume(), 100, 3);
  EXPECT_EQ(sound->GetVolume(), 200);
  sound->SetPosition(10000);
  sound->RefreshVolume(0);
  EXPECT_EQ(sound->GetChannelVolume(), 0);
  sound->SetEnvelope(nullptr);
}

// Open returns true only for a readable sound file. The empty name, a missing file and unreadable
// data all fail, leave the length at -1, and make Play do nothing. Each failure with a name logs
// exactly one line that starts with "FMOD-Fehler: " and contains the file name.
TEST_F(FMODSoundTest, OpenAnswersTrueOnlyForAnOpenedFile) {
  std::vector<std::string> log;
  SetSoundLogSink([&log](std::string_view line) { log.emplace_back(line); });
  Ref<TSoundSystem> system = WavWriter("");
  const Ref<ISoundSystem> soundSystem(static_cast<ISoundSystem*>(system.get()));
  const std::string garbage = dir_ + "/garbage.mp3";
  std::ofstream(garbage) << "no sound in here";
  struct Case {
    std::string file;
    bool opens;
  };
  for (const Case& c : {Case{"", false}, Case{dir_ + "/missing.wav", false}, Case{garbage, false}, Case{sine_, true}}) {
    SCOPED_TRACE(c.file);
    log.clear();
    TOwned<TFMODSound> sound = MakeOwned<TFMODSound>();
    EXPECT_EQ(sound->Open(soundSystem, c.file, false, false, true, false), c.opens);
    EXPECT_EQ(sound->IsOpen(), c.opens);
    // The 12-second sine is 12000 ms long.
    EXPECT_EQ(sound->GetLength(), c.opens ? 12000 : -1);
    sound->Play();
    EXPECT_EQ(sound->IsPlaying(), c.opens);
    if (!c.opens && !c.file.empty()) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_NE(log[0].find(c.file), std::string::npos) << log[0];
      EXPECT_EQ(log[0].rfind("FMOD-Fehler: ", 0), 0u) << log[0];
    }
  }
  // The sink is reset because its lambda writes into Log, which goes out of scope when the test
  // ends.
  SetSoundLogSink(nullptr);
}

// A freshly opened sound is paused and marked as just opened until Play. While paused, its
// position holds through mixing, and SetPosition moves it at once. After Resume it advances by the
// mixed time: 3000 + 500 ≈ 3500.
TEST_F(FMODSoundTest, PauseAndPositionHold) {
  Ref<TSoundSystem> system = WavWriter("");
  TOwned<TSlideShowSound> sound = OpenSound(system, sine_);
  EXPECT_TRUE(sound->JustOpened());
  EXPECT_EQ(sound->Flags(), 0x1F);
  EXPECT_TRUE(sound->GetPaused());
  sound->Play();
  EXPECT_FALSE(sound->JustOpened());
  Advance(*system, 1000);
  sound->Pause();
  const std::int32_t held = sound->GetPosition();
  // 30 ms allows for the buffer rounding: 47 updates mix about 1003 ms.
  EXPECT_NEAR(held, 1000, 30);
  Advance(*system, 500);
  EXPECT_EQ(sound->GetPosition(), held);
  EXPECT_FALSE(sound->IsPlaying());
  sound->SetPosition(3000);
  EXPECT_EQ(sound->GetPosition(), 3000);
  sound->Resume();
  Advance(*system, 500);
  EXPECT_NEAR(sound->GetPosition(), 3500, 30);
}

// The player's frame thread refreshes volumes while another thread changes the tree, both under the
// list lock, and the device-less mixer runs on a third.
TEST_F(FMODSoundTest, ListsAreSharedBetweenThreadsUnderTheLock) {
  Ref<TSoundSystem> system = WavWriter("");
  std::vector<TOwned<TSlideShowSound>> sounds;
  for (int i = 0; i < 4; ++i) {
    sounds.push_back(OpenSound(system, sine_));
    Ref<ISoundListLock> lock = system->LockSoundLists();
    lock->GetSoundList()->AddSound(sounds.back().get());
    sounds.back()->Play();
  }
  std::atomic<bool> stop{false};
  // Runs the mixer until Stop is set, concurrently with both loops.
  std::thread mixer([&] {
    while (!stop) system->Update();
  });
  std::thread frames([&] {
    for (int i = 0; i < 200; ++i) {
      Ref<ISoundListLock> lock = system->LockSoundLists();
      lock->GetSoundList()->UpdateVolumes(i);
    }
  });
  for (int i = 0; i < 200; ++i) {
    Ref<ISoundListLock> lock = system->LockSoundLists();
    // i % 256 keeps the volume within 0..255.
    SetSoundListVolume(lock->GetSoundList(), i % 256);
  }
  frames.join();
  // Stop is set only after the frame thread has joined, so the mixer runs through all of its
  // refreshes.
  stop = true;
  mixer.join();
  Ref<ISoundListLock> lock = system->LockSoundLists();
  // The list is cleared under the lock before the system and the sounds go out of scope.
  lock->GetSoundList()->Clear();
}

}  // namespace
}  // namespace ost
