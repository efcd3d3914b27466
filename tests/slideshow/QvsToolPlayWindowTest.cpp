// What the window of `qvstool play` shows, compared with what `qvstool frames` draws of the same list:
// the window is grabbed again and again while the show runs, and each grab is matched with the
// frames the tool writes for every 20 ms of show time. Every wait polls with a generous limit, so a
// slow machine only takes longer.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QvsToolFixture.h"
#include "QvsToolPlayRun.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "support/VirtualDisplay.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using namespace test;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 320, kHeight = 180;
// Frames are compared in blocks of 4 x 4 pixels, channel by channel.
constexpr int kBlock = 4;
constexpr int kCellsX = kWidth / kBlock, kCellsY = kHeight / kBlock;
constexpr int kStep = 20;  // ms of show time between two frames of the tool

using TCells = std::vector<std::uint16_t>;

// The mean of every channel over each block of RGB pixels (0xRRGGBB), scaled by 16.
TCells Cells(const std::uint32_t* pixels, int stride) {
  TCells cells(static_cast<std::size_t>(kCellsX) * kCellsY * 3, 0);
  for (int y = 0; y < kCellsY * kBlock; ++y)
    for (int x = 0; x < kCellsX * kBlock; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * stride + x];
      std::uint16_t* cell = &cells[(static_cast<std::size_t>(y / kBlock) * kCellsX + x / kBlock) * 3];
      cell[0] = static_cast<std::uint16_t>(cell[0] + ((p >> 16) & 0xFF));
      cell[1] = static_cast<std::uint16_t>(cell[1] + ((p >> 8) & 0xFF));
      cell[2] = static_cast<std::uint16_t>(cell[2] + (p & 0xFF));
    }
  return cells;
}

// The mean difference of two frames' blocks, in channel levels.
double Difference(const TCells& a, const TCells& b) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return static_cast<double>(sum) / (16.0 * static_cast<double>(a.size()));
}

// A picture whose colours change smoothly over it, so that every step of a pan and zoom shows as a
// small change of every block.
void WriteGradient(const fs::path& file, int blue, bool mirrored) {
  const int width = 480, height = 270;
  std::vector<TColor32> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int r = (mirrored ? width - 1 - x : x) * 200 / width + 20, g = y * 200 / height + 20;
      pixels[static_cast<std::size_t>(y) * width + x] =
          0xFF000000 | static_cast<TColor32>(r) << 16 | static_cast<TColor32>(g) << 8 | static_cast<TColor32>(blue);
    }
  CreateGraphicByExtension(file.string())->SaveToFile(file.string(), {pixels.data(), width, height});
}

// Reads a window's pixels straight from the X server: a grab takes a few milliseconds, where a run of
// xwd from this large test program takes far longer than a frame interval.
class TWindowGrabber {
 public:
  TWindowGrabber(const std::string& display, const std::string& window)
      : connection_(xcb_connect(display.c_str(), nullptr)),
        window_(static_cast<xcb_window_t>(std::strtoul(window.c_str(), nullptr, 10))) {}
  ~TWindowGrabber() { xcb_disconnect(connection_); }
  TWindowGrabber(const TWindowGrabber&) = delete;
  TWindowGrabber& operator=(const TWindowGrabber&) = delete;

  // The window's size; 0 x 0 when it cannot be asked.
  std::pair<int, int> Size() {
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr);
    if (!reply) return {0, 0};
    const std::pair<int, int> size{reply->width, reply->height};
    std::free(reply);
    return size;
  }
  // The window's RGB pixels (0xRRGGBB), Width x Height of them; empty when they cannot be read.
  std::vector<std::uint32_t> Grab(int width, int height) {
    std::vector<std::uint32_t> pixels;
    if (xcb_connection_has_error(connection_)) return pixels;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    if (!reply) return pixels;
    if (xcb_get_image_data_length(reply) >= width * height * 4) {
      const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
      pixels.assign(data, data + static_cast<std::size_t>(width) * height);
      for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    }
    std::free(reply);
    return pixels;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t window_;
};

using QvsToolPlayWindowTest = TQvsToolTest;

// Two pictures of five seconds with a caption and a watermark, made as a new user makes them; the
// second picture also zooms in over its whole time. The caption fades in over the first two seconds
// of each picture, the watermark over the first second of the show. Every grab of the window
// matches one of the tool's frames; the show times of the matching frames rise with the grabs, and
// the window goes through many of them while the caption and the watermark fade in over the still
// first picture, and again while the second picture zooms under its standing caption: an animation
// moves in the window whatever the objects beside it answer.
TEST_F(QvsToolPlayWindowTest, TheWindowShowsTheFramesOfItsShowTimes) {
  if (!ToolsThere()) GTEST_SKIP() << "Xvfb, xdotool or xwd is missing";
  TVirtualDisplay display(640, 480);
  ASSERT_FALSE(display.Name().empty());
  WriteGradient(dir / "eins.png", 60, false);
  WriteGradient(dir / "zwei.png", 200, true);
  WritePicture("zeichen.png", 0xFF20C0F0, 64, 64);
  ASSERT_EQ(Run("create --caption \"Hallo Welt\" --watermark zeichen.png liste.qvs eins.png zwei.png").Status, 0);
  {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    ASSERT_EQ(show->LoadFromFile((dir / "liste.qvs").string()), kShowReadDocument);
    auto* second = dynamic_cast<TPictureSlideShowObject*>(show->Items()->Item(1));
    ASSERT_NE(second, nullptr);
    TTimeRect* last = second->PicturePart()->GetPanZoomPath().AddKey();
    last->SetTime(5000);
    last->SetX(0.4);
    last->SetY(0.45);
    last->SetWidth(0.5);
    last->SetHeight(0.5);
    ASSERT_TRUE(show->SaveToFile((dir / "liste.qvs").string()));
  }
  constexpr int kLast = 9600;
  std::string times;
  for (int t = 0; t <= kLast; t += kStep) times += (t == 0 ? "" : ",") + std::to_string(t);
  const TToolRun frames = Run("frames liste.qvs " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " " +
                              times + " f-");
  ASSERT_EQ(frames.Status, 0) << frames.Err;
  std::vector<TCells> reference;
  for (int t = 0; t <= kLast; t += kStep) {
    const TPixelBuffer frame = Read("f-" + std::to_string(t) + ".png");
    ASSERT_EQ(frame.Width(), kWidth);
    std::vector<std::uint32_t> rgb(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) rgb[static_cast<std::size_t>(y) * kWidth + x] = frame.Pixel(x, y) & 0xFFFFFF;
    reference.push_back(Cells(rgb.data(), kWidth));
  }

  TPlayRun play(dir, display.Name());
  play.Start("--size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " liste.qvs");
  const std::string window = play.WaitForWindow("liste.qvs");
  ASSERT_FALSE(window.empty()) << play.Err();
  TWindowGrabber grabber(display.Name(), window);
  ASSERT_EQ(grabber.Size(), (std::pair{kWidth, kHeight}));
  // Each grab shows a frame no earlier than the one before it (a few frame intervals of slack for a
  // grab taken while the window was being drawn) and not far after its time since the first grab:
  // it is matched among the frames of that stretch. How far the window lags behind the clock is left
  // open: a frame drawn late on a loaded machine is still the frame of its show time.
  const auto match = [&](const TCells& cells, std::int64_t since, int previous) {
    std::pair<double, int> best{std::numeric_limits<double>::max(), -1};
    const int from = std::max(previous - 3 * kStep, 0) / kStep;
    const int to = static_cast<int>(std::min<std::int64_t>(since + 3000, kLast)) / kStep;
    for (int i = from; i <= to; ++i)
      if (const double d = Difference(cells, reference[static_cast<std::size_t>(i)]); d < best.first) best = {d, i * kStep};
    return best;
  };
  // Grabs one after the other from the first picture on, each with its time after that first one,
  // until the window shows the frames of the second picture's last stretch. The grabs are matched
  // afterwards; only every tenth is matched at once, to tell whether that stretch is reached, since
  // matching takes the processors the player and the grabs need.
  struct TGrab {
    std::int64_t Since;
    TCells Cells;
  };
  std::vector<TGrab> grabs;
  Clock::time_point first{};
  int reached = 0;
  for (const auto until = Clock::now() + std::chrono::seconds(90); Clock::now() < until && !play.Ended();) {
    const std::vector<std::uint32_t> pixels = grabber.Grab(kWidth, kHeight);
    const Clock::time_point now = Clock::now();
    ASSERT_FALSE(pixels.empty()) << "the window cannot be read";
    // The black window before the first frame is no frame of the show.
    if (grabs.empty() && std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p & 0xE0E0E0) == 0; }))
      continue;
    if (grabs.empty()) first = now;
    const std::int64_t since = std::chrono::duration_cast<std::chrono::milliseconds>(now - first).count();
    grabs.push_back({since, Cells(pixels.data(), kWidth)});
    if (grabs.size() % 10 == 0) {
      const auto [difference, at] = match(grabs.back().Cells, since, reached);
      if (difference < 1.0) reached = std::max(reached, at);
      if (reached >= kLast - 1000) break;
    }
    // A few grabs per frame interval are plenty; more would only take the processors the player needs.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  play.Key("Escape");
  EXPECT_EQ(play.WaitForEnd(60), 0) << play.Err();
  ASSERT_GT(grabs.size(), 20u) << play.Err();

  std::vector<int> matched;
  for (const TGrab& grab : grabs) {
    const int previous = matched.empty() ? 0 : matched.back();
    const auto [difference, at] = match(grab.Cells, grab.Since, previous);
    EXPECT_LT(difference, 1.0) << "the grab " << grab.Since << " ms after the first shows no frame at or after "
                               << previous << " ms";
    matched.push_back(at);
  }
  EXPECT_GE(matched.back(), kLast - 1000) << "the window did not reach the second picture's end";

  const auto distinct = [&](int from, int to) {
    std::set<int> seen;
    for (int t : matched)
      if (t >= from && t <= to) seen.insert(t);
    return seen.size();
  };
  // The caption and the watermark fade in over the still first picture.
  EXPECT_GE(distinct(0, 2000), 6u);
  // The second picture zooms while its caption stands.
  EXPECT_GE(distinct(7200, kLast), 6u);
}

}  // namespace
}  // namespace ost
