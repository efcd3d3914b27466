/*
 * Tests TPageElementActionList: finding event names in any letter case, who owns an action when it
 * is replaced, reading and writing the stored layout, input that is cut short or holds a huge
 * count, and the element settings that carry the list. A test action class answers a * Factor + b
 * and stores Factor as one integer, so each test can see which action ran. The fixture registers
 * the class for every test, so a stored class name can be turned back into an action.
 */
#include "pages/PageElementActionList.h"

#include <gtest/gtest.h>

#include "pages/PagesTestTools.h"

namespace ost {
namespace {

using test::Bytes;

// Answers A * Factor + B; stores Factor.
class TTestAction : public TPageElementAction {
  OST_CLASS(TTestAction, TPageElementAction)

 public:
  std::int32_t Factor = 1;
  // With Factor 3, a 2 and b 1 it answers 7.
  std::int32_t Execute(std::int32_t a, std::int32_t b) override { return a * Factor + b; }
  bool SaveToZirpStream(TZirpStream& stream) override {
    stream.WriteInteger(Factor);
    return true;
  }
  bool LoadFromZirpStream(TZirpStream& stream) override {
    Factor = stream.ReadInteger();
    return true;
  }
};

class PageElementActionListTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    TPagesServicesTest::SetUp();
    // Registered after the base set-up, and removed again in TearDown before the base tear-down.
    RegisterClass(TTestAction::StaticClass());
  }
  void TearDown() override {
    UnRegisterClass(TTestAction::StaticClass());
    TPagesServicesTest::TearDown();
  }
};

// Names are stored in lower case, and SetAction answers nothing when the item had no earlier
// action. Execute answers 0 both for an unknown event and for an item without an action.
TEST_F(PageElementActionListTest, EventNamesAreFoundInLowerCase) {
  TPageElementActionList list;
  TOwned<TTestAction> made(New<TTestAction>());
  made->Factor = 3;
  TTestAction* action = made.get();
  EXPECT_FALSE(list.SetAction("OnClick", std::move(made))) << "a new item had no action";
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.Item(0)->GetEventName(), "onclick");
  EXPECT_EQ(list.GetAction("onclick"), action);
  EXPECT_EQ(GetOnClickAction(list), action);
  EXPECT_EQ(list.IndexOf("ONCLICK"), 0);
  EXPECT_EQ(list.Execute("onClick", 2, 1), 7);
  EXPECT_EQ(list.Execute("ondblclick", 2, 1), 0) << "no item";
  list.SetAction("onclick", nullptr);
  EXPECT_EQ(list.GetCount(), 1) << "the item is kept, its action freed";
  EXPECT_EQ(list.Execute("onclick", 2, 1), 0) << "no action";
}

// SetAction hands back the replaced action as owned; clearing the item also hands back its action,
// which tests true.
TEST_F(PageElementActionListTest, ReplacingHandsTheOldActionBack) {
  TPageElementActionList list;
  auto* first = New<TTestAction>();
  list.SetAction("onclick", TOwned<TPageElementAction>(first));
  TOwned<TPageElementAction> old = list.SetAction("onclick", TOwned<TPageElementAction>(New<TTestAction>()));
  EXPECT_EQ(old.get(), first) << "the caller owns the replaced action now";
  EXPECT_NE(list.GetAction("onclick"), first);
  EXPECT_EQ(old->Execute(1, 1), 2) << "still alive";
  EXPECT_TRUE(list.SetAction("onclick", nullptr)) << "dropping the answer frees the action (leak check)";
  EXPECT_EQ(list.GetAction("onclick"), nullptr);
}

// The layout is a sub-chunk with a 4-byte little-endian count, then for each item its name and a
// sub-chunk holding the action's class name and data (empty when there is no action), then a
// trailing string.
Bytes StoredList() {
  Bytes b;
  test::Append(b, test::SubChunk({0x03, 0x00, 0x00, 0x00}));  // count 3
  test::PutString(b, "onclick");                          // item 1: a registered action, factor 5
  Bytes action;
  test::PutString(action, "TTestAction");
  test::PutInt(action, 5);
  test::Append(b, test::SubChunk(action));
  test::PutString(b, "OnHover");  // item 2: no action; the name is kept as stored
  test::Append(b, test::SubChunk({}));
  test::PutString(b, "onkey");  // item 3: an action class nobody registered
  Bytes unknown;
  test::PutString(unknown, "TNoSuchAction");
  test::PutInt(unknown, 9);
  test::Append(b, test::SubChunk(unknown));
  test::PutString(b, "extra");
  return b;
}

// The unknown class loads as no action but keeps its event name; the read must use every byte, and
// the trailing string lands in Extra.
TEST_F(PageElementActionListTest, ReadsTheStoredLayoutAndWritesItBack) {
  TPageElementActionList list;
  const Bytes stored = StoredList();
  const std::int64_t end = test::ReadBytes(stored, [&](IZirpStream& z) {
    EXPECT_TRUE(list.LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  EXPECT_EQ(end, static_cast<std::int64_t>(stored.size()));
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.Execute("onclick", 2, 1), 11);
  EXPECT_EQ(list.Item(1)->GetEventName(), "OnHover");
  EXPECT_EQ(list.Item(1)->GetAction(), nullptr);
  EXPECT_EQ(list.Item(2)->GetAction(), nullptr);
  EXPECT_EQ(list.Extra, "extra");

  // Written back, the unknown action is gone; read again, the same list.
  const Bytes written = test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(list.SaveToZirpStream(static_cast<TZirpStream&>(z)));
  });
  TPageElementActionList again;
  test::ReadBytes(written, [&](IZirpStream& z) { EXPECT_TRUE(again.LoadFromZirpStream(static_cast<TZirpStream&>(z))); });
  ASSERT_EQ(again.GetCount(), 3);
  EXPECT_EQ(again.Execute("onclick", 2, 1), 11);
  EXPECT_EQ(again.Item(2)->GetEventName(), "onkey");
  EXPECT_EQ(again.Extra, "extra");
}

// Every proper prefix of the stored list must fail to load.
TEST_F(PageElementActionListTest, DamagedListsEndAtTheirBytes) {
  const Bytes stored = StoredList();
  for (std::size_t size = 0; size < stored.size(); ++size) {
    TPageElementActionList list;
    const Bytes cut(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(size));
    test::ReadBytes(cut, [&](IZirpStream& z) { EXPECT_FALSE(list.LoadFromZirpStream(static_cast<TZirpStream&>(z))); });
  }
  // A count of two thousand million over four bytes of data.
  Bytes hostile = test::SubChunk({0xFF, 0xFF, 0xFF, 0x7F});
  test::PutInt(hostile, 0);
  TPageElementActionList list;
  test::ReadBytes(hostile, [&](IZirpStream& z) { EXPECT_FALSE(list.LoadFromZirpStream(static_cast<TZirpStream&>(z))); });
  EXPECT_LE(list.GetCount(), 1);
}

// The copy starts with a "stale" item. After the read it holds only the saved onclick action,
// which answers 1 * 4 + 0 = 4.
TEST_F(PageElementActionListTest, ElementSettingsCarryTheActions) {
  TOwned<TActionListPageElementProperties> settings(New<TActionListPageElementProperties>());
  TOwned<TTestAction> action(New<TTestAction>());
  action->Factor = 4;
  settings->Actions().SetAction("onclick", std::move(action));
  TOwned<TActionListPageElementProperties> copy(New<TActionListPageElementProperties>());
  copy->Actions().SetAction("stale", nullptr);
  const Bytes written = test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(settings->SaveToZirpStream(static_cast<TZirpStream&>(z)));
  });
  test::ReadBytes(written, [&](IZirpStream& z) { EXPECT_TRUE(copy->LoadFromZirpStream(static_cast<TZirpStream&>(z))); });
  ASSERT_EQ(copy->Actions().GetCount(), 1) << "a read replaces the list";
  EXPECT_EQ(copy->Actions().Execute("onclick", 1, 0), 4);
}

}  // namespace
}  // namespace ost
