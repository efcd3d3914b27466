// The form the calendar program creates: the desktop program's main form with its settings stored
// under "Plenwick" and the shorter menu of the calendar ("Aktualisieren" renders today's page again).
//
// Threads: main thread only.
#pragma once

#include "desktop/TessalyForm.h"

namespace ost {

class TPlenwickForm : public TTessalyForm {
  OST_CLASS(TPlenwickForm, TTessalyForm)

 public:
  using TTessalyForm::TTessalyForm;
  void GetSectionName(std::string& name) override { name = "Plenwick"; }
  std::vector<TTrayMenuItem> BuildMenu() override;
  bool OffersNoAutoChange() override { return false; }
};

}  // namespace ost
