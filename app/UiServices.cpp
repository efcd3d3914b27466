/*
 * Connects the program's service interfaces to the toolkit's windows. The screen size and work
 * area, the yes/no question, the notification balloons, and the about, language and logo windows
 * are each a small class. Each class copies its form's data into a toolkit parameter struct and
 * calls the matching toolkit function. Pictures pass through ToWindowPicture as plain pixel
 * arrays. The install functions set these objects as the program's services, and
 * UninstallUiServices sets them to null again after closing any balloons.
 */
#include "UiServices.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "desktop/AboutFormUnit.h"
#include "desktop/LogoFormUnit.h"
#include "desktop/ScreenInfoInt.h"
#include "desktop/SingleInstance.h"
#include "desktop/StartLanguageSelectionFormUnit.h"
#include "desktop/ui/DesktopSettingsFrames.h"
#include "desktop/ui/WaitWindowDialogs.h"
#include "editing/ImageListInt.h"
#include "framework/BalloonInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/ServiceLookup.h"
#include "platform/ui/BalloonWindow.h"
#include "platform/ui/ProgramWindows.h"
#include "platform/ui/URL.h"
#include "platform/ui/UiUserDialogs.h"
#include "platform/ui/WidgetTranslator.h"
#include "platform/ui/UiApplication.h"

namespace ost {

namespace {

class TUiScreenInfo : public Implements<TInterfacedObject, IScreenInfo> {
  OST_CLASS(TUiScreenInfo, TInterfacedObject)

 public:
  // GetPrimaryScreen fills in both values; each method keeps only the one it needs.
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
  // The question is asked with an empty caption; the result is true only for Yes.
  bool AskCloseRunningInstance(const std::string& text) override { return AskYesNo({}, text); }
};

// A null or empty bitmap gives an empty picture. Otherwise Width times Height pixels are copied in
// row order. The count is computed in size_t so that, for example, 4000 x 3000 gives 12,000,000
// without int overflow.
TWindowPicture ToWindowPicture(const Ref<IBitmap32>& bitmap) {
  TWindowPicture picture;
  if (!bitmap || bitmap->Empty()) return picture;
  picture.Width = bitmap->GetWidth();
  picture.Height = bitmap->GetHeight();
  const TColor32* bits = bitmap->GetBits();
  picture.Pixels.assign(bits, bits + std::size_t(picture.Width) * std::size_t(picture.Height));
  return picture;
}

// The balloon's background, under the warning picture's transparent parts.
constexpr TColor32 kBalloonBackground = 0xFFFFFFE1;

class TUiBalloon : public Implements<TInterfacedObject, IBalloon> {
  OST_CLASS(TUiBalloon, TInterfacedObject)

 public:
  void Show(const TBalloonShowParams& params, const Ref<IBalloonEvents>& events) override {
    TBalloonWindowParams shown;
    shown.Position = params.Position;
    shown.Title = params.Title;
    shown.Text = params.Text;
    // The hint closes the balloon when its display time is over.
    shown.DisplayTime = -1;
    shown.ShowCloseButton = params.ShowCloseButton;
    shown.Placement = static_cast<std::uint8_t>(params.BalloonPosition);
    // An image is added only when the list offers IBaseImageList and a name is given. The image is
    // fetched over kBalloonBackground so that its transparent parts match the balloon.
    if (const Ref<IBaseImageList> images = params.ImageList.As<IBaseImageList>(); images && !params.ImageName.empty()) {
      Ref<IBitmap32> image;
      images->GetBitmap(params.ImageName, kBalloonBackground, image);
      shown.Image = ToWindowPicture(image);
    }
    // The window holds the events while it is on screen and lets them go when it closes.
    auto held = std::make_shared<Ref<IBalloonEvents>>(events);
    window_.Show(
        shown, [held] { if (*held) (*held)->Click(); },
        [held] {
          // The reference is moved out and the holder cleared before Closed runs, so anything
          // Closed triggers already sees an empty holder.
          Ref<IBalloonEvents> closed = std::move(*held);
          *held = nullptr;
          if (closed) closed->Closed();
        });
  }
  void Cancel() override { window_.Cancel(); }

 private:
  // Each balloon object owns one toolkit window; Show and Cancel both act on it.
  TBalloonWindow window_;
};

class TUiBalloonBackend : public Implements<TInterfacedObject, IBalloonBackend> {
  OST_CLASS(TUiBalloonBackend, TInterfacedObject)

 public:
  // Every call makes a new balloon with its own window.
  Ref<IBalloon> CreateBalloon() override { return Make<TUiBalloon>(); }
};

TAboutWindowParams ToAboutWindowParams(const TAboutFormContent& content) {
  TAboutWindowParams params;
  params.Caption = content.Caption;
  params.Title = content.Title;
  params.Notice = content.Notice;
  params.Version = content.VersionText;
  params.LinkText = content.LinkText;
  params.LinkAddress = content.LinkAddress;
  params.Logo = ToWindowPicture(content.Logo);
  return params;
}

class TUiAboutWindow : public Implements<TInterfacedObject, IAboutWindow> {
  OST_CLASS(TUiAboutWindow, TInterfacedObject)

 public:
  void ShowModal(const TAboutFormContent& content, const std::function<void()>& settingsAction) override {
    TAboutWindowParams params = ToAboutWindowParams(content);
    // Only the modal show passes the settings action; Renew sends the converted content without
    // it.
    params.Settings = settingsAction;
    RunAboutWindow(params);
  }
  void Focus() override { FocusAboutWindow(); }
  void Renew(const TAboutFormContent& content) override { RenewAboutWindow(ToAboutWindowParams(content)); }
};

class TUiLanguageSelectionView : public Implements<TInterfacedObject, ILanguageSelectionView> {
  OST_CLASS(TUiLanguageSelectionView, TInterfacedObject)

 public:
  // The callbacks hold the form by reference and call into it while the window runs. The texts are
  // read through a callback rather than copied once.
  void ShowModal(TStartLanguageSelectionForm& form) override {
    TLanguageWindowParams params;
    for (const TLanguageEntry& entry : form.Entries()) params.Entries.push_back(entry.Caption);
    params.Selected = form.SelectedIndex();
    params.DontShowAgain = form.DontShowAgain;
    params.ShowDownload = form.ShowsDownload();
    params.DownloadAddress = form.DownloadAddress;
    params.Texts = [&form] {
      const TLanguageSelectionTexts texts = form.Texts();
      return TLanguageWindowTexts{texts.Caption, texts.Welcome, texts.DownloadInfo, texts.LinkCaption,
                                  texts.CheckBox};
    };
    params.Select = [&form](std::size_t index) { form.SelectEntry(index); };
    params.Confirm = [&form] { form.ConfirmOK(); };
    RunLanguageWindow(params);
    // The check box state goes back into the form only after the window has returned.
    form.DontShowAgain = params.DontShowAgain;
  }
  bool AskYesCancel(const std::string& caption, const std::string& text) override {
    return ost::AskYesCancel(caption, text);
  }
  void OpenAddress(const std::string& address) override { ost::OpenAddress(address); }
};

class TUiLogoWindow : public Implements<TInterfacedObject, ILogoWindow> {
  OST_CLASS(TUiLogoWindow, TInterfacedObject)

 public:
  // The picture and size are taken from the form once; the timer and activation go through the
  // form on each call, with LogoTickCount as the clock.
  void Show(const std::shared_ptr<TLogoForm>& form, bool modal) override {
    TLogoWindowParams params;
    params.Picture = ToWindowPicture(form->Picture);
    params.Size = form->WindowSize();
    params.HasBorder = form->HasBorder;
    params.MissingText = kLogoMissingText;
    params.TimerRunning = form->TimerRunning();
    params.TimerInterval = kLogoTimerInterval;
    // The window holds the form while it is open.
    params.Tick = [form] { return form->TimerTick(LogoTickCount()); };
    params.Activated = [form] { form->Activated(LogoTickCount()); };
    ShowLogoWindow(std::move(params), modal);
  }
  void ProcessEvents() override { ProcessUiEvents(); }
};

}  // namespace

void InstallUiForms() {
  // Windows show in the chosen language and follow a switch.
  InstallWidgetTranslator();
  SetAboutWindow(Make<TUiAboutWindow>());
  // The language dialog drives the toolkit view created here.
  SetLanguageDialog(Make<TStartLanguageSelectionDialog>(Make<TUiLanguageSelectionView>()));
  SetLogoWindow(Make<TUiLogoWindow>());
  // The wait window is the editing layer's animated one.
  SetUserDialogs(WithWorkingWindow(CreateUiUserDialogs()));
  // The settings frames and the settings dialog of the tray menu's "Einstellungen".
  InitDesktopUi();
}

void InstallUiScreenAndQuestion() {
  SetScreenInfo(Make<TUiScreenInfo>());
  SetSingleInstanceQuestion(Make<TUiQuestion>());
}

void RegisterUiBalloons() {
  Ref<IInterfaceFactory> factory = GetInterfaceFactory();
  // Without an interface factory, neither the balloon backend nor the warning picture is
  // registered.
  if (!factory) return;
  factory->RegisterSingleton(IBalloonBackend::IID, Make<TUiBalloonBackend>(), HInstance());
  // The warning picture of the program's notices: the toolkit's own, in the program's image list.
  const Ref<IBaseImageList> images = FindService<IBaseImageList>();
  Ref<IBitmap32> picture;
  // The bitmap comes from the factory. Without an image list or such a bitmap, no warning picture
  // is added.
  if (!images || !factory->TryGetInterface(IBitmap32::IID, picture.put(), HInstance())) return;
  const TWindowPicture warning = StandardWarningPicture(32);
  // The 32-pixel warning picture is requested. The steps stop if it comes back empty or the bitmap
  // cannot take its size.
  if (warning.Empty() || !picture->SetSize(warning.Width, warning.Height)) return;
  // Width times Height pixels are copied into the bitmap's bits, which the successful SetSize
  // above sized to match.
  std::copy(warning.Pixels.begin(), warning.Pixels.end(), picture->GetBits());
  images->Add(picture.As<IInterface>(), kWarningImageName);
}

void UninstallUiServices() {
  // A balloon on screen and its hint hold each other until it closes.
  CloseAllBalloons();
  // The services are cleared only after every balloon has closed.
  FinalizeDesktopUi();
  RemoveWidgetTranslator();
  SetUserDialogs(nullptr);
  SetLogoWindow(nullptr);
  SetLanguageDialog(nullptr);
  SetAboutWindow(nullptr);
  SetSingleInstanceQuestion(nullptr);
  SetScreenInfo(nullptr);
}

}  // namespace ost
