/*
 * Checks the building of open-dialog filter strings, made of description and mask pairs separated
 * by bars. BuildFileFilter merges entries whose descriptions share the text before the parenthesis
 * and sorts them. It can put an entry for all supported masks first and an entry for all files
 * last. When combining is asked for, masks with a common start are folded into one wildcard, as
 * MergeFilterMasks shows on its own.
 */
#include "framework/FileFilterTools.h"

#include <gtest/gtest.h>

namespace ost {
namespace {

TEST(FileFilterToolsTest, BuildFileFilter) {
  struct Case {
    const char* filter;
    const char* allCaption;
    const char* allFilesCaption;
    bool combine;
    const char* expected;
    const char* why;
  } cases[] = {
      {"JPEG (*.jpg)|*.jpg|JPEG (*.jpe)|*.jpe|", "", "", false, "JPEG (*.jpe;*.jpg)|*.jpe;*.jpg|",
       "equal description prefixes merge, in sorted order"},
      {"Bitmap|*.bmp|Icon|*.ico|", "", "", false, "(*.bmp;*.ico)|*.bmp;*.ico|",
       "descriptions without a parenthesis share the empty prefix"},
      {"PNG (*.png)|*.png|png-Bild (*.png)|*.PNG|", "", "", false, "png-Bild (*.png)|*.PNG|",
       "equal masks: only the last in sorted order stays"},
      {"b (*.b)|*.b|a (*.a)|*.a", "", "", false, "a (*.a)|*.a|b (*.b)|*.b|",
       "sorted; the unterminated last entry gets its bar"},
      {"A (*.a)|*.a|", "", "Alle Dateien", false, "A (*.a)|*.a|Alle Dateien (*.*)|*.*", "all-files entry last"},
      {"B (*.b)|*.b;*.a|A (*.a)|*.A|", "Alle Bilder", "", false,
       "Alle Bilder (*.A, *.b)|*.A;*.b|A (*.a)|*.A|B (*.b)|*.b;*.a|",
       "all-supported entry: masks sorted, the first of equal ones kept"},
      {"J (*.jpg)|*.jpg;*.jpeg;*.jpe|P (*.png)|*.png|T (*.tif)|*.tif|G (*.gif)|*.gif|", "Alle", "", false,
       "Alle (*.gif, *.jpe, *.jpeg, *.jpg usw.)|*.gif;*.jpe;*.jpeg;*.jpg;*.png;*.tif|"
       "G (*.gif)|*.gif|J (*.jpg)|*.jpg;*.jpeg;*.jpe|P (*.png)|*.png|T (*.tif)|*.tif|",
       "more than four masks: four shown and usw."},
      {"J (*.jpg)|*.jpg;*.jpeg;*.jpe|P (*.png)|*.png|", "Alle", "", true,
       "Alle (*.jp*, *.png)|*.jp*;*.png|J (*.jpg)|*.jpg;*.jpeg;*.jpe|P (*.png)|*.png|", "masks combined"},
      {"Text\r\n (*.txt)|*.txt|", "", "", false, "Text (*.txt)|*.txt|", "line breaks removed"},
      {"", "", "", false, "", "empty filter"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildFileFilter(c.filter, c.allCaption, c.allFilesCaption, c.combine), c.expected) << c.why;
}

TEST(FileFilterToolsTest, FirstEntryExtensionsAndMergedMasks) {
  // With an empty caption no all-supported entry is built, and the first entry after sorting comes
  // back instead.
  EXPECT_EQ(BuildAllFilesFilterEntry("B (*.b)|*.b|A (*.a)|*.a|", "Alle", false), "Alle (*.a, *.b)|*.a;*.b|");
  EXPECT_EQ(BuildAllFilesFilterEntry("B (*.b)|*.b|A (*.a)|*.a|", "", false), "A (*.a)|*.a|");
  // Extensions are upper-cased, sorted and listed once. Masks without a real extension give none,
  // and *.tar.gz gives only GZ.
  EXPECT_EQ(GetFilterExtensions("J|*.jpg;*.JPEG;*.jpg|N|noext;*.|T|*.tar.gz|"),
            (std::vector<std::string>{"GZ", "JPEG", "JPG"}));

  struct Case {
    std::vector<std::string> masks, expected;
    const char* why;
  } cases[] = {
      {{"*.jpe", "*.jpeg", "*.jpg", "*.png"}, {"*.jp*", "*.png"}, "a group of three and a single"},
      {{"*.bmp"}, {"*.bmp"}, "alone it stays"},
      {{"*.TIF", "*.tiff"}, {"*.TI*"}, "case does not matter"},
      {{}, {}, "empty"},
  };
  // Taken by non-const reference because MergeFilterMasks rewrites the vector in place.
  for (Case& c : cases) {
    MergeFilterMasks(c.masks);
    EXPECT_EQ(c.masks, c.expected) << c.why;
  }
}

}  // namespace
}  // namespace ost
