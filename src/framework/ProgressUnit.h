// The progress component: a stack of nested steps, outermost first. Each step has its own range,
// caption and status text; the component derives the overall fraction and the remaining time from
// the whole stack and passes every step's changes on through its own events. A plain TProgress is
// freed by its owner; TProgressImp (ProgressImp.h) is the counted service.
#pragma once

#include <cstdint>
#include <string>

#include "framework/InterfaceImp.h"
#include "framework/ProgressInt.h"
#include "platform/FloatTypes.h"
#include "platform/ObjectList.h"

namespace ost {

inline constexpr const char* SRemainingTime = "verbleibende Zeit";

// The present moment as the platform's date-time value (days).
TDateTime ProgressNow();

class TSingleProgress : public Implements<TSwitchableReference, IGetTSingleProgress, ISingleProgress> {
  OST_CLASS(TSingleProgress, TSwitchableReference)

 public:
  TSingleProgress(std::int32_t min, std::int32_t max, std::string caption);

  virtual void Finish();
  virtual void SetProgress(std::int32_t position, const std::string& text);

  TSingleProgress* GetTSingleProgress() override { return this; }
  std::int32_t GetRefCount() override { return RefCount(); }
  void StepBy(const std::string& text, std::int32_t delta) override;
  void SetPosition(std::int32_t value) override;
  void SetPositionAndStatus(std::int32_t position, const std::string& text) override;
  std::int32_t GetPosition() override { return position_; }
  std::string GetText() override;
  void SetStatusText(const std::string& text) override;
  std::int32_t GetMin() override { return min_; }
  void SetMin(std::int32_t value, std::int32_t param) override;
  std::int32_t GetMax() override { return max_; }
  void SetMax(std::int32_t value, std::int32_t param) override;
  std::int32_t GetData() override { return data_; }
  void SetData(std::int32_t value) override { data_ = value; }
  void SetCaption(const std::string& caption) override;
  std::string GetCaption() override { return caption_; }
  float GetPercent() override;
  void SetOnPositionChanged(TNotifyEvent event) override { onPositionChanged_ = event; }
  void SetOnMinMaxChanged(TMinMaxChangedEvent event) override { onMinMaxChanged_ = event; }
  void SetOnCaptionChanged(TNotifyEvent event) override { onCaptionChanged_ = event; }
  TNotifyEvent GetOnPositionChanged() override { return onPositionChanged_; }
  TMinMaxChangedEvent GetOnMinMaxChanged() override { return onMinMaxChanged_; }
  TNotifyEvent GetOnCaptionChanged() override { return onCaptionChanged_; }
  double GetRemainingTime() override;
  bool GetShowRemainingTime() override { return showRemainingTime_; }
  void SetShowRemainingTime(bool value) override { showRemainingTime_ = value; }
  void RestartTimer() override { StartTime = ProgressNow(); }

  std::string GetStatusText() const { return statusText_; }
  TDateTime StartTime;

 private:
  std::int32_t position_ = 0;
  std::int32_t min_;
  std::int32_t max_;
  TNotifyEvent onPositionChanged_;
  TMinMaxChangedEvent onMinMaxChanged_;
  std::string statusText_;
  TNotifyEvent onCaptionChanged_;
  std::string caption_;
  std::int32_t data_ = 0;
  bool showRemainingTime_ = false;
};

// Owns its steps.
class TProgressList : public TObjectList {
  OST_CLASS(TProgressList, TObjectList)

 public:
  TProgressList() : TObjectList(true) {}
  TSingleProgress* Step(int index) const { return static_cast<TSingleProgress*>(GetItem(index)); }
};

class TProgress : public Implements<TSwitchableReference, IGetTProgress, IProgress> {
  OST_CLASS(TProgress, TSwitchableReference)

 public:
  TProgress();
  ~TProgress() override;

  virtual void DoProgress(TSingleProgress* step);
  virtual void DoMinMaxChanged(TSingleProgress* step);
  virtual void DoCaptionChanged(TSingleProgress* step);
  virtual TSingleProgress* AddStep(std::int32_t min, std::int32_t max, const std::string& caption);
  virtual TSingleProgress* AddStepObject(TSingleProgress* step);
  // Takes Step out of the list, freeing it only when FreeIt.
  virtual void DeleteStep(TSingleProgress* step, bool freeIt);
  virtual void FreeStep(TSingleProgress*& step);

  TProgress* GetTProgress() override { return this; }
  Ref<ISingleProgress> AddProgress(std::int32_t min, std::int32_t max, const std::string& caption,
                                   std::int32_t param) override;
  void RemoveProgress(const Ref<IInterface>& step) override;
  TNotifyEvent GetOnCancel() override { return OnCancel; }
  double GetProgress() override;
  void Cancel() override;
  bool GetCancelled() override { return Cancelled; }
  void SetCancelled(bool value) override { Cancelled = value; }
  void SetOnCancel(TNotifyEvent event) override { OnCancel = event; }
  double GetRemainingTime() override;
  std::string GetText(const std::string& separator) override;
  double GetTotalRemainingTime() override;

  const TProgressList& Steps() const { return steps_; }

  bool Cancelled = false;
  TOnProgressNotifyEvent OnProgress;
  TOnProgressNotifyEvent OnProgressAdded;
  TOnProgressNotifyEvent OnProgressDelete;
  TNotifyEvent OnProgressDeleted;
  TOnProgressNotifyEvent OnCaptionChanged;
  TOnProgressNotifyEvent OnMinMaxChanged;
  TNotifyEvent OnCancel;
  // Serve the main thread's pending calls (CheckSynchronize) on progress, at most once per
  // MinProcessMessagesDelay milliseconds; callers that turn it on must tolerate re-entry.
  bool ProcessMessages = false;
  std::uint32_t MinProcessMessagesDelay = 500;

 private:
  void StepPositionChanged(TObject* sender);
  void StepMinMaxChanged(TObject* sender, std::int32_t param);
  void StepCaptionChanged(TObject* sender);

  TProgressList steps_;
  std::uint64_t lastProcessTick_;
};

}  // namespace ost
