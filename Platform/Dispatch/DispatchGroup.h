#pragma once

#include "Platform/Dispatch/DispatchBlock.h"
#include "Platform/Dispatch/DispatchObject.h"
#include "Platform/Dispatch/DispatchTime.h"

// A group counts pieces of work that are still outstanding.
dispatch_group_t dispatch_group_create();

// One more piece of work (enter) / one piece done (leave). A leave without a matching enter is
// ignored.
void dispatch_group_enter(const dispatch_group_t& group);
void dispatch_group_leave(const dispatch_group_t& group);

// dispatch_async of `block` on `queue`, counted by the group until it has run.
void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, const dispatch_block_t& block);

// Submits `block` to `queue` once nothing is outstanding (at once when nothing is).
void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, const dispatch_block_t& block);

// Waits until nothing is outstanding: 0 then, non-zero when `timeout` came first.
long dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout);
