// The view's grid as a user meets it through `qvstool edit --grid CELLS` on a virtual display: a
// picture dragged in the layout designer lands on the grid's lines, as the saved list shows
// (`qvstool dump`); without --grid the same drag puts it where the mouse left it.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "DesignerWindowFixture.h"
#include "desktop/ProgramModules.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {
namespace {

using test::kViewMargin;
constexpr int kM = kViewMargin;

class DesignerGridTest : public test::TDesignerWindowTest {
 protected:
  // Puts the picture of List (and its picture part) at Rect, in relative units.
  void PlacePicture(const std::string& list, const TDoubleRect& rect) {
    const TProgramModulesScope modules(TProgramModules::Documents);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->SetFileName((dir / list).generic_string());
    ASSERT_EQ(show->WholeDocumentProblem(show->LoadFromFile((dir / list).string())), "");
    std::vector<TSlideShowObject*> all;
    show->CollectObjects(all);
    for (TSlideShowObject* object : all)
      if (auto* picture = dynamic_cast<TBaseBitmapSlideShowObject*>(object)) picture->SetPositionRect(rect);
    ASSERT_TRUE(show->SaveToFile((dir / list).string()));
  }
  // The start rectangle of the list's picture as its dump gives it (" rect L T R B").
  std::array<double, 4> SavedRect(const std::string& list) {
    const test::TToolRun dump = Run(Qvstool("dump " + list));
    EXPECT_EQ(dump.Status, 0) << dump.Err;
    std::array<double, 4> rect{-1, -1, -1, -1};
    std::istringstream in(dump.Out);
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(" rect ");
      if (line.rfind("TPictureSlideShowObject ", 0) != 0 || at == std::string::npos) continue;
      std::istringstream fields(line.substr(at + 6));
      fields >> rect[0] >> rect[1] >> rect[2] >> rect[3];
    }
    return rect;
  }
};

// The content is 960 x 540 pixels. 24 cells along its longer side make square cells of 40 pixels,
// laid out from the middle: vertical lines at x = 40k, horizontal ones at y = 270 +- 40k (30, 70,
// ..., 510) and at the edges 0 and 540. The picture's rectangle starts on lines (240, 150, 720, 390)
// and is dragged by its middle 27 pixels right and 30 down: each side is then 13 and 10 pixels short
// of the next line, which catches it, where without the grid it stays as dragged.
TEST_F(DesignerGridTest, ADraggedPictureLandsOnTheGridLines) {
  constexpr double kW = 960, kH = 540;
  struct TCase {
    const char* Options;
    std::array<double, 4> Pixels;  // the saved rectangle in content pixels
  };
  const TCase cases[] = {
      {"", {267, 180, 747, 420}},
      {"--grid 24 ", {280, 190, 760, 430}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options);
    ASSERT_EQ(Run("cp liste.qvs raster.qvs").Status, 0);
    PlacePicture("raster.qvs", {240 / kW, 150 / kH, 720 / kW, 390 / kH});
    // The options go before the list on the tool's command line.
    const std::string window = StartEditor(std::string(c.Options) + "raster.qvs");
    ASSERT_FALSE(window.empty()) << Err();
    Drag(window, kM + 480, kM + 270, kM + 507, kM + 300);
    ASSERT_TRUE(SaveAndWait(window, "raster.qvs")) << Err();
    const std::array<double, 4> saved = SavedRect("raster.qvs");
    const std::array<double, 4> want{c.Pixels[0] / kW, c.Pixels[1] / kH, c.Pixels[2] / kW, c.Pixels[3] / kH};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(saved[i], want[i], 1e-5) << "side " << i << "\n" << Err();
    // Saved: Escape closes the window without a question, and the next run has the display alone.
    ClosingKeys(window, "Escape");
    ASSERT_TRUE(EditorEnded()) << Err();
  }
}

// A grid of no cells, or of more than the tool offers, is refused before a window opens.
TEST_F(DesignerGridTest, AGridOutOfRangeIsRefused) {
  for (const char* cells : {"0", "1001", "x"}) {
    const test::TToolRun run = Run(Qvstool(std::string("edit --grid ") + cells + " liste.qvs"));
    EXPECT_EQ(run.Status, 1) << cells;
    EXPECT_EQ(run.Err, std::string("qvstool: ") + cells + ": not a number of grid cells from 1 to 1000\n") << cells;
  }
}

}  // namespace
}  // namespace ost
