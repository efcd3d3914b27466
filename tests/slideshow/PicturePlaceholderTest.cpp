// The placeholder a picture shows while its file cannot be loaded, as the player draws it frame after
// frame: its text is laid out once and kept, and every frame looks exactly as if the text were laid
// out and drawn afresh (outline at the eight neighbouring places, then the white face).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DocumentSetFixture.h"
#include "imaging/Bitmap32Text.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/FontImp.h"
#include "slideshow/HeadlessSlideShowPlayer.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "support/TempHome.h"

namespace ost {
namespace {

constexpr TColor32 kGrey = 0xFF708090;

// The placeholder of Picture over the whole of a Width x Height output of grey, each part drawn as
// it is drawn once: the frame and cross, the text measured, its outline and its face.
template <class TPicture>
void DrawReference(TPicture& picture, TBitmap32& out, int width, int height) {
  out.SetSize(width, height);
  out.Clear(kGrey);
  const TRect r{0, 0, width, height};
  picture.TBaseBitmapSlideShowObject::PaintPlaceholderRect(out, r);
  TRect box{r.Left + 10, r.Top, r.Right - 10, r.Bottom};
  if (box.Right <= box.Left) return;
  const std::string text = picture.GetPlaceholderText();
  constexpr std::uint32_t kFlags = kDTCenter | kDTWordBreak;
  const TFont font;
  const std::int32_t shift = (height - MeasureText(font, text, kFlags, box.Right - box.Left).cy) / 2;
  box.Top += shift;
  box.Bottom += shift;
  for (const auto& [dx, dy] : {std::pair{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}})
    DrawTextOnBitmap32(out, font, {box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy}, text, 0xFF000000,
                       kFlags);
  DrawTextOnBitmap32(out, font, box, text, 0xFFFFFFFF, kFlags);
}

// The first differing pixel of two bitmaps of one size, as "x,y: a b"; "" when they are equal.
std::string FirstDifference(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "the sizes differ";
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y))
        return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.GetPixel(x, y)) + " " +
               std::to_string(b.GetPixel(x, y));
  return {};
}

using PicturePlaceholderTest = test::TDocumentSetTest;

// Both picture classes, on outputs where the text fits, where its lines run past the output's top
// and bottom (a small output), and where no text fits beside the frame: frames at three times of
// the picture all equal the placeholder drawn afresh.
TEST_F(PicturePlaceholderTest, EveryFrameShowsThePlaceholderAsDrawnAfresh) {
  test::TTempHome home;
  struct TSize2 {
    int width, height;
  };
  for (const TSize2 size : {TSize2{320, 240}, TSize2{96, 40}, TSize2{18, 60}}) {
    for (const bool extended : {false, true}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (extended ? " extended" : ""));
      TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
      show->ShowProperties()->SetEndAction(1);
      TBitmap32 reference;
      const std::string file = home.Temp() + "/ordner/fehlt.jpg";
      if (extended) {
        auto* obj = New<TExtPicSlideShowObject>();
        show->Items()->AddObject(obj);
        obj->SetFileName(file);
        obj->SetDuration(1000);
        DrawReference(*obj, reference, size.width, size.height);
      } else {
        auto* obj = New<TPicSlideShowObject>();
        show->Items()->AddObject(obj);
        obj->SetFileName(file);
        obj->SetDuration(1000);
        DrawReference(*obj, reference, size.width, size.height);
      }
      THeadlessSlideShowPlayer player;
      player.Background = kGrey;
      player.SetOutputSize(size.width, size.height);
      player.Start(show.get());
      for (const std::int32_t t : {0, 400, 800}) {
        player.RenderAt(t);
        EXPECT_EQ(FirstDifference(*player.GetFrontBuffer(), reference), "") << t << " ms";
      }
      player.Stop();
    }
  }
}

}  // namespace
}  // namespace ost
