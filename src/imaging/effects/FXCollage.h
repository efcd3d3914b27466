// The collage effect: its children each work on their own copy of the picture, and the copies are
// laid out together (the tree application does that); optionally the untouched picture is the first
// part.
#pragma once

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXCollageGUID{"{0DC04F91-8A92-4626-A423-1208A8B0EB29}"};
inline constexpr const char* SFXCollageCaption = "Vervielfachen";

// Stored after the effect's base data: one sub-chunk holding IncludeSource (Boolean).
class TFXCollageProperty : public TBitmapFXProperty {
  OST_CLASS(TFXCollageProperty, TBitmapFXProperty)

 public:
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  // The collage's parts start with the picture itself.
  bool IncludeSource = false;
};

class TFXCollage : public TBitmapFXCustomCollage {
  OST_CLASS(TFXCollage, TBitmapFXCustomCollage)

 public:
  std::string GetCaption() override { return SFXCollageCaption; }
  TClass GetPropertyClass() const override { return TFXCollageProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXCollageGUID; }
  bool GetIncludeSource() override { return Settings()->IncludeSource; }

  TFXCollageProperty* Settings() const { return static_cast<TFXCollageProperty*>(Property()); }
};

}  // namespace ost
