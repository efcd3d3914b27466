// The frame effect: the picture put into a frame built from small pictures ("pieces") that a frame
// definition names: a text file in ini form whose section "Frame" gives, per piece key, the piece's
// file relative to the definition's folder (or a name in the same package for a "|" definition).
// Edge pieces repeat along the sides, corners and the extra pieces beside them are drawn once, and
// an optional content piece fills the area under the picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXFrameGUID{"{9AAAADED-A435-4CC6-A495-214D1F05DD5D}"};
inline constexpr const char* SFXFrameCaption = "Rahmen";
inline constexpr const char* kFrameSection = "Frame";
// The sixteen border keys in the order the file lists report them.
inline constexpr const char* kFrameBorderKeys[] = {"lt", "t",   "rt",  "r",   "rb",  "b",   "lb",  "l",
                                                   "llt", "rrt", "rtt", "rbb", "rrb", "llb", "lbb", "ltt"};
inline constexpr const char* kFrameContentKey = "content";

// A piece replaced by another file: the piece's value as the definition writes it, and the file
// that takes its place.
struct TEncryptedPiece {
  std::string PieceValue;
  std::string FileName;
};

// Stored after the effect's base data: one sub-chunk holding FileName, FrameName (strings), Offset
// (Single), Size (Double), a nested sub-chunk with the count of piece overrides and their pairs of
// strings, then FitTiles and FillContent (Booleans). Older data end after Size.
class TFXFrameProperty : public TBitmapFXProperty {
  OST_CLASS(TFXFrameProperty, TBitmapFXProperty)

 public:
  TFXFrameProperty();
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  // A name kept with the frame; the rendering does not use it.
  std::string FrameName;
  // The definition as stored: a relative name or a "|" name.
  std::string FileName;
  // Length between the picture and the frame on every side; negative values overlap the picture.
  float Offset = 0;
  // The pieces' size in percent.
  double Size = 100;
  std::vector<TEncryptedPiece> PieceOverrides;
  // Widen the canvas so that whole top and side pieces fit.
  bool FitTiles = false;
  // Tile the content piece under the picture.
  bool FillContent = false;
};

class TFXFrame : public Implements<TBitmapFX, IFileReferencesEx> {
  OST_CLASS(TFXFrame, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXFrameCaption; }
  TClass GetPropertyClass() const override { return TFXFrameProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXFrameGUID; }
  // Bakes the matrix and draws the picture into the frame on a canvas as large as both; the matrix
  // moves so the picture stays in place. Without a readable definition, or when a piece the layout
  // needs is missing, the picture stays as the baking left it.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  // The definition found in the effect folders' "Frames/" (a "|" name as it is); ''.
  std::string GetFileName() override;
  void SetFileName(const std::string& name) override { Settings()->FileName = name; }
  // The resolved border pieces in key order, then the definition's own name.
  Ref<IStringList> GetFileNames() override { return PieceFileNames(true); }
  // A piece whose resolved file is OldName gets NewName as its replacement; the definition itself
  // is renamed when it, or what it resolves to, is OldName.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override { return PieceFileNames(false); }
  std::string GetStoredFileName() override { return Settings()->FileName; }
  void AddFileName(const std::string& name) override { Settings()->FileName = name; }
  std::int32_t GetFileCount() override { return 17; }
  Ref<IStringList> GetAllFileNames() override { return GetFileNames(); }

  TFXFrameProperty* Settings() const { return static_cast<TFXFrameProperty*>(Property()); }

 private:
  // The definition's file name to open: the resolved one, else as stored.
  std::string DefinitionName();
  Ref<IStringList> PieceFileNames(bool resolved);
};

}  // namespace ost
