// The after-initialization queue: start-up work that needs the factory, the settings or the language
// is queued by module start-up routines and run once by the shell's start-up sequence.
//
// Threads: no lock: the queue is filled by module start-up routines and run by the start-up
// sequence, all on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/ChangeNotifier.h"
#include "platform/Method.h"

namespace ost {

using TProcedure = void (*)();
using TNotifyMethod = TMethod<void()>;

// A callable the queue holds a counted reference to.
class TProcRefPointer : public IInterface {
  OST_INTERFACE(IInterface, "{48074F27-2A96-49B8-84FA-55D8B3897056}")
  virtual void Invoke() = 0;
};

// Wraps any callable as a TProcRefPointer.
Ref<TProcRefPointer> MakeProcRef(std::function<void()> fn);

class IAfterInitialization : public IInterface {
  OST_INTERFACE(IInterface, "{EA0523AF-660A-4C0F-9C2C-BA555B54838F}")
  // Runs the items queued before the call, in order; fires the notifier; frees the list when asked.
  // An item's exception leaves at once: later items do not run, nothing is fired or freed.
  virtual void RunList(bool freeList) = 0;
  virtual void AddProc(TProcedure proc) = 0;
  virtual Ref<IChangeNotifier> GetChangeNotifier() = 0;
  virtual void AddProcRef(const Ref<TProcRefPointer>& proc) = 0;
};

class TListItemBase {
 public:
  virtual ~TListItemBase() = default;
  virtual void Execute() = 0;
};

class TProcListItem : public TListItemBase {
 public:
  explicit TProcListItem(TProcedure proc) : Proc(proc) {}
  void Execute() override { Proc(); }
  TProcedure Proc;
};

class TMethodListItem : public TListItemBase {
 public:
  explicit TMethodListItem(TNotifyMethod method) : Method(method) {}
  void Execute() override { Method(); }
  TNotifyMethod Method;
};

class TProcRefListItem : public TListItemBase {
 public:
  explicit TProcRefListItem(Ref<TProcRefPointer> proc) : Proc(std::move(proc)) {}
  void Execute() override { Proc->Invoke(); }
  Ref<TProcRefPointer> Proc;
};

class TAfterInitialization : public Implements<TInterfaceImp, IAfterInitialization> {
  OST_CLASS(TAfterInitialization, TInterfaceImp)

 public:
  TAfterInitialization();
  void RunList(bool freeList) override;
  void AddProc(TProcedure proc) override;
  Ref<IChangeNotifier> GetChangeNotifier() override { return changeNotifier_; }
  void AddProcRef(const Ref<TProcRefPointer>& proc) override;
  void AddMethod(TNotifyMethod method);

  // Nil before the first item and after a run that freed the list.
  const std::vector<std::unique_ptr<TListItemBase>>* Items() const { return items_.get(); }

 protected:
  virtual void FreeList() { items_.reset(); }
  virtual void EnsureList();

 private:
  std::unique_ptr<std::vector<std::unique_ptr<TListItemBase>>> items_;
  Ref<IChangeNotifier> changeNotifier_;
};

// The global queue, created on the first call.
Ref<IAfterInitialization> GetAfterInitialization();
void FreeAfterInitialization();
// The queue of un-registration work; filled at start-up, freed unrun at shut-down.
Ref<IAfterInitialization> GetUnregisterHooks();
void ReleaseUnregisterHooks();

}  // namespace ost
