// The mirror effects: the picture flipped top to bottom or left to right, the mirror image placed
// over the picture or beside it (left, right, above or below) through the matrix. The two fixed
// kinds, TFXMirrorH (top to bottom) and TFXMirrorV (left to right), differ only in their default.
#pragma once

#include <cstdint>

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXMirrorGUID{"{226EFAF1-E75F-469E-8464-C2FB4515B155}"};
inline constexpr TGUID kFXMirrorHGUID{"{067AF836-FF6E-4A99-8AC4-257D50672B9C}"};
inline constexpr TGUID kFXMirrorVGUID{"{BB9E0390-4603-4DB5-9A10-1A7F968B7900}"};
inline constexpr const char* SFXMirrorCaption = "Spiegeln";

// MirrorKind: 0 top to bottom in place; 1 left to right in place; 2 left to right, placed left of
// the picture; 3 the same right of it; 4 top to bottom above it; 5 the same below it; other values
// leave the picture as it is.
// Stored after the effect's base data: one sub-chunk holding MirrorKind (byte).
class TFXMirrorProperty : public TBitmapFXProperty {
  OST_CLASS(TFXMirrorProperty, TBitmapFXProperty)

 public:
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  // The inherited list with the mirror kind.
  Ref<IGUIDList> GetDependencies() override;

  std::uint8_t MirrorKind = 0;
};

// Mirrors top to bottom; no dependency list.
class TFXMirrorHProperty : public TFXMirrorProperty {
  OST_CLASS(TFXMirrorHProperty, TFXMirrorProperty)

 public:
  TFXMirrorHProperty() { MirrorKind = 0; }
  Ref<IGUIDList> GetDependencies() override { return nullptr; }
};

// Mirrors left to right; no dependency list.
class TFXMirrorVProperty : public TFXMirrorProperty {
  OST_CLASS(TFXMirrorVProperty, TFXMirrorProperty)

 public:
  TFXMirrorVProperty() { MirrorKind = 1; }
  Ref<IGUIDList> GetDependencies() override { return nullptr; }
};

class TFXMirror : public TBitmapFX {
  OST_CLASS(TFXMirror, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXMirrorCaption; }
  TClass GetPropertyClass() const override { return TFXMirrorProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXMirrorGUID; }
  // Bakes the matrix, flips the pixels by MirrorKind and moves the matrix by the picture's width or
  // height for the kinds placed beside it. An empty picture is left alone.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXMirrorProperty* Settings() const { return static_cast<TFXMirrorProperty*>(Property()); }
};

// Identifies the top-to-bottom mirror.
class IFXMirrorH : public IInterface {
  OST_INTERFACE(IInterface, "{C1B7378F-5521-4EA5-BAF1-07A09F404DE6}")
};
// Identifies the left-to-right mirror.
class IFXMirrorV : public IInterface {
  OST_INTERFACE(IInterface, "{25FAD010-F204-485B-915C-8E3E4FE44820}")
};
// Marks the simple geometric effects (the fixed mirrors and the rotation); no operations.
class IFXSimpleGeometry : public IInterface {
  OST_INTERFACE(IInterface, "{CDA3EF34-1E21-4643-B436-AB89D1F00CE2}")
};

class TFXMirrorH : public Implements<TFXMirror, IFXMirrorH, IFXSimpleGeometry> {
  OST_CLASS(TFXMirrorH, TFXMirror)

 public:
  TClass GetPropertyClass() const override { return TFXMirrorHProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXMirrorHGUID; }
};

class TFXMirrorV : public Implements<TFXMirror, IFXMirrorV, IFXSimpleGeometry> {
  OST_CLASS(TFXMirrorV, TFXMirror)

 public:
  TClass GetPropertyClass() const override { return TFXMirrorVProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXMirrorVGUID; }
};

}  // namespace ost
