/*
 * Exercises the cached and uncached picture loaders against a cache of the fixture's own. Decodes
 * are counted through a BMP decoder registered under the extension cnt. Set-up starts the imaging
 * module, swaps in the cache service, creates a folder for each test with two subfolders, and
 * writes and registers a package of three entries. TearDown unregisters the format and drops the
 * fixture's references before FinishModules, then removes the folder. Tests load by plain path, by
 * package|entry and |entry, through search folders, with and without a cache, and from eight
 * threads at once.
 */
#include "imaging/PictureAccessTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PictureAccessTestTools.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/StringListImp.h"
#include "imaging/Bitmap32CacheImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/ImagingModule.h"
#include "persistence/FileAccessTools.h"
#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/PictureFormats.h"
#include "support/FakeSearchPaths.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// BMP data under the extension "cnt", counting every decode.
std::atomic<int> decodeCount{0};
// Decodes exactly as TBMPGraphic does but bumps the shared decodeCount first, so a test can tell a
// decode from an answer out of the cache.
class TCountingGraphic : public TBMPGraphic {
  OST_CLASS(TCountingGraphic, TBMPGraphic)
 public:
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override {
    ++decodeCount;
    TBMPGraphic::LoadFromSource(source, target);
  }
};

// Encodes a picture of the given size, filled with one colour, as BMP bytes in memory.
std::vector<std::uint8_t> BmpBytes(int width, int height, TColor32 colour) {
  const std::vector<TColor32> pixels(static_cast<std::size_t>(width) * height, colour);
  return TBMPGraphic().SaveToBytes({pixels.data(), width, height});
}

class PictureLoaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    StartModules(kImagingModule);
    access_ = GetService<IFileAccess>().As<IInterface>();
    // A cache of its own, whose entries the tests count.
    cache_ = Make<TBitmap32Cache>();
    ReplaceService<IBitmap32Cache>(cache_.As<IBitmap32Cache>());
    // decodeCount is reset after registration so each test starts counting from zero.
    RegisterPictureFormat("cnt", "Zählbild", TCountingGraphic::StaticClass());
    decodeCount = 0;
    // The folder is named after the running test so that tests do not share files.
    dir_ = fs::temp_directory_path() /
           ("pictures-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir_ / "one");
    fs::create_directories(dir_ / "two");
    pack_ = File("pack.pkg");
    ASSERT_TRUE(test::WritePackageFile(pack_, {{"inner.cnt", BmpBytes(6, 4, 0xFF00FF00)},
                                               {"other.cnt", BmpBytes(5, 5, 0xFF0000FF)},
                                               {"broken.cnt", {'B', 'M', 1, 2, 3}}}));
    // Registering the package lets |entry names, which name no package, find its entries.
    ASSERT_TRUE(access_.As<IPackageRegistry>()->RegisterPackageFile(pack_));
  }
  void TearDown() override {
    UnregisterPictureFormat("cnt");
    cache_ = nullptr;
    access_ = nullptr;
    FinishModules(kImagingModule);
    fs::remove_all(dir_);
  }

  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  // Returns the full path, which the tests then use as the load name.
  std::string WritePicture(const std::string& name, int width, int height, TColor32 colour) {
    const std::vector<std::uint8_t> bytes = BmpBytes(width, height, colour);
    std::ofstream(File(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    return File(name);
  }

  // access_ is the file-access service as a plain interface, cache_ is also read directly for
  // entry counts, and pack_ is the registered package's path.
  Ref<IInterface> access_;
  Ref<TBitmap32Cache> cache_;
  fs::path dir_;
  std::string pack_;
};

TEST_F(PictureLoaderFixture, SecondLoadByNameIsServedFromTheCacheAsACopyOfItsOwn) {
  const std::string plain = WritePicture("plain.cnt", 3, 2, 0xFFFF0000);
  const struct {
    std::string name;
    TColor32 colour;
    const char* what;
  } cases[] = {
      {plain, 0xFFFF0000, "a plain file"},
      {pack_ + "|inner.cnt", 0xFF00FF00, "an entry of a named package"},
      {"|other.cnt", 0xFF0000FF, "an entry of whichever package holds it"},
  };
  // The count is reset for each case so that it covers only this name's two loads.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    decodeCount = 0;
    const Ref<IBitmap32> first = LoadCachedBitmap32(c.name, 0, 0, nullptr);
    const Ref<IBitmap32> second = LoadCachedBitmap32(c.name, 0, 0, nullptr);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(decodeCount.load(), 1);
    // Distinct objects: each load returns a copy, not the cached bitmap itself.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(second->GetPixel(0, 0), c.colour);
    EXPECT_EQ(first->GetDrawMode(), dmBlend);
    EXPECT_EQ(second->GetDrawMode(), dmBlend);
    first->Clear(0xFF000000);  // the caller's copy: the cache keeps its own
    EXPECT_EQ(LoadCachedBitmap32(c.name, 0, 0, nullptr)->GetPixel(0, 0), c.colour);
  }
}

// The same relative name resolves to different files under different search folders. Each file is
// cached under its resolved path, so going back to the first folder is served from the cache: two
// decodes for three loads.
TEST_F(PictureLoaderFixture, RelativeNameIsCachedUnderTheFileItResolvesTo) {
  WritePicture("one/same.cnt", 2, 2, 0xFFFF0000);
  WritePicture("two/same.cnt", 2, 2, 0xFF0000FF);
  TFileAccessOptionsV1 first;
  first.SearchPaths = {(dir_ / "one").string()};
  TFileAccessOptionsV1 second;
  second.SearchPaths = {(dir_ / "two").string()};

  EXPECT_EQ(LoadCachedBitmap32("same.cnt", 0, 0, &first)->GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(LoadCachedBitmap32("same.cnt", 0, 0, &second)->GetPixel(0, 0), 0xFF0000FFu)
      << "the other document's folder holds another picture of that name";
  EXPECT_EQ(LoadCachedBitmap32("same.cnt", 0, 0, &first)->GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(decodeCount.load(), 2);
  // Loading also fills the options' FileExt with the extension it found.
  EXPECT_EQ(first.FileExt, ".cnt");
  EXPECT_EQ(CachedBitmapKey("same.cnt", &second), File("two/same.cnt"));
  // A package-entry name is used as its own key, without resolving it.
  EXPECT_EQ(CachedBitmapKey("|x.cnt", &second), "|x.cnt");
}

// After one full-size load, the cached picture is reused when no size is asked or when either side
// matches. Only when both sides differ is the file decoded again, and the result is still 30 wide,
// with one cache entry.
TEST_F(PictureLoaderFixture, CachedPictureIsTakenOnlyWhenItFitsTheSizeAsked) {
  const std::string name = WritePicture("sized.cnt", 30, 20, 0xFF123456);
  ASSERT_TRUE(LoadCachedBitmap32(name, 0, 0, nullptr));
  const struct {
    int width, height, decodes;
    const char* what;
  } cases[] = {
      {0, 0, 0, "no size asked"},
      {30, 99, 0, "the width matches"},
      {99, 20, 0, "the height matches"},
      {15, 10, 1, "neither matches: decoded again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    decodeCount = 0;
    const Ref<IBitmap32> bitmap = LoadCachedBitmap32(name, c.width, c.height, nullptr);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(decodeCount.load(), c.decodes);
    EXPECT_EQ(bitmap->GetWidth(), 30);
  }
  EXPECT_EQ(cache_->EntryCount(), 1);
}

TEST_F(PictureLoaderFixture, RewrittenFileIsDecodedAfresh) {
  const std::string name = WritePicture("changes.cnt", 2, 2, 0xFFFF0000);
  ASSERT_EQ(LoadCachedBitmap32(name, 0, 0, nullptr)->GetPixel(0, 0), 0xFFFF0000u);
  const auto written = fs::last_write_time(name);
  WritePicture("changes.cnt", 2, 2, 0xFF00FF00);
  // The write time is moved one second on so the rewrite differs in time from the first write. The
  // new decode replaces the old entry instead of adding a second one.
  fs::last_write_time(name, written + std::chrono::seconds(1));
  EXPECT_EQ(LoadCachedBitmap32(name, 0, 0, nullptr)->GetPixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(cache_->EntryCount(), 1);
}

TEST_F(PictureLoaderFixture, FailuresAnswerNothingAndCacheNothing) {
  std::ofstream(File("garbage.cnt")) << "no picture";
  std::ofstream(File("unknown.xyz")) << "no picture";
  // Covers a missing file, undecodable bytes, an unregistered extension, missing and broken
  // package entries, a package file that does not exist, and an empty name.
  for (const std::string& name : {File("missing.cnt"), File("garbage.cnt"), File("unknown.xyz"),
                                  pack_ + "|missing.cnt", pack_ + "|broken.cnt", File("nopack.pkg") + "|inner.cnt",
                                  std::string()}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LoadCachedBitmap32(name, 0, 0, nullptr));
  }
  EXPECT_EQ(cache_->EntryCount(), 0);
}

TEST_F(PictureLoaderFixture, WithoutACacheEveryLoadDecodes) {
  const std::string name = WritePicture("nocache.cnt", 2, 2, 0xFFFF0000);
  // With the cache service removed, every load reaches the decoder.
  RemoveService<IBitmap32Cache>();
  EXPECT_TRUE(LoadCachedBitmap32(name, 0, 0, nullptr));
  EXPECT_TRUE(LoadCachedBitmap32(name, 0, 0, nullptr));
  EXPECT_EQ(decodeCount.load(), 2);
}

// The search folders come from a fake search-paths object. A package entry is found whatever the
// case of its name: INNER.cnt finds inner.cnt.
TEST_F(PictureLoaderFixture, UncachedLoadersFindNamesInPackagesAndSearchFolders) {
  WritePicture("two/found.cnt", 3, 3, 0xFF0000FF);
  const std::vector<std::string> folders = {(dir_ / "one").string(), (dir_ / "two").string()};
  const Ref<IInterface> paths = Make<test::TFakeSearchPaths>(folders).As<IFileSearchPaths>();

  std::unique_ptr<TBitmap32> bitmap;
  ASSERT_TRUE(LoadBitmap32WithPaths(access_, "found.cnt", bitmap, paths));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->Width(), 3);
  EXPECT_EQ(bitmap->GetPixel(2, 2), 0xFF0000FFu);
  EXPECT_FALSE(LoadBitmap32WithPaths(access_, "absent.cnt", bitmap, paths));
  EXPECT_EQ(bitmap->Width(), 3) << "a failed load leaves the bitmap as it was";

  std::unique_ptr<TPicture> picture;
  EXPECT_FALSE(LoadPictureWithPaths(access_, "absent.cnt", paths, picture));
  EXPECT_FALSE(picture) << "a picture made for a failed load is freed again";
  ASSERT_TRUE(LoadPictureWithPaths(access_, pack_ + "|INNER.cnt", paths, picture));
  ASSERT_TRUE(picture && picture->Graphic);
  EXPECT_EQ(picture->Graphic->Pixels.Width(), 6);

  // The file-access layer's own loader decodes through the decoder registered at start-up.
  const std::unique_ptr<TObject> graphic = LoadGraphicWithPaths(access_, "found.cnt", paths);
  const Ref<IBitmap32> converted = CreateBitmap32FromGraphic(graphic.get());
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->GetPixel(1, 1), 0xFF0000FFu);
  EXPECT_FALSE(CreateBitmap32FromGraphic(nullptr));
  // Three decodes: found.cnt as a bitmap, the package picture, and found.cnt as a graphic. The
  // failed loads never reached a decoder.
  EXPECT_EQ(decodeCount.load(), 3);
}

// Eight threads loading a few pictures by name at once: plain files, package entries, sizes that
// force a decode; every load must answer the right picture and leave one entry a name.
TEST_F(PictureLoaderFixture, ConcurrentLoadsByNameShareOneCache) {
  constexpr int kLoadsPerThread = 1000;
  struct TName {
    std::string name;
    TColor32 colour;
  };
  const std::vector<TName> names = {
      {WritePicture("a.cnt", 8, 8, 0xFFFF0000), 0xFFFF0000},
      {WritePicture("b.cnt", 9, 7, 0xFF00FF00), 0xFF00FF00},
      {WritePicture("c.cnt", 4, 4, 0xFF0000FF), 0xFF0000FF},
      {pack_ + "|inner.cnt", 0xFF00FF00},
      {"|other.cnt", 0xFF0000FF},
  };
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLoadsPerThread; ++i) {
        // t * 3 + i starts each thread at a different place in the five names.
        const TName& n = names[static_cast<std::size_t>(t * 3 + i) % names.size()];
        const int size = (i % 10 == 0) ? 1 : 0;  // a size no picture has: decoded again
        const Ref<IBitmap32> bitmap = LoadCachedBitmap32(n.name, size, size, nullptr);
        if (!bitmap || bitmap->GetPixel(0, 0) != n.colour) ++failures;
        // Regular invalidation makes new decodes of a name race against readers of that name.
        if (i % 50 == 0) cache_->Invalidate(n.name);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // At most one entry per name survives the races.
  EXPECT_LE(cache_->EntryCount(), static_cast<int>(names.size()));
}

}  // namespace
}  // namespace ost
