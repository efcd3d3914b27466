// Objects of open-ended (plug-in) kinds in the chunked stream: each object is stored as a record of
// its kind's identity GUID followed by what the object writes itself, so that a reader can make an
// object of the same kind through the kind registered in the plug-in factory and let it load its
// own data. Whole trees of such objects, and the copy of one streamable object into another through
// a memory stream, build on that record.
//
// A kind registers, under IInterfaceIdent::IID in the plug-in factory, a singleton answering both
// IInterfaceIdent (its identity) and ICreator (a new object of the kind). The objects answer
// IInterfaceIdent with the same GUID and IZirpStreamable.
//
// Record (binary form): one sub-chunk without identifier holding the 16 GUID bytes (32-bit, 16-bit,
// 16-bit little-endian, then 8 bytes) and the object's data. Text form: the same with the GUID as a
// string value "{XXXXXXXX-...}".
// Tree: a sub-chunk holding one item list; an item list is a sub-chunk holding Count, then per item
// a sub-chunk with one binary record, HasChildren (Boolean) and, when True, the child item list.
//
// Threads: no lock: an object is saved or loaded by one thread at a time, with the stream that
// thread uses. Kinds are looked up in the plug-in factory, whose lookups may come from any thread
// once start-up registration is over.
#pragma once

#include <cstddef>
#include <functional>

#include "framework/InterfaceFactoryInt.h"
#include "framework/TreeInt.h"
#include "persistence/ZirpStreamInt.h"
#include "platform/InterfaceList.h"

namespace ost {

class IZirpStreamable : public IInterface {
  OST_INTERFACE(IInterface, "{1D3D7117-10A3-4503-A4FE-3804D394F37E}")
  virtual bool SaveToZirpStream(IZirpStream& stream) = 0;
  virtual bool LoadFromZirpStream(IZirpStream& stream) = 0;
};

// The platform's "as": the object's interface I, raising EIntfCastError when it has none.
template <class I, class T>
Ref<I> InterfaceCast(T* obj) {
  Ref<I> result = QueryAs<I>(obj);
  if (!result) throw EIntfCastError();
  return result;
}
template <class I, class T>
Ref<I> InterfaceCast(const Ref<T>& obj) {
  return InterfaceCast<I>(obj.get());
}

// The GUID in its in-memory layout, 16 bytes.
void WriteStreamGUID(IZirpStream& stream, const TGUID& guid);
void ReadStreamGUIDInto(IZirpStream& stream, TGUID& guid);
TGUID ReadStreamGUID(IZirpStream& stream);

// Writes the record of Obj; answers what the object's SaveToZirpStream answers. An object without
// IInterfaceIdent or IZirpStreamable raises EIntfCastError (the record's sub-chunk is closed first).
bool WritePluginObject(IZirpStream& stream, const Ref<IInterface>& obj);
// Reads one record: a new object of the stored kind that has loaded its data, or nullptr for a kind
// nobody registered. The stream is left behind the record in every case.
Ref<IInterface> ReadPluginObject(IZirpStream& stream);
// The same records with the GUID as text; a malformed GUID text raises EConvertError. The reader
// does not look at what the object's loading answers (a partly understood record still gives its
// object); callers that do pass Loaded, which gets that answer (False when no object was made).
bool WritePluginObjectWithGUIDString(IZirpStream& stream, const Ref<IInterface>& obj);
Ref<IInterface> ReadPluginObjectWithGUIDString(IZirpStream& stream, bool* loaded = nullptr);

// The plug-in factory's singletons of Iid registered by Module; those of every module when Module
// registered none.
Ref<IInterfaceList> GetPluginSingletons(const TGUID& iid, HMODULE module);
// The first entry of List whose IInterfaceIdent answers Guid; nullptr when none.
Ref<IInterface> FindPluginByIdent(const TGUID& guid, const Ref<IInterfaceList>& list);

// The one walk behind every stored tree of items: an item list is a sub-chunk holding Count, then
// per item a sub-chunk with the item's own entry, HasChildren (a Boolean byte) and, when True, the
// child list stored the same way. The tree's kind decides only what an entry holds.
//
// WriteItem writes Item's entry (inside its sub-chunk) and answers whether the item wrote itself.
using TWriteTreeEntryFunc = std::function<bool(const Ref<ITreeItem>& item, IZirpStream& stream)>;
// ReadItem reads an entry (inside its sub-chunk) and answers the item, which has read its data, or
// nullptr to skip the entry together with its stored children. List is the list being filled.
using TReadTreeEntryFunc = std::function<Ref<ITreeItem>(IZirpStream& stream, const Ref<ITreeItemList>& list)>;
// Writes List (nil: an empty list) with all descendants; True only when every entry, at any depth,
// said True (a False does not stop the writing).
bool WriteTreeItemList(const Ref<ITreeItemList>& list, IZirpStream& stream, const TWriteTreeEntryFunc& writeItem);
// Appends the stored items to List (nil: every entry is skipped), each after it has read its data,
// with their children. Damage raises (the chunked stream's errors; child lists nested deeper than
// kMaxPluginTreeDepth give EZirpError -6).
void ReadTreeItemList(const Ref<ITreeItemList>& list, IZirpStream& stream, const TReadTreeEntryFunc& readItem);

// Writes the items of List and their children; True only when every object's record said True
// (a False does not stop the writing).
bool WritePluginTree(const Ref<ITreeItemList>& list, IZirpStream& stream);
// Appends the stored items to List, each with its children. Items of unknown kinds, and objects that
// are no tree items, are dropped with their whole subtree. Failures raise; answers True.
bool ReadPluginTree(const Ref<ITreeItemList>& list, IZirpStream& stream);
// Child lists nest at most this deep in a stored tree; deeper nesting is damage (EZirpError -6), not
// a reason to run out of stack.
inline constexpr int kMaxPluginTreeDepth = 1000;

// Source saves itself into a header-less chunked stream in memory, Dest loads itself from it.
// False (and Dest untouched) when Source's saving answers False; else what Dest's loading answers.
// The memory stream and the chunked stream come from the interface factory.
bool CopyStreamable(IZirpStreamable& source, IZirpStreamable& dest);
bool CopyStreamable(const Ref<IZirpStreamable>& source, const Ref<IZirpStreamable>& dest);

// A sub-chunk read or written for the life of the scope. The scope's end closes it, and before it
// every sub-chunk that a failing reader or writer left open inside it, so that the stream's
// containers stay in step however the inner code ended.
class TReadSubChunkScope {
 public:
  explicit TReadSubChunkScope(IZirpStream& stream);
  ~TReadSubChunkScope();
  TReadSubChunkScope(const TReadSubChunkScope&) = delete;
  TReadSubChunkScope& operator=(const TReadSubChunkScope&) = delete;
  // The content length read from the sub-chunk's header.
  std::int32_t ContentSize() const { return contentSize_; }

 private:
  IZirpStream& stream_;
  std::size_t depth_ = 0;
  std::int32_t contentSize_ = 0;
};

class TWriteSubChunkScope {
 public:
  explicit TWriteSubChunkScope(IZirpStream& stream, std::int32_t id = 0);
  // Closes the sub-chunk unless Close did; errors of that late close are dropped.
  ~TWriteSubChunkScope();
  TWriteSubChunkScope(const TWriteSubChunkScope&) = delete;
  TWriteSubChunkScope& operator=(const TWriteSubChunkScope&) = delete;
  // Closes the sub-chunk now; a write error passes on.
  void Close();

 private:
  IZirpStream& stream_;
  std::size_t depth_ = 0;
  bool open_ = true;
};

}  // namespace ost
