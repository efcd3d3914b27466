// The main-thread dispatcher: work handed from any thread to the main thread, either waiting for it
// ("run on the main thread and wait") or not ("queue for the main thread").
//
// The main thread serves the calls in CheckSynchronize. Console runs and tests call it in their own
// loops; a GUI toolkit calls it from its event loop after the wake-up handler has told it that work
// is waiting.
#pragma once

#include "platform/HookId.h"

#include <functional>

namespace ost {

// Makes the calling thread the main thread. The thread that starts the program is the main thread
// unless this is called.
void SetMainThread();
bool IsMainThread();

// Runs Fn on the main thread and returns when it has run; an exception it raises is raised again in
// the caller. On the main thread Fn runs at once.
void Synchronize(std::function<void()> fn);

// Queues Fn for the main thread and returns at once. Exceptions it raises are dropped.
void QueueOnMainThread(std::function<void()> fn);

// Runs the calls waiting for the main thread. Waits up to TimeoutMs for the first one when none is
// waiting. Answers whether any call ran. Must be called on the main thread.
bool CheckSynchronize(int timeoutMs = 0);

// Called (on the handing thread) whenever work is handed to the main thread.
inline constexpr THookId kWakeMainThreadHandlerHook{"SetWakeMainThreadHandler"};
void SetWakeMainThreadHandler(std::function<void()> handler);

}  // namespace ost
