// What the one registration module sets up for the text objects: the vector-text effects and path
// shapes in the program's plug-in class registry, their settings class in the program property list,
// and the expansion of text variables in the texts of slide-show objects.
#include "desktop/ProgramModules.h"

#include <gtest/gtest.h>

#include "desktop/DesktopTestTools.h"
#include "persistence/ExternalPlugins.h"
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

}  // namespace
}  // namespace ost
