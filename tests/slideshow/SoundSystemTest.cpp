/*
 * Tests how the sound system starts and runs against a backend steered per test. SDL is pointed at
 * a driver that does not exist, so initialization falls back through output types named in the
 * sound log. SetSoundBackendOverrides fakes driver caps and the backend version, and registry
 * settings plus a query hook set the mix buffers. TLogCapture installs a log sink for its
 * lifetime, and the tests match the German lines it collects. Further tests cover the silent
 * system without a backend, the clock, the reentrant list lock and the output type names.
 */
#include "slideshow/SoundSystem.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "framework/ApplicationInfoInt.h"
#include "DocumentSetFixture.h"
#include "platform/Registry.h"
#include "slideshow/FMODSound.h"
#include "support/SoundFixtures.h"
#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// Product information whose only meaningful answer is the settings key.
class TSoundTestProductInfo : public Implements<TInterfacedObject, IApplicationInfo> {
  OST_CLASS(TSoundTestProductInfo, TInterfacedObject)

 public:
  std::string GetCompanyName() override { return "Norvik"; }
  std::string GetProductName() override { return "Test"; }
  std::string GetCopyright() override { return ""; }
  std::string GetHomepageURL() override { return ""; }
  std::string GetHomepageHost() override { return ""; }
  std::string GetMajorVersion() override { return "3"; }
  std::string GetShortVersion() override { return "3.0"; }
  std::string GetReleaseSuffix() override { return ""; }
  std::string GetVersion() override { return "3.0"; }
  // Must equal the key the mix-buffer test writes its settings under, because that test expects
  // the sound system to pick up values from it once this product info replaces the service.
  std::string GetRegistryKey() override { return "\\Software\\Norvik\\SoundTest\\3.x\\"; }
  std::string GetDataSubFolder() override { return ""; }
  std::string GetHelpFileName() override { return ""; }
  std::string GetLogoFileName() override { return ""; }
  std::string GetInternalName() override { return "SoundTest"; }
  std::string GetSupportEMail() override { return ""; }
  std::string GetPluginFolder() override { return ""; }
};

// Collects the sound log while it lives.
class TLogCapture {
 public:
  // The sink may be called from other threads, so each append takes the mutex; it captures this,
  // which is why the destructor clears the sink again.
  TLogCapture() {
    SetSoundLogSink([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~TLogCapture() { SetSoundLogSink(nullptr); }
  // Returns a copy taken under the lock, so callers can iterate without holding the mutex while
  // new lines arrive.
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // rfind(prefix, 0) only looks for a match starting at position 0, so it is a plain prefix test.
  std::vector<std::string> LinesStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : Lines())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class SoundSystemTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    // No sound server in tests: SDL is pointed at a driver that does not exist.
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Test files such as the sine WAV in the silent-system test are written here, below the
    // temporary home.
    dir_ = home_.Temp() + "/sound";
    fs::create_directories(dir_);
  }
  void TearDown() override {
    ::unsetenv("SDL_AUDIODRIVER");
    // Resetting the overrides here keeps fake caps or versions from reaching the next test even
    // when a test stops before resetting them itself.
    SetSoundBackendOverrides({});
    TDocumentSetTest::TearDown();
  }
  Ref<TSoundSystem> NewSystem() { return Make<TSoundSystem>(std::string(), false); }
  // Initialize with the defaults of everything but the output type.
  static std::int32_t Init(TSoundSystem& system, std::int32_t outputType) {
    // Apart from the output type, these are the same arguments CreateSoundSystem and Initialize
    // get in the silent-system test.
    return system.Initialize(false, outputType, 0, 0, 0, 0, 1, 0, 0);
  }

  test::TTempHome home_;
  std::string dir_;
};

// Each case gives the requested type, the mode names logged in try order, and the type in force.
// With no working driver every real mode fails and the chain ends at "No sound" (2). For example,
// requesting 6 tries Direct Sound, then Windows Multimedia, then No sound.
TEST_F(SoundSystemTest, OutputTypesAreTriedInTheFallbackOrder) {
  struct Case {
    std::int32_t requested;
    std::vector<std::string> tried;
    std::int32_t inForce;
  };
  const Case cases[] = {
      {0, {"Autodetect", "Windows Audio Session API", "Direct Sound", "Windows Multimedia", "No sound"}, 2},
      {1, {"Autodetect", "Windows Audio Session API", "Direct Sound", "Windows Multimedia", "No sound"}, 2},
      {2, {"No sound"}, 2},
      {3, {"Wave writer"}, 3},
      {4, {"Nosound, non-realtime"}, 4},
      {5, {"Wave writer, non-realtime"}, 5},
      {6, {"Direct Sound", "Windows Multimedia", "No sound"}, 2},
      {7, {"Windows Multimedia", "Direct Sound", "No sound"}, 2},
      {9, {"Windows Audio Session API", "Direct Sound", "Windows Multimedia", "No sound"}, 2},
      {12, {"No sound"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    TLogCapture log;
    Ref<TSoundSystem> system = NewSystem();
    EXPECT_EQ(Init(*system, c.requested), 0);
    EXPECT_TRUE(system->IsInitialized());
    EXPECT_NE(system->GetFMODSystem(), nullptr);
    EXPECT_EQ(system->OutputType(), c.inForce);
    std::vector<std::string> tried;
    const auto lines = log.Lines();
    // A mode's name is on the line after each "Versuch: " line, with the "Ausgabemodus: " prefix
    // cut off; i + 1 < size keeps the lookahead inside the log.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i].rfind("Versuch: ", 0) == 0) tried.push_back(lines[i + 1].substr(std::string("Ausgabemodus: ").size()));
    EXPECT_EQ(tried, c.tried);
    // Every tried mode but the last logs one failure, so requesting 0 tries five modes and logs
    // four failures.
    EXPECT_EQ(log.LinesStartingWith("Setzen des Ausgabemodus fehlgeschlagen.").size(), c.tried.size() - 1);
  }
}

// A driver must offer 16-bit output, also for "No sound"; without one the initialization fails and
// releases the backend's system.
TEST_F(SoundSystemTest, NoDriverWith16BitOutputFailsTheInitialization) {
  // The caps hold the emulated bit but not the 16-bit one, which is enough to fail even "No
  // sound".
  SetSoundBackendOverrides({.DriverCaps = kSoundCapsEmulated, .Version = {}});
  TLogCapture log;
  Ref<TSoundSystem> system = NewSystem();
  Init(*system, 2);
  EXPECT_FALSE(system->IsInitialized());
  EXPECT_EQ(system->GetFMODSystem(), nullptr);
  EXPECT_EQ(log.LinesStartingWith("Fehler während der Initialisierung des Soundsystem.").size(), 1u);
  SetSoundBackendOverrides({});
  Init(*system, 2);  // a failed Initialize may be called again
  EXPECT_TRUE(system->IsInitialized());
}

TEST_F(SoundSystemTest, VersionGate) {
  struct Case {
    std::uint32_t version;
    bool initialized;
  };
  // 0x40805 and 0x40806 sit on either side of the lowest version accepted, and 0x41000 checks that
  // newer versions pass as well.
  for (const Case& c : {Case{0x40805, false}, Case{0x40806, true}, Case{0x41000, true}}) {
    SCOPED_TRACE(c.version);
    SetSoundBackendOverrides({.DriverCaps = {}, .Version = c.version});
    Ref<TSoundSystem> system = NewSystem();
    Init(*system, 2);
    EXPECT_EQ(system->IsInitialized(), c.initialized);
  }
}

TEST_F(SoundSystemTest, MixBufferSizesFromSettingsCapsAndTheQueryHook) {
  ReplaceService<IApplicationInfo>(Make<TSoundTestProductInfo>());
  const std::string key = "\\Software\\Norvik\\SoundTest\\3.x\\";
  // The key is deleted first so that a "none" case finds no values left from an earlier case;
  // "string" writes the same numbers as text, which must read as absent.
  auto writeSettings = [&](const char* kind) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.KeyExists(key)) registry.DeleteKey(key);
    ASSERT_TRUE(registry.OpenKey(key, true));
    if (std::string(kind) == "dword") {
      registry.WriteInteger("SoundMixBufferSize", 2048);
      registry.WriteInteger("NumMixBuffers", 4);
    } else if (std::string(kind) == "string") {
      registry.WriteString("SoundMixBufferSize", "2048");
      registry.WriteString("NumMixBuffers", "4");
    }
    registry.CloseKey();
  };
  struct Case {
    const char* what;
    const char* settings;  // "dword", "string" or "none"
    bool emulated;
    bool hook;
    std::int32_t output;
    std::uint32_t length;
    std::int32_t count;
  };
  // Order of precedence: hook over settings over the emulated default of 1024 x 10, and the
  // backend's 1024 x 4 when none applies. Non-realtime types 4 and 5 ignore the settings but still
  // take the hook.
  const Case cases[] = {
      {"settings 2048 x 4", "dword", false, false, 2, 2048, 4},
      {"settings win over emulated", "dword", true, false, 2, 2048, 4},
      {"emulated hardware without settings", "none", true, false, 2, 1024, 10},
      {"settings that are no 32-bit values count as absent", "string", true, false, 2, 1024, 10},
      {"neither: the backend's own", "none", false, false, 2, 1024, 4},
      {"the hook wins over the settings", "dword", true, true, 2, 512, 3},
      {"non-realtime outputs ignore the settings", "dword", true, false, 4, 1024, 4},
      {"non-realtime outputs take the hook", "dword", false, true, 5, 512, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeSettings(c.settings);
    SetSoundBackendOverrides({.DriverCaps = c.emulated ? kSoundCaps16Bit | kSoundCapsEmulated : kSoundCaps16Bit,
                              .Version = {}});
    Ref<TSoundSystem> system = NewSystem();
    std::int32_t queries = 0;
    if (c.hook)
      system->SetOnQueryBufferSize([&](TSoundSystem&, std::int32_t kind, TSoundBufferSizeQuery& query) {
        ++queries;
        EXPECT_EQ(kind, 0);
        query.BufferLength = 512;
        query.BufferCount = 3;
        return true;
      });
    Init(*system, c.output);
    ASSERT_TRUE(system->IsInitialized());
    EXPECT_EQ(system->BufferLength(), c.length);
    EXPECT_EQ(system->BufferCount(), c.count);
    EXPECT_EQ(queries, c.hook ? 1 : 0);
    // Mix buffer time in ms is length / 44100 * 1000, e.g. 2048 gives about 46.44 ms; latency is
    // count times that, 4 x 46.44, about 185.8 ms.
    EXPECT_FLOAT_EQ(system->GetMixBufferTime(), c.length / 44100.0f * 1000.0f);
    EXPECT_FLOAT_EQ(system->GetLatency(), c.count * system->GetMixBufferTime());
  }
}

TEST_F(SoundSystemTest, WithoutABackendTheSystemIsSilent) {
  TLogCapture log;
  // With the backend disabled, loading the binding fails; the test expects two start-up failure
  // lines once both the construction and the explicit Load have run.
  SetSoundBackendDisabled(true);
  Ref<TFMODEx> binding = Make<TFMODEx>(std::string());
  EXPECT_TRUE(binding->LoadFailed());
  EXPECT_EQ(binding->Load(""), kFMODResultNotLoaded);
  EXPECT_EQ(log.LinesStartingWith("Das Audio-Backend konnte nicht gestartet werden").size(), 2u);
  // The process-wide binding fails the same way while the backend cannot start.
  GetFMODEx()->GetSelf()->Load("");
  Ref<ISoundSystem> system = CreateSoundSystem(false, 2, 0, 0, 0, 0, 1, "", 0, 0);
  ASSERT_TRUE(system);
  EXPECT_TRUE(system->IsSilent());
  EXPECT_TRUE(system->IsInitialized());
  EXPECT_EQ(system->Initialize(false, 2, 0, 0, 0, 0, 1, 0, 0), 31);
  EXPECT_EQ(system->UpdateSystem(), 0);
  EXPECT_EQ(system->GetFMODSystem(), nullptr);
  // On a silent system a sound fails quietly: Open returns false, the length is -1, and Play
  // leaves it not playing.
  TFMODSound* sound = New<TFMODSound>();
  test::WriteSineWav(dir_ + "/sine.wav", 1000, 0.1);
  EXPECT_FALSE(sound->Open(system, dir_ + "/sine.wav", true, false, true, false));
  EXPECT_FALSE(sound->IsOpen());
  EXPECT_EQ(sound->GetLength(), -1);
  sound->Play();
  EXPECT_FALSE(sound->IsPlaying());
  sound->Free();
  SetSoundBackendDisabled(false);
  // Re-enabling lets the shared binding load again, so later tests and new systems get a working
  // backend.
  EXPECT_EQ(GetFMODEx()->GetSelf()->Load(""), 0);
  EXPECT_FALSE(CreateSoundSystem(false, 2, 0, 0, 0, 0, 1, "", 0, 0)->IsSilent());
}

TEST_F(SoundSystemTest, ClockAdvancesByOneMixBufferPerUpdateWhileRunning) {
  Ref<TSoundSystem> system = NewSystem();
  // Before initialization there is no mix buffer, and the time reads -1.
  EXPECT_FLOAT_EQ(system->GetMixBufferTime(), -1.0f);
  // Rate 48000 with output 4 gives a 1024-sample buffer, so each step is 1024 / 48 ms, about 21.33
  // ms.
  system->Initialize(false, 4, 48000, 0, 0, 0, 1, 0, 0);
  ASSERT_TRUE(system->IsInitialized());
  const float step = system->GetMixBufferTime();
  EXPECT_FLOAT_EQ(step, 1024 / 48.0f);
  system->Update();
  system->Update();
  EXPECT_FLOAT_EQ(system->GetTime(), 2 * step);
  // A stopped clock leaves Update without effect; after SetTime(10) and a restart, one Update
  // yields 10 + step.
  system->SetClockRunning(false);
  system->Update();
  EXPECT_FLOAT_EQ(system->GetTime(), 2 * step);
  system->SetTime(10.0f);
  system->SetClockRunning(true);
  system->Update();
  EXPECT_FLOAT_EQ(system->GetTime(), 10.0f + step);
}

TEST_F(SoundSystemTest, LockGuardsTheListsUntilUnlocked) {
  Ref<TSoundSystem> system = NewSystem();
  // The probe runs on another thread because the lock is reentrant: the owning thread itself would
  // always succeed with try_lock.
  auto otherThreadCanLock = [&] {
    return std::async(std::launch::async, [&] {
             if (!system->ListLock().try_lock()) return false;
             system->ListLock().unlock();
             return true;
           }).get();
  };
  Ref<ISoundListLock> lock = system->LockSoundLists();
  EXPECT_EQ(lock->GetMusicList(), system->MusicList());
  EXPECT_EQ(lock->GetSoundList(), system->SoundList());
  EXPECT_EQ(lock->GetSoundListTree(), system->Tree());
  EXPECT_NE(lock->GetMusicList(), lock->GetSoundList());
  // Reentrant for its own thread.
  Ref<ISoundListLock> inner = system->LockSoundLists();
  inner = nullptr;
  EXPECT_FALSE(otherThreadCanLock());
  lock->Unlock();
  lock->Unlock();  // leaves only once
  EXPECT_TRUE(otherThreadCanLock());
  // Once unlocked, the lock object refuses every accessor with this exception instead of handing
  // out the lists.
  try {
    lock->GetMusicList();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "nicht mehr gelockt");
  }
  EXPECT_THROW(lock->GetSoundListTree(), Exception);
  // The last reference unlocks too.
  lock = system->LockSoundLists();
  lock = nullptr;
  EXPECT_TRUE(otherThreadCanLock());
}

TEST_F(SoundSystemTest, OutputTypeNames) {
  EXPECT_EQ(GetOutputTypeName(0), "Autodetect");
  EXPECT_EQ(GetOutputTypeName(5), "Wave writer, non-realtime");
  // Types outside the table, above 22 or negative, are named "Unbekannt (n)" with the number.
  EXPECT_EQ(GetOutputTypeName(17), "PlaySation II");
  EXPECT_EQ(GetOutputTypeName(22), "Wii");
  EXPECT_EQ(GetOutputTypeName(23), "Unbekannt (23)");
  EXPECT_EQ(GetOutputTypeName(-1), "Unbekannt (-1)");
}

// What ALSA says of a device it cannot open ("ALSA lib ..." on standard error by its own handler)
// comes to the sound log, one line each, and the sound system goes on without sound.
TEST_F(SoundSystemTest, AlsaMessagesGoToTheSoundLog) {
  // The library is only opened to decide whether to skip and is closed right away; the sound
  // system loads ALSA by its own path.
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) GTEST_SKIP() << "no ALSA library";
  ::dlclose(alsa);
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  ::setenv("AUDIODEV", "ost-no-such-device", 1);
  TLogCapture log;
  Ref<TSoundSystem> system = NewSystem();
  // ALSA cannot open the named device, so initialization falls back to type 2; AUDIODEV is unset
  // here because TearDown clears only SDL_AUDIODRIVER.
  Init(*system, 0);
  ::unsetenv("AUDIODEV");
  EXPECT_EQ(system->OutputType(), 2);
  const std::vector<std::string> lines = log.LinesStartingWith("alsa: ");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.find("ost-no-such-device") != std::string::npos; }),
            lines.end());
}

}  // namespace
}  // namespace ost
