#include "UiServices.h"

#include <string>

#include "desktop/ScreenInfoInt.h"
#include "desktop/SingleInstance.h"
#include "framework/BalloonInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "platform/ui/BalloonWindow.h"
#include "platform/ui/UiApplication.h"

namespace ost {

namespace {

class TUiScreenInfo : public Implements<TInterfacedObject, IScreenInfo> {
  OST_CLASS(TUiScreenInfo, TInterfacedObject)

 public:
  TSize GetScreenSize() override {
    TSize size;
    TRect area;
    GetPrimaryScreen(size, area);
    return size;
  }
  TRect GetWorkArea() override {
    TSize size;
    TRect area;
    GetPrimaryScreen(size, area);
    return area;
  }
};

class TUiQuestion : public Implements<TInterfacedObject, ISingleInstanceQuestion> {
  OST_CLASS(TUiQuestion, TInterfacedObject)

 public:
  bool AskCloseRunningInstance(const std::string& text) override { return AskYesNo({}, text); }
};

class TUiBalloon : public Implements<TInterfacedObject, IBalloon> {
  OST_CLASS(TUiBalloon, TInterfacedObject)

 public:
  void Show(const TBalloonShowParams& params, const Ref<IBalloonEvents>& events) override {
    TBalloonWindowParams shown;
    shown.Position = params.Position;
    shown.Title = params.Title;
    shown.Text = params.Text;
    shown.DisplayTime = params.DisplayTime;
    shown.ShowCloseButton = params.ShowCloseButton;
    shown.Placement = static_cast<std::uint8_t>(params.BalloonPosition);
    // The window holds the events while it is on screen and lets them go when it closes.
    auto held = std::make_shared<Ref<IBalloonEvents>>(events);
    window_.Show(
        shown, [held] { if (*held) (*held)->Click(); },
        [held] {
          Ref<IBalloonEvents> closed = std::move(*held);
          *held = nullptr;
          if (closed) closed->Closed();
        });
  }
  void Cancel() override { window_.Cancel(); }

 private:
  TBalloonWindow window_;
};

class TUiBalloonBackend : public Implements<TInterfacedObject, IBalloonBackend> {
  OST_CLASS(TUiBalloonBackend, TInterfacedObject)

 public:
  Ref<IBalloon> CreateBalloon() override { return Make<TUiBalloon>(); }
};

}  // namespace

void InstallUiScreenAndQuestion() {
  SetScreenInfo(Make<TUiScreenInfo>());
  SetSingleInstanceQuestion(Make<TUiQuestion>());
}

void RegisterUiBalloons() {
  if (Ref<IInterfaceFactory> factory = GetInterfaceFactory())
    factory->RegisterSingleton(IBalloonBackend::IID, Make<TUiBalloonBackend>(), HInstance());
}

void UninstallUiServices() {
  SetSingleInstanceQuestion(nullptr);
  SetScreenInfo(nullptr);
}

}  // namespace ost
