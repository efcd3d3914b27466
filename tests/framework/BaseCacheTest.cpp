/*
 * Tests TBaseCache through a small subclass that exposes adding, renewing lookups and key listing,
 * with the cache clock replaced by a settable tick so expiry and sweep timing can be stepped
 * exactly. Each fixture test installs the fake clock before building its cache and restores the
 * previous source afterwards. The cases cover trimming to a size limit, sliding versus fixed
 * validity, sweeps that run only once 10000 ticks have passed since the last one, deletion while a
 * sweep is due, and ticks past the 32-bit range.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/BaseCacheImp.h"
#include "platform/ObjectList.h"

namespace ost {
namespace {

// SetUp resets this to 1 before each fixture test; tests move time forward by assigning it
// directly.
TCacheTick fakeNow = 1;
TCacheTick FakeTick() { return fakeNow; }

class TSizedItem : public TBaseCacheItem {
 public:
  TSizedItem(std::string key, std::int64_t size) : TBaseCacheItem(std::move(key)), size_(size) {}
  std::int64_t GetSize() const override { return size_; }

 private:
  std::int64_t size_;
};

// A cache whose lookups renew the item they find, as the bitmap cache does.
class TTestCache : public TBaseCache {
 public:
  // vkAlways items get no validity info, so they keep the default that never expires; the other
  // kinds are timed from the current tick, so 30000 added at tick 1 lasts until 30001.
  void Add(const std::string& key, std::int64_t size, TCacheItemValidInfo::TKind kind, std::int32_t duration) {
    auto item = std::make_unique<TSizedItem>(key, size);
    if (kind != TCacheItemValidInfo::vkAlways)
      item->SetValidInfo(TCacheItemValidInfo::CreateWithDuration(duration, kind == TCacheItemValidInfo::vkSliding));
    AddItem(std::move(item));
  }
  // Sweeping first, when due, means an already expired item is dropped rather than found and
  // renewed; Touch then moves a sliding item's expiry forward from the current tick.
  bool Lookup(std::string_view key) {
    CleanupIfDue();
    TBaseCacheItem* item = FindItem(key);
    if (item) item->Touch();
    return item != nullptr;
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (int i = 0; i < ItemCount(); ++i) keys.push_back(Item(i)->Key);
    return keys;
  }
};

class BaseCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeNow = 1;
    previous_ = SetCacheTickSource(&FakeTick);
    cache_ = Make<TTestCache>();  // after the clock: the cache stamps its first sweep on construction
  }
  void TearDown() override { SetCacheTickSource(previous_); }

  Ref<TTestCache> cache_;

 private:
  // Kept so TearDown can put back whatever source was active before.
  TCacheTickSource previous_ = nullptr;
};

constexpr auto kAlways = TCacheItemValidInfo::vkAlways;
constexpr auto kExpiring = TCacheItemValidInfo::vkExpiring;
constexpr auto kSliding = TCacheItemValidInfo::vkSliding;

TEST_F(BaseCacheTest, TrimShedsTheItemsNearestToExpiryAndKeepsUnknownSizes) {
  struct TAdd {
    const char* key;
    std::int64_t size;
    TCacheItemValidInfo::TKind kind;
    std::int32_t duration;
  };
  // In the last case a and b at 900 each pass the limit; "empty" expires first at 11 but frees
  // nothing, so a, expiring at 21, is shed instead.
  const struct {
    std::vector<TAdd> add;
    std::vector<std::string> left;
    const char* what;
  } cases[] = {
      {{{"soon", 600, kExpiring, 1000}, {"later", 500, kExpiring, 5000}, {"unknown", -1, kExpiring, 10}},
       {"later", "unknown"},
       "the 600 item expires first and goes; the unknown size is never shed"},
      {{{"later", 500, kExpiring, 5000}, {"soon", 600, kExpiring, 1000}, {"unknown", -1, kExpiring, 10}},
       {"later", "unknown"},
       "the order of adding does not matter"},
      {{{"unknown", -1, kExpiring, 10}, {"soon", 600, kExpiring, 1000}, {"later", 500, kExpiring, 5000}},
       {"unknown", "later"},
       "an unknown size nearest to expiry is skipped"},
      {{{"never", 700, kAlways, 0}, {"expiring", 400, kSliding, 90000}},
       {"never"},
       "items that never expire go last, however large"},
      {{{"empty", 0, kExpiring, 10}, {"a", 900, kExpiring, 20}, {"b", 900, kExpiring, 30}},
       {"empty", "b"},
       "an empty item gains nothing and stays"},
  };
  // A fresh cache per case, limited to 1000. In the first case 600 + 500 = 1100 is over the limit,
  // so "soon", expiring at 1001 before "later" at 5001, is shed, and the -1 item adds nothing to
  // the total.
  for (const auto& c : cases) {
    Ref<TTestCache> cache = Make<TTestCache>();
    cache->SetMaxSize(1000);
    for (const TAdd& a : c.add) cache->Add(a.key, a.size, a.kind, a.duration);
    EXPECT_EQ(cache->Keys(), c.left) << c.what;
    EXPECT_LE(cache->GetTotalSize(), 1000) << c.what;
  }
}

// Both items are added at tick 1; the lookup at 5001 renews "touched" to 15001, so when the limit
// drops to 1000 the 1200 total is trimmed by shedding "fixed", which now expires first.
TEST_F(BaseCacheTest, LoweringTheLimitShedsByTheExpiryAfterLookups) {
  cache_->Add("touched", 600, kSliding, 10000);  // expires at 10001
  cache_->Add("fixed", 600, kExpiring, 12000);   // expires at 12001
  fakeNow = 5001;
  ASSERT_TRUE(cache_->Lookup("touched"));  // now expires at 15001, after "fixed"
  cache_->SetMaxSize(1000);
  EXPECT_EQ(cache_->Keys(), std::vector<std::string>{"touched"});
  cache_->SetMaxSize(0);  // no limit
  cache_->Add("big", 1 << 30, kAlways, 0);
  // A limit of 0 turns trimming off, so even a 2^30 item is kept next to the 600 one.
  EXPECT_EQ(cache_->GetTotalSize(), 600 + (1 << 30));
}

TEST_F(BaseCacheTest, SlidingValidityIsRenewedByLookupsAndSweptAfterExpiry) {
  cache_->Add("pic", 10, kSliding, 30000);     // valid until 30001
  cache_->Add("fixed", 10, kExpiring, 30000);  // valid until 30001, whatever is done
  // Lookups at 10001 through 70001, 10000 apart, each find a sweep due and each renew "pic" by
  // 30000; "fixed" expires at 30001 and goes at the first sweep after that.
  for (fakeNow = 10001; fakeNow <= 70001; fakeNow += 10000) ASSERT_TRUE(cache_->Lookup("pic")) << fakeNow;
  EXPECT_FALSE(cache_->Contains("fixed"));  // swept by the lookup at 40001
  // The last lookup at 70001 renewed it until 100001.
  fakeNow = 100001;
  cache_->CleanupIfDue();  // sweeps (last sweep at 70001); still valid
  EXPECT_TRUE(cache_->Contains("pic"));
  fakeNow = 100002;
  cache_->CleanupIfDue();  // expired, but the last sweep was only 1 ms ago
  EXPECT_TRUE(cache_->Contains("pic"));
  // The item is past its expiry yet still stored: IsValid reads the clock, while removal waits for
  // the next due sweep.
  EXPECT_FALSE(cache_->FindItem("pic")->IsValid());
  fakeNow = 110000;
  cache_->CleanupIfDue();  // 9999 ms: not yet
  EXPECT_TRUE(cache_->Contains("pic"));
  fakeNow = 110001;
  cache_->CleanupIfDue();
  // 110001 is 10000 after the sweep at 100001, so this sweep runs and removes the expired item.
  EXPECT_FALSE(cache_->Contains("pic"));
}

TEST_F(BaseCacheTest, AChangeOfTheListSweepsWhenDue) {
  cache_->Add("old", 10, kExpiring, 100);
  fakeNow = 5000;
  cache_->Add("new", 10, kExpiring, 100);  // 4999 ms since construction: no sweep
  EXPECT_EQ(cache_->Keys(), (std::vector<std::string>{"old", "new"}));
  fakeNow = 10001;
  cache_->Add("newest", 10, kAlways, 0);
  // 10000 ticks after construction at 1, this add sweeps first, removing "old" (expired at 101)
  // and "new" (expired at 5100), before storing "newest".
  EXPECT_EQ(cache_->Keys(), std::vector<std::string>{"newest"});
}

// The sweep that a deletion's change starts must not shift the list under that deletion.
TEST_F(BaseCacheTest, DeletingAnItemWhileASweepIsDueDeletesThatItem) {
  cache_->Add("expired", 10, kExpiring, 100);
  cache_->Add("target", 10, kAlways, 0);
  cache_->Add("keep", 10, kAlways, 0);
  fakeNow = 20000;
  // At 20000 a sweep is due and removes the expired item at index 0; Delete(1) must still remove
  // "target", not whatever would sit at index 1 after the sweep.
  cache_->Items().Delete(1);
  EXPECT_EQ(cache_->Keys(), std::vector<std::string>{"keep"});
  cache_->Clear();
  cache_->Add("expired", 10, kExpiring, 100);
  cache_->Add("target", 10, kAlways, 0);
  fakeNow = 40000;
  // Remove answers with the index "target" had when called, 1, although the sweep it triggers also
  // drops "expired".
  EXPECT_EQ(cache_->Items().Remove(cache_->FindItem("target")), 1);
  EXPECT_EQ(cache_->ItemCount(), 0);
}

TEST_F(BaseCacheTest, ExpiryHoldsAcrossTheWrapOfA32BitTickCount) {
  // 1000 ticks below 2^32, so a 30000-tick expiry lands beyond the 32-bit range, at 2^32 + 29000.
  fakeNow = (TCacheTick{1} << 32) - 1000;  // 49.7 days after start
  cache_->Add("pic", 10, kSliding, 30000);
  fakeNow += 20000;  // past the 32-bit wrap
  EXPECT_TRUE(cache_->FindItem("pic")->IsValid());
  fakeNow += 10001;
  // 2^32 - 1000 + 30001 is 2^32 + 29001, one past the expiry.
  EXPECT_FALSE(cache_->FindItem("pic")->IsValid());
  cache_->RemoveExpired();
  EXPECT_EQ(cache_->ItemCount(), 0);
}

TEST_F(BaseCacheTest, ItemsAndRules) {
  TBaseCacheItem item("k");
  EXPECT_EQ(item.GetSize(), -1);
  EXPECT_FALSE(item.HasValidInfo());
  EXPECT_TRUE(item.IsValid());
  EXPECT_EQ(item.ValidInfo().Kind, kAlways);  // made on first use
  EXPECT_TRUE(item.HasValidInfo());
  item.SetValidInfo(TCacheItemValidInfo::CreateExpiring(0));  // a tick of 0 is always past
  EXPECT_FALSE(item.IsValid());

  cache_->Add("a", -1, kAlways, 0);
  cache_->Add("a", 5, kAlways, 0);
  EXPECT_EQ(cache_->FindItem("a")->GetSize(), -1);  // the first of that key
  EXPECT_EQ(cache_->FindItem("A"), nullptr);        // keys are case-sensitive
  // Both items of key "a" are stored and counted; the size -1 one adds nothing, leaving a total of
  // 5.
  EXPECT_EQ(cache_->GetTotalSize(), 5);
  EXPECT_THROW(cache_->Item(2), EListError);
  cache_->Clear();
  EXPECT_EQ(cache_->ItemCount(), 0);
  EXPECT_TRUE(cache_->GetActive());
  EXPECT_EQ(cache_->GetCleanupInterval(), 10000);
}

TEST(CacheTickTest, TheSteadyClockIsMonotonicAndPositive) {
  // With no source installed, these reads come from the built-in clock; the old source goes back
  // straight after.
  const TCacheTickSource previous = SetCacheTickSource(nullptr);
  const TCacheTick a = GetCacheTick();
  const TCacheTick b = GetCacheTick();
  SetCacheTickSource(previous);
  EXPECT_GE(a, 1);
  EXPECT_GE(b, a);
}

}  // namespace
}  // namespace ost
