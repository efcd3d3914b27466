// Names by key with their German fallbacks, and the stored form of every layout version.
#include "pages/AlbumLanguageProperties.h"

#include <gtest/gtest.h>

#include "pages/PageSetFixture.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/ZirpTestTools.h"

namespace ost {
namespace {

using test::H;

// Each test gets a new TAlbumLanguageProperties, made after the base fixture's setup and released
// before the base fixture's teardown, so the object never outlives the services around it.
class AlbumLanguagePropertiesTest : public test::TPagesServicesTest {
 protected:
  void SetUp() override {
    TPagesServicesTest::SetUp();
    names_.reset(New<TAlbumLanguageProperties>());
  }
  void TearDown() override {
    names_.reset();
    TPagesServicesTest::TearDown();
  }
  // The inner block ends the TZirpStream before the memory is turned into hex, so the dump is
  // taken only after the stream object is gone; the save result is checked on the way.
  std::string Saved() {
    TMemoryStream memory;
    {
      TZirpStream stream(&memory, zmNoHeader);
      EXPECT_TRUE(names_->SaveToZirpStream(stream));
    }
    return test::Hex(memory);
  }
  // Loads from the member memory_ rather than a local, and hands back the load result unchanged so
  // tests can assert on a false answer.
  bool Load(std::string_view hex) {
    test::Fill(memory_, hex);
    TZirpStream stream(&memory_, zmNoHeader);
    return names_->LoadFromZirpStream(stream);
  }
  std::string Name(const std::string& key) {
    std::string text;
    names_->GetName(key, text);
    return text;
  }
  TOwned<TAlbumLanguageProperties> names_;
  TMemoryStream memory_;
};

TEST_F(AlbumLanguagePropertiesTest, BuiltInNamesInTheirOrder) {
  // The indices mark the four groups: 0 the weekdays, 7 the short weekdays, 14 the months, 26 the
  // short months, giving 7 + 7 + 12 + 12 = 38 entries.
  ASSERT_EQ(names_->Defaults.GetCount(), 38);
  EXPECT_EQ(names_->Defaults.Get(0), "monday=Montag");
  EXPECT_EQ(names_->Defaults.Get(7), "mondayshort=Mo");
  EXPECT_EQ(names_->Defaults.Get(14), "january=Januar");
  EXPECT_EQ(names_->Defaults.Get(26), "januaryshort=Jan");
  EXPECT_EQ(names_->Defaults.Get(37), "decembershort=Dez");
  // Names starts empty, so until a test adds lines every lookup is answered from Defaults.
  EXPECT_EQ(names_->Names.GetCount(), 0);
  EXPECT_EQ(names_->GetItemGUID(), TGUID("{7202AFFD-8DB6-447B-A2EF-63A0269044E9}"));
}

TEST_F(AlbumLanguagePropertiesTest, NamesFallBackOnTheDefaultsKeyByKey) {
  names_->Names.Add("monday=Monday");
  // The key is present with an empty value, which the friday case shows is treated as missing and
  // not as an empty name.
  names_->Names.Add("friday=");
  struct TCase {
    const char* key;
    const char* expected;
    const char* why;
  };
  const TCase cases[] = {
      {"mondayshort", "Mo", "a default short weekday"},
      {"march", "März", "a default month with a non-ASCII letter"},
      {"marchshort", "Mär", "its short form"},
      {"monday", "Monday", "the template's own name wins"},
      {"MONDAY", "Monday", "keys are compared without regard to case"},
      {"tuesday", "Dienstag", "a key the template leaves out keeps its default"},
      {"friday", "Freitag", "an empty value falls back on the default"},
      {"holiday", "", "an unknown key has no name"},
  };
  // The why text is streamed into each expectation, so a failure names the rule that broke.
  for (const TCase& c : cases) EXPECT_EQ(Name(c.key), c.expected) << c.why;

  std::string text;
  EXPECT_FALSE(names_->GetName("holiday", text));
  names_->GetNameOrDefault("holiday", "Feiertag", text);
  EXPECT_EQ(text, "Feiertag");
  names_->GetNameOrDefault("monday", "Feiertag", text);
  EXPECT_EQ(text, "Monday");
}

// Version 2: header sub-chunk, then the names' text and Extra as strings in sub-chunks of their own.
const char* const kVersion2 =
    "08000000 02000000"                                     // header sub-chunk: version 2
    "17000000 0F000000 EFBBBF 6D6F6E6461793D4D6F6E0D0A"     // names: "monday=Mon" CR LF
    "0C000000 04000000 EFBBBF 78";                          // Extra "x"

TEST_F(AlbumLanguagePropertiesTest, SavesTheCurrentLayout) {
  names_->Names.Add("monday=Mon");
  names_->Extra = "x";
  EXPECT_EQ(Saved(), H(kVersion2));
}

// Each case first sets other names and Extra, so a pass proves loading replaces them rather than
// merging with them.
TEST_F(AlbumLanguagePropertiesTest, LoadsEveryStoredVersion) {
  struct TCase {
    const char* what;
    const char* hex;
    const char* extra;
  };
  const TCase cases[] = {
      {"version 2: strings", kVersion2, "x"},
      {"version 1: wide strings",
       "08000000 01000000"
       "20000000 0C000000 6D006F006E006400610079003D004D006F006E000D000A00"  // "monday=Mon" CR LF
       "0A000000 01000000 7800",                                             // Extra "x"
       "x"},
      {"version 0: only the names",
       "08000000 00000000"
       "17000000 0F000000 EFBBBF 6D6F6E6461793D4D6F6E0D0A",
       ""},
  };
  for (const TCase& c : cases) {
    names_->Names.SetText("tuesday=Tue\r\nwednesday=Wed");
    names_->Extra = "old";
    ASSERT_TRUE(Load(c.hex)) << c.what;
    EXPECT_EQ(names_->Names.GetText(), "monday=Mon\r\n") << c.what << ": the stored names replace all";
    EXPECT_EQ(names_->Extra, c.extra) << c.what;
    // Because the loaded names no longer hold tuesday, the lookup falls back on the German
    // default.
    EXPECT_EQ(Name("tuesday"), "Dienstag") << c.what;
  }
}

TEST_F(AlbumLanguagePropertiesTest, DamagedDataAnswersFalseAndKeepsTheNames) {
  names_->Names.Add("monday=Mon");
  // Keeps the header sub-chunk and cuts the text inside the names sub-chunk, before any name text
  // is complete.
  const std::string truncated = std::string(kVersion2).substr(0, 40);
  EXPECT_FALSE(Load(truncated));
  // The failed load leaves the earlier names in place, and Extra stays at its initial empty value.
  EXPECT_EQ(names_->Names.GetText(), "monday=Mon\r\n");
  EXPECT_EQ(names_->Extra, "");
}

}  // namespace
}  // namespace ost
