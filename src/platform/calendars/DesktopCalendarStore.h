// The desktop's own calendar store (evolution-data-server over the session bus): the store the
// desktop's calendar and mail programs and its online accounts fill, remote calendars included.
// Only this folder's library links the store's client libraries; callers see ICalendarStore.
#pragma once

#include <memory>

#include "platform/CalendarStore.h"

namespace ost {

// A store object reading the desktop's store. Its operations throw ECalendarStoreError when the
// store is not installed, not running, or there is no session bus. A store object is made, used and
// freed on one thread (while it lives, a main context of its own is that thread's default).
std::unique_ptr<ICalendarStore> CreateDesktopCalendarStore();

}  // namespace ost
