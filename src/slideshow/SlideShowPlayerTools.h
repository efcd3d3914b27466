// Small helpers the player's parts share (SlideShowPlayer*.cpp): the interfaces of an object the
// player asks for, and the borrowed-pointer lists it keeps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/InterfaceList.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/ThreadedInitialization.h"

namespace ost::player_tools {

inline Ref<IPlayable> PlayableOf(TSlideShowObject* obj) { return QueryAs<IPlayable>(obj); }

inline std::int32_t DurationOf(TSlideShowObject* obj) {
  Ref<IDuration> duration = QueryAs<IDuration>(obj);
  return duration ? duration->GetDuration() : 0;
}

inline std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The objects that Obj's dependants are (objects that need Obj).
inline std::vector<TSlideShowObject*> DependantsOf(TSlideShowObject* obj, bool recursive) {
  std::vector<TSlideShowObject*> result;
  Ref<IInterfaceList> list = CollectDependencies(obj, recursive, true);
  for (int i = 0; list && i < list->GetCount(); ++i) {
    Ref<ISlideShowObjectDependency> dep = list->Get(i).As<ISlideShowObjectDependency>();
    if (TSlideShowObject* target = dep ? dep->GetObject() : nullptr; target && target != obj) result.push_back(target);
  }
  return result;
}

// An expandable composite plays through its expansion; it draws frames of its own only while it
// says it is ready to.
inline bool PlaysItself(TSlideShowObject* obj) { return !PlaysThroughExpansion(obj); }

inline void Erase(std::vector<TSlideShowObject*>& list, TSlideShowObject* obj) {
  list.erase(std::remove(list.begin(), list.end(), obj), list.end());
}

inline bool Contains(const std::vector<TSlideShowObject*>& list, TSlideShowObject* obj) {
  return std::find(list.begin(), list.end(), obj) != list.end();
}

}  // namespace ost::player_tools
