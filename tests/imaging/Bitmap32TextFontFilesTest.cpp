// Text measured and drawn over and over, as a page's grid does while it shrinks its text to fit: the
// sizes stay those of each font, height and layout, glyph sources used in several threads at once give
// the same outlines as one thread alone, and each font file is opened once per process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "imaging/Bitmap32Text.h"
#include "platform/fonts/FontLookup.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

TFont MakeFont(const char* name, std::int32_t height, bool bold) {
  TFont font;
  font.Name = name;
  font.SetHeight(height);
  if (bold) font.Style = fsBold;
  return font;
}

// Every text drawn with every font, as sizes and contour counts.
struct TTextResult {
  TSize size;
  std::size_t contours = 0;
  std::int64_t pointSum = 0;
  bool operator==(const TTextResult&) const = default;
};

const char* const kTexts[] = {"Dezember 2026", "Mo", "Di", "31", "Heiligabend", "Zweiter Weihnachtstag",
                              "Silvester Neujahr"};

std::vector<TTextResult> DrawAll(const std::vector<TFont>& fonts) {
  std::vector<TTextResult> results;
  for (const TFont& font : fonts) {
    for (const char* text : kTexts) {
      TTextResult r;
      r.size = MeasureText(font, text, kDTWordBreak, 60);
      const TTextContours contours = TextContours(font, text, r.size.cx, r.size.cy, kDTWordBreak);
      r.contours = contours.size();
      for (const auto& contour : contours)
        for (const TFixedPoint& p : contour) r.pointSum += p.X + 3 * static_cast<std::int64_t>(p.Y);
      results.push_back(r);
    }
  }
  return results;
}

std::vector<TFont> ShrinkingFonts() {
  std::vector<TFont> fonts;
  for (std::int32_t h = -30; h <= -12; h += 3) {
    fonts.push_back(MakeFont("Liberation Sans", h, false));
    fonts.push_back(MakeFont("Liberation Sans", h, true));
    fonts.push_back(MakeFont("Liberation Serif", h, false));
  }
  return fonts;
}

TEST(Bitmap32TextFontFilesTest, MeasuresDependOnEveryPartOfFontAndLayout) {
  const std::string text = "Erster Weihnachtstag";
  const TFont regular = MakeFont("Liberation Sans", -20, false);
  const struct {
    TFont font;
    std::uint32_t flags;
    int wrap;
  } cases[] = {
      {regular, kDTLeft, 0},
      {MakeFont("Liberation Sans", -20, true), kDTLeft, 0},
      {MakeFont("Liberation Serif", -20, false), kDTLeft, 0},
      {MakeFont("Liberation Sans", -26, false), kDTLeft, 0},
      {regular, kDTWordBreak, 60},
      {regular, kDTWordBreak, 400},
      {regular, kDTWordBreak | kDTSingleLine, 60},
  };
  // Measured once in each order: what one call leaves behind must not answer another.
  std::vector<TSize> forward, backward(std::size(cases));
  for (const auto& c : cases) forward.push_back(MeasureText(c.font, text, c.flags, c.wrap));
  for (std::size_t i = std::size(cases); i-- > 0;)
    backward[i] = MeasureText(cases[i].font, text, cases[i].flags, cases[i].wrap);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(forward[i].cx, backward[i].cx) << i;
    EXPECT_EQ(forward[i].cy, backward[i].cy) << i;
  }
  EXPECT_GT(forward[1].cx, forward[0].cx) << "bold is wider";
  EXPECT_NE(forward[2].cx, forward[0].cx) << "another family";
  EXPECT_GT(forward[3].cx, forward[0].cx) << "a larger height";
  EXPECT_EQ(forward[4].cy, 2 * forward[0].cy) << "wrapped in two lines";
  EXPECT_EQ(forward[5].cy, forward[0].cy) << "a wide box keeps one line";
  EXPECT_EQ(forward[6].cy, forward[0].cy) << "a single line is not wrapped";
  EXPECT_EQ(forward[6].cx, forward[0].cx);
}

TEST(Bitmap32TextFontFilesTest, ThreadsDrawingAtOnceGetWhatOneThreadGets) {
  const std::vector<TFont> fonts = ShrinkingFonts();
  const std::vector<TTextResult> alone = DrawAll(fonts);
  std::vector<std::vector<TTextResult>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results)
    threads.emplace_back([&] {
      for (int round = 0; round < 3; ++round) result = DrawAll(fonts);
    });
  for (std::thread& t : threads) t.join();
  for (const auto& result : results) EXPECT_TRUE(result == alone);
}

// The child's part of the test below: look the fonts up (fontconfig may read font files while it
// builds its cache), mark the log with a failing open of a name of its own, then measure and draw
// in several threads, each text many times.
constexpr const char* kChildVariable = "OST_FONT_FILES_CHILD";
constexpr const char* kMarker = "/nonexistent/ost-font-files-marker";

void ChildWork() {
  FindFontFile("Liberation Sans", false, false);
  FindFontFile("Liberation Sans", true, false);
  FindFontFile("Liberation Serif", false, false);
  const int fd = ::open(kMarker, O_RDONLY);
  if (fd >= 0) ::close(fd);
  const std::vector<TFont> fonts = ShrinkingFonts();
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 4; ++round) DrawAll(fonts);
    });
  for (std::thread& t : threads) t.join();
}

bool IsFontFileName(const std::string& name) {
  const std::string ext = fs::path(name).extension().string();
  return ext == ".ttf" || ext == ".TTF" || ext == ".otf" || ext == ".ttc";
}

bool StraceWorks() {
  return std::system("strace -f -qq -e trace=none -o /dev/null true >/dev/null 2>&1") == 0;
}

TEST(Bitmap32TextFontFilesTest, EachFontFileIsOpenedOncePerProcess) {
  if (std::getenv(kChildVariable) != nullptr) {
    ChildWork();
    return;
  }
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  const fs::path log = fs::temp_directory_path() / ("ost-font-files-" + std::to_string(::getpid()) + ".log");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // The leak check at the end of a sanitized child stops the world through ptrace, which a traced
  // process cannot.
  const std::string command = std::string(kChildVariable) +
                              "=1 ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -e trace=open,openat -o '" +
                              log.string() + "' '" + self +
                              "' --gtest_filter=Bitmap32TextFontFilesTest.EachFontFileIsOpenedOncePerProcess "
                              ">/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::ifstream in(log);
  std::map<std::string, int> opens;
  bool marked = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find(kMarker) != std::string::npos) marked = true;
    // A call another thread interrupts is split over two lines, the name on the first only: each
    // call counts once.
    if (!marked || (line.find("open(") == std::string::npos && line.find("openat(") == std::string::npos)) continue;
    const std::size_t start = line.find('"'), end = start == std::string::npos ? start : line.find('"', start + 1);
    if (end == std::string::npos) continue;
    const std::string file = line.substr(start + 1, end - start - 1);
    if (IsFontFileName(file)) ++opens[file];
  }
  in.close();
  fs::remove(log);
  ASSERT_TRUE(marked) << "the child did not run";
  // Three faces in three files: regular and bold sans, regular serif.
  EXPECT_EQ(opens.size(), 3u);
  for (const auto& [file, count] : opens) EXPECT_EQ(count, 1) << file;
}

}  // namespace
}  // namespace ost
