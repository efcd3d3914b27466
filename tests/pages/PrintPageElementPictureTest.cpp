/*
 * Tests the picture element of printed pages. It checks how the element's settings are saved and
 * loaded, how it takes its file and caption from the render object it is handed, and when it
 * consumes an object of the picture list. It also checks how it loads, turns, caches and decodes
 * pictures ahead for preview and for output. Small classes model the picture list: TListStub gives
 * a caption and file names, while TTextHolder and TChapterItem give the parents that a caption
 * walk climbs through. Tests that read files build a TPictureProject and write their pictures with
 * WritePicture into the same temporary folder. A second fixture lays out a whole page through the
 * calendar renderer to see which picture each element shows.
 */
#include "pages/PrintPageElementPicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/CustomTree.h"
#include "framework/DisplayText.h"
#include "framework/OwnerTools.h"
#include "framework/StringListImp.h"
#include "imaging/Bitmap32CacheImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "pages/ElementTestTools.h"
#include "pages/PageTemplate.h"
#include "pages/PageTemplateProject.h"
#include "pages/RenderTestTools.h"
#include "pages/VirtualProjectRenderer.h"
#include "pages/PagesTestTools.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "slideshow/CollectionSlideShowObject.h"

namespace ost {
namespace {

using test::Bytes;

// Opaque colours compared against pixels read back from bitmaps; each has FF in its top byte.
constexpr TColor32 kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Answers the folder named by TMPDIR, or /tmp when it is unset, always with a trailing slash so
// that a bare file name can be appended.
std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/";
}

// The caption and file names of a picture-list object of the tests: a file of its own when File or
// StoredFile is set.
template <class Base>
class TListStub : public Implements<Base, IStringText, IFileReferences> {
 public:
  // File is the located name and StoredFile the stored one; an empty string stands for none.
  std::string Text, File, StoredFile;
  std::string GetTextString() override { return Text; }
  std::string GetFileName() override { return File; }
  void SetFileName(const std::string& name) override { File = name; }
  // The list getters answer fresh empty lists and the add and replace calls do nothing, so only
  // the single-name getters carry data.
  Ref<IStringList> GetFileNames() override { return Make<TInterfacedStringList>(); }
  void ReplaceFileName(const std::string&, const std::string&) override {}
  Ref<IStringList> GetStoredFileNames() override { return Make<TInterfacedStringList>(); }
  std::string GetStoredFileName() override { return StoredFile; }
  void AddFileName(const std::string&) override {}
  // Counts at most one file: 0 when both names are empty, else 1, so File "" with StoredFile
  // "b.jpg" counts as one.
  std::int32_t GetFileCount() override { return File.empty() && StoredFile.empty() ? 0 : 1; }
  Ref<IStringList> GetAllFileNames() override { return Make<TInterfacedStringList>(); }
};

// A slide-show object of the picture list.
class TListObject : public TListStub<TSlideShowObject> {
  OST_CLASS(TListObject, TSlideShowObject)
};

// An object of the picture list as the renderer hands it: a tree item.
class TListItem : public TListStub<TCustomTreeItem> {
  OST_CLASS(TListItem, TCustomTreeItem)
};

// A chapter of the picture list.
class TChapterItem : public Implements<TCustomTreeItem, IStringText, IChapter> {
  OST_CLASS(TChapterItem, TCustomTreeItem)

 public:
  std::string GetTextString() override { return "Kapitel"; }
};

// With the default empty names the item has no file and acts as a text object; with a file it
// counts as a picture of its own.
Ref<TListItem> NewListItem(const std::string& text, const std::string& file = "", const std::string& stored = "") {
  Ref<TListItem> item = Make<TListItem>();
  item->Text = text;
  item->File = file;
  item->StoredFile = stored;
  return item;
}

// An object with a caption and children, but neither a collection nor a file owner (a text object).
class TTextHolder : public Implements<TSlideShowObject, IStringText> {
  OST_CLASS(TTextHolder, TSlideShowObject)

 public:
  // The children list is made with this object as its owner, which lets a picture added to Items
  // lead back to the holder's caption.
  TTextHolder() : items_(MakeOwned<TSlideShowObjectList>(this)) {}
  std::string Text;
  std::string GetTextString() override { return Text; }
  TSlideShowObjectList& Items() { return *items_; }

 private:
  TOwned<TSlideShowObjectList> items_;
};

class PrintPageElementPictureTest : public test::TPagesServicesTest {};

// Two checks on the same element. First, the element's own sub-chunk, at the very end of the saved
// bytes, must hold an empty wide string, then the file, then the text. Second, a record in an
// older layout must still load.
TEST_F(PrintPageElementPictureTest, PictureSettingsStoreAnEmptyWideStringThenFileAndText) {
  TOwned<TWexoPageElementPicture> element(MakeOwned<TWexoPageElementPicture>());
  element->PictureSettings().PictureFile = "bild.png";
  element->PictureSettings().Text = "Ufer";
  const Bytes written = test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(element->Properties()->SaveToZirpStream(static_cast<TZirpStream&>(z)));
  });
  Bytes own;
  test::PutInt(own, 0);  // the empty wide string
  test::PutString(own, "bild.png");
  test::PutString(own, "Ufer");
  const Bytes expected = test::SubChunk(own);
  // Only the tail is compared; the bytes before the element's own sub-chunk are reused unchanged
  // for the older record.
  ASSERT_GE(written.size(), expected.size());
  EXPECT_EQ(Bytes(written.end() - static_cast<std::ptrdiff_t>(expected.size()), written.end()), expected);

  // An older record: the text only as the wide string ("Ufer" in UTF-16), then the file.
  Bytes older(written.begin(), written.end() - static_cast<std::ptrdiff_t>(expected.size()));
  Bytes oldOwn;
  // 4 is the character count of "Ufer"; each character then follows as its low byte and a zero
  // high byte.
  test::PutInt(oldOwn, 4);
  for (char c : std::string("Ufer")) oldOwn.insert(oldOwn.end(), {static_cast<std::uint8_t>(c), 0});
  test::PutString(oldOwn, "bild.png");
  test::Append(older, test::SubChunk(oldOwn));
  TOwned<TWexoPageElementPicture> copy(MakeOwned<TWexoPageElementPicture>());
  test::ReadBytes(older, [&](IZirpStream& z) {
    EXPECT_TRUE(copy->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  EXPECT_EQ(copy->PictureSettings().Text, "Ufer");
  EXPECT_EQ(copy->PictureSettings().PictureFile, "bild.png");
  // The older record carries no font, so TextFont keeps the size a new element starts with.
  EXPECT_EQ(copy->PictureSettings().TextFont.Size(), 18);
}

// Checks the defaults of a new list picture element, then saves its settings with FromPictureList
// turned off and AutoRotate turned on, and loads them into a fresh element.
TEST_F(PrintPageElementPictureTest, ListPictureSettingsRoundTripWithTheirDefaults) {
  TOwned<TPrintPageElementPicture> element(MakeOwned<TPrintPageElementPicture>());
  TPrintPageElementPictureProperties& s = element->PrintPictureSettings();
  EXPECT_TRUE(s.FromPictureList && s.TakesNextPicture && s.ShowPictureCaption);
  EXPECT_FALSE(s.AutoRotate);
  EXPECT_EQ(s.TextFont.Size(), 8);
  EXPECT_EQ(s.TextAlignment, 1);
  EXPECT_TRUE(s.TextOutside);
  EXPECT_EQ(s.TextSide, kTextBelow);
  // Bounds are page fractions (the layout test below maps 0.5 to half a 20-pixel width): x from 0
  // to 0.2 and y from 0 to 0.1.
  EXPECT_EQ(element->GetBounds(), (TDoubleRect{0, 0, 0.2, 0.1}));
  s.FromPictureList = false;
  s.AutoRotate = true;
  const Bytes written = test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(s.SaveToZirpStream(static_cast<TZirpStream&>(z)));
  });
  // Pins the last eight written bytes, so any change in how this block ends on disk fails here.
  EXPECT_EQ(Bytes(written.end() - 8, written.end()), (Bytes{0x08, 0, 0, 0, 0x00, 0x01, 0x01, 0x01}));
  TOwned<TPrintPageElementPicture> copy(MakeOwned<TPrintPageElementPicture>());
  test::ReadBytes(written, [&](IZirpStream& z) {
    // The block written from the settings object is read back through the element's Properties, so
    // both must agree on the layout.
    EXPECT_TRUE(copy->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  EXPECT_FALSE(copy->PrintPictureSettings().FromPictureList);
  EXPECT_TRUE(copy->PrintPictureSettings().AutoRotate);
}

// SetRenderObject copies the object's file into PictureFile only while FromPictureList is set. The
// located name wins over the stored one, and a null object clears the file. A fixed picture keeps
// its own file but still records the object.
TEST_F(PrintPageElementPictureTest, TheRenderObjectGivesThePictureFile) {
  TOwned<TPrintPageElementPicture> element(MakeOwned<TPrintPageElementPicture>());
  const Ref<TListItem> located = NewListItem("", "/bilder/a.jpg", "a.jpg");
  const Ref<TListItem> stored = NewListItem("", "", "b.jpg");
  element->PrintPictureSettings().PictureFile = "alt.jpg";

  // The Ref is built from the raw pointer, so the test's own Ref and the element's reference the
  // same item.
  element->SetRenderObject(Ref<ITreeItem>(located.get()));
  EXPECT_EQ(element->PrintPictureSettings().PictureFile, "/bilder/a.jpg") << "the located name first";
  element->SetRenderObject(Ref<ITreeItem>(stored.get()));
  EXPECT_EQ(element->PrintPictureSettings().PictureFile, "b.jpg") << "else the stored one";
  element->SetRenderObject(nullptr);
  EXPECT_EQ(element->PrintPictureSettings().PictureFile, "");

  element->PrintPictureSettings().FromPictureList = false;
  element->PrintPictureSettings().PictureFile = "fest.jpg";
  element->SetRenderObject(Ref<ITreeItem>(located.get()));
  EXPECT_EQ(element->PrintPictureSettings().PictureFile, "fest.jpg") << "a fixed picture keeps its file";
  EXPECT_EQ(element->GetRenderObject(), Ref<ITreeItem>(located.get()));
  // Leaves the element without an object, as each test here does before its items go out of scope.
  element->SetRenderObject(nullptr);
}

// Each row gives FromPictureList, TakesNextPicture, whether an object is set and RenderMode, then
// the expected ConsumesObject and HasContent. A list element taking the next picture consumes an
// object and has content only once one is set. One keeping the current picture, or a fixed
// picture, consumes none and has content.
TEST_F(PrintPageElementPictureTest, ConsumingAndContent) {
  struct TCase {
    bool fromList, takesNext, hasObject;
    std::uint8_t mode;
    bool consumes, content;
  } const cases[] = {
      {true, true, false, kRenderModeOutput, true, false},
      {true, true, true, kRenderModeOutput, true, true},
      {true, false, false, kRenderModePreview, false, true},
      {false, true, false, kRenderModeOutput, false, true},
  };
  // One object shared by all rows; each row clears it again so that the next row starts without
  // one.
  const Ref<ITreeItem> object(NewListItem("Bild").get());
  for (const TCase& c : cases) {
    TOwned<TPrintPageElementPicture> element(MakeOwned<TPrintPageElementPicture>());
    element->PrintPictureSettings().FromPictureList = c.fromList;
    element->PrintPictureSettings().TakesNextPicture = c.takesNext;
    if (c.hasObject) element->SetRenderObject(object);
    element->RenderMode = c.mode;
    EXPECT_EQ(element->ConsumesObject(), c.consumes);
    EXPECT_EQ(element->HasContent(), c.content);
    element->SetRenderObject(nullptr);
  }
}

// The caption joins the picture's own caption and its parents' captions, nearest first, with CRLF,
// and stops below the chapter, so "Kapitel 1" is never reached. A null object gives an empty
// string.
TEST_F(PrintPageElementPictureTest, CaptionsOfListPicturesStopAtTheChapter) {
  // A picture inside a text object inside a chapter.
  TOwned<TParallelSlideShowObject> chapter(MakeOwned<TParallelSlideShowObject>());
  chapter->SetTitle("Kapitel 1");
  auto* holder = New<TTextHolder>();
  holder->Text = "Sommer";
  chapter->CreateItems()->Add(holder);
  auto* picture = New<TListObject>();
  picture->Text = "Am See";
  holder->Items().Add(picture);
  EXPECT_EQ(GetPictureObjectCaption(picture->ObjectInterface()), "Am See\r\nSommer");
  EXPECT_EQ(GetPictureObjectCaption(nullptr), "");
}

// The walk skips a parent with an empty caption, stops at a chapter, and stops at a parent that
// has a file of its own, so the part's caption is only "Teil". A chapter asked for directly
// answers its own caption.
TEST_F(PrintPageElementPictureTest, CaptionsOfTreeItemsStopAtTheChapterOrAPictureOfTheirOwn) {
  // Chapter > text > picture, and a picture below a picture (a composite's part).
  const Ref<ITree> tree = Make<TInterfacedTree>();
  const Ref<ITreeItem> chapter(Make<TChapterItem>().get());
  tree->GetItems()->Add(chapter);
  const Ref<ITreeItem> text(NewListItem("Sommer").get());
  chapter->GetChildren()->Add(text);
  const Ref<ITreeItem> empty(NewListItem("").get());
  text->GetChildren()->Add(empty);
  const Ref<ITreeItem> picture(NewListItem("Am See", "see.jpg").get());
  empty->GetChildren()->Add(picture);
  const Ref<ITreeItem> part(NewListItem("Teil", "teil.jpg").get());
  picture->GetChildren()->Add(part);
  EXPECT_EQ(GetPictureObjectCaption(picture), "Am See\r\nSommer") << "an empty text adds no line";
  EXPECT_EQ(GetPictureObjectCaption(part), "Teil");
  EXPECT_EQ(GetPictureObjectCaption(chapter), "Kapitel");

  // With the object set, GetText depends on RenderMode: preview answers nothing and GetDisplayText
  // shows a placeholder, while output answers the full caption.
  TOwned<TPrintPageElementPicture> element(MakeOwned<TPrintPageElementPicture>());
  element->SetRenderObject(picture);
  EXPECT_EQ(element->GetText(), "") << "no caption in the preview";
  EXPECT_EQ(element->GetDisplayText(), "<Bildbeschriftung>");
  element->RenderMode = kRenderModeOutput;
  EXPECT_EQ(element->GetText(), "Am See\r\nSommer");
  // While an object is set, the instance caption ends in a number. Without one it names the list,
  // and once FromPictureList is off it names the fixed file.
  EXPECT_EQ(element->GetInstanceCaption(), "Bild (Bild aus Quillon - 1)");
  EXPECT_EQ(element->PrintPictureSettings().PictureFile, "see.jpg");

  // With ShowPictureCaption off, GetText answers the element's own Text instead of the caption
  // walk.
  element->PrintPictureSettings().ShowPictureCaption = false;
  element->PrintPictureSettings().Text = "eigener Text";
  EXPECT_EQ(element->GetText(), "eigener Text");
  element->SetRenderObject(nullptr);
  EXPECT_EQ(element->GetInstanceCaption(), "Bild (Bild aus Quillon)");
  element->PrintPictureSettings().FromPictureList = false;
  element->PrintPictureSettings().PictureFile = "x.jpg";
  EXPECT_EQ(element->GetInstanceCaption(), "Bild (x.jpg)");
}

// An object whose caption is empty, rendered for output, leaves the layer Ref null, so the caller
// gets no text layer to draw.
TEST_F(PrintPageElementPictureTest, AnEmptyCaptionGivesNoTextLayer) {
  TOwned<TPrintPageElementPicture> element(MakeOwned<TPrintPageElementPicture>());
  element->SetRenderObject(Ref<ITreeItem>(NewListItem("").get()));
  element->RenderMode = kRenderModeOutput;
  Ref<IBitmap32> layer;
  TFloatMatrix matrix;
  element->RenderTextLayer({0, 0, 100, 50}, {0, 0, 100, 50}, layer, matrix, {0, 0, 100, 50});
  EXPECT_FALSE(layer);
  element->SetRenderObject(nullptr);
}

// A project in the temporary folder with one page holding Element; pictures lie beside it.
struct TPictureProject {
  TOwned<TPageTemplateProject> project{MakeOwned<TPageTemplateProject>()};
  explicit TPictureProject(TPageElement* element) {
    project->SetFileName(TempFolder() + "bilder.pwt");
    auto* page = New<TPageTemplate>();
    project->Pages().Add(page);
    page->Elements().Add(element);
  }
};

// Writes a W x H picture whose top row is red and the rest blue; answers its bare name.
std::string WritePicture(const std::string& name, int width, int height) {
  Ref<IBitmap32> b = test::FilledBitmap(width, height, kBlue);
  // The red top row marks the orientation, so a test can tell how a picture was turned by where
  // the red ends up.
  b->FillRectS(0, 0, width, 1, kRed);
  b->SaveToFile(TempFolder() + name);
  return name;
}

// A 20x40 portrait picture in a 100x50 landscape area comes back 40x20. Its top row becomes the
// right column, which is a clockwise turn. A 40x20 picture keeps its size and its red top row.
TEST_F(PrintPageElementPictureTest, AutoRotateTurnsAPortraitPictureClockwiseInALandscapeElement) {
  auto* element = New<TPrintPageElementPicture>();
  TPictureProject project(element);
  element->PrintPictureSettings().FromPictureList = false;
  element->PrintPictureSettings().AutoRotate = true;
  element->RenderMode = kRenderModeOutput;

  element->PrintPictureSettings().PictureFile = WritePicture("hoch.bmp", 20, 40);
  // The result has the picture's own pixel size, not the 100x50 asked for; the last argument is
  // the page rectangle.
  Ref<IBitmap32> bitmap = element->CreateImageBitmap(100, 50, {0, 0, 1000, 1000});
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(bitmap->GetWidth(), 40);
  ASSERT_EQ(bitmap->GetHeight(), 20);
  // The top row became the right column.
  for (int y = 0; y < 20; ++y) EXPECT_EQ(bitmap->GetPixel(39, y), kRed) << y;
  EXPECT_EQ(bitmap->GetPixel(0, 0), kBlue);

  element->PrintPictureSettings().PictureFile = WritePicture("quer.bmp", 40, 20);
  bitmap = element->CreateImageBitmap(100, 50, {0, 0, 1000, 1000});
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetWidth(), 40) << "a landscape picture is not turned";
  EXPECT_EQ(bitmap->GetPixel(5, 0), kRed);
}

// Installs a fresh cache as the service, so FindBitmapInstance sees only what this element puts
// in.
TEST_F(PrintPageElementPictureTest, OnlyThePreviewUsesTheBitmapCache) {
  const Ref<IBitmap32Cache> cache(Make<TBitmap32Cache>().get());
  ReplaceService(IBitmap32Cache::IID, Ref<IInterface>(cache));
  auto* element = New<TPrintPageElementPicture>();
  TPictureProject project(element);
  element->PrintPictureSettings().FromPictureList = false;
  const std::string first = TempFolder() + WritePicture("zuerst.bmp", 8, 4);
  const std::string second = TempFolder() + WritePicture("danach.bmp", 8, 4);

  element->RenderMode = kRenderModeOutput;
  // Output loading still answers a bitmap but must not store it in the cache.
  ASSERT_TRUE(element->LoadCachedPicture(first, 0, 0));
  EXPECT_FALSE(cache->FindBitmapInstance(first)) << "output rendering leaves the cache alone";

  element->RenderMode = kRenderModePreview;
  const Ref<IBitmap32> loaded = element->LoadCachedPicture(first, 0, 0);
  ASSERT_TRUE(loaded);
  // Pictures loaded for the preview come back in blend draw mode.
  EXPECT_EQ(loaded->GetDrawMode(), dmBlend);
  EXPECT_TRUE(cache->FindBitmapInstance(first));
  // The next picture of the element takes the place of its last one in the cache.
  ASSERT_TRUE(element->LoadCachedPicture(second, 0, 0));
  EXPECT_FALSE(cache->FindBitmapInstance(first));
  EXPECT_TRUE(cache->FindBitmapInstance(second));
  // ReleaseCache also removes the element's current entry, leaving the cache empty of both files.
  element->ReleaseCache();
  EXPECT_FALSE(cache->FindBitmapInstance(second));
}

// DecodeAhead answers false in preview and for a file that cannot be found. In output it starts
// decoding PictureFile, and CreateImageBitmap takes that result only for the same file at the same
// size.
TEST_F(PrintPageElementPictureTest, APictureDecodedAheadIsTakenOnlyForTheFileAndSizeAskedFor) {
  auto* element = New<TPrintPageElementPicture>();
  TPictureProject project(element);
  TPrintPageElementPictureProperties& s = element->PrintPictureSettings();
  s.FromPictureList = false;
  const TRect page{0, 0, 1000, 1000};
  const std::string first = WritePicture("zuerst.bmp", 8, 4), second = WritePicture("danach.bmp", 6, 3);

  s.PictureFile = first;
  element->RenderMode = kRenderModePreview;
  EXPECT_FALSE(element->DecodeAhead(page)) << "the preview has the bitmap cache";
  element->RenderMode = kRenderModeOutput;
  s.PictureFile = "fehlt.bmp";
  EXPECT_FALSE(element->DecodeAhead(page));
  TRect rect;
  // ElementRect gives the pixel rectangle the element covers on this page; its width and height
  // are the size the rows ask for.
  ASSERT_TRUE(element->ElementRect(page, rect));

  // What the element asks for after the decode was started: the started picture is taken only when
  // it is that picture; else the element decodes what it asks for itself.
  struct TCase {
    const char* what;
    std::string askedFile;
    int widthChange;
    int width, height;
  };
  // Each row restarts the decode of first, then asks for its own file and width. Only the first
  // row matches both, so the other rows show the element decoding what it asked for; 8x4 and 6x3
  // are the pictures' own sizes.
  const TCase cases[] = {{"the same file and size", first, 0, 8, 4},
                         {"another file", second, 0, 6, 3},
                         {"another size", first, -1, 8, 4}};
  for (const TCase& c : cases) {
    s.PictureFile = first;
    ASSERT_TRUE(element->DecodeAhead(page)) << c.what;
    s.PictureFile = c.askedFile;
    const Ref<IBitmap32> bitmap = element->CreateImageBitmap(rect.Width() + c.widthChange, rect.Height(), page);
    ASSERT_TRUE(bitmap) << c.what;
    EXPECT_EQ(bitmap->GetWidth(), c.width) << c.what;
    EXPECT_EQ(bitmap->GetHeight(), c.height) << c.what;
    // A red top-left and a blue bottom-right pixel show the picture came through unturned,
    // whichever path produced it.
    EXPECT_EQ(bitmap->GetPixel(0, 0), kRed) << c.what;
    EXPECT_EQ(bitmap->GetPixel(c.width - 1, c.height - 1), kBlue) << c.what;
    EXPECT_EQ(bitmap->GetDrawMode(), dmBlend) << c.what;
  }
}

// A missing file gives a white bitmap of the asked size. In the preview it is marked with a black
// frame and both diagonals; for output it stays all white.
TEST_F(PrintPageElementPictureTest, AMissingPictureIsAWhiteRectangleMarkedOnlyInThePreview) {
  auto* element = New<TPrintPageElementPicture>();
  TPictureProject project(element);
  element->PrintPictureSettings().FromPictureList = false;
  element->PrintPictureSettings().PictureFile = "fehlt.jpg";
  Ref<IBitmap32> marked = element->CreateImageBitmap(60, 40, {0, 0, 600, 400});
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->GetPixel(0, 20), kBlack) << "frame";
  EXPECT_EQ(marked->GetPixel(59, 39), kBlack) << "frame and diagonal";
  // (30, 20) is the middle of the 60x40 bitmap, where the two diagonals cross.
  EXPECT_EQ(marked->GetPixel(30, 20), kBlack) << "the diagonals cross in the middle";
  EXPECT_EQ(marked->GetPixel(50, 5), kWhite);

  element->RenderMode = kRenderModeOutput;
  Ref<IBitmap32> plain = element->CreateImageBitmap(60, 40, {0, 0, 600, 400});
  ASSERT_TRUE(plain);
  // 60 * 40 = 2400 pixels, every one of them white.
  EXPECT_EQ(test::CountColor(plain, {0, 0, 60, 40}, kWhite).Inside, 60 * 40);
}

// A list element with no object draws nothing for output: Render answers false and all 50 * 50 =
// 2500 pixels of the page stay red.
TEST_F(PrintPageElementPictureTest, AListElementWithoutPictureDrawsNothingForOutput) {
  TOwned<TPrintPageElementPicture> element(MakeOwned<TPrintPageElementPicture>());
  element->RenderMode = kRenderModeOutput;
  Ref<IBitmap32> page = test::FilledBitmap(50, 50, kRed);
  TRect drawn{};
  EXPECT_FALSE(element->Render(page, {0, 0, 50, 50}, drawn));
  EXPECT_EQ(test::CountColor(page, {0, 0, 50, 50}, kRed).Inside, 2500);
}

// The element reports the background file before the picture file and answers the picture as its
// stored name. ReplaceFileName renames the picture, and ExportTexts writes one line keyed by the
// element's ID plus ".image".
TEST_F(PrintPageElementPictureTest, FilesOfThePictureElement) {
  TOwned<TWexoPageElementPicture> element(MakeOwned<TWexoPageElementPicture>());
  element->PictureSettings().PictureFile = "bild.jpg";
  element->ImageSettings().BackgroundFile = "grund.png";
  const Ref<IUsedFiles> used = ObjectAs<IUsedFiles>(element.get());
  ASSERT_TRUE(used);
  const Ref<IStringList> files = used->GetUsedFiles();
  ASSERT_EQ(files->GetCount(), 2);
  EXPECT_EQ(files->Get(0), "grund.png");
  EXPECT_EQ(files->Get(1), "bild.jpg");
  EXPECT_EQ(element->GetStoredFileName(), "bild.jpg");
  const Ref<IStringList> stored = element->GetStoredFileNames();
  EXPECT_EQ(stored->Get(0), "bild.jpg");
  // The first and the last stored names are both the picture, whatever the list's length.
  EXPECT_EQ(stored->Get(stored->GetCount() - 1), "bild.jpg");
  used->ReplaceFileName("bild.jpg", "neu.jpg");
  EXPECT_EQ(element->PictureSettings().PictureFile, "neu.jpg");

  TStringList lines;
  element->ExportTexts(lines);
  ASSERT_EQ(lines.GetCount(), 1);
  EXPECT_EQ(lines.Get(0), element->ID().ToString() + ".image=neu.jpg");
}

}  // namespace
}  // namespace ost

namespace ost {
namespace {

// Pages laid out by the calendar renderer over a picture list of a red and a blue picture.
class PictureElementLayoutTest : public test::TRenderServicesTest {
 protected:
  // Adds one print page with a page node and writes two 4x4 pictures, red and blue, into the
  // folder of the project file; RenderFirstPage lists them in that order.
  void SetUp() override {
    TRenderServicesTest::SetUp();
    project_ = MakeOwned<TPrintWizardPageTemplateProject>();
    project_->SetFileName(TempFolder() + "liste.pwt");
    page_ = test::AddPrintPage(*project_, "Bilder", 1);
    test::AddPageNode(project_->Structure().GetItems(), 1);
    for (const auto& [name, color] : {std::pair{"rot.bmp", kRed}, std::pair{"blau.bmp", kBlue}})
      test::FilledBitmap(4, 4, color)->SaveToFile(TempFolder() + name);
  }
  // Releases the project before the base fixture tears down its services.
  void TearDown() override {
    project_.reset();
    TRenderServicesTest::TearDown();
  }
  // Adds an element that stretches its picture over bounds and shows no caption, so the rendered
  // colours come from the pictures alone.
  TPrintPageElementPicture* AddPicture(const TDoubleRect& bounds, bool takesNext) {
    auto* element = New<TPrintPageElementPicture>();
    element->SetBounds(bounds);
    element->ImageSettings().FitMode = kImageFitStretch;
    element->PrintPictureSettings().TakesNextPicture = takesNext;
    element->PrintPictureSettings().ShowPictureCaption = false;
    page_->Elements().Add(element);
    return element;
  }
  // The first output page drawn into a 20 x 10 bitmap.
  Ref<IBitmap32> RenderFirstPage() {
    // Each call builds a new renderer over a new tree of the two pictures, so a second call does
    // not depend on the first.
    Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
    renderer->SetProject(project_.get());
    renderer->ObjectTree = Make<TInterfacedTree>();
    for (const char* name : {"rot.bmp", "blau.bmp"})
      test::AddPictureObject(renderer->ObjectTree->GetItems(), TempFolder() + name);
    TOwned<TRenderPageTemplateList> list = renderer->Execute();
    Ref<IBitmap32> bitmap = test::FilledBitmap(20, 10, kWhite);
    // When the renderer lays out no page, the white bitmap is answered unchanged.
    if (list->GetCount() == 0) return bitmap;
    TOwned<TPageTemplate> page = list->Item(0)->CreatePage();
    for (int i = 0; page && i < page->Elements().GetCount(); ++i) {
      // Only print-wizard elements have a RenderMode and are drawn; any other element is skipped.
      auto* element = dynamic_cast<TPrintWizardElement*>(page->Elements().Element(i));
      if (!element) continue;
      element->RenderMode = kRenderModeOutput;
      TRect drawn{};
      element->Render(bitmap, {0, 0, 20, 10}, drawn);
    }
    return bitmap;
  }
  TOwned<TPrintWizardPageTemplateProject> project_;
  TPrintWizardPageTemplate* page_ = nullptr;
};

// The page is split into two halves. With both elements taking the next picture, the left half is
// red and the right half blue (10 * 10 = 100 pixels each). When the first element keeps the
// current picture, the second gets the same red one and all 200 pixels are red.
TEST_F(PictureElementLayoutTest, ElementsShowConsecutivePicturesUnlessOneKeepsTheCurrentPicture) {
  TPrintPageElementPicture* first = AddPicture({0, 0, 0.5, 1}, true);
  AddPicture({0.5, 0, 1, 1}, true);
  Ref<IBitmap32> bitmap = RenderFirstPage();
  EXPECT_EQ(test::CountColor(bitmap, {0, 0, 10, 10}, kRed).Inside, 100);
  EXPECT_EQ(test::CountColor(bitmap, {10, 0, 20, 10}, kBlue).Inside, 100);

  // An element that does not take its picture leaves it to the next element.
  first->PrintPictureSettings().TakesNextPicture = false;
  bitmap = RenderFirstPage();
  EXPECT_EQ(test::CountColor(bitmap, {0, 0, 20, 10}, kRed).Inside, 200);
}

}  // namespace
}  // namespace ost
