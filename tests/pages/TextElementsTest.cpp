// The text elements: their stored forms (the user text's older form with only the wide string), the
// page number with its preview placeholder and mirrored alignment, the picture caption linked to
// the N-th picture-list element of its page; and the registration of every element, event and date
// function class as object plug-ins, the duplicate refused.
#include <gtest/gtest.h>

#include "framework/Plugins.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "pages/CalculatedCalendarEventItems.h"
#include "pages/CalendarDate.h"
#include "pages/CalendarEventItem.h"
#include "pages/CalendarEventTree.h"
#include "pages/PageElementRegistration.h"
#include "pages/PrintWizardPageTemplate.h"
#include "pages/PagesTestTools.h"
#include "pages/PrintPageElementCalendarGrid.h"
#include "pages/PrintPageElementPageNumberText.h"
#include "pages/WexoPageElementPictureText.h"

namespace ost {
namespace {

using test::Bytes;

class TextElementsTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    TPagesServicesTest::SetUp();
  }
};

template <class T>
Bytes Saved(T& element) {
  return test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(element.Properties()->SaveToZirpStream(static_cast<TZirpStream&>(z)));
  });
}

template <class T>
bool Loaded(T& element, const Bytes& bytes) {
  bool ok = false;
  test::ReadBytes(bytes, [&](IZirpStream& z) { ok = element.Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)); });
  return ok;
}

TEST_F(TextElementsTest, UserTextDefaultsAndStoredForms) {
  TOwned<TPrintPageElementUserText> text(MakeOwned<TPrintPageElementUserText>());
  EXPECT_EQ(text->GetText(), "Ihr Text");
  EXPECT_FALSE(text->ImageSettings().TextOutside);
  EXPECT_EQ(text->ImageSettings().TextAlignment, 0);
  EXPECT_EQ(text->GetIconName(), "TWexoPageElementUserText");
  EXPECT_EQ(text->GetInstanceCaption(), "Text: Ihr Text");
  text->TextSettings().Text = "Mai";
  const Bytes written = Saved(*text);
  Bytes own;
  test::PutInt(own, 0);  // the empty wide string
  test::PutString(own, "Mai");
  const Bytes expected = test::SubChunk(own);
  ASSERT_GE(written.size(), expected.size());
  EXPECT_EQ(Bytes(written.end() - static_cast<std::ptrdiff_t>(expected.size()), written.end()), expected);

  // An older record: the text only as the wide string.
  Bytes older(written.begin(), written.end() - static_cast<std::ptrdiff_t>(expected.size()));
  Bytes oldOwn;
  test::PutInt(oldOwn, 3);
  for (char c : std::string("Juni")) oldOwn.insert(oldOwn.end(), {static_cast<std::uint8_t>(c), 0});
  oldOwn.resize(oldOwn.size() - 2);  // "Jun" in UTF-16
  test::Append(older, test::SubChunk(oldOwn));
  TOwned<TPrintPageElementUserText> copy(MakeOwned<TPrintPageElementUserText>());
  EXPECT_TRUE(Loaded(*copy, older));
  EXPECT_EQ(copy->GetText(), "Jun");
}

TEST_F(TextElementsTest, PageNumberShowsItsPage) {
  TOwned<TPrintWizardPageTemplate> page(MakeOwned<TPrintWizardPageTemplate>());
  auto* number = New<TPrintPageElementPageNumberText>();
  page->Elements().Add(number);
  EXPECT_EQ(number->GetBounds().Right, 2.0 / 21.0);
  page->PageNumber = 3;
  EXPECT_EQ(number->GetDisplayText(), "<Seitennummer>");
  number->RenderMode = kRenderModeOutput;
  EXPECT_EQ(number->GetDisplayText(), "3");
  number->TextSettings().Text = "Seite";
  EXPECT_EQ(number->GetDisplayText(), "Seite");

  number->PageNumberSettings().MirrorOnEvenPages = true;
  const Bytes written = Saved(*number);
  // The settings end with an empty sub-chunk and one holding the byte MirrorOnEvenPages.
  Bytes tail = test::SubChunk({});
  test::Append(tail, test::SubChunk({0x01}));
  EXPECT_EQ(Bytes(written.end() - static_cast<std::ptrdiff_t>(tail.size()), written.end()), tail);
  TOwned<TPrintPageElementPageNumberText> copy(MakeOwned<TPrintPageElementPageNumberText>());
  EXPECT_TRUE(Loaded(*copy, written));
  EXPECT_TRUE(copy->PageNumberSettings().MirrorOnEvenPages);
  EXPECT_EQ(copy->TextSettings().Text, "Seite");
}

TEST_F(TextElementsTest, PictureCaptionLinksTheNthListPicture) {
  TOwned<TPrintWizardPageTemplate> page(MakeOwned<TPrintWizardPageTemplate>());
  auto* fixed = New<TPrintPageElementPicture>();
  fixed->PrintPictureSettings().FromPictureList = false;
  page->Elements().Add(fixed);
  auto* first = New<TPrintPageElementPicture>();
  page->Elements().Add(first);
  auto* caption = New<TWexoPageElementPictureText>();
  page->Elements().Add(caption);
  EXPECT_EQ(caption->GetText(), "");
  caption->CaptionSettings().PictureNumber = 4;
  EXPECT_EQ(caption->GetText(), "<Bildbeschriftung von Bild 4>");
  caption->RenderMode = kRenderModeOutput;
  EXPECT_EQ(caption->GetText(), "");
  EXPECT_FALSE(caption->GetLinkedPicture());
  // The first picture-list element is the second element of the page.
  const Ref<ITreeItem> object = CreateTreeItemPlugin(TCalendarFixedEventItem::StaticClass());
  first->SetRenderObject(object);
  caption->CaptionSettings().PictureNumber = 1;
  EXPECT_EQ(caption->GetLinkedPicture().get(), object.get());

  const Bytes written = Saved(*caption);
  TOwned<TWexoPageElementPictureText> copy(MakeOwned<TWexoPageElementPictureText>());
  EXPECT_TRUE(Loaded(*copy, written));
  EXPECT_EQ(copy->CaptionSettings().PictureNumber, 1);
}

TEST_F(TextElementsTest, EveryClassRegistersOnceAndGoesAgain) {
  const std::vector<TClass> classes = PageElementPluginClasses();
  // 15 elements, the date-passed event and events (the rectangle twice), 22 holidays.
  EXPECT_EQ(classes.size(), 15u + GetCalculatedHolidayClasses().size());
  EXPECT_EQ(GetCalculatedHolidayClasses().size(), 22u);
  // The page set registered every one of them; no date function is a plug-in (the calendar date
  // frame would offer it), yet stored dates still find their functions by class name.
  EXPECT_NE(FindObjectPlugin(TPrintPageElementCalendarGrid::StaticClass()), nullptr);
  EXPECT_EQ(FindObjectPlugin(TCalendarDateFunctionWeekEnd::StaticClass()), nullptr);
  EXPECT_EQ(GetClass("TCalendarDateFunctionAddDate"), TCalendarDateFunctionAddDate::StaticClass());
  EXPECT_EQ(GetClass("TCalendarDateFunctionWeekEnd"), TCalendarDateFunctionWeekEnd::StaticClass());
  // Stored projects name the classes.
  EXPECT_EQ(GetClass("TPrintPageElementCalendarGrid"), TPrintPageElementCalendarGrid::StaticClass());
  EXPECT_EQ(GetClass("TPrintPageElementPageNumberText"), TPrintPageElementPageNumberText::StaticClass());
  EXPECT_EQ(RegisterPageElementPlugins(), 0) << "all present already";
  UnregisterPageElementPlugins();
  EXPECT_EQ(FindObjectPlugin(TPrintPageElementCalendarGrid::StaticClass()), nullptr);
  EXPECT_EQ(RegisterPageElementPlugins(), static_cast<int>(classes.size()) - 1);
}

}  // namespace
}  // namespace ost
