/*
 * Clones, writes and reads an index path held in a TIntegerList, and builds paths from index
 * lists.
 */
#include "slideshow/PathImp.h"

namespace ost {

Ref<IPath> TPath::ClonePath() {
  Ref<IPath> copy = Clone().As<IPath>();
  // Clone yields an IIntegerList; a clone that does not offer IPath is an error, named with the
  // class.
  if (!copy) throw Exception(Format("Interface konnte nicht erstellt werden. (%s)", {ClassName()}));
  return copy;
}

bool TPath::SaveToZirpStream(IZirpStream& stream) {
  try {
    const std::int32_t count = TIntegerList::GetCount();
    stream.WriteInteger(count);
    for (std::int32_t i = 0; i < count; ++i) stream.WriteInteger(TIntegerList::GetItem(i));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TPath::LoadFromZirpStream(IZirpStream& stream) {
  // Cleared before reading, so every failing return leaves the path empty.
  TIntegerList::Clear();
  try {
    const std::int32_t count = stream.ReadInteger();
    if (count < 0) return false;
    // Each index takes four bytes: a count beyond the bytes left is damage, not a reason to reserve.
    const std::int64_t left = stream.GetSize() - stream.GetPosition();
    // Multiplied in 64 bits: a count of 1000 with 40 bytes left needs 4000 and is refused.
    if (static_cast<std::int64_t>(count) * 4 > left) return false;
    for (std::int32_t i = 0; i < count; ++i) TIntegerList::Add(stream.ReadInteger());
    return true;
  } catch (const std::exception&) {
    TIntegerList::Clear();
    return false;
  }
}

Ref<IPath> MakePath(std::initializer_list<std::int32_t> indices) {
  Ref<IPath> path(Make<TPath>());
  for (std::int32_t index : indices) path->Add(index);
  return path;
}

}  // namespace ost
