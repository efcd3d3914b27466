// Rendering a page does work bounded by what is drawn: a picture whose file decompresses to far more
// pixels than its box shows, and an effect tree that blows a small picture up, are refused with the
// picture's placeholder drawn, and the rendering process stays small. Peak memory is that of the
// pwttool process, measured by wait4. A sanitizer's own memory makes even an ordinary page large, so
// the bound is the larger of the plain program's limit and the same page over an ordinary picture
// plus a third of that limit; a picture decoded or blown up in full passes either by hundreds of
// megabytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/ProgramModules.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/effects/FXBorder.h"
#include "imaging/effects/FXShadow.h"
#include "pages/PrintPageElementPicture.h"
#include "pages/PrintWizardPageTemplate.h"
#include "support/PngBomb.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

struct TMeasuredRun {
  int Status = -1;          // the exit status; -1 when the tool did not exit normally
  long PeakKilobytes = 0;   // the process's largest resident set
};

// Runs pwttool with Arguments in Folder, its output thrown away, and waits (up to two minutes) for
// its end. Under AddressSanitizer freed memory is handed back at once, as the plain allocator would,
// instead of being held in quarantine.
TMeasuredRun RunMeasured(const fs::path& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> all{OST_PWTTOOL};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment is made before the fork: the child only execs.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> environment{"ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                       "quarantine_size_mb=0"};
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("ASAN_OPTIONS=", 0) != 0) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int null = ::open("/dev/null", O_WRONLY);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (null >= 0) ::close(null);
  TMeasuredRun run;
  if (child < 0) return run;
  int status = 0;
  rusage usage{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  pid_t done = 0;
  while ((done = ::wait4(child, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::wait4(child, &status, 0, &usage);
    return run;
  }
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.PeakKilobytes = usage.ru_maxrss;
  return run;
}

class PwtToolRenderBudgetTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = fs::path(tmp && *tmp ? tmp : "/tmp") / ("pwttool-budget-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  void Run(const std::string& command) {
    const test::TToolRun run = test::RunTool(folder_, command);
    ASSERT_EQ(run.Status, 0) << command << ": " << run.Err;
  }
  // The sample of 2026 over a picture list of the one picture File.
  void WriteSampleOver(const std::string& file, const std::string& list = "bilder.qvs") {
    Run(std::string(OST_PWTTOOL) + " sample kalender.pwt 2026");
    Run(std::string(OST_QVSTOOL) + " create " + list + " " + file);
  }
  // The January page of the picture list List at 640 x 480 into "seite.png".
  TMeasuredRun RenderJanuary(const std::string& list) {
    return RunMeasured(folder_, {"render", "kalender.pwt", list, "2026-01-15", "640x480", "seite.png"});
  }
  static long BoundKilobytes(long limitMegabytes, const TMeasuredRun& ordinary) {
    return std::max(limitMegabytes * 1024, ordinary.PeakKilobytes + limitMegabytes * 1024 / 3);
  }
  // The colour in the middle of the January page's picture box (0.03 to 0.51 across, 0.06 to 0.94
  // down) of a 640 x 480 rendering.
  TColor32 PictureCentre(const std::string& file) {
    Ref<IBitmap32> page = NewBitmap32();
    page->LoadFromFile((folder_ / file).string());
    if (page->GetWidth() != 640 || page->GetHeight() != 480) return 0;
    return page->GetBits()[240 * 640 + static_cast<int>(0.27 * 640)];
  }
  fs::path folder_;
};

TEST_F(PwtToolRenderBudgetTest, BombPictureGetsItsPlaceholderInLittleMemory) {
  std::ofstream(folder_ / "bombe.png", std::ios::binary) << test::MakeUniformGreyPng(16000, 16000);
  ASSERT_LT(fs::file_size(folder_ / "bombe.png"), 300u * 1024);
  fs::copy_file(fs::path(OST_TEST_DATA_DIR) / "pages" / "sommer.ppm", folder_ / "sommer.ppm");
  WriteSampleOver("sommer.ppm", "sommer.qvs");
  Run(std::string(OST_QVSTOOL) + " create bilder.qvs bombe.png");
  const TMeasuredRun ordinary = RenderJanuary("sommer.qvs");
  ASSERT_EQ(ordinary.Status, 0);
  const TMeasuredRun run = RenderJanuary("bilder.qvs");
  ASSERT_EQ(run.Status, 0);
  // The placeholder is white; the picture would be grey.
  EXPECT_EQ(PictureCentre("seite.png"), 0xFFFFFFFFu);
  EXPECT_LT(run.PeakKilobytes, BoundKilobytes(150, ordinary)) << "a decoded bomb takes a gigabyte";
}

// A picture that is there but cannot be drawn is named on stderr with the reason, a line each; the
// page is drawn with its placeholder and the run succeeds.
TEST_F(PwtToolRenderBudgetTest, RefusedPicturesAreNamedWithTheReason) {
  const std::string bomb = test::MakeUniformGreyPng(16000, 16000);
  std::ofstream(folder_ / "bombe.png", std::ios::binary) << bomb;
  // A picture whose header is whole and whose pixel data stops early.
  std::ofstream(folder_ / "kurz.png", std::ios::binary) << test::MakeUniformGreyPng(300, 200).substr(0, 60);
  struct TCase {
    const char* file;
    const char* reason;  // a part of the reason
  } const cases[] = {
      {"bombe.png", "16000 × 16000"},
      {"kurz.png", "PNG"},
  };
  Run(std::string(OST_PWTTOOL) + " sample kalender.pwt 2026");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    Run(std::string(OST_QVSTOOL) + " create bilder.qvs " + c.file);
    fs::remove(folder_ / "seite.png");
    const test::TToolRun run = test::RunTool(
        folder_, std::string(OST_PWTTOOL) + " render kalender.pwt bilder.qvs 2026-01-15 640x480 seite.png");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(run.Err.rfind("pwttool: ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(std::string(c.file) + ": picture not drawn: "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(c.reason), std::string::npos) << run.Err;
    EXPECT_EQ(PictureCentre("seite.png"), 0xFFFFFFFFu) << "the placeholder";
  }
}

TEST_F(PwtToolRenderBudgetTest, EffectTreeThatBlowsASmallPictureUpIsRefused) {
  {
    // 8 x 6 red pixels.
    std::ofstream ppm(folder_ / "klein.ppm", std::ios::binary);
    ppm << "P6\n8 6\n255\n";
    for (int i = 0; i < 8 * 6; ++i) ppm << '\xFF' << '\x00' << '\x00';
  }
  WriteSampleOver("klein.ppm");
  const TMeasuredRun ordinary = RenderJanuary("bilder.qvs");
  ASSERT_EQ(ordinary.Status, 0);
  EXPECT_EQ(PictureCentre("seite.png"), 0xFFFF0000u) << "the picture itself is red";
  {
    // The January picture gets a frame a metre wide with a shadow behind it: some 8000 x 8000
    // pixels at the page's 96 dots per inch, copied and blurred by the shadow.
    // The page set, as pwttool starts it.
    const TProgramModulesScope modules(TProgramModules::Pages);
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    ASSERT_TRUE(project->LoadFromFileDefault((folder_ / "kalender.pwt").string()));
    TPrintPageElementPicture* picture = nullptr;
    TPageElementList& elements = project->PrintPage(0)->Elements();
    for (int i = 0; i < elements.GetCount() && !picture; ++i)
      picture = dynamic_cast<TPrintPageElementPicture*>(elements.Element(i));
    ASSERT_NE(picture, nullptr);
    const Ref<ITree> effects = picture->PrintPictureSettings().ImageEffects.As<ITree>();
    ASSERT_TRUE(effects);
    effects->GetItems()->Clear();
    auto* frame = New<TFXBorder>();
    effects->GetItems()->Add(Ref<ITreeItem>(static_cast<ITreeItem*>(frame)));
    frame->Settings()->Width = 100.0f;
    auto* shadow = New<TFXShadow>();
    effects->GetItems()->Add(Ref<ITreeItem>(static_cast<ITreeItem*>(shadow)));
    shadow->Settings()->Distance = 5.0f;
    shadow->Settings()->Blur = 5.0f;
    ASSERT_TRUE(project->SaveToFileDefault((folder_ / "kalender.pwt").string()));
  }
  const TMeasuredRun run = RenderJanuary("bilder.qvs");
  ASSERT_EQ(run.Status, 0);
  EXPECT_EQ(PictureCentre("seite.png"), 0xFFFFFFFFu) << "the placeholder, not the red picture";
  EXPECT_LT(run.PeakKilobytes, BoundKilobytes(100, ordinary));
}

}  // namespace
}  // namespace ost
