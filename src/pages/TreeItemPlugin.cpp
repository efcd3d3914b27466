/*
 * Gives the tree-item plug-in base its do-nothing streaming, a clone made by streaming the item's
 * own data into a new item of its class, and cleanup of its child list. It also makes counted
 * items from a class or class name, and writes and reads whole item lists. Clone relies on
 * CopyTZirpStreamable, which saves into a header-less memory stream, rewinds it and loads the copy
 * from it. The tree routines pass the list walk a callback per item and wrap the whole list in one
 * sub-chunk.
 */
#include "pages/TreeItemPlugin.h"

#include "framework/OwnerTools.h"
#include "persistence/PluginStreaming.h"
#include "persistence/StreamInt.h"

namespace ost {

// ---- TCustomTreeItemPlugin

bool TCustomTreeItemPlugin::LoadFromZirpStream(IZirpStream&) { return true; }
bool TCustomTreeItemPlugin::SaveToZirpStream(IZirpStream&) { return true; }

Ref<IInterface> TCustomTreeItemPlugin::Clone() {
  // A new plug-in starts owner-managed, so the references taken while it is filled free nothing; the
  // handle frees it when the copy raises.
  TOwned<TCustomTreeItemPlugin> copy = CreateOwnedAs<TCustomTreeItemPlugin>(ClassType());
  // A null handle answers nullptr instead of an empty copy.
  if (!copy) return nullptr;
  // Only what SaveToZirpStream writes reaches the copy; the child list is not part of it.
  CopyTZirpStreamable(Ref<ITZirpStreamable>(this), Ref<ITZirpStreamable>(copy.get()));
  Ref<IInterface> result = QueryAs<IInterface>(static_cast<ITreeItem*>(copy.get()));
  // The result is taken while the handle still holds the copy, so the copy is alive when its first
  // interface reference is made.
  if (RefCounted())
    copy.reset();  // counted like this item: the answer is its only reference
  else
    copy.detach();  // owner-managed like this item: the caller frees it
  return result;
}

void TCustomTreeItemPlugin::BeforeDestruction() {
  TInterfacedPlugin::BeforeDestruction();
  // Frees the child list kept in the links, so children do not outlive their owner.
  links_.FreeChildren();
}

// ---- creating items

Ref<ITreeItem> CreateTreeItemPlugin(TClass cls) {
  // Any class not derived from the tree-item plug-in base, or no class at all, gives nullptr.
  if (!cls || !cls->InheritsFrom(TCustomTreeItemPlugin::StaticClass())) return nullptr;
  auto* item = dynamic_cast<TCustomTreeItemPlugin*>(cls->Create());
  if (!item) return nullptr;
  Ref<ITreeItem> result(item);
  // Counted from here on, so the answered reference is the one that frees it, as owning lists
  // expect.
  item->SetRefCounted(true);
  return result;
}

Ref<ITreeItem> CreateTreeItemPluginByName(const std::string& className) {
  // An empty name answers nullptr without a class lookup.
  return className.empty() ? nullptr : CreateTreeItemPlugin(GetClass(className));
}

// ---- streaming

bool CopyTZirpStreamable(const Ref<ITZirpStreamable>& source, const Ref<ITZirpStreamable>& dest) {
  // A null side copies nothing and answers False.
  if (!source || !dest) return false;
  const Ref<IMemoryStream> memory = GetService<IMemoryStream>();
  const Ref<IZirpStream> stream = GetService<IZirpStream>();
  stream->OpenIStream(memory, zmNoHeader);
  if (!source->SaveToZirpStream(*stream)) return false;
  // The save left the position after its data; rewinding lets Dest read from the start.
  stream->Seek(0);
  return dest->LoadFromZirpStream(*stream);
}

bool WriteStreamableTree(const Ref<ITreeItemList>& items, IZirpStream& stream) {
  TWriteSubChunkScope chunk(stream);
  const bool result = WriteTreeItemList(items, stream, [](const Ref<ITreeItem>& item, IZirpStream& z) {
    TObject* self = item ? item->GetSelf() : nullptr;
    // Every item writes a class name, empty when it has no object, so the reader always finds a
    // string first.
    z.WriteString(self ? self->ClassName() : std::string());
    // An item that cannot write itself leaves its data empty and fails the save.
    const Ref<ITZirpStreamable> streamable = item.As<ITZirpStreamable>();
    return streamable && streamable->SaveToZirpStream(z);
  });
  chunk.Close();
  return result;
}

bool ReadStreamableTree(const Ref<ITreeItemList>& items, IZirpStream& stream, const TCreateTreeItemFunc& createItem,
                        TTreeItemProblem* problem) {
  TReadSubChunkScope chunk(stream);
  // Counts items in reading order across all depths, since the callback runs once per stored item,
  // parents before their children.
  int index = 0;
  auto note = [&](const std::string& className, bool unknown) {
    // Only the first problem is kept: once Index is 0 or more, later notes change nothing.
    if (!problem || problem->Index >= 0) return;
    problem->Index = index;
    problem->ClassName = className;
    problem->UnknownClass = unknown;
  };
  ReadTreeItemList(items, stream, [&](IZirpStream& z, const Ref<ITreeItemList>& list) -> Ref<ITreeItem> {
    const std::string className = z.ReadString();
    Ref<ITreeItem> item = createItem ? createItem(className, list) : nullptr;
    const Ref<ITZirpStreamable> streamable = item.As<ITZirpStreamable>();
    // Returning nullptr makes the list walk skip this item's stored data and child list.
    if (!streamable) {
      note(className, true);
      ++index;
      return nullptr;
    }
    // An item that reads only part of its data stays in the list but is noted.
    if (!streamable->LoadFromZirpStream(z)) note(className, false);
    ++index;
    return item;
  });
  return true;
}

}  // namespace ost
