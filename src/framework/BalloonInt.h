// The balloon windows notification hints show, as the desktop program provides them. The framework
// has no windows of its own: the desktop program registers its balloons with the interface
// factory as the singleton of IBalloonBackend, and tests register a double.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Geometry.h"
#include "platform/Interface.h"

namespace ost {

// Where a balloon stands relative to its point.
enum class TBalloonPosition : std::uint8_t { bpAuto, bpLeftUp, bpLeftDown, bpRightUp, bpRightDown };

// What one balloon shows.
struct TBalloonShowParams {
  TPoint Position;
  std::string Title;
  std::string Text;
  bool ShowCloseButton = false;
  TBalloonPosition BalloonPosition = TBalloonPosition::bpAuto;
  // The image-list service and the name of the one image to show; both empty for no image.
  Ref<IInterface> ImageList;
  std::string ImageName;
};

// What a balloon reports to the one who showed it.
class IBalloonEvents : public IInterface {
  OST_INTERFACE(IInterface, "{0D8B7C32-5E41-4F6A-9B2E-7A1C3D5E8F90}")
  virtual void Click() = 0;
  // The balloon has closed: by time-out, by its close button or by Cancel.
  virtual void Closed() = 0;
};

// One balloon window. It stays on screen until Cancel or its close button: the hint that shows it
// times its display.
class IBalloon : public IInterface {
  OST_INTERFACE(IInterface, "{4B2E9A71-C3D8-4E5F-A610-2F7B8C9D0E13}")
  // Puts the balloon on screen. The balloon holds Events while it is on screen, reports clicks to
  // it, reports its closing once and then lets Events go.
  virtual void Show(const TBalloonShowParams& params, const Ref<IBalloonEvents>& events) = 0;
  // Closes the balloon if it is on screen (reporting Closed); otherwise does nothing.
  virtual void Cancel() = 0;
};

// The name under which the program's image list (IBaseImageList) holds the warning picture its
// notices show.
inline constexpr const char* kWarningImageName = "Warnung";

class IBalloonBackend : public IInterface {
  OST_INTERFACE(IInterface, "{9E6F1A24-7B3C-4D85-B0E9-5C2A4F6D8B37}")
  // A new balloon, not yet shown. The caller releases it outside its own event calls.
  virtual Ref<IBalloon> CreateBalloon() = 0;
};

}  // namespace ost
