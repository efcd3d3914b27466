// What the player asks of an object that draws its frames of a running show itself.
#pragma once

#include <cstdint>

#include "platform/Interface.h"

namespace ost {

class TBitmap32;

// An object that draws one frame of the running show itself: into Output at the show time Time, and,
// on the final call of an object that stays visible, into Restore as well. Answers the milliseconds
// until it wants the next frame, -1 for none. The text objects answer it; the picture objects are
// played through their own frame operation, which also paints the placeholder of a failed picture.
class IPlayerFrame : public IInterface {
  OST_INTERFACE(IInterface, "{2B0C6A3E-8D4F-4F5B-9A61-3C7E5D2F9B14}")
  virtual std::int32_t PlayFrame(TBitmap32& output, TBitmap32* restore, std::int32_t time, bool finalCall) = 0;
};

}  // namespace ost
