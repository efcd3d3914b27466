/*
 * Turns the size a picture will be shown at into a pixel budget, and raises EInvalidGraphic before
 * a decoder allocates more than that budget. It also lets decoders ask whether the calling
 * thread's work was cancelled and whether the target takes a reduced decode.
 */
#include "platform/codecs/DecodeBudget.h"

#include <algorithm>
#include <string>

#include "platform/CancelScope.h"
#include "platform/SysUtils.h"

namespace ost {

std::uint64_t DecodeBudget(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return kMaxPicturePixels;
  // Sides beyond the largest picture side ask for nothing more than that side.
  const auto side = [](std::int64_t v) { return static_cast<std::uint64_t>(std::min<std::int64_t>(v, kMaxPictureSide)); };
  const std::uint64_t shown = side(width) * side(height);
  // Example: a 400 x 300 box gives 120000 x 16 = 1920000, raised to kMinDecodeBudget (24000000). A
  // 1920 x 1080 box gives 33177600, which is kept.
  return std::clamp(shown * kDecodeBudgetFactor, kMinDecodeBudget, kMaxPicturePixels);
}

bool AcceptsReducedDecode(const TPictureTarget& target) {
  const auto* reducing = dynamic_cast<const TReducingPictureTarget*>(&target);
  // Only a TReducingPictureTarget can answer yes; any other target gives false.
  return reducing && reducing->AcceptsReducedDecode();
}

void CheckDecodeBudget(std::string_view format, std::int64_t width, std::int64_t height, const TPictureTarget& target) {
  if (width <= 0 || height <= 0) return;  // the size checks refuse these
  const std::uint64_t budget = DecodeBudget(target.DesiredWidth(), target.DesiredHeight());
  // The size the decoder will allocate is compared here; the target's desired size only sets the
  // budget.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= budget) return;
  throw EInvalidGraphic(Format("Das %s-Bild ist mit %s × %s Pixeln zu groß für die Ausgabe von %s × %s Pixeln",
                               {std::string(format), std::to_string(width), std::to_string(height),
                                std::to_string(target.DesiredWidth()), std::to_string(target.DesiredHeight())}));
}

void CheckDecodeCancelled(std::string_view format) {
  if (ThreadCancelled()) RaiseInvalidPicture(format, SDecodeCancelled);
}

bool DecodeCancelled() { return ThreadCancelled(); }

}  // namespace ost
