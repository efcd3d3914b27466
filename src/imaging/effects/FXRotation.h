// The rotation effect: the transformation effect's rotation, by default with the picture turned in
// its own frame and enlarged so that the turned picture fills it.
#pragma once

#include "imaging/effects/FXMirror.h"
#include "imaging/effects/FXTransformation.h"

namespace ost {

inline constexpr TGUID kFXRotationGUID{"{503637C4-26DC-4B7C-9681-8AF27694A0BF}"};
inline constexpr const char* SFXRotationCaption = "Drehen";

// A transformation set to rotate, angle 0. Stored (version 1): the transformation's sub-chunk, then
// one sub-chunk holding FitRotation; data of version 0 end after the transformation's.
class TFXRotationProperty : public TFXTransformationProperty {
  OST_CLASS(TFXRotationProperty, TFXTransformationProperty)

 public:
  TFXRotationProperty();
  std::int32_t GetVersion() const override { return 1; }
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  // The rotation's kind first, then the transformation's list.
  Ref<IGUIDList> GetDependencies() override;

  // Turn the pixels in the picture's own frame, filled; else only the matrix turns.
  bool FitRotation = true;
};

// Identifies the rotation effect.
class IFXRotation : public IInterface {
  OST_INTERFACE(IInterface, "{AA0CCAA9-2D9C-4249-9EC9-968AEEF3AAC2}")
};

class TFXRotation : public Implements<TFXTransformation, IFXRotation, IFXSimpleGeometry> {
  OST_CLASS(TFXRotation, TFXTransformation)

 public:
  std::string GetCaption() override { return SFXRotationCaption; }
  TClass GetPropertyClass() const override { return TFXRotationProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXRotationGUID; }
  // With FitRotation: bakes the matrix and turns the pixels by RotateAngle (when it is a number)
  // about the centre, scaled up so that no corner of the frame stays empty; without: the
  // transformation's Apply. An empty picture is left alone.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXRotationProperty* Settings() const { return static_cast<TFXRotationProperty*>(Property()); }
};

}  // namespace ost
