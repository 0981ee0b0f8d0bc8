/*
 * Runs a block's closure, records its first completion, and passes that completion to waiters and
 * notifications. The block's mutex guards the finished flag and the notification list, so a
 * notification is either stored for invoke() to submit or sent straight to its queue. Cancelling
 * only sets an atomic flag, which invoke() reads once before it calls the closure.
 */
#include "Platform/Dispatch/DispatchBlock.h"

#include "Platform/Dispatch/DispatchInternal.h"

using namespace DispatchInternal;

void dispatch_block_s::invoke()
{
    if (!cancelled.load())
        work();
    // Notifications are moved out under the lock and submitted after it is released, so no queue
    // code runs while the block's mutex is held. A second run may call the closure again, but it
    // returns at the finished check and notifies nobody twice.
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> toSubmit;
    {
        std::lock_guard lock(mutex);
        if (finished)
            return;
        finished = true;
        toSubmit.swap(notifications);
        finishedCondition.notify_all();
    }
    for (const auto& [queue, notification] : toSubmit)
        dispatch_async(queue, notification);
}

std::shared_ptr<dispatch_block_s> dispatch_block_t::make(std::function<void()> closure)
{
    if (!closure)
        return nullptr;
    return std::make_shared<dispatch_block_s>(std::move(closure));
}

void dispatch_block_t::operator()() const
{
    if (m_object)
        m_object->invoke();
}

dispatch_block_t dispatch_block_create(dispatch_block_flags_t, std::function<void()> work)
{
    // An empty function gives a null block.
    return work ? dispatch_block_t(std::move(work)) : dispatch_block_t();
}

void dispatch_block_perform(dispatch_block_flags_t flags, std::function<void()> work)
{
    dispatch_block_create(flags, std::move(work))();
}

void dispatch_block_cancel(const dispatch_block_t& block)
{
    if (block)
        block.object()->cancelled.store(true);
}

long dispatch_block_testcancel(const dispatch_block_t& block)
{
    return block && block.object()->cancelled.load() ? 1 : 0;
}

long dispatch_block_wait(const dispatch_block_t& block, dispatch_time_t timeout)
{
    if (!block)
        return 0;
    dispatch_block_s& object = *block.object();
    std::unique_lock lock(object.mutex);
    if (object.finished)
        return 0;
    BlockingScope blocking;
    return waitUntil(object.finishedCondition, lock, timeout, [&] { return object.finished; }) ? 0 : 1;
}

void dispatch_block_notify(const dispatch_block_t& block, const dispatch_queue_t& queue,
                           const dispatch_block_t& notification)
{
    if (!block || !queue || !notification)
        return;
    dispatch_block_s& object = *block.object();
    {
        std::lock_guard lock(object.mutex);
        // The check and the append share one lock with invoke(), so completion cannot slip between
        // them and leave the notification stranded.
        if (!object.finished) {
            object.notifications.emplace_back(queue, notification);
            return;
        }
    }
    dispatch_async(queue, notification);
}
