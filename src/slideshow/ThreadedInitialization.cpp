#include "slideshow/ThreadedInitialization.h"

#include "slideshow/SlideShowObjectImp.h"

namespace ost {

namespace {

Ref<IInterfaceList> EntriesOf(IInterface* holder, bool useDependants) {
  Ref<IHasDependencies> has = holder ? QueryAs<IHasDependencies>(holder) : nullptr;
  if (!has) return nullptr;
  return useDependants ? has->GetReverseDependencies() : has->GetDependencies();
}

}  // namespace

// An explicit stack instead of recursion: dependency chains may be long. An entry already on the
// path being walked is not descended into again.
Ref<IInterfaceList> CollectDependencies(TSlideShowObject* obj, bool recursive, bool useDependants) {
  Ref<IInterfaceList> result = Make<TInterfaceList>();
  Ref<IInterfaceList> top = obj ? EntriesOf(static_cast<ITrack*>(obj), useDependants) : nullptr;
  if (!top) return result;
  struct TFrame {
    Ref<IInterfaceList> List;
    int Next;
    TSlideShowObject* Object;
  };
  std::vector<TFrame> stack{{top, 0, obj}};
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.Next >= frame.List->GetCount()) {
      stack.pop_back();
      continue;
    }
    Ref<IInterface> entry = frame.List->Get(frame.Next++);
    if (!entry) continue;
    const int at = result->IndexOf(entry);
    if (at >= 0) result->Delete(at);
    result->Insert(0, entry);
    if (!recursive) continue;
    Ref<ISlideShowObjectDependency> dep = entry.As<ISlideShowObjectDependency>();
    TSlideShowObject* target = dep ? dep->GetObject() : nullptr;
    bool onPath = false;
    for (const TFrame& f : stack) onPath = onPath || (target && f.Object == target);
    if (onPath) continue;
    Ref<IInterfaceList> inner = EntriesOf(entry.get(), useDependants);
    if (inner && inner->GetCount() > 0) stack.push_back({inner, 0, target});
  }
  return result;
}

}  // namespace ost
