// Helpers of the tests of the pixel effects: small pictures from pixel lists, an effect's stored
// form as bytes and back, and the creation of an effect from its GUID through the registration.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BitmapFXTestEffects.h"
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "persistence/ZirpTestTools.h"

namespace ost::test {

inline Ref<IBitmap32> MakePicture(int width, int height, const std::vector<TColor32>& pixels,
                                  TDrawMode drawMode = dmOpaque) {
  Ref<IBitmap32> picture = NewBitmap32();
  picture->SetSize(width, height);
  for (int i = 0; i < width * height; ++i) picture->GetBits()[i] = pixels[static_cast<std::size_t>(i)];
  picture->SetDrawMode(drawMode);
  return picture;
}

inline std::vector<TColor32> PixelsOf(const Ref<IBitmap32>& picture) {
  const TColor32* bits = picture->GetBits();
  return {bits, bits + static_cast<std::ptrdiff_t>(picture->GetWidth()) * picture->GetHeight()};
}

// A 256 x 1 picture holding every byte value in each channel: red i, green 255 - i, blue 7 i mod 256,
// alpha i.
inline std::vector<TColor32> EveryValue() {
  std::vector<TColor32> pixels(256);
  for (TColor32 i = 0; i < 256; ++i) pixels[i] = (i << 24) | (i << 16) | ((255 - i) << 8) | ((7 * i) & 0xFF);
  return pixels;
}

// The effect's stored form (its sub-chunk as a tree stores it).
inline std::vector<std::uint8_t> SavedBytes(TBitmapFX& effect) {
  TMemoryStream memory;
  TZirpStreamWinTypes stream(&memory, zmNoHeader);
  EXPECT_TRUE(effect.SaveToZirpStream(stream));
  const auto* data = static_cast<const std::uint8_t*>(memory.GetMemory());
  return {data, data + memory.GetSize()};
}

inline bool LoadBytes(TBitmapFX& effect, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream memory;
  memory.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  memory.SetPosition(0);
  TZirpStreamWinTypes stream(&memory, zmNoHeader);
  return effect.LoadFromZirpStream(stream);
}

// Every stored form cut short of its end fails to load into Effect.
inline void ExpectEveryTruncationFails(const std::vector<std::uint8_t>& good, TBitmapFX& effect) {
  for (std::size_t size = 0; size < good.size(); ++size) {
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(LoadBytes(effect, cut)) << size << " of " << good.size() << " bytes";
  }
}

// The effect the registration makes for GUID, as T; nullptr when it makes none or another class.
template <class T>
T* CreateRegistered(const TGUID& guid, Ref<ITreeItem>& holder) {
  RegisterBitmapFX();
  const Ref<IInterface> kind = FindPluginByIdent(guid, GetPluginFactory()->GetSingletonList(IInterfaceIdent::IID));
  if (!kind) return nullptr;
  holder = kind.As<ICreator>()->CreateInstance().As<ITreeItem>();
  return holder ? dynamic_cast<T*>(holder->GetSelf()) : nullptr;
}

}  // namespace ost::test
