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
#include "framework/NotifyHintInt.h"
#include "framework/TimerManagerInt.h"

namespace ost {

// The hint's properties and change notifier; Show is left to the kind of window that shows it.
class TBaseNotifyHint : public Implements<TInterfacedObject, INotifyHintNotifier, INotifyHint> {
  OST_CLASS(TBaseNotifyHint, TInterfacedObject)

 public:
  TBaseNotifyHint();

  Ref<IChangeNotifier> GetChangeNotifier() override { return changeNotifier_; }

  TPoint GetPosition() override { return position_; }
  bool GetShowCloseButton() override { return showCloseButton_; }
  std::int32_t GetDisplayTime() override { return displayTime_; }
  std::string GetText() override { return text_; }
  std::string GetTitle() override { return title_; }
  Ref<IInterface> GetImageList() override { return imageList_; }
  std::string GetImageName() override { return imageName_; }
  std::uint8_t GetPlacement() override { return placement_; }
  void SetPosition(const TPoint& value) override { position_ = value; }
  void SetShowCloseButton(bool value) override { showCloseButton_ = value; }
  void SetDisplayTime(std::int32_t value) override { displayTime_ = value; }
  void SetText(const std::string& value) override { text_ = value; }
  void SetTitle(const std::string& value) override { title_ = value; }
  void SetImageList(const Ref<IInterface>& value) override { imageList_ = value; }
  void SetImageName(const std::string& value) override { imageName_ = value; }
  void SetPlacement(std::uint8_t value) override { placement_ = value; }
  void Close() override {}

 private:
  TPoint position_;
  bool showCloseButton_ = false;
  std::int32_t displayTime_ = 5000;
  std::string text_;
  std::string title_;
  Ref<IInterface> imageList_;
  std::string imageName_;
  std::uint8_t placement_ = 0;
  Ref<IChangeNotifier> changeNotifier_;
};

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
