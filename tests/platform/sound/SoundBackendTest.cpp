/*
 * Exercises the sound backend's C-style API (systems, sounds, channels and channel groups), mostly
 * through its non-real-time WAV writer output. TWavWriterSystem runs the setup in order: create,
 * set the output, set the software format, then init with the output file. It drives mixing by
 * calling update until enough frames exist. Releasing the system writes the file, which Finish
 * reads back so RMS and zero crossings can be measured. Further tests cover error codes, stale
 * handles, which output types can be set, and mixing on SDL's dummy device thread.
 */
#include "platform/sound/SoundBackend.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/SoundFixtures.h"
#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// A deterministic mixer writing a WAV file: 48 kHz stereo, 1024-frame buffers.
class TWavWriterSystem {
 public:
  // Init comes last and takes the file's name. The rate defaults to 48000, the only rate Advance
  // counts in.
  explicit TWavWriterSystem(std::string out, std::int32_t rate = 48000) : out_(std::move(out)) {
    EXPECT_EQ(SoundSystemCreate(&system_), kSoundOk);
    EXPECT_EQ(SoundSystemSetOutput(system_, kSoundOutputWavWriterNrt), kSoundOk);
    EXPECT_EQ(SoundSystemSetSoftwareFormat(system_, rate, kSoundFormatPcm16, 2, 6, 1), kSoundOk);
    EXPECT_EQ(SoundSystemInit(system_, 32, 0, out_.c_str()), kSoundOk);
  }
  ~TWavWriterSystem() { Release(); }

  // Idempotent: the pointer is cleared, so Finish's release and the destructor's never both
  // release the system.
  void Release() {
    if (system_) {
      EXPECT_EQ(SoundSystemRelease(system_), kSoundOk);
    }
    system_ = nullptr;
  }
  // These conversions let the wrapper be passed straight to the C functions as the system handle.
  TSoundBackendSystem* operator->() const { return system_; }
  operator TSoundBackendSystem*() const { return system_; }

  // Each call creates a new sound from the file and starts it unpaused on channel index -1.
  TSoundBackendChannel* Play(const std::string& file, std::uint32_t mode = kSoundModeSample) {
    TSoundBackendSound* sound = nullptr;
    EXPECT_EQ(SoundSystemCreateSound(system_, file, mode, &sound), kSoundOk);
    TSoundBackendChannel* channel = nullptr;
    EXPECT_EQ(SoundSystemPlaySound(system_, -1, sound, false, &channel), kSoundOk);
    return channel;
  }
  // Mixes whole buffers until at least `ms` of output exist.
  void Advance(int ms) {
    std::uint64_t frames = 0;
    SoundSystemGetMixedFrames(system_, &frames);
    const std::uint64_t target = frames + static_cast<std::uint64_t>(ms) * 48;
    // Mixing goes in whole 1024-frame buffers, so the result overshoots. Advance(100) targets 4800
    // frames and stops at 5120, five buffers; Advance(500) stops at 24576 frames, 512 ms.
    while (frames < target) {
      ASSERT_EQ(SoundSystemUpdate(system_), kSoundOk);
      SoundSystemGetMixedFrames(system_, &frames);
    }
  }
  // Releasing writes the file, so it can only be read after this, and the wrapper holds no system
  // afterwards.
  test::TWavData Finish() {
    Release();
    return test::ReadWav(out_);
  }

 private:
  std::string out_;
  TSoundBackendSystem* system_ = nullptr;
};

class SoundBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = home_.Temp() + "/sound";
    fs::create_directories(dir_);
    sine_ = dir_ + "/sine.wav";
    test::WriteSineWav(sine_, 1000, 2.0);
  }
  test::TTempHome home_;
  std::string dir_;
  std::string sine_;
};

// Every row plays the 1 kHz sine (peak 0.5) for one second in some arrangement and states the level
// the mix must have relative to the sine alone, over the second half of that second.
TEST_F(SoundBackendTest, MixLevelsFollowVolumesGroupsAndPause) {
  struct Case {
    const char* what;
    // Runs before any mixing, so every setting applies from the first buffer.
    std::function<void(TWavWriterSystem&, const std::string&)> arrange;
    double expected;  // RMS relative to the sine at volume 1
  };
  const Case cases[] = {
      {"volume 1.0", [](TWavWriterSystem& s, const std::string& f) { s.Play(f); }, 1.0},
      {"volume 0.5",
       [](TWavWriterSystem& s, const std::string& f) { ChannelSetVolume(s.Play(f), 0.5f); }, 0.5},
      {"two sounds in phase add up",
       [](TWavWriterSystem& s, const std::string& f) {
         // Started one after the other before any mixing, the two copies line up sample for sample
         // and the peak doubles to 1.0.
         s.Play(f);
         s.Play(f);
       },
       2.0},
      {"a group at 0.5 halves its children",
       [](TWavWriterSystem& s, const std::string& f) {
         TSoundBackendChannelGroup* group = nullptr;
         ASSERT_EQ(SoundSystemCreateChannelGroup(s, &group), kSoundOk);
         ASSERT_EQ(ChannelGroupSetVolume(group, 0.5f), kSoundOk);
         ASSERT_EQ(ChannelSetChannelGroup(s.Play(f), group), kSoundOk);
         // Two children at full volume in a group at 0.5 give 2 × 0.5 = 1.0.
         ASSERT_EQ(ChannelSetChannelGroup(s.Play(f), group), kSoundOk);
       },
       1.0},
      {"a nested group multiplies with its parent",
       [](TWavWriterSystem& s, const std::string& f) {
         TSoundBackendChannelGroup *outer = nullptr, *inner = nullptr;
         ASSERT_EQ(SoundSystemCreateChannelGroup(s, &outer), kSoundOk);
         ASSERT_EQ(SoundSystemCreateChannelGroup(s, &inner), kSoundOk);
         ASSERT_EQ(ChannelGroupAddGroup(outer, inner), kSoundOk);
         ChannelGroupSetVolume(outer, 0.5f);
         ChannelGroupSetVolume(inner, 0.5f);
         // Only the inner group holds the channel, yet the outer group's 0.5 applies too: 0.5 ×
         // 0.5 = 0.25.
         ChannelSetChannelGroup(s.Play(f), inner);
       },
       0.25},
      {"the master group's volume",
       [](TWavWriterSystem& s, const std::string& f) {
         TSoundBackendChannelGroup* master = nullptr;
         ASSERT_EQ(SoundSystemGetMasterChannelGroup(s, &master), kSoundOk);
         ChannelGroupSetVolume(master, 0.5f);
         s.Play(f);
       },
       0.5},
      {"a paused channel is silent",
       [](TWavWriterSystem& s, const std::string& f) { ChannelSetPaused(s.Play(f), true); }, 0.0},
      {"a paused group is silent",
       [](TWavWriterSystem& s, const std::string& f) {
         TSoundBackendChannelGroup* group = nullptr;
         SoundSystemCreateChannelGroup(s, &group);
         ChannelGroupSetPaused(group, true);
         ChannelSetChannelGroup(s.Play(f), group);
       },
       0.0},
      {"a stopped channel is silent",
       [](TWavWriterSystem& s, const std::string& f) { ChannelStop(s.Play(f)); }, 0.0},
      {"a stream plays like a sample",
       [](TWavWriterSystem& s, const std::string& f) { s.Play(f, kSoundModeSample | kSoundModeStream); }, 1.0},
  };
  // A sine of peak 0.5 has an RMS of 0.5 / √2 ≈ 0.354; each measured level is divided by it.
  const double sineRms = 0.5 / std::sqrt(2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir_ + "/mix.wav";
    TWavWriterSystem system(out);
    c.arrange(system, sine_);
    system.Advance(1000);
    const test::TWavData wav = system.Finish();
    ASSERT_EQ(wav.Rate, 48000);
    ASSERT_EQ(wav.Channels, 2);
    for (int channel = 0; channel < 2; ++channel) {
      // At 48 kHz, frames 24000 to 48000 are the second half of the first second.
      const double level = test::Rms(wav, channel, 24000, 48000) / sineRms;
      // The tolerance is 1 % of the expected level but never below 0.001, so the silent cases must
      // stay under 0.1 % of the sine.
      EXPECT_NEAR(level, c.expected, 0.01 * std::max(c.expected, 0.1)) << "channel " << channel;
    }
  }
}

TEST_F(SoundBackendTest, PausedChannelKeepsItsPositionAndPositionCanBeSet) {
  TWavWriterSystem system(dir_ + "/pos.wav");
  TSoundBackendChannel* channel = system.Play(sine_);
  system.Advance(500);
  std::uint32_t position = 0;
  ASSERT_EQ(ChannelGetPosition(channel, &position, kSoundUnitMs), kSoundOk);
  // Advance(500) stops at 512 ms (24 buffers of 1024 frames), inside the 25 ms tolerance.
  EXPECT_NEAR(position, 500, 25);
  ASSERT_EQ(ChannelSetPaused(channel, true), kSoundOk);
  const std::uint32_t held = position;
  system.Advance(300);
  ChannelGetPosition(channel, &position, kSoundUnitMs);
  // A paused channel's position must not move at all, so exact equality is required.
  EXPECT_EQ(position, held);
  ASSERT_EQ(ChannelSetPosition(channel, 1500, kSoundUnitMs), kSoundOk);
  ChannelGetPosition(channel, &position, kSoundUnitMs);
  EXPECT_EQ(position, 1500u);
  ChannelSetPaused(channel, false);
  system.Advance(1000);  // runs past the end of the 2 s sound
  bool playing = true;
  ASSERT_EQ(ChannelIsPlaying(channel, &playing), kSoundOk);
  EXPECT_FALSE(playing);
  ChannelGetPosition(channel, &position, kSoundUnitMs);
  // Once the sound has played out, the position stays at its length, 2000 ms; one millisecond past
  // the length is refused.
  EXPECT_EQ(position, 2000u);
  EXPECT_EQ(ChannelSetPosition(channel, 2001, kSoundUnitMs), kSoundErrInvalidParam);
}

// A sound at another rate is resampled to the mixer's: it keeps its pitch and its length in time.
TEST_F(SoundBackendTest, ResamplesToTheMixRate) {
  const std::string slow = dir_ + "/22k.wav";
  test::WriteSineWav(slow, 1000, 1.0, 22050, 2);
  for (std::uint32_t mode : {kSoundModeSample, kSoundModeSample | kSoundModeStream}) {
    SCOPED_TRACE(mode);
    TWavWriterSystem system(dir_ + "/resampled.wav");
    TSoundBackendChannel* channel = system.Play(slow, mode);
    system.Advance(500);
    std::uint32_t position = 0;
    ChannelGetPosition(channel, &position, kSoundUnitMs);
    // The position counts in the sound's own time, so it still reads about 500 ms after 500 ms of
    // mixing at 48 kHz.
    EXPECT_NEAR(position, 500, 25);
    system.Advance(1000);
    const test::TWavData wav = system.Finish();
    // 1 kHz: 2000 sign changes a second, here over 0.5 s.
    EXPECT_NEAR(test::ZeroCrossings(wav, 0, 12000, 36000), 1000, 4);
    EXPECT_NEAR(test::Rms(wav, 1, 12000, 36000), 0.5 / std::sqrt(2.0), 0.005);
    // Frames 49000 to 60000 lie just after the 48000 frames of the sound's one second, well within
    // the 1500 ms mixed.
    EXPECT_LT(test::Rms(wav, 0, 49000, 60000), 0.01);  // silence after its one second
  }
}

TEST_F(SoundBackendTest, LengthAndFormatOfASound) {
  TWavWriterSystem system(dir_ + "/len.wav");
  const std::string stereo = dir_ + "/stereo.wav";
  // 1.25 s at 44100 Hz is 55125 frames and 1250 ms, which each creation mode must report,
  // open-only included.
  test::WriteSineWav(stereo, 440, 1.25, 44100, 2);
  for (std::uint32_t mode : {kSoundModeSample, kSoundModeStream, kSoundModeOpenOnly}) {
    TSoundBackendSound* sound = nullptr;
    ASSERT_EQ(SoundSystemCreateSound(system, stereo, mode, &sound), kSoundOk);
    std::uint32_t length = 0;
    ASSERT_EQ(SoundGetLength(sound, &length, kSoundUnitMs), kSoundOk);
    EXPECT_EQ(length, 1250u);
    ASSERT_EQ(SoundGetLength(sound, &length, kSoundUnitPcm), kSoundOk);
    EXPECT_EQ(length, 55125u);
    std::int32_t channels = 0, rate = 0;
    ASSERT_EQ(SoundGetFormat(sound, &channels, &rate), kSoundOk);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(SoundRelease(sound), kSoundOk);
  }
}

TEST_F(SoundBackendTest, BadFilesAndStaleHandlesAnswerErrors) {
  TWavWriterSystem system(dir_ + "/bad.wav");
  const std::string garbage = dir_ + "/garbage.wav";
  // Starts with RIFF but has no valid header after it.
  std::ofstream(garbage) << "RIFF this is no sound at all";
  const std::string truncated = dir_ + "/truncated.wav";
  {
    std::ifstream in(sine_, std::ios::binary);
    // Only the first 30 bytes of the valid sine file are kept.
    std::string head(30, '\0');
    in.read(head.data(), 30);
    std::ofstream(truncated, std::ios::binary) << head;
  }
  struct Case {
    std::string file;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"", kSoundErrFileNotFound},
      {dir_ + "/missing.wav", kSoundErrFileNotFound},
      {dir_, kSoundErrFileBad},  // a folder
      {garbage, kSoundErrFormat},
      {truncated, kSoundErrFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Preset to a non-null address, so the check below shows that a failed create writes null
    // instead of leaving the pointer alone.
    TSoundBackendSound* sound = reinterpret_cast<TSoundBackendSound*>(this);
    EXPECT_EQ(SoundSystemCreateSound(system, c.file, kSoundModeSample, &sound), c.expected);
    EXPECT_EQ(sound, nullptr);
  }

  TSoundBackendSound* sound = nullptr;
  ASSERT_EQ(SoundSystemCreateSound(system, sine_, kSoundModeSample, &sound), kSoundOk);
  TSoundBackendChannel* channel = nullptr;
  ASSERT_EQ(SoundSystemPlaySound(system, -1, sound, true, &channel), kSoundOk);
  // The sound is released while its paused channel still holds it, and the channel's handle goes
  // stale with it.
  ASSERT_EQ(SoundRelease(sound), kSoundOk);
  std::uint32_t length = 0;
  EXPECT_EQ(SoundGetLength(sound, &length, kSoundUnitMs), kSoundErrInvalidHandle);
  EXPECT_EQ(SoundRelease(sound), kSoundErrInvalidHandle);
  std::uint32_t position = 0;
  EXPECT_EQ(ChannelGetPosition(channel, &position, kSoundUnitMs), kSoundErrInvalidHandle);
  EXPECT_EQ(ChannelSetVolume(nullptr, 1.0f), kSoundErrInvalidHandle);
  // Both a null pointer and the address of an unrelated local answer kSoundErrInvalidHandle.
  EXPECT_EQ(ChannelSetVolume(reinterpret_cast<TSoundBackendChannel*>(&length), 1.0f), kSoundErrInvalidHandle);

  TSoundBackendChannelGroup* master = nullptr;
  SoundSystemGetMasterChannelGroup(system, &master);
  // Releasing the master group is refused as unsupported.
  EXPECT_EQ(ChannelGroupRelease(master), kSoundErrUnsupported);
  // Copied out first, since Release() clears the wrapper's pointer. The copy and the master group
  // both go stale with the system.
  TSoundBackendSystem* released = system;
  system.Release();
  EXPECT_EQ(SoundSystemUpdate(released), kSoundErrInvalidHandle);
  EXPECT_EQ(ChannelGroupSetVolume(master, 1.0f), kSoundErrInvalidHandle);
}

// Only the outputs this platform has can be set; the others fail so that the caller tries the next.
TEST_F(SoundBackendTest, OutputTypesThatCanBeSet) {
  for (std::int32_t type = 2; type <= 23; ++type) {
    SCOPED_TRACE(type);
    TSoundBackendSystem* system = nullptr;
    ASSERT_EQ(SoundSystemCreate(&system), kSoundOk);
    // The accepted types are the range from kSoundOutputNoSound to kSoundOutputWavWriterNrt. Each
    // reports one driver with 16-bit caps, and driver index 1 is out of range.
    const bool ours = type >= kSoundOutputNoSound && type <= kSoundOutputWavWriterNrt;
    EXPECT_EQ(SoundSystemSetOutput(system, type), ours ? kSoundOk : kSoundErrOutputInit);
    std::int32_t drivers = 0;
    SoundSystemGetNumDrivers(system, &drivers);
    if (ours) {
      EXPECT_EQ(drivers, 1);
      std::uint32_t caps = 0;
      ASSERT_EQ(SoundSystemGetDriverCaps(system, 0, &caps, nullptr, nullptr, nullptr), kSoundOk);
      EXPECT_EQ(caps, kSoundCaps16Bit);
      EXPECT_EQ(SoundSystemGetDriverCaps(system, 1, &caps, nullptr, nullptr, nullptr), kSoundErrInvalidParam);
    }
    EXPECT_EQ(SoundSystemRelease(system), kSoundOk);
  }
}

// The wave writer's file appears whole at release, under its name only; nothing is left beside it.
TEST_F(SoundBackendTest, WaveWriterWritesItsFileAtRelease) {
  const std::string out = dir_ + "/out/written.wav";
  fs::create_directories(dir_ + "/out");
  {
    TWavWriterSystem system(out);
    system.Play(sine_);
    system.Advance(100);
    EXPECT_FALSE(fs::exists(out));
    const test::TWavData wav = system.Finish();
    EXPECT_EQ(wav.Frames(), 5 * 1024);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/out"), fs::directory_iterator()), 1);

  TSoundBackendSystem* system = nullptr;
  SoundSystemCreate(&system);
  SoundSystemSetOutput(system, kSoundOutputWavWriter);
  // The real-time writer fails at init when its folder is missing, before any mixing.
  EXPECT_EQ(SoundSystemInit(system, 32, 0, (dir_ + "/no/such/folder/x.wav").c_str()), kSoundErrFileWrite);
  SoundSystemRelease(system);
}

// The sound server's road, through SDL's dummy device: the device thread mixes while this thread
// plays, moves and releases sounds.
TEST_F(SoundBackendTest, DeviceOutputMixesOnItsOwnThread) {
  // SDL takes only signals left at their defaults: they are, until SDL has started.
  struct sigaction defaults {}, termBefore {}, intBefore {}, termAfter {}, intAfter {};
  // Installs the default handlers and saves the earlier ones, so the test starts with SIGTERM and
  // SIGINT at their defaults whatever the runner had set.
  defaults.sa_handler = SIG_DFL;
  ::sigaction(SIGTERM, &defaults, &termBefore);
  ::sigaction(SIGINT, &defaults, &intBefore);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  TSoundBackendSystem* system = nullptr;
  ASSERT_EQ(SoundSystemCreate(&system), kSoundOk);
  // The variable is cleared right after this call, so only output selection sees it.
  const std::int32_t set = SoundSystemSetOutput(system, kSoundOutputAutodetect);
  ::unsetenv("SDL_AUDIODRIVER");
  // The skip path puts the earlier handlers back, as the normal path does below.
  if (set != kSoundOk) {
    SoundSystemRelease(system);
    ::sigaction(SIGTERM, &termBefore, nullptr);
    ::sigaction(SIGINT, &intBefore, nullptr);
    GTEST_SKIP() << "SDL has no dummy audio driver here";
  }
  ASSERT_EQ(SoundSystemInit(system, 32, 0, nullptr), kSoundOk);
  // SDL's start left SIGTERM and SIGINT to the program: a tool that plays sound still ends on them.
  ::sigaction(SIGTERM, &termBefore, &termAfter);
  ::sigaction(SIGINT, &intBefore, &intAfter);
  // Restoring the earlier handlers also returned what SDL's start left installed, and that must
  // still be the defaults.
  EXPECT_EQ(termAfter.sa_handler, SIG_DFL);
  EXPECT_EQ(intAfter.sa_handler, SIG_DFL);
  TSoundBackendSound* sound = nullptr;
  ASSERT_EQ(SoundSystemCreateSound(system, sine_, kSoundModeSample | kSoundModeStream, &sound), kSoundOk);
  TSoundBackendChannel* channel = nullptr;
  ASSERT_EQ(SoundSystemPlaySound(system, -1, sound, false, &channel), kSoundOk);
  std::uint32_t position = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // Polls every 5 ms, for up to a minute, until the device thread has mixed some of the sound.
  // Setting the volume on each pass makes this thread change the channel while that thread mixes
  // it.
  while (position == 0 && std::chrono::steady_clock::now() < deadline) {
    ChannelSetVolume(channel, 0.5f);
    ChannelGetPosition(channel, &position, kSoundUnitMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(position, 0u);
  // The sound is released while its channel still plays, then the system together with its device
  // thread.
  EXPECT_EQ(SoundRelease(sound), kSoundOk);
  EXPECT_EQ(SoundSystemRelease(system), kSoundOk);
}

}  // namespace
}  // namespace ost
