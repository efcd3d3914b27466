// Where a balloon stands: beside its point as its placement says, the automatic placement turning
// towards the room the screen leaves, and always inside the screen.
#include <gtest/gtest.h>

#include "platform/ui/BalloonWindow.h"

namespace ost {
namespace {

TEST(PlaceBalloonTest, StandsBesideThePointAndInsideTheScreen) {
  const TRect screen{0, 0, 1000, 800};
  const TSize size{200, 100};
  struct Case {
    const char* What;
    TPoint Point;
    std::uint8_t Placement;
    TPoint Corner;
  };
  const Case cases[] = {
      {"left and up", {500, 400}, 1, {300, 300}},
      {"left and down", {500, 400}, 2, {300, 400}},
      {"right and up", {500, 400}, 3, {500, 300}},
      {"right and down", {500, 400}, 4, {500, 400}},
      {"automatic at a tray in the bottom right corner: left and up", {990, 790}, 0, {790, 690}},
      {"automatic at the top left corner: right and down", {10, 10}, 0, {10, 10}},
      {"automatic at the top right corner: left and down", {990, 10}, 0, {790, 10}},
      {"a value above 4 is automatic", {990, 790}, 9, {790, 690}},
      {"pushed back into the screen on the right", {950, 400}, 4, {800, 400}},
      {"pushed back into the screen at the top", {500, 50}, 1, {300, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceBalloon(c.Point, size, c.Placement, screen), c.Corner) << c.What;
}

}  // namespace
}  // namespace ost
