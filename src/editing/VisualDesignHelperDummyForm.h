// The form shared by every layout-designer overlay that carries the designer's popup menu. One form
// exists at a time, made on first use and kept until the program frees it (FreeVisualDesignDummyForm);
// it serves the overlay attached last. The menu itself and its commands are made by the menu's own
// module, which installs a factory for its form class; without one the form has no menu (its popup
// proxy is nil) and UpdateMenu does nothing.
//
// Threads: main thread only.
#pragma once

#include <functional>

#include "editing/VisualDesignHelperInt.h"

namespace ost {

class TVisualDesignHelperBase;

class TVisualDesignHelperDummyForm : public TObject {
  OST_CLASS(TVisualDesignHelperDummyForm, TObject)

 public:
  ~TVisualDesignHelperDummyForm() override;

  // Serves Overlay from now on; an overlay attached before lets go of the form.
  void Attach(TVisualDesignHelperBase* overlay);
  // Serves no overlay.
  void Detach();
  TVisualDesignHelperBase* GetOverlay() const { return overlay_; }

  // Brings the menu's items up to the attached overlay's state.
  virtual void UpdateMenu() {}
  // The menu to show; nil without one.
  virtual Ref<IVisualDesignPopupMenu> GetPopupProxy() { return nullptr; }

 private:
  TVisualDesignHelperBase* overlay_ = nullptr;
};

// Installs the factory of the program's form class (nil: the plain form). Affects forms made later.
void SetVisualDesignDummyFormFactory(std::function<TVisualDesignHelperDummyForm*()> factory);
// The shared form, made on first use.
TVisualDesignHelperDummyForm* GetVisualDesignDummyForm();
// Frees the shared form; the overlay it serves lets go of it.
void FreeVisualDesignDummyForm();

}  // namespace ost
