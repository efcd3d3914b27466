/*
 * Puts together what the about dialog shows and opens it through the IAboutWindow that the tray
 * program installed, which is held in a function-local global reference. ShowAboutDialog reads the
 * installed window and uses a static flag to allow one modal run at a time, focusing the open
 * dialog on a second request. While ShowModal runs, a language listener rebuilds the content with
 * MakeAboutFormContent and passes it to Renew. The content's texts come from the registered
 * application information, and its logo is a resource chosen by the interface language and scaled
 * to a fixed size.
 */
#include "desktop/AboutFormUnit.h"

#include <exception>
#include <utility>

#include "desktop/ApplicationInfoImp.h"
#include "imaging/Bitmap32Tools.h"
#include "platform/GlobalReference.h"
#include "platform/Localizer.h"

namespace ost {

namespace {

// A function-local static is built on first use, so it exists whatever order other files' globals
// are initialized in.
TGlobalReference<IAboutWindow>& InstalledAboutWindow() {
  static TGlobalReference<IAboutWindow> window;
  return window;
}

// Set while the dialog is open, so that a second request focuses it instead of opening another.
bool& AboutDialogOpen() {
  static bool open = false;
  return open;
}

}  // namespace

Ref<IAboutWindow> GetAboutWindow() { return InstalledAboutWindow().Get(); }

void SetAboutWindow(Ref<IAboutWindow> window) {
  // The hook is told whether a window is being installed or a null one is removing it.
  ReportHookSet(kAboutWindowHook, static_cast<bool>(window));
  InstalledAboutWindow().Set(std::move(window));
}

std::string GetAboutLogoResourceName() {
  return IsGermanUserInterface() ? "DesktopSplashLogo_German" : "DesktopSplashLogo_Intl";
}

Ref<IBitmap32> LoadAboutLogo(std::int32_t width, std::int32_t height) {
  try {
    Ref<IBitmap32> logo = LoadBitmap32FromResource(HInstance(), GetAboutLogoResourceName(), "jpg", dmOpaque);
    if (!logo) return nullptr;
    logo->SetResamplerIndex(kResamplerMitchell);
    Ref<IBitmap32> scaled = NewBitmap32();
    ScaleBitmap32Into(logo, scaled, 0xFFFFFFFF, false, false, width, height);
    // An empty scaled bitmap is treated like a missing resource: the dialog gets no logo.
    if (scaled->Empty()) return nullptr;
    return scaled;
  } catch (const std::exception&) {
    return nullptr;
  }
}

TAboutFormContent MakeAboutFormContent() {
  TAboutFormContent content;
  content.Caption = Tr(SAboutCaption);
  // Without registered information, only the caption is filled and the other texts stay empty.
  if (Ref<IApplicationInfo> info = FindApplicationInfo()) {
    content.Title = info->GetCompanyName() + " " + info->GetProductName();
    content.Notice = info->GetCopyright();
    content.VersionText = "Version " + info->GetVersion();
    content.LinkText = info->GetHomepageHost();
    content.LinkAddress = info->GetHomepageURL();
  }
  content.Logo = LoadAboutLogo(kAboutLogoWidth, kAboutLogoHeight);
  return content;
}

bool ShowAboutDialog(const std::function<void()>& settingsAction) {
  Ref<IAboutWindow> window = GetAboutWindow();
  if (!window) return false;
  if (AboutDialogOpen()) {
    window->Focus();
    return true;
  }
  // Open while ShowModal runs, however it ends; a switch meanwhile renews the content.
  struct TOpenScope {
    int Listener;
    // The destructor runs when ShowModal returns or throws. It removes the listener and clears the
    // flag, so a later request opens the dialog again.
    ~TOpenScope() {
      RemoveLanguageListener(Listener);
      AboutDialogOpen() = false;
    }
  } const open{AddLanguageListener([window] { window->Renew(MakeAboutFormContent()); })};
  // The flag is set only after the listener is added. If AddLanguageListener throws, the scope
  // object never exists and the flag stays false.
  AboutDialogOpen() = true;
  // The content is built fresh on each opening, so a language changed between two dialogs is
  // picked up.
  window->ShowModal(MakeAboutFormContent(), settingsAction);
  return true;
}

}  // namespace ost
