/*
 * Keeps the installed settings dialog in a function-local static; SetSettingsDialog reports
 * whether one is set, then replaces it.
 */
#include "desktop/SettingsDialogInt.h"

namespace ost {

namespace {
Ref<ISettingsDialog>& Installed() {
  static Ref<ISettingsDialog> dialog;
  return dialog;
}
}  // namespace

Ref<ISettingsDialog> GetSettingsDialog() { return Installed(); }
void SetSettingsDialog(Ref<ISettingsDialog> dialog) {
  ReportHookSet(kSettingsDialogHook, static_cast<bool>(dialog));
  Installed() = std::move(dialog);
}

}  // namespace ost
