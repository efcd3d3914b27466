// What the tests of the geometric effects share: small pictures with a distinct colour per pixel,
// the services of effects that load files, colour distances, and every cut of stored settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../PictureAccessTestTools.h"
#include "FXTestTools.h"
#include "framework/DirManagerImp.h"
#include "imaging/Bitmap32CacheImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/effects/BitmapFXImp.h"
#include "imaging/effects/BitmapFXTools.h"
#include "persistence/FileAccessTools.h"
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "persistence/ZirpTestTools.h"

namespace ost::test {

// The folder of the test pictures (frames in "Frames/", overlay pictures in "Images/").
inline const std::string kEffectsDataDir = std::string(OST_TEST_DATA_DIR) + "/imaging/effects";

// What effects that load files need, from the started set: the test pictures' folder as the user's
// effect folder in the set's folder manager; answers the set's file-access service (to be held by
// the test).
inline Ref<IInterface> RegisterEffectFileServices() {
  GetService<IDirManager>()->SetDir(kUserBitmapFXDir, kEffectsDataDir, HInstance());
  return GetService<IFileAccess>().As<IInterface>();
}

// The colour of pixel (X, Y) of the test pictures: opaque, one value per position.
inline TColor32 PixelAt(int x, int y) {
  return 0xFF000000u | static_cast<TColor32>(y) << 8 | static_cast<TColor32>(x);
}

inline Ref<IBitmap32> PositionPicture(int width, int height) {
  Ref<IBitmap32> picture = NewBitmap32();
  picture->SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture->SetPixelT(x, y, PixelAt(x, y));
  return picture;
}

// The channel-wise distance of two colours.
inline int ColourDistance(TColor32 a, TColor32 b) {
  int d = 0;
  for (int shift = 0; shift < 32; shift += 8)
    d += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
  return d;
}

// A new effect from the identified creator the registration keeps for Guid; nullptr when none.
inline Ref<ITreeItem> MadeFromGUID(const TGUID& guid) {
  const Ref<IInterface> kind = FindPluginByIdent(guid, GetPluginFactory()->GetSingletonList(IInterfaceIdent::IID));
  return kind ? kind.As<ICreator>()->CreateInstance().As<ITreeItem>() : nullptr;
}

// Every shorter cut of Bytes must fail to load into Effect.
inline void ExpectEveryCutFails(TBitmapFX& effect, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(LoadBytes(effect, cut)) << size << " of " << bytes.size() << " bytes";
  }
}

}  // namespace ost::test
