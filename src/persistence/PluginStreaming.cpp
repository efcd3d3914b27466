#include "persistence/PluginStreaming.h"

#include <stdexcept>

#include "persistence/StreamInt.h"
#include "persistence/ZirpStreamImp.h"
#include "platform/FailureReport.h"
#include "platform/Persistent.h"

namespace ost {

namespace {

constexpr const char* SInvalidGUID = "'%s' ist kein gültiger GUID-Wert";

TZirpStream* AsZirpStreamObject(IZirpStream& stream) { return dynamic_cast<TZirpStream*>(&stream); }

// Creates an object of the kind and lets it load itself; nullptr when the kind makes none. The
// loader's answer goes to *Loaded when asked for.
Ref<IInterface> CreateAndLoad(const Ref<IInterface>& kind, IZirpStream& stream, bool* loaded = nullptr) {
  Ref<IInterface> obj = InterfaceCast<ICreator>(kind)->CreateInstance();
  if (!obj) return nullptr;
  const bool result = InterfaceCast<IZirpStreamable>(obj)->LoadFromZirpStream(stream);
  if (loaded) *loaded = result;
  return obj;
}

// Appends the entries of From to To.
void AppendList(const Ref<IInterfaceList>& to, const Ref<IInterfaceList>& from) {
  if (!from) return;
  for (int i = 0; i < from->GetCount(); ++i) to->Add(from->Get(i));
}

}  // namespace

// ---- sub-chunk scopes

TReadSubChunkScope::TReadSubChunkScope(IZirpStream& stream) : stream_(stream) {
  if (TZirpStream* z = AsZirpStreamObject(stream)) depth_ = z->ReadSubChunkDepth();
  contentSize_ = stream.BeginReadSubChunk();
}

TReadSubChunkScope::~TReadSubChunkScope() {
  try {
    if (TZirpStream* z = AsZirpStreamObject(stream_)) {
      while (z->ReadSubChunkDepth() > depth_) z->EndReadSubChunk();
    } else {
      stream_.EndReadSubChunk();
    }
  } catch (...) {
    // Leaving a sub-chunk only seeks; a stream that cannot seek has failed the read already.
    ReportCaughtFailure("Ein Abschnitt konnte nicht verlassen werden");
  }
}

TWriteSubChunkScope::TWriteSubChunkScope(IZirpStream& stream, std::int32_t id) : stream_(stream) {
  if (TZirpStream* z = AsZirpStreamObject(stream)) depth_ = z->WriteSubChunkDepth();
  stream.BeginWriteSubChunk(id);
}

void TWriteSubChunkScope::Close() {
  if (!open_) return;
  open_ = false;
  if (TZirpStream* z = AsZirpStreamObject(stream_)) {
    while (z->WriteSubChunkDepth() > depth_) z->EndWriteSubChunk();
  } else {
    stream_.EndWriteSubChunk();
  }
}

TWriteSubChunkScope::~TWriteSubChunkScope() {
  try {
    Close();
  } catch (...) {
    // Only reached while an error is on its way out already, or when the caller chose not to Close.
    ReportCaughtFailure("Ein Abschnitt konnte nicht abgeschlossen werden");
  }
}

// ---- GUIDs and records

void WriteStreamGUID(IZirpStream& stream, const TGUID& guid) {
  static_assert(sizeof(TGUID) == 16);
  stream.WriteBuffer(&guid, 16);
}

void ReadStreamGUIDInto(IZirpStream& stream, TGUID& guid) { stream.ReadBuffer(&guid, 16); }

TGUID ReadStreamGUID(IZirpStream& stream) {
  TGUID guid;
  ReadStreamGUIDInto(stream, guid);
  return guid;
}

bool WritePluginObject(IZirpStream& stream, const Ref<IInterface>& obj) {
  TWriteSubChunkScope chunk(stream);
  WriteStreamGUID(stream, InterfaceCast<IInterfaceIdent>(obj)->GetGUID());
  const bool result = InterfaceCast<IZirpStreamable>(obj)->SaveToZirpStream(stream);
  chunk.Close();
  return result;
}

Ref<IInterfaceList> GetPluginSingletons(const TGUID& iid, HMODULE module) {
  const Ref<IPluginInterfaceFactory> factory = GetPluginFactory();
  Ref<IInterfaceList> list = factory->GetModuleSingletonList(iid, module);
  if (!list || list->GetCount() == 0) list = factory->GetSingletonList(iid);
  return list;
}

Ref<IInterface> FindPluginByIdent(const TGUID& guid, const Ref<IInterfaceList>& list) {
  if (!list) return nullptr;
  for (int i = 0; i < list->GetCount(); ++i) {
    Ref<IInterface> entry = list->Get(i);
    const Ref<IInterfaceIdent> ident = entry.As<IInterfaceIdent>();
    if (ident && ident->GetGUID() == guid) return entry;
  }
  return nullptr;
}

Ref<IInterface> ReadPluginObject(IZirpStream& stream) {
  TReadSubChunkScope chunk(stream);
  const TGUID guid = ReadStreamGUID(stream);
  Ref<IInterface> kind = FindPluginByIdent(guid, GetPluginSingletons(IInterfaceIdent::IID, HInstance()));
  if (!kind) kind = FindPluginByIdent(guid, GetPluginFactory()->GetSingletonList(IInterfaceIdent::IID));
  if (!kind) return nullptr;
  return CreateAndLoad(kind, stream);
}

bool WritePluginObjectWithGUIDString(IZirpStream& stream, const Ref<IInterface>& obj) {
  TWriteSubChunkScope chunk(stream);
  stream.WriteString(InterfaceCast<IInterfaceIdent>(obj)->GetGUID().ToString());
  const bool result = InterfaceCast<IZirpStreamable>(obj)->SaveToZirpStream(stream);
  chunk.Close();
  return result;
}

Ref<IInterface> ReadPluginObjectWithGUIDString(IZirpStream& stream, bool* loaded) {
  if (loaded) *loaded = false;
  TReadSubChunkScope chunk(stream);
  const std::string text = stream.ReadString();
  TGUID guid;
  try {
    guid = TGUID::Parse(text);
  } catch (const std::invalid_argument&) {
    throw EConvertError(Format(SInvalidGUID, {text}));
  }
  const Ref<IPluginInterfaceFactory> factory = GetPluginFactory();
  Ref<IInterfaceList> kinds = Make<TInterfaceList>();
  AppendList(kinds, factory->GetMergedOnDemandList(IInterfaceIdent::IID, HInstance()));
  AppendList(kinds, factory->GetMergedSingletonList(IInterfaceIdent::IID, HInstance()));
  const Ref<IInterface> kind = FindPluginByIdent(guid, kinds);
  if (!kind) return nullptr;
  return CreateAndLoad(kind, stream, loaded);
}

// ---- trees

namespace {

void ReadItemList(const Ref<ITreeItemList>& list, IZirpStream& stream, const TReadTreeEntryFunc& readItem,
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
      item = list && readItem ? readItem(stream, list) : nullptr;
    }
    // The item joins the list only after it has read its data.
    if (item) list->Add(item);
    if (!stream.ReadBoolean()) continue;
    if (item) {
      ReadItemList(item->GetChildren(), stream, readItem, depth + 1);
    } else {
      // The children of a skipped entry are read past as a whole, so the next entry is read where
      // it starts.
      TReadSubChunkScope skipped(stream);
    }
  }
}

}  // namespace

bool WriteTreeItemList(const Ref<ITreeItemList>& list, IZirpStream& stream, const TWriteTreeEntryFunc& writeItem) {
  TWriteSubChunkScope chunk(stream);
  const int count = list ? list->GetCount() : 0;
  stream.WriteInteger(count);
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const Ref<ITreeItem> item = list->GetItem(i);
    {
      TWriteSubChunkScope itemChunk(stream);
      ok = writeItem(item, stream) && ok;
      itemChunk.Close();
    }
    if (item && item->HasChildren()) {
      stream.WriteBoolean(true);
      ok = WriteTreeItemList(item->GetChildList(), stream, writeItem) && ok;
    } else {
      stream.WriteBoolean(false);
    }
  }
  chunk.Close();
  return ok;
}

void ReadTreeItemList(const Ref<ITreeItemList>& list, IZirpStream& stream, const TReadTreeEntryFunc& readItem) {
  ReadItemList(list, stream, readItem, 0);
}

bool WritePluginTree(const Ref<ITreeItemList>& list, IZirpStream& stream) {
  TWriteSubChunkScope chunk(stream);
  const bool result = WriteTreeItemList(list, stream, [](const Ref<ITreeItem>& item, IZirpStream& z) {
    return WritePluginObject(z, Ref<IInterface>(item));
  });
  chunk.Close();
  return result;
}

bool ReadPluginTree(const Ref<ITreeItemList>& list, IZirpStream& stream) {
  TReadSubChunkScope chunk(stream);
  // Entries of unknown kinds, and objects that are no tree items, are skipped with their subtrees.
  ReadTreeItemList(list, stream, [](IZirpStream& z, const Ref<ITreeItemList>&) {
    return ReadPluginObject(z).As<ITreeItem>();
  });
  return true;
}

// ---- copies

bool CopyStreamable(IZirpStreamable& source, IZirpStreamable& dest) {
  const Ref<IMemoryStream> memory = GetService<IMemoryStream>();
  const Ref<IZirpStream> stream = GetService<IZirpStream>();
  stream->OpenIStream(memory, zmNoHeader);
  if (!source.SaveToZirpStream(*stream)) return false;
  stream->Seek(0);
  return dest.LoadFromZirpStream(*stream);
}

bool CopyStreamable(const Ref<IZirpStreamable>& source, const Ref<IZirpStreamable>& dest) {
  if (!source || !dest) return false;
  return CopyStreamable(*source, *dest);
}

}  // namespace ost
