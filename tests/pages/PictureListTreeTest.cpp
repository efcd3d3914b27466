// The picture list as the tree the project renderer walks: its captions (text objects beside the
// pictures) are no pictures, so they take no place among them.
#include "pages/PictureListTree.h"

#include <gtest/gtest.h>

#include "framework/FileReferencesInt.h"
#include "pages/PagesTestTools.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/ObjectTextVariables.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/TextSlideShowObject.h"

namespace ost {
namespace {

class PictureListTreeTest : public test::TPagesServicesTest {
 protected:
  void AddPicture(TSlideShowObjectList& list, const std::string& file) {
    auto* picture = New<TExtPicSlideShowObject>();
    picture->SetFileName(file);
    list.AddObject(picture);
  }
  void AddCaption(TSlideShowObjectList& list, const std::string& text) {
    auto* caption = New<TTextSlideShowObject>();
    caption->SetWideText(text);
    caption->SetTrack(1);
    list.AddObject(caption);
  }
};

// The files of a tree level's items, "[...]" around a child level.
std::string Files(const Ref<ITreeItemList>& items) {
  std::string out;
  for (int i = 0; items && i < items->GetCount(); ++i) {
    const Ref<ITreeItem> item = items->GetItem(i);
    const Ref<IFileReferences> files = QueryAs<IFileReferences>(item.get());
    out += (out.empty() ? "" : " ") + (files ? files->GetStoredFileName() : std::string("?"));
    if (item->HasChildren()) out += " [" + Files(item->GetChildren()) + "]";
  }
  return out;
}

TEST_F(PictureListTreeTest, CaptionsBesideThePicturesTakeNoPlaceAmongThem) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TSlideShowObjectList& root = *show->Items();
  AddPicture(root, "a.jpg");
  AddCaption(root, "Erstes");
  AddPicture(root, "b.jpg");
  AddCaption(root, "Zweites");
  auto* chapter = New<TParallelSlideShowObject>();
  root.AddObject(chapter);
  AddCaption(*chapter->CreateItems(), "Kapitel");
  AddPicture(*chapter->GetItems(), "c.jpg");
  AddCaption(*chapter->GetItems(), "Drittes");

  const Ref<ITree> tree = CreatePictureListTree(*show);
  EXPECT_EQ(Files(tree->GetItems()), "a.jpg b.jpg  [c.jpg]");

  // The position a picture's texts name counts pictures only.
  const Ref<ITreeItem> second = tree->GetItems()->GetItem(1);
  const Ref<IInterfaceList> context = Make<TInterfaceList>();
  context->Add(Ref<IInterface>(second.get()));
  EXPECT_EQ(Make<TTreeItemPathVariable>()->GetValue("position", context), "2");
}

// A picture object answers its caption's text interfaces and holds its parts as objects of the
// tree: it is one picture of the list all the same, and its parts are none.
TEST_F(PictureListTreeTest, APictureObjectWithItsCaptionIsOnePicture) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TSlideShowObjectList& root = *show->Items();
  AddPicture(root, "a.jpg");
  for (const char* file : {"b.jpg", "c.jpg"}) {
    auto* picture = New<TPictureSlideShowObject>();
    root.AddObject(picture);
    picture->SetFileName(file);
    picture->TextPart()->SetWideText("Bildunterschrift");
    picture->SoundPart()->SetSoundFile("ton.wav");
  }
  AddPicture(root, "d.jpg");
  const Ref<ITree> tree = CreatePictureListTree(*show);
  EXPECT_EQ(Files(tree->GetItems()), "a.jpg b.jpg c.jpg d.jpg");
}

}  // namespace
}  // namespace ost
