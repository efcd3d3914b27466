// The interfaces through which a player tells the objects of its show about a jump, a lost output
// device and, before a show's first run, asks an object for the objects it expands to. The player
// hands itself to them; its parts pass it on without calling it.
//
// Threads: called on the player's frame thread.
#pragma once

#include <cstdint>

#include "platform/Interface.h"

namespace ost {

class TBaseSlideShowPlayer;
class TSlideShowObjectList;

// An object that the player replaces, before a show's first run, by a chapter holding the object and
// the objects it answers. The player moves the answered list's objects into the chapter; the list
// stays the object's. No object of the engine answers this; expandable composites use IExpandable.
class IExpandToList : public IInterface {
  OST_INTERFACE(IInterface, "{C78E2F13-5024-4CB9-A54E-1F28CE2B9622}")
  virtual TSlideShowObjectList* ExpandToList(TBaseSlideShowPlayer* player) = 0;
};

// An active object told about a jump: Kind 2 (a jump to Time), after the lists were updated.
class IJumpListener : public IInterface {
  OST_INTERFACE(IInterface, "{6E3BE952-80AF-447E-A325-D85C4139F439}")
  virtual void PlayerJumped(TBaseSlideShowPlayer* player, std::int32_t kind, std::int32_t time) = 0;
};

// A playable object told when the output device is lost (Lost True) and restored again (False).
class IDeviceLossListener : public IInterface {
  OST_INTERFACE(IInterface, "{C68FD9D2-3129-4175-AE8A-E4CB5368C1C9}")
  virtual void DeviceLossChanged(TBaseSlideShowPlayer* player, bool lost) = 0;
};

}  // namespace ost
