/*
 * Renders movement-path grips through a scene graph into a 100 x 100 bitmap and reads pixel
 * colours to see which grip image each state draws, and where. SetUp registers four solid-colour
 * 13 x 13 images under grip names, so a sampled colour identifies the image. Point hangs a
 * move-point grip for one key of the shared path under a node translated to (40, 50). Keys must be
 * added before Point is called, because it reads the key by index.
 */
#include "editing/VisualDesignSceneObjects.h"

#include <gtest/gtest.h>

#include "editing/EditingTestTools.h"
#include "editing/ImageListInt.h"
#include "platform/Color32.h"

namespace ost {
namespace {

// Grip objects drawn through a scene: solid 13 x 13 images stand for the named grip images.
class GripSceneObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    const Ref<IBaseImageList> images = GetService<IBaseImageList>();
    for (const auto& [name, color] : {std::pair{"EdgeFocused", Color32(255, 0, 0)},
                                      std::pair{"SmoothSelected", Color32(0, 255, 0)},
                                      std::pair{"Hermite", Color32(0, 0, 255)},
                                      std::pair{"RotationGrip", Color32(255, 255, 0)}})
      images->Add(test::SolidBitmap(13, 13, color).As<IInterface>(), name);
    // All pixels start at zero, so any non-zero pixel after a render was drawn by a grip or its
    // label.
    target = test::SolidBitmap(100, 100, 0);
  }
  // A point grip of key Index at (40, 50) under a node.
  Ref<TSceneObject_MovePoint> Point(int index) {
    const Ref<TSceneObject_Transformation> node = AddSceneObject(graph, nullptr, Make<TSceneObject_Transformation>());
    node->Translate(40, 50);
    Ref<TSceneObject_MovePoint> point = AddSceneObject(graph, node.get(), Make<TSceneObject_MovePoint>());
    // The bounds are ±6 around the node's origin at (40, 50), while the 13 x 13 image covers x 33
    // to 45 and y 43 to 55.
    point->SetBounds({-6, -6, 6, 6});
    point->Path = path.get();
    point->Point = path->GetKey(index);
    // The label is off, so only the image can colour pixels.
    point->ShowTime = false;
    return point;
  }

  test::TEditingServices services;
  Ref<ISceneGraph> graph = Make<TSceneGraph>();
  TOwned<TMovementPath> path{New<TMovementPath>()};
  Ref<IBitmap32> target;
};

TEST_F(GripSceneObjectTest, PointImageFollowsEdgeTypeAndState) {
  test::AddKey(*path, {0, 0.1, 0.1, 0, 0, 0});
  test::AddKey(*path, {1000, 0.2, 0.2, 0, 0, 0});
  const struct {
    std::uint8_t edge;
    bool selected, focused;
    TColor32 color;
    const char* why;
  } cases[] = {
      {etHardEdge, true, true, Color32(255, 0, 0), "EdgeFocused"},
      {etSmooth, true, false, Color32(0, 255, 0), "SmoothSelected"},
      {2, false, true, Color32(0, 0, 255), "Hermite: unselected, focus does not count"},
  };
  const Ref<TSceneObject_MovePoint> point = Point(1);
  for (const auto& c : cases) {
    path->GetKey(1)->SetEdgeType(c.edge);
    point->SetSelected(c.selected);
    point->SetFocused(c.focused);
    // Each case changes state on the same grip, so the bitmap is cleared to keep the previous
    // case's colour from lingering.
    target->Clear(0);
    graph->Render(target.get());
    // The image's top-left is 7 pixels up and left of the point.
    EXPECT_EQ(target->GetPixel(33, 43), c.color) << c.why;
    EXPECT_EQ(target->GetPixel(45, 55), c.color) << c.why;
    // Opposite corners plus the pixel just left of the image check both the colour and the
    // placement.
    EXPECT_EQ(target->GetPixel(32, 43), 0u) << c.why;
  }
}

TEST_F(GripSceneObjectTest, ASingleKeyDrawsNoPointImage) {
  test::AddKey(*path, {0, 0.1, 0.1, 0, 0, 0});
  const Ref<TSceneObject_MovePoint> point = Point(0);
  // Even with the label enabled, a path of one key draws neither an image nor a label.
  point->ShowTime = true;
  graph->Render(target.get());
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(target->GetPixel(x, y), 0u) << x << "," << y;
}

TEST_F(GripSceneObjectTest, TimeLabelBesideThePointAndRotationImageCentred) {
  test::AddKey(*path, {0, 0.1, 0.1, 0, 0, 0});
  test::AddKey(*path, {2500, 0.2, 0.2, 0, 0, 0});
  const Ref<TSceneObject_MovePoint> point = Point(1);
  point->ShowTime = true;
  graph->Render(target.get());
  // "2.5 s" right of the image (which ends at x 46): light text pixels there, none left of the image.
  int light = 0, leftOfImage = 0;
  for (int y = 38; y < 60; ++y) {
    // A low byte above 128 counts as a light text pixel; only rows 38 to 59 near the point are
    // scanned.
    for (int x = 47; x < 100; ++x) light += (target->GetPixel(x, y) & 0xFF) > 128 ? 1 : 0;
    for (int x = 0; x < 33; ++x) leftOfImage += target->GetPixel(x, y) != 0 ? 1 : 0;
  }
  EXPECT_GT(light, 5);
  EXPECT_EQ(leftOfImage, 0);

  target->Clear(0);
  // The move-point grip is hidden so that only the rotation grip draws.
  point->SetVisible(false);
  const Ref<TSceneObject_RotationPoint> rotation =
      AddSceneObject(graph, nullptr, Make<TSceneObject_RotationPoint>());
  // These bounds are smaller than the image, yet the 13 x 13 rotation image is drawn centred on
  // (20, 20), covering 14 to 26.
  rotation->SetBounds({-4, -4, 4, 4});
  rotation->Translate(20, 20);
  graph->Render(target.get());
  EXPECT_EQ(target->GetPixel(14, 14), Color32(255, 255, 0));
  EXPECT_EQ(target->GetPixel(26, 26), Color32(255, 255, 0));
  EXPECT_EQ(target->GetPixel(13, 14), 0u);
}

}  // namespace
}  // namespace ost
