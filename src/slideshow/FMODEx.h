// The sound library binding: the one process-wide object through which the sound system and the
// sounds reach the audio backend (platform/sound/SoundBackend.h), its "could not start" flag, and
// the check that turns a backend result code into a line of the sound log.
//
// The backend is a module of the program (platform/sound/SoundModule.h), loaded on the first call;
// "loading" the binding checks that it can run here. When it cannot (its module missing included),
// the load-failed flag is set, one line goes to the sound log, and every user of the binding stays
// silent: the sound systems report silent and no sound opens.
//
// Threads: GetFMODEx, CheckFMODResult and the sound log may be called from any thread; Load and
// Unload only while no sound system uses the binding.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/HookId.h"
#include "platform/Interface.h"
#include "platform/sound/SoundBackend.h"

namespace ost {

class TFMODEx;

// Load's answer when the backend could not start; create-sound-by-path's when there is no binding.
constexpr std::int32_t kFMODResultNotLoaded = 31;
constexpr std::int32_t kFMODResultNoBinding = 32;

class IFMODEx : public IInterface {
  OST_INTERFACE(IInterface, "{4AE46B4B-614B-4526-9E02-E4599C7435C5}")
  virtual TFMODEx* GetSelf() = 0;
  // True when Result is 0; otherwise logs it and answers False.
  virtual bool CheckResult(std::int32_t result) = 0;
};

class TFMODEx : public Implements<TInterfacedObject, IFMODEx> {
  OST_CLASS(TFMODEx, TInterfacedObject)

 public:
  TFMODEx() : TFMODEx(std::string()) {}
  explicit TFMODEx(const std::string& libraryPath);
  ~TFMODEx() override;

  TFMODEx* GetSelf() override { return this; }
  bool CheckResult(std::int32_t result) override;

  // Starts the backend: 0, or kFMODResultNotLoaded with the load-failed flag set and one log line.
  // The path names the library of the original platform and is not used by the linked backend.
  std::int32_t Load(const std::string& libraryPath);
  void Unload();
  bool LoadFailed() const { return loadFailed_.load(); }
  bool Loaded() const { return loaded_.load(); }
  // True when the binding may be called: loaded and not failed.
  bool Usable() const { return Loaded() && !LoadFailed(); }

  // Opens a sound file by its UTF-8 path (the backend takes paths as they are).
  std::int32_t CreateSoundByPath(TSoundBackendSystem* system, const std::string& fileName, std::uint32_t mode,
                                 TSoundBackendSound** sound);

 private:
  std::atomic<bool> loaded_{false};
  std::atomic<bool> loadFailed_{false};
};

// The process-wide binding; the first call makes it, later calls ignore their path.
Ref<IFMODEx> GetFMODEx(const std::string& libraryPath = std::string());

// True when Result is 0; otherwise logs "FMOD-Fehler: %0.08x (%s)%s" (code, text, ": " + Context)
// and answers False.
bool CheckFMODResult(std::int32_t result, std::string_view context = {});
// Store := Result, then CheckFMODResult.
bool StoreFMODResult(std::int32_t result, std::int32_t& store, std::string_view context = {});

// The sound log. Lines go to the program's log session "FMODEx" and to the sink, when one is set
// (tests read the log through it). The sink is called on the thread that logs.
void SoundLog(std::string_view line);
inline constexpr THookId kSoundLogSinkHook{"SetSoundLogSink"};
void SetSoundLogSink(std::function<void(std::string_view)> sink);

// Makes the backend refuse to start (the binding's Load then fails), as on a machine where it
// cannot run; for tests of the silent road and for running a program without sound.
void SetSoundBackendDisabled(bool disabled);

}  // namespace ost
