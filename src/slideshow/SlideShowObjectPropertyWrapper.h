// Property wrappers: a composite object shows the display settings and the transition of its
// picture part on its own property pages. The wrapper answers as the composite (the controller) for
// the object's identity and forwards the bitmap settings to the part (the implementor); a contained
// property object made with the composite as controller and the wrapper as implementor then reads,
// writes and compares the part's settings.
//
// Every forwarded call fetches its target interface anew; nothing is cached. A controller or
// implementor without the interface makes the call raise EIntfCastError.
//
// Threads: the thread that owns the show.
#pragma once

#include <memory>

#include "framework/InterfaceImp.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"
#include "slideshow/SlideShowObjectInt.h"

namespace ost {

class TSlideShowObjectPropertyWrapper : public Implements<TInterfacedObject, ISlideShowObject> {
  OST_CLASS(TSlideShowObjectPropertyWrapper, TInterfacedObject)

 public:
  // Neither is owned; both outlive the wrapper.
  TSlideShowObjectPropertyWrapper(IInterface* controller, IInterface* implementor);
  ~TSlideShowObjectPropertyWrapper() override;

  // The wrapper's own interfaces first; then the aggregated object, which asks the implementor and
  // then the controller.
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;

  // ---- ISlideShowObject: the controller's
  TSlideShowObject* GetObject() override { return Controller()->GetObject(); }
  TSlideShowBase* GetSlideShow() override { return Controller()->GetSlideShow(); }
  std::string GetName() override { return Controller()->GetName(); }
  std::string GetHint() override { return Controller()->GetHint(); }

 protected:
  Ref<ISlideShowObject> Controller();
  // The implementor's interface I; raises EIntfCastError when it has none.
  template <class I>
  Ref<I> Implementor() {
    Ref<I> found = QueryAs<I>(implementor_);
    if (!found) throw EIntfCastError();
    return found;
  }

 private:
  IInterface* controller_;
  IInterface* implementor_;
  std::unique_ptr<TControlledImplementedInterfaceImp> aggregated_;
};

class TBaseBitmapSlideShowObjectPropertyWrapper
    : public Implements<TSlideShowObjectPropertyWrapper, IBaseBitmapSlideShowObjectProperties> {
  OST_CLASS(TBaseBitmapSlideShowObjectPropertyWrapper, TSlideShowObjectPropertyWrapper)

 public:
  using Implements::Implements;

  std::uint8_t GetFitMode() override { return Settings()->GetFitMode(); }
  void SetFitMode(std::uint8_t value) override { Settings()->SetFitMode(value); }
  std::uint8_t GetAlignment() override { return Settings()->GetAlignment(); }
  void SetAlignment(std::uint8_t value) override { Settings()->SetAlignment(value); }
  std::uint8_t GetPrescaleMode() override { return Settings()->GetPrescaleMode(); }
  void SetPrescaleMode(std::uint8_t value) override { Settings()->SetPrescaleMode(value); }
  std::uint32_t GetBackgroundColor() override { return Settings()->GetBackgroundColor(); }
  void SetBackgroundColor(std::uint32_t value) override { Settings()->SetBackgroundColor(value); }
  std::uint8_t GetBlendMode() override { return Settings()->GetBlendMode(); }
  void SetBlendMode(std::uint8_t value) override { Settings()->SetBlendMode(value); }
  bool SupportsBlendMode() override { return true; }
  void SetFollowPath(bool value) override { Settings()->SetFollowPath(value); }
  bool GetFollowPath() override { return Settings()->GetFollowPath(); }
  bool UsesPrescaledBitmap() override { return Settings()->UsesPrescaledBitmap(); }
  std::uint8_t GetStoredOrientation() override { return Settings()->GetStoredOrientation(); }
  void SetStoredOrientation(std::uint8_t value) override { Settings()->SetStoredOrientation(value); }

 private:
  Ref<IBaseBitmapSlideShowObjectProperties> Settings() { return Implementor<IBaseBitmapSlideShowObjectProperties>(); }
};

class TBaseBitmapExtSlideShowObjectPropertyWrapper
    : public Implements<TBaseBitmapSlideShowObjectPropertyWrapper, IHasTransition> {
  OST_CLASS(TBaseBitmapExtSlideShowObjectPropertyWrapper, TBaseBitmapSlideShowObjectPropertyWrapper)

 public:
  using Implements::Implements;

  TTransitionPlugin* GetTransition() override { return Implementor<IHasTransition>()->GetTransition(); }
  void SetTransition(TTransitionPlugin* transition) override { Implementor<IHasTransition>()->SetTransition(transition); }
  bool SupportsTransition() override { return Implementor<IHasTransition>()->SupportsTransition(); }
};

}  // namespace ost
