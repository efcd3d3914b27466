#include "framework/NotifyHintImp.h"

#include <algorithm>
#include <utility>

#include "platform/MainThread.h"

namespace ost {
namespace {

// What a balloon reports to: holds the hint while the balloon is on screen.
class TBalloonHintEvents : public Implements<TInterfacedObject, IBalloonEvents> {
  OST_CLASS(TBalloonHintEvents, TInterfacedObject)

 public:
  TBalloonHintEvents(Ref<TBalloonHint> hint, int id) : hint_(std::move(hint)), id_(id) {}

  void Click() override {
    if (!hint_) return;
    const Ref<INotifyHint> hint(static_cast<INotifyHint*>(hint_.get()));
    hint_->GetChangeNotifier()->Notify(nullptr, hint.As<IInterface>());
  }

  void Closed() override {
    const Ref<IBalloonEvents> self(this);
    // Dropping the reference may end the hint when no client holds it any more.
    if (const Ref<TBalloonHint> hint = std::exchange(hint_, nullptr)) hint->BalloonClosed(id_);
  }

 private:
  Ref<TBalloonHint> hint_;
  const int id_;
};

// Closed balloons waiting for their release, each with the timer item that releases it. Touched on
// the main thread only.
struct TPendingRelease {
  Ref<ITimerItem> Item;
  Ref<IBalloon> Balloon;
};

std::vector<TPendingRelease>& PendingReleases() {
  static std::vector<TPendingRelease> pending;
  return pending;
}

void ReleaseStep(void*, const Ref<ITimerItem>& item, std::uint64_t, ITimerManager* manager) {
  manager->RemoveItem(item);
  std::vector<TPendingRelease>& pending = PendingReleases();
  const auto it = std::find_if(pending.begin(), pending.end(),
                               [&item](const TPendingRelease& p) { return SameObject(p.Item, item); });
  if (it == pending.end()) return;
  // Taken out of the list first: releasing the balloon may show or release others.
  const TPendingRelease released = std::move(*it);
  pending.erase(it);
}

// Releases Balloon on the main thread once the current event has returned (the caller may be running
// inside the balloon's own close report): a one-shot item of Manager, 1 ms later. Without a manager
// the main thread's queue does it.
void ReleaseBalloonLater(const Ref<ITimerManager>& manager, Ref<IBalloon> balloon) {
  if (!balloon) return;
  if (!manager) {
    QueueOnMainThread([balloon = std::move(balloon)]() mutable { balloon = nullptr; });
    return;
  }
  const Ref<ITimerItem> item = manager->AddItem();
  item->SetSynchronized(true);
  item->SetInterval(1);
  item->SetMaxCount(1);
  item->SetOnTimer(TTimerItemEvent(nullptr, &ReleaseStep));
  PendingReleases().push_back({item, std::move(balloon)});
  item->SetEnabled(true);
}

}  // namespace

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
  // Only balloons that never reported their closing are left here.
  for (TShown& shown : shown_) {
    if (shown.Manager) shown.Manager->RemoveItem(shown.CloseItem);
    ReleaseBalloonLater(shown.Manager, std::move(shown.Balloon));
  }
}

void TBalloonHint::Show() {
  // The calls below may drop the last client reference (a balloon's close report).
  const Ref<TBalloonHint> self(this);
  const Ref<IBalloonBackend> backend = GetService<IBalloonBackend>();
  const Ref<ITimerManager> manager = GetService<ITimerManager>();
  TBalloonShowParams params;
  params.Position = GetPosition();
  params.Title = GetTitle();
  params.Text = GetText();
  params.ShowCloseButton = GetShowCloseButton();
  params.BalloonPosition = BalloonPositionFromPlacement(GetPlacement());
  if (GetImageList() && !GetImageName().empty()) {
    params.ImageList = GetImageList();
    params.ImageName = GetImageName();
  }
  TShown shown;
  shown.Id = ++lastId_;
  shown.Balloon = backend->CreateBalloon();
  shown.Manager = manager;
  shown.CloseItem = manager->AddItem();
  shown.CloseItem->SetSynchronized(true);
  // 0 and less close the balloon at the first poll.
  shown.CloseItem->SetInterval(static_cast<std::uint32_t>(std::max<std::int32_t>(GetDisplayTime(), 0)));
  shown.CloseItem->SetTag(shown.Id);
  shown.CloseItem->SetOnTimer(TTimerItemEvent::Of<&TBalloonHint::DisplayTimeOver>(this));
  const Ref<IBalloon> balloon = shown.Balloon;
  const Ref<ITimerItem> closeItem = shown.CloseItem;
  const int id = shown.Id;
  shown_.push_back(std::move(shown));
  balloon->Show(params, Make<TBalloonHintEvents>(self, id));
  // A balloon that could not stay on screen has already reported its closing.
  if (std::any_of(shown_.begin(), shown_.end(), [id](const TShown& s) { return s.Id == id; }))
    closeItem->SetEnabled(true);
}

void TBalloonHint::Close() {
  const Ref<TBalloonHint> self(this);
  std::vector<Ref<IBalloon>> balloons;
  for (const TShown& shown : shown_) balloons.push_back(shown.Balloon);
  for (const Ref<IBalloon>& balloon : balloons) balloon->Cancel();
}

void TBalloonHint::BalloonClosed(int id) {
  const auto it = std::find_if(shown_.begin(), shown_.end(), [id](const TShown& s) { return s.Id == id; });
  if (it == shown_.end()) return;
  TShown closed = std::move(*it);
  shown_.erase(it);
  closed.Manager->RemoveItem(closed.CloseItem);
  ReleaseBalloonLater(closed.Manager, std::move(closed.Balloon));
}

void TBalloonHint::DisplayTimeOver(const Ref<ITimerItem>& item, std::uint64_t, ITimerManager*) {
  // Cancelling reports the closing, which may end this hint.
  const Ref<TBalloonHint> self(this);
  const std::int32_t id = item->GetTag();
  const auto it = std::find_if(shown_.begin(), shown_.end(), [id](const TShown& s) { return s.Id == id; });
  if (it == shown_.end()) return;
  const Ref<IBalloon> balloon = it->Balloon;
  balloon->Cancel();
}

Ref<IInterface> TIBalloonHintCreator::CreateInstance() {
  return Ref<IInterface>(static_cast<INotifyHint*>(New<TBalloonHint>()));
}

}  // namespace ost
