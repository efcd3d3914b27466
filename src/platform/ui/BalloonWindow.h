// A balloon: a small window with a title and a text that stands at a screen point, closes itself
// after its display time (or by its close button, or Cancel) and reports clicks.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/ui/ProgramWindows.h"

namespace ost {

struct TBalloonWindowParams {
  TPoint Position;
  std::string Title;
  std::string Text;
  // Milliseconds; below 0 the balloon stays until Cancel or its close button.
  std::int32_t DisplayTime = 5000;
  bool ShowCloseButton = false;
  // 0 automatic (beside the point, inside the screen), 1 left and up, 2 left and down, 3 right and
  // up, 4 right and down of the point.
  std::uint8_t Placement = 0;
  // Shown left of the text; empty for none.
  TWindowPicture Image;
};

class TBalloonWindow {
 public:
  TBalloonWindow();
  ~TBalloonWindow();
  TBalloonWindow(const TBalloonWindow&) = delete;
  TBalloonWindow& operator=(const TBalloonWindow&) = delete;

  // Shows the balloon; OnClick runs for every click, OnClosed once when it closes.
  void Show(const TBalloonWindowParams& params, std::function<void()> onClick, std::function<void()> onClosed);
  // Closes the balloon when it is on screen.
  void Cancel();

 private:
  struct TImpl;
  // Shared only with weak references from the window's timer and close button: the window is freed
  // later than this object, and a time-out or click in between must not reach a freed state.
  std::shared_ptr<TImpl> impl_;
};

// The top-left corner of a balloon of Size for Placement at Point, kept inside Screen.
TPoint PlaceBalloon(TPoint point, TSize size, std::uint8_t placement, TRect screen);

// Closes every balloon on screen, each reporting its closing (the program ends).
void CloseAllBalloons();

// The toolkit's warning picture at Size x Size pixels; empty when the style has none.
TWindowPicture StandardWarningPicture(int size);

// Placed moved beside the balloons already on screen (Shown) so that it covers none of them: above
// them when Upward, else below, as long as it stays inside Screen; Placed itself when it covers none
// or no free place is found.
TRect BesideBalloons(TRect placed, const std::vector<TRect>& shown, bool upward, TRect screen);

}  // namespace ost
