// The program's settings dialog as the tray form asks for it, free of any toolkit type: the edit
// dialog of the first page's object (the program's settings object) with a page for each further
// settings object, each edited on a copy by the object's first editor frame; OK takes every copy
// over. The tray program installs the toolkit's dialog (desktop/ui/DesktopSettingsFrames); without
// one the form falls back on its view's own refresh-settings dialog.
//
// Threads: main thread only.
#pragma once

#include <string>
#include <vector>

#include "persistence/Properties.h"
#include "platform/HookId.h"
#include "platform/Interface.h"

namespace ost {

struct TSettingsDialogPage {
  TProperties* Properties = nullptr;
  // The page's title; '' takes the frame's caption.
  std::string Title;
};

class ISettingsDialog : public IInterface {
  OST_INTERFACE(IInterface, "{4C2B7E90-3D5A-4F18-9E6B-8A1D0C7F2E35}")
  // On top, until the user closes it; the program's other windows (the icon's menu, the about
  // dialog) stay usable meanwhile. True when the user confirmed (the objects then hold the edits).
  virtual bool EditSettings(const std::vector<TSettingsDialogPage>& pages, const std::string& caption) = 0;
  // While EditSettings runs: brings the dialog to the front and gives it the focus.
  virtual void Focus() {}
  // While EditSettings runs: the dialog's title becomes Caption.
  virtual void SetCaption(const std::string& /*caption*/) {}
};

// The installed dialog; nil when none is installed.
Ref<ISettingsDialog> GetSettingsDialog();
inline constexpr THookId kSettingsDialogHook{"SetSettingsDialog"};
void SetSettingsDialog(Ref<ISettingsDialog> dialog);

}  // namespace ost
