/*
 * Keeps a stack of nested progress steps and turns their changes into events, an overall fraction,
 * status texts and remaining-time estimates. Each TSingleProgress stores its range, position and
 * texts, and fires its own events only when a value really changes. AddStepObject wires those
 * events to private handlers of the owning TProgress. The handlers pass them through the Do*
 * methods to its public events, with the step as argument. Times are fractional days from
 * ProgressNow, measured from each step's StartTime, while the message-serving throttle uses a
 * steady millisecond tick. A step leaves the list either freed by DeleteStep or handed over to its
 * references by RemoveProgress.
 */
#include "framework/ProgressUnit.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <algorithm>

#include "platform/MainThread.h"

namespace ost {
namespace {

constexpr double kSecondsPerDay = 86400.0;
// Days from 1899-12-30 to 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;

// A monotonic millisecond tick, used only to throttle CheckSynchronize, so changes of the wall
// clock cannot stall or rush it.
std::uint64_t TickMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

// Seconds since the Unix epoch become days on the date-time scale: 86400 seconds give 1 + 25569 =
// 25570.
TDateTime ProgressNow() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return kUnixEpochDays + seconds / kSecondsPerDay;
}

// --- TSingleProgress ---

TSingleProgress::TSingleProgress(std::int32_t min, std::int32_t max, std::string caption)
    : StartTime(ProgressNow()), min_(min), max_(max), caption_(std::move(caption)) {}

// Goes through SetPosition, so the position event fires only when the step was not already at its
// maximum.
void TSingleProgress::Finish() { SetPosition(max_); }

void TSingleProgress::SetProgress(std::int32_t position, const std::string& text) {
  SetPositionAndStatus(position, text);
}

// Fires up to two events in this order: the caption event for a new status text, then the position
// event for a nonzero delta.
void TSingleProgress::StepBy(const std::string& text, std::int32_t delta) {
  SetStatusText(text);
  SetPosition(position_ + delta);
}

void TSingleProgress::SetPosition(std::int32_t value) {
  if (value == position_) return;
  position_ = value;
  if (onPositionChanged_) onPositionChanged_(this);
}

// Unlike StepBy, a changed status text here is reported only through the position event; the
// caption event stays silent.
void TSingleProgress::SetPositionAndStatus(std::int32_t position, const std::string& text) {
  if (position == position_ && text == statusText_) return;
  position_ = position;
  statusText_ = text;
  if (onPositionChanged_) onPositionChanged_(this);
}

std::string TSingleProgress::GetText() {
  std::string text = caption_;
  if (!text.empty()) text += ' ';
  text += statusText_;
  if (showRemainingTime_) {
    const double remaining = GetRemainingTime();
    // Skipped while the estimate is -1, that is before the position has left Min.
    if (remaining >= 0) {
      // Example: 0.1 days gives 2.4 hours, so h = 2, then 24 minutes, m = 24, s = 0, printed as
      // 02:24:00; the precision of 2 pads each part with zeros, and hours above 99 print in full.
      const double hours = remaining * 24;
      const auto h = static_cast<long long>(std::trunc(hours));
      const double minutes = (hours - static_cast<double>(h)) * 60;
      const auto m = static_cast<long long>(std::trunc(minutes));
      const auto s = static_cast<long long>(std::trunc((minutes - static_cast<double>(m)) * 60));
      char clock[96];
      std::snprintf(clock, sizeof clock, "%.2lld:%.2lld:%.2lld", h, m, s);
      text += std::string(" (") + SRemainingTime + ": " + clock + ")";
    }
  }
  return text;
}

// A new status text is reported through the caption event, as a new caption is.
void TSingleProgress::SetStatusText(const std::string& text) {
  if (text == statusText_) return;
  statusText_ = text;
  if (onCaptionChanged_) onCaptionChanged_(this);
}

// Param goes unchanged to the min/max event; no event fires when the value is the same, and the
// same holds for SetMax.
void TSingleProgress::SetMin(std::int32_t value, std::int32_t param) {
  if (value == min_) return;
  min_ = value;
  if (onMinMaxChanged_) onMinMaxChanged_(this, param);
}

void TSingleProgress::SetMax(std::int32_t value, std::int32_t param) {
  if (value == max_) return;
  max_ = value;
  if (onMinMaxChanged_) onMinMaxChanged_(this, param);
}

void TSingleProgress::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  if (onCaptionChanged_) onCaptionChanged_(this);
}

// Computed in double so the differences of large 32-bit bounds cannot overflow; Min 10, Max 30 and
// Position 15 give 25.
float TSingleProgress::GetPercent() {
  if (max_ == min_) return 0;
  return static_cast<float>((static_cast<double>(position_) - min_) / (static_cast<double>(max_) - min_) * 100);
}

// Extrapolates linearly from the time since StartTime: Min 0, Max 100, Position 25 and 0.01 days
// elapsed give 0.01 × (4 − 1) = 0.03 days. The division by Position − Min is why the equal case
// returns -1 first.
double TSingleProgress::GetRemainingTime() {
  if (position_ == min_) return -1;
  return (ProgressNow() - StartTime) *
         ((static_cast<double>(max_) - min_) / (static_cast<double>(position_) - min_) - 1);
}

// --- TProgress ---

TProgress::TProgress() : lastProcessTick_(TickMs()) {}

TProgress::~TProgress() {
  // A step a client still holds (AddProgress hands them out) lives on until its last reference goes;
  // the others go now.
  while (steps_.GetCount() > 0) {
    TSingleProgress* step = steps_.Step(steps_.GetCount() - 1);
    // Steps go from the innermost end, and each one's events are cleared before it leaves the
    // list, so nothing calls back into this progress while it is destroyed.
    step->SetOnPositionChanged({});
    step->SetOnMinMaxChanged({});
    step->SetOnCaptionChanged({});
    // Extract takes the step out of the owning list without freeing it, leaving its lifetime to
    // ReleaseOwnedObject.
    steps_.Extract(step);
    ReleaseOwnedObject(step);
  }
}

void TProgress::DoProgress(TSingleProgress* step) {
  // Unsigned tick difference; with the default 500 ms, pending main-thread calls are served at
  // most about twice a second, however often positions change.
  if (ProcessMessages && TickMs() - lastProcessTick_ > MinProcessMessagesDelay) {
    CheckSynchronize();
    lastProcessTick_ = TickMs();
  }
  if (OnProgress) OnProgress(this, step);
}

void TProgress::DoMinMaxChanged(TSingleProgress* step) {
  if (OnMinMaxChanged) OnMinMaxChanged(this, step);
}

void TProgress::DoCaptionChanged(TSingleProgress* step) {
  if (OnCaptionChanged) OnCaptionChanged(this, step);
}

TSingleProgress* TProgress::AddStep(std::int32_t min, std::int32_t max, const std::string& caption) {
  return AddStepObject(New<TSingleProgress>(min, max, caption));
}

// The list takes ownership of Step. OnProgressAdded fires only after the wiring, so a handler's
// changes to the step already reach this progress.
TSingleProgress* TProgress::AddStepObject(TSingleProgress* step) {
  steps_.Add(step);
  step->SetOnPositionChanged(TNotifyEvent::Of<&TProgress::StepPositionChanged>(this));
  step->SetOnMinMaxChanged(TMinMaxChangedEvent::Of<&TProgress::StepMinMaxChanged>(this));
  step->SetOnCaptionChanged(TNotifyEvent::Of<&TProgress::StepCaptionChanged>(this));
  if (OnProgressAdded) OnProgressAdded(this, step);
  return step;
}

// OnProgressDelete fires while the step is still listed and wired; OnProgressDeleted fires
// afterwards, when the step may already be freed.
void TProgress::DeleteStep(TSingleProgress* step, bool freeIt) {
  if (OnProgressDelete) OnProgressDelete(this, step);
  // Unhooked before it leaves the list, so a step that lives on after Extract no longer reports
  // into this progress.
  step->SetOnPositionChanged({});
  step->SetOnMinMaxChanged({});
  step->SetOnCaptionChanged({});
  if (freeIt) {
    steps_.Remove(step);
  } else {
    steps_.Extract(step);
  }
  if (OnProgressDeleted) OnProgressDeleted(this);
}

// The caller's pointer is cleared because the step has just been freed.
void TProgress::FreeStep(TSingleProgress*& step) {
  DeleteStep(step, true);
  step = nullptr;
}

// The step stays in this progress's list; Param is stored with SetData, which fires no event.
Ref<ISingleProgress> TProgress::AddProgress(std::int32_t min, std::int32_t max, const std::string& caption,
                                            std::int32_t param) {
  Ref<ISingleProgress> step(AddStep(min, max, caption));
  step->SetData(param);
  return step;
}

// Accepts any interface: one that is not a step, or a step not in this list (another progress's,
// or one already removed), is ignored.
void TProgress::RemoveProgress(const Ref<IInterface>& step) {
  const Ref<IGetTSingleProgress> get = step.As<IGetTSingleProgress>();
  if (!get) return;
  TSingleProgress* object = get->GetTSingleProgress();
  if (steps_.IndexOf(object) < 0) return;
  // Extracted rather than freed, since the caller's reference still points to it.
  DeleteStep(object, false);
  // From now on the last reference frees the step; when nobody holds one, it goes at once.
  object->EnableRefCounting();
}

// Each step with a positive Max adds its clamped fraction times the weight of one unit of all
// outer steps. A step with Max ≤ 0 is skipped and leaves the weight alone, and Min plays no part.
// Outer 3 of 10 and inner 2 of 4 give 0.3 + 0.1 × 0.5 = 0.35.
double TProgress::GetProgress() {
  double sum = 0;
  double weight = 1;
  for (int i = 0; i < steps_.GetCount(); ++i) {
    TSingleProgress* s = steps_.Step(i);
    const std::int32_t max = s->GetMax();
    if (max <= 0) continue;
    sum += weight * std::min(s->GetPosition(), max) / max;
    weight /= max;
  }
  return sum > 1 ? 1 : sum;
}

// OnCancel runs before Cancelled is set, so a handler still reads the old value.
void TProgress::Cancel() {
  if (OnCancel) OnCancel(this);
  Cancelled = true;
}

double TProgress::GetRemainingTime() {
  if (steps_.GetCount() == 0) return -1;
  return steps_.Step(0)->GetRemainingTime();
}

// Empty without steps; the separator goes only between two steps.
std::string TProgress::GetText(const std::string& separator) {
  std::string text;
  for (int i = 0; i < steps_.GetCount(); ++i) {
    if (i > 0) text += separator;
    text += steps_.Step(i)->GetText();
  }
  return text;
}

double TProgress::GetTotalRemainingTime() {
  if (steps_.GetCount() == 0) return -1;
  // Narrowed to float before the zero test, so a fraction too small for float also yields -1. With
  // 0.25 done one hour after the first step started, 1 × (4 − 1) = 3 hours remain.
  const float progress = static_cast<float>(GetProgress());
  if (progress == 0) return -1;
  return (ProgressNow() - steps_.Step(0)->StartTime) * (1 / static_cast<double>(progress) - 1);
}

// The sender is the step whose event AddStepObject wired to this handler.
void TProgress::StepPositionChanged(TObject* sender) { DoProgress(static_cast<TSingleProgress*>(sender)); }

// The min/max parameter is dropped; the public event gets only the step.
void TProgress::StepMinMaxChanged(TObject* sender, std::int32_t) {
  DoMinMaxChanged(static_cast<TSingleProgress*>(sender));
}

void TProgress::StepCaptionChanged(TObject* sender) { DoCaptionChanged(static_cast<TSingleProgress*>(sender)); }

}  // namespace ost
