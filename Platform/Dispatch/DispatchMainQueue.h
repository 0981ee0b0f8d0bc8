#pragma once

#include <cstddef>
#include <functional>

// The main queue and the main thread.
//
// The main thread is the process's initial thread (the one that entered main()), unless
// dispatch_main_queue_set_main_thread() names another. Only the main thread runs blocks of the
// main queue (and of the queues that target it), in submission order.
//
// Who drains it:
//  - in the application (and in tests with MAIN widgets), the Qt GUI thread's event loop, after
//    dispatchInstallQtMainQueueIntegration() (Platform/Dispatch/DispatchQt.h): submitting to an
//    empty main queue posts one event that drains it;
//  - in tests without Qt, the test itself, on the main thread, with dispatch_main_queue_drain()
//    or dispatch_main_queue_run_until().

// Makes the calling thread the main thread. Call it before any block is submitted to the main
// queue from elsewhere (the Qt integration calls it on the GUI thread).
void dispatch_main_queue_set_main_thread();

// Whether the calling thread is the main thread.
bool dispatch_is_main_thread();

// Runs the blocks that are in the main queue when the call starts (blocks they submit wait for
// the next drain), on the calling thread, and answers how many ran. Does nothing and answers 0
// when called off the main thread. May be nested (a block may drain the queue itself).
std::size_t dispatch_main_queue_drain();

// Drains the main queue until `predicate` answers true or `timeoutSeconds` have passed; answers
// the last answer of the predicate. The predicate is checked on the main thread after every
// drain, and at least every few milliseconds even when nothing arrives (it may depend on work of
// other threads). When an event pump is installed (the Qt integration installs one), it runs
// between drains, so timers and posted events of the event loop keep working.
// Answers false at once when called off the main thread.
bool dispatch_main_queue_run_until(const std::function<bool()>& predicate, double timeoutSeconds);

// Called (from any thread) when the main queue gets work while no drain is requested; it must
// arrange for dispatch_main_queue_drain() to run soon on the main thread, and must not run
// blocks itself. Called at once when work is already waiting. Null removes the hook.
void dispatch_main_queue_set_wakeup_hook(std::function<void()> hook);

// Run by dispatch_main_queue_run_until() between drains, on the main thread, to process the
// events of an event loop without waiting for new ones. Null removes it.
void dispatch_main_queue_set_event_pump(std::function<void()> pump);
