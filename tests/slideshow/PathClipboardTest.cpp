// A designer's path through the engine's clipboard: what one overlay copies, another pastes key for key;
// paste is offered only while the clipboard holds a path, and a payload that is no path changes nothing.
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "editing/MoveRectVisualDesignHelper.h"
#include "slideshow/ClipboardFormats.h"
#include "slideshow/PathClipboard.h"
#include "slideshow/SlideShowObjectListImp.h"

namespace ost {
namespace {

class PathClipboardTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    test::TDocumentSetTest::SetUp();
    clipboard = Make<TMemoryClipboard>();
    SetClipboard(clipboard);
  }
  void TearDown() override {
    SetClipboard(nullptr);
    test::TDocumentSetTest::TearDown();
  }
  static void AddKey(TMovementPath& path, double time, double x, double y, std::uint8_t edge) {
    TTimeRect* key = path.AddKey();
    key->SetTime(time);
    key->SetX(x);
    key->SetY(y);
    key->SetWidth(0.5);
    key->SetHeight(-1);
    key->SetEdgeType(edge);
  }
  Ref<IClipboard> clipboard;
};

TEST_F(PathClipboardTest, ACopiedPathPastesKeyForKey) {
  TMovementPath path;
  AddKey(path, 0, 0.25, 0.5, 0);
  AddKey(path, 2500, 0.75, 0.125, 1);
  EXPECT_FALSE(ClipboardHasMovementPath(*clipboard));
  ASSERT_TRUE(CopyMovementPath(path, *clipboard));
  EXPECT_TRUE(ClipboardHasMovementPath(*clipboard));

  TMovementPath pasted;
  AddKey(pasted, 0, 0.9, 0.9, 0);
  ASSERT_TRUE(PasteMovementPath(*clipboard, pasted));
  ASSERT_EQ(pasted.GetKeyCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(pasted.GetKey(i)->GetTime(), path.GetKey(i)->GetTime());
    EXPECT_EQ(pasted.GetKey(i)->GetX(), path.GetKey(i)->GetX());
    EXPECT_EQ(pasted.GetKey(i)->GetY(), path.GetKey(i)->GetY());
    EXPECT_EQ(pasted.GetKey(i)->GetWidth(), path.GetKey(i)->GetWidth());
    EXPECT_EQ(pasted.GetKey(i)->GetHeight(), path.GetKey(i)->GetHeight());
    EXPECT_EQ(pasted.GetKey(i)->GetEdgeType(), path.GetKey(i)->GetEdgeType());
  }
}

TEST_F(PathClipboardTest, APayloadThatIsNoPathChangesNothing) {
  TMovementPath path;
  AddKey(path, 0, 0.5, 0.5, 0);
  const std::vector<std::vector<std::uint8_t>> payloads = {
      {},                // empty
      {1, 2, 3, 4, 5},  // too short for a stream header
      std::vector<std::uint8_t>(64, 0xFF),
  };
  for (const std::vector<std::uint8_t>& payload : payloads) {
    clipboard->SetData({{kMovementPathFormat, payload}});
    EXPECT_FALSE(PasteMovementPath(*clipboard, path)) << payload.size();
    ASSERT_EQ(path.GetKeyCount(), 1);
    EXPECT_EQ(path.GetKey(0)->GetX(), 0.5);
  }
  // An object list is not a path either.
  clipboard->SetData({{kSlideShowObjectListFormat, {1, 2, 3}}});
  EXPECT_FALSE(ClipboardHasMovementPath(*clipboard));
  EXPECT_FALSE(PasteMovementPath(*clipboard, path));
}

// The hooks a host sets on an overlay: before a copy the menu offers no paste; a copied path comes back
// into the overlay's own path over later changes.
TEST_F(PathClipboardTest, TheHostsHooksCopyAndPasteTheOverlaysPath) {
  TOwned<TMovementPath> path(New<TMovementPath>());
  AddKey(*path, 0, 0.25, 0.5, 0);
  AddKey(*path, 1000, 0.75, 0.5, 0);
  TOwned<TMoveRectVisualDesignHelper> editor(New<TMoveRectVisualDesignHelper>());
  editor->SetPath(path.get());
  const Ref<IPathClipboard> overlay = QueryAs<IPathClipboard>(static_cast<IVisualDesignHelper*>(editor.get()));
  ASSERT_TRUE(overlay);
  EXPECT_FALSE(overlay->CanPastePath()) << "no handler yet";

  TPathClipboardHooks hooks;
  hooks.Connect(overlay.get());
  EXPECT_FALSE(overlay->CanPastePath()) << "nothing copied yet";
  overlay->CopyPath();
  EXPECT_TRUE(overlay->CanPastePath());
  path->GetKey(1)->SetX(0.1);
  AddKey(*path, 2000, 0.9, 0.9, 1);
  overlay->PastePath();
  ASSERT_EQ(path->GetKeyCount(), 2);
  EXPECT_EQ(path->GetKey(1)->GetX(), 0.75);
}

}  // namespace
}  // namespace ost
