/*
 * Tests TBitmap32Cache, a store of bitmaps under names, with its clock replaced by a counter the
 * tests set by hand, so expiry and sweeps happen at chosen ticks. Each fixture test puts FakeTick
 * in place before it makes a fresh cache. Afterwards it restores the previous tick source and
 * deletes its scratch folder. The tests cover sharing versus copying, validity that slides with
 * each use, entries tied to files on disk, proportional resizing, per-entry item data, the size
 * limit and use from many threads. The concurrency test builds its own cache and keeps the clock
 * it finds.
 */
#include "imaging/Bitmap32CacheImp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "imaging/Bitmap32Imp.h"

namespace ost {
namespace {

// Read through FakeTick. It is atomic because the cache may ask for the tick from any thread.
// SetUp resets it to 1 before each fixture test, so the tick values written in the tests are
// absolute.
std::atomic<TCacheTick> fakeNow{1};
TCacheTick FakeTick() { return fakeNow.load(); }

// One colour over the whole picture, so a single pixel read anywhere tells which picture a lookup
// returned.
Ref<IBitmap32> SolidBitmap(int w, int h, TColor32 c) {
  Ref<IBitmap32> b = Make<TBitmap32Imp>(true).As<IBitmap32>();
  b->SetSize(w, h);
  b->Clear(c);
  return b;
}

class Bitmap32CacheTest : public ::testing::Test {
 protected:
  // The tick source is swapped before the cache is made, so the fresh cache sees fakeNow from its
  // first tick on. The source it replaces is kept so TearDown can restore it.
  void SetUp() override {
    fakeNow = 1;
    previous_ = SetCacheTickSource(&FakeTick);
    cache_ = Make<TBitmap32Cache>();
    folder_ = std::filesystem::temp_directory_path() / "bitmapcache";
    std::filesystem::create_directories(folder_);
  }
  // Puts back the clock used outside this fixture and deletes every file WriteFile made.
  void TearDown() override {
    SetCacheTickSource(previous_);
    std::filesystem::remove_all(folder_);
  }

  // Writes a small non-empty file and returns its full path, the kind of name that ties a cache
  // entry to a file on disk. The content is never decoded.
  std::string WriteFile(const std::string& name) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path) << "picture";
    return path;
  }

  Ref<TBitmap32Cache> cache_;
  std::filesystem::path folder_;

 private:
  TCacheTickSource previous_ = nullptr;
};

TEST_F(Bitmap32CacheTest, InstanceIsSharedAndFindBitmapAnswersAnIndependentClone) {
  const Ref<IBitmap32> picture = SolidBitmap(4, 3, 0xFF102030);
  ASSERT_TRUE(cache_->AddBitmapInstance(picture, "a.png"));
  EXPECT_EQ(cache_->FindBitmapInstance("a.png").get(), picture.get());

  // FindBitmap answers a separate copy, so clearing it must leave the cached instance untouched,
  // as the pixel read on picture checks.
  Ref<IBitmap32> copy = cache_->FindBitmap("a.png");
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), picture.get());
  EXPECT_EQ(copy->GetPixel(3, 2), 0xFF102030u);
  copy->Clear(0xFFFFFFFF);
  EXPECT_EQ(picture->GetPixel(0, 0), 0xFF102030u);

  // AddBitmap stores a copy: later changes of the caller's bitmap do not reach the cache.
  ASSERT_TRUE(cache_->AddBitmap(picture, "b.png"));
  picture->Clear(0xFF000000);
  EXPECT_EQ(cache_->FindBitmapInstance("b.png")->GetPixel(0, 0), 0xFF102030u);

  EXPECT_FALSE(cache_->FindBitmapInstance("A.png"));  // names compare case-sensitively
  EXPECT_FALSE(cache_->FindBitmap("missing.png"));
  EXPECT_FALSE(cache_->AddBitmap(nullptr, "c.png"));
  EXPECT_FALSE(cache_->AddBitmapInstance(nullptr, "c.png"));
  // The one cache object answers both cache interfaces.
  EXPECT_TRUE(cache_.As<IBitmap32Cache>());
  EXPECT_TRUE(cache_.As<IBitmap32CacheEx>());
}

// Validity runs 30000 ticks after the last use. "used" is renewed at 20001 and again at 40001,
// while "unused", added at tick 1, ran out at 30001 and is removed by the sweep at 40001.
TEST_F(Bitmap32CacheTest, ValiditySlidesWithEveryUseAndUnusedEntriesGoAtTheNextSweep) {
  cache_->AddBitmapInstance(SolidBitmap(1, 1, 0), "used");
  cache_->AddBitmapInstance(SolidBitmap(1, 1, 0), "unused");
  fakeNow = 20001;
  EXPECT_TRUE(cache_->FindBitmapInstance("used"));  // renewed until 50001
  fakeNow = 40001;
  EXPECT_TRUE(cache_->FindBitmapInstance("used"));  // the sweep here removes "unused"
  EXPECT_FALSE(cache_->Contains("unused"));
  EXPECT_EQ(cache_->EntryCount(), 1);
  fakeNow = 70002;  // more than 30 s after the last use
  // The last use at 40001 kept "used" valid until 70001, so this lookup finds nothing and the
  // expired entry is gone from the count as well.
  EXPECT_FALSE(cache_->FindBitmapInstance("used"));
  EXPECT_EQ(cache_->EntryCount(), 0);
}

TEST_F(Bitmap32CacheTest, RewrittenFileDropsTheStaleEntryAtOnce) {
  const std::string file = WriteFile("photo.bmp");
  cache_->AddBitmapInstance(SolidBitmap(2, 2, 0xFF0000FF), file);
  cache_->AddBitmapInstance(SolidBitmap(2, 2, 0xFF00FF00), "|inside.bmp");  // no file: never stale
  EXPECT_TRUE(cache_->FindBitmapInstance(file));

  // Moving the modification time forward by one millisecond is a minimal change. The next lookup
  // must notice it and drop the entry rather than answer the old picture.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::milliseconds(1));
  EXPECT_FALSE(cache_->FindBitmapInstance(file));
  EXPECT_EQ(cache_->EntryCount(), 1) << "the stale entry must not stay behind";

  // The fresh picture is found at once, not only after the stale entry expired.
  const Ref<IBitmap32> fresh = SolidBitmap(2, 2, 0xFFFF0000);
  cache_->AddBitmapInstance(fresh, file);
  EXPECT_EQ(cache_->FindBitmapInstance(file).get(), fresh.get());
  EXPECT_TRUE(cache_->FindBitmapInstance("|inside.bmp"));

  // An entry made before its file existed turns stale once the file appears.
  const std::string later = (folder_ / "later.bmp").string();
  cache_->AddBitmapInstance(SolidBitmap(1, 1, 0), later);
  EXPECT_TRUE(cache_->FindBitmapInstance(later));
  // Only the creation of the file changes here. The entry was made while no file existed at that
  // path.
  WriteFile("later.bmp");
  EXPECT_FALSE(cache_->FindBitmapInstance(later));
}

// The second add under "x" replaces the first entry, so the count stays 1 and the lookup answers
// the second instance.
TEST_F(Bitmap32CacheTest, AddingUnderACachedNameReplacesItsEntry) {
  const Ref<IBitmap32> second = SolidBitmap(1, 1, 0xFF000002);
  cache_->AddBitmapInstance(SolidBitmap(1, 1, 0xFF000001), "x");
  cache_->AddBitmapInstance(second, "x");
  EXPECT_EQ(cache_->EntryCount(), 1);
  EXPECT_EQ(cache_->FindBitmapInstance("x").get(), second.get());
}

TEST_F(Bitmap32CacheTest, AddBitmapSizedStoresAProportionalCopy) {
  const struct {
    int width, height, boundsWidth, boundsHeight, storedWidth, storedHeight;
    const char* what;
  } cases[] = {
      {200, 100, 100, 100, 100, 50, "wide picture fitted into a square"},
      {100, 200, 100, 100, 50, 100, "tall picture fitted into a square"},
      {50, 25, 200, 200, 200, 100, "small picture enlarged to the bounds"},
      {30, 20, 30, 20, 30, 20, "already that size: a plain copy"},
      {30, 20, 0, 0, 30, 20, "no bounds: a plain copy"},
  };
  // The first case traced: 200 by 100 into 100 by 100 scales by the smaller ratio, min(100/200,
  // 100/100) = 0.5, which gives 100 by 50. The third scales by min(200/50, 200/25) = 4, which
  // gives 200 by 100. The middle pixel checks that the copy carries the colour.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ref<IBitmap32> picture = SolidBitmap(c.width, c.height, 0xFF445566);
    ASSERT_TRUE(cache_->AddBitmapSized(picture, "s", c.boundsWidth, c.boundsHeight, true));
    const Ref<IBitmap32> stored = cache_->FindBitmapInstance("s");
    ASSERT_TRUE(stored);
    EXPECT_NE(stored.get(), picture.get());
    EXPECT_EQ(stored->GetWidth(), c.storedWidth);
    EXPECT_EQ(stored->GetHeight(), c.storedHeight);
    EXPECT_EQ(stored->GetPixel(c.storedWidth / 2, c.storedHeight / 2), 0xFF445566u);
  }
}

// The stored copy of a picture that is not opaque keeps its pixels, transparency included, and its
// draw mode.
TEST_F(Bitmap32CacheTest, AddBitmapSizedKeepsTransparency) {
  const struct {
    TDrawMode drawMode;
    TColor32 color;
    const char* what;
  } cases[] = {
      {dmBlend, 0x80445566, "half transparent"},
      {dmBlend, 0x00112233, "clear"},
      {dmOpaque, 0x80445566, "half transparent, drawn opaque"},
  };
  // A 200 by 100 picture fitted into 100 by 100 becomes 100 by 50. Every pixel is compared, edges
  // included, so any alpha the resize loses or mixes shows up.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ref<IBitmap32> picture = SolidBitmap(200, 100, c.color);
    picture->SetDrawMode(c.drawMode);
    ASSERT_TRUE(cache_->AddBitmapSized(picture, "t", 100, 100, true));
    const Ref<IBitmap32> stored = cache_->FindBitmapInstance("t");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->GetWidth(), 100);
    ASSERT_EQ(stored->GetHeight(), 50);
    EXPECT_EQ(int{stored->GetDrawMode()}, int{c.drawMode});
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_EQ(stored->GetPixel(x, y), c.color) << x << "," << y;
  }
}

TEST_F(Bitmap32CacheTest, InvalidateRemovesTheEntryAndSweepsExpiredOnes) {
  cache_->AddBitmapInstance(SolidBitmap(1, 1, 0), "keep");
  cache_->AddBitmapInstance(SolidBitmap(1, 1, 0), "drop");
  cache_->Invalidate("drop");
  EXPECT_FALSE(cache_->Contains("drop"));
  EXPECT_TRUE(cache_->Contains("keep"));

  fakeNow = 30002;  // "keep" expired, but no sweep was due yet
  EXPECT_EQ(cache_->EntryCount(), 1);
  // Invalidating a name the cache does not hold still runs the sweep, which now removes the
  // expired "keep".
  cache_->Invalidate("not cached");
  EXPECT_EQ(cache_->EntryCount(), 0);
}

TEST_F(Bitmap32CacheTest, ItemDataBelongsToACachedEntry) {
  const Ref<IInterface> data = Make<TBitmap32Imp>(true).As<IInterface>();
  // Item data for a name with no entry is not kept, and it does not create an entry.
  cache_->SetItemData("nothing", data);
  EXPECT_FALSE(cache_->GetItemData("nothing"));
  EXPECT_FALSE(cache_->Contains("nothing"));

  cache_->AddBitmapInstance(SolidBitmap(1, 1, 0), "p");
  EXPECT_FALSE(cache_->GetItemData("p"));
  cache_->SetItemData("p", data);
  EXPECT_EQ(cache_->GetItemData("p").get(), data.get());
  // Clear removes the entries together with their item data.
  cache_->Clear();
  EXPECT_FALSE(cache_->GetItemData("p"));
}

TEST_F(Bitmap32CacheTest, SizeIsFourBytesAPixel) {
  cache_->AddBitmapInstance(SolidBitmap(10, 5, 0), "a");
  fakeNow = 1001;  // "b" expires after "a"
  cache_->AddBitmapInstance(SolidBitmap(3, 3, 0), "b");
  // 10 x 5 x 4 = 200 bytes plus 3 x 3 x 4 = 36 bytes, 236 in all.
  EXPECT_EQ(cache_->GetTotalSize(), 10 * 5 * 4 + 3 * 3 * 4);
  cache_->SetMaxSize(100);  // sheds what expires first until the rest fits
  // "a" expires at 30001 and "b" at 31001, so "a" goes first. The remaining 36 bytes fit under
  // 100, so "b" stays.
  EXPECT_FALSE(cache_->Contains("a"));
  EXPECT_TRUE(cache_->Contains("b"));
}

// Threads adding, finding, cloning and invalidating the same few names through one cache.
TEST(Bitmap32CacheConcurrencyTest, ThreadsShareOneCache) {
  const Ref<TBitmap32Cache> cache = Make<TBitmap32Cache>();
  std::vector<std::thread> threads;
  std::atomic<int> wrongPictures{0};
  // Eight threads run 300 steps each over the names p0 to p4. The colour uses the same (t + i) % 5
  // as the name, so every picture ever stored under pN has colour 0xFF00000N. A mismatch therefore
  // means a lookup returned a picture that never belonged to that name.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        const std::string name = "p" + std::to_string((t + i) % 5);
        const TColor32 colour = 0xFF000000u | static_cast<TColor32>((t + i) % 5);
        // (t * 7 + i) % 4 mixes adds, copying lookups, instance lookups and invalidations, so the
        // threads interleave different operations on the same names.
        switch ((t * 7 + i) % 4) {
          case 0: cache->AddBitmap(SolidBitmap(8, 8, colour), name); break;
          case 1:
            if (Ref<IBitmap32> b = cache->FindBitmap(name); b && b->GetPixel(7, 7) != colour) ++wrongPictures;
            break;
          case 2:
            if (Ref<IBitmap32> b = cache->FindBitmapInstance(name); b && b->GetPixel(0, 0) != colour) ++wrongPictures;
            break;
          default: cache->Invalidate(name); break;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrongPictures.load(), 0);
  // Only five names are used, so at most five entries can remain.
  EXPECT_LE(cache->EntryCount(), 5);
}

}  // namespace
}  // namespace ost
