/*
 * Tests the print wizard's picture engine and its settings class. The engine renders pages into
 * bitmaps and hands each bitmap to a picture file writer under a numbered file name. The settings
 * tests cover file names, page sizes that depend on the locale, pixel sizes and validity, and the
 * byte record with its round trip. SetUp registers a writer class so that loading can recreate it
 * by class name. The render tests run an engine on a 40 x 30 pixel page over the pages fixture,
 * recording what reaches the writer and the error counter.
 */
#include "desktop/PrintWizardPictureEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "desktop/DesktopTestTools.h"
#include "desktop/PagesFixture.h"
#include "framework/ErrorCounter.h"
#include "persistence/ZirpTestTools.h"
#include "platform/Streams.h"

namespace ost {
namespace {

using test::H;
using test::Hex;
using test::kFebruaryColor;
using test::kJanuaryColor;

// Records the files it is asked to write; fails for names holding "fail".
class TRecordingWriter : public TPictureFileWriter {
  OST_CLASS(TRecordingWriter, TPictureFileWriter)

 public:
  std::string GetDefaultExtension() const override { return "png"; }
  // Records each file name and the page's top-left pixel, so a test can tell which page went to
  // which file and in what order. It answers false for any name holding "fail", which the engine
  // reports as a critical error.
  bool SaveBitmap(const Ref<IBitmap32>& bitmap, const std::string& fileName) override {
    Saved.push_back(fileName);
    Colors.push_back(bitmap->GetPixel(0, 0));
    return fileName.find("fail") == std::string::npos;
  }
  // Saved and Colors run in parallel: entry i of each belongs to the i-th call of SaveBitmap.
  std::vector<std::string> Saved;
  std::vector<TColor32> Colors;
};

// A writer with one setting of its own, found by its class name when settings are read.
class TTestPngWriter : public TPictureFileWriter {
  OST_CLASS(TTestPngWriter, TPictureFileWriter)

 public:
  std::string GetDefaultExtension() const override { return "png"; }
  bool SaveBitmap(const Ref<IBitmap32>&, const std::string&) override { return true; }
  // Its own settings are the single byte Level, and LoadFromZirpStream reads that byte back in the
  // same place.
  bool SaveToZirpStream(IZirpStream& stream) override {
    stream.WriteByte(Level);
    return true;
  }
  bool LoadFromZirpStream(IZirpStream& stream) override {
    Level = stream.ReadByte();
    return true;
  }
  // The default 6 differs from the 9 that the round trip sets, so a copy holding 9 shows that the
  // value was loaded and not defaulted.
  std::uint8_t Level = 6;
};

// Sets LC_ALL for the test's lifetime.
class TLocaleScope {
 public:
  // The old value is kept only when LC_ALL was set, so the destructor can tell apart putting it
  // back and removing it.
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

// Registers the test writer for every test so that a settings record naming its class can be
// loaded. TearDown undoes SetUp in reverse order.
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

// Page numbers are padded with zeros to five digits: 12 gives "00012". Longer numbers are not cut,
// so 123456 stays "123456".
TEST_F(PictureEngineTest, PageFileNumbersHaveAtLeastFiveDigits) {
  struct Case {
    std::int32_t Page;
    const char* Number;
  };
  const Case cases[] = {{1, "00001"}, {12, "00012"}, {9999, "09999"}, {12345, "12345"}, {123456, "123456"}};
  for (const Case& c : cases) EXPECT_EQ(FormatPageFileNumber(c.Page), c.Number) << c.Page;

  TOwned<TPrintWizardPictureEngineProperties> settings(New<TPrintWizardPictureEngineProperties>());
  settings->OutputFolder = "/tmp/seiten";
  // With no writer set, no extension follows the default prefix "Bild". Once the writer is set,
  // its default extension "png" is appended.
  EXPECT_EQ(MakePageFileName(*settings, 12), "/tmp/seiten/Bild00012");
  TTestPngWriter writer;
  settings->SetWriter(&writer);
  EXPECT_EQ(MakePageFileName(*settings, 3), "/tmp/seiten/Bild00003.png");
  // A dot in the prefix does not make the page number an extension to replace: pages keep apart.
  settings->FilePrefix = "Kalender.2027_";
  EXPECT_EQ(MakePageFileName(*settings, 3), "/tmp/seiten/Kalender.2027_00003.png");
  EXPECT_EQ(MakePageFileName(*settings, 4), "/tmp/seiten/Kalender.2027_00004.png");
}

// The defaults are taken from LC_ALL when the settings object is made, so the locale scope must
// exist first. At 300 dpi, 21.0 cm / 2.54 * 300 = 2480.3 gives 2480 and 29.7 cm gives 3507.9, so
// 3508. In inches, 8.5 * 300 = 2550 and 11 * 300 = 3300.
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
    // The scope ends with each pass of the loop, so the next case starts from the LC_ALL that was
    // there before.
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

// In pixel units, Width and Height are taken as pixel counts and rounded, and the resolution plays
// no part. That is why 1920 stays 1920 at both 96 and 600.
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

  // Validity needs an output folder, a writer and a non-empty prefix. These are added one at a
  // time, then clearing only the prefix makes the settings invalid again.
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
  // The German locale fixes the default Height at 29.7 cm, which appears in the expected bytes.
  TLocaleScope locale("de_DE.UTF-8");
  TOwned<TPrintWizardPictureEngineProperties> settings(New<TPrintWizardPictureEngineProperties>());
  settings->OutputFolder = "/s";
  settings->Width = 0.5;
  settings->Unit = muPixels;
  TMemoryStream withoutWriter;
  ASSERT_TRUE(settings->SaveToStream(withoutWriter, 0, 0));
  // The record is compared byte for byte, so any change to the order or encoding of the fields
  // breaks this expectation.
  EXPECT_EQ(Hex(withoutWriter), H("05000000 00"               // the render engine's sub-chunk: no blank pages
                                  "35000000"                  // the picture engine's sub-chunk, 53 bytes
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
  // Saving left the stream at its end, so it is rewound before loading.
  withWriter.SetPosition(0);
  ASSERT_TRUE(copy->LoadFromStream(withWriter, 0, 0));
  EXPECT_EQ(copy->OutputFolder, "/s");
  EXPECT_EQ(copy->FilePrefix, "Bild");
  EXPECT_EQ(copy->Width, 0.5);
  EXPECT_EQ(copy->Height, 29.7);
  EXPECT_EQ(copy->Unit, muPixels);
  EXPECT_EQ(copy->Resolution, 300);
  // The loader recreated the writer from its registered class name and handed it the stored Level
  // byte.
  auto* copiedWriter = dynamic_cast<TTestPngWriter*>(copy->Writer.get());
  ASSERT_NE(copiedWriter, nullptr);
  EXPECT_EQ(copiedWriter->Level, 9);

  // A writer class nobody registered leaves the writer nil; the rest still loads.
  UnRegisterClass(TTestPngWriter::StaticClass());
  TOwned<TPrintWizardPictureEngineProperties> unknown(New<TPrintWizardPictureEngineProperties>());
  // The same record is read a second time, now with the writer class unregistered.
  withWriter.SetPosition(0);
  ASSERT_TRUE(unknown->LoadFromStream(withWriter, 0, 0));
  EXPECT_FALSE(unknown->Writer);
  EXPECT_EQ(unknown->OutputFolder, "/s");
}

// Each test gets a 40 x 30 pixel page and an engine wired to the settings, the error counter and
// the fixture's project.
class PictureEngineRenderTest : public test::TPagesTest {
 protected:
  void SetUp() override {
    TPagesTest::SetUp();
    settings_.reset(New<TPrintWizardPictureEngineProperties>());
    settings_->Unit = muPixels;
    settings_->Width = 40;
    settings_->Height = 30;
    engine_ = Make<TPrintWizardPictureEngine>();
    engine_->SetProperties(settings_.get());
    engine_->SetErrorCounter(&errors_);
    engine_->Project = project_.get();
  }
  void TearDown() override {
    // The engine was handed a raw pointer to the settings, so it is released before them.
    engine_ = nullptr;
    settings_.reset();
    TPagesTest::TearDown();
  }
  TOwned<TPrintWizardPictureEngineProperties> settings_;
  TErrorCounter errors_;
  Ref<TPrintWizardPictureEngine> engine_;
};

// Item 1 is February. Its colour at the last pixel (39, 29) shows that the whole bitmap of the
// page size was drawn, while the writer was never called.
TEST_F(PictureEngineRenderTest, OnePageIntoABitmapOfThePageSizeWritesNoFile) {
  TRecordingWriter writer;
  settings_->OutputFolder = home_.Root() + "/pages";
  settings_->SetWriter(&writer);
  TOwned<TRenderPageTemplateList> pages = Pages({{"Januar", "2026-01-01"}, {"Februar", "2026-02-01"}});
  Ref<IBitmap32> bitmap;
  engine_->RenderToBitmap(*pages->Item(1), bitmap);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetWidth(), 40);
  EXPECT_EQ(bitmap->GetHeight(), 30);
  EXPECT_EQ(bitmap->GetPixel(39, 29), kFebruaryColor);
  EXPECT_FALSE(engine_->BitmapMode);
  EXPECT_TRUE(dynamic_cast<TRecordingWriter*>(settings_->Writer.get())->Saved.empty());
  EXPECT_EQ(engine_->GetResolution(), 300);  // a size in pixels leaves the resolution to the elements
}

TEST_F(PictureEngineRenderTest, PagesBecomeNumberedFilesAndFileProblemsGoToTheErrorCounter) {
  TRecordingWriter writer;
  const std::string folder = home_.Root() + "/out/pages";
  settings_->OutputFolder = folder;
  settings_->SetWriter(&writer);
  // A file already waiting at page 2's name must yield exactly one hint about overwriting and no
  // critical error; page 1's name is free.
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/Bild00002.png") << "old";
  TOwned<TRenderPageTemplateList> pages = Pages({{"Januar", "2026-01-01"}, {"Februar", "2026-02-01"}});
  // Prepare comes before RenderPages. Pages are numbered from 1 in list order, so January goes to
  // 00001 and February to 00002.
  engine_->Prepare();
  engine_->RenderPages(*pages);
  auto* recorded = dynamic_cast<TRecordingWriter*>(settings_->Writer.get());
  EXPECT_EQ(recorded->Saved, (std::vector<std::string>{folder + "/Bild00001.png", folder + "/Bild00002.png"}));
  EXPECT_EQ(recorded->Colors, (std::vector<TColor32>{kJanuaryColor, kFebruaryColor}));
  ASSERT_EQ(errors_.GetCount(etHint), 1);
  EXPECT_EQ(errors_.GetCount(etCriticalError), 0);
  std::string text;
  std::int32_t code = 0;
  TObject* data = nullptr;
  errors_.GetError(0, etHint, text, code, data);
  EXPECT_EQ(text, "Die Datei \"" + folder + "/Bild00002.png\" existiert bereits, sie wird überschrieben.");

  // A folder that cannot be made (a file stands in its way) and a writer that fails: both reported,
  // saving still tried.
  errors_.Clear();
  const std::string blocked = home_.Root() + "/blocked";
  std::ofstream(blocked) << "a file";
  // A plain file stands at "blocked", so no folder can be made beneath it. The message shows the
  // folder without its trailing slash, and the file name has a single slash.
  settings_->OutputFolder = blocked + "/fail/";
  // After Prepare the numbering starts again at 00001, as the expected file name shows.
  engine_->Prepare();
  // A 1 x 1 page bitmap set by hand lets SavePage run without rendering. The writer reads only
  // pixel (0, 0), and because the name holds "fail" it refuses the save.
  engine_->PageBitmap = GetService<IBitmap32>();
  engine_->PageBitmap->SetSize(1, 1);
  engine_->SavePage();
  ASSERT_EQ(errors_.GetCount(etCriticalError), 2);
  errors_.GetError(0, etCriticalError, text, code, data);
  EXPECT_EQ(code, 202);
  EXPECT_EQ(text, "Das Verzeichnis \"" + blocked + "/fail\" kann nicht erstellt werden.");
  errors_.GetError(1, etCriticalError, text, code, data);
  EXPECT_EQ(code, 1001);
  EXPECT_EQ(text, "Die Datei \"" + blocked + "/fail/Bild00001.png\" kann nicht gespeichert werden.");
}

}  // namespace
}  // namespace ost
