// The overlay effect (shown as a collage): further pictures placed around or over the picture, each
// picked at random from its item's list of files, scaled, skewed, aligned, moved and rotated; the
// picture grows to hold them all, and the matrix keeps the original picture in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXOverlayGUID{"{DFD00FFE-C5AC-4277-A839-7733B7CB55A3}"};
inline constexpr const char* SFXOverlayCaption = "Collage";

// Where one item's picture goes, stored as this 52-byte record (little-endian).
struct TOverlayPlacement {
  float MoveX = 0, MoveY = 0;  // lengths
  float RotateAngle = 0;  // degrees
  float RotateRandom = 0;  // width of a random range around the angle, degrees
  float RotateCenterX = 0.5f, RotateCenterY = 0.5f;  // fractions of the placed width and height
  float ScaleX = 1, ScaleY = 1;  // factors
  float SizeX = 5, SizeY = 5;  // lengths
  std::uint8_t ScaleAddOne = 0;  // add 1 to both factors
  std::uint8_t RelativeToPicture = 1;  // the factors relate to the picture's size
  std::uint8_t KeepAspect = 1;  // the smaller factor for both
  std::uint8_t ScaleBySize = 0;  // 0 factors, 1 sizes
  float SkewX = 0, SkewY = 0;  // lengths
};
static_assert(sizeof(TOverlayPlacement) == 52);
static_assert(offsetof(TOverlayPlacement, ScaleAddOne) == 40 && offsetof(TOverlayPlacement, SkewX) == 44);

struct TOverlayItem {
  // The candidate pictures; one is picked for each rendering.
  std::vector<std::string> FileNames;
  TOverlayPlacement Placement;
  // Row * 3 + column of a 3 x 3 grid: 0 top-left, 4 centre, 8 bottom-right.
  std::uint8_t Alignment = 4;
};

// Lengths in centimetres. Stored after the effect's base data: one sub-chunk holding the item count,
// then per item a sub-chunk holding the placement record (raw), the file names as one string (one
// name a line, each ended by CR LF) and Alignment (byte).
class TFXOverlayProperty : public TBitmapFXProperty {
  OST_CLASS(TFXOverlayProperty, TBitmapFXProperty)

 public:
  // One empty item.
  TFXOverlayProperty();
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  std::vector<TOverlayItem> Items;
};

class TFXOverlay : public Implements<TBitmapFX, IFileReferencesEx> {
  OST_CLASS(TFXOverlay, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXOverlayCaption; }
  TClass GetPropertyClass() const override { return TFXOverlayProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXOverlayGUID; }
  // Bakes the matrix; the picture and every item's picked picture (a placeholder when it cannot be
  // loaded) are drawn, in that order, on a canvas that holds them all. Items without files, and
  // items placed beyond the pixel range, are left out. An empty picture is left alone.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;
  // Where a picture of Width x Height goes for Item over a picture of PictureWidth x PictureHeight;
  // none when the settings (no numbers, or far too large) place it beyond the pixel positions a
  // canvas can have.
  std::optional<TFloatMatrix> PlacementMatrix(const TOverlayItem& item, int width, int height, int pictureWidth,
                               int pictureHeight);

  // The first name as found in the effect folders' "Images/"; ''.
  std::string GetFileName() override;
  // The first name of the first item (added when it has none).
  void SetFileName(const std::string& name) override;
  // All items' names, each as found in "Images/" ('' when not found).
  Ref<IStringList> GetFileNames() override { return FileNameList(true); }
  // Every name that is OldName as stored or as found becomes NewName.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override { return FileNameList(false); }
  std::string GetStoredFileName() override;
  // A new item holding Name.
  void AddFileName(const std::string& name) override;
  std::int32_t GetFileCount() override;
  Ref<IStringList> GetAllFileNames() override { return GetFileNames(); }

  TFXOverlayProperty* Settings() const { return static_cast<TFXOverlayProperty*>(Property()); }

 private:
  std::string Resolved(const std::string& name);
  Ref<IStringList> FileNameList(bool resolved);
};

}  // namespace ost
