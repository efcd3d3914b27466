// Reference-counted base classes: counted objects, objects whose counting an owner can switch off,
// the generic creator for class references, and the aggregation helper.
//
// Threads: counting is atomic, so references may be taken and dropped on any thread. Switching the
// counting of an object (ISwitchableReference) and setting up aggregation belong to the thread that
// owns the object, before it is shared.
#pragma once

#include <optional>

#include "framework/InterfaceFactoryInt.h"
#include "platform/Interface.h"

namespace ost {

// Counted object: the last reference frees it; freeing it while references remain raises the
// still-referenced error and leaves it alive.
class TInterfaceImp : public TInterfacedObject {
  OST_CLASS(TInterfaceImp, TInterfacedObject)

 public:
  void BeforeDestruction() override;
};

class IImplementingModule : public IInterface {
  OST_INTERFACE(IInterface, "{47222277-2867-4270-A66F-091521AB0B5E}")
  virtual HMODULE GetModule() = 0;
};

class ISwitchableReference : public IInterface {
  OST_INTERFACE(IInterface, "{E1BB874A-0456-434B-AFC9-AC1B1E6CB1F9}")
  virtual std::int32_t GetRefCount() = 0;
  virtual bool GetRefCounted() = 0;
  virtual bool GetDefaultRefCounted() = 0;
  // Hands the object to reference counting; the answered reference keeps it alive from now on.
  virtual Ref<IInterface> EnableRefCounting() = 0;
  // Takes the object out of reference counting; the caller owns it and frees it.
  virtual TObject* DisableRefCounting() = 0;
};

// An object that is either counted (RefCounted True: count = references) or owned (RefCounted False,
// that is owner-managed: count = references + 1, freed by its owner when no reference is left).
class TSwitchableReference : public Implements<TInterfaceImp, IImplementingModule, ISwitchableReference> {
  OST_CLASS(TSwitchableReference, TInterfaceImp)

 public:
  // The state is the class's DefaultRefCounted.
  TSwitchableReference() = default;
  // The state is given.
  explicit TSwitchableReference(bool refCounted) : requested_(refCounted) {}

  HMODULE GetModule() override { return HInstance(); }
  std::int32_t GetRefCount() override { return RefCount(); }
  bool GetRefCounted() override { return !OwnerManaged(); }
  bool GetDefaultRefCounted() override { return DefaultRefCounted(); }
  Ref<IInterface> EnableRefCounting() override;
  TObject* DisableRefCounting() override;

  // The state a new object of this class starts in; False here.
  virtual bool DefaultRefCounted() const { return false; }

  void AfterConstruction() override;

 private:
  std::optional<bool> requested_;
};

// A counted object with a virtual constructor, for TCreatorImplement.
class TCreateableObject : public TInterfacedObject {
  OST_CLASS(TCreateableObject, TInterfacedObject)
};

// The creator behind an on-demand registration by class: each CreateInstance constructs CreatedClass.
class TCreatorImplement : public Implements<TInterfacedObject, ICreator> {
  OST_CLASS(TCreatorImplement, TInterfacedObject)

 public:
  explicit TCreatorImplement(TClass createdClass) : createdClass_(createdClass) {}
  Ref<IInterface> CreateInstance() override;
  TClass CreatedClass() const { return createdClass_; }

 private:
  TClass createdClass_;
};

// An identified creator: answers IdentGUID and passes CreateInstance on to Creator.
class TInterfaceIdent : public Implements<TInterfaceImp, IInterfaceIdent, ICreator> {
  OST_CLASS(TInterfaceIdent, TInterfaceImp)

 public:
  TInterfaceIdent(const TGUID& guid, Ref<ICreator> creator) : IdentGUID(guid), Creator(std::move(creator)) {}
  TGUID GetGUID() override { return IdentGUID; }
  Ref<IInterface> CreateInstance() override { return Creator ? Creator->CreateInstance() : nullptr; }

  TGUID IdentGUID;
  Ref<ICreator> Creator;
};

class IControlledImplementation : public IInterface {
  OST_INTERFACE(IInterface, "{5C19D07D-D1E2-403B-B88C-5350AB189F35}")
};

class IControlledInterface : public IInterface {
  OST_INTERFACE(IInterface, "{E9593232-0C78-4D77-94F1-D1E47D302B39}")
};

// An aggregated object between a controller (which does the counting) and an implementor; queries go
// to the implementor first, then through the implementor's IControlledImplementation, else through
// the controller's IControlledInterface.
class TControlledImplementedInterfaceImp
    : public Implements<TAggregatedObject, IControlledImplementation, IControlledInterface> {
  OST_CLASS(TControlledImplementedInterfaceImp, TAggregatedObject)

 public:
  TControlledImplementedInterfaceImp(IInterface* controller, IInterface* implementor)
      : Implements(controller), implementor_(implementor) {}

  Ref<IInterface> GetController() { return Ref<IInterface>(controller_); }
  Ref<IInterface> GetImplementor() { return Ref<IInterface>(implementor_); }
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;

 private:
  IInterface* implementor_;
};

}  // namespace ost
