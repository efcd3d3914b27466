/*
 * Tests SetDesktopWallpaper, which writes a bitmap as a 32-bit BMP into a folder under the data
 * home and hands the file to an installer hook. The fixture swaps that hook for a recorder and the
 * product information for one built from names_, so each test can steer the desktop's answer and
 * the file name. The tests check the bytes written, the alternation between two file names, the
 * choice of the older file in a fresh process, and the clean-up after a product name change. They
 * also cover refusals reported once and the global setting listed after initialization.
 */
#include "desktop/WallpaperSetter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "desktop/DesktopTestTools.h"
#include "framework/AfterInitialization.h"
#include "imaging/bitmap/Bitmap32.h"
#include "persistence/PropertiesList.h"
#include "persistence/ZirpTestTools.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::H;
using test::Hex;

// One installer call, copied out of the request so a test can check it after the call has
// returned; FirstPixel is 0 when the request carries no pixels.
struct TInstallCall {
  std::string FileName;
  bool Persist;
  int Width, Height;
  TColor32 FirstPixel;
};

// The program's modules with product information that answers names_; the desktop's answer to a
// wallpaper is recorded.
class WallpaperSetterTest : public test::TProgramModulesTest {
 protected:
  // The base set-up runs first, so the product information and the installer are replaced in
  // modules it has already started.
  void SetUp() override {
    TProgramModulesTest::SetUp();
    ReplaceService<IApplicationInfo>(Make<test::TNamedProductInfo>(names_));
    // The recorder logs every request, whatever the answer; on refusal it also fills error with
    // refusal_, which the refusal test reads back from standard error.
    SetWallpaperInstaller([this](const TWallpaperRequest& request, std::string& error) {
      calls_.push_back({request.FileName, request.Persist, request.Image.Width, request.Image.Height,
                        request.Image.Pixels ? request.Image.Pixels[0] : 0});
      if (!accept_) error = refusal_;
      return accept_;
    });
    // Two pixels with different alpha values, so the BMP test sees the byte order and that alpha
    // is kept: 0xFF112233 is written as 33 22 11 FF.
    bitmap_.SetSize(2, 1);
    bitmap_.Bits()[0] = 0xFF112233;
    bitmap_.Bits()[1] = 0x80445566;
  }
  // The hook is reset because the lambda captures this, and a later call would otherwise reach a
  // destroyed fixture.
  void TearDown() override {
    TProgramModulesTest::TearDown();
    SetWallpaperInstaller(nullptr);
  }
  // The folder is spelled out here, not derived from names_, so a change in how the setter builds
  // the path makes the tests fail.
  std::string Folder() const { return home_.DataHome() + "/Norvik/Ostrevan3/"; }
  std::string Primary() const { return Folder() + "Norvik Plenwick Hintergrundbild.bmp"; }
  std::string Twin() const { return Folder() + "Norvik Plenwick Hintergrundbild-2.bmp"; }

  // ProductName (second here) is the part of the file name the language switch test changes.
  TProductNames names_{"Norvik", "Plenwick", "Ostrevan", "Norvik\\Ostrevan3\\", {}};
  std::vector<TInstallCall> calls_;
  bool accept_ = true;
  std::string refusal_ = "refused";
  TBitmap32 bitmap_;
};

// An absent file reads as an empty vector, which then fails the hex comparison.
std::vector<std::uint8_t> ReadAll(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(WallpaperSetterTest, SettingIsOneByteAfterTheInheritedData) {
  TOwned<TWallpaperProperties> settings(New<TWallpaperProperties>());
  EXPECT_TRUE(settings->UpdateUserProfile);
  settings->UpdateUserProfile = false;
  TMemoryStream m;
  ASSERT_TRUE(settings->SaveToStream(m, 0, 0));
  // With the setting false, the whole stream is the single byte 00.
  EXPECT_EQ(Hex(m), H("00"));

  TOwned<TWallpaperProperties> loaded(New<TWallpaperProperties>());
  test::Fill(m, "00");
  ASSERT_TRUE(loaded->LoadFromStream(m, 0, 0));
  EXPECT_FALSE(loaded->UpdateUserProfile);
  // An empty stream gives the load nothing to read; UpdateUserProfile stays false from the load
  // before.
  test::Fill(m, "");
  EXPECT_FALSE(loaded->LoadFromStream(m, 0, 0)) << "no byte to read";
  EXPECT_FALSE(loaded->UpdateUserProfile) << "a failed load keeps the value";
}

TEST_F(WallpaperSetterTest, WritesTheBmpAndAlternatesTheTwoNamesTheDesktopIsGiven) {
  TOwned<TWallpaperProperties> settings(New<TWallpaperProperties>());
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, settings.get()));
  // File header "BM", size 62, reserved, pixels at 54; info header of 40 bytes: 2 x 1, one plane,
  // 32 bits, BI_RGB, image size 8, no resolution, no palette; then the pixels blue, green, red, alpha.
  const std::string expected =
      H("424D 3E000000 00000000 36000000"
        "28000000 02000000 01000000 0100 2000 00000000 08000000 00000000 00000000 00000000 00000000"
        "332211FF 66554480");
  // 0x3E is 62 = 14 + 40 + 8 and 0x36 is 54 = 14 + 40, so the pixels follow the two headers
  // directly.
  const auto bytes = ReadAll(Primary());
  EXPECT_EQ(Hex(bytes.data(), bytes.size()), expected);

  settings->UpdateUserProfile = false;
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, settings.get()));
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, settings.get()));
  // Three calls: default settings, then two with UpdateUserProfile false. The names go Primary,
  // Twin, Primary, and Persist follows UpdateUserProfile.
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[0].FileName, Primary());
  EXPECT_EQ(calls_[1].FileName, Twin()) << "a new page gets a new name, which every desktop reloads";
  EXPECT_EQ(calls_[2].FileName, Primary());
  EXPECT_TRUE(calls_[0].Persist);
  EXPECT_FALSE(calls_[1].Persist);
  EXPECT_EQ(calls_[0].Width, 2);
  EXPECT_EQ(calls_[0].Height, 1);
  EXPECT_EQ(calls_[0].FirstPixel, 0xFF112233u);
  const auto twin = ReadAll(Twin());
  EXPECT_EQ(Hex(twin.data(), twin.size()), expected);
}

TEST_F(WallpaperSetterTest, WritesATallPageBottomRowFirst) {
  // More rows than one gathered write takes (1024 pieces), so the file is written in several.
  constexpr int kWidth = 3, kHeight = 1500;
  TBitmap32 page;
  page.SetSize(kWidth, kHeight);
  // Each pixel stores x in blue and the row number y in green (low byte) and red (high byte), so
  // every row in the file can be identified.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      page.Bits()[y * kWidth + x] = 0xFF000000u | static_cast<TColor32>(y) << 8 | static_cast<TColor32>(x);
  TOwned<TWallpaperProperties> settings(New<TWallpaperProperties>());
  ASSERT_TRUE(SetDesktopWallpaper(&page, settings.get()));
  const auto bytes = ReadAll(Primary());
  constexpr std::size_t kPixelBytes = std::size_t{kWidth} * kHeight * 4;
  ASSERT_EQ(bytes.size(), 54 + kPixelBytes);
  // 0x4686 is 18054 = 54 + 3 * 1500 * 4, and 0x05DC is 1500. The height is positive, so the rows
  // run bottom to top.
  EXPECT_EQ(Hex(bytes.data(), 30), H("424D 86460000 00000000 36000000 28000000 03000000 DC050000 0100 2000"));
  std::vector<std::uint8_t> pixels;
  // The expected bytes start with row 1499, whose first pixel is 00 DB 05 FF (1499 = 5 * 256 +
  // 219).
  for (int y = kHeight - 1; y >= 0; --y)
    for (int x = 0; x < kWidth; ++x)
      for (const int b : {x, y & 0xFF, y >> 8, 0xFF}) pixels.push_back(static_cast<std::uint8_t>(b));
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), bytes.begin() + 54));
}

TEST_F(WallpaperSetterTest, ANewProcessWritesTheOlderOfTheTwoFiles) {
  fs::create_directories(Folder());
  std::ofstream(Primary()) << "x";
  std::ofstream(Twin()) << "x";
  const auto now = fs::file_time_type::clock::now();
  // The twin is one hour older, so the first write goes to the twin. Primary is then set two hours
  // old, older than the freshly written twin, so the second write goes to Primary.
  fs::last_write_time(Primary(), now);
  fs::last_write_time(Twin(), now - std::chrono::hours(1));
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, nullptr));
  fs::last_write_time(Primary(), now - std::chrono::hours(2));
  FinalizeWallpaperModule();  // forgets the name given last, as a new process would not know it
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, nullptr));
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].FileName, Twin());
  EXPECT_EQ(calls_[1].FileName, Primary());
}

// A language switch renames the wallpaper: once the desktop shows the file of the new name, both
// files of the old name go, and nothing else in the folder (other names, a link in place of a file)
// goes with them. A desktop that refuses the new file keeps the old ones; so does a switch
// back, for the files of the name now in use.
TEST_F(WallpaperSetterTest, ALanguageSwitchWritesTheNewNameAndRemovesTheOldFilesOnly) {
  // Two writes, so both files of the German name exist before the switch.
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, nullptr));
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, nullptr));
  ASSERT_TRUE(fs::exists(Primary()) && fs::exists(Twin()));
  const std::string english = Folder() + "Norvik Marbury Hintergrundbild.bmp";
  const std::string englishTwin = Folder() + "Norvik Marbury Hintergrundbild-2.bmp";
  const std::vector<std::string> others = {Folder() + "Norvik Plenwick Hintergrundbild-3.bmp",
                                           Folder() + "Norvik Plenwick Hintergrundbild.bmp.alt",
                                           Folder() + "Norvik Plenwick Hintergrundbild.png", Folder() + "Notizen.txt"};
  for (const std::string& other : others) std::ofstream(other) << "x";

  names_.ProductName = "Marbury";
  accept_ = false;
  // While the desktop refuses the file of the new name, the old files stay.
  EXPECT_FALSE(SetDesktopWallpaper(&bitmap_, nullptr));
  EXPECT_TRUE(fs::exists(Primary()) && fs::exists(Twin())) << "the desktop still shows one of them";
  accept_ = true;
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, nullptr));
  EXPECT_EQ(calls_.back().FileName, english);
  EXPECT_FALSE(fs::exists(Primary()));
  EXPECT_FALSE(fs::exists(Twin()));
  for (const std::string& other : others) EXPECT_TRUE(fs::exists(other)) << other;

  // Back in German, with a link in place of the English twin: the English file goes, the link and
  // the file it points to stay.
  ASSERT_TRUE(fs::exists(english));
  // The English twin becomes a link to Notizen.txt. Removing the old name's files must not remove
  // the link or the file it points to.
  fs::remove(englishTwin);
  fs::create_symlink(others[3], englishTwin);
  names_.ProductName = "Plenwick";
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, nullptr));
  EXPECT_FALSE(fs::exists(english));
  EXPECT_TRUE(fs::is_symlink(englishTwin));
  EXPECT_TRUE(fs::exists(others[3]));
  // Which German name is written depends on the alternation, so either one is accepted.
  EXPECT_TRUE(fs::exists(Primary()) || fs::exists(Twin()));
}

TEST_F(WallpaperSetterTest, FailuresAnswerFalse) {
  TBitmap32 empty;
  EXPECT_FALSE(SetDesktopWallpaper(nullptr, nullptr));
  // A null or unsized bitmap fails before the installer is reached.
  EXPECT_FALSE(SetDesktopWallpaper(&empty, nullptr));
  EXPECT_TRUE(calls_.empty()) << "nothing to install";

  accept_ = false;
  EXPECT_FALSE(SetDesktopWallpaper(&bitmap_, nullptr)) << "the desktop refused the picture";
  accept_ = true;
  EXPECT_TRUE(SetDesktopWallpaper(&bitmap_, nullptr));
  ASSERT_EQ(calls_.size(), 2u);
  // After a refusal the next write reuses the same name, not the twin.
  EXPECT_EQ(calls_[1].FileName, calls_[0].FileName) << "the desktop still shows the other file";

  fs::remove_all(home_.DataHome() + "/Norvik");
  // With a plain file where the folder belongs, the write fails and nothing reaches the installer.
  std::ofstream(home_.DataHome() + "/Norvik") << "a file where the folder belongs";
  EXPECT_FALSE(SetDesktopWallpaper(&bitmap_, nullptr));
  EXPECT_EQ(calls_.size(), 2u);

  RemoveService<IApplicationInfo>();
  // Without the product information no file name can be built.
  EXPECT_FALSE(SetDesktopWallpaper(&bitmap_, nullptr)) << "without product names there is no file name";
}

TEST_F(WallpaperSetterTest, ADesktopThatRefusesEveryChangeIsReportedOnce) {
  accept_ = false;
  refusal_ = "dieser Desktop nimmt kein Hintergrundbild";
  testing::internal::CaptureStderr();
  // The same reason three times is printed once. A different reason is printed again, and all four
  // attempts still reach the installer.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(SetDesktopWallpaper(&bitmap_, nullptr));
  refusal_ = "ein anderer Grund";
  EXPECT_FALSE(SetDesktopWallpaper(&bitmap_, nullptr));
  const std::string err = testing::internal::GetCapturedStderr();
  const std::size_t first = err.find("dieser Desktop nimmt kein Hintergrundbild");
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("dieser Desktop nimmt kein Hintergrundbild", first + 1), std::string::npos) << err;
  EXPECT_NE(err.find("ein anderer Grund"), std::string::npos) << "a new reason is said again";
  EXPECT_EQ(calls_.size(), 4u) << "every change is still tried";
}

TEST_F(WallpaperSetterTest, WritesLeaveNoTemporaryFileBehind) {
  const auto names = [this] {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(Folder())) found.insert(entry.path().filename().string());
    return found;
  };
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, nullptr));
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, nullptr));
  // Only the two alternating names remain; any temporary file used for writing is gone.
  EXPECT_EQ(names(), (std::set<std::string>{"Norvik Plenwick Hintergrundbild.bmp",
                                            "Norvik Plenwick Hintergrundbild-2.bmp"}));

  // A folder where the next file belongs: the rename fails, the page is not installed and the
  // temporary file is gone again.
  fs::remove(Primary());
  // A non-empty directory under Primary's name makes the rename onto it fail.
  fs::create_directory(Primary());
  std::ofstream(Primary() + "/inside") << "x";
  EXPECT_FALSE(SetDesktopWallpaper(&bitmap_, nullptr));
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(names(), (std::set<std::string>{"Norvik Plenwick Hintergrundbild.bmp",
                                            "Norvik Plenwick Hintergrundbild-2.bmp"}));
}

TEST_F(WallpaperSetterTest, ModuleListsTheGlobalSettingAfterInitialization) {
  // The start-up queued the listing; the start-up sequence runs the queue.
  EXPECT_EQ(GetWallpaperProperties(), nullptr);
  GetAfterInitialization()->RunList(true);
  TWallpaperProperties* global = GetWallpaperProperties();
  ASSERT_NE(global, nullptr);
  TPropertiesListItem* item = GetProgramProperties()->FindItem(TWallpaperProperties::StaticClass());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Properties, global);
  EXPECT_EQ(item->Category, "Grundeinstellungen");
  EXPECT_TRUE(item->OwnsProperties);

  global->UpdateUserProfile = false;
  ASSERT_TRUE(SetDesktopWallpaper(&bitmap_, nullptr));
  ASSERT_EQ(calls_.size(), 1u);
  // With nullptr passed, the global setting applies, and its false UpdateUserProfile reaches the
  // installer as Persist false.
  EXPECT_FALSE(calls_[0].Persist) << "nil settings mean the global setting";

  // Finalizing clears the global setting again, so it does not carry over into later tests.
  FinalizeWallpaperModule();
  EXPECT_EQ(GetWallpaperProperties(), nullptr);
}

}  // namespace
}  // namespace ost
