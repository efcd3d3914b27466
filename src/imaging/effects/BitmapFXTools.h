// Applying effect trees to pictures, baking the pending transformation into the pixels, and the three
// effect resource folders ("APP_BITMAPFX", "USER_BITMAPFX", "GLOBAL_BITMAPFX" of the named-folder
// service) in which effects find their mask, frame and image files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/effects/BitmapFXInt.h"

namespace ost {

inline constexpr const char* kAppBitmapFXDir = "APP_BITMAPFX";
inline constexpr const char* kUserBitmapFXDir = "USER_BITMAPFX";
inline constexpr const char* kGlobalBitmapFXDir = "GLOBAL_BITMAPFX";
// The kind folders below each effect folder.
inline constexpr const char* kMasksFolder = "Masks/";
inline constexpr const char* kEffectsFolder = "Effects/";
inline constexpr const char* kImagesFolder = "Images/";
inline constexpr const char* kFramesFolder = "Frames/";

// The three effect folders, each with a trailing delimiter or empty.
struct TBitmapFXFolders {
  std::string App, User, Global;
};
// The folders the named-folder service holds for the program; empty ones when no service is
// registered.
TBitmapFXFolders GetBitmapFXFolders();

// Where a file lies relative to the effect folders.
struct TBitmapFXResourceInfoV1 {
  std::int32_t Size = 0;  // set by the caller; at least 12
  // 0 other, 1 "Masks/", 2 "Effects/", 3 "Images/", 4 "Frames/" (the first folder below the root).
  std::uint8_t Kind = 0;
  // 0 inside one of the effect folders, 3 outside them.
  std::uint8_t Root = 3;
  // The folder path below the root, with a trailing delimiter.
  std::string SubPath;
};
inline constexpr std::int32_t kBitmapFXResourceInfoV1Size = 12;

// False when Info.Size is below 12 or the file does not exist; else True with Info filled. A folder
// counts as inside a root only when it is the root or lies below it (a root "/fx" does not hold
// "/fx2/a.png").
bool ParseBitmapFXResourceInfo(const std::string& fileName, TBitmapFXResourceInfoV1& info,
                               const TBitmapFXFolders& folders);
bool ParseBitmapFXResourceInfo(const std::string& fileName, TBitmapFXResourceInfoV1& info);

// The name under which SaveToFileRelative stores a file that lies in an effect folder: the bare name
// when the file lies in the root or directly in a kind folder (where effects look), else its path
// relative to the root, so that the effect search finds it again in the nested folder.
std::string EffectFolderRelativeName(const std::string& fileName, const TBitmapFXResourceInfoV1& info);

// Looks for FileName in DocumentFolder (when not empty), the three effect folders, then each of them
// followed by KindFolder (when not empty).
bool FindEffectFileIn(const std::string& fileName, const std::string& kindFolder, const std::string& documentFolder,
                      const TBitmapFXFolders& folders, std::string& found);

struct TBitmapFXParams {
  float Resolution = 72.0f;
  std::uint8_t Quality = 1;
};

// What an effect tree may make on the way, in pixels of any one bitmap: kEffectBudgetFactor times
// the larger of the output it is drawn into and the picture it starts from, at least
// kMinEffectBudget. A frame, a shadow or a moderate enlargement stays well inside; a tree whose
// settings blow a small picture up to hundreds of megabytes does not.
inline constexpr std::int64_t kEffectBudgetFactor = 4;
inline constexpr std::int64_t kMinEffectBudget = std::int64_t{1} << 20;
std::int64_t EffectTreeBudget(std::int64_t outputPixels, std::int64_t inputPixels);

// Every root effect in list order, then, when Bake, the matrix baked into the pixels. A tree without
// ITree (nil) changes nothing. An exception of an effect reaches the caller. OutputPixels is the size
// of what the result is drawn into (0: the size of Bitmap); every bitmap the tree sizes on this
// thread is held to EffectTreeBudget, and one beyond it raises EBitmapBudgetExceeded with Bitmap
// left in an undefined state.
void ApplyBitmapFXTree(const Ref<IInterface>& tree, Ref<IBitmap32>& bitmap, TFloatMatrix& matrix, bool bake,
                       float resolution, std::uint8_t quality, std::int64_t outputPixels = 0);
// One effect and its subtree; a disabled effect is skipped with its subtree.
void ApplyBitmapFXItem(const Ref<ITreeItem>& item, Ref<IBitmap32>& bitmap, TFloatMatrix& matrix,
                       const TBitmapFXParams& params);
// Renders the pending transformation into the pixels and leaves only the offset of the result in
// Matrix; a matrix without scaling, rotation or shear only bakes the master alpha. A Width or Height
// of 0 takes the transformed picture's.
void BakeMatrix(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix, int width, int height);
// Draws Source onto Target under Matrix (a stretched copy for a pure scale with whole-number
// offsets, else the transformer service), then resets Matrix to the identity.
void DrawBitmap32Transformed(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target, TFloatMatrix& matrix,
                             bool flag);
// Clears (to 0) a new canvas before Picture is drawn onto it at Keep (the rectangle Picture takes):
// when Picture's draw mode and master alpha make the drawing a plain copy, only the pixels outside
// Keep are cleared, since those inside are overwritten; otherwise the whole canvas.
void ClearCanvasFor(const Ref<IBitmap32>& canvas, const TRect& keep, const Ref<IBitmap32>& picture);
// True when a root item that has IItemEnabled is enabled.
bool HasEnabledBitmapFX(const Ref<ITree>& tree);

}  // namespace ost
