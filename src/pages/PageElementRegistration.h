// Makes the page element kinds, calendar event kinds and holidays known as object plug-ins (and so
// their classes by name), so that stored projects can create them. The order is the one the program
// lists them in; a second registration of a class is refused. The calendar date functions are not
// among them: the calendar date frame offers no function to choose (pages/ui/CalendarDateFrames.h),
// and stored dates name theirs through the class registry.
//
// Threads: the main thread, at start-up and shutdown.
#pragma once

#include <vector>

#include "platform/Object.h"

namespace ost {

// The classes registered, in order.
std::vector<TClass> PageElementPluginClasses();
// Registers one instance of each class; answers how many were taken (duplicates are refused).
int RegisterPageElementPlugins();
// Removes and frees the object plug-ins of all those classes.
void UnregisterPageElementPlugins();
// Queues RegisterPageElementPlugins after initialization and UnregisterPageElementPlugins among the
// shutdown hooks.
void InitPageElementRegistrationModule();

}  // namespace ost
