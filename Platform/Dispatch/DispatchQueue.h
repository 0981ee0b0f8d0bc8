#pragma once

#include "Platform/Dispatch/DispatchBlock.h"
#include "Platform/Dispatch/DispatchObject.h"
#include "Platform/Dispatch/DispatchTime.h"

#include <cstddef>
#include <functional>

// Queues.
//  - The main queue runs its blocks one after another on the main thread
//    (see Platform/Dispatch/DispatchMainQueue.h for who drains it and which thread is main).
//  - The five global queues, one per quality-of-service class, run their blocks concurrently
//    on one elastic worker pool shared by the whole process. The pool adds threads while all of
//    its threads are blocked, so work parked on semaphores never starves other work; idle
//    threads retire after a few seconds. Pending work of a higher class starts first.
//  - Queues made by dispatch_queue_create are serial (one block at a time, in submission order)
//    or concurrent (blocks run together; a barrier block runs alone, after every block submitted
//    before it and before every block submitted after it). They run their work on their target
//    queue: by default the global queue of the default class; dispatch_set_target_queue may name
//    the main queue, a global queue or another created queue.

using dispatch_qos_class_t = unsigned int;
inline constexpr dispatch_qos_class_t QOS_CLASS_USER_INTERACTIVE = 0x21;
inline constexpr dispatch_qos_class_t QOS_CLASS_USER_INITIATED = 0x19;
inline constexpr dispatch_qos_class_t QOS_CLASS_DEFAULT = 0x15;
inline constexpr dispatch_qos_class_t QOS_CLASS_UTILITY = 0x11;
inline constexpr dispatch_qos_class_t QOS_CLASS_BACKGROUND = 0x09;
inline constexpr dispatch_qos_class_t QOS_CLASS_UNSPECIFIED = 0x00;

enum class dispatch_queue_attr_t { serial, concurrent };
inline constexpr dispatch_queue_attr_t DISPATCH_QUEUE_SERIAL = dispatch_queue_attr_t::serial;
inline constexpr dispatch_queue_attr_t DISPATCH_QUEUE_CONCURRENT = dispatch_queue_attr_t::concurrent;

// The main queue of the process (always the same object).
dispatch_queue_t dispatch_get_main_queue();

// The global queue of a quality-of-service class (QOS_CLASS_UNSPECIFIED gives the default
// class); `flags` must be 0. Null for an unknown class or non-zero flags.
dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long flags);

// A new queue. `label` may be null; it is copied. Two queues with the same label are two queues.
dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr = DISPATCH_QUEUE_SERIAL);

// The label given at creation ("main-thread" for the main queue, "global.user-interactive",
// "global.user-initiated", "global.default", "global.utility", "global.background" for the global
// queues); "" for a null queue or a queue made without a label.
const char* dispatch_queue_get_label(const dispatch_queue_t& queue);

// Makes `queue` run its work on `target` (null: the default global queue). Ignored for the main
// and global queues, and when the new target would run, directly or not, on `queue` itself.
void dispatch_set_target_queue(const dispatch_queue_t& queue, const dispatch_queue_t& target);

// Submits `block`; returns at once. The block never runs before dispatch_async returns.
void dispatch_async(const dispatch_queue_t& queue, const dispatch_block_t& block);

// Runs `block` on `queue` and returns when it has run. The block respects the queue's rules
// (serial exclusion, barriers). On a global queue it runs on the calling thread, and so it does
// on a created queue that runs directly on a global queue when the queue lets it start at once
// (like taking a lock); otherwise it runs on the queue's own thread. When the calling
// thread already holds the queue exclusively (it is running a block of that queue or of a serial
// queue it runs on, or it is the main thread and the queue runs on the main queue), the block runs
// at once on the calling thread instead of waiting for itself forever.
void dispatch_sync(const dispatch_queue_t& queue, const dispatch_block_t& block);

// Submits `block` when `when` has come (at once, still asynchronously, for a past time or
// DISPATCH_TIME_NOW). DISPATCH_TIME_FOREVER never submits it.
void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, const dispatch_block_t& block);

// As dispatch_async and dispatch_sync, as a barrier on a concurrent created queue; on the other
// queues exactly dispatch_async and dispatch_sync.
void dispatch_barrier_async(const dispatch_queue_t& queue, const dispatch_block_t& block);
void dispatch_barrier_sync(const dispatch_queue_t& queue, const dispatch_block_t& block);

// Calls `block` once for each index 0 ..< iterations through `queue` (concurrently on a
// concurrent queue, one at a time on a serial one) and returns when all have returned.
// 0 iterations return at once.
void dispatch_apply(std::size_t iterations, const dispatch_queue_t& queue,
                    const std::function<void(std::size_t)>& block);

// Queue-specific data: a value stored on a queue under a key (an address). A previous value
// under the same key is handed to its destructor (when given); so are the values left when the
// queue is destroyed. A null context removes the key.
using dispatch_function_t = void (*)(void*);
void dispatch_queue_set_specific(const dispatch_queue_t& queue, const void* key, void* context,
                                 dispatch_function_t destructor);
void* dispatch_queue_get_specific(const dispatch_queue_t& queue, const void* key);

// The value found for `key` from the calling context: the queue of the running block, then its
// target, its target's target... Code of the main thread outside any block counts as running on
// the main queue. Null when none of them has the key.
void* dispatch_get_specific(const void* key);
