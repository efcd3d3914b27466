// The language-selection dialog the start-up shows on the first start or when the command line asks
// for it. The dialog itself belongs to the tray program, which installs it with SetLanguageDialog;
// until then (console runs, tests) the default shows nothing and keeps the language.
//
// Threads: main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/HookId.h"
#include "platform/Interface.h"
#include "platform/Object.h"

namespace ost {

class ILanguageDialog : public IInterface {
  OST_INTERFACE(IInterface, "{6B1E0C52-3D8F-4F7A-9A41-2C5E7D0B9F13}")
  // Shows the dialog with CurrentLanguageID selected and its box "do not show at the next start"
  // checked when AskAgain is False. Afterwards ChosenLanguageID is the chosen language when the
  // localizer has it, else CurrentLanguageID, and AskAgain is not the box. True when the chosen
  // language differs from CurrentLanguageID.
  virtual bool ShowLanguageDialog(std::int32_t currentLanguageID, const std::string& downloadAddress, bool useSkins,
                                  bool& askAgain, std::int32_t& chosenLanguageID) = 0;
};

// Shows nothing: the language stays, AskAgain is left as it came.
class TSilentLanguageDialog : public Implements<TInterfacedObject, ILanguageDialog> {
  OST_CLASS(TSilentLanguageDialog, TInterfacedObject)

 public:
  bool ShowLanguageDialog(std::int32_t currentLanguageID, const std::string&, bool, bool&,
                          std::int32_t& chosenLanguageID) override {
    chosenLanguageID = currentLanguageID;
    return false;
  }
};

// The installed dialog, or the silent one.
Ref<ILanguageDialog> GetLanguageDialog();
// Installs Dialog; nil goes back to the silent one.
inline constexpr THookId kLanguageDialogHook{"SetLanguageDialog"};
void SetLanguageDialog(Ref<ILanguageDialog> dialog);

}  // namespace ost
