#include "pages/PictureListTree.h"

#include <vector>

#include "framework/DisplayText.h"
#include "framework/FileReferencesInt.h"
#include "framework/OwnerTools.h"
#include "persistence/metadata/MetaDataInt.h"
#include "slideshow/SlideShowObjectImp.h"
#include "slideshow/TextSlideShowObjectInt.h"

namespace ost {

namespace {

// Forwards to the document object's file references and answers its metadata (the EXIF, IPTC and
// comment of its picture) as the object does.
class TPictureListItem : public Implements<TCustomTreeItem, IFileReferences> {
  OST_CLASS(TPictureListItem, TCustomTreeItem)

 public:
  Ref<IFileReferences> Files;
  Ref<IMetaData> MetaData;

  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override {
    if (iid == IMetaData::IID && MetaData) return MetaData->QueryInterface(iid, obj);
    return Implements::QueryInterface(iid, obj);
  }

  std::string GetFileName() override { return Files ? Files->GetFileName() : std::string(); }
  void SetFileName(const std::string& name) override {
    if (Files) Files->SetFileName(name);
  }
  Ref<IStringList> GetFileNames() override { return Files ? Files->GetFileNames() : nullptr; }
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    if (Files) Files->ReplaceFileName(oldName, newName);
  }
  Ref<IStringList> GetStoredFileNames() override { return Files ? Files->GetStoredFileNames() : nullptr; }
  std::string GetStoredFileName() override { return Files ? Files->GetStoredFileName() : std::string(); }
  void AddFileName(const std::string& name) override {
    if (Files) Files->AddFileName(name);
  }
  std::int32_t GetFileCount() override { return Files ? Files->GetFileCount() : 0; }
  Ref<IStringList> GetAllFileNames() override { return Files ? Files->GetAllFileNames() : nullptr; }
};

// The tree of the whole list: it answers the document's information (title, author, description,
// copyright) as the document does, so that a page's texts find the document variables in their
// context. The information is fetched once, on the thread that builds the tree; the render threads
// only read it.
class TPictureListTree : public TInterfacedTree {
  OST_CLASS(TPictureListTree, TInterfacedTree)

 public:
  Ref<IDocumentMetaData> DocumentInfo;

  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override {
    if (iid == IDocumentMetaData::IID && DocumentInfo) return DocumentInfo->QueryInterface(iid, obj);
    return TInterfacedTree::QueryInterface(iid, obj);
  }
};

// A chapter of the document, with its text.
class TPictureListChapterItem : public Implements<TPictureListItem, IChapter, IStringText> {
  OST_CLASS(TPictureListChapterItem, TPictureListItem)

 public:
  Ref<IStringText> Text;
  std::string GetTextString() override { return Text ? Text->GetTextString() : std::string(); }
};

}  // namespace

Ref<ITree> CreatePictureListTree(TSlideShow& document) {
  Ref<TPictureListTree> listTree = Make<TPictureListTree>();
  listTree->DocumentInfo = document.GetDocumentMetaData();
  Ref<ITree> tree(listTree.get());
  std::vector<TSlideShowObject*> objects;
  document.CollectObjects(objects);
  // The item list of each level on the way down to the current object.
  std::vector<Ref<ITreeItemList>> levels{tree->GetItems()};
  std::vector<Ref<ITreeItem>> parents;
  for (TSlideShowObject* object : objects) {
    // Captions and other text objects stand beside the pictures; they are no pictures of the list. A
    // picture object answers its caption's text interfaces too, but it has a file of its own; its
    // parts are shown by it.
    if (QueryAs<ITextObject>(object) && !QueryAs<IFileReferences>(object)) continue;
    if (QueryAs<IObjectComponent>(object)) continue;
    const std::size_t level = static_cast<std::size_t>(std::max(0, object->GetLevel()));
    while (levels.size() > level + 1) {
      levels.pop_back();
      parents.pop_back();
    }
    while (levels.size() < level + 1 && !parents.empty()) levels.push_back(parents.back()->GetChildren());
    Ref<TPictureListItem> item;
    if (QueryAs<IChapter>(object)) {
      Ref<TPictureListChapterItem> chapter = Make<TPictureListChapterItem>();
      chapter->Text = QueryAs<IStringText>(object);
      item = Ref<TPictureListItem>(chapter.get());
    } else {
      item = Make<TPictureListItem>();
    }
    item->Files = QueryAs<IFileReferences>(object);
    item->MetaData = QueryAs<IMetaData>(object);
    const Ref<ITreeItem> added(item.get());
    levels.back()->Add(added);
    parents.resize(levels.size());
    parents.back() = added;
  }
  return tree;
}

}  // namespace ost
