// The decode source of a window that never waits for a decode: an answer comes at once, also while
// every decode slot is taken, and the picture is there once the decoder says it arrived.
#include "slideshow/BackgroundPictureDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "DocumentSetFixture.h"
#include "platform/codecs/PictureFormats.h"
#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

class BackgroundPictureDecoderTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    decoder.SetOnArrived([this] {
      {
        const std::lock_guard<std::mutex> guard(lock);
        ++arrivals;
      }
      arrived.notify_all();
    });
  }
  void TearDown() override {
    decoder.SetOnArrived(nullptr);
    TDocumentSetTest::TearDown();
  }
  TPictureDecodeRequest Request(const std::string& name, int width, int height) {
    const fs::path file = fs::path(home.Temp()) / name;
    if (width > 0) {
      std::vector<TColor32> pixels(static_cast<std::size_t>(width) * height, 0xFF2040C0);
      CreateGraphicByExtension(file.string())->SaveToFile(file.string(), {pixels.data(), width, height});
    }
    TPictureDecodeRequest request;
    request.FileName = file.string();
    return request;
  }
  // Waits for the Count-th arrival (a guard against a hang, not a time the test needs).
  bool WaitForArrivals(int count) {
    std::unique_lock<std::mutex> guard(lock);
    return arrived.wait_for(guard, std::chrono::minutes(2), [&] { return arrivals >= count; });
  }

  int Arrivals() {
    const std::lock_guard<std::mutex> guard(lock);
    return arrivals;
  }

  test::TTempHome home;
  std::mutex lock;
  std::condition_variable arrived;
  int arrivals = 0;
  // Goes first, so that nothing it calls outlives what it calls.
  TBackgroundPictureDecoder decoder{1};
};

TEST_F(BackgroundPictureDecoderTest, AnswersAtOnceWhileTheDecodeWaitsAndHasThePictureWhenItArrived) {
  const TPictureDecodeRequest request = Request("bild.png", 12, 8);
  TBitmap32 bitmap;
  std::string error;
  {
    // Every decode slot taken: a decode in place would wait here for ever.
    const std::lock_guard<TPictureLoadLock> held(PictureLoadLock());
    EXPECT_EQ(decoder.Decode(request, bitmap, error), IPictureDecodeSource::TAnswer::Pending);
    EXPECT_TRUE(decoder.HasPending());
    EXPECT_EQ(decoder.Decode(request, bitmap, error), IPictureDecodeSource::TAnswer::Pending) << "asked again";
  }
  ASSERT_TRUE(WaitForArrivals(1));
  EXPECT_FALSE(decoder.HasPending());
  ASSERT_EQ(decoder.Decode(request, bitmap, error), IPictureDecodeSource::TAnswer::Decoded) << error;
  EXPECT_EQ(bitmap.Width(), 12);
  EXPECT_EQ(bitmap.Height(), 8);

  // A missing file is answered with its reason; with room for one picture the older one is decoded
  // anew when asked again.
  const TPictureDecodeRequest missing = Request("fehlt.png", 0, 0);
  EXPECT_EQ(decoder.Decode(missing, bitmap, error), IPictureDecodeSource::TAnswer::Pending);
  ASSERT_TRUE(WaitForArrivals(2));
  EXPECT_EQ(decoder.Decode(missing, bitmap, error), IPictureDecodeSource::TAnswer::Failed);
  EXPECT_NE(error.find("fehlt.png"), std::string::npos) << error;
  EXPECT_EQ(decoder.Decode(request, bitmap, error), IPictureDecodeSource::TAnswer::Pending);
}

// While a scope is open, the picture decodes of this thread go to its source: the load fails for now
// with no reason, and once the picture arrived the same load gives it. Other threads decode in place.
TEST_F(BackgroundPictureDecoderTest, AScopeRoutesTheThreadsDecodesToItsSource) {
  const TPictureDecodeRequest request = Request("bild.png", 6, 4);
  TBitmap32 bitmap;
  std::string error = "unchanged";
  {
    const TPictureDecodeSourceScope scope(&decoder);
    EXPECT_FALSE(LoadPictureFile(request.FileName, nullptr, 0, 0, bitmap, error));
    EXPECT_EQ(error, "");
    ASSERT_TRUE(WaitForArrivals(1));
    EXPECT_TRUE(LoadPictureFile(request.FileName, nullptr, 0, 0, bitmap, error)) << error;
    EXPECT_EQ(bitmap.Width(), 6);
    // Another thread is not routed.
    bool inPlace = false;
    std::thread([&] {
      TBitmap32 own;
      std::string why;
      inPlace = LoadPictureFile(request.FileName, nullptr, 0, 0, own, why) && own.Width() == 6;
    }).join();
    EXPECT_TRUE(inPlace);
  }
  EXPECT_EQ(Arrivals(), 1) << "nothing decoded in the background after the scope";
  bitmap.SetSize(0, 0);
  EXPECT_TRUE(LoadPictureFile(request.FileName, nullptr, 0, 0, bitmap, error)) << error;
  EXPECT_EQ(bitmap.Width(), 6);
}

}  // namespace
}  // namespace ost
