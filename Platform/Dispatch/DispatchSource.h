#pragma once

#include "Platform/Dispatch/DispatchBlock.h"
#include "Platform/Dispatch/DispatchObject.h"
#include "Platform/Dispatch/DispatchTime.h"

#include <cstdint>

// Dispatch sources; timers are the only type.
enum class dispatch_source_type_t { timer };
inline constexpr dispatch_source_type_t DISPATCH_SOURCE_TYPE_TIMER = dispatch_source_type_t::timer;

// A new source delivering its events to `queue`; it starts suspended (one dispatch_resume
// starts it). `handle` and `mask` must be 0. Null for a null queue.
dispatch_source_t dispatch_source_create(dispatch_source_type_t type, std::uintptr_t handle, unsigned long mask,
                                         const dispatch_queue_t& queue);

// The block run on the source's queue for each event; replaces the previous one.
// Events are coalesced: while a handler run is pending or running, further firings make one
// more run after it, never a concurrent one.
void dispatch_source_set_event_handler(const dispatch_source_t& source, const dispatch_block_t& handler);

// Fires first at `start`, then every `interval` nanoseconds (DISPATCH_TIME_FOREVER: once).
// Intervals below one millisecond repeat every millisecond. A start of DISPATCH_TIME_FOREVER
// never fires. `leeway` is accepted; firings are as close to their time as the clock allows.
void dispatch_source_set_timer(const dispatch_source_t& source, dispatch_time_t start, std::uint64_t interval,
                               std::uint64_t leeway);

// Suspension counts: a suspended source delivers nothing; firings that fall in a suspension
// make one event when it is resumed. A resume beyond the suspensions is ignored.
void dispatch_suspend(const dispatch_source_t& source);
void dispatch_resume(const dispatch_source_t& source);

// Stops the source for good: no event is delivered afterwards (a running handler finishes).
void dispatch_source_cancel(const dispatch_source_t& source);
long dispatch_source_testcancel(const dispatch_source_t& source);
