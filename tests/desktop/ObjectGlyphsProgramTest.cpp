// The glyphs the program carries: every object kind the program registers has one, and it reaches the
// image list as a picture with its transparent corners and its tile.
#include <gtest/gtest.h>

#include "desktop/DesktopTestTools.h"
#include "editing/ImageListInt.h"
#include "framework/AfterInitialization.h"
#include "imaging/Bitmap32Imp.h"
#include "slideshow/PluginTask.h"
#include "slideshow/SlideShowObjectImp.h"

namespace ost {
namespace {

class ObjectGlyphsProgramTest : public test::TProgramModulesTest {};

TEST_F(ObjectGlyphsProgramTest, EveryKindTheProgramRegistersHasItsGlyph) {
  const Ref<IBaseImageList> images = GetService<IBaseImageList>();
  // The start-up sequence runs the queue, in which the glyphs are added once every kind is known.
  GetAfterInitialization()->RunList(true);
  const TPlugins& kinds = SlideShowObjectClasses();
  ASSERT_GT(kinds.GetCount(), 5);
  for (int i = 0; i < kinds.GetCount(); ++i) {
    const std::string name = kinds.GetItem(i)->PluginClass()->ClassName() + "Glyph";
    Ref<IInterface> image;
    images->GetImageByName(name, image);
    TBitmap32* glyph = GetTBitmap32(image.As<IBitmap32>());
    ASSERT_TRUE(glyph) << name;
    ASSERT_EQ(glyph->Width(), 32) << name;
    ASSERT_EQ(glyph->Height(), 32) << name;
    // A rounded tile: the corner is transparent, the middle of the left edge opaque.
    EXPECT_EQ(glyph->Bits()[0] >> 24, 0u) << name;
    EXPECT_EQ(glyph->Bits()[16 * 32 + 3] >> 24, 0xFFu) << name;
  }
}

}  // namespace
}  // namespace ost
