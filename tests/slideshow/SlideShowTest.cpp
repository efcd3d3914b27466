/*
 * Tests the slide-show document: its new state and property sets, the modified and change events,
 * the update records kept outside BeginUpdate/EndUpdate, walks over the object tree, GUID
 * handling, used files and search folders, the interfaces that hosts and the framework's tree code
 * query, its lifetime under an owner versus reference counting, shuffling, and property sets added
 * by plug-ins. AddChapter builds trees of test chapters and playables, TEventCounts counts the
 * document's events, and TTestFileObject is a playable with one file. Tests that build objects of
 * the test classes hold a TTestClasses for their scope.
 */
#include "slideshow/SlideShow.h"

#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "framework/FileReferencesInt.h"
#include "framework/StringListImp.h"
#include "framework/TreeTools.h"
#include "persistence/ExternalPlugins.h"
#include "platform/DynamicLibrary.h"
#include "slideshow/SlideShowInfoProperties.h"

namespace ost {
namespace {

using test::TTestChapter;
using test::TTestClasses;
using test::TTestPlayable;

class SlideShowTest : public test::TDocumentSetTest {};

// A null list gives an empty vector, because the condition checks the list before each call.
std::vector<std::string> Strings(const Ref<IStringList>& list) {
  std::vector<std::string> out;
  for (int i = 0; list && i < list->GetCount(); ++i) out.push_back(list->Get(i));
  return out;
}

// A chapter with Children playables at the end of List; answers the chapter.
TTestChapter* AddChapter(TSlideShowObjectList* list, int children) {
  // The chapter is added to List before its child list is made, and the children then go into that
  // list through CreateItems.
  auto* chapter = New<TTestChapter>();
  list->AddObject(chapter);
  TSlideShowObjectList* items = chapter->CreateItems();
  for (int i = 0; i < children; ++i) items->AddObject(New<TTestPlayable>());
  return chapter;
}

// Counts each of the document's four notify events; Connect binds the handlers to this instance,
// so it must stay alive while the document can fire them.
struct TEventCounts {
  int modify = 0, modifiedChange = 0, change = 0, fileName = 0;
  void OnModify(TObject*) { ++modify; }
  void OnModifiedChange(TObject*) { ++modifiedChange; }
  void OnChange(TObject*) { ++change; }
  void OnFileName(TObject*) { ++fileName; }
  void Connect(TSlideShow& show) {
    show.OnModify = TNotifyEvent::Of<&TEventCounts::OnModify>(this);
    show.OnModifiedChange = TNotifyEvent::Of<&TEventCounts::OnModifiedChange>(this);
    show.OnChange = TNotifyEvent::Of<&TEventCounts::OnChange>(this);
    show.OnFileNameChange = TNotifyEvent::Of<&TEventCounts::OnFileName>(this);
  }
};

TEST_F(SlideShowTest, ANewDocumentIsEmptyWithItsFourPropertySetsInOrder) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  EXPECT_EQ(show->GetObjectCount(), 0);
  // A new document counts one file, which the later tests show to be the document's own name.
  EXPECT_EQ(show->FormatVersion, 1281);
  EXPECT_FALSE(show->GetModified());
  EXPECT_FALSE(show->GetEnsureUniqueGUIDs());
  EXPECT_EQ(show->GetFileCount(), 1);
  ASSERT_EQ(show->PropertyList()->GetCount(), 4);
  const char* names[] = {"TSlideShowProperties", "TMusicProperties", "TSlideShowInfoProperties",
                         "TWatermarkProperties"};
  for (int i = 0; i < 4; ++i) {
    // The four built-in sets come in this order, and all four share the same category.
    EXPECT_EQ(TSlideShow::StoredClassName(show->PropertyList()->GetProperties(i)), names[i]);
    EXPECT_EQ(show->PropertyList()->GetItem(i)->Category, "Quillon");
  }
  EXPECT_EQ(show->GetSlideShowProperties()->GetDefaultObjectDuration(), 5000);
}

TEST_F(SlideShowTest, ModifiedEventsFireAsTheFlagChanges) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TEventCounts counts;
  counts.Connect(*show);
  // OnModify fires on every SetModified(true), while OnModifiedChange fires only when the flag
  // flips: two calls with true give modify 2 and change 1, and false then brings change to 2.
  show->SetModified(true);
  show->SetModified(true);
  EXPECT_EQ(counts.modify, 2);
  EXPECT_EQ(counts.modifiedChange, 1);
  show->SetModified(false);
  EXPECT_EQ(counts.modifiedChange, 2);
  show->SetFileName("/tmp/a.qvs");
  EXPECT_EQ(counts.fileName, 1);
  EXPECT_EQ(show->GetFileName(), "/tmp/a.qvs");
}

TEST_F(SlideShowTest, ChangesAreRecordedOutsideUpdatesOnly) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TTestChapter* chapter = AddChapter(show->Items(), 2);
  show->SetModified(false);
  show->ClearUpdates();
  TEventCounts counts;
  counts.Connect(*show);

  // Inside an update bracket, a change still sets the modified flag but records nothing and raises
  // no OnChange.
  show->BeginUpdate();
  chapter->GetItems()->Item(1)->SetEnabled(false);
  show->EndUpdate();
  EXPECT_TRUE(show->GetModified());
  EXPECT_EQ(show->Updates().GetCount(), 0);
  EXPECT_EQ(counts.change, 0);

  // A further EndUpdate without a matching BeginUpdate leaves the count at 0 instead of taking it
  // below zero.
  show->EndUpdate();
  EXPECT_EQ(show->UpdateCount(), 0);

  TSlideShowObject* second = chapter->GetItems()->Item(1);
  // Outside an update, the change is recorded with its object, its kind and a path, and OnChange
  // fires once.
  second->SetEnabled(true);
  ASSERT_EQ(show->Updates().GetCount(), 1);
  EXPECT_EQ(show->Updates().Item(0).Object, second);
  EXPECT_EQ(show->Updates().Item(0).Kind, kChangeEnabled);
  ASSERT_TRUE(show->Updates().Item(0).Path);
  // Path text is 1-based per level: the chapter's second child is 1.2.
  EXPECT_EQ(second->GetPathText(), "1.2");
  EXPECT_EQ(counts.change, 1);
}

TEST_F(SlideShowTest, ClearingUpdatesResetsChangeTagsOfLiveObjectsOnly) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  AddChapter(show->Items(), 2);
  show->ClearUpdates();
  TSlideShowObject* kept = show->Items()->Item(0)->GetChildObjectList()->Item(0);
  TSlideShowObject* removed = show->Items()->Item(0)->GetChildObjectList()->Item(1);
  // Setting the tag before the change shows that ClearUpdates resets it to 0 for objects still in
  // the document.
  kept->SetChangeTag(7);
  kept->SetEnabled(false);
  removed->SetEnabled(false);
  ASSERT_EQ(show->Updates().GetCount(), 2);
  // The record of the removed object outlives it: clearing must not touch the freed object.
  removed->OwnerList()->RemoveObject(removed, true);
  show->ClearUpdates();
  EXPECT_EQ(show->Updates().GetCount(), 0);
  EXPECT_EQ(kept->GetChangeTag(), 0);
}

TEST_F(SlideShowTest, UpdateAllObjectsRecordsEveryObjectInPreOrder) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  AddChapter(show->Items(), 2);
  show->Items()->AddObject(New<TTestPlayable>());
  show->ClearUpdates();
  TEventCounts counts;
  counts.Connect(*show);
  // Records every object in pre-order (the chapter, its two children, then the top-level
  // playable), passes the flag through, and raises no OnChange.
  show->UpdateAllObjects(1, kChangeDisplay);
  ASSERT_EQ(show->Updates().GetCount(), 4);
  EXPECT_EQ(show->Updates().Item(1).Object, show->Items()->Item(0)->GetChildObjectList()->Item(0));
  EXPECT_EQ(show->Updates().Item(3).Object, show->Items()->Item(1));
  EXPECT_EQ(show->Updates().Item(3).Flag, 1);
  EXPECT_EQ(counts.change, 0);
}

TEST_F(SlideShowTest, RepeatedGUIDsGoToTheLaterHolders) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TTestChapter* chapter = AddChapter(show->Items(), 2);
  const TGUID shared = chapter->GetItemGUID();
  chapter->GetItems()->Item(1)->SetItemGUID(shared);
  show->Items()->AddObject(New<TTestPlayable>());
  show->Items()->Item(1)->SetItemGUID(shared);
  // The first holder in walk order (the chapter) keeps the GUID; each later holder gets a new one,
  // distinct from the others.
  show->MakeGUIDsUnique();
  EXPECT_EQ(chapter->GetItemGUID(), shared);
  EXPECT_NE(chapter->GetItems()->Item(1)->GetItemGUID(), shared);
  EXPECT_NE(show->Items()->Item(1)->GetItemGUID(), shared);
  EXPECT_NE(show->Items()->Item(1)->GetItemGUID(), chapter->GetItems()->Item(1)->GetItemGUID());
  // The shared GUID is still in the document, held by the chapter.
  EXPECT_TRUE(show->ContainsGUID(shared));
}

TEST_F(SlideShowTest, RemovingDisabledObjectsTakesChaptersWithTheirChildren) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TTestChapter* off = AddChapter(show->Items(), 3);
  TTestChapter* on = AddChapter(show->Items(), 2);
  off->SetEnabled(false);
  on->GetItems()->Item(0)->SetEnabled(false);
  // The disabled chapter goes with its three children, and the enabled chapter loses its disabled
  // child: 2 objects are left.
  show->RemoveDisabledObjects();
  ASSERT_EQ(show->Items()->GetCount(), 1);
  EXPECT_EQ(show->Items()->Item(0), on);
  EXPECT_EQ(on->GetItems()->GetCount(), 1);
  EXPECT_EQ(show->GetObjectCount(), 2);
}

TEST_F(SlideShowTest, AWalkVisitsTheTreeInPreOrderBothWays) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TTestChapter* chapter = AddChapter(show->Items(), 2);
  show->Items()->AddObject(New<TTestPlayable>());
  std::vector<TSlideShowObject*> forward;
  // A null start gives the first object; the walk ends when the next object is null.
  for (TSlideShowObject* obj = show->GetNextObject(nullptr); obj; obj = show->GetNextObject(obj))
    forward.push_back(obj);
  const std::vector<TSlideShowObject*> expected = {chapter, chapter->GetItems()->Item(0),
                                                   chapter->GetItems()->Item(1), show->Items()->Item(1)};
  EXPECT_EQ(forward, expected);
  // Stepping back from the second top-level object lands on the chapter's last child, the
  // pre-order predecessor.
  EXPECT_EQ(show->GetPreviousObject(show->Items()->Item(1)), chapter->GetItems()->Item(1));
}

TEST_F(SlideShowTest, TheDocumentAnswersItsInformationFoldersCopyAndOwnerAsInterfaces) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName("/bilder/urlaub/liste.qvs");
  show->InfoProperties()->Title = "Urlaub";
  auto* obj = New<TTestPlayable>();
  show->Items()->AddObject(obj);
  IInterface* doc = show->ObjectInterface();

  const Ref<IDocumentMetaData> info = QueryAs<IDocumentMetaData>(doc);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetTitle(), "Urlaub");
  // The document's folder, then the program's, for the document and for every object in it; the
  // file openers see the same folders.
  const std::vector<std::string> folders = {"/bilder/urlaub/", GetProgramFolder()};
  for (IInterface* source : {doc, static_cast<IInterface*>(obj->ObjectInterface())}) {
    const Ref<ISearchFolders> search = QueryAs<ISearchFolders>(source);
    const Ref<IFileSearchPaths> paths = QueryAs<IFileSearchPaths>(source);
    ASSERT_TRUE(search && paths);
    EXPECT_EQ(Strings(search->GetSearchFolders()), folders);
    EXPECT_EQ(Strings(paths->GetSearchPaths()), folders);
  }

  // The copy is a counted document of its own.
  const Ref<ICloneable> cloneable = QueryAs<ICloneable>(doc);
  ASSERT_TRUE(cloneable);
  // Changing the copy's title leaves the original's, so the clone holds state of its own.
  const Ref<IDocumentMetaData> copy = cloneable->Clone().As<IDocumentMetaData>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetTitle(), "Urlaub");
  copy->SetTitle("Winter");
  EXPECT_EQ(info->GetTitle(), "Urlaub");

  const Ref<IHasOwner> owned = QueryAs<IHasOwner>(doc);
  ASSERT_TRUE(owned);
  EXPECT_FALSE(owned->GetOwner());
  const Ref<IInterface> owner = Make<TInterfacedStringList>();
  owned->SetOwner(owner);
  EXPECT_EQ(owned->GetOwner().get(), owner.get());
  // Setting a null owner clears it again.
  owned->SetOwner(nullptr);
  EXPECT_FALSE(owned->GetOwner());
}

TEST_F(SlideShowTest, AClonesGUIDsAreNewUntilCopiedBack) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  AddChapter(show->Items(), 2);
  show->Items()->AddObject(New<TTestPlayable>());
  show->InfoProperties()->Title = "Urlaub";
  show->MusicProperties()->EndFadeOut = 1234;
  show->MusicProperties()->PlayList()->Add("lied.mp3");
  show->SetEnsureUniqueGUIDs(true);

  // Cloning leaves the source's unique-GUID setting on, and the copy's objects all get new GUIDs.
  TOwned<TSlideShow> copy(show->CloneDocument());
  EXPECT_TRUE(show->GetEnsureUniqueGUIDs());
  EXPECT_EQ(copy->GetObjectCount(), 4);
  EXPECT_EQ(copy->InfoProperties()->Title, "Urlaub");
  EXPECT_EQ(copy->MusicProperties()->EndFadeOut, 1234);
  ASSERT_EQ(copy->MusicProperties()->PlayList()->Count(), 1);
  EXPECT_EQ(copy->MusicProperties()->PlayList()->Item(0)->FileName, "lied.mp3");
  EXPECT_EQ(copy->PropertyList()->GetCount(), 4);
  std::vector<TSlideShowObject*> a, b;
  show->CollectObjects(a);
  copy->CollectObjects(b);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NE(a[i]->GetItemGUID(), b[i]->GetItemGUID());

  // GUIDs are copied pair by pair in collection order, and only when both documents hold the same
  // number of objects; one extra object in the copy makes it answer false.
  EXPECT_TRUE(CopyObjectGUIDs(copy.get(), show.get()));
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]->GetItemGUID(), b[i]->GetItemGUID());

  copy->Items()->AddObject(New<TTestPlayable>());
  EXPECT_FALSE(CopyObjectGUIDs(copy.get(), show.get()));
}

// A playable object that uses one file.
class TTestFileObject : public Implements<TTestPlayable, IFileReferences> {
  OST_CLASS(TTestFileObject, TTestPlayable)

 public:
  std::string GetFileName() override { return File; }
  void SetFileName(const std::string& name) override { File = name; }
  Ref<IStringList> GetFileNames() override { return GetStoredFileNames(); }
  // Only an exact, case-sensitive match is replaced, unlike the document's own comparison of used
  // files.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    if (File == oldName) File = newName;
  }
  Ref<IStringList> GetStoredFileNames() override {
    Ref<IStringList> names(Make<TInterfacedStringList>());
    names->Add(File);
    return names;
  }
  std::string GetStoredFileName() override { return File; }
  void AddFileName(const std::string&) override {}
  std::int32_t GetFileCount() override { return 1; }
  Ref<IStringList> GetAllFileNames() override { return GetStoredFileNames(); }

  std::string File;
};

TEST_F(SlideShowTest, UsedFilesAreTheDocumentsThenEachObjectFileOnce) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName("/daten/liste.qvs");
  TTestChapter* chapter = AddChapter(show->Items(), 0);
  // Names are the same without regard to case, also beyond ASCII; the first spelling stays.
  for (const char* file : {"a.jpg", "b.jpg", "a.jpg", "", "A.JPG", "Bilder/Ä.png", "bilder/ä.PNG", "/DATEN/Liste.qvs"}) {
    auto* obj = New<TTestFileObject>();
    obj->File = file;
    chapter->GetItems()->AddObject(obj);
  }
  // The document's own file comes first. The empty name and the repeats, including the capitalized
  // document name, are dropped.
  EXPECT_EQ(show->GetUsedFiles()->GetText(), "/daten/liste.qvs\r\na.jpg\r\nb.jpg\r\nBilder/Ä.png\r\n");
  // Both objects named exactly a.jpg change, so A.JPG, which compared equal before, now appears as
  // a file of its own.
  show->ReplaceFileName("a.jpg", "c.jpg");
  EXPECT_EQ(show->GetUsedFiles()->GetText(), "/daten/liste.qvs\r\nc.jpg\r\nb.jpg\r\nA.JPG\r\nBilder/Ä.png\r\n");
  // The document's own name is not replaced through this call.
  show->ReplaceFileName("/daten/liste.qvs", "x.qvs");
  EXPECT_EQ(show->GetFileName(), "/daten/liste.qvs");

  EXPECT_EQ(show->GetObjectStartTime(chapter), 0);
  TOwned<TSlideShowObject> container(show->CreateDataContainerObject());
  EXPECT_EQ(container->ClassName(), "TDataContainerSlideShowObject");
  // An object outside the document has start time -1, while the first object in the document
  // starts at 0.
  EXPECT_EQ(show->GetObjectStartTime(container.get()), -1);
}

TEST_F(SlideShowTest, DocumentInformationThroughItsInterface) {
  Ref<IDocumentMetaData> meta;
  {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    meta = show->GetDocumentMetaData();
    meta->SetAuthor("Erika");
    meta->SetTitle("Sommer");
    meta->SetDescription("Bilder");
    meta->SetCopyright("(c) Erika");
    EXPECT_EQ(show->InfoProperties()->Author, "Erika");
    EXPECT_EQ(show->InfoProperties()->Copyright, "(c) Erika");
    EXPECT_EQ(meta->GetTitle(), "Sommer");
    EXPECT_EQ(meta->GetDescription(), "Bilder");
  }
  // The view outlives its document and answers nothing.
  EXPECT_EQ(meta->GetTitle(), "");
  // Setting a value on the orphaned view must simply be ignored.
  meta->SetTitle("x");
}

TEST_F(SlideShowTest, SearchFoldersStartWithTheDocumentsFolder) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  // Without a file name there is one folder; with a file name, the document's folder is added in
  // front of it.
  EXPECT_EQ(show->GetSearchFolders()->GetCount(), 1);
  show->SetFileName("/daten/bilder/liste.qvs");
  Ref<IStringList> folders = show->GetSearchFolders();
  ASSERT_EQ(folders->GetCount(), 2);
  EXPECT_EQ(folders->Get(0), "/daten/bilder/");
  std::string found = "x";
  EXPECT_FALSE(show->FindFile("", found));
  // A name starting with a question mark counts as found and comes back unchanged, while an empty
  // name is not found.
  EXPECT_TRUE(show->FindFile("?Paket", found));
  EXPECT_EQ(found, "?Paket");
}

// The framework's tree walks over a document: the objects are tree items, the lists item lists,
// and the document is the tree above them.
TEST_F(SlideShowTest, TheFrameworksTreeWalksGoThroughTheDocument) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TTestChapter* a = AddChapter(show->Items(), 2);
  auto* b = New<TTestPlayable>();
  show->Items()->AddObject(b);
  Ref<ITree> tree = QueryAs<ITree>(show.get());
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->GetSelf(), show.get());
  // Four items: the chapter, its two children and the top-level playable.
  EXPECT_EQ(CountItems(tree), 4);

  std::vector<TObject*> walked;
  // The flag passed to GetNext lets the walk descend into children, which gives the pre-order seen
  // below.
  for (Ref<ITreeItem> item = TTreeImplement::GetFirst(tree); item; item = TTreeImplement::GetNext(tree, item, true))
    walked.push_back(item->GetSelf());
  const std::vector<TObject*> expected = {a, a->GetItems()->Item(0), a->GetItems()->Item(1), b};
  EXPECT_EQ(walked, expected);

  Ref<ITreeItem> a2 = QueryAs<ITreeItem>(a->GetItems()->Item(1));
  EXPECT_EQ(GetParentItem(a2)->GetSelf(), a);
  EXPECT_EQ(IndexOfItem(a2), 1);
  EXPECT_EQ(GetIndexPath(a2), "1.2");
  EXPECT_TRUE(SameObject(GetTree(a2), tree));
  EXPECT_TRUE(SameObject(GetOwnerList(a2)->GetOwner(), QueryAs<ITreeItem>(a)));
  EXPECT_FALSE(QueryAs<ITreeItem>(b)->GetChildren()) << "only collections have children";
  EXPECT_FALSE(QueryAs<ITreeItem>(b)->HasChildren());
}

TEST_F(SlideShowTest, ItemsAddedThroughTheItemListAreAttachedAndSelectionsLeaveThemWhereTheyAre) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  Ref<ITreeItemList> root = QueryAs<ITree>(show.get())->GetItems();
  auto* obj = New<TTestPlayable>();
  // Adding through the framework list attaches the object to the document and answers its index;
  // adding null answers -1.
  EXPECT_EQ(root->Add(QueryAs<ITreeItem>(obj)), 0);
  EXPECT_EQ(obj->GetSlideShow(), show.get());
  EXPECT_EQ(root->IndexOf(QueryAs<ITreeItem>(obj)), 0);
  EXPECT_EQ(root->Add(nullptr), -1);

  Ref<ITreeItemList> selection = QueryAs<ITree>(show.get())->CreateItemList();
  // A selection list does not own its items, so adding an item leaves it in its owner list, and
  // releasing the selection frees nothing.
  EXPECT_FALSE(selection->GetOwnsObjects());
  selection->Add(QueryAs<ITreeItem>(obj));
  EXPECT_EQ(obj->OwnerList(), show->Items());
  selection = nullptr;  // the selection goes; the object stays in the document
  EXPECT_EQ(show->GetObjectCount(), 1);

  // A collection's child list is made on the first GetChildren.
  auto* chapter = New<TTestChapter>();
  root->Add(QueryAs<ITreeItem>(chapter));
  Ref<ITreeItem> chapterItem = QueryAs<ITreeItem>(chapter);
  // Before the first GetChildren the chapter has no child list at all.
  EXPECT_FALSE(chapterItem->GetChildList());
  chapterItem->GetChildren()->Add(QueryAs<ITreeItem>(New<TTestPlayable>()));
  EXPECT_TRUE(chapterItem->HasChildren());
  EXPECT_EQ(show->GetObjectCount(), 3);
  // Frees the chapter's children, so the count drops from 3 to 2.
  chapterItem->FreeChildren();
  EXPECT_EQ(show->GetObjectCount(), 2);
}

TEST_F(SlideShowTest, HostsReachTheDocumentThroughItsInterfaces) {
  TTestClasses classes;
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TEventCounts counts;
  counts.Connect(*show);
  AddChapter(show->Items(), 1);
  show->SetModified(false);
  // Clears the counts left over from building the tree; Connect binds the same instance again.
  counts = {};
  counts.Connect(*show);

  Ref<IShowDocument> doc = QueryAs<IShowDocument>(show.get());
  ASSERT_TRUE(doc);
  // Unlike SetModified on the document itself, the interface's setter raises neither modified
  // event.
  doc->SetModified(true);
  EXPECT_TRUE(show->GetModified());
  EXPECT_TRUE(QueryAs<IDocumentModified>(show.get())->GetModified());
  EXPECT_EQ(counts.modify + counts.modifiedChange, 0) << "the host's setter only stores the flag";
  doc->SetFileName("/daten/liste.qvs");
  EXPECT_EQ(counts.fileName, 1);
  EXPECT_EQ(QueryAs<IDocumentFileName>(show.get())->GetFileName(), "/daten/liste.qvs");
  // The default duration goes to the slide-show settings, where the settings interface sees it
  // too.
  doc->SetDefaultDuration(7000);
  EXPECT_EQ(doc->GetDefaultDuration(), 7000);
  EXPECT_EQ(QueryAs<ISlideShowProperties>(show.get())->GetDefaultObjectDuration(), 7000);
  EXPECT_EQ(doc->GetDuration(), show->GetDuration());
  TOwned<TSlideShowObject> container(doc->CreateDataContainerObject());
  EXPECT_EQ(doc->GetObjectStartTime(container.get()), -1);

  // Its own file is the one file it refers to; renaming a file of its objects is IUsedFiles' job.
  Ref<IFileReferences> refs = QueryAs<IFileReferences>(show.get());
  EXPECT_EQ(refs->GetFileCount(), 1);
  EXPECT_EQ(refs->GetStoredFileNames()->GetText(), "/daten/liste.qvs\r\n");
  // The document's own file reference is not renamed; renaming the objects' files goes through
  // IUsedFiles.
  refs->ReplaceFileName("/daten/liste.qvs", "x.qvs");
  EXPECT_EQ(refs->GetFileName(), "/daten/liste.qvs");
  EXPECT_TRUE(SameObject(QueryAs<IUsedFiles>(show.get()), doc));
}

TEST_F(SlideShowTest, ADocumentLivesByItsOwnerUntilCountingIsSwitchedOn) {
  Ref<IShowDocument> doc;
  {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    doc = QueryAs<IShowDocument>(show.get());
    // While the document has an owner, releasing the last interface reference does not free it.
    doc = nullptr;  // references come and go without freeing an owned document
    EXPECT_EQ(show->GetObjectCount(), 0);
    doc = QueryAs<IShowDocument>(show.get());
  }
  // The owner let go while a reference remained: the document lives on until that reference goes.
  EXPECT_EQ(doc->GetFileName(), "");
  doc = nullptr;

  // Made without an owner, the document is freed by reference counting once GetInterfaceRef has
  // started it.
  auto* counted = New<TSlideShow>();
  Ref<IInterface> self = counted->GetInterfaceRef();
  Ref<ITree> tree = self.As<ITree>();
  self = nullptr;
  EXPECT_EQ(tree->GetItems()->GetCount(), 0);
  tree = nullptr;  // the last reference frees it (the sanitizers watch)
}

// The order of a shuffled document follows the draws: each drawn entry goes to the front of its
// list, and its own children are shuffled the same way before the next draw.
TEST_F(SlideShowTest, ShufflingFollowsTheDrawsThroughEveryList) {
  TTestClasses classes;
  struct TCase {
    const char* what;
    // Called with the number of entries still left, its answer picks which of them goes to the
    // front. Worked example for count + 1: with 3 left, 4 mod 3 = 1 moves entry 1 to the front (1
    // 0 2); with 2 left, 3 mod 2 = 1 moves entry 2 (2 1 0); with 1 left, entry 0 goes last to the
    // front, giving 0 2 1.
    TRandomBelow random;
    std::vector<int> top;       // the old positions of the top-level objects, in their new order
    std::vector<int> children;  // the same for the chapter's children
  } cases[] = {
      {"always the first entry left: reversed", [](std::int32_t) { return 0; }, {2, 1, 0}, {2, 1, 0}},
      {"always the last entry left: as before", [](std::int32_t count) { return count - 1; }, {0, 1, 2}, {0, 1, 2}},
      {"draws beyond the entries count modulo", [](std::int32_t count) { return count + 1; }, {0, 2, 1}, {0, 2, 1}},
      {"negative draws count from the end", [](std::int32_t) { return -1; }, {0, 1, 2}, {0, 1, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    TTestChapter* chapter = AddChapter(show->Items(), 3);
    show->Items()->AddObject(New<TTestPlayable>());
    show->Items()->AddObject(New<TTestPlayable>());
    std::vector<TSlideShowObject*> top, children;
    for (int i = 0; i < 3; ++i) top.push_back(show->Items()->Item(i));
    for (int i = 0; i < 3; ++i) children.push_back(chapter->GetItems()->Item(i));
    ShuffleSlideShow(show.get(), c.random);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(show->Items()->Item(i), top[static_cast<std::size_t>(c.top[static_cast<std::size_t>(i)])]) << i;
      // After shuffling, each object's Index matches its new position.
      EXPECT_EQ(show->Items()->Item(i)->Index(), i);
      EXPECT_EQ(chapter->GetItems()->Item(i), children[static_cast<std::size_t>(c.children[static_cast<std::size_t>(i)])]) << i;
    }
  }
  // The thread's own generator keeps every object.
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  AddChapter(show->Items(), 5);
  // Uses the generator of the calling thread; the order is not checked, only that no object is
  // lost.
  ShuffleSlideShow(show.get());
  EXPECT_EQ(show->GetObjectCount(), 6);
}

// A plug-in that adds the document information once more, under a category of its own.
class TTestSetPlugin : public Implements<TInterfacedPlugin, IShowPropertySetPlugin> {
  OST_CLASS(TTestSetPlugin, TInterfacedPlugin)

 public:
  // Answers an existing properties class, so the added set is a second document information set.
  TClass GetPropertiesClass() override { return TSlideShowInfoProperties::StaticClass(); }
  std::string GetCategory() override { return "Erweiterung"; }
};

// A plug-in that is not a property-set plug-in; registering it adds nothing to a new document.
class TTestOtherPlugin : public TInterfacedPlugin {
  OST_CLASS(TTestOtherPlugin, TInterfacedPlugin)
};

TEST_F(SlideShowTest, PlugInsAddTheirPropertySetsToEveryNewDocument) {
  InitExternalPluginsModule();
  GetExternalPluginClasses()->RegisterPlugin(TTestOtherPlugin::StaticClass());
  GetExternalPluginClasses()->RegisterPlugin(TTestSetPlugin::StaticClass());
  {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_EQ(show->PropertyList()->GetCount(), 5);
    const TPropertiesListItem* item = show->PropertyList()->GetItem(4);
    // The added set is keyed by the plug-in class, with the plug-in's category and an object of
    // the class the plug-in names.
    EXPECT_EQ(item->Key, TTestSetPlugin::StaticClass());
    EXPECT_EQ(item->Category, "Erweiterung");
    EXPECT_EQ(show->PropertyList()->GetProperties(4)->ClassType(), TSlideShowInfoProperties::StaticClass());
  }
  // Once the module is finalized, new documents are back to the four built-in sets.
  FinalizeExternalPluginsModule();
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  EXPECT_EQ(show->PropertyList()->GetCount(), 4);
}

}  // namespace
}  // namespace ost
