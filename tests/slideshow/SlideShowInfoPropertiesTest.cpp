/*
 * Tests the info property set of a slide show: how its four texts and optional data block are
 * saved as one stored form, and how loading replaces the texts but takes a block only when the
 * stored sub-chunk holds bytes. It also covers how Clone, Assign and ResetToDefaults treat the
 * block, and checks that damaged stored forms fail without touching the set. Helpers build sets,
 * fill memory-stream blocks from hex, and print a set's block as hex or "none".
 */
#include "slideshow/SlideShowInfoProperties.h"

#include <gtest/gtest.h>

#include "slideshow/StoredFormTools.h"

namespace ost {
namespace {

using test::H;
using test::Hex;
using test::LoadHex;
using test::SavedHex;

using TOwnedInfo = TOwned<TSlideShowInfoProperties>;

TOwnedInfo NewInfo() { return TOwnedInfo(New<TSlideShowInfoProperties>()); }

// Wraps hex bytes in an owned memory stream, in the form SetDataBlock takes for a data block.
TOwned<TMemoryStream> Block(std::string_view hex) {
  TOwned<TMemoryStream> block(New<TMemoryStream>());
  test::Fill(*block, hex);
  return block;
}

// Gives "none" when the set holds no block, so one string can compare both a missing block and a
// block's contents.
std::string BlockHex(const TSlideShowInfoProperties& info) {
  return info.GetDataBlock() ? Hex(*info.GetDataBlock()) : std::string("none");
}

// Author "Ä", title "T", description empty, copyright "(c)", then the data block.
const std::string kTextsHex = H(
    "05000000 EFBBBF C384"
    "04000000 EFBBBF 54"
    "03000000 EFBBBF"
    "06000000 EFBBBF 286329");

// Description is left unset, so kTextsHex stores it as the empty string whose count is 3, the
// three byte-order-mark bytes alone.
void SetTexts(TSlideShowInfoProperties& info) {
  info.Author = "Ä";
  info.Title = "T";
  info.Copyright = "(c)";
}

TEST(SlideShowInfoPropertiesTest, TextsThenTheDataBlockInOneSubChunk) {
  const TOwnedInfo info = NewInfo();
  // The empty sub-chunk's length word counts itself, so it reads 4 with no block; a three-byte
  // block below makes it 7.
  EXPECT_EQ(SavedHex(*info), H("03000000 EFBBBF 03000000 EFBBBF 03000000 EFBBBF 03000000 EFBBBF 04000000"))
      << "a new set: four empty strings and an empty sub-chunk";
  SetTexts(*info);
  EXPECT_EQ(SavedHex(*info), kTextsHex + H("04000000"));
  info->SetDataBlock(Block("01 02 03"));
  EXPECT_EQ(SavedHex(*info), kTextsHex + H("07000000 010203"));
}

TEST(SlideShowInfoPropertiesTest, ReadingReplacesTheTextsAndTakesOnlyANonEmptyBlock) {
  struct TCase {
    const char* what;
    const char* blockBefore;  // nullptr: none
    const char* storedBlock;
    std::string blockAfter;
  };
  // Each case starts with Description "old" and, in some cases, a block. After loading, the texts
  // always come from the stored form, so Description becomes empty. The block is replaced only
  // when the sub-chunk is longer than its own four-byte length word.
  const TCase cases[] = {
      {"no block stored, none there", nullptr, "04000000", "none"},
      {"no block stored keeps the one there", "AA", "04000000", "AA"},
      {"a stored block replaces the one there", "AA", "06000000 0102", "0102"},
      {"a stored block into a set without one", nullptr, "05000000 FF", "FF"},
  };
  for (const TCase& c : cases) {
    const TOwnedInfo info = NewInfo();
    info->Description = "old";
    if (c.blockBefore) info->SetDataBlock(Block(c.blockBefore));
    ASSERT_TRUE(LoadHex(*info, kTextsHex + H(c.storedBlock))) << c.what;
    EXPECT_EQ(info->Author, "Ä") << c.what;
    EXPECT_EQ(info->Title, "T") << c.what;
    EXPECT_EQ(info->Description, "") << c.what;
    EXPECT_EQ(info->Copyright, "(c)") << c.what;
    EXPECT_EQ(BlockHex(*info), c.blockAfter) << c.what;
    // A loaded block is rewound to position 0, so whoever reads it starts at its first byte.
    if (info->GetDataBlock()) {
      EXPECT_EQ(info->GetDataBlock()->GetPosition(), 0) << c.what;
    }
  }
}

TEST(SlideShowInfoPropertiesTest, CopiesAndResetsTakeTheSourcesBlockOrNone) {
  const TOwnedInfo source = NewInfo();
  SetTexts(*source);
  source->SetDataBlock(Block("0102"));

  const TOwnedProperties copy = source->Clone();
  auto* clone = dynamic_cast<TSlideShowInfoProperties*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(SavedHex(*clone), SavedHex(*source));
  // The clone saves the same bytes but holds a different block object.
  EXPECT_NE(clone->GetDataBlock(), source->GetDataBlock()) << "a block of its own";

  const TOwnedInfo target = NewInfo();
  target->SetDataBlock(Block("FF"));
  // Assign also copies the absence of a block, so the target drops its FF block.
  target->Assign(NewInfo().get());
  EXPECT_EQ(BlockHex(*target), "none") << "assigned from a set without block";

  source->ResetToDefaults();
  EXPECT_EQ(BlockHex(*source), "none");
  EXPECT_EQ(source->Author, "");
}

TEST(SlideShowInfoPropertiesTest, DamagedStoredFormsAnswerFalseAndChangeNothing) {
  const std::string full = kTextsHex + H("07000000 010203");
  std::vector<std::string> cases = {
      // a string longer than the stream
      H("FFFFFF7F EFBBBF"),
      // the data block's sub-chunk claims more than the stream holds
      kTextsHex + H("FFFFFF7F 0102"),
      // a sub-chunk too short for its own length word
      kTextsHex + H("02000000"),
  };
  // Each step of 2 hex digits is one byte. This adds every prefix of a full stored form, from the
  // empty one up to one byte short, and each must fail.
  for (std::size_t n = 0; n < full.size(); n += 2) cases.push_back(full.substr(0, n));

  const TOwnedInfo info = NewInfo();
  info->Title = "kept";
  info->SetDataBlock(Block("AA"));
  // Comparing the saved bytes before and after each failed load shows the texts and block stay as
  // they were.
  const std::string before = SavedHex(*info);
  for (const std::string& hex : cases) {
    EXPECT_FALSE(LoadHex(*info, hex)) << hex;
    EXPECT_EQ(SavedHex(*info), before) << hex;
  }
}

TEST(SlideShowInfoPropertiesTest, EditorFrameIsNamed) {
  EXPECT_EQ(NewInfo()->GetEditorFrameClassNames(), "TSlideShowPropertiesSlideShowInfoFrame");
}

}  // namespace
}  // namespace ost
