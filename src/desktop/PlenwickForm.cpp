/*
 * Shortens the inherited tray menu for the calendar form: Pause and Previous are hidden, and Next
 * gets a new caption.
 */
#include "desktop/PlenwickForm.h"

#include "platform/Localizer.h"

namespace ost {

std::vector<TTrayMenuItem> TPlenwickForm::BuildMenu() {
  // Items are changed in place, so their order and all other items stay as TTessalyForm built
  // them.
  std::vector<TTrayMenuItem> items = TTessalyForm::BuildMenu();
  for (TTrayMenuItem& item : items) {
    switch (item.Command) {
      case TTrayCommand::Pause:
      case TTrayCommand::Previous:
        item.Visible = false;
        break;
      case TTrayCommand::Next:
        item.Caption = Tr("Aktualisieren");
        item.SeparatorBefore = false;  // the separator after the hidden "Pause"
        break;
      default:
        break;
    }
  }
  return items;
}

}  // namespace ost
