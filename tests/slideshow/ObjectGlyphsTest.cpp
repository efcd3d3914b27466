// The object glyphs: every registered object kind whose glyph the program carries gets it in the
// image-list service under "<class name>Glyph", scaled with the Lanczos resampler; a kind without one
// gets no entry and the others are still added.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "editing/ImageListImp.h"
#include "framework/AfterInitialization.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/bitmap/Bitmap32.h"
#include "persistence/EmbeddedResources.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/PluginTask.h"

namespace ost {
namespace {

class TGlyphKindFirst : public test::TTestPlayable {
  OST_CLASS(TGlyphKindFirst, test::TTestPlayable)
};
class TGlyphKindWithout : public test::TTestPlayable {
  OST_CLASS(TGlyphKindWithout, test::TTestPlayable)
};
class TGlyphKindLast : public test::TTestPlayable {
  OST_CLASS(TGlyphKindLast, test::TTestPlayable)
};

// A 4 x 2 PNG, made by the picture codecs, whose pixel (1, 0) is Marker.
const std::vector<std::uint8_t>& GlyphPng(TColor32 marker) {
  static std::map<TColor32, std::vector<std::uint8_t>> files;
  std::vector<std::uint8_t>& file = files[marker];
  if (file.empty()) {
    std::vector<TColor32> pixels(8, 0x80FFFFFF);
    pixels[1] = marker;
    file = CreateGraphicByExtension(".png")->SaveToBytes({pixels.data(), 4, 2});
  }
  return file;
}

// The program's glyph resources for the first and the last kind (none for the one between).
void CarryGlyphs() {
  static const bool carried = [] {
    const std::vector<std::uint8_t>& first = GlyphPng(0xFF102030);
    const std::vector<std::uint8_t>& last = GlyphPng(0xFF405060);
    RegisterResource(kProgramModule, "TGlyphKindFirstGlyph", "RCDATA", first.data(), first.size());
    RegisterResource(kProgramModule, "TGlyphKindLastGlyph", "RCDATA", last.data(), last.size());
    return true;
  }();
  (void)carried;
}

// The document set, in which the image list is registered and the glyphs of the kinds known at its
// start were added; the test kinds join after it.
class ObjectGlyphsTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    CarryGlyphs();
    for (TClass cls : kKinds) RegisterSlideShowObjectClass(cls);
  }
  void TearDown() override {
    for (TClass cls : kKinds) UnregisterSlideShowObjectClass(cls);
    TDocumentSetTest::TearDown();
  }
  static Ref<IBitmap32> Glyph(const Ref<IBaseImageList>& images, const std::string& name) {
    Ref<IInterface> image;
    images->GetImageByName(name, image);
    return image.As<IBitmap32>();
  }

  const TClass kKinds[3] = {TGlyphKindFirst::StaticClass(), TGlyphKindWithout::StaticClass(),
                            TGlyphKindLast::StaticClass()};
};

TEST_F(ObjectGlyphsTest, KindsWithAGlyphGetItInTheImageListTheOthersNone) {
  const Ref<IBaseImageList> images = GetService<IBaseImageList>();
  EXPECT_EQ(images->IndexOf("TGlyphKindFirstGlyph"), -1) << "the kind joined after the set's glyphs were added";
  RegisterObjectGlyphs();

  EXPECT_EQ(images->IndexOf("TGlyphKindWithoutGlyph"), -1);
  struct Case {
    const char* Name;
    TColor32 Marker;
  };
  for (const Case& c : {Case{"TGlyphKindFirstGlyph", 0xFF102030}, Case{"TGlyphKindLastGlyph", 0xFF405060}}) {
    const Ref<IBitmap32> glyph = Glyph(images, c.Name);
    ASSERT_TRUE(glyph) << c.Name;
    EXPECT_EQ(glyph->GetResamplerIndex(), kResamplerLanczos) << c.Name;
    TBitmap32* bitmap = GetTBitmap32(glyph);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->Width(), 4);
    ASSERT_EQ(bitmap->Height(), 2);
    EXPECT_EQ(bitmap->Bits()[1], c.Marker) << c.Name;
    EXPECT_EQ(bitmap->Bits()[0], 0x80FFFFFFu) << c.Name << ": the transparency stays";
  }

  // An object asks the service for its kind's glyph.
  TOwned<TGlyphKindLast> obj = MakeOwned<TGlyphKindLast>();
  EXPECT_EQ(obj->GetGlyphName(), "TGlyphKindLastGlyph");
  EXPECT_EQ(obj->GetGlyph().get(), Glyph(images, "TGlyphKindLastGlyph").get());
  TOwned<TGlyphKindWithout> without = MakeOwned<TGlyphKindWithout>();
  EXPECT_FALSE(without->GetGlyph());
}

TEST_F(ObjectGlyphsTest, TheGlyphsAreAddedOnceTheQueueRunsAndNothingHappensWithoutAService) {
  const Ref<IBaseImageList> images = GetService<IBaseImageList>();
  InitObjectGlyphsModule();
  EXPECT_EQ(images->IndexOf("TGlyphKindFirstGlyph"), -1) << "queued, not yet run";
  GetAfterInitialization()->RunList(true);
  EXPECT_NE(images->IndexOf("TGlyphKindFirstGlyph"), -1);

  // A process without the image list: the glyphs have nowhere to go, and that is no error.
  RemoveService<IBaseImageList>();
  EXPECT_NO_THROW(RegisterObjectGlyphs());
}

}  // namespace
}  // namespace ost
