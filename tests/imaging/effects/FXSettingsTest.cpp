// The stored settings, registration and identity of the collage, shadow, transformation,
// transparency, colour fill, colorize and border effects.
#include <gtest/gtest.h>

#include <functional>

#include "FXTestTools.h"
#include "imaging/effects/FXBorder.h"
#include "imaging/effects/FXCollage.h"
#include "imaging/effects/FXColor.h"
#include "imaging/effects/FXMask.h"
#include "imaging/effects/FXShadow.h"
#include "imaging/effects/FXTransformation.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

// One row per effect kind, shared by every test below. EachEffectIsMadeFromItsGUIDInTheTableOrder
// compares the row order with the registration table, so the order matters.
struct TEffectKind {
  TClass cls;
  const char* caption;
  TGUID guid;
  TGUID dependency;
  // Sets every own field to a value other than its default.
  std::function<void(TBitmapFXProperty&)> change;
};

// Adapts a setter for one concrete property type to the base property through a static_cast. The
// cast holds only if the effect's Property() really is a P.
template <class P>
std::function<void(TBitmapFXProperty&)> Changing(void (*fn)(P&)) {
  return [fn](TBitmapFXProperty& p) { fn(static_cast<P&>(p)); };
}

const std::vector<TEffectKind>& Kinds() {
  // Built once on the first call and kept for the rest of the run, so every test sees the same
  // rows in the same order.
  static const std::vector<TEffectKind> kinds = {
      {TFXTransparency::StaticClass(), "Transparenz", kFXTransparencyGUID,
       TGUID{"{1400F37D-81B2-4168-A9DD-8950A35ADB1A}"},
       Changing<TFXTransparencyProperty>([](TFXTransparencyProperty& p) { p.Opacity = 77; })},
      {TFXTransformation::StaticClass(), "Transformation", kFXTransformationGUID,
       TGUID{"{9F2E5054-37FB-4B14-9E59-FBEF7DEA7676}"},
       Changing<TFXTransformationProperty>([](TFXTransformationProperty& p) {
         // The values follow the record's stored order: Mode 3, padding, MoveX and MoveY, rotation
         // angle and range, rotation centre, ScaleX and ScaleY, SizeX and SizeY, SizeRelative,
         // ScaleBySize, padding, then SkewX and SkewY.
         p.Data = {3, {}, 1, 2, 3, 4, 0.25f, 0.75f, 2, 3, 6, 7, 1, 1, {}, 0.5f, -0.5f};
       })},
      {TFXShadow::StaticClass(), "Schatten", kFXShadowGUID, TGUID{"{F1801727-18E5-41F7-9005-2A9E16EC604B}"},
       Changing<TFXShadowProperty>([](TFXShadowProperty& p) {
         p.Angle = 135;
         p.Distance = 0.5f;
         p.Blur = 0.25f;
         p.Opacity = 99;
       })},
      {TFXCollage::StaticClass(), "Vervielfachen", kFXCollageGUID, TGUID{"{F88602EA-9438-4477-953B-66B4685ACCA9}"},
       Changing<TFXCollageProperty>([](TFXCollageProperty& p) { p.IncludeSource = true; })},
      {TFXColorFill::StaticClass(), "Farbfüllung", kFXColorFillGUID, TGUID{"{79AB0875-E143-4572-A965-920C8B4E381B}"},
       Changing<TFXColorFillProperty>([](TFXColorFillProperty& p) {
         p.Color = 0x80123456;
         p.KeepAlpha = false;
       })},
      {TFXColorize::StaticClass(), "Einfärben", kFXColorizeGUID, TGUID{"{5180BEB1-995E-48FF-95CB-735D31AD1E11}"},
       Changing<TFXColorizeProperty>([](TFXColorizeProperty& p) {
         p.Absolute = true;
         p.Hue = -40;
         p.Saturation = 200;
       })},
      {TFXBorder::StaticClass(), "Rand", kFXBorderGUID, TGUID{"{34465D46-D6ED-4FAD-8D89-D995682E3365}"},
       Changing<TFXBorderProperty>([](TFXBorderProperty& p) {
         p.SeparateSides = true;
         p.Width = 0.5f;
         // SideWidths hold doubles, as the stored bytes show, so the literals carry no float
         // suffix. The comma operator chains the four assignments.
         p.SideWidths[0] = 0.1, p.SideWidths[1] = 0.2, p.SideWidths[2] = 0.3, p.SideWidths[3] = 0.4;
         p.Color1 = 0xFF00FF00;
         p.Color2 = 0x7F0000FF;
         p.Style = 3;
         p.GradientDirection = 2;
         p.PatternCount = 6;
       })},
  };
  return kinds;
}

class FXSettingsTest : public test::TEffectTreeTest {
 protected:
  TBitmapFX* NewEffect(TClass cls) {
    // A creator for the class makes the instance, and the item joins the fixture's tree before its
    // TBitmapFX is returned.
    const Ref<ITreeItem> item = Ref<ICreator>(Make<TBitmapFXCreator>(cls))->CreateInstance().As<ITreeItem>();
    tree_->GetItems()->Add(item);
    return dynamic_cast<TBitmapFX*>(item->GetSelf());
  }
};

TEST_F(FXSettingsTest, ChangedSettingsSurviveTheStoredForm) {
  for (const TEffectKind& k : Kinds()) {
    TBitmapFX* original = NewEffect(k.cls);
    // The default bytes are kept to prove that the setter changed something that is stored.
    const std::vector<std::uint8_t> defaults = test::SavedBytes(*original);
    k.change(*original->Property());
    // Enabled is stored in the property header, so it is checked for every kind.
    original->Property()->Enabled = false;
    const std::vector<std::uint8_t> changed = test::SavedBytes(*original);
    ASSERT_FALSE(changed.empty()) << k.caption;
    EXPECT_NE(changed, defaults) << k.caption;
    TBitmapFX* read = NewEffect(k.cls);
    // Loading goes into a second, fresh effect, so no value can come from the original's memory.
    ASSERT_TRUE(test::LoadBytes(*read, changed)) << k.caption;
    // Every changed field was read: the copy stores what the original stores.
    EXPECT_EQ(test::SavedBytes(*read), changed) << k.caption;
    EXPECT_FALSE(read->GetEnabled()) << k.caption;
  }
}

TEST_F(FXSettingsTest, EveryEffectLeavesAnEmptyPictureAlone) {
  // With its defaults and with changed settings (a colour fill keeping alpha and one that does not).
  for (const TEffectKind& k : Kinds()) {
    for (bool changed : {false, true}) {
      // Clearing leaves only the effect made next in the tree, so each pass tests one effect
      // alone.
      tree_->Clear();
      TBitmapFX* effect = NewEffect(k.cls);
      if (changed) k.change(*effect->Property());
      Ref<IBitmap32> bitmap = NewBitmap32();
      TFloatMatrix matrix = IdentityMatrix;
      // A start matrix other than the identity makes any change to the translation visible below.
      TranslateMatrix(matrix, 7, 3);
      const TFloatMatrix before = matrix;
      test::ApplyTree(tree_, bitmap, matrix);
      EXPECT_TRUE(bitmap->Empty()) << k.caption << (changed ? ", changed" : "");
      EXPECT_EQ(matrix, before) << k.caption << (changed ? ", changed" : "");
    }
  }
}

// Only the default bytes are cut. Every length from 0 up to one byte short must be refused, each
// by a fresh effect.
TEST_F(FXSettingsTest, EveryTruncationOfTheStoredFormGivesFalse) {
  for (const TEffectKind& k : Kinds()) {
    TBitmapFX* effect = NewEffect(k.cls);
    const std::vector<std::uint8_t> good = test::SavedBytes(*effect);
    for (std::size_t size = 0; size < good.size(); ++size) {
      const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
      EXPECT_FALSE(test::LoadBytes(*NewEffect(k.cls), cut)) << k.caption << ", " << size << " bytes";
    }
  }
}

TEST_F(FXSettingsTest, TransformationAndBorderHaveTheirStoredBytes) {
  TBitmapFX* move = NewEffect(TFXTransformation::StaticClass());
  auto& data = static_cast<TFXTransformationProperty*>(move->Property())->Data;
  data.Mode = 0;
  data.MoveX = 2;
  data.ScaleBySize = 1;
  data.SkewY = -1;
  // 4 + 8 + 6 + 60 = 78. Mode takes one byte followed by three bytes of padding.
  EXPECT_EQ(Hex(test::SavedBytes(*move).data(), test::SavedBytes(*move).size()),
            H("4E000000"             // the effect's sub-chunk (78)
              "08000000 00000000"    // property header: version 0
              "06000000 00 01"       // unit centimetres, enabled
              "3C000000"             // the record's sub-chunk (60): 56 bytes
              "00 000000"            // Mode 0, padding
              "00000040 00000000"    // MoveX 2.0, MoveY 0
              "00000000 00000000"    // RotateAngle, RotateRandom
              "0000003F 0000003F"    // RotateCenterX, RotateCenterY 0.5
              "0000803F 0000803F"    // ScaleX, ScaleY 1.0
              "0000A040 0000A040"    // SizeX, SizeY 5.0
              "00 01 0000"           // SizeRelative, ScaleBySize 1, padding
              "00000000 000080BF")); // SkewX 0, SkewY -1.0

  TBitmapFX* border = NewEffect(TFXBorder::StaticClass());
  // 4 + 8 + 6 + 55 = 73, where the border's sub-chunk is 4 + 1 + 4 + 32 + 4 + 4 + 2 + 4 bytes.
  EXPECT_EQ(Hex(test::SavedBytes(*border).data(), test::SavedBytes(*border).size()),
            H("49000000"                            // the effect's sub-chunk (73)
              "08000000 00000000"                   // property header: version 0
              "06000000 00 01"                      // unit centimetres, enabled
              "37000000"                            // the border's sub-chunk (55)
              "00"                                  // SeparateSides
              "0AD7A33C"                            // Width 0.02 (Single)
              "7B14AE47E17A943F 7B14AE47E17A943F"   // SideWidths 0.02 (Doubles) ...
              "7B14AE47E17A943F 7B14AE47E17A943F"
              "0000FFFF"                            // Color1 $FFFF0000
              "000000FF"                            // Color2 $FF000000
              "00 01"                               // Style solid, GradientDirection top to bottom
              "02000000"));                         // PatternCount
}

TEST_F(FXSettingsTest, TransformationPaddingIsKeptAsRead) {
  TBitmapFX* effect = NewEffect(TFXTransformation::StaticClass());
  std::vector<std::uint8_t> bytes = test::SavedBytes(*effect);
  // The record begins after the 4 + 8 + 6 + 4 bytes of sub-chunks and header; pad its padding.
  for (std::size_t at : {23u, 24u, 25u, 68u, 69u}) bytes[at] = 0xAB;
  TBitmapFX* read = NewEffect(TFXTransformation::StaticClass());
  ASSERT_TRUE(test::LoadBytes(*read, bytes));
  // Saving again must give back the altered bytes, so the padding read is stored rather than
  // zeroed.
  EXPECT_EQ(test::SavedBytes(*read), bytes);
}

TEST_F(FXSettingsTest, EachEffectIsMadeFromItsGUIDInTheTableOrder) {
  RegisterBitmapFX();
  const std::span<const TClass> table = BitmapFXClasses();
  // One entry beyond the kinds is needed for the mask checked at the end.
  ASSERT_GE(table.size(), Kinds().size() + 1);
  // FindPluginByIdent searches this singleton list of IInterfaceIdent entries for each GUID.
  const Ref<IInterfaceList> idents = GetPluginFactory()->GetSingletonList(IInterfaceIdent::IID);
  for (std::size_t i = 0; i < Kinds().size(); ++i) {
    const TEffectKind& k = Kinds()[i];
    EXPECT_EQ(table[i], k.cls) << k.caption << " at position " << i + 1;
    const Ref<IInterface> kind = FindPluginByIdent(k.guid, idents);
    ASSERT_TRUE(kind) << k.caption;
    const Ref<ITreeItem> made = kind.As<ICreator>()->CreateInstance().As<ITreeItem>();
    ASSERT_TRUE(made) << k.caption;
    auto* effect = dynamic_cast<TBitmapFX*>(made->GetSelf());
    ASSERT_NE(effect, nullptr) << k.caption;
    EXPECT_EQ(effect->ClassType(), k.cls) << k.caption;
    EXPECT_EQ(effect->GetCaption(), k.caption);
    EXPECT_EQ(effect->GetEffectGUID(), k.guid) << k.caption;
    // Any index from 0 up passes: the dependency only has to be listed.
    EXPECT_GE(effect->Property()->GetDependencies()->IndexOf(k.dependency), 0) << k.caption;
  }
  EXPECT_EQ(table[Kinds().size()], TFXMask::StaticClass()) << "the mask follows at 8";
  // Only the collage lays its children out on copies.
  for (const TEffectKind& k : Kinds()) {
    const Ref<IInterface> made = Ref<ICreator>(Make<TBitmapFXCreator>(k.cls))->CreateInstance();
    // The collage's instance must answer to IBitmapFXCollage, and every other kind must give null.
    EXPECT_EQ(static_cast<bool>(made.As<IBitmapFXCollage>()), k.cls == TFXCollage::StaticClass()) << k.caption;
  }
}

}  // namespace
}  // namespace ost
