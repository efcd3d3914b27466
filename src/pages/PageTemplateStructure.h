// The page structure of a project: a tree of nodes (pages, events, jumps, jump marks, loops; the node
// kinds are in PageTemplateStructureElements.h) that the project renderer walks to lay the page
// templates out over the picture list. This module holds the node base class and the tree, and how
// both are stored.
//
// Stored form of the tree (the content of the project's structure chunk): one sub-chunk holding the
// tree as TreeItemPlugin.h stores it (tree sub-chunk, item list: count, per item a sub-chunk with
// the class name and the node's data, HasChildren, child list). A node's data is one sub-chunk with
// its settings object's data; node kinds may add data after it. Nodes are made from their stored
// class names through the class registry; a node of an unknown class is skipped with its subtree.
//
// Threads: no lock; a structure is built, stored and walked by one thread at a time.
#pragma once

#include <string>

#include "framework/CustomTree.h"
#include "pages/TreeItemPlugin.h"
#include "persistence/Properties.h"

namespace ost {

class TPageTemplateStructure;

// Base of the node settings classes; stores nothing itself.
class TPageTemplateStructureElementProperties : public TProperties {
  OST_CLASS(TPageTemplateStructureElementProperties, TProperties)
};

// Base of all structure nodes: a tree-item plug-in with a settings object of the class its kind
// names. Nodes are counted from their construction on (they live by the references of the tree's
// lists).
class TPageTemplateStructureElement : public TCustomTreeItemPlugin {
  OST_CLASS(TPageTemplateStructureElement, TCustomTreeItemPlugin)

 public:
  void AfterConstruction() override;

  // One sub-chunk with the settings object's data. A stream that is no chunked stream object of
  // ours answers False.
  bool LoadFromZirpStream(IZirpStream& stream) override;
  bool SaveToZirpStream(IZirpStream& stream) override;

  // The settings class of this kind of node.
  virtual TClass GetPropertiesClass() const;
  // The class caption; node kinds add detail.
  virtual void GetInstanceCaption(std::string& caption);

  TProperties* Properties() const { return properties_.get(); }
  // The structure the node belongs to (the nearest one up its owner chain), nullptr when none.
  TPageTemplateStructure* GetStructure();
  // The structure's owner object (the project), nullptr when there is none.
  TObject* GetProjectObject();

 private:
  TOwnedProperties properties_;
};

// The tree of structure nodes, freed by its holder. Its owner is the project.
class TPageTemplateStructure : public Implements<TObjectTree, ITZirpStreamable> {
  OST_CLASS(TPageTemplateStructure, TObjectTree)

 public:
  // The owner set without a counted reference when there is one: a project that holds its
  // structure must not be kept alive by it.
  Ref<IInterface> GetOwner() override;
  void SetUncountedOwner(IInterface* owner) { uncountedOwner_ = owner; }

  // One sub-chunk with the root list; exceptions give False and leave the nodes read so far. So does
  // a node of a class this program does not know (skipped with its children, the rest read on) or
  // one that cannot read all of its settings, such as an event whose condition is of an unknown
  // class: the structure would lose pages, or place others, without a word.
  bool LoadFromZirpStream(IZirpStream& stream) override;
  bool SaveToZirpStream(IZirpStream& stream) override;

  // Why the last LoadFromZirpStream answered False; empty after a success.
  std::string LoadProblem;

 private:
  IInterface* uncountedOwner_ = nullptr;
};

// Why a structure did not read whole: the node's place in reading order (counted from 0) and why.
inline constexpr const char* SStructureNodeNotRead = "das Strukturelement %s (gezählt ab 0) kann nicht gelesen werden: %s";
inline constexpr const char* SUnknownStructureClass = "unbekannte Strukturklasse \"%s\"";
inline constexpr const char* SStructureDataNotRead = "die Daten des Strukturelements der Klasse \"%s\" können nicht gelesen werden";

// The class-name creator of the structure reader: a new item of the registered class of that name,
// nullptr for an unknown name or a class that is no tree-item plug-in.
Ref<ITreeItem> CreateStructureElement(const std::string& className);

// A new tree of the same class holding a copy of Structure's nodes (through a memory stream), without
// owner; the caller frees it. The copy stays empty when Structure could not be written.
TOwned<TPageTemplateStructure> CloneStructure(TPageTemplateStructure& structure);

}  // namespace ost
