#include "desktop/PrintWizardPictureEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "desktop/DesktopTestTools.h"
#include "persistence/ZirpTestTools.h"
#include "platform/Streams.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

// A writer with one setting of its own, found by its class name when settings are read.
class TTestPngWriter : public TPictureFileWriter {
  OST_CLASS(TTestPngWriter, TPictureFileWriter)

 public:
  std::string GetDefaultExtension() const override { return "png"; }
  bool SaveBitmap(const Ref<IBitmap32>&, const std::string&) override { return true; }
  bool SaveToZirpStream(IZirpStream& stream) override {
    stream.WriteByte(Level);
    return true;
  }
  bool LoadFromZirpStream(IZirpStream& stream) override {
    Level = stream.ReadByte();
    return true;
  }
  std::uint8_t Level = 6;
};

// Sets LC_ALL for the test's lifetime.
class TLocaleScope {
 public:
  explicit TLocaleScope(const char* locale) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    setenv("LC_ALL", locale, 1);
  }
  ~TLocaleScope() {
    if (old_) setenv("LC_ALL", old_->c_str(), 1);
    else unsetenv("LC_ALL");
  }

 private:
  std::optional<std::string> old_;
};

class PictureEngineTest : public test::TProgramModulesTest {
 protected:
  void SetUp() override {
    TProgramModulesTest::SetUp();
    RegisterClass(TTestPngWriter::StaticClass());
  }
  void TearDown() override {
    UnRegisterClass(TTestPngWriter::StaticClass());
    TProgramModulesTest::TearDown();
  }
};

TEST_F(PictureEngineTest, PageFileNumbersHaveAtLeastFiveDigits) {
  struct Case {
    std::int32_t Page;
    const char* Number;
  };
  const Case cases[] = {{1, "00001"}, {12, "00012"}, {9999, "09999"}, {12345, "12345"}, {123456, "123456"}};
  for (const Case& c : cases) EXPECT_EQ(FormatPageFileNumber(c.Page), c.Number) << c.Page;

  TOwned<TPrintWizardPictureEngineProperties> settings(New<TPrintWizardPictureEngineProperties>());
  settings->OutputFolder = "/tmp/seiten";
  EXPECT_EQ(MakePageFileName(*settings, 12), "/tmp/seiten/Bild00012");
  TTestPngWriter writer;
  settings->SetWriter(&writer);
  EXPECT_EQ(MakePageFileName(*settings, 3), "/tmp/seiten/Bild00003.png");
  // A dot in the prefix does not make the page number an extension to replace: pages keep apart.
  settings->FilePrefix = "Kalender.2027_";
  EXPECT_EQ(MakePageFileName(*settings, 3), "/tmp/seiten/Kalender.2027_00003.png");
  EXPECT_EQ(MakePageFileName(*settings, 4), "/tmp/seiten/Kalender.2027_00004.png");
}

TEST_F(PictureEngineTest, DefaultPageSizesFollowTheLocale) {
  struct Case {
    const char* Locale;
    double Width, Height;
    TMeasurementUnit Unit;
    std::int64_t PixelWidth, PixelHeight;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", 21.0, 29.7, muCentimeters, 2480, 3508},
      {"en_US.UTF-8", 8.5, 11.0, muInches, 2550, 3300},
  };
  for (const Case& c : cases) {
    TLocaleScope locale(c.Locale);
    TOwned<TPrintWizardPictureEngineProperties> settings(New<TPrintWizardPictureEngineProperties>());
    SCOPED_TRACE(c.Locale);
    EXPECT_EQ(settings->Width, c.Width);
    EXPECT_EQ(settings->Height, c.Height);
    EXPECT_EQ(settings->Unit, c.Unit);
    EXPECT_EQ(settings->Resolution, 300);
    EXPECT_EQ(settings->FilePrefix, "Bild");
    EXPECT_EQ(settings->GetPixelWidth(), c.PixelWidth);
    EXPECT_EQ(settings->GetPixelHeight(), c.PixelHeight);
  }
}

TEST_F(PictureEngineTest, PixelsIgnoreTheResolutionAndValidityNeedsFolderPrefixAndWriter) {
  TOwned<TPrintWizardPictureEngineProperties> settings(New<TPrintWizardPictureEngineProperties>());
  settings->Unit = muPixels;
  settings->Width = 1920;
  settings->Height = 1079.5;  // rounds half to even
  settings->Resolution = 96;
  EXPECT_EQ(settings->GetPixelWidth(), 1920);
  EXPECT_EQ(settings->GetPixelHeight(), 1080);
  settings->Resolution = 600;
  EXPECT_EQ(settings->GetPixelWidth(), 1920);

  EXPECT_FALSE(settings->IsValid());
  settings->OutputFolder = "/tmp";
  EXPECT_FALSE(settings->IsValid());
  TTestPngWriter writer;
  settings->SetWriter(&writer);
  EXPECT_TRUE(settings->IsValid());
  settings->FilePrefix.clear();
  EXPECT_FALSE(settings->IsValid());
}

TEST_F(PictureEngineTest, SettingsRecordRoundTrip) {
  TLocaleScope locale("de_DE.UTF-8");
  TOwned<TPrintWizardPictureEngineProperties> settings(New<TPrintWizardPictureEngineProperties>());
  settings->OutputFolder = "/s";
  settings->Width = 0.5;
  settings->Unit = muPixels;
  TMemoryStream withoutWriter;
  ASSERT_TRUE(settings->SaveToStream(withoutWriter, 0, 0));
  EXPECT_EQ(Hex(withoutWriter), H("35000000"                  // the settings' sub-chunk, 53 bytes
                                  "05000000 EFBBBF 2F73"      // OutputFolder "/s" with the UTF-8 mark
                                  "07000000 EFBBBF 42696C64"  // FilePrefix "Bild"
                                  "000000000000E03F"          // Width 0.5
                                  "3333333333B33D40"          // Height 29.7
                                  "04"                        // Unit: pixels
                                  "0000000000C07240"          // Resolution 300
                                  "04000000"));               // the writer's sub-chunk, empty: no writer

  TTestPngWriter writer;
  writer.Level = 9;
  settings->SetWriter(&writer);
  TMemoryStream withWriter;
  ASSERT_TRUE(settings->SaveToStream(withWriter, 0, 0));
  TOwned<TPrintWizardPictureEngineProperties> copy(New<TPrintWizardPictureEngineProperties>());
  withWriter.SetPosition(0);
  ASSERT_TRUE(copy->LoadFromStream(withWriter, 0, 0));
  EXPECT_EQ(copy->OutputFolder, "/s");
  EXPECT_EQ(copy->FilePrefix, "Bild");
  EXPECT_EQ(copy->Width, 0.5);
  EXPECT_EQ(copy->Height, 29.7);
  EXPECT_EQ(copy->Unit, muPixels);
  EXPECT_EQ(copy->Resolution, 300);
  auto* copiedWriter = dynamic_cast<TTestPngWriter*>(copy->Writer.get());
  ASSERT_NE(copiedWriter, nullptr);
  EXPECT_EQ(copiedWriter->Level, 9);

  // A writer class nobody registered leaves the writer nil; the rest still loads.
  UnRegisterClass(TTestPngWriter::StaticClass());
  TOwned<TPrintWizardPictureEngineProperties> unknown(New<TPrintWizardPictureEngineProperties>());
  withWriter.SetPosition(0);
  ASSERT_TRUE(unknown->LoadFromStream(withWriter, 0, 0));
  EXPECT_FALSE(unknown->Writer);
  EXPECT_EQ(unknown->OutputFolder, "/s");
}

}  // namespace
}  // namespace ost
