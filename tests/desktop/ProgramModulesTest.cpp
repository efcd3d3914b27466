// What the one registration module sets up for the text objects: the vector-text effects and path
// shapes in the program's plug-in class registry, their settings class in the program property list,
// and the expansion of text variables in the texts of slide-show objects.
#include "desktop/ProgramModules.h"

#include <gtest/gtest.h>

#include <functional>

#include "desktop/DesktopTestTools.h"
#include "editing/ImageListImp.h"
#include "editing/TemporaryClipboardInt.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/StartupModules.h"
#include "framework/TimerManagerInt.h"
#include "persistence/ExternalPlugins.h"
#include "platform/SysUtils.h"
#include "slideshow/SoundSystem.h"
#include "persistence/PropertiesList.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TextSlideShowObject.h"

namespace ost {
namespace {

class ProgramModulesTest : public test::TProgramModulesTest {};

TEST_F(ProgramModulesTest, TheProgramRegistersTheTextEffectsAndTheirSettings) {
  TPlugins* registry = GetExternalPluginClasses();
  ASSERT_TRUE(registry);
  for (const char* name :
       {"TSimpleZoomVectorTextEffect", "TRandomVectorTextEffect", "TXPathTextEffectPlugin",
        "TTrianglePathTextEffectPlugin", "TSchleifePathTextEffectPlugin", "TBorderPathTextEffectPlugin",
        "TWavePathTextEffectPlugin", "TSpiralPathTextEffectPlugin", "TLittleSpiralPathTextEffectPlugin",
        "TWildSchleifeLeftPathTextEffectPlugin", "TWildSchleifeRightPathTextEffectPlugin"})
    EXPECT_TRUE(registry->FindPluginClass(name)) << name;
  TPropertiesList* properties = GetProgramProperties();
  ASSERT_TRUE(properties);
  const TPropertiesListItem* item = properties->FindItem(TVectorTextEffectProperties::StaticClass());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Category, SBasicSettingsCategory);
}

TEST(ProgramModulesTextTest, TextsOfSlideShowObjectsExpandTheirVariables) {
  const TProgramModulesScope modules(TProgramModules::Pages);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->Items()->AddObject(New<TTextSlideShowObject>());
  auto* text = New<TTextSlideShowObject>();
  show->Items()->AddObject(text);
  text->SetWideText("Nr. %position%: 100%% - %unbekannt%");
  EXPECT_EQ(text->GetExpandedText(), "Nr. 2: 100% - %unbekannt%");
  // A text naming itself shows itself once and stops.
  text->SetWideText("[%text%]");
  const std::string expanded = text->GetExpandedText();
  EXPECT_EQ(expanded.rfind("[[", 0), 0u) << expanded;
  EXPECT_EQ(text->GetName(), "[%text%]");
}

// What the tools' sets must answer and once answered only in the program's: the product information
// (product variables, stored sound settings), the sound system, the image list and the temporary
// clipboard of the layout designer.
TEST(ProgramModulesSetTest, TheSmallerSetsAnswerWhatTheirCodeAsksFor) {
  for (const TStartupModule* set : {&TProgramModules::Documents, &TProgramModules::Pages}) {
    SCOPED_TRACE(set->Name);
    const TProgramModulesScope modules(*set);
    EXPECT_EQ(GetService<IApplicationInfo>()->GetCompanyName(), "Norvik");
    const Ref<ISoundSystem> sound = GetService<ISoundSystem>();
    EXPECT_TRUE(SameObject(sound, GetService<ISoundSystem>())) << "one sound system for the process";
    EXPECT_TRUE(SameObject(GetService<IBaseImageList>(), GetService<IBaseImageList>()));
    const Ref<ITemporaryClipboard> clipboard = GetService<ITemporaryClipboard>();
    clipboard->WriteDouble("Winkel", 12.5);
    EXPECT_EQ(GetService<ITemporaryClipboard>()->ReadDouble("Winkel", 0), 12.5);
  }
}

TEST(ProgramModulesSetTest, TheProductVariablesOfTextsNameTheProductInThePageSet) {
  const TProgramModulesScope modules(TProgramModules::Pages);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  auto* text = New<TTextSlideShowObject>();
  show->Items()->AddObject(text);
  text->SetWideText("%appname%");
  const Ref<IApplicationInfo> info = GetService<IApplicationInfo>();
  EXPECT_EQ(text->GetExpandedText(), info->GetCompanyName() + " " + info->GetProductName());
}

TEST(ProgramModulesSetTest, ADoubleReplacesARegisteredServiceUntilTheSetEnds) {
  const Ref<IInterface> twin = Make<TImageListImp>().As<IInterface>();
  {
    const TProgramModulesScope modules(TProgramModules::Documents);
    const Ref<IBaseImageList> real = GetService<IBaseImageList>();
    ReplaceService(IBaseImageList::IID, twin);
    EXPECT_TRUE(SameObject(GetService<IBaseImageList>(), twin));
    EXPECT_FALSE(SameObject(GetService<IBaseImageList>(), real));
    // Only the program registers the timer manager: nothing to replace in this set.
    try {
      ReplaceService(ITimerManager::IID, twin);
      ADD_FAILURE() << "the document set has no timer manager";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("kann nicht ersetzt werden"), std::string::npos) << e.Message();
    }
    {
      const TDataKeyedLookup gone;
      EXPECT_FALSE(GetInterfaceFactory()->TryGet<ITimerManager>()) << "no double beside a missing service";
    }
  }
  const TProgramModulesScope again(TProgramModules::Documents);
  EXPECT_FALSE(SameObject(GetService<IBaseImageList>(), twin)) << "a new start registers the real image list";
}

TEST(ProgramModulesSetTest, ARemovedServiceIsMissingUntilTheSetStartsAgain) {
  const auto raises = [](const std::function<void()>& call, const char* text) {
    try {
      call();
      ADD_FAILURE() << "no error; expected: " << text;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(text), std::string::npos) << e.Message();
    }
  };
  {
    const TProgramModulesScope modules(TProgramModules::Documents);
    RemoveService<IBaseImageList>();
    EXPECT_FALSE(GetInterfaceFactory()->TryGet<IBaseImageList>());
    raises([] { (void)GetService<IBaseImageList>(); }, "Interface konnte nicht erstellt werden");
    // Gone is gone: neither removed again nor replaced by a double.
    raises([] { RemoveService<IBaseImageList>(); }, "kann nicht entfernt werden");
    raises([] { ReplaceService(IBaseImageList::IID, Make<TImageListImp>().As<IInterface>()); },
           "kann nicht ersetzt werden");
    raises([] { RemoveService<ITimerManager>(); }, "kann nicht entfernt werden");
  }
  const TProgramModulesScope again(TProgramModules::Documents);
  EXPECT_TRUE(GetInterfaceFactory()->TryGet<IBaseImageList>()) << "a new start registers the image list again";
}

}  // namespace
}  // namespace ost
