/*
 * Shows a notification hint at the tray icon through the hint service, adding the warning picture
 * when the program's image list holds it. An exception raised while the hint is set up is printed
 * to stderr and goes no further.
 */
#include "desktop/TrayNotice.h"

#include <cstdio>

#include "editing/ImageListInt.h"
#include "framework/BalloonInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/NotifyHintInt.h"
#include "framework/ServiceLookup.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"

namespace ost {

void ShowTrayNotice(ITrayView& view, const std::string& title, const std::string& text) {
  TPoint at;
  // Returns before any service lookup when the view gives no icon position or no interface factory
  // is assigned.
  if (!view.GetIconPoint(at) || !InterfaceFactoryAssigned()) return;
  try {
    const Ref<INotifyHint> hint = GetService<INotifyHint>();
    hint->SetPosition(at);
    hint->SetTitle(title);
    hint->SetText(text);
    hint->SetDisplayTime(kTrayNoticeDisplayTime);
    if (const Ref<IBaseImageList> images = FindService<IBaseImageList>();
        images && images->IndexOf(kWarningImageName) >= 0) {
      hint->SetImageList(images.As<IInterface>());
      hint->SetImageName(kWarningImageName);
    }
    hint->Show();
  } catch (const Exception& e) {
    // The message is translated before it is printed.
    std::fprintf(stderr, "%s\n", TrMessage(e.Message()).c_str());
  }
}

}  // namespace ost
