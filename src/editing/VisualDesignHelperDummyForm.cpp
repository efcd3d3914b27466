#include "editing/VisualDesignHelperDummyForm.h"

#include "editing/VisualDesignHelperBase.h"

namespace ost {

namespace {

std::function<TVisualDesignHelperDummyForm*()>& Factory() {
  static std::function<TVisualDesignHelperDummyForm*()> factory;
  return factory;
}

TOwned<TVisualDesignHelperDummyForm>& SharedForm() {
  static TOwned<TVisualDesignHelperDummyForm> form;
  return form;
}

}  // namespace

TVisualDesignHelperDummyForm::~TVisualDesignHelperDummyForm() {
  if (TVisualDesignHelperBase* overlay = overlay_) {
    overlay_ = nullptr;
    overlay->DummyFormDestroyed(this);
  }
}

void TVisualDesignHelperDummyForm::Attach(TVisualDesignHelperBase* overlay) {
  if (overlay_ == overlay) return;
  if (TVisualDesignHelperBase* previous = overlay_) {
    overlay_ = nullptr;
    previous->DummyFormDestroyed(this);
  }
  overlay_ = overlay;
}

void TVisualDesignHelperDummyForm::Detach() { overlay_ = nullptr; }

void SetVisualDesignDummyFormFactory(std::function<TVisualDesignHelperDummyForm*()> factory) {
  Factory() = std::move(factory);
}

TVisualDesignHelperDummyForm* GetVisualDesignDummyForm() {
  TOwned<TVisualDesignHelperDummyForm>& form = SharedForm();
  if (!form) {
    TVisualDesignHelperDummyForm* made = Factory() ? Factory()() : nullptr;
    form = TOwned<TVisualDesignHelperDummyForm>(made ? made : New<TVisualDesignHelperDummyForm>());
  }
  return form.get();
}

void FreeVisualDesignDummyForm() { SharedForm() = nullptr; }

}  // namespace ost
