// TPath: the integer list that implements IPath and stores itself in the chunked stream.
#pragma once

#include "framework/IntegerListImp.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/PathInt.h"

namespace ost {

// TPath is the list itself: its indices live in the TIntegerList base, IPath and IZirpStreamable
// are added through Implements, and ClonePath and the two stream methods are the only members with
// code of their own.
class TPath : public Implements<TIntegerList, IPath, IZirpStreamable> {
  OST_CLASS(TPath, TIntegerList)

 public:
  // IPath extends IIntegerList; these route its list operations to the list itself.
  std::int32_t Add(std::int32_t value) override { return TIntegerList::Add(value); }
  void Insert(std::int32_t index, std::int32_t value) override { TIntegerList::Insert(index, value); }
  std::int32_t IndexOf(std::int32_t value) override { return TIntegerList::IndexOf(value); }
  std::int32_t GetItem(std::int32_t index) override { return TIntegerList::GetItem(index); }
  void SetItem(std::int32_t index, std::int32_t value) override { TIntegerList::SetItem(index, value); }
  void AddRange(std::int32_t fromValue, std::int32_t toValue, std::int32_t step) override {
    TIntegerList::AddRange(fromValue, toValue, step);
  }
  std::int32_t GetCount() override { return TIntegerList::GetCount(); }
  void Clear() override { TIntegerList::Clear(); }
  void Delete(std::int32_t index) override { TIntegerList::Delete(index); }
  std::int32_t Remove(std::int32_t value) override { return TIntegerList::Remove(value); }
  // Returns the clone typed as IIntegerList; ClonePath turns it into an IPath.
  Ref<IIntegerList> Clone() override { return TIntegerList::Clone(); }
  // Source may be any IIntegerList, not only a path.
  void Assign(const Ref<IIntegerList>& source) override { TIntegerList::Assign(source); }
  void Sort() override { TIntegerList::Sort(); }
  std::int32_t Average() override { return TIntegerList::Average(); }
  void SetCapacity(std::int32_t value) override { TIntegerList::SetCapacity(value); }
  std::int32_t GetCapacity() override { return TIntegerList::GetCapacity(); }

  // Throws instead of returning nil when the copy lacks IPath.
  Ref<IPath> ClonePath() override;
  // Writes the count, then each index, as 32-bit integers; LoadFromZirpStream reads the same
  // layout and checks the count against the bytes left.
  bool SaveToZirpStream(IZirpStream& stream) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;
};

// A new empty path, or one holding Indices.
Ref<IPath> MakePath(std::initializer_list<std::int32_t> indices = {});

}  // namespace ost
