#pragma once

#include "Platform/Dispatch/DispatchObject.h"
#include "Platform/Dispatch/DispatchTime.h"

// A counting semaphore. Null for a negative initial value.
dispatch_semaphore_t dispatch_semaphore_create(long value);

// Adds one to the count (saturating); non-zero when a waiting thread was woken.
long dispatch_semaphore_signal(const dispatch_semaphore_t& semaphore);

// Takes one from the count, waiting while it is 0: 0 when obtained, non-zero when `timeout`
// came first. Blocks the calling thread (the worker pool adds a thread meanwhile when needed).
long dispatch_semaphore_wait(const dispatch_semaphore_t& semaphore, dispatch_time_t timeout);
