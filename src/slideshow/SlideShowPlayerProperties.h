// TSlideShowPlayerProperties: the look-ahead settings of a player, kept by the player and, per show,
// in the show's property list.
//
// Stored form, after the data of TProperties: one sub-chunk (identifier 0) holding the look-ahead
// (int32 ms), current only (byte) and the worker look-ahead (int32 ms). Older data holds only the
// first two fields; the worker look-ahead then keeps its default.
//
// Threads: the player's frame thread.
#pragma once

#include <cstdint>

#include "persistence/Properties.h"

namespace ost {

class TSlideShowPlayerProperties : public TProperties {
  OST_CLASS(TSlideShowPlayerProperties, TProperties)

 public:
  // Any error answers False.
  bool SaveToZirpStream(TZirpStream& stream) override;
  // Any error answers False and leaves the fields as they were.
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // Objects starting within this many ms are prepared on the frame thread.
  std::int32_t LookAhead = 10000;
  // The first list update of a run takes only the objects active at the start time.
  bool CurrentOnly = false;
  // Objects that prepare themselves are looked at this many ms ahead.
  std::int32_t WorkerLookAhead = 30000;
};

}  // namespace ost
