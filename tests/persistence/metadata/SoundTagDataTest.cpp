/*
 * Tests reading sound tags: parsing a raw 128-byte ID3v1 block into named records, turning record
 * values into text by data type, and reading an MP3 file into categories of tags, either with the
 * built-in ID3v1 reader or with a reader registered in the interface factory. Tags read from a
 * file are grouped into one category per tag type and filtered by the tag types asked for. The
 * whole tree is saved to and loaded from a headerless Zirp stream as nested length-prefixed
 * sub-chunks. Damaged stored trees and files that are no readable MP3 are checked to give no
 * categories.
 */
#include "persistence/metadata/SoundTagData.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "persistence/metadata/MetaDataModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/ZirpTestTools.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

// OST_TEST_DATA_DIR is a string literal joined to this suffix at compile time.
const std::string kData = OST_TEST_DATA_DIR "/persistence/metadata/";

// A 128-byte ID3v1 block, filled field by field.
std::array<std::uint8_t, 128> Block(std::uint8_t genre, const char* title = "Titel") {
  // Zero-filled, so every field left unset reads as empty padding, and bytes 125 and 126 start as
  // 0.
  std::array<std::uint8_t, 128> block{};
  // Offsets follow the ID3v1 layout: "TAG" at 0, the title at 3, the genre in the last byte, 127.
  std::memcpy(block.data(), "TAG", 3);
  // The title is copied without its terminator; the zeros already in the block end the field.
  std::memcpy(block.data() + 3, title, std::strlen(title));
  block[127] = genre;
  return block;
}

std::string ValueOf(const std::vector<TSoundTagRecord>& tags, const std::string& name) {
  for (const TSoundTagRecord& tag : tags)
    if (tag.Name == name) return SoundTagValueText(tag);
  // No tag value takes this marker, so a missing tag is told apart from an empty one.
  return "<fehlt>";
}

TEST(ID3v1Test, GenreNumbersGiveTheirNamesAndAboveTheTableNone) {
  struct Case {
    int genre;
    const char* name;
  };
  // Numbers up to 125 give names; every number tested above that, up to the byte's 255, gives
  // "none".
  const Case cases[] = {
      {0, "Blues"},       {17, "Rock"},  {67, "Psychadelic"}, {78, "Rock & Roll"}, {125, "Dance Hall"},
      {126, "none"},      {127, "none"}, {200, "none"},        {255, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.genre);
    EXPECT_EQ(ValueOf(ParseID3v1Tag(Block(static_cast<std::uint8_t>(c.genre))), "Genre"), c.name);
    EXPECT_EQ(ID3GenreName(c.genre), c.name);
  }
}

TEST(ID3v1Test, FieldsLoseTheirPaddingAndVersionOnePointOneHasATrack) {
  // The blanks on both sides of the title are trimmed, giving "Lied".
  std::array<std::uint8_t, 128> block = Block(17, "  Lied  ");
  std::memcpy(block.data() + 33, "K\xFCnstler", 9);  // Windows-1252 "ü"
  // Year at 93 and comment at 97 follow the artist at 33; the album at 63 stays all zeros and
  // reads as empty.
  std::memcpy(block.data() + 93, "1999", 4);
  std::memcpy(block.data() + 97, "Bemerkung", 9);
  block[126] = 12;  // byte 125 is 0: the last comment byte is the track
  const std::vector<TSoundTagRecord> tags = ParseID3v1Tag(block);
  EXPECT_EQ(ValueOf(tags, "Title"), "Lied");
  EXPECT_EQ(ValueOf(tags, "Artist"), "Künstler");
  EXPECT_EQ(ValueOf(tags, "Album"), "");
  EXPECT_EQ(ValueOf(tags, "Year"), "1999");
  EXPECT_EQ(ValueOf(tags, "Comment"), "Bemerkung");
  EXPECT_EQ(ValueOf(tags, "Track"), "12");

  std::memset(block.data() + 97, 'x', 30);  // a comment to the last byte: no track
  const std::vector<TSoundTagRecord> full = ParseID3v1Tag(block);
  // All 30 comment bytes, 97 to 126, are now text, byte 125 included, so no byte is left over for
  // a track.
  EXPECT_EQ(ValueOf(full, "Comment"), std::string(30, 'x'));
  EXPECT_EQ(ValueOf(full, "Track"), "<fehlt>");
}

TEST(ID3v1Test, BlocksThatAreNoTagGiveNothing) {
  std::array<std::uint8_t, 128> block = Block(17);
  block[0] = 'X';
  EXPECT_TRUE(ParseID3v1Tag(block).empty());
  // One byte short of a full block: even with the "TAG" mark, nothing is parsed.
  const std::array<std::uint8_t, 127> shortBlock{'T', 'A', 'G'};
  EXPECT_TRUE(ParseID3v1Tag(shortBlock).empty());
}

TEST(SoundTagValueTest, TextsByDataType) {
  using T = TSoundTagDataType;
  struct Case {
    const char* why;
    T type;
    std::string data;
    const char* text;
  };
  // Numbers are read little-endian: FE FF FF FF is the 32-bit -2, and 00 00 C0 3F is the float
  // 1.5, shown with a decimal comma. Windows-1252 bytes FC and DF give ü and ß, and text stops at
  // its first 0.
  const Case cases[] = {
      {"binary data is not shown", T::Binary, "abc", ""},
      {"32-bit integer", T::Integer, std::string("\xFE\xFF\xFF\xFF", 4), "-2"},
      {"integer data too short", T::Integer, std::string("\x01\x02", 2), ""},
      {"float with the decimal comma", T::Float, std::string("\x00\x00\xC0\x3F", 4), "1,5"},
      {"ANSI text up to its 0", T::String, std::string("Gr\xFC\xDF\0Rest", 9), "Grüß"},
      {"UTF-16 text", T::StringUtf16, std::string("\xE4\x00\x62\x00\x00\x00", 6), "äb"},
      {"UTF-16 with an odd last byte", T::StringUtf16, std::string("a\x00q", 3), "a"},
      {"big-endian UTF-16 is not shown", T::StringUtf16BE, std::string("\x00\x61", 2), ""},
      {"UTF-8 text", T::StringUtf8, "Stra\xC3\x9F" "e", "Straße"},
      {"a CD's table of contents is not shown", T::CdToc, "\x01\x02", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Every record gets the ID3v2 tag type; only its data type and data vary.
    EXPECT_EQ(SoundTagValueText({kSoundTagID3v2, c.type, "Tag", c.data}), c.text);
  }
}

TEST(SoundTagDataTest, AnMP3WithBothTagVersionsGivesOnlyTheID3v1Category) {
  TSoundTagData data;
  // Only ID3v1 is asked for, so the file's ID3v2 tag gives no category.
  ASSERT_TRUE(data.ReadFromFile(kData + "tags_v1_v2.mp3", {kSoundTagID3v1}));
  ASSERT_EQ(data.Categories.size(), 1u);
  const TSoundTagCategory* v1 = data.FindCategory("ID3v1");
  ASSERT_TRUE(v1);
  std::vector<std::string> texts;
  for (const TSoundTag& tag : v1->Tags) texts.push_back(tag.Name + "=" + tag.Value);
  // Tags keep the order of the block's fields, and the genre number is turned into its name.
  EXPECT_EQ(texts, (std::vector<std::string>{"Title=Sommerlied", "Artist=Kapelle Süd", "Album=Alben", "Year=1999",
                                             "Comment=Kommentar", "Track=7", "Genre=Rock"}));
  // Category names are found only when the case matches.
  EXPECT_FALSE(data.FindCategory("id3v1"));
}

TEST(SoundTagDataTest, FilesThatGiveNoTagsOrCannotBeRead) {
  // A folder whose name ends in .mp3, so the name test passes and the read still has to fail.
  const std::string folder = std::string(std::getenv("TMPDIR")) + "/ordner.mp3";
  ::mkdir(folder.c_str(), 0700);
  const std::string tiny = std::string(std::getenv("TMPDIR")) + "/kurz.mp3";
  // Eight bytes starting with "TAG": shorter than the 128-byte block.
  std::ofstream(tiny, std::ios::binary) << "TAG kurz";
  struct Case {
    const char* why;
    std::string file;
    bool read;
    std::size_t categories;
  };
  const Case cases[] = {
      {"an MP3 without ID3v1 reads, without tags", kData + "no_id3v1.mp3", true, 0},
      {"genre 200 reads", kData + "genre_200.mp3", true, 1},
      {"a file shorter than a tag reads, without tags", tiny, true, 0},
      {"only .mp3 names are read", kData + "tags_v1_v2.mp3.bak", false, 0},
      {"a missing file", kData + "fehlt.mp3", false, 0},
      {"a folder", folder, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TSoundTagData data;
    EXPECT_EQ(data.ReadFromFile(c.file, {kSoundTagID3v1}), c.read);
    EXPECT_EQ(data.Categories.size(), c.categories);
  }
  TSoundTagData data;
  ASSERT_TRUE(data.ReadFromFile(kData + "genre_200.mp3", {kSoundTagID3v1}));
  // Genre 200 has no name, so the last tag, the genre, reads "none".
  EXPECT_EQ(data.Categories[0].Tags.back().Value, "none");
}

// A sound system's reader, registered in the interface factory, replaces our ID3v1 reader.
class TFakeReader : public Implements<TInterfacedObject, ISoundTagReader> {
  OST_CLASS(TFakeReader, TInterfacedObject)

 public:
  // Returns records of both tag types whatever the file name, so the file never has to exist.
  bool ReadTags(const std::string&, std::vector<TSoundTagRecord>& tags) override {
    tags = {{kSoundTagID3v2, TSoundTagDataType::StringUtf8, "TIT2", "Zwei"},
            {kSoundTagID3v1, TSoundTagDataType::String, "Title", "Eins"},
            {kSoundTagID3v2, TSoundTagDataType::StringUtf8, "TALB", "Album"}};
    return true;
  }
};

class SoundTagReaderTest : public test::TLayerSetTest<kMetaDataModule> {};

TEST_F(SoundTagReaderTest, ARegisteredReaderIsUsedAndTagTypesFilterItsTags) {
  // Once registered as the singleton, this reader is used even for a path that does not exist and
  // ends in upper-case .MP3.
  RegisterSingletonInterface<ISoundTagReader>(Make<TFakeReader>());
  TSoundTagData data;
  ASSERT_TRUE(data.ReadFromFile("/gibt/es/nicht.MP3", {kSoundTagID3v2, kSoundTagID3v1}));
  ASSERT_EQ(data.Categories.size(), 2u);
  EXPECT_EQ(data.Categories[0].Name, "ID3v2");  // categories in the order their first tag came
  // TIT2 and TALB both fall into the ID3v2 category; the ID3v1 title forms the second category.
  EXPECT_EQ(data.Categories[0].Tags.size(), 2u);
  EXPECT_EQ(data.Categories[1].Tags[0].Value, "Eins");
  // Asking again with only ID3v1 leaves just the one category that survives the filter.
  ASSERT_TRUE(data.ReadFromFile("/gibt/es/nicht.mp3", {kSoundTagID3v1}));
  ASSERT_EQ(data.Categories.size(), 1u);
  EXPECT_EQ(data.Categories[0].Name, "ID3v1");
}

TEST(SoundTagDataTest, StoredTreeLayoutAndRoundTrip) {
  TSoundTagData data;
  data.Categories.push_back({"V", {{"N", "W", 1}}});
  TMemoryStream memory;
  TZirpStream stream(&memory, zmNoHeader);
  // Length words: tag 4 + 8 + 8 + 4 = 24, tag list 4 + 4 + 24 = 32, category 4 + 8 + 32 = 44,
  // category list 4 + 4 + 44 = 52, whole tree 4 + 52 = 56.
  data.SaveToZirpStream(stream);
  // Each sub-chunk's length word counts itself.
  EXPECT_EQ(Hex(memory), H("38 00 00 00"                   // tag data sub-chunk, 56 bytes
                           "34 00 00 00"                   //   category list sub-chunk, 52 bytes
                           "01 00 00 00"                   //     one category
                           "2C 00 00 00"                   //     category sub-chunk, 44 bytes
                           "04 00 00 00 EF BB BF 56"       //       name "V"
                           "20 00 00 00"                   //       tag list sub-chunk, 32 bytes
                           "01 00 00 00"                   //         one tag
                           "18 00 00 00"                   //         tag sub-chunk, 24 bytes
                           "04 00 00 00 EF BB BF 4E"       //           name "N"
                           "04 00 00 00 EF BB BF 57"       //           value "W"
                           "01 00 00 00"));                //           type 1, 4 raw bytes
  stream.Seek(0);
  TSoundTagData back;
  // A category is already present before loading; the checks below show that loading replaces it
  // rather than appending.
  back.Categories.push_back({"alt", {}});
  ASSERT_TRUE(back.LoadFromZirpStream(stream));
  ASSERT_EQ(back.Categories.size(), 1u);
  EXPECT_EQ(back.Categories[0].Name, "V");
  ASSERT_EQ(back.Categories[0].Tags.size(), 1u);
  EXPECT_EQ(back.Categories[0].Tags[0].Value, "W");
  EXPECT_EQ(back.Categories[0].Tags[0].TagType, 1);
}

TEST(SoundTagDataTest, DamagedStoredTreesLoadNothing) {
  struct Case {
    const char* why;
    const char* hex;
  };
  // In the first case the inner sub-chunk of 8 bytes has room only for its length word and the
  // count, so a count of a million cannot be met. In the third case the outer length 0xFF runs
  // past the 12 bytes present.
  const Case cases[] = {
      {"a million categories in twelve bytes", "0C 00 00 00 08 00 00 00 40 42 0F 00"},
      {"negative category count", "0C 00 00 00 08 00 00 00 FF FF FF FF"},
      {"sub-chunk longer than the data", "FF 00 00 00 08 00 00 00 00 00 00 00"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TMemoryStream memory;
    test::Fill(memory, c.hex);
    TZirpStream stream(&memory, zmNoHeader);
    TSoundTagData data;
    data.Categories.push_back({"alt", {}});
    EXPECT_FALSE(data.LoadFromZirpStream(stream));
    // A failed load also clears what the data held before.
    EXPECT_TRUE(data.Categories.empty());
  }
}

}  // namespace
}  // namespace ost
