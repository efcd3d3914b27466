#include "slideshow/SoundSystemTagReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DocumentSetFixture.h"
#include "support/TempHome.h"

namespace ost {
namespace {

const std::string kData = std::string(OST_TEST_DATA_DIR) + "/persistence/metadata/";

class SoundSystemTagReaderTest : public test::TDocumentSetTest {
 protected:
  test::TTempHome home;
};

// Where both readers know the tags (ID3v1), the sound system's reader gives what the ID3v1 reader
// gives; it also reads the ID3v2 frames the other one does not know.
TEST_F(SoundSystemTagReaderTest, ReadsID3v1LikeTheOwnReaderAndID3v2Besides) {
  for (const char* name : {"tags_v1_v2.mp3", "genre_200.mp3"}) {
    SCOPED_TRACE(name);
    std::vector<TSoundTagRecord> own, system;
    ASSERT_TRUE(Make<TID3v1TagReader>()->ReadTags(kData + name, own));
    ASSERT_TRUE(Make<TSoundSystemTagReader>()->ReadTags(kData + name, system));
    std::vector<TSoundTagRecord> systemV1;
    for (const auto& tag : system)
      if (tag.TagType == kSoundTagID3v1) systemV1.push_back(tag);
    ASSERT_EQ(systemV1.size(), own.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
      SCOPED_TRACE(own[i].Name);
      EXPECT_EQ(systemV1[i].Name, own[i].Name);
      EXPECT_EQ(SoundTagValueText(systemV1[i]), SoundTagValueText(own[i]));
    }
  }
  TSoundTagData data;
  ASSERT_TRUE(data.ReadFromFile(kData + "tags_v1_v2.mp3", {kSoundTagID3v1, kSoundTagID3v2}));
  ASSERT_NE(data.FindCategory("ID3v1"), nullptr);
  ASSERT_NE(data.FindCategory("ID3v2"), nullptr);
  bool titleFound = false;
  for (const auto& tag : data.FindCategory("ID3v2")->Tags) titleFound = titleFound || tag.Name == "TIT2";
  EXPECT_TRUE(titleFound);
}

// A file that does not open as sound has no tags, and the reader says so.
TEST_F(SoundSystemTagReaderTest, UnopenableFilesHaveNoTags) {
  const std::string garbage = home.Temp() + "/kaputt.mp3";
  std::ofstream(garbage) << "TAG but nothing else";
  for (const std::string& file : {garbage, home.Temp() + "/fehlt.mp3", home.Temp(), std::string()}) {
    SCOPED_TRACE(file);
    std::vector<TSoundTagRecord> tags{TSoundTagRecord{}};
    EXPECT_FALSE(Make<TSoundSystemTagReader>()->ReadTags(file, tags));
    EXPECT_TRUE(tags.empty());
  }
  TSoundTagData data;
  data.Categories.push_back({"ID3v1", {}});
  EXPECT_FALSE(data.ReadFromFile(garbage, {kSoundTagID3v1}));
  EXPECT_EQ(data.Categories.size(), 1u);  // left as it was
}

}  // namespace
}  // namespace ost
