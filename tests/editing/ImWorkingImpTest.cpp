// The wait window's counting, placement and size, over a recording window: nested shows keep one
// window, the last hide closes it, the animation is the named file or one of "DataDir"'s, and its
// frames advance on a thread of their own while the caller keeps the main thread busy.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "editing/ImWorkingImp.h"
#include "framework/DirManagerImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "editing/EditingTestTools.h"
#include "support/TempHome.h"

namespace ost {
namespace {

TEST(PlaceControlTest, CodesPlaceTheWindowInTheRectangle) {
  const TRect rect{100, 50, 301, 151};  // 201 x 101
  const TRect control{7, 8, 47, 28};    // 40 x 20
  struct Case {
    std::uint8_t Placement;
    TRect Expected;
  };
  const Case cases[] = {
      {1, {180, 90, 220, 110}},   // centred: (201 - 40) div 2, (101 - 20) div 2
      {2, {100, 50, 140, 70}},    // top-left
      {3, {261, 50, 301, 70}},    // top-right
      {4, {100, 131, 140, 151}},  // bottom-left
      {5, {261, 131, 301, 151}},  // bottom-right
      {0, control},               // where the toolkit put it
      {9, control},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceControl(rect, c.Placement, control), c.Expected) << int(c.Placement);
}

TEST(WorkingWindowSizeTest, CaptionWiderThanTheAnimationWidensTheWindow) {
  EXPECT_EQ(WorkingWindowSize(false, 500, 13, kWorkingAnimatorSize, 1), (TSize{108, 78}));
  EXPECT_EQ(WorkingWindowSize(true, 50, 13, kWorkingAnimatorSize, 1), (TSize{108, 91}));
  EXPECT_EQ(WorkingWindowSize(true, 200, 13, kWorkingAnimatorSize, 1), (TSize{224, 91}));
}

struct TWindowLog {
  int Made = 0, Freed = 0, Shown = 0, Pumped = 0, FrameSets = 0;
  std::vector<std::string> Animations, Captions;
  std::uint8_t Placement = 0;
  // Written by the animation thread.
  std::atomic<int> Frames{0};
  std::atomic<bool> FramesOnMainThread{false};
  std::thread::id MainThread = std::this_thread::get_id();
};

class TRecordingWindow : public IWorkingWindow {
 public:
  explicit TRecordingWindow(TWindowLog& log) : log_(log) { ++log_.Made; }
  ~TRecordingWindow() override { ++log_.Freed; }
  bool LoadAnimation(const std::string& fileName) override {
    log_.Animations.push_back(fileName);
    return true;
  }
  void SetCaption(const std::string& text) override { log_.Captions.push_back(text); }
  void Place(const TRect&, std::uint8_t placement) override { log_.Placement = placement; }
  void Show() override { ++log_.Shown; }
  bool LoadFrames(const std::vector<Ref<IBitmap32>>&) override {
    ++log_.FrameSets;
    return false;
  }
  void AdvanceFrame() override {
    if (std::this_thread::get_id() == log_.MainThread) log_.FramesOnMainThread = true;
    ++log_.Frames;
  }
  void ProcessEvents() override { ++log_.Pumped; }

 private:
  TWindowLog& log_;
};

class WorkProgressTest : public testing::Test {
 protected:
  WorkProgressTest() {
    dirs = GetService<IDirManager>();
    SetWorkingWindowFactory([this] { return std::make_unique<TRecordingWindow>(log); });
  }
  ~WorkProgressTest() override { SetWorkingWindowFactory(nullptr); }
  std::string MakeGif(const std::string& name) {
    const std::string path = home.Root() + "/" + name;
    std::ofstream(path) << "GIF89a";
    return path;
  }
  test::TTempHome home;
  test::TEditingServices services;
  Ref<IDirManager> dirs;
  TWindowLog log;
};

TEST_F(WorkProgressTest, NestedShowsKeepOneWindowUntilTheLastHide) {
  Ref<TWorkProgress> progress = Make<TWorkProgress>();
  progress->Show("Eins");
  progress->Show("Zwei");
  EXPECT_EQ(log.Made, 1);
  EXPECT_EQ(log.Shown, 1);
  EXPECT_EQ(progress->GetShowCount(), 2);
  EXPECT_EQ(log.Captions.back(), "Zwei");
  progress->SetText("");
  EXPECT_EQ(log.Captions.back(), "Zwei") << "an empty text keeps the caption";
  const int pumped = log.Pumped;
  progress->SetText("Drei");
  EXPECT_GT(log.Pumped, pumped) << "the window's events are handled although the caller is busy";
  progress->Hide();
  EXPECT_TRUE(progress->HasWindow());
  progress->Hide();
  EXPECT_FALSE(progress->HasWindow());
  EXPECT_EQ(log.Freed, 1);
  progress->Hide();  // surplus
  EXPECT_EQ(progress->GetShowCount(), 0);

  // A new cycle opens a new window; the object's end closes what is still open.
  progress->Show("");
  EXPECT_EQ(log.Made, 2);
  progress = nullptr;
  EXPECT_EQ(log.Freed, 2);
}

// The caller keeps the main thread to itself (it never pumps nor returns to a loop): the frames go
// on all the same, stepped by the animation thread; the last hide ends the steps before the window
// goes, and a new cycle counts anew.
TEST_F(WorkProgressTest, FramesAdvanceOnTheirOwnThreadWhileTheCallerIsBusy) {
  Ref<TWorkProgress> progress = Make<TWorkProgress>();
  for (int cycle = 0; cycle < 2; ++cycle) {
    progress->Show("");
    for (int i = 0; i < 6000 && progress->GetFramesAdvanced() < 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(progress->GetFramesAdvanced(), 3) << "cycle " << cycle;
    EXPECT_FALSE(log.FramesOnMainThread);
    progress->Hide();
    EXPECT_FALSE(progress->HasWindow());
  }
  EXPECT_EQ(log.Freed, 2);
  EXPECT_GE(log.Frames.load(), 6);
}

TEST_F(WorkProgressTest, NamedAnimationOrARandomOneOfTheDataFolder) {
  const std::string named = MakeGif("named.gif");
  Ref<TWorkProgress> progress = Make<TWorkProgress>();
  progress->ShowAt({}, 1, "", named);
  EXPECT_EQ(log.Animations, std::vector<std::string>{named});
  EXPECT_EQ(log.Placement, 1);
  progress->Hide();

  EXPECT_EQ(log.FrameSets, 0) << "a loaded file needs no drawn animation";

  // Without a data folder (or with a missing file and no GIF there) the window gets the program's
  // drawn animation (none in this test program: the window then shows the text).
  log.Animations.clear();
  progress->ShowAt({}, 0, "", home.Root() + "/missing.gif");
  EXPECT_TRUE(log.Animations.empty());
  EXPECT_EQ(log.FrameSets, 1);
  progress->Hide();

  const std::string data = home.Root() + "/Data";
  std::filesystem::create_directory(data);
  dirs->SetDir("DataDir", data, 0);
  std::set<std::string> gifs;
  for (const char* name : {"a.gif", "b.GIF", "c.gif"}) {
    const std::string path = data + "/" + name;
    std::ofstream(path) << "GIF89a";
    gifs.insert(path);
  }
  std::ofstream(data + "/notes.txt") << "x";
  std::set<std::string> picked;
  for (int i = 0; i < 60; ++i) {
    progress->Show("");
    progress->Hide();
  }
  for (const std::string& animation : log.Animations) {
    EXPECT_TRUE(gifs.count(animation)) << animation;
    picked.insert(animation);
  }
  EXPECT_EQ(log.Animations.size(), 60u) << "each cycle picks anew";
  EXPECT_GE(picked.size(), 2u);
}

}  // namespace
}  // namespace ost
