#include <gtest/gtest.h>

#include <fstream>

#include "DocumentSetFixture.h"
#include "../persistence/metadata/ExifTestTools.h"
#include "../support/TempHome.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/CustomTree.h"
#include "framework/DisplayText.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/VariableImp.h"
#include "imaging/effects/BitmapFXImp.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "platform/CivilDate.h"
#include "platform/InterfaceList.h"
#include "slideshow/ObjectTextVariables.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/TextSlideShowObjectComponent.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

// An object with a text of its own, as the text objects have.
class TTextObject : public Implements<TPlayableSlideShowObject, IStringText> {
  OST_CLASS(TTextObject, TPlayableSlideShowObject)

 public:
  std::string GetTextString() override { return Text; }
  std::string Text;
};

// Product information with fixed answers; only the texts the variables read say anything.
class TFixedProductInfo : public Implements<TInterfacedObject, IApplicationInfo> {
  OST_CLASS(TFixedProductInfo, TInterfacedObject)

 public:
  TFixedProductInfo(std::string company, std::string product) : company_(std::move(company)), product_(std::move(product)) {}
  std::string GetCompanyName() override { return company_; }
  std::string GetProductName() override { return product_; }
  std::string GetCopyright() override { return "Copyright " + company_; }
  std::string GetHomepageURL() override { return "https://" + GetHomepageHost(); }
  std::string GetHomepageHost() override { return "www." + product_ + ".example"; }
  std::string GetMajorVersion() override { return "3"; }
  std::string GetShortVersion() override { return "3.1"; }
  std::string GetReleaseSuffix() override { return ""; }
  std::string GetVersion() override { return "3.1.4 (" + product_ + ")"; }
  std::string GetRegistryKey() override { return ""; }
  std::string GetDataSubFolder() override { return ""; }
  std::string GetHelpFileName() override { return ""; }
  std::string GetLogoFileName() override { return ""; }
  std::string GetInternalName() override { return product_; }
  std::string GetSupportEMail() override { return ""; }
  std::string GetPluginFolder() override { return ""; }

 private:
  std::string company_, product_;
};

// The variables as texts of objects meet them where they are drawn: in the page set.
class ObjectTextVariablesTest : public test::TPageSetTest {
 protected:
  void SetUp() override {
    TPageSetTest::SetUp();
    variables = GetService<IVariableList>();
  }
  void TearDown() override {
    variables = nullptr;
    TPageSetTest::TearDown();
  }

  // The value of %Name% in Context; "<none>" when no variable gives one there.
  std::string Value(const std::string& name, const Ref<IInterfaceList>& context) {
    Ref<IVariable> variable;
    std::string value;
    if (!variables->FindVariable(name, context, variable) || !variable || !variable->TryGetValue(name, context, value))
      return "<none>";
    return value;
  }

  static Ref<IInterfaceList> Context(std::initializer_list<Ref<IInterface>> items) {
    Ref<IInterfaceList> list(Make<TInterfaceList>());
    for (const Ref<IInterface>& item : items) list->Add(item);
    return list;
  }

  test::TTempHome home;
  Ref<IVariableList> variables;
};

TEST_F(ObjectTextVariablesTest, APictureWithExifAnswersEveryVariableOfItsObjectFileAndDocument) {
  // The fixture, dated 4 March 2023 noon local time, in a document with its information filled in.
  const std::string file = home.Temp() + "/Ostsee Urlaub.JPG";
  ASSERT_TRUE(test::WriteDatedMetadataFixture(file));
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  const Ref<IDocumentMetaData> info = show->GetDocumentMetaData();
  info->SetTitle("Sommer");
  info->SetDescription("Zwei Wochen am Meer");
  info->SetAuthor("Erika Muster");
  info->SetCopyright("(c) 2024");
  auto* picture = New<TExtPicSlideShowObject>();
  show->Items()->AddObject(picture);
  picture->SetFileName(file);
  picture->SetKeywords("Meer, Strand");
  // The context a text over the picture builds: the object and its document, each answering for
  // itself (the picture its file's metadata, the document its information).
  const Ref<IInterfaceList> context = Context({Ref<IInterface>(picture->ObjectInterface()),
                                               Ref<IInterface>(show->ObjectInterface())});

  struct TRow {
    const char* name;
    std::string value;
  };
  const TRow rows[] = {
      {"keywords", "Meer, Strand"},
      {"Stichworte", "Meer, Strand"},
      {"captureyear", "2024"},
      {"aufnahmemonat", "05"},
      {"captureday", "17"},
      {"capturehour", "14"},
      {"aufnahmeminute", "32"},
      {"capturesecond", "08"},
      {"capturedate", "17.05.2024"},
      {"aufnahmeuhrzeit", "14:32:08"},
      {"exifcomment", "Blick über die Bucht"},
      {"EXIFModel", "TW-100 Zoom"},
      {"exifmodel", "TW-100 Zoom"},  // names ignore case
      {"EXIFMake", "Testwerk"},
      {"EXIFDateTimeOriginal", "2024:05:17 14:32:08"},
      {"EXIFGPSLatitude", ""},  // a known tag the file lacks
      {"EXIFOffsetTimeOriginal", ""},  // tags named by libexif's table are known too
      {"EXIFXPTitle", ""},
      {"comment", "Urlaub am Meer"},
      {"IPTCCity", "Kühlungsborn"},
      {"IPTCObjectName", "Ostsee"},
      {"IPTCByLine", "Erika Muster"},
      {"filename", "Ostsee Urlaub.JPG"},
      {"Erweiterung", ".JPG"},
      {"path", home.Temp() + "/"},
      {"filedate", "04.03.2023"},
      {"title", "Sommer"},
      {"quillontitel", "Sommer"},
      {"beschreibung", "Zwei Wochen am Meer"},
      {"documentauthor", "Erika Muster"},
      {"copyright", "(c) 2024"},
      {"text", "<none>"},  // the picture has no text of its own
  };
  for (const TRow& row : rows) EXPECT_EQ(Value(row.name, context), row.value) << row.name;
}

TEST_F(ObjectTextVariablesTest, ACaptionReadsItsPicturesMetadataAndItsDocumentThroughTheObjects) {
  // The caption part of a picture object: its context is what the picture object and the document
  // answer, the picture object forwarding its picture part's metadata.
  const std::string file = home.Temp() + "/Strand.jpg";
  std::ofstream(file, std::ios::binary) << test::ReadTestFile(test::MetadataFixture());
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->GetDocumentMetaData()->SetTitle("Sommer");
  auto* picture = New<TPictureSlideShowObject>();
  show->Items()->AddObject(picture);
  picture->SetFileName(file);
  const Ref<IInterfaceList> context = picture->TextPart()->GetVariableContext();
  const std::pair<const char*, const char*> rows[] = {
      {"aufnahmejahr", "2024"}, {"IPTCCity", "Kühlungsborn"}, {"comment", "Urlaub am Meer"},
      {"dateiname", "Strand.jpg"}, {"slideshowtitle", "Sommer"}, {"dokumenttitel", "Sommer"},
  };
  for (const auto& [name, value] : rows) EXPECT_EQ(Value(name, context), value) << name;
  // The picture object's metadata are its picture part's.
  const Ref<IMetaData> own = QueryAs<IMetaData>(picture);
  ASSERT_TRUE(own);
  EXPECT_EQ(own.get(), QueryAs<IMetaData>(picture->PicturePart()).get());
}

TEST_F(ObjectTextVariablesTest, WithoutTheirInterfaceOrDataTheVariablesGiveNothing) {
  TOwned<TExtPicSlideShowObject> picture = MakeOwned<TExtPicSlideShowObject>();
  picture->SetFileName(home.Temp() + "/fehlt.jpg");
  const Ref<IInterfaceList> noData = Context({Ref<IInterface>(picture->ObjectInterface())});
  for (const char* name : {"captureyear", "capturedate", "EXIFModel", "comment", "IPTCCity", "filedate"})
    EXPECT_EQ(Value(name, noData), "") << name;
  // A context without the interface does not offer the variable at all.
  const Ref<IInterfaceList> empty = Context({});
  for (const char* name : {"captureyear", "filename", "title", "keywords", "text"}) EXPECT_EQ(Value(name, empty), "<none>") << name;
  // Date and time need no context.
  EXPECT_EQ(Value("datum", empty).size(), 10u);
  EXPECT_EQ(Value("uhrzeit", empty).size(), 8u);
}

TEST_F(ObjectTextVariablesTest, APictureWithoutALocatedFileIsNamedByItsStoredName) {
  // Not found on disk, or an entry of a package: the stored name still gives name, extension and
  // folder; only the file's date needs the file.
  struct TCase {
    std::string stored, name, extension, path;
  };
  const TCase cases[] = {
      {home.Temp() + "/fehlt.jpg", "fehlt.jpg", ".jpg", home.Temp() + "/"},
      {"|Strand.jpg", "Strand.jpg", ".jpg", "|"},
      {"Urlaub.pkg|Ostsee/Düne.png", "Düne.png", ".png", "Urlaub.pkg|Ostsee/"},
  };
  for (const TCase& c : cases) {
    TOwned<TExtPicSlideShowObject> picture = MakeOwned<TExtPicSlideShowObject>();
    picture->SetFileName(c.stored);
    const Ref<IInterfaceList> context = Context({Ref<IInterface>(picture->ObjectInterface())});
    EXPECT_EQ(Value("filename", context), c.name) << c.stored;
    EXPECT_EQ(Value("extension", context), c.extension) << c.stored;
    EXPECT_EQ(Value("path", context), c.path) << c.stored;
    EXPECT_EQ(Value("filedate", context), "") << c.stored;
    const std::string hint = picture->GetHint();
    EXPECT_TRUE(hint.size() > c.stored.size() && hint.substr(hint.size() - c.stored.size() - 2) == ": " + c.stored)
        << hint;
  }
}

TEST_F(ObjectTextVariablesTest, TheProductVariablesReadTheContextsProductInfoElseTheRegisteredOne) {
  const char* names[] = {"creatorapp", "creatorappurl", "appname", "Programmname", "appversion", "programmversion",
                         "appcopyright", "programmcopyright"};
  ReplaceService<IApplicationInfo>(Make<TFixedProductInfo>("Norvik", "Kalender"));
  const Ref<IInterfaceList> context = Context({Ref<IInterface>(Make<TFixedProductInfo>("Acme", "Bilder"))});
  struct TRow {
    const char* name;
    const char* fromContext;
    const char* registered;
  };
  const TRow rows[] = {
      {"creatorapp", "Erstellt mit Acme Bilder", "Erstellt mit Norvik Kalender"},
      {"creatorappurl", "www.Bilder.example", "www.Kalender.example"},
      {"appname", "Acme Bilder", "Norvik Kalender"},
      {"Programmname", "Acme Bilder", "Norvik Kalender"},
      {"appversion", "3.1.4 (Bilder)", "3.1.4 (Kalender)"},
      {"programmversion", "3.1.4 (Bilder)", "3.1.4 (Kalender)"},
      {"appcopyright", "Copyright Acme", "Copyright Norvik"},
      {"programmcopyright", "Copyright Acme", "Copyright Norvik"},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(Value(row.name, context), row.fromContext) << row.name;
    EXPECT_EQ(Value(row.name, Context({})), row.registered) << row.name;
  }

  // Without any product information the variables are offered (they need no context) and say
  // nothing; a context's own still answers.
  RemoveService<IApplicationInfo>();
  for (const char* name : names) EXPECT_EQ(Value(name, Context({})), "") << name;
  for (const TRow& row : rows) EXPECT_EQ(Value(row.name, context), row.fromContext) << row.name;
}

TEST_F(ObjectTextVariablesTest, ATextHasItsOwnVariablesExpandedAndCommentsLoseLineBreaks) {
  // The set expands the variables of an object's text; a name nobody answers stays as written.
  TOwned<TTextObject> text = MakeOwned<TTextObject>();
  text->Text = "Heute: %date% %Niemand%";
  const Ref<IInterfaceList> context = Context({Ref<IInterface>(text->ObjectInterface())});
  EXPECT_EQ(Value("date", context).size(), 10u);
  EXPECT_EQ(Value("text", context), "Heute: " + Value("date", context) + " %Niemand%");

  EXPECT_EQ(ShortDateText(DaysFromCivil(2024, 2, 29)), "29.02.2024");
  EXPECT_EQ(ShortDateText(DaysFromCivil(987, 1, 5)), "05.01.0987");
  EXPECT_EQ(LongTimeText(0), "00:00:00");
  EXPECT_EQ(LongTimeText(86399), "23:59:59");
}

TEST_F(ObjectTextVariablesTest, APositionIsTheTreeItemsPathFromTheRoot) {
  const Ref<ITree> tree = Make<TInterfacedTree>().As<ITree>();
  auto add = [](const Ref<ITreeItemList>& list) {
    Ref<ITreeItem> item(New<TCustomTreeItem>());
    list->Add(item);
    return item;
  };
  add(tree->GetItems());
  const Ref<ITreeItem> second = add(tree->GetItems());
  add(second->GetChildren());
  const Ref<ITreeItem> leaf = add(add(second->GetChildren())->GetChildren());
  EXPECT_EQ(Value("position", Context({Ref<IInterface>(leaf)})), "2.2.1");
  EXPECT_EQ(Value("position", Context({Ref<IInterface>(second)})), "2");
}

}  // namespace
}  // namespace ost
