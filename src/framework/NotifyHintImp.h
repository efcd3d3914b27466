// Notification hints shown as balloons of the desktop program (framework/BalloonInt.h).
//
// A shown balloon holds its hint (through the events it reports to) until it closes, so a hint
// whose clients have let go stays until its balloon is gone. The timing comes from the registered
// timer manager (ITimerManager): a one-shot item per balloon closes it after the display time, and
// a closed balloon is released by another one-shot item on the main thread a moment later, because
// the hint can end inside the balloon's own close report.
//
// Threads: main thread only (the timer items are synchronized).
#pragma once

#include <vector>

#include "framework/BalloonInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "framework/NotifyHintBase.h"
#include "framework/NotifyHintInt.h"
#include "framework/TimerManagerInt.h"

namespace ost {

// Placement 1 to 4 as a balloon position; 0 and anything above 4 answer bpAuto.
TBalloonPosition BalloonPositionFromPlacement(std::uint8_t placement);

// A hint shown in balloons of the registered IBalloonBackend, timed by the registered ITimerManager.
class TBalloonHint : public TBaseNotifyHint {
  OST_CLASS(TBalloonHint, TBaseNotifyHint)

 public:
  ~TBalloonHint() override;

  // Shows one more balloon; one shown earlier stays until its own display time is over. Raises the
  // factory's error when no IBalloonBackend or no ITimerManager is registered.
  void Show() override;
  // Cancels every balloon of this hint still on screen.
  void Close() override;

  // The balloon shown as number Id has closed (reported by the balloon).
  void BalloonClosed(int id);

 private:
  struct TShown {
    int Id = 0;
    Ref<IBalloon> Balloon;
    // Closes the balloon once the display time is over.
    Ref<ITimerItem> CloseItem;
    Ref<ITimerManager> Manager;
  };

  void DisplayTimeOver(const Ref<ITimerItem>& item, std::uint64_t elapsed, ITimerManager* manager);

  std::vector<TShown> shown_;
  int lastId_ = 0;
};

// Registered for INotifyHint on demand: every request makes a new TBalloonHint.
class TIBalloonHintCreator : public Implements<TInterfaceImp, ICreator> {
  OST_CLASS(TIBalloonHintCreator, TInterfaceImp)

 public:
  Ref<IInterface> CreateInstance() override;
};

}  // namespace ost
