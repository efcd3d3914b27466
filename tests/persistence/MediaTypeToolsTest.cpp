/*
 * Checks how file names map to picture, sound, video or unknown kinds. It also covers the kept,
 * sorted list of picture extensions, the open-dialog filter strings for pictures and for all
 * media, and reading video and sound types from MIME glob files. The fixture loads the video-image
 * module and rebuilds the picture-extension list in SetUp, then unloads it and rebuilds again in
 * TearDown, so each test starts from a list that matches the loaded formats. Filters are
 * pipe-separated description/mask pairs, which Fields splits apart. The media filter is only read
 * after the start-up queue has run.
 */
#include "persistence/MediaTypeTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "framework/AfterInitialization.h"
#include "persistence/VideoImage.h"
#include "platform/StringUtils.h"
#include "support/TempHome.h"

namespace ost {
namespace {

// The video formats sit in the picture-format list as the program starts with them.
class MediaTypeToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The video module is loaded before the rebuild on the next line, so the list is computed with
    // video formats registered, as at program start; the extension test checks that they are still
    // left out.
    InitVideoImageModule();
    // True forces the kept list to be rebuilt instead of being handed back as cached.
    GetPictureExtensions(true);
  }
  void TearDown() override {
    FinalizeVideoImageModule();
    // Rebuilding after unloading keeps a later test from inheriting a list computed with this
    // test's formats or registrations.
    GetPictureExtensions(true);
  }
};

// Splits at every '|' and keeps empty fields: "a||b" gives {"a", "", "b"}, "" gives {""}, and a
// trailing bar gives a trailing empty field, so the result is never empty.
std::vector<std::string> Fields(const std::string& filter) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Start moves one past each bar found; the text after the last bar is pushed after the loop
  // ends.
  for (std::size_t end; (end = filter.find('|', start)) != std::string::npos; start = end + 1)
    fields.push_back(filter.substr(start, end - start));
  fields.push_back(filter.substr(start));
  return fields;
}

TEST_F(MediaTypeToolsTest, MediaTypeOfFile) {
  struct Case {
    const char* fileName;
    int expected;
    const char* why;
  } cases[] = {
      {"photo.JPG", kMediaTypePicture, "picture extension, any case"},
      {"bilder/scan.tiff", kMediaTypePicture, "a format of the picture-format list"},
      {"Paket.dat|bilder\\foto.png", kMediaTypePicture, "an entry of a package"},
      {"song.mp3", kMediaTypeSound, "sound"},
      {"clip.wmv", kMediaTypeSound, "the sound filter lists .wmv, and sounds are tested before videos"},
      {"movie.avi", kMediaTypeVideo, "a video, though registered in the picture-format list"},
      {"film.Mpeg", kMediaTypeVideo, "second mask of the MPEG entry"},
      {"notes.txt", kMediaTypeUnknown, "unknown"},
      {"ohne_endung", kMediaTypeUnknown, "no extension"},
      {"ordner.jpg/datei", kMediaTypeUnknown, "a dot in a folder name is no extension"},
      {"schoner.scr", kMediaTypeUnknown, "not a picture"},
  };
  // The streamed name and reason identify which case failed, since all cases share one assertion.
  for (const Case& c : cases) EXPECT_EQ(GetMediaTypeOfFile(c.fileName), c.expected) << c.fileName << ": " << c.why;
  // The desktop's MIME database adds its video and sound types, where it is installed.
  // (A type's extension that the sound filter or the picture list has keeps that kind.)
  for (const TSystemMediaType& type : GetSystemMediaTypes())
    EXPECT_NE(GetMediaTypeOfFile("x" + type.Extension), kMediaTypeUnknown) << type.Extension;
  // The extension is given without its dot; an empty one is unknown.
  EXPECT_EQ(GetMediaTypeOfExtension("jpeg"), kMediaTypePicture);
  EXPECT_EQ(GetMediaTypeOfExtension(""), kMediaTypeUnknown);
}

// The kept list is sorted upper-case extensions without duplicates, and it excludes video formats
// even though they are registered as picture formats.
TEST_F(MediaTypeToolsTest, PictureExtensionsAreKeptUntilRefreshed) {
  const std::vector<std::string> extensions = GetPictureExtensions(false);
  EXPECT_TRUE(std::is_sorted(extensions.begin(), extensions.end()));
  // On a sorted list, adjacent_find finding nothing proves there are no duplicates.
  EXPECT_EQ(std::adjacent_find(extensions.begin(), extensions.end()), extensions.end());
  EXPECT_NE(std::find(extensions.begin(), extensions.end(), "JPG"), extensions.end());
  for (const char* video : {"AVI", "MOV", "MPG", "MPEG", "WMV"})
    EXPECT_EQ(std::find(extensions.begin(), extensions.end(), video), extensions.end()) << video;

  // Both formats borrow the bitmap class; "scr" is registered like any picture yet must stay out
  // of the list, as in the screen-saver case of the first test.
  RegisterPictureFormat("qqq", "Testbild", FindPictureClass("bmp"));
  RegisterPictureFormat("scr", "Bildschirmschoner", FindPictureClass("bmp"));
  // Registering does not touch the kept list; only a call with true rebuilds it.
  EXPECT_EQ(GetMediaTypeOfFile("x.qqq"), kMediaTypeUnknown) << "the kept list is not rebuilt by itself";
  const std::vector<std::string> refreshed = GetPictureExtensions(true);
  // Only "qqq" adds an entry: two registrations, one more extension.
  EXPECT_EQ(refreshed.size(), extensions.size() + 1);
  EXPECT_EQ(GetMediaTypeOfFile("x.qqq"), kMediaTypePicture);
  EXPECT_EQ(GetMediaTypeOfFile("x.scr"), kMediaTypeUnknown);
  // Unregistering both lets TearDown's rebuild return the list to its starting contents.
  UnregisterPictureFormat("qqq");
  UnregisterPictureFormat("scr");
}

TEST_F(MediaTypeToolsTest, PictureFileFilter) {
  // With both flags false, only the per-format entries are produced, without the all-pictures and
  // all-files entries.
  const std::string entries = GetPictureFileFilter(false, false);
  // Formats of one description merge into one entry whose description lists the masks it holds.
  EXPECT_NE(entries.find("JPEG-Bild (*.jfif;*.jpe;*.jpeg;*.jpg)|*.jfif;*.jpe;*.jpeg;*.jpg|"), std::string::npos);
  EXPECT_NE(entries.find("Windows-Bitmap (*.bmp;*.dib;*.rle)|*.bmp;*.dib;*.rle"), std::string::npos);
  EXPECT_EQ(entries.find("Video"), std::string::npos) << "video formats are left out";
  EXPECT_EQ(entries.find("Alle"), std::string::npos);
  // No trailing bar, so Fields yields description/mask pairs with nothing left over.
  ASSERT_NE(entries.back(), '|');

  const std::vector<std::string> fields = Fields(entries);
  ASSERT_EQ(fields.size() % 2, 0u);
  std::vector<std::string> descriptions, masks;
  for (std::size_t i = 0; i < fields.size(); i += 2) {
    const std::string& description = fields[i];
    // Each description ends with its mask field in parentheses: "Windows-Bitmap
    // (*.bmp;*.dib;*.rle)" ends in "(" + "*.bmp;*.dib;*.rle" + ")".
    EXPECT_EQ(description.substr(description.rfind('(')), "(" + fields[i + 1] + ")") << description;
    // Descriptions are compared upper-cased, so the check is for case-insensitive order.
    descriptions.push_back(UpperCase(description));
    masks.push_back(fields[i + 1]);
  }
  EXPECT_TRUE(std::is_sorted(descriptions.begin(), descriptions.end())) << entries;

  std::string allMasks;
  // The masks are joined with ';' in entry order: "*.bmp;*.dib" and "*.gif" give
  // "*.bmp;*.dib;*.gif".
  for (const std::string& m : masks) allMasks += (allMasks.empty() ? "" : ";") + m;
  // The two true flags add an all-pictures entry in front, whose description has no mask list, and
  // an all-files entry at the end.
  EXPECT_EQ(GetPictureFileFilter(true, true), "Alle Bilder|" + allMasks + "|" + entries + "|Alle Dateien (*.*)|*.*");
}

TEST_F(MediaTypeToolsTest, MediaFilterIsBuiltByTheStartUpQueue) {
  // The media filter is built by a queued start-up step, so the queue must run before the filter
  // is read.
  InitMediaTypesModule();
  GetAfterInitialization()->RunList(true);
  const std::string filter = GetMediaFileFilter();
  const std::vector<std::string> fields = Fields(filter);
  // Eight fields at least: the three combined pairs (pictures, videos, sounds) plus the final
  // all-files pair.
  ASSERT_GE(fields.size(), 8u);
  EXPECT_EQ(fields[0].rfind("Alle Bilder (", 0), 0u) << fields[0];
  // The video masks keep the table's upper case and order, joined with ", " in the description and
  // ";" in the mask field.
  EXPECT_EQ(fields[2].rfind("Alle Videos ( *.MPEG, *.AVI, *.MPG", 0), 0u) << "masks as the video table writes them";
  EXPECT_EQ(fields[3].rfind(" *.MPEG;*.AVI;*.MPG;*.WMV", 0), 0u) << fields[3];
  // Only what the sound backend opens: no MIDI files.
  EXPECT_EQ(fields[4], "Alle Sounds und Musik (*.aiff, *.asf, *.it, *.mod usw.)");
  // ".wmv" appears here as a sound mask as well as a video one, which the single-count check below
  // relies on.
  EXPECT_EQ(fields[5], "*.aiff;*.asf;*.it;*.mod;*.mp2;*.mp3;*.ogg;*.s3m;*.wav;*.wma;*.wmv;*.xm");
  EXPECT_EQ(filter.find("MIDI"), std::string::npos) << filter;
  EXPECT_TRUE(filter.ends_with("|Alle Dateien (*.*)|*.*")) << filter;

  // The main part holds every picture, video and sound entry once; a mask listed by two kinds stays once.
  const std::string main = filter.substr(filter.find('|', filter.find("Alle Sounds und Musik")) + 1);
  // One entry of each kind: picture, video and sound.
  for (const char* entry : {"JPEG-Bild (*.jfif;*.jpe;*.jpeg;*.jpg)|*.jfif;*.jpe;*.jpeg;*.jpg|",
                            "Video für Windows (*.avi)|*.AVI|", "S3M/Scream Tracker-Musik (*.s3m)|*.s3m|"})
    EXPECT_NE(main.find(entry), std::string::npos) << entry << "\n" << main;
  const std::vector<std::string> mainFields = Fields(main);
  const auto isWmv = [](const std::string& field) { return SameText(field, "*.wmv"); };
  // Only whole fields equal to "*.wmv" in any case count; the joined sound mask list at the start
  // of main is a single field and does not match.
  EXPECT_EQ(std::count_if(mainFields.begin(), mainFields.end(), isWmv), 1);
}

// The MIME database's video and sound types by extension, the first folder's before the later ones';
// the video filter lists the video types the fixed table does not have.
TEST(SystemMediaTypesTest, VideoAndSoundTypesComeFromTheMimeDatabase) {
  test::TTempHome home;
  // Two data folders under one temporary home; the user one is listed first, so its globs win.
  const std::string user = home.Temp() + "/user", system = home.Temp() + "/system";
  for (const std::string& folder : {user + "/mime/video", system + "/mime/video", system + "/mime/audio"})
    std::filesystem::create_directories(folder);
  const auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
  // The comment line is skipped; ".eig" is claimed here as video.
  write(user + "/mime/globs2", "# comment\n50:video/x-eigen:*.eig\n");
  // Only video and audio types are taken: the png glob is dropped, the later ".eig" loses to the
  // user folder, a bracket pattern and a plain file name give no extension, and "*.OGG:cs" becomes
  // ".ogg".
  write(system + "/mime/globs2",
        "50:video/mp4:*.mp4\n50:video/mp4:*.m4v\n50:audio/flac:*.flac\n50:image/png:*.png\n"
        "50:video/x-other:*.eig\n10:video/x-pattern:*.[ab]x\n50:video/x-name:README.video\n"
        "40:audio/ogg:*.OGG:cs\n");
  // The German comment is taken over the plain one and its entity is decoded; mp4 and m4v share
  // it.
  write(system + "/mime/video/mp4.xml",
        "<mime-type type=\"video/mp4\">\n  <comment>MPEG-4 video</comment>\n"
        "  <comment xml:lang=\"de\">MPEG-4-Video &amp; mehr</comment>\n</mime-type>\n");
  write(system + "/mime/audio/flac.xml", "<mime-type type=\"audio/flac\">\n  <comment>FLAC audio</comment>\n</mime-type>\n");
  // The missing third folder is skipped rather than failing.
  const std::vector<TSystemMediaType> types = ReadSystemMediaTypes({user, system, home.Temp() + "/missing"});
  std::vector<std::string> lines;
  for (const TSystemMediaType& t : types) lines.push_back(t.Extension + " " + t.Description + " " + std::to_string(t.MediaType));
  // Sorted by extension; without an XML comment the description is the upper-cased extension plus
  // "-Format". Video types carry 2 and audio types 1.
  const std::vector<std::string> expected = {
      ".eig EIG-Format 2", ".flac FLAC audio 1", ".m4v MPEG-4-Video & mehr 2", ".mp4 MPEG-4-Video & mehr 2",
      ".ogg OGG-Format 1"};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace ost
