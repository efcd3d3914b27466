// Progress reporting of long operations: a stack of nested steps from which the overall fraction,
// status texts and remaining-time estimates are derived. Any module asks the interface factory for a
// new IProgress and hands it to the work it starts.
//
// Threads: no lock: a progress object and its steps belong to the thread that drives the operation,
// and their events fire on that thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Interface.h"
#include "platform/Method.h"

namespace ost {

class TSingleProgress;
class TProgress;

using TMinMaxChangedEvent = TMethod<void(TObject* sender, std::int32_t param)>;
using TOnProgressNotifyEvent = TMethod<void(TObject* sender, TSingleProgress* progress)>;

class ISingleProgress : public IInterface {
  OST_INTERFACE(IInterface, "{EE94308E-DC97-4502-9A78-9CE71EAEE334}")
  virtual std::int32_t GetRefCount() = 0;
  // SetStatusText (Text), then SetPosition (Position + Delta).
  virtual void StepBy(const std::string& text, std::int32_t delta) = 0;
  virtual void SetPosition(std::int32_t value) = 0;
  // Stores both when either differs and fires OnPositionChanged once.
  virtual void SetPositionAndStatus(std::int32_t position, const std::string& text) = 0;
  virtual std::int32_t GetPosition() = 0;
  // Caption, a blank when it is not empty, the status text; with ShowRemainingTime the remaining
  // time "(verbleibende Zeit: hh:mm:ss)".
  virtual std::string GetText() = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual std::int32_t GetMin() = 0;
  virtual void SetMin(std::int32_t value, std::int32_t param) = 0;
  virtual std::int32_t GetMax() = 0;
  virtual void SetMax(std::int32_t value, std::int32_t param) = 0;
  virtual std::int32_t GetData() = 0;
  virtual void SetData(std::int32_t value) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string GetCaption() = 0;
  // (Position - Min) / (Max - Min) * 100; 0 when Max equals Min.
  virtual float GetPercent() = 0;
  virtual void SetOnPositionChanged(TNotifyEvent event) = 0;
  virtual void SetOnMinMaxChanged(TMinMaxChangedEvent event) = 0;
  virtual void SetOnCaptionChanged(TNotifyEvent event) = 0;
  virtual TNotifyEvent GetOnPositionChanged() = 0;
  virtual TMinMaxChangedEvent GetOnMinMaxChanged() = 0;
  virtual TNotifyEvent GetOnCaptionChanged() = 0;
  // In days; -1 while Position equals Min.
  virtual double GetRemainingTime() = 0;
  virtual bool GetShowRemainingTime() = 0;
  virtual void SetShowRemainingTime(bool value) = 0;
  virtual void RestartTimer() = 0;
};

class IGetTSingleProgress : public IInterface {
  OST_INTERFACE(IInterface, "{93B50A96-5736-4BE3-9A61-47CC9D5C52B3}")
  virtual TSingleProgress* GetTSingleProgress() = 0;
};

class IGetTProgress : public IInterface {
  OST_INTERFACE(IInterface, "{21EDB424-4CE6-4500-9A56-4F4A3221A17C}")
  virtual TProgress* GetTProgress() = 0;
};

class IProgress1 : public IInterface {
  OST_INTERFACE(IInterface, "{9C22DCCC-F17E-4816-8332-01B2F60DC83F}")
};

class IProgress : public IProgress1 {
  OST_INTERFACE(IProgress1, "{27336620-B834-4FB9-993D-FCBEFA0CE8AB}")
  // A new innermost step whose data word is Param.
  virtual Ref<ISingleProgress> AddProgress(std::int32_t min, std::int32_t max, const std::string& caption,
                                           std::int32_t param) = 0;
  // Takes the step out of the list; the last reference to it frees it.
  virtual void RemoveProgress(const Ref<IInterface>& step) = 0;
  virtual TNotifyEvent GetOnCancel() = 0;
  // The overall fraction, 0 to 1: each inner step subdivides one unit of the step before it.
  virtual double GetProgress() = 0;
  virtual void Cancel() = 0;
  virtual bool GetCancelled() = 0;
  virtual void SetCancelled(bool value) = 0;
  virtual void SetOnCancel(TNotifyEvent event) = 0;
  // The first step's remaining time in days; -1 without steps.
  virtual double GetRemainingTime() = 0;
  // Every step's text, outermost first, joined by Separator.
  virtual std::string GetText(const std::string& separator) = 0;
  // In days, from the overall fraction and the first step's start; -1 without steps or progress.
  virtual double GetTotalRemainingTime() = 0;
};

}  // namespace ost
