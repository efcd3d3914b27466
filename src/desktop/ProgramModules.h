// The one start-up of every process of ours: the modules' start-up and end routines in dependency
// order, what every layer below leaves to a process to call once (factories, product information,
// services, property list, settings objects, plug-in registries, class registrations, and the
// callbacks they queue in the after-initialization queue). The desktop program starts all of it; the
// tools, fuzz targets and benchmarks start the part they need through the same routines, so that
// they read and draw documents as the program does. Test helpers of the layers below may register
// their own few services, but never stand in for this module in a program.
//
// Threads: main thread; at the start and the end of a process (the document and page sets may be
// started and ended again, as a fuzz target does for each input).
#pragma once

#include "platform/Interface.h"

namespace ost {

// What a process starts; each set holds the one before.
enum class TProgramModules {
  // The factories, the object plug-ins, the product information and the services of documents
  // (streams and lists, the named folders, the image list, the temporary clipboard, the variable
  // list, file access, bitmaps, the sound system); the picture formats, media types, metadata,
  // effects and slide-show object kinds and events: slide-show documents and picture lists are read,
  // written, played and laid out in their designers (qvstool).
  Documents,
  // Page-template projects: their structure nodes, event items, page elements and text variables:
  // projects are loaded, laid out and drawn (pwttool).
  Pages,
  // The desktop program: the product information, every service with the named folders, the
  // program property list, temporary folders, external plug-ins, language settings, the wallpaper
  // setting and the single-instance check.
  Program,
};

// Program: creates the interface factories, registers the product information and the services
// (RegisterTessalyInterfaces), makes the program property list and lists the settings objects of
// the temporary folders, external plug-ins and language in it, and runs the start-up routines of the
// picture formats, media types, metadata, effects, slide-show object kinds and events and
// page-template structure nodes; queues the wallpaper setting and the single-instance check. The
// desktop session's services take the product names from the product information. The start-up
// sequence (StartApplication) runs the queue. Only once in a process, with nothing else started.
//
// Documents and Pages: what those sets hold, the queue run at once (StartDocumentSet, StartPageSet;
// tools/check_wiring reads these names). Calls nest: a set already
// started is counted, not started again, and a larger set starts only what it adds.
void InitProgramModules(TProgramModules set = TProgramModules::Program);
// Undoes InitProgramModules(Set) in reverse order, after running the un-registration hooks the
// start-up routines queued (they free the object plug-ins the start-up made). The image list is
// emptied before the external plug-ins are unloaded (its images may come from their code); the
// factories go last. A nested start only gives back its count.
void FinalizeProgramModules(TProgramModules set = TProgramModules::Program);

// Puts Instance in place of the service Iid that a started set registered: the set's registration goes
// and Instance answers every request (the same object each time) until the set ends. This is how a
// test replaces a service by a double, never beside it. Raises when no started set registered Iid.
void ReplaceService(const TGUID& iid, const Ref<IInterface>& instance);
template <class I>
void ReplaceService(const Ref<I>& instance) {
  ReplaceService(I::IID, instance.template As<IInterface>());
}

// Takes the service Iid that a started set registered away until the set ends, so that a test meets
// what a process without it meets (a lookup raises, an optional one answers nil). Raises when no
// started set registered Iid.
void RemoveService(const TGUID& iid);
template <class I>
void RemoveService() {
  RemoveService(I::IID);
}

// InitProgramModules(Set) for the life of the scope.
class TProgramModulesScope {
 public:
  explicit TProgramModulesScope(TProgramModules set) : set_(set) { InitProgramModules(set); }
  ~TProgramModulesScope();
  TProgramModulesScope(const TProgramModulesScope&) = delete;
  TProgramModulesScope& operator=(const TProgramModulesScope&) = delete;

 private:
  TProgramModules set_;
};

}  // namespace ost
