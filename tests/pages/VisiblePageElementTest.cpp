/*
 * Tests visible page elements through the test element TFillElement: their default bounds and
 * options, the stored form of their settings as a sub-chunk of four doubles followed by three
 * option bytes, reading older data without the options and cut-off data, cloning with the ID kept,
 * and rendering into interface bitmaps and into TBitmap32 objects. BoundsChunk builds stored
 * settings by hand, and PutDouble writes each double's bit pattern low byte first.
 */
#include "pages/VisiblePageElement.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/Bitmap32Tools.h"
#include "pages/ElementTestTools.h"
#include "pages/PagesTestTools.h"

namespace ost {
namespace {

using test::Bytes;

class VisiblePageElementTest : public test::TPagesServicesTest {};

void PutDouble(Bytes& b, double v) {
  std::uint64_t bits;
  // memcpy takes the double's bit pattern without any numeric conversion.
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// With withOptions false this gives the older layout of four doubles only.
Bytes BoundsChunk(const TDoubleRect& r, bool withOptions, std::uint8_t locked = 0, std::uint8_t moveable = 1,
                  std::uint8_t sizeable = 1) {
  Bytes content;
  for (double v : {r.Left, r.Top, r.Right, r.Bottom}) PutDouble(content, v);
  if (withOptions) content.insert(content.end(), {locked, moveable, sizeable});
  return test::SubChunk(content);
}

TEST_F(VisiblePageElementTest, NewElementCoversATenthOfThePage) {
  TOwned<test::TFillElement> element(New<test::TFillElement>());
  EXPECT_EQ(element->GetBounds(), (TDoubleRect{0, 0, 0.1, 0.1}));
  EXPECT_FALSE(element->IsLocked());
  EXPECT_TRUE(element->IsMoveable());
  EXPECT_TRUE(element->IsSizeable());
  EXPECT_FALSE(element->HasPixelRect());
  // A new element has no pixel rect until one is set.
  element->SetPixelRect({1, 2, 3, 4});
  EXPECT_TRUE(element->HasPixelRect());
}

TEST_F(VisiblePageElementTest, SettingsAreStoredAsBoundsThenTheThreeOptions) {
  TOwned<test::TFillElement> element(New<test::TFillElement>());
  element->SetBounds({0.25, 0.5, 0.75, 1});
  element->VisibleSettings().Locked = true;
  element->VisibleSettings().Sizeable = false;
  // A sub-chunk of 39 bytes: its length word, Left, Top, Right, Bottom as doubles, Locked 1,
  // Moveable 1, Sizeable 0.
  const Bytes expected = {
      0x27, 0x00, 0x00, 0x00,                          // length 39
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x3F,  // 0.25
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,  // 0.5
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x3F,  // 0.75
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // 1.0
      0x01, 0x01, 0x00,                                // Locked, Moveable, Sizeable
  };
  const Bytes written = test::WrittenBytes([&](IZirpStream& z) {
    EXPECT_TRUE(element->Properties()->SaveToZirpStream(static_cast<TZirpStream&>(z)));
  });
  EXPECT_EQ(written, expected);

  TOwned<test::TFillElement> copy(New<test::TFillElement>());
  test::ReadBytes(written, [&](IZirpStream& z) {
    EXPECT_TRUE(copy->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  EXPECT_EQ(copy->GetBounds(), (TDoubleRect{0.25, 0.5, 0.75, 1}));
  EXPECT_TRUE(copy->IsLocked());
  EXPECT_TRUE(copy->IsMoveable());
  EXPECT_FALSE(copy->IsSizeable());
}

TEST_F(VisiblePageElementTest, OlderSettingsWithoutOptionsKeepTheDefaults) {
  TOwned<test::TFillElement> element(New<test::TFillElement>());
  const Bytes stored = BoundsChunk({0.1, 0.2, 0.3, 0.4}, false);
  const std::int64_t end = test::ReadBytes(stored, [&](IZirpStream& z) {
    EXPECT_TRUE(element->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
  // All bytes were consumed, so the reader does not ask for options that are not there.
  EXPECT_EQ(end, static_cast<std::int64_t>(stored.size()));
  EXPECT_EQ(element->GetBounds(), (TDoubleRect{0.1, 0.2, 0.3, 0.4}));
  EXPECT_FALSE(element->IsLocked());
  EXPECT_TRUE(element->IsMoveable());
  EXPECT_TRUE(element->IsSizeable());
}

TEST_F(VisiblePageElementTest, TruncatedSettingsFailWithoutRaising) {
  Bytes stored = BoundsChunk({0.1, 0.2, 0.3, 0.4}, true);
  // Keeps the length word and part of the doubles, so the header still claims more bytes than are
  // present.
  stored.resize(20);
  TOwned<test::TFillElement> element(New<test::TFillElement>());
  test::ReadBytes(stored, [&](IZirpStream& z) {
    // Load answers false instead of raising.
    EXPECT_FALSE(element->Properties()->LoadFromZirpStream(static_cast<TZirpStream&>(z)));
  });
}

TEST_F(VisiblePageElementTest, ElementRoundTripsThroughItsListWithItsID) {
  // Kept for the whole test; the clone has the same class, bounds and ID.
  test::TRegisteredFillElements registered;
  TOwned<test::TFillElement> element(New<test::TFillElement>());
  element->SetBounds({0.5, 0.5, 0.9, 0.7});
  TOwned<TPageElement> copy(element->Clone());
  ASSERT_TRUE(copy);
  auto* fill = dynamic_cast<test::TFillElement*>(copy.get());
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->GetBounds(), element->GetBounds());
  EXPECT_EQ(fill->ID(), element->ID());
}

TEST_F(VisiblePageElementTest, RenderToDrawsIntoCountedBitmapsOnly) {
  TOwned<test::TFillElement> element(New<test::TFillElement>());
  element->SetBounds({0.5, 0, 1, 0.5});
  Ref<IBitmap32> page = test::FilledBitmap(10, 10, 0xFFFFFFFF);
  EXPECT_TRUE(element->RenderTo(Ref<IInterface>(page), TRect{0, 0, 10, 10}));
  // Bounds from half to full width and over the top half map to pixels 5 to 10 across and 0 to 5
  // down: 5 x 5 = 25 pixels in the element's colour, and none outside.
  const test::TColorCount count = test::CountColor(page, {5, 0, 10, 5}, element->Color);
  EXPECT_EQ(count.Inside, 25);
  EXPECT_EQ(count.Outside, 0);
  // Anything that is not a bitmap is refused.
  TOwned<test::TFillElement> other(New<test::TFillElement>());
  // The element's own interface is not a bitmap and is refused, as is a null interface.
  EXPECT_FALSE(element->RenderTo(Ref<IInterface>(other->ObjectInterface()), TRect{0, 0, 10, 10}));
  EXPECT_FALSE(element->RenderTo(Ref<IInterface>(), TRect{0, 0, 10, 10}));
}

TEST_F(VisiblePageElementTest, RenderToABitmapObjectCopiesBackOnlyWhatWasDrawn) {
  TOwned<test::TFillElement> element(New<test::TFillElement>());
  element->SetBounds({0, 0, 0.5, 0.5});
  for (const bool result : {true, false}) {
    SCOPED_TRACE(result);
    element->Result = result;
    TBitmap32 target;
    target.SetSize(8, 4);
    target.Clear(0xFF00FF00);
    // RenderTo answers whatever Result is set to.
    EXPECT_EQ(element->RenderTo(target, TRect{0, 0, 8, 4}), result);
    EXPECT_EQ(target.Width(), 8);
    // Bounds {0, 0, 0.5, 0.5} on 8 x 4 cover pixel (0, 0); when the render fails, not even that
    // pixel changes.
    EXPECT_EQ(target.GetPixel(0, 0), result ? element->Color : 0xFF00FF00);
    // Pixel (7, 3) lies outside the bounds and keeps its colour either way.
    EXPECT_EQ(target.GetPixel(7, 3), 0xFF00FF00u);
  }
}

}  // namespace
}  // namespace ost
