/*
 * Keeps a count of outstanding work and acts when it falls to zero: the last leave wakes the
 * waiters and submits the stored notifications. Count and list share one mutex, so a notification
 * is either stored for that last leave or submitted at once. The group can be entered again
 * afterwards, but each stored notification is submitted once.
 */
#include "Platform/Dispatch/DispatchGroup.h"

#include "Platform/Dispatch/DispatchInternal.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <cstdint>

using namespace DispatchInternal;

struct dispatch_group_s {
    std::mutex mutex;
    std::condition_variable empty;
    std::int64_t outstanding = 0;
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> notifications;
};

dispatch_group_t dispatch_group_create()
{
    return std::make_shared<dispatch_group_s>();
}

void dispatch_group_enter(const dispatch_group_t& group)
{
    if (!group)
        return;
    std::lock_guard lock(group->mutex);
    ++group->outstanding;
}

void dispatch_group_leave(const dispatch_group_t& group)
{
    if (!group)
        return;
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> toSubmit;
    {
        std::lock_guard lock(group->mutex);
        if (group->outstanding == 0)
            return; // unbalanced: nothing to leave
        // After two enters, the first leave takes the count from 2 to 1 and returns here; the
        // second reaches 0 and takes the list.
        if (--group->outstanding > 0)
            return;
        toSubmit.swap(group->notifications);
        group->empty.notify_all();
    }
    for (const auto& [queue, block] : toSubmit)
        dispatch_async(queue, block);
}

void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, const dispatch_block_t& block)
{
    if (!group || !queue || !block)
        return;
    // Entering before the submit means a wait or notify made right after this call already counts
    // the block, even if no thread has started it.
    dispatch_group_enter(group);
    dispatch_async(queue, [group, block] {
        block();
        dispatch_group_leave(group);
    });
}

void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, const dispatch_block_t& block)
{
    if (!group || !queue || !block)
        return;
    {
        std::lock_guard lock(group->mutex);
        if (group->outstanding > 0) {
            group->notifications.emplace_back(queue, block);
            return;
        }
    }
    dispatch_async(queue, block);
}

long dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout)
{
    if (!group)
        return 0;
    std::unique_lock lock(group->mutex);
    if (group->outstanding == 0)
        return 0;
    BlockingScope blocking;
    // The predicate reads the current count, so a group entered again before the waiter wakes
    // keeps it waiting.
    return waitUntil(group->empty, lock, timeout, [&] { return group->outstanding == 0; }) ? 0 : 1;
}
