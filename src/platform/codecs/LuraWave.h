// LuraWave pictures (".lwf"). No LuraWave codec exists on Linux: the picture class is registered so
// the format list knows the extension, and loading or saving raises ELWFException with a clear text
// instead of failing somewhere inside.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/codecs/PictureFormats.h"

namespace ost {

class ELWFException : public Exception {
 public:
  using Exception::Exception;
};

// The name of a LuraWave result code ("LWF_FATAL_ERROR" for 1 or -1), or "Unbekannter Fehler:" and
// the signed code.
std::string LWFErrorName(int code);
// Raises ELWFException with the name of Code unless it is 0.
void CheckLWF(int code);

class EROIException : public Exception {
 public:
  using Exception::Exception;
};

// A region of interest relative to the picture: fractions of its width and height. The pixel
// accessors need the picture's size, asked through the getters the region list hands on; without
// them they raise EROIException "ROI_Error".
class TLWFROI {
 public:
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::function<int()> PictureWidth, PictureHeight;

  int GetLeftPx() const;
  void SetLeftPx(int x);  // moves the region: Right moves by as much as Left
  int GetTopPx() const;
  void SetTopPx(int y);
  int GetWidthPx() const;  // 0 for a picture of width 0
  void SetWidthPx(int w);  // Right := W / width + Left; nothing for a picture of width 0
  int GetHeightPx() const;
  void SetHeightPx(int h);

 private:
  int Width() const;
  int Height() const;
};

// At most kLWFMaxRegions regions; a further one raises Exception "Only 16 Regions of Interest
// allowed!". New regions get the list's size getters.
class TLWFROIList {
 public:
  static constexpr int kLWFMaxRegions = 16;
  std::uint8_t Setting = 2;
  std::function<int()> PictureWidth, PictureHeight;

  TLWFROI& AddNew();
  TLWFROI& AddROI(int leftPx, int topPx, int widthPx, int heightPx);
  void Add(const TLWFROI& region);
  void InsertROI(int index, int leftPx, int topPx, int widthPx, int heightPx);
  // Takes over the source's setting and copies its regions (the getters stay this list's).
  void Assign(const TLWFROIList& source);
  TLWFROI& GetROI(int index) { return regions_.at(static_cast<std::size_t>(index)); }
  int Count() const { return static_cast<int>(regions_.size()); }

 private:
  TLWFROI Make(int leftPx, int topPx, int widthPx, int heightPx) const;
  void CheckRoom() const;
  std::vector<TLWFROI> regions_;
};

// The text of ELWFException when a LuraWave picture is loaded or saved.
inline constexpr const char* kLWFCodecMissing = "LuraWave-Bilder werden nicht unterstützt: kein LuraWave-Codec vorhanden";

// The settings of a LuraWave picture are kept as a codec would take them, so a codec can be put
// behind LoadFromSource and SaveToBytes later without changing the callers.
class TLWFImage : public TGraphic {
  OST_CLASS(TLWFImage, TGraphic)
 public:
  TLWFImage();

  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
  std::vector<std::uint8_t> SaveToBytes(const TPictureView& picture) override;

  // Size; each setter recomputes TargetSize = Round(Width x bytes per pixel x Height / CompressionRatio).
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int width);
  void SetHeight(int height);
  // Bits per pixel: 8, 16, 24 (the default) or 32; other values are ignored.
  int PixelFormat() const { return pixelBits_; }
  void SetPixelFormat(int bits);
  int BytesPerPixel() const { return pixelBits_ / 8; }

  std::int32_t BufferSize = 4096;
  std::int32_t ResolutionX = 72, ResolutionY = 72;
  bool Colour = true;
  float CompressionRatio = 10.0f;
  std::int32_t TargetSize = 0;
  std::int16_t CoderSetting = 6;
  std::int32_t CoderValue = 0;
  std::int32_t Option = 0;
  std::string Password;
  TLWFROIList ROIs;
  std::function<void()> OnProgress;

 private:
  void UpdateTargetSize();
  int width_ = 0, height_ = 0, pixelBits_ = 24;
};

}  // namespace ost
