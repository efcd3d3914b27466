#include "platform/codecs/LuraWave.h"

#include <cstdlib>

namespace ost {

std::string LWFErrorName(int code) {
  static constexpr const char* kNames[] = {
      "LWF_OK",           "LWF_FATAL_ERROR",          "LWF_LEVEL_TOO_HIGH", "LWF_INVALID_PICSIZE",
      "LWF_INVALID_SRCFORMAT", "LWF_INVALID_COLORSPACE", "LWF_INVALID_RESULTP", "LWF_MAXRESULT_TOO_SMALL",
      "LWF_INVALID_DATAP", "LWF_INVALID_HEADER",      "LWF_SCALING_ERROR",  "LWF_INVALID_SCANMODE",
      "LWF_INVALID_CODER_PARAMS", "LWF_FLUSH_ERROR",  "LWF_FETCH_ERROR",    "LWF_SEEK_ERROR",
      "LWF_WRONG_VERSION", "LWF_FATAL_EOF",           "LWF_WRONG_PASSWORD", "LWF_CORRUPTED_FILE"};
  const int magnitude = std::abs(code);
  if (magnitude < static_cast<int>(std::size(kNames))) return kNames[magnitude];
  if (magnitude == 22) return "LWF_DATA_OUT_OF_RANGE";
  return "Unbekannter Fehler:" + std::to_string(code);
}

void CheckLWF(int code) {
  if (code != 0) throw ELWFException(LWFErrorName(code));
}

void TLWFImage::LoadFromSource(const TPictureSource&, TPictureTarget&) { throw ELWFException(kLWFCodecMissing); }

std::vector<std::uint8_t> TLWFImage::SaveToBytes(const TPictureView&) { throw ELWFException(kLWFCodecMissing); }

}  // namespace ost
