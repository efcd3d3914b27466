/*
 * Tests conversions between millimetres, centimetres, decimetres, inches and pixels, where pixels
 * need a DPI, and the rounding of pixel counts to the even neighbour. It also tests that
 * GetDisplayText and GetObjectDisplayText take ICaption before IWideText and give "" for null or
 * objects that answer neither.
 */
#include <gtest/gtest.h>

#include "framework/DisplayText.h"
#include "framework/InterfaceImp.h"
#include "framework/MeasurementUnits.h"

namespace ost {
namespace {

TEST(MeasurementUnitsTest, Conversions) {
  const struct {
    double got, want;
    const char* what;
  } cases[] = {
      {ConvertUnits(muMillimeters, muCentimeters, 25.4), 2.54, "mm -> cm"},
      {ConvertUnits(muCentimeters, muInches, 2.54), 1, "cm -> in"},
      {ConvertUnits(muDecimeters, muMillimeters, 1), 100, "tenths of a metre -> mm"},
      {ConvertUnits(9, muInches, 5), 5, "unknown codes count as inches"},
      {UnitToPixels(muInches, 96, 1), 96, "1 in at 96 dpi"},
      {PixelsToUnit(muMillimeters, 96, 96), 25.4, "96 px at 96 dpi in mm"},
      {PixelsToUnitViaInches(muMillimeters, 96, 96), 25.4, "the same quantity via inches"},
      {ConvertUnitsDPI(muPixels, muPixels, 300, 17), 17, "same units unchanged"},
      {ConvertUnitsDPI(muPixels, muInches, 300, 600), 2, "pixels -> inches"},
      {ConvertUnitsDPI(muCentimeters, muPixels, 254, 1), 100, "cm -> pixels"},
      {ConvertUnitsDPI(muInches, muCentimeters, 300, 1), 2.54, "no pixels: plain conversion"},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-9) << c.what;
}

TEST(MeasurementUnitsTest, RoundedPixelsGoToTheEvenNeighbour) {
  // 2.5 rounds down to 2 and 3.5 up to 4: halves go to the even neighbour.
  EXPECT_EQ(UnitToPixelsRounded(muInches, 1, 2.5), 2);
  EXPECT_EQ(UnitToPixelsRounded(muInches, 1, 3.5), 4);
  // 2.5/96 in at 96 dpi is again 2.5 px, within floating-point error, and must round to 2 as well.
  EXPECT_EQ(UnitToPixelsRounded(muInches, 96, 1.0 / 96 * 2.5), 2);
}

// Answers both interfaces, so the caption "Titel" must win over the text.
class TCaptioned : public Implements<TInterfaceImp, IWideText, ICaption> {
 public:
  std::string GetCaption() override { return "Titel"; }
  std::string GetText() override { return "Text"; }
};
class TWideOnly : public Implements<TInterfaceImp, IWideText> {
 public:
  std::string GetText() override { return "Breit"; }
};
class TNoText : public TInterfaceImp {};

TEST(DisplayTextTest, FirstAnsweredInterfaceWins) {
  EXPECT_EQ(GetDisplayText(nullptr), "");
  EXPECT_EQ(GetDisplayText(QueryAs<IInterface>(New<TCaptioned>())), "Titel");
  EXPECT_EQ(GetDisplayText(QueryAs<IInterface>(New<TWideOnly>())), "Breit");
  EXPECT_EQ(GetDisplayText(QueryAs<IInterface>(New<TNoText>())), "");
  auto* obj = New<TWideOnly>();
  // The object is reached through a raw pointer, so this reference keeps it alive while
  // GetObjectDisplayText uses it.
  Ref<IInterface> hold = QueryAs<IInterface>(obj);
  EXPECT_EQ(GetObjectDisplayText(obj), "Breit");
  EXPECT_EQ(GetObjectDisplayText(nullptr), "");
}

}  // namespace
}  // namespace ost
