#include "editing/ui/WindowNotifyHints.h"

#include <QCoreApplication>
#include <QEvent>

#include "framework/InterfaceFactoryInt.h"
#include "framework/NotifyHintBase.h"
#include "platform/ui/BalloonWindow.h"

namespace ost {

namespace {

// A hint shown in a balloon window of its own, which closes itself once the display time is over.
class TWindowNotifyHint : public TBaseNotifyHint {
  OST_CLASS(TWindowNotifyHint, TBaseNotifyHint)

 public:
  void Show() override {
    TBalloonWindowParams params;
    params.Position = GetPosition();
    params.Title = GetTitle();
    params.Text = GetText();
    params.DisplayTime = GetDisplayTime();
    params.ShowCloseButton = GetShowCloseButton();
    params.Placement = GetPlacement();
    window_.Show(params, nullptr, nullptr);
  }
  void Close() override { window_.Cancel(); }

 private:
  TBalloonWindow window_;
};

class TWindowNotifyHintCreator : public Implements<TInterfaceImp, ICreator> {
  OST_CLASS(TWindowNotifyHintCreator, TInterfaceImp)

 public:
  Ref<IInterface> CreateInstance() override {
    return Ref<IInterface>(static_cast<INotifyHint*>(New<TWindowNotifyHint>()));
  }
};

}  // namespace

bool RegisterWindowNotifyHints() {
  const Ref<IInterfaceFactory> factory = GetInterfaceFactory();
  return factory && factory->RegisterOnDemand(INotifyHint::IID, Make<TWindowNotifyHintCreator>(), HInstance());
}

void UnregisterWindowNotifyHints() {
  // The balloons are deleted by the event loop: done here, before their window's process goes on.
  CloseAllBalloons();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (const Ref<IInterfaceFactory> factory = GetInterfaceFactory()) factory->Unregister(INotifyHint::IID);
}

}  // namespace ost
