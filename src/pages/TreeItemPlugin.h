// Tree items that are plug-in objects stored by class name, and the routines that store a whole list
// of them, with all descendants, in nested sub-chunks of the chunked stream.
//
// Stored list: a sub-chunk for the tree holding the top-level item list, stored by the one tree walk
// of persistence/PluginStreaming.h (Count, per item a sub-chunk, HasChildren as one byte 1 or 0, the
// child list); an item's sub-chunk holds its class name (string) and its own data.
//
// Threads: no lock: a tree is saved or loaded by one thread at a time, with the stream that thread uses.
#pragma once

#include <functional>
#include <string>

#include "framework/CustomTree.h"
#include "framework/Plugins.h"
#include "framework/TreeInt.h"
#include "persistence/ZirpStreamInt.h"

namespace ost {

// An object that writes itself into a chunked stream and reads itself from one.
class ITZirpStreamable : public IInterface {
  OST_INTERFACE(IInterface, "{18CAEA64-EC65-4E9A-A185-2E3D9ED984EC}")
  virtual bool SaveToZirpStream(IZirpStream& stream) = 0;
  virtual bool LoadFromZirpStream(IZirpStream& stream) = 0;
};

// A plug-in that is a tree item with a lazily created child list and writes itself into the chunked
// stream. Descendants override LoadFromZirpStream and SaveToZirpStream and keep their settings in a
// sub-chunk of their own.
//
// Its place in the tree (owner and child list) is the framework's TTreeItemLinks, with the ownership
// of the framework's tree items. Items put into an owning list are counted objects
// (CreateTreeItemPlugin makes them so).
class TCustomTreeItemPlugin : public Implements<TInterfacedPlugin, ISelf, ITZirpStreamable, ICloneable, ITreeItem> {
  OST_CLASS(TCustomTreeItemPlugin, TInterfacedPlugin)

 public:
  // Base: reads and writes nothing, answers True.
  bool LoadFromZirpStream(IZirpStream& stream) override;
  bool SaveToZirpStream(IZirpStream& stream) override;

  Ref<IInterface> GetOwner() override { return links_.Owner(); }
  void SetOwner(const Ref<IInterface>& owner) override { links_.SetOwner(owner); }
  Ref<ITreeItemList> GetChildren() override { return links_.GetChildren(*this); }
  void FreeChildren() override { links_.FreeChildren(); }
  Ref<ITreeItemList> GetChildList() override { return links_.GetChildList(); }
  TObject* GetSelf() override { return this; }
  bool HasChildren() override { return links_.HasChildren(); }

  // A new item of the own class carrying a copy of the item's own data (no children), counted like
  // this item.
  Ref<IInterface> Clone() override;

  TCustomTreeItemList* ChildList() const { return links_.ChildList(); }

  void BeforeDestruction() override;

 private:
  TTreeItemLinks links_;
};

// A new counted item of Cls through its virtual constructor; nullptr when Cls is no tree-item plug-in
// class (or abstract).
Ref<ITreeItem> CreateTreeItemPlugin(TClass cls);
// The same for the registered class of that name; nullptr for an unknown name.
Ref<ITreeItem> CreateTreeItemPluginByName(const std::string& className);

// Makes an empty item for a stored class name, or answers nullptr (the stored item is then skipped
// with its whole subtree). List is the list being filled.
using TCreateTreeItemFunc = std::function<Ref<ITreeItem>(const std::string& className, const Ref<ITreeItemList>& list)>;

// Source writes itself into a header-less chunked stream in memory and Dest reads itself from it.
// False when Source's writing failed (Dest untouched); else Dest's answer.
bool CopyTZirpStreamable(const Ref<ITZirpStreamable>& source, const Ref<ITZirpStreamable>& dest);

// Writes Items with all descendants. True only when every item, at any depth, wrote itself.
bool WriteStreamableTree(const Ref<ITreeItemList>& items, IZirpStream& stream);
// The first stored item of a tree that did not read whole: its place among the items read, in reading
// order (each item before its descendants, counted from 0), its stored class name, and whether
// no item was made for that class (else the item could not read all of its own data).
struct TTreeItemProblem {
  int Index = -1;  // -1: every item read
  std::string ClassName;
  bool UnknownClass = false;
};

// Appends the stored items to Items, each after it has read its data, with their children. An item
// whose class CreateItem does not know is skipped together with its stored child list, so the rest of
// the tree reads on; an item that cannot read all of its data stays. Problem, when given, receives the
// first such item, for a caller that refuses a tree that lost something. Damage raises (the chunked
// stream's errors; child lists nested deeper than kMaxPluginTreeDepth give EZirpError -6); otherwise
// True.
bool ReadStreamableTree(const Ref<ITreeItemList>& items, IZirpStream& stream, const TCreateTreeItemFunc& createItem,
                        TTreeItemProblem* problem = nullptr);

}  // namespace ost
