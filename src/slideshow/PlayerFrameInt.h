// What the player asks of an object that draws its frames of a running show itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Interface.h"

namespace ost {

class TBitmap32;

// An object that draws one frame of the running show itself: into Output at the show time Time, and,
// on the final call of an object that stays visible, into Restore as well. Answers the milliseconds
// until it wants the next frame, -1 when it needs every frame (an animation runs). The text and
// picture objects answer it; a picture that could not be loaded paints its placeholder over the whole
// output instead.
class IPlayerFrame : public IInterface {
  OST_INTERFACE(IInterface, "{2B0C6A3E-8D4F-4F5B-9A61-3C7E5D2F9B14}")
  virtual std::int32_t PlayFrame(TBitmap32& output, TBitmap32* restore, std::int32_t time, bool finalCall) = 0;
};

// An object that draws texts into the frames it plays, itself or through the objects inside it: the
// texts its last frame showed, as laid out (variables expanded), in drawing order; none when it drew
// none.
class IFrameTexts : public IInterface {
  OST_INTERFACE(IInterface, "{7A2A0896-B627-46B9-A2CB-D5E14D1D5022}")
  virtual std::vector<std::string> GetFrameTexts() = 0;
};

// A picture whose file could not be loaded. It stays in the run with its placeholder in its time
// rather than leaving it; the player takes it as prepared.
class IPlaceholderPicture : public IInterface {
  OST_INTERFACE(IInterface, "{4812043E-0FDC-4132-988F-D3CF24D3E26A}")
  virtual bool LoadFailed() = 0;
};

}  // namespace ost
