/*
 * Implements the shared effect behaviour, the effect settings, effect creation and the effect tree
 * with its file. Each effect streams itself as one sub-chunk wrapping its settings object's stream
 * form, and that form adds a sub-chunk of its own after the inherited property data. The tree
 * writes a whole chunked stream whose chunk 256 holds the plug-in tree. Inside another stream the
 * tree is nested as a sub-stream holding such a complete file. ForEachItem walks the items depth
 * first to gather used files, replace file names and make names movable before an export.
 */
#include "imaging/effects/BitmapFXImp.h"

#include <filesystem>

#include "framework/FileTools.h"
#include "framework/MeasurementUnits.h"
#include "framework/OwnerTools.h"
#include "framework/StringListImp.h"
#include "imaging/effects/BitmapFXTools.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamInt.h"
#include "platform/Streams.h"

namespace ost {
namespace {

Ref<IStringList> NewStringList() { return Ref<IStringList>(Make<TInterfacedStringList>()); }

Ref<IZirpStream> NewZirpStream() { return GetService<IZirpStream>(); }

void ReportError(const Ref<IErrorCounter>& errorCounter, const Exception& e) {
  // Without a counter the message is dropped; the caller still gets False.
  if (errorCounter) errorCounter->AddError(e.Message(), -1, etCriticalError);
}

// Every item of the list and its children, depth first.
template <class Fn>
void ForEachItem(const Ref<ITreeItemList>& list, const Fn& fn) {
  // A null child list ends the recursion at that level.
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const Ref<ITreeItem> item = list->GetItem(i);
    // A null item is skipped together with the subtree it would have had.
    if (!item) continue;
    fn(Ref<IInterface>(item));
    ForEachItem(item->GetChildList(), fn);
  }
}

}  // namespace

// --- TBitmapFXProperty ---

float TBitmapFXProperty::ToPixels(float value) const {
  return static_cast<float>(UnitToPixels(Unit, Resolution, value));
}

bool TBitmapFXProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  // This sub-chunk follows the inherited property data, so loading must read the same fields in
  // the same order.
  TWriteSubChunkScope scope(stream);
  stream.WriteByte(Unit);
  stream.WriteBoolean(Enabled);
  scope.Close();
  return true;
}

bool TBitmapFXProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  // Unit and Enabled are read in the order SaveData wrote them.
  TReadSubChunkScope scope(stream);
  Unit = stream.ReadByte();
  Enabled = stream.ReadBoolean();
  return true;
}

// --- TBitmapFX ---

TBitmapFX::~TBitmapFX() = default;

void TBitmapFX::AfterConstruction() {
  // If the class named by GetPropertyClass cannot be made as a TBitmapFXProperty, the base
  // settings are used, so property_ is set before the inherited AfterConstruction runs.
  property_ = CreateOwnedAs<TBitmapFXProperty>(GetPropertyClass());
  if (!property_) property_ = MakeOwned<TBitmapFXProperty>();
  Inherited::AfterConstruction();
}

TClass TBitmapFX::GetPropertyClass() const { return TBitmapFXProperty::StaticClass(); }

Ref<IStringList> TBitmapFX::GetUsedFiles() {
  // An effect with file references of its own answers with its own names and ignores its settings
  // object.
  if (const Ref<IFileReferences> refs = QueryAs<IFileReferences>(this)) return refs->GetFileNames();
  return property_->GetUsedFiles();
}

void TBitmapFX::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  // An effect with file references of its own overrides this operation with its file-reference
  // one (both faces share the signature), so only the others arrive here.
  property_->ReplaceFileName(oldName, newName);
}

bool TBitmapFX::SaveToZirpStream(IZirpStream& stream) {
  try {
    TWriteSubChunkScope scope(stream);
    // The sub-chunk is closed even when the settings report failure; only an exception turns into
    // False here.
    const bool result = property_->SaveToZirpStream(stream);
    scope.Close();
    return result;
  } catch (const Exception&) {
    return false;
  }
}

bool TBitmapFX::LoadFromZirpStream(IZirpStream& stream) {
  try {
    TReadSubChunkScope scope(stream);
    // Any exception while reading, including a damaged sub-chunk, becomes False.
    return property_->LoadFromZirpStream(stream);
  } catch (const Exception&) {
    return false;
  }
}

Ref<IInterface> TBitmapFX::Clone() {
  // Create makes an object of this object's runtime class; a class that is not a TBitmapFX gives
  // null.
  auto* copy = dynamic_cast<TBitmapFX*>(ClassType()->Create());
  if (!copy) return nullptr;
  // The copy is held by a reference before streaming, so an exception during the copy releases it.
  Ref<IInterface> result(static_cast<IBitmapFXRender*>(copy));
  CopyStreamable(QueryAs<IZirpStreamable>(this), QueryAs<IZirpStreamable>(copy));
  // Resolution is not part of the stream form, so it is copied separately.
  copy->SetResolution(GetResolution());
  return result;
}

Ref<IProperty> TBitmapFX::GetProperty() { return Ref<IProperty>(property_.get()); }

std::string TBitmapFX::GetDocumentFileName() {
  Ref<IDocumentFileName> document;
  // The owner chain is searched upwards for the first owner that answers IDocumentFileName.
  if (!FindOwnerSupporting(QueryAs<IHasOwner>(this), document)) return "";
  return document->GetFileName();
}

std::string TBitmapFX::GetDocumentFolder() {
  const std::string name = GetDocumentFileName();
  // Only '/' counts as a delimiter: "/docs/show.x" gives "/docs/", while "show.x" or '' gives ''.
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

bool TBitmapFX::FindEffectFile(const std::string& fileName, const std::string& kindFolder, std::string& found) {
  return FindEffectFileIn(fileName, kindFolder, GetDocumentFolder(), GetBitmapFXFolders(), found);
}

bool TBitmapFX::FindEffectFileOrEmpty(const std::string& fileName, const std::string& kindFolder,
                                      std::string& found) {
  if (FindEffectFile(fileName, kindFolder, found)) return true;
  found.clear();
  return false;
}

// --- TBitmapFXCreator ---

Ref<IInterface> TBitmapFXCreator::CreateInstance() {
  // A missing class, or a created object that is not a TBitmapFX, gives null.
  auto* effect = dynamic_cast<TBitmapFX*>(effectClass_ ? effectClass_->Create() : nullptr);
  if (!effect) return nullptr;
  return Ref<IInterface>(static_cast<IBitmapFXRender*>(effect));
}

// --- TBitmapFXTreeProperty ---

bool TBitmapFXTreeProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteString(TreeName);
  scope.Close();
  return true;
}

bool TBitmapFXTreeProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  // Version 1 files hold the name as a wide string; version 2 and later hold a plain string.
  TreeName = header.Version < 2 ? stream.ReadWideString() : stream.ReadString();
  return true;
}

// --- TBitmapFXTree ---

TBitmapFXTree::TBitmapFXTree() : property_(New<TBitmapFXTreeProperty>()) {}

TBitmapFXTree::~TBitmapFXTree() = default;

void TBitmapFXTree::Clear() {
  TInterfacedTree::Clear();
  // TreeName is not in the file form, so it is emptied here and loading does not restore it.
  property_->TreeName.clear();
}

Ref<IInterface> TBitmapFXTree::CloneTree() {
  auto* copy = dynamic_cast<TBitmapFXTree*>(ClassType()->Create());
  if (!copy) return nullptr;
  Ref<IInterface> result(static_cast<IBitmapFXTree*>(copy));
  CopyStreamable(QueryAs<IZirpStreamable>(this), QueryAs<IZirpStreamable>(copy));
  return result;
}

bool TBitmapFXTree::LoadFromIStream(const Ref<IStream>& stream, const Ref<IErrorCounter>& errorCounter) {
  // The tree is emptied before anything is read, so every failure leaves it empty or partly
  // loaded.
  Clear();
  try {
    const Ref<IZirpStream> zirp = NewZirpStream();
    zirp->OpenIStream(stream, zmRead);
    // A stream of another format type gives False without a report.
    if (zirp->GetFormatType() != kBitmapFXFormatType) return false;
    TZirpChunkHeader header;
    zirp->BeginReadChunk(header);
    bool result = false;
    // A chunk with another ID still has its end read, and the result stays False.
    if (header.ID == kBitmapFXTreeChunkID) result = ReadPluginTree(GetItems(), *zirp);
    zirp->EndReadChunk();
    return result;
  } catch (const Exception& e) {
    ReportError(errorCounter, e);
    return false;
  }
}

bool TBitmapFXTree::SaveToIStream(const Ref<IStream>& stream, const Ref<IErrorCounter>& errorCounter) {
  try {
    const Ref<IZirpStream> zirp = NewZirpStream();
    zirp->OpenIStream(stream, zmCreate);
    zirp->SetFormatType(kBitmapFXFormatType);
    zirp->SetFormatVersion(kBitmapFXFormatVersion);
    zirp->BeginWriteChunk(kBitmapFXTreeChunkID);
    const bool result = WritePluginTree(GetItems(), *zirp);
    zirp->EndWriteChunk();
    return result;
  } catch (const Exception& e) {
    ReportError(errorCounter, e);
    return false;
  }
}

bool TBitmapFXTree::LoadFromFile(const std::string& fileName, const Ref<IErrorCounter>& errorCounter) {
  Ref<IStream> stream;
  try {
    // The file is opened for reading with sharing allowed, and the wrapper takes ownership of the
    // file stream.
    stream = Ref<IStream>(Make<TTStreamWrapper>(new TFileStream(fileName, fmOpenRead | fmShareDenyNone), true));
  } catch (const Exception& e) {
    // A file that cannot be opened empties the tree as well, as a failed read would.
    Clear();
    ReportError(errorCounter, e);
    return false;
  }
  return LoadFromIStream(stream, errorCounter);
}

bool TBitmapFXTree::SaveToFile(const std::string& fileName, const Ref<IErrorCounter>& errorCounter) {
  TOwned<TSafeFileStream> file;
  try {
    file.reset(New<TSafeFileStream>(fileName, false));
  } catch (const Exception& e) {
    ReportError(errorCounter, e);
    return false;
  }
  bool result;
  {
    // The wrapper does not own the file, and the block releases it before Abandon or Commit
    // touches the file.
    const Ref<IStream> stream(Make<TTStreamWrapper>(file.get(), false));
    result = SaveToIStream(stream, errorCounter);
  }
  if (!result) {
    // A failed write leaves the existing target untouched.
    file->Abandon();
    return false;
  }
  try {
    return file->Commit();
  } catch (const Exception& e) {
    ReportError(errorCounter, e);
    return false;
  }
}

bool TBitmapFXTree::SaveToFileRelative(const std::string& fileName, const Ref<IErrorCounter>& errorCounter) {
  // The folder of the target file is the base for the relative names.
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  const TBitmapFXFolders folders = GetBitmapFXFolders();
  ForEachItem(GetItems(), [&](const Ref<IInterface>& item) {
    const Ref<IFileReferences> refs = item.As<IFileReferences>();
    if (!refs) return;
    const Ref<IStringList> names = refs->GetStoredFileNames();
    for (int i = 0; names && i < names->GetCount(); ++i) {
      const std::string name = names->Get(i);
      // Names of files that do not exist are left as they are.
      if (!IsExistingFile(name)) continue;
      TBitmapFXResourceInfoV1 info;
      info.Size = kBitmapFXResourceInfoV1Size;
      ParseBitmapFXResourceInfo(name, info, folders);
      // Root 0 names go through EffectFolderRelativeName; any other root becomes relative to the
      // target's folder, e.g. "/a/b/x.png" with target "/a/t.BitmapFX" gives "b/x.png".
      const std::string movable = info.Root == 0
                                      ? EffectFolderRelativeName(name, info)
                                      : std::filesystem::path(name).lexically_relative(folder).generic_string();
      // The names are changed in the tree itself, so the tree keeps the movable names after
      // saving.
      refs->ReplaceFileName(name, movable);
    }
  });
  return SaveToFile(fileName, errorCounter);
}

Ref<IStringList> TBitmapFXTree::GetExtensions() {
  Ref<IStringList> list = NewStringList();
  list->Add(kBitmapFXExtension);
  return list;
}

Ref<IStringList> TBitmapFXTree::GetUsedFiles() {
  Ref<IStringList> list = NewStringList();
  ForEachItem(GetItems(), [&](const Ref<IInterface>& item) {
    if (const Ref<IUsedFiles> used = item.As<IUsedFiles>()) list->AddStrings(used->GetUsedFiles());
  });
  return list;
}

void TBitmapFXTree::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  ForEachItem(GetItems(), [&](const Ref<IInterface>& item) {
    if (const Ref<IUsedFiles> used = item.As<IUsedFiles>()) used->ReplaceFileName(oldName, newName);
  });
}

bool TBitmapFXTree::SaveToZirpStream(IZirpStream& stream) {
  const Ref<IZirpStream> sub = stream.OpenSubStream(zsWithoutHeader, true);
  if (!sub) return false;
  // The nested tree goes through SaveToIStream with no error counter, so errors show only as
  // False.
  const bool result = SaveToIStream(sub->GetIStream(), nullptr);
  // The sub-stream is closed whatever the save result.
  stream.CloseSubStream(Ref<IInterface>(sub));
  return result;
}

bool TBitmapFXTree::LoadFromZirpStream(IZirpStream& stream) {
  const Ref<IZirpStream> sub = stream.OpenSubStream(zsReadWithHeader, false);
  if (!sub) {
    // A missing sub-stream empties the tree, just as a failed read would.
    Clear();
    return false;
  }
  const Ref<IStream> window = sub->GetIStream();
  // The window is rewound so that the nested file is read from its start.
  window->SetPosition(0);
  const bool result = LoadFromIStream(window, nullptr);
  stream.CloseSubStream(Ref<IInterface>(sub));
  return result;
}

// --- TBitmapFXTreeCreator ---

Ref<IInterface> TBitmapFXTreeCreator::CreateInstance() {
  return Ref<IInterface>(static_cast<IBitmapFXTree*>(New<TBitmapFXTree>()));
}

}  // namespace ost
