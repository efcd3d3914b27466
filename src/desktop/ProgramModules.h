// The modules' start-up and end routines of the desktop program, in dependency order: what every
// layer below leaves to the program to call once (factories, product information, services,
// property list, settings objects, plug-in registries, class registrations, and the callbacks they
// queue in the after-initialization queue, which the start-up sequence runs).
//
// Threads: main thread; once each, at the start and the end of the program.
#pragma once

namespace ost {

// Creates the interface factories, registers the product information and the services
// (RegisterTessalyInterfaces), makes the program property list and lists the settings objects of
// the temporary folders, external plug-ins and language in it, and runs the start-up routines of the
// picture formats, media types, metadata, effects, slide-show object kinds and events and
// page-template structure nodes; queues the wallpaper setting and the single-instance check. The
// desktop session's services take the product names from the product information.
void InitProgramModules();
// Undoes InitProgramModules in reverse order, after running the un-registration hooks the start-up
// routines queued (they free the object plug-ins the start-up made). The image list is emptied before
// the external plug-ins are unloaded (its images may come from their code); the factories go last.
void FinalizeProgramModules();

}  // namespace ost
