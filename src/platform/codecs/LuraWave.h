// LuraWave pictures (".lwf"). No LuraWave codec exists on Linux: the picture class is registered so
// the format list knows the extension, and loading or saving raises ELWFException with a clear text
// instead of failing somewhere inside.
#pragma once

#include <cstdint>
#include <string>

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

// The text of ELWFException when a LuraWave picture is loaded or saved.
inline constexpr const char* kLWFCodecMissing = "LuraWave-Bilder werden nicht unterstützt: kein LuraWave-Codec vorhanden";

class TLWFImage : public TGraphic {
  OST_CLASS(TLWFImage, TGraphic)
 public:
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
  std::vector<std::uint8_t> SaveToBytes(const TPictureView& picture) override;
};

}  // namespace ost
