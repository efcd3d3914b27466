/*
 * Tests the product information service that the program's modules register. Product name and logo
 * file follow the interface language, and other languages fall back to the English answers.
 * Company name, internal name, registry key and data folder stay the same in every language. The
 * extra interfaces are reached from the same object through As. The tests also check the version
 * strings and folders, the writer strings that a saved slide show carries, and how lookup behaves
 * once the service is removed.
 */
#include "desktop/ApplicationInfoImp.h"

#include <gtest/gtest.h>

#include "desktop/DesktopTestTools.h"
#include "framework/SystemTools.h"
#include "platform/Streams.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

using test::TFakeLocalizer;

class ApplicationInfoTest : public test::TProgramModulesTest {};

TEST_F(ApplicationInfoTest, NamesFollowTheLanguageButKeysAndFoldersDoNot) {
  struct Case {
    std::int32_t Language;
    const char* ProductName;
    const char* Logo;
  };
  // 0x0807 shares its low byte 0x07 with 0x0407, so it gets the German answers; French 0x040C gets
  // the English ones.
  const Case cases[] = {
      {0x0407, "Plenwick", "Ostrevan.jpg"},  // German (Germany)
      {0x0807, "Plenwick", "Ostrevan.jpg"},  // German (Switzerland): the primary language decides
      {0x0409, "Marbury", "Bramfield.jpg"},  // English
      {0x040C, "Marbury", "Bramfield.jpg"},  // French
  };
  // The object is fetched once, before any localizer is set, so each getter must read the current
  // language on every call rather than at creation.
  Ref<IApplicationInfo> info = GetApplicationInfo();
  for (const Case& c : cases) {
    SetLocalizer(Make<TFakeLocalizer>(std::vector<std::int32_t>{c.Language}, c.Language));
    SCOPED_TRACE(c.Language);
    EXPECT_EQ(info->GetProductName(), c.ProductName);
    EXPECT_EQ(info->GetLogoFileName(), c.Logo);
    EXPECT_EQ(info->GetCompanyName(), "Norvik");
    EXPECT_EQ(info->GetInternalName(), "Ostrevan");
    EXPECT_EQ(info->GetRegistryKey(), "\\Software\\Norvik\\Ostrevan\\3.x\\");
    EXPECT_EQ(info->GetDataSubFolder(), "Norvik/Ostrevan3/");
  }
}

TEST_F(ApplicationInfoTest, FurtherInterfacesAnswerByLanguage) {
  Ref<IApplicationInfo> info = GetApplicationInfo();
  // The support and forum interfaces are taken before the localizer changes, so their URLs must
  // also depend on the language at call time.
  Ref<IApplicationRemoteSupport> support = info.As<IApplicationRemoteSupport>();
  Ref<IApplicationForum> forum = info.As<IApplicationForum>();
  ASSERT_TRUE(support && forum);
  EXPECT_TRUE(info.As<IApplicationCloneFiles>());
  EXPECT_TRUE(info.As<IApplicationInfoMarkerA>());
  EXPECT_TRUE(info.As<IApplicationInfoMarkerB>());
  EXPECT_TRUE(info.As<IApplicationCloneFiles>()->GetCloneFiles().empty());
  SetLocalizer(Make<TFakeLocalizer>(std::vector<std::int32_t>{0x0407}, 0x0407));
  const std::string germanSupport = support->GetRemoteSupportURL(), germanForum = forum->GetForumURL();
  SetLocalizer(Make<TFakeLocalizer>(std::vector<std::int32_t>{0x0409}, 0x0409));
  const std::string englishSupport = support->GetRemoteSupportURL(), englishForum = forum->GetForumURL();
  SetLocalizer(nullptr);
  // rfind with position 0 is a starts-with test, so each address must begin with the homepage URL
  // and a slash.
  for (const std::string& address : {germanSupport, germanForum, englishSupport, englishForum})
    EXPECT_EQ(address.rfind(info->GetHomepageURL() + "/", 0), 0u) << address;
  EXPECT_NE(germanSupport, englishSupport);
  EXPECT_NE(germanForum, englishForum);
  EXPECT_EQ(forum->GetForumText1(), "");
  EXPECT_EQ(forum->GetForumText2(), "");
}

TEST_F(ApplicationInfoTest, VersionsFoldersAndLanguageRules) {
  Ref<IApplicationInfo> info = GetApplicationInfo();
  EXPECT_EQ(info->GetMajorVersion(), "3");
  EXPECT_EQ(info->GetShortVersion(), "3.6");
  EXPECT_EQ(info->GetReleaseSuffix(), ".07");
  // The full version is the short version followed by the release suffix: "3.6" plus ".07" gives
  // "3.6.07".
  EXPECT_EQ(info->GetVersion(), "3.6.07");
  EXPECT_EQ(info->GetHelpFileName(), "Ostrevan_de.chm");
  EXPECT_EQ(info->GetHomepageURL(), "https://" + info->GetHomepageHost());
  EXPECT_EQ(info->GetPluginFolder(), GetCommonFilesDir() + "Norvik/Plugins/Ostrevan3x/");

  Ref<IApplicationLanguageInfo> language = info.As<IApplicationLanguageInfo>();
  ASSERT_TRUE(language);
  EXPECT_EQ(language->GetPreferredLanguageID(), 0);
  EXPECT_TRUE(language->CanChooseLanguage());
  EXPECT_TRUE(language->AskLanguageAtFirstStart());
  EXPECT_EQ(language->GetLanguageDownloadAddress(), "");
  EXPECT_EQ(language->GetLanguageDLLFolder(), "Norvik/Ostrevan3/LangDLL/");
  EXPECT_EQ(language->GetLanguagePrompt(), SLanguagePrompt);
}

TEST_F(ApplicationInfoTest, SavedDocumentsNameTheProductThatWroteThem) {
  const TDocumentWriterInfo& writer = DocumentWriterInfo();
  EXPECT_EQ(writer.Version, "3.6.07");
  EXPECT_EQ(writer.ProductName, "Plenwick");
  EXPECT_EQ(writer.InternalName, "Ostrevan");
  // The writer chunk at the end of a saved document: its ID, then the three strings.
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TMemoryStream memory;
  ASSERT_TRUE(show->SaveToStream(memory));
  // The stream's raw bytes are copied into a string so that find can search them.
  const std::string bytes(static_cast<const char*>(memory.GetMemory()), static_cast<std::size_t>(memory.GetSize()));
  // find returns the first occurrence, so the order checks compare where each string first appears
  // in the saved bytes.
  const std::size_t version = bytes.find("3.6.07"), product = bytes.find("Plenwick"), internal = bytes.find("Ostrevan");
  ASSERT_NE(version, std::string::npos);
  EXPECT_LT(version, product);
  EXPECT_LT(product, internal);
  EXPECT_EQ(bytes.back(), '\0');
}

// This test runs without the fixture so it can check the state after the scope ends, when no
// module set is installed.
TEST(ApplicationInfoAccessTest, WithoutRegistrationFindAnswersNilAndGetRaises) {
  {
    const TProgramModulesScope modules(TProgramModules::Documents);
    EXPECT_TRUE(FindApplicationInfo()) << "every set registers it";
    // Removing the service shows the difference between the two accessors: Find answers nil, while
    // Get throws Exception.
    RemoveService<IApplicationInfo>();
    EXPECT_FALSE(FindApplicationInfo());
    EXPECT_THROW(GetApplicationInfo(), Exception);
  }
  EXPECT_FALSE(FindApplicationInfo()) << "no factory at all";
}

}  // namespace
}  // namespace ost
