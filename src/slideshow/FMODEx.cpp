/*
 * Keeps the process-wide binding and the sound-log sink in function-local statics, each guarded by
 * its own mutex, so any thread can reach them and they are built on first use. Load tests the
 * backend by creating a system once and releasing it again. A failure sets the load-failed flag
 * and writes one log line, after which CreateSoundByPath answers kFMODResultNoBinding.
 * CheckFMODResult is the one place where nonzero backend results turn into log lines.
 */
#include "slideshow/FMODEx.h"

#include <cstdio>
#include <mutex>

#include "framework/Logging.h"
#include "platform/sound/SoundModule.h"

namespace ost {

namespace {

std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

std::function<void(std::string_view)>& Sink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

std::atomic<bool> gBackendDisabled{false};

std::mutex& BindingLock() {
  static std::mutex lock;
  return lock;
}

Ref<IFMODEx>& Binding() {
  static Ref<IFMODEx> binding;
  return binding;
}

// Asks the backend whether it runs here: a system can be made and released again.
std::int32_t StartBackend() {
  // The disabled switch returns before the decoder log is hooked and before any system is created.
  if (gBackendDisabled.load()) return kSoundErrOutputInit;
  // The decoding libraries' own messages go to the sound log, never to standard error.
  SetSoundDecoderLog(&SoundLog);
  TSoundBackendSystem* system = nullptr;
  const std::int32_t result = SoundSystemCreate(&system);
  if (result != kSoundOk) return result;
  return SoundSystemRelease(system);
}

}  // namespace

void SoundLog(std::string_view line) {
  Log::Message("FMODEx", "%s", std::string(line));
  // Log::Message runs outside the lock. The sink is read and called under it, so SetSoundLogSink
  // waits until a running sink call has returned.
  std::lock_guard lock(SinkLock());
  if (Sink()) Sink()(line);
}

void SetSoundLogSink(std::function<void(std::string_view)> sink) {
  ReportHookSet(kSoundLogSinkHook, static_cast<bool>(sink));
  std::lock_guard lock(SinkLock());
  Sink() = std::move(sink);
}

void SetSoundBackendDisabled(bool disabled) { gBackendDisabled.store(disabled); }

bool CheckFMODResult(std::int32_t result, std::string_view context) {
  if (result == 0) return true;
  char code[16];
  // The code is printed as eight lowercase hex digits of its unsigned bits, so a result of -1
  // shows as ffffffff.
  std::snprintf(code, sizeof code, "%08x", static_cast<std::uint32_t>(result));
  std::string line = "FMOD-Fehler: " + std::string(code) + " (" + SoundResultText(result) + ")";
  if (!context.empty()) line += ": " + std::string(context);
  SoundLog(line);
  return false;
}

bool StoreFMODResult(std::int32_t result, std::int32_t& store, std::string_view context) {
  store = result;
  return CheckFMODResult(result, context);
}

TFMODEx::TFMODEx(const std::string& libraryPath) { Load(libraryPath); }

TFMODEx::~TFMODEx() { Unload(); }

bool TFMODEx::CheckResult(std::int32_t result) { return CheckFMODResult(result); }

std::int32_t TFMODEx::Load(const std::string& /*libraryPath*/) {
  Unload();
  // Clearing the flag first lets a later Load succeed after an earlier failure; loaded_ is set
  // only on success, and Unload has already cleared it.
  loadFailed_.store(false);
  const std::int32_t result = StartBackend();
  if (result != kSoundOk) {
    loadFailed_.store(true);
    std::string line = "Das Audio-Backend konnte nicht gestartet werden (" + SoundResultText(result) + ").";
    if (!gBackendDisabled.load())
      if (const std::string problem = SoundModuleProblem(); !problem.empty()) line += " " + problem;
    SoundLog(line);
    return kFMODResultNotLoaded;
  }
  loaded_.store(true);
  return 0;
}

void TFMODEx::Unload() { loaded_.store(false); }

std::int32_t TFMODEx::CreateSoundByPath(TSoundBackendSystem* system, const std::string& fileName, std::uint32_t mode,
                                        TSoundBackendSound** sound) {
  if (!Usable()) return kFMODResultNoBinding;
  return SoundSystemCreateSound(system, fileName, mode, sound);
}

Ref<IFMODEx> GetFMODEx(const std::string& libraryPath) {
  std::lock_guard lock(BindingLock());
  // The binding is made under the lock, so callers that arrive together on the first call share
  // one binding; later calls never use their libraryPath.
  if (!Binding()) Binding() = Make<TFMODEx>(libraryPath);
  return Binding();
}

}  // namespace ost
