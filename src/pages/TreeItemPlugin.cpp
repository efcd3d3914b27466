#include "pages/TreeItemPlugin.h"

#include "framework/OwnerTools.h"
#include "persistence/PluginStreaming.h"
#include "persistence/StreamInt.h"

namespace ost {

namespace {

bool WriteItemList(const Ref<ITreeItemList>& list, IZirpStream& stream) {
  TWriteSubChunkScope chunk(stream);
  const int count = list ? list->GetCount() : 0;
  stream.WriteInteger(count);
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const Ref<ITreeItem> item = list->GetItem(i);
    {
      TWriteSubChunkScope itemChunk(stream);
      TObject* self = item ? item->GetSelf() : nullptr;
      stream.WriteString(self ? self->ClassName() : std::string());
      // An item that cannot write itself leaves its data empty and fails the save.
      const Ref<ITZirpStreamable> streamable = item.As<ITZirpStreamable>();
      ok = (streamable && streamable->SaveToZirpStream(stream)) && ok;
      itemChunk.Close();
    }
    if (item && item->HasChildren()) {
      stream.WriteByte(1);
      ok = WriteItemList(item->GetChildList(), stream) && ok;
    } else {
      stream.WriteByte(0);
    }
  }
  chunk.Close();
  return ok;
}

void ReadItemList(const Ref<ITreeItemList>& list, IZirpStream& stream, const TCreateTreeItemFunc& createItem,
                  int depth) {
  if (depth > kMaxPluginTreeDepth) throw EZirpError(zeBadFileFormat);
  TReadSubChunkScope chunk(stream);
  const std::int32_t count = stream.ReadInteger();
  // Each entry takes at least its own sub-chunk header, so a damaged count ends at the list's end
  // with the chunked stream's error instead of looping on.
  for (std::int32_t i = 0; i < count; ++i) {
    Ref<ITreeItem> item;
    {
      TReadSubChunkScope itemChunk(stream);
      const std::string className = stream.ReadString();
      item = createItem ? createItem(className, list) : nullptr;
      // The item joins the list only after it has read its data.
      if (const Ref<ITZirpStreamable> streamable = item.As<ITZirpStreamable>(); streamable && list) {
        streamable->LoadFromZirpStream(stream);
        list->Add(item);
      } else {
        item = nullptr;
      }
    }
    if (stream.ReadByte() != 1) continue;
    if (item) {
      ReadItemList(item->GetChildren(), stream, createItem, depth + 1);
    } else {
      // The children of a skipped item are read past as a whole, so the next item is read where
      // it starts.
      TReadSubChunkScope skipped(stream);
    }
  }
}

}  // namespace

// ---- TCustomTreeItemPlugin

bool TCustomTreeItemPlugin::LoadFromZirpStream(IZirpStream&) { return true; }
bool TCustomTreeItemPlugin::SaveToZirpStream(IZirpStream&) { return true; }

void TCustomTreeItemPlugin::SetOwner(const Ref<IInterface>& owner) {
  owner_ = owner;
  ownerList_ = dynamic_cast<TCustomTreeItemList*>(GetObjectOfInterface(owner_));
}

Ref<ITreeItemList> TCustomTreeItemPlugin::GetChildren() {
  if (!children_) {
    auto* list = New<TCustomTreeItemList>(true);
    if (ownerList_) {
      list->TOwnerList::SetOwnsObjects(ownerList_->TOwnerList::GetOwnsObjects());
      list->CopyHandlers(*ownerList_);
    }
    list->SetOwner(QueryAs<IInterface>(static_cast<ITreeItem*>(this)));
    children_ = list;
  }
  return Ref<ITreeItemList>(children_);
}

void TCustomTreeItemPlugin::FreeChildren() {
  if (!children_) return;
  children_->Free();  // raises and keeps the list while others still hold it
  children_ = nullptr;
}

Ref<ITreeItemList> TCustomTreeItemPlugin::GetChildList() { return Ref<ITreeItemList>(children_); }

bool TCustomTreeItemPlugin::HasChildren() { return children_ && children_->TOwnerList::GetCount() > 0; }

Ref<IInterface> TCustomTreeItemPlugin::Clone() {
  auto* copy = dynamic_cast<TCustomTreeItemPlugin*>(ClassType()->Create());
  if (!copy) return nullptr;
  // A new plug-in starts owner-managed, so the references taken while it is filled free nothing.
  CopyTZirpStreamable(Ref<ITZirpStreamable>(this), Ref<ITZirpStreamable>(copy));
  Ref<IInterface> result = QueryAs<IInterface>(static_cast<ITreeItem*>(copy));
  copy->SetRefCounted(RefCounted());
  return result;
}

void TCustomTreeItemPlugin::BeforeDestruction() {
  TInterfacedPlugin::BeforeDestruction();
  FreeChildren();
}

// ---- creating items

Ref<ITreeItem> CreateTreeItemPlugin(TClass cls) {
  if (!cls || !cls->InheritsFrom(TCustomTreeItemPlugin::StaticClass())) return nullptr;
  auto* item = dynamic_cast<TCustomTreeItemPlugin*>(cls->Create());
  if (!item) return nullptr;
  Ref<ITreeItem> result(item);
  item->SetRefCounted(true);
  return result;
}

Ref<ITreeItem> CreateTreeItemPluginByName(const std::string& className) {
  return className.empty() ? nullptr : CreateTreeItemPlugin(GetClass(className));
}

// ---- streaming

bool CopyTZirpStreamable(const Ref<ITZirpStreamable>& source, const Ref<ITZirpStreamable>& dest) {
  if (!source || !dest) return false;
  const Ref<IMemoryStream> memory = GetService<IMemoryStream>();
  const Ref<IZirpStream> stream = GetService<IZirpStream>();
  stream->OpenIStream(memory, zmNoHeader);
  if (!source->SaveToZirpStream(*stream)) return false;
  stream->Seek(0);
  return dest->LoadFromZirpStream(*stream);
}

bool WriteStreamableTree(const Ref<ITreeItemList>& items, IZirpStream& stream) {
  TWriteSubChunkScope chunk(stream);
  const bool result = WriteItemList(items, stream);
  chunk.Close();
  return result;
}

bool ReadStreamableTree(const Ref<ITreeItemList>& items, IZirpStream& stream, const TCreateTreeItemFunc& createItem) {
  TReadSubChunkScope chunk(stream);
  ReadItemList(items, stream, createItem, 0);
  return true;
}

}  // namespace ost
