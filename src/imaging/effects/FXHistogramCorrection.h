// The histogram effect (the channels stretched between two percentiles of their histograms) and the
// automatic light correction, which takes those levels from the picture's darkest and brightest
// pixels first.
#pragma once

#include <cstdint>

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXHistogramCorrectionGUID{"{FDFB1754-B8F5-47AF-8900-C214EE43DE16}"};
inline constexpr const char* SFXHistogramCorrectionCaption = "Histogramm";
inline constexpr TGUID kFXAutoLightCorrectionGUID{"{6523681F-AC68-4DAA-A1D9-E24402C0C8C9}"};
inline constexpr const char* SFXAutoLightCorrectionCaption = "Belichtung-Autokorrektur";

// Marks histogram effects; adds no operation to the render interface.
class IFXHistogramCorrection : public IInterface {
  OST_INTERFACE(IInterface, "{8233B0E9-01B9-4950-9627-C4E38F36C0A6}")
};
// Marks automatic light corrections; adds no operation to the render interface.
class IFXAutoLightCorrection : public IInterface {
  OST_INTERFACE(IInterface, "{9961668F-F1C5-4E97-B74F-26642AB61DBD}")
};

// The members 0 (red), 1 (green), 2 (blue), 3 and 4 of the channel set, as bits.
inline constexpr std::uint8_t kFXHistogramChannelMembers = 5;

// Stored after the effect's base data: one sub-chunk holding LowLevels and HighLevels (four raw bytes
// each), LinkMode (one raw byte) and Channels (a byte count, then each member in increasing order as
// one byte). A member above 4 makes loading fail.
class TFXHistogramCorrectionProperty : public TBitmapFXProperty {
  OST_CLASS(TFXHistogramCorrectionProperty, TBitmapFXProperty)

 public:
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  Ref<IGUIDList> GetDependencies() override;

  // Per channel, the low and high percentile as a byte (0 to 255 for 0 to 100 percent).
  TColor32 LowLevels = 0xFF000000;
  TColor32 HighLevels = 0xFFFFFFFF;
  // How the channels' levels are linked (see AutoLevelsBitmap32).
  std::uint8_t LinkMode = 1;
  // Bit i is member i; members 3 and 4 make the levels routine raise.
  std::uint8_t Channels = 0b111;
};

// The automatic light correction's settings: the histogram's, without a kind dependency.
class TFXAutoLightCorrectionProperty : public TFXHistogramCorrectionProperty {
  OST_CLASS(TFXAutoLightCorrectionProperty, TFXHistogramCorrectionProperty)

 public:
  Ref<IGUIDList> GetDependencies() override { return nullptr; }
};

class TFXHistogramCorrection : public Implements<TBitmapFX, IFXHistogramCorrection> {
  OST_CLASS(TFXHistogramCorrection, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXHistogramCorrectionCaption; }
  TClass GetPropertyClass() const override { return TFXHistogramCorrectionProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXHistogramCorrectionGUID; }
  // Bakes the matrix; the picture becomes AutoLevelsBitmap32 of it with the settings (kept as it was
  // when that fails). Channels 3 or 4 raise "Unsupported Channel for Histogram operation!".
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  TFXHistogramCorrectionProperty* Settings() const { return static_cast<TFXHistogramCorrectionProperty*>(Property()); }
};

class TFXAutoLightCorrection : public Implements<TFXHistogramCorrection, IFXAutoLightCorrection> {
  OST_CLASS(TFXAutoLightCorrection, TFXHistogramCorrection)

 public:
  std::string GetCaption() override { return SFXAutoLightCorrectionCaption; }
  TClass GetPropertyClass() const override { return TFXAutoLightCorrectionProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXAutoLightCorrectionGUID; }
  // Bakes the matrix, stores the picture's darkest and brightest pixels in LowLevels and HighLevels
  // (they stay there), then works as the histogram effect.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;
};

}  // namespace ost
