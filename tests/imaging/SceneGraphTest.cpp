/*
 * Tests a scene graph whose objects, added at the root or under a parent, are drawn into a 32-bit
 * bitmap through their own matrix, their ancestors' matrices and a camera. Hit tests take view
 * points back through the same chain into object coordinates, hidden parents hide their subtrees,
 * and changing a parent's matrix marks descendants dirty until their matrix is read again. The
 * fixture makes a fresh graph and a 200 x 120 target for each test; its Render clears the target
 * first, so each check sees only the latest draw.
 */
#include "imaging/SceneGraph.h"

#include <gtest/gtest.h>

#include "imaging/Bitmap32Imp.h"

namespace ost {
namespace {

// Reaches the TBitmap32 behind the interface through IGetTBitmap32, so tests can clear and read
// pixels directly.
TBitmap32* Pixels(const Ref<IBitmap32>& bitmap) { return QueryAs<IGetTBitmap32>(bitmap.get())->GetTBitmap32(); }

class SceneGraphTest : public testing::Test {
 protected:
  void SetUp() override {
    graph = Make<TSceneGraph>();
    target = NewBitmap32();
    target->SetSize(200, 120);
    Pixels(target)->Clear(0);
  }
  // A filled opaque 4 x 4 square at (0, 0) under Parent.
  Ref<TSceneObject_Rectangle> Square(ISceneObject* parent, TColor32 fill = 0xFFFF0000) {
    Ref<TSceneObject_Rectangle> r = AddSceneObject(graph, parent, Make<TSceneObject_Rectangle>());
    r->SetBounds({0, 0, 4, 4});
    r->FillColor = fill;
    // A line colour with zero alpha draws nothing, so only the fill shows.
    r->LineColor = 0;
    return r;
  }
  TColor32 At(int x, int y) { return Pixels(target)->GetPixel(x, y); }
  void Render() {
    Pixels(target)->Clear(0);
    graph->Render(target.get());
  }

  Ref<ISceneGraph> graph;
  Ref<IBitmap32> target;
};

TEST_F(SceneGraphTest, ChildrenFollowTheirNodeAndTheCamera) {
  const Ref<TSceneObject_Transformation> node =
      AddSceneObject(graph, nullptr, Make<TSceneObject_Transformation>());
  node->Translate(100, 50);
  const Ref<TSceneObject_Rectangle> child = Square(node.get());
  const Ref<TSceneObject_Rectangle> root = Square(nullptr, 0xFF00FF00);
  root->Translate(20, 10);

  Render();
  // The child sits at the node's (100, 50), covering x 100..104 and y 50..54, so (101, 51) is red
  // and (99, 51) is background.
  EXPECT_EQ(At(101, 51), 0xFFFF0000u);
  EXPECT_EQ(At(99, 51), 0u);
  EXPECT_EQ(At(21, 11), 0xFF00FF00u);

  // Moving the camera right by 10 shifts everything left by 10, the nested child as the root object.
  graph->GetCamera()->Translate(10, 0);
  Render();
  EXPECT_EQ(At(91, 51), 0xFFFF0000u);
  EXPECT_EQ(At(101, 51), 0u);
  EXPECT_EQ(At(11, 11), 0xFF00FF00u);

  // A node moved after its child was drawn takes the child along at the next draw.
  graph->GetCamera()->ResetMatrix();
  // Translations accumulate: the node moves from (100, 50) to (100, 70).
  node->Translate(0, 20);
  Render();
  EXPECT_EQ(At(101, 71), 0xFFFF0000u);
  EXPECT_EQ(At(101, 51), 0u);
}

TEST_F(SceneGraphTest, HitTestsInObjectCoordinates) {
  const Ref<TSceneObject_Rectangle> r = AddSceneObject(graph, nullptr, Make<TSceneObject_Rectangle>());
  r->SetBounds({0, 0, 10, 10});
  EXPECT_FALSE(r->HitTestXY(10, 5));  // right edge excluded
  EXPECT_TRUE(r->HitTestXY(0, 0));
  TFloatPoint offset{1, 1};
  EXPECT_TRUE(r->HitTestOffset({5, 5}, offset));
  EXPECT_EQ(offset.X, 0);
  EXPECT_EQ(offset.Y, 0);

  // Through the graph, view pixels go back through the matrix and the camera. Turned by 90 degrees
  // ((x, y) -> (y, -x)) and moved to (50, 20), the rectangle covers x 50..60, y 10..20.
  r->Rotate(0, 0, 90);
  r->Translate(50, 20);
  EXPECT_TRUE(graph->HitTestXY(r.get(), 55, 15));
  EXPECT_FALSE(graph->HitTestXY(r.get(), 45, 25));
  // The camera's move of 10 to the right puts the rectangle at x 40..50 in view pixels, so (45,
  // 15) and (40.5, 10.5) hit and (55, 15) no longer does.
  graph->GetCamera()->Translate(10, 0);
  EXPECT_TRUE(graph->HitTestXY(r.get(), 45, 15));
  EXPECT_TRUE(graph->HitTest(r.get(), {40.5F, 10.5F}));
  EXPECT_FALSE(graph->HitTestXY(r.get(), 55, 15));
}

TEST_F(SceneGraphTest, HiddenNodeHidesItsSubtree) {
  const Ref<TSceneObject_Transformation> node =
      AddSceneObject(graph, nullptr, Make<TSceneObject_Transformation>());
  const Ref<TSceneObject_Rectangle> child = Square(node.get());
  child->Translate(5, 5);
  node->SetVisible(false);
  // With true the ancestors' visibility counts, with false only the object's own flag.
  EXPECT_FALSE(child->IsVisible(true));
  EXPECT_TRUE(child->IsVisible(false));
  Render();
  EXPECT_EQ(At(6, 6), 0u);
  node->SetVisible(true);
  EXPECT_TRUE(child->IsVisible(true));
  Render();
  EXPECT_EQ(At(6, 6), 0xFFFF0000u);
}

TEST_F(SceneGraphTest, ColoursWithoutAlphaDrawNothing) {
  const Ref<TSceneObject_Line> line = AddSceneObject(graph, nullptr, Make<TSceneObject_Line>());
  line->SetBounds({0, 5, 50, 5});
  line->LineColor = 0x00FFFFFF;
  Render();
  for (int x = 0; x < 50; ++x) ASSERT_EQ(At(x, 5), 0u) << x;
  line->LineColor = 0xFFFFFFFF;
  line->SetEndPoint({60, 5});
  Render();
  EXPECT_EQ(At(55, 5), 0xFFFFFFFFu);

  // Half-transparent red over opaque white blends to pink.
  Pixels(target)->Clear(0xFFFFFFFF);
  const Ref<TSceneObject_Rectangle> r = AddSceneObject(graph, nullptr, Make<TSceneObject_Rectangle>());
  r->SetBounds({100, 50, 120, 70});
  r->LineColor = 0;
  r->FillColor = 0x80FF0000;
  line->SetVisible(false);
  // Calls the graph directly, not the fixture's Render, which would clear the white background to
  // 0.
  graph->Render(target.get());
  const TColor32 c = At(110, 60);
  EXPECT_EQ(c >> 16 & 0xFF, 0xFFu);
  // Alpha 0x80 over white leaves about 255 * (1 - 128 / 255) = 127 in green and blue.
  EXPECT_NEAR(static_cast<int>(c >> 8 & 0xFF), 0x7F, 2);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 0x7F, 2);
  EXPECT_EQ(At(99, 60), 0xFFFFFFFFu);
}

TEST_F(SceneGraphTest, InvalidateReachesGrandchildrenOnce) {
  const Ref<TSceneObject_Transformation> a = AddSceneObject(graph, nullptr, Make<TSceneObject_Transformation>());
  const Ref<TSceneObject_Transformation> b = AddSceneObject(graph, a.get(), Make<TSceneObject_Transformation>());
  const Ref<TSceneObject_Rectangle> c = Square(b.get());
  TFloatMatrix m;
  // Reading the matrix once clears the grandchild's dirty state, so the later checks see only what
  // Scale caused.
  c->GetMatrix(nullptr, m);
  EXPECT_FALSE(c->IsDirty());
  a->Scale(2, 3);
  EXPECT_TRUE(b->IsDirty());
  EXPECT_TRUE(c->IsDirty());
  c->GetMatrix(nullptr, m);
  // The matrix read again includes the grandparent's scale: (1, 1) becomes (2, 3).
  const TFloatPoint p = TransformFloatPoint(m, {1, 1});
  EXPECT_FLOAT_EQ(p.X, 2);
  EXPECT_FLOAT_EQ(p.Y, 3);
}

}  // namespace
}  // namespace ost
