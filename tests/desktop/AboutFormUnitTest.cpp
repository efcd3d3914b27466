// The about dialog: what it shows from the product information, the logo chosen by the interface
// language and found among the program's resources, and only one dialog open at a time.
#include "desktop/AboutFormUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "desktop/DesktopTestTools.h"
#include "framework/ApplicationInfoInt.h"
#include "imaging/Bitmap32Tools.h"

namespace ost {
namespace {

using test::TFakeLocalizer;

// Records what it shows; while "open" it asks for the dialog again, as a second click on the tray
// icon would.
class TFakeAboutWindow : public Implements<TInterfacedObject, IAboutWindow> {
  OST_CLASS(TFakeAboutWindow, TInterfacedObject)

 public:
  void ShowModal(const TAboutFormContent& content, const std::function<void()>& settingsAction) override {
    ++Shown;
    Content = content;
    if (settingsAction) settingsAction();
    if (AskAgainWhileOpen) ShowAboutDialog({});
  }
  void Focus() override { ++Focused; }
  void Renew(const TAboutFormContent& content) override { Renewed.push_back(content); }

  int Shown = 0;
  int Focused = 0;
  bool AskAgainWhileOpen = false;
  TAboutFormContent Content;
  std::vector<TAboutFormContent> Renewed;
};

class AboutFormUnitTest : public test::TProgramModulesTest {
 protected:
  void TearDown() override {
    SetAboutWindow(nullptr);
    TProgramModulesTest::TearDown();
  }
};

TEST_F(AboutFormUnitTest, ASecondRequestFocusesTheOpenDialog) {
  EXPECT_FALSE(ShowAboutDialog({})) << "no window installed";
  auto window = Make<TFakeAboutWindow>();
  SetAboutWindow(window);
  window->AskAgainWhileOpen = true;
  int settings = 0;
  EXPECT_TRUE(ShowAboutDialog([&] { ++settings; }));
  EXPECT_EQ(window->Shown, 1);
  EXPECT_EQ(window->Focused, 1);
  EXPECT_EQ(settings, 1) << "the second button runs the action it was given";
  // Once closed, the next request opens a new dialog.
  window->AskAgainWhileOpen = false;
  EXPECT_TRUE(ShowAboutDialog({}));
  EXPECT_EQ(window->Shown, 2);
  EXPECT_EQ(window->Focused, 1);
}

TEST_F(AboutFormUnitTest, ShowsTitleNoticeVersionAndHomepage) {
  auto window = Make<TFakeAboutWindow>();
  SetAboutWindow(window);
  ShowAboutDialog({});
  Ref<IApplicationInfo> info = GetApplicationInfo();
  const TAboutFormContent& c = window->Content;
  EXPECT_EQ(c.Caption, "Info über ...");
  EXPECT_EQ(c.Title, "Norvik Plenwick");
  EXPECT_EQ(c.Notice, info->GetCopyright());
  EXPECT_EQ(c.VersionText, "Version 3.6.07");
  EXPECT_EQ(c.LinkText, info->GetHomepageHost());
  EXPECT_EQ(c.LinkAddress, "https://" + info->GetHomepageHost());
  ASSERT_TRUE(c.Logo);
  EXPECT_EQ(c.Logo->GetWidth(), kAboutLogoWidth);
  EXPECT_EQ(c.Logo->GetHeight(), kAboutLogoHeight);
}

// A language switch while the dialog is open (from the settings its second button opens) renews what
// it shows: the product's name and the logo follow the language, the caption too. A switch after it
// closed renews nothing.
TEST_F(AboutFormUnitTest, ASwitchWhileOpenRenewsTitleCaptionAndLogo) {
  auto localizer = Make<TFakeLocalizer>(std::vector<std::int32_t>{kLanguageGerman, test::kEnglishUS});
  SetLocalizer(localizer);
  auto window = Make<TFakeAboutWindow>();
  SetAboutWindow(window);
  const auto switchTo = [&](std::int32_t language) {
    localizer->SwitchLanguage(language);
    NotifyLanguageListeners();
  };
  ShowAboutDialog([&] { switchTo(test::kEnglishUS); });
  ASSERT_EQ(window->Renewed.size(), 1u);
  const TAboutFormContent& renewed = window->Renewed.front();
  EXPECT_EQ(window->Content.Title, "Norvik Plenwick");
  EXPECT_EQ(renewed.Title, "Norvik Marbury");
  EXPECT_EQ(renewed.Caption, "Info über ...") << "the fake localizer translates nothing; the caption is Tr's";
  ASSERT_TRUE(window->Content.Logo);
  ASSERT_TRUE(renewed.Logo);
  const Ref<IBitmap32> international = LoadAboutLogo(kAboutLogoWidth, kAboutLogoHeight);
  const std::size_t count = std::size_t(kAboutLogoWidth) * kAboutLogoHeight;
  EXPECT_TRUE(std::equal(renewed.Logo->GetBits(), renewed.Logo->GetBits() + count, international->GetBits()));
  EXPECT_FALSE(std::equal(window->Content.Logo->GetBits(), window->Content.Logo->GetBits() + count,
                          international->GetBits()));
  switchTo(kLanguageGerman);
  EXPECT_EQ(window->Renewed.size(), 1u) << "closed: nothing to renew";
}

TEST_F(AboutFormUnitTest, TheInterfaceLanguagePicksTheLogo) {
  struct Case {
    std::int32_t Language;
    const char* Resource;
  };
  const Case cases[] = {
      {0x0407, "DesktopSplashLogo_German"},
      {0x0807, "DesktopSplashLogo_German"},  // German (Switzerland): the primary language decides
      {0x0409, "DesktopSplashLogo_Intl"},
      {0x040C, "DesktopSplashLogo_Intl"},
  };
  for (const Case& c : cases) {
    SetLocalizer(Make<TFakeLocalizer>(std::vector<std::int32_t>{c.Language}, c.Language));
    EXPECT_EQ(GetAboutLogoResourceName(), c.Resource) << c.Language;
    const Ref<IBitmap32> logo = LoadAboutLogo(kAboutLogoWidth, kAboutLogoHeight);
    ASSERT_TRUE(logo) << c.Language;
    EXPECT_EQ(logo->GetWidth(), kAboutLogoWidth);
  }
}

TEST_F(AboutFormUnitTest, BothLogosAreProgramResourcesThatDecodeAndDiffer) {
  const Ref<IBitmap32> german = LoadBitmap32FromResource(HInstance(), "DesktopSplashLogo_German", "jpg", dmOpaque);
  const Ref<IBitmap32> intl = LoadBitmap32FromResource(HInstance(), "DesktopSplashLogo_Intl", "jpg", dmOpaque);
  ASSERT_TRUE(german);
  ASSERT_TRUE(intl);
  ASSERT_EQ(german->GetWidth(), intl->GetWidth());
  ASSERT_EQ(german->GetHeight(), intl->GetHeight());
  const std::size_t count = std::size_t(german->GetWidth()) * std::size_t(german->GetHeight());
  std::size_t different = 0;
  for (std::size_t i = 0; i < count; ++i) different += german->GetBits()[i] != intl->GetBits()[i];
  EXPECT_GT(different, count / 100) << "the two logos carry different product names";
}

}  // namespace
}  // namespace ost
