// Saving a slide show from an editor: targets the permission bits forbid are refused with a reason
// (checked by the bits, as the tests may run as the administrator, who may write anything), and a
// document saved elsewhere still finds its pictures.
#include "slideshow/SlideShowSaving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DocumentSetFixture.h"
#include "framework/FileReferencesInt.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

class SlideShowSavingTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    dir = fs::path(home.Temp()) / "liste";
    fs::create_directories(dir);
    std::ofstream(dir / "bild.png") << "not looked at";
    show = MakeOwned<TSlideShow>();
    show->SetFileName((dir / "liste.qvs").generic_string());
    picture = New<TPictureSlideShowObject>();
    show->Items()->AddObject(picture);
    QueryAs<IFileReferences>(picture)->SetFileName("bild.png");
  }
  void TearDown() override {
    // Writable again, so that the folder can go.
    for (const auto& entry : fs::recursive_directory_iterator(home.Temp()))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    show = nullptr;
    TDocumentSetTest::TearDown();
  }
  std::string StoredName() { return QueryAs<IFileReferences>(picture)->GetStoredFileName(); }

  test::TTempHome home;
  fs::path dir;
  TOwned<TSlideShow> show;
  TPictureSlideShowObject* picture = nullptr;
};

TEST_F(SlideShowSavingTest, ReadOnlyTargetsAreRefusedWithTheirReason) {
  const std::string file = (dir / "liste.qvs").string();
  std::string reason;
  ASSERT_TRUE(SaveShowToFile(*show, file, reason)) << reason;
  const std::string bytes = test::ReadFileText(file);

  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  picture->SetDuration(picture->GetDuration() + 1000);
  EXPECT_FALSE(SaveShowToFile(*show, file, reason));
  EXPECT_EQ(reason, SSaveFileReadOnly);
  EXPECT_EQ(test::ReadFileText(file), bytes) << "the read-only file stays as it was";
  EXPECT_EQ(SaveTargetProblem(file), SSaveFileReadOnly);

  // A new file in a folder nobody may write in.
  const fs::path locked = dir / "gesperrt";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(SaveShowToFile(*show, (locked / "neu.qvs").string(), reason));
  EXPECT_NE(reason.find("gesperrt"), std::string::npos) << reason;
  EXPECT_FALSE(fs::exists(locked / "neu.qvs"));

  // A folder in the file's place is no file to write.
  fs::create_directories(dir / "ordner.qvs");
  EXPECT_FALSE(SaveShowToFile(*show, (dir / "ordner.qvs").string(), reason));
  EXPECT_FALSE(reason.empty());

  // Writable files and new files in writable folders are saved.
  EXPECT_EQ(SaveTargetProblem((dir / "neu.qvs").string()), "");
  EXPECT_TRUE(SaveShowToFile(*show, (dir / "neu.qvs").string(), reason)) << reason;
}

// Saved elsewhere, a picture named relative to the list is named relative to the new folder when it
// lies in or below it, else by its absolute name; a name that is found nowhere stays as it is.
TEST_F(SlideShowSavingTest, SavedElsewhereThePicturesAreStillFound) {
  auto* missing = New<TPictureSlideShowObject>();
  show->Items()->AddObject(missing);
  QueryAs<IFileReferences>(missing)->SetFileName("fehlt.png");
  const struct {
    fs::path target;
    std::string stored;
  } cases[] = {
      {fs::path(home.Temp()) / "woanders" / "kopie.qvs", (dir / "bild.png").generic_string()},
      {fs::path(home.Temp()) / "oben.qvs", "liste/bild.png"},
  };
  for (const auto& c : cases) {
    fs::create_directories(c.target.parent_path());
    std::string reason;
    ASSERT_TRUE(SaveShowAs(*show, c.target.string(), reason)) << reason;
    EXPECT_EQ(StoredName(), c.stored);
    EXPECT_EQ(QueryAs<IFileReferences>(missing)->GetStoredFileName(), "fehlt.png");
    EXPECT_EQ(show->GetFileName(), c.target.generic_string());
    // Read back, the saved list finds the picture beside its own place.
    TOwned<TSlideShow> read = MakeOwned<TSlideShow>();
    read->SetFileName(c.target.generic_string());
    read->LoadFromFile(c.target.string());
    std::vector<TSlideShowObject*> objects;
    read->CollectObjects(objects);
    ASSERT_FALSE(objects.empty());
    const Ref<IFileReferences> files = QueryAs<IFileReferences>(objects[0]);
    ASSERT_TRUE(files);
    EXPECT_EQ(fs::path(files->GetFileName()).lexically_normal(), (dir / "bild.png").lexically_normal());
    // Back to the list's own folder for the next case.
    ASSERT_TRUE(SaveShowAs(*show, (dir / "liste.qvs").string(), reason)) << reason;
    EXPECT_EQ(StoredName(), "bild.png");
  }

  // A save that fails leaves every name and the document's file as they were.
  const fs::path locked = fs::path(home.Temp()) / "gesperrt";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  std::string reason;
  EXPECT_FALSE(SaveShowAs(*show, (locked / "kopie.qvs").string(), reason));
  EXPECT_EQ(StoredName(), "bild.png");
  EXPECT_EQ(show->GetFileName(), (dir / "liste.qvs").generic_string());
}

}  // namespace
}  // namespace ost
