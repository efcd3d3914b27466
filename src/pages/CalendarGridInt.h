// Interfaces of the calendar grid: the marker by which calendar variables recognise a calendar grid
// in their context and the highlight of one day (today, in the desktop program). The date the page
// after the grid's page starts on comes through INextCalendarDate (pages/RenderObjectInt.h).
//
// Threads: none of their own: an element is used by one thread at a time.
#pragma once

#include "platform/FloatTypes.h"
#include "platform/Interface.h"

namespace ost {

// A calendar grid element; no operations.
class ICalendarGridElement : public IInterface {
  OST_INTERFACE(IInterface, "{6C6A7103-FB74-44F4-B798-CE2BF83CC2D7}")
};

class ICalendarHighlight : public IInterface {
  OST_INTERFACE(IInterface, "{6407DB27-2E00-46D6-9B3E-C1842088FE0E}")
  // Switches the highlight on only while the user allows it.
  virtual void SetHighlightEnabled(bool value) = 0;
  virtual bool GetHighlightEnabled() = 0;
  virtual void SetHighlightDate(TDateTime date) = 0;
};

}  // namespace ost
