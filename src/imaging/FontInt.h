// The font of a bitmap as a counted interface, so fonts travel between modules like bitmaps do.
//
// Threads: a font holds no lock: it is changed by one thread at a time, like the bitmap it belongs
// to.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FontTypes.h"
#include "platform/Interface.h"

namespace ost {

// Windows colour value (0x00BBGGRR) of a font.
using TColor = std::int32_t;
using TFontCharset = std::uint8_t;
enum TFontPitch : std::uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };
// A font handle has no meaning here; GetHandle answers 0.
using HFONT = std::uintptr_t;

class IFont : public IInterface {
  OST_INTERFACE(IInterface, "{80396061-858E-4D29-AE4C-055C7455BCA3}")
  virtual void GetName(std::string& name) = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual std::int32_t GetSize() = 0;
  virtual void SetSize(std::int32_t size) = 0;
  virtual std::int32_t GetHeight() = 0;
  virtual void SetHeight(std::int32_t height) = 0;
  virtual HFONT GetHandle() = 0;
  virtual std::int32_t GetPixelsPerInch() = 0;
  virtual void SetPixelsPerInch(std::int32_t value) = 0;
  virtual TFontCharset GetCharset() = 0;
  virtual void SetCharset(TFontCharset value) = 0;
  virtual TColor GetColor() = 0;
  virtual void SetColor(TColor value) = 0;
  virtual TFontPitch GetPitch() = 0;
  virtual void SetPitch(TFontPitch value) = 0;
  virtual TFontStyles GetStyle() = 0;
  virtual void SetStyle(TFontStyles value) = 0;
  virtual void Assign(const Ref<IFont>& source) = 0;
};

}  // namespace ost
