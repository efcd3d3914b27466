#include "framework/AfterInitialization.h"

namespace ost {
namespace {

class TFunctionProcRef : public Implements<TInterfaceImp, TProcRefPointer> {
  OST_CLASS(TFunctionProcRef, TInterfaceImp)

 public:
  explicit TFunctionProcRef(std::function<void()> fn) : fn_(std::move(fn)) {}
  void Invoke() override { fn_(); }

 private:
  std::function<void()> fn_;
};

// The two program-wide queues are never destroyed by the exit handlers: a queue still filled when
// the program ends (the shell frees both when it finishes its modules; a start-up that failed
// earlier does not) would release its items after the class information they read on release had
// been destroyed. They stay reachable until the end, and the process takes them with it.
Ref<IAfterInitialization>& GlobalQueue() {
  static auto* q = new Ref<IAfterInitialization>();
  return *q;
}
Ref<IAfterInitialization>& GlobalUnregisterHooks() {
  static auto* q = new Ref<IAfterInitialization>();
  return *q;
}

}  // namespace

Ref<TProcRefPointer> MakeProcRef(std::function<void()> fn) { return Make<TFunctionProcRef>(std::move(fn)); }

TAfterInitialization::TAfterInitialization() : changeNotifier_(Make<TChangeNotifier>()) {}

void TAfterInitialization::EnsureList() {
  if (!items_) items_ = std::make_unique<std::vector<std::unique_ptr<TListItemBase>>>();
}

void TAfterInitialization::AddProc(TProcedure proc) {
  EnsureList();
  items_->push_back(std::make_unique<TProcListItem>(proc));
}

void TAfterInitialization::AddMethod(TNotifyMethod method) {
  EnsureList();
  items_->push_back(std::make_unique<TMethodListItem>(method));
}

void TAfterInitialization::AddProcRef(const Ref<TProcRefPointer>& proc) {
  EnsureList();
  items_->push_back(std::make_unique<TProcRefListItem>(proc));
}

void TAfterInitialization::RunList(bool freeList) {
  if (!items_) return;
  const std::size_t count = items_->size();
  // Items may append to the list while running; index each time since the vector can move.
  for (std::size_t i = 0; i < count; ++i) (*items_)[i]->Execute();
  changeNotifier_->Notify(nullptr, nullptr);
  if (freeList) FreeList();
}

Ref<IAfterInitialization> GetAfterInitialization() {
  auto& q = GlobalQueue();
  if (!q) q = Make<TAfterInitialization>();
  return q;
}

void FreeAfterInitialization() { GlobalQueue() = nullptr; }

Ref<IAfterInitialization> GetUnregisterHooks() {
  auto& q = GlobalUnregisterHooks();
  if (!q) q = Make<TAfterInitialization>();
  return q;
}

void ReleaseUnregisterHooks() { GlobalUnregisterHooks() = nullptr; }

}  // namespace ost
