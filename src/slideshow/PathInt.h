// A path names a slide-show object by its place in the object tree: the index in the show's root
// list, then the index in that object's child list, and so on. Undo steps, update lists and the
// start-time computation address objects this way.
//
// Threads: no lock: a path is used by one thread at a time; only its counting is safe from any thread.
#pragma once

#include "framework/IntegerListInt.h"
#include "persistence/ZirpStreamInt.h"

namespace ost {

class IPath : public IIntegerList {
  OST_INTERFACE(IIntegerList, "{8E4FF6B9-D279-4A81-8883-47437440B8C2}")
  // A copy of the path.
  virtual Ref<IPath> ClonePath() = 0;
  // Stored as int32 count, then count int32 indices (no sub-chunk). False on any error.
  virtual bool SaveToZirpStream(IZirpStream& stream) = 0;
  // Replaces the path by the stored one. False on any error; the path is then empty.
  virtual bool LoadFromZirpStream(IZirpStream& stream) = 0;
};

}  // namespace ost
