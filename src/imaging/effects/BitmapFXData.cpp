/*
 * Holds the bitmap-effect settings of a document and names the preset files they use. The editor
 * property owns two effect trees and streams them as sub-chunks after its base property data.
 * TBitmapFXData creates that property, links it back to itself and makes it the owner of both
 * trees; the destructor undoes both links. TPresetDescriptor locates a preset by root folder and
 * kind folder, maps a folder path back to a root and kind, and streams these fields.
 */
#include "imaging/effects/BitmapFXData.h"

#include "framework/FileTools.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/OwnerTools.h"
#include "platform/StringUtils.h"

namespace ost {
namespace {

// ToString and GetFolder index these arrays directly by the kind and root numbers, so their order
// must follow those enumerations.
const char* const kKindFolders[] = {"", kMasksFolder, kEffectsFolder, kFramesFolder, kImagesFolder};
const char* const kRootSuffixes[] = {".local", ".shipped", ".user", ".global"};
const char* const kKindSuffixes[] = {".x", ".mask", ".effect", ".frame", ".image"};

std::string WithDelimiter(const std::string& path) {
  // An empty path becomes "/", and a path already ending in '/' is kept as it is.
  return !path.empty() && path.back() == '/' ? path : path + "/";
}

std::string FolderPart(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  // The folder part keeps its trailing '/'; a bare name has an empty folder.
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string NamePart(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

}  // namespace

// --- TBitmapFXBaseEditorProperty ---

TBitmapFXBaseEditorProperty::TBitmapFXBaseEditorProperty()
    : effectTree_(GetService<IBitmapFXTree>()), outputEffectTree_(GetService<IBitmapFXTree>()) {}

bool TBitmapFXBaseEditorProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  try {
    if (!TProperty::SaveData(stream, header)) return false;
    bool result = true;
    for (const Ref<IBitmapFXTree>& tree : {effectTree_, outputEffectTree_}) {
      TWriteSubChunkScope scope(stream);
      // The save runs before the && so the second tree is still written after the first fails; the
      // result is false if either fails.
      result = InterfaceCast<IZirpStreamable>(tree)->SaveToZirpStream(stream) && result;
      scope.Close();
    }
    return result;
  } catch (const Exception&) {
    return false;
  }
}

bool TBitmapFXBaseEditorProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  // Both trees are cleared first, so a failed load leaves them empty or partly loaded rather than
  // holding old content.
  for (const Ref<IBitmapFXTree>& tree : {effectTree_, outputEffectTree_}) tree->Clear();
  try {
    if (!TProperty::LoadData(stream, header)) return false;
    for (const Ref<IBitmapFXTree>& tree : {effectTree_, outputEffectTree_}) {
      TReadSubChunkScope scope(stream);
      // The first tree that fails stops the load; the second one is then left unread.
      if (!InterfaceCast<IZirpStreamable>(tree)->LoadFromZirpStream(stream)) return false;
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

Ref<IInterface> TBitmapFXBaseEditorProperty::GetOwner() {
  // Null until SetData has linked the property to its data.
  return data_ ? Ref<IInterface>(data_->Controller()) : nullptr;
}

Ref<IInterfaceList> TBitmapFXBaseEditorProperty::GetTreeList() {
  Ref<IInterfaceList> list = Make<TInterfaceList>();
  list->Add(Ref<IInterface>(effectTree_));
  list->Add(Ref<IInterface>(outputEffectTree_));
  return list;
}

// --- TBitmapFXData ---

TBitmapFXData::TBitmapFXData(IInterface* controller) : Implements(controller) {
  // The property is linked back to this data, and each tree gets the property's editor interface
  // as owner.
  TBitmapFXBaseEditorProperty* property = New<TBitmapFXBaseEditorProperty>();
  property_ = Ref<IProperty>(static_cast<IBitmapFXEditorProperty*>(property));
  property->SetData(this);
  const Ref<IInterface> owner(static_cast<IBitmapFXEditorProperty*>(property));
  for (const Ref<IBitmapFXTree>& tree : {property->GetEffectTree(), property->GetOutputEffectTree()})
    TrySetOwner(Ref<IInterface>(tree), owner);
}

TBitmapFXData::~TBitmapFXData() {
  const Ref<IBitmapFXEditorProperty> editor = property_.As<IBitmapFXEditorProperty>();
  // A property without the editor interface is left untouched.
  if (!editor) return;
  for (const Ref<IBitmapFXTree>& tree : {editor->GetEffectTree(), editor->GetOutputEffectTree()})
    TrySetOwner(Ref<IInterface>(tree), nullptr);
  // Clearing the link keeps the property from pointing at data being destroyed.
  if (const Ref<IBitmapFXDataLink> link = property_.As<IBitmapFXDataLink>()) link->SetData(nullptr);
}

// --- TPresetDescriptor ---

TPresetDescriptor::TPresetDescriptor() : folders_(GetBitmapFXFolders()) {}

std::string TPresetDescriptor::GetFolder() const {
  // "/" marks "no known folder": a local root, no kind, or stored numbers out of range.
  if (Kind == pkNone || Root == prLocal || Kind > pkImage || Root > prGlobal) return "/";
  // prApp and prUser choose their folders, and any other remaining root uses the global folder.
  const std::string& root = Root == prApp ? folders_.App : Root == prUser ? folders_.User : folders_.Global;
  return WithDelimiter(AppendPathDelimiter(root) + kKindFolders[Kind]);
}

std::string TPresetDescriptor::GetFullFileName() const {
  const std::string folder = GetFolder();
  // Example: with the mask folder of the user root, the result is that folder followed by
  // FileName.
  if (folder != "/") return folder + FileName;
  // A resource outside the effect folders lies beside the document: its name is relative to the
  // document's folder (its stored sub-folder, if any, and the file name), not a name at the root.
  const std::string path = Root == prLocal && !Path.empty() ? WithDelimiter(Path) : std::string();
  return path + FileName;
}

std::string TPresetDescriptor::GetFileName() const { return NamePart(GetFullFileName()); }

void TPresetDescriptor::SetFullFileName(const std::string& fileName) {
  FileName = NamePart(fileName);
  SetFolder(FolderPart(fileName));
}

void TPresetDescriptor::SetFileNameInFolder(const std::string& name) {
  // Renames the file in its current folder; SetFullFileName then derives kind and root again from
  // that folder.
  SetFullFileName(FolderPart(GetFullFileName()) + name);
}

void TPresetDescriptor::SetFolder(const std::string& folder) {
  Kind = pkNone;
  Root = prLocal;
  const std::string wanted = WithDelimiter(folder);
  // Kinds are tried in the order mask, effect, image, frame, and for each kind the roots Global,
  // App, User. The first match wins, and no match leaves a local root with no kind.
  const std::uint8_t kinds[] = {pkMask, pkEffect, pkImage, pkFrame};
  const std::pair<const std::string*, std::uint8_t> roots[] = {
      {&folders_.Global, prGlobal}, {&folders_.App, prApp}, {&folders_.User, prUser}};
  for (std::uint8_t kind : kinds) {
    for (const auto& [root, rootNumber] : roots) {
      // A folder the service does not have matches nothing (not a relative "Masks/").
      if (root->empty()) continue;
      // Matched with SameText against each known root joined with the kind's folder, both ending
      // in '/'.
      if (SameText(wanted, WithDelimiter(AppendPathDelimiter(*root) + kKindFolders[kind]))) {
        Kind = kind;
        Root = rootNumber;
        return;
      }
    }
  }
}

std::string TPresetDescriptor::ToString() const {
  // Stored numbers out of range name no known root or kind.
  const char* rootSuffix = kRootSuffixes[Root <= prGlobal ? Root : prLocal];
  const char* kindSuffix = kKindSuffixes[Kind <= pkImage ? Kind : pkNone];
  // Only a local root puts Path in front; the root and kind suffixes always follow the file name.
  return (Root == prLocal ? WithDelimiter(Path) : std::string()) + FileName + rootSuffix + kindSuffix;
}

bool TPresetDescriptor::SaveToZirpStream(IZirpStream& stream) {
  TWriteSubChunkScope scope(stream);
  stream.WriteString(FileName);
  stream.WriteByte(Kind);
  stream.WriteByte(Root);
  // The order is FileName, Kind, Root, then Path for a local root only; LoadFromZirpStream reads
  // the same order.
  if (Root == prLocal) stream.WriteString(Path);
  scope.Close();
  return true;
}

bool TPresetDescriptor::LoadFromZirpStream(IZirpStream& stream) {
  TReadSubChunkScope scope(stream);
  FileName = stream.ReadString();
  Kind = stream.ReadByte();
  Root = stream.ReadByte();
  // Root must be read before this test, since it alone decides whether a Path follows.
  if (Root == prLocal) Path = stream.ReadString();
  return true;
}

}  // namespace ost
