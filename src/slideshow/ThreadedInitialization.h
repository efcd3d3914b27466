// Threaded initialization: workers, each a thread with its own job queue, prepare playable objects
// (IInitializable) in their own time so that the player draws its frames on time. Objects that are
// not due soon defer their work; the workers do it in idle time or when the object's start comes
// close.
//
// Hand-over to the player: a job sets the object's state (3 initialized, 4 failed or cancelled, 5
// deferred) and then signals its ready event. The player uses an object only once IsReady answered
// True or WaitUntilReady returned; the ready event's lock orders every write of the initialization
// before the player's reads. A worker never touches an object again after signalling it ready, except
// for a deferred job, whose object stays in state 5 without being signalled. A job that raises marks
// its object failed and signals it ready; a failure that escapes a worker's loop is handed to the
// main thread as an exception with the text "TInitializationWorker-Exception: " and the message, which
// the document reports.
//
// Threads: QueueObjects, CancelAllJobs, the idle switches, WaitForAllJobs and the destructor belong to
// the player's thread (the main thread); each worker guards its queue with its own lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/InterfaceList.h"
#include "slideshow/PlayableSlideShowObject.h"

namespace ost {

// The entries of Obj's dependencies (or, with UseDependants, of its reverse dependencies) in reverse
// visiting order, so that deeper dependencies come before the entries that need them; with Recursive
// the walk descends into each entry's own dependencies right after visiting it. An entry met again
// moves to the front instead of appearing twice; a cycle ends the descent.
Ref<IInterfaceList> CollectDependencies(TSlideShowObject* obj, bool recursive, bool useDependants);

}  // namespace ost
