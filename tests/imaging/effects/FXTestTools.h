// Helpers of the effect tests: one-colour pictures, applying a tree the way pictures are drawn, and
// an effect's stored settings as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BitmapFXTestEffects.h"
#include "imaging/effects/BitmapFXTools.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "persistence/ZirpTestTools.h"

namespace ost::test {

// A fixture with an empty effect tree.
class TEffectTreeTest : public TEffectsTest {
 protected:
  void SetUp() override {
    TEffectsTest::SetUp();
    tree_ = NewTree();
  }
  void TearDown() override {
    tree_ = nullptr;
    TEffectsTest::TearDown();
  }
  Ref<TBitmapFXTree> tree_;
};

// A fixture whose tree holds one effect of class T, its lengths in pixels.
template <class T>
class TOneEffectTest : public TEffectTreeTest {
 protected:
  void SetUp() override {
    TEffectTreeTest::SetUp();
    effect_ = AddEffect<T>(tree_->GetItems());
    effect_->Settings()->Unit = 4;
  }
  T* effect_ = nullptr;
};

inline Ref<IBitmap32> Picture(int width, int height, TColor32 colour) {
  Ref<IBitmap32> picture = NewBitmap32();
  picture->SetSize(width, height);
  picture->Clear(colour);
  return picture;
}

inline void ApplyTree(const Ref<TBitmapFXTree>& tree, Ref<IBitmap32>& bitmap, TFloatMatrix& matrix,
                      std::uint8_t quality = 1, float resolution = 72) {
  ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), bitmap, matrix, false, resolution,
                    quality);
}

// The effect's stored form (its sub-chunk with the property's data).
inline std::vector<std::uint8_t> SavedBytes(TBitmapFX& effect) {
  TMemoryStream memory;
  TZirpStreamWinTypes stream(&memory, zmNoHeader);
  if (!effect.SaveToZirpStream(stream)) return {};
  const auto* data = static_cast<const std::uint8_t*>(memory.GetMemory());
  return {data, data + memory.GetSize()};
}

inline bool LoadBytes(TBitmapFX& effect, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream memory;
  if (!bytes.empty()) memory.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  memory.SetPosition(0);
  TZirpStreamWinTypes stream(&memory, zmNoHeader);
  return effect.LoadFromZirpStream(stream);
}

// Every pixel of Bitmap, row by row.
inline std::vector<TColor32> PixelsOf(const Ref<IBitmap32>& bitmap) {
  const TColor32* bits = bitmap->GetBits();
  return {bits, bits + static_cast<std::size_t>(bitmap->GetWidth()) * bitmap->GetHeight()};
}

}  // namespace ost::test
