// Tree items that are plug-in objects stored by class name, and the routines that store a whole list
// of them, with all descendants, in nested sub-chunks of the chunked stream.
//
// Stored list: a sub-chunk for the tree holding the top-level item list; an item list is a sub-chunk
// holding Count (32-bit), then per item a sub-chunk with the item's class name (string) and the item's
// own data, HasChildren (one byte, 1 or 0) and, when 1, the child list stored the same way.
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
// Ownership as with the framework's tree items: a list holds one reference per item, the item one
// to its owner list, and a child list one to its item, so an item with children stays alive until
// its children are freed (an owning list does that when the item leaves it). Items put into an
// owning list are counted objects (CreateTreeItemPlugin makes them so).
class TCustomTreeItemPlugin : public Implements<TInterfacedPlugin, ISelf, ITZirpStreamable, ICloneable, ITreeItem> {
  OST_CLASS(TCustomTreeItemPlugin, TInterfacedPlugin)

 public:
  // Base: reads and writes nothing, answers True.
  bool LoadFromZirpStream(IZirpStream& stream) override;
  bool SaveToZirpStream(IZirpStream& stream) override;

  Ref<IInterface> GetOwner() override { return owner_; }
  void SetOwner(const Ref<IInterface>& owner) override;
  // Created on the first request with the holding list's OwnsObjects (True outside such a list) and
  // its five change handlers, so that changes among the children reach the same tree.
  Ref<ITreeItemList> GetChildren() override;
  // Frees the child list and all children; raises while someone else still holds the list.
  void FreeChildren() override;
  Ref<ITreeItemList> GetChildList() override;
  TObject* GetSelf() override { return this; }
  bool HasChildren() override;

  // A new item of the own class carrying a copy of the item's own data (no children), counted like
  // this item.
  Ref<IInterface> Clone() override;

  TCustomTreeItemList* ChildList() const { return children_; }

  void BeforeDestruction() override;

 private:
  Ref<IInterface> owner_;
  TCustomTreeItemList* ownerList_ = nullptr;
  TCustomTreeItemList* children_ = nullptr;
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
// Appends the stored items to Items, each after it has read its data, with their children. An item
// whose class CreateItem does not know (or that cannot read itself) is skipped together with its stored
// child list, so the rest of the tree reads on. Damage raises (the chunked stream's errors; child
// lists nested deeper than kMaxPluginTreeDepth give EZirpError -6); otherwise True.
bool ReadStreamableTree(const Ref<ITreeItemList>& items, IZirpStream& stream, const TCreateTreeItemFunc& createItem);

}  // namespace ost
