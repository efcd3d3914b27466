/*
 * Implements the base class of structure nodes and the structure tree. A node creates its settings
 * object when constructed and stores it in one sub-chunk. It finds its tree and project by
 * climbing owner links. The tree reads its root list through ReadStreamableTree, with
 * CreateStructureElement as the creator, and turns a problem the reader reports into a LoadProblem
 * text. Cloning copies a tree through its own stored form.
 */
#include "pages/PageTemplateStructure.h"

#include "framework/HasOwnerInt.h"
#include "platform/SysUtils.h"
#include "persistence/PluginStreaming.h"

namespace ost {
namespace {

// Settings objects read and write through the concrete TZirpStream. Any other IZirpStream gives
// nullptr here, and the caller answers False.
TZirpStream* AsZirpStreamObject(IZirpStream& stream) { return dynamic_cast<TZirpStream*>(&stream); }

}  // namespace

void TPageTemplateStructureElement::AfterConstruction() {
  TCustomTreeItemPlugin::AfterConstruction();
  // The settings class comes from the virtual GetPropertiesClass, so each node kind gets its own
  // settings type. If that class cannot be made, the base settings class stands in, so properties_
  // is never null afterwards, which Load and Save rely on.
  properties_ = CreateOwnedAs<TProperties>(GetPropertiesClass());
  if (!properties_) properties_ = MakeOwned<TPageTemplateStructureElementProperties>();
  SetRefCounted(true);
}

TClass TPageTemplateStructureElement::GetPropertiesClass() const {
  return TPageTemplateStructureElementProperties::StaticClass();
}

bool TPageTemplateStructureElement::LoadFromZirpStream(IZirpStream& stream) {
  TZirpStream* zirp = AsZirpStreamObject(stream);
  if (!zirp) return false;
  // The read scope opens the one settings sub-chunk that SaveToZirpStream writes with its matching
  // write scope.
  TReadSubChunkScope scope(stream);
  return properties_->LoadFromZirpStream(*zirp);
}

bool TPageTemplateStructureElement::SaveToZirpStream(IZirpStream& stream) {
  TZirpStream* zirp = AsZirpStreamObject(stream);
  if (!zirp) return false;
  TWriteSubChunkScope scope(stream);
  const bool saved = properties_->SaveToZirpStream(*zirp);
  // The sub-chunk is closed whether or not the settings answered True, and only then is the result
  // returned.
  scope.Close();
  return saved;
}

void TPageTemplateStructureElement::GetInstanceCaption(std::string& caption) {
  caption = PluginClass()->GetCaption();
}

TPageTemplateStructure* TPageTemplateStructureElement::GetStructure() {
  // Item -> its list -> (the parent item -> its list ->) ... -> the tree. The walk is bounded by the
  // tree's depth; a chain that loops (which a tree cannot build) would need a broken list.
  Ref<IInterface> owner = GetOwner();
  // Each step first checks whether the current owner is the structure itself and only then climbs.
  // An owner without IHasOwner ends the walk with nullptr.
  while (owner) {
    if (Ref<ISelf> self = QueryAs<ISelf>(owner.get()))
      if (auto* structure = dynamic_cast<TPageTemplateStructure*>(self->GetSelf())) return structure;
    Ref<IHasOwner> next = QueryAs<IHasOwner>(owner.get());
    if (!next) return nullptr;
    owner = next->GetOwner();
  }
  return nullptr;
}

TObject* TPageTemplateStructureElement::GetProjectObject() {
  TPageTemplateStructure* structure = GetStructure();
  if (!structure) return nullptr;
  // The structure's GetOwner prefers the uncounted owner, so this reaches the project without the
  // structure holding a counted reference to it.
  Ref<ISelf> self = QueryAs<ISelf>(structure->GetOwner().get());
  return self ? self->GetSelf() : nullptr;
}

Ref<IInterface> TPageTemplateStructure::GetOwner() {
  // The uncounted owner, when one is set, wins over any owner the base tree holds.
  return uncountedOwner_ ? Ref<IInterface>(uncountedOwner_) : TObjectTree::GetOwner();
}

bool TPageTemplateStructure::LoadFromZirpStream(IZirpStream& stream) {
  // Cleared first, so that a successful read leaves it empty.
  LoadProblem.clear();
  try {
    TReadSubChunkScope scope(stream);
    TTreeItemProblem problem;
    const bool read = ReadStreamableTree(
        GetItems(), stream,
        [](const std::string& className, const Ref<ITreeItemList>&) { return CreateStructureElement(className); },
        &problem);
    // A negative index means the reader reported no node problem. The read's own result is
    // returned then, and it may still be False.
    if (problem.Index < 0) return read;
    // Example: if the node at reading position 2 names an unregistered class "X", LoadProblem
    // becomes SStructureNodeNotRead filled with "2" and SUnknownStructureClass filled with "X".
    LoadProblem = Format(SStructureNodeNotRead,
                         {std::to_string(problem.Index),
                          Format(problem.UnknownClass ? SUnknownStructureClass : SStructureDataNotRead, {problem.ClassName})});
    return false;
  } catch (const Exception& e) {
    // A stream exception keeps the nodes read so far and reports the exception's text.
    LoadProblem = e.what();
    return false;
  }
}

bool TPageTemplateStructure::SaveToZirpStream(IZirpStream& stream) {
  try {
    TWriteSubChunkScope scope(stream);
    const bool saved = WriteStreamableTree(GetItems(), stream);
    scope.Close();
    return saved;
  } catch (const Exception&) {
    return false;
  }
}

Ref<ITreeItem> CreateStructureElement(const std::string& className) {
  // Only tree-item plug-ins: a stored name must not make objects of any other registered class.
  return CreateTreeItemPluginByName(className);
}

TOwned<TPageTemplateStructure> CloneStructure(TPageTemplateStructure& structure) {
  TOwned<TPageTemplateStructure> copy = CreateOwnedAs<TPageTemplateStructure>(structure.ClassType());
  // If the class cannot be made, nullptr is returned. Only what SaveToZirpStream writes reaches
  // the copy, and the copy's owner is not set.
  if (copy) CopyTZirpStreamable(Ref<ITZirpStreamable>(&structure), Ref<ITZirpStreamable>(copy.get()));
  return copy;
}

}  // namespace ost
