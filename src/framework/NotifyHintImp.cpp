#include "framework/NotifyHintImp.h"

#include <utility>

#include "platform/MainThread.h"

namespace ost {
namespace {

// What a balloon reports to: holds the hint while the balloon is on screen.
class TBalloonHintEvents : public Implements<TInterfacedObject, IBalloonEvents> {
  OST_CLASS(TBalloonHintEvents, TInterfacedObject)

 public:
  explicit TBalloonHintEvents(Ref<INotifyHint> hint) : hint_(std::move(hint)) {}

  void Click() override {
    const Ref<INotifyHint> hint = hint_;
    if (auto notifier = hint.As<INotifyHintNotifier>()) notifier->GetChangeNotifier()->Notify(nullptr, hint.As<IInterface>());
  }

  void Closed() override {
    const Ref<IBalloonEvents> self(this);
    // May end the hint when no client holds it any more.
    hint_ = nullptr;
  }

 private:
  Ref<INotifyHint> hint_;
};

// Releases Balloon on the main thread once the current event has returned: the caller may be
// running inside the balloon's own close report.
void ReleaseBalloonLater(Ref<IBalloon> balloon) {
  QueueOnMainThread([balloon = std::move(balloon)]() mutable { balloon = nullptr; });
}

}  // namespace

TBaseNotifyHint::TBaseNotifyHint() : changeNotifier_(Make<TChangeNotifier>()) {}

TBalloonPosition BalloonPositionFromPlacement(std::uint8_t placement) {
  switch (placement) {
    case 1: return TBalloonPosition::bpLeftUp;
    case 2: return TBalloonPosition::bpLeftDown;
    case 3: return TBalloonPosition::bpRightUp;
    case 4: return TBalloonPosition::bpRightDown;
    default: return TBalloonPosition::bpAuto;
  }
}

TBalloonHint::~TBalloonHint() {
  if (balloon_) ReleaseBalloonLater(std::move(balloon_));
}

void TBalloonHint::Show() {
  // The calls below may drop the last client reference (a balloon's close report).
  const Ref<INotifyHint> self(this);
  if (balloon_) {
    // The balloon still on screen would otherwise stay there, holding this hint, for good.
    balloon_->Cancel();
    ReleaseBalloonLater(std::move(balloon_));
  }
  const Ref<IBalloonBackend> backend = GetService<IBalloonBackend>();
  TBalloonShowParams params;
  params.Position = GetPosition();
  params.Title = GetTitle();
  params.Text = GetText();
  params.DisplayTime = GetDisplayTime();
  params.ShowCloseButton = GetShowCloseButton();
  params.BalloonPosition = BalloonPositionFromPlacement(GetPlacement());
  if (GetImageList() && !GetImageName().empty()) {
    params.ImageList = GetImageList();
    params.ImageName = GetImageName();
  }
  balloon_ = backend->CreateBalloon();
  balloon_->Show(params, Make<TBalloonHintEvents>(self));
}

void TBalloonHint::Close() {
  if (balloon_) balloon_->Cancel();
}

Ref<IInterface> TIBalloonHintCreator::CreateInstance() {
  return Ref<IInterface>(static_cast<INotifyHint*>(New<TBalloonHint>()));
}

}  // namespace ost
