/*
 * Resolves a queue value to its platform queue and submits blocks to it. The closure forms wrap
 * their closure in a GCDBlock and hand over to the block forms, which make the dispatch call and
 * answer that same block, so the caller can cancel, wait for or chain on the submitted work. The
 * four create functions share createCustom, which answers a Custom value.
 */
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"

#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDDispatchTimeFromNowForSeconds.h"

namespace {

// Its address marks queues for isCurrentExecutionContext(); the value is never read.
const char executionContextKey = 0;

} // namespace

dispatch_queue_t GCDQueue::dispatchQueue() const
{
    switch (m_case) {
    case Case::Main: return dispatch_get_main_queue();
    case Case::UserInteractive: return dispatch_get_global_queue(QOS_CLASS_USER_INTERACTIVE, 0);
    case Case::UserInitiated: return dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0);
    case Case::Default: return dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0);
    case Case::Utility: return dispatch_get_global_queue(QOS_CLASS_UTILITY, 0);
    case Case::Background: return dispatch_get_global_queue(QOS_CLASS_BACKGROUND, 0);
    case Case::Custom: return m_queue;
    }
    // The switch covers each named case, so this only serves an m_case outside the enumeration.
    return nullptr;
}

GCDQueue GCDQueue::createSerial(const std::string& label)
{
    return createCustom(false, label, std::nullopt);
}

GCDQueue GCDQueue::createSerial(const std::string& label, const GCDQueue& targetQueue)
{
    return createCustom(false, label, targetQueue);
}

GCDQueue GCDQueue::createConcurrent(const std::string& label)
{
    return createCustom(true, label, std::nullopt);
}

GCDQueue GCDQueue::createConcurrent(const std::string& label, const GCDQueue& targetQueue)
{
    return createCustom(true, label, targetQueue);
}

GCDQueue GCDQueue::createCustom(bool isConcurrent, const std::string& label, const std::optional<GCDQueue>& targetQueue)
{
    dispatch_queue_t queue =
        dispatch_queue_create(label.c_str(), isConcurrent ? DISPATCH_QUEUE_CONCURRENT : DISPATCH_QUEUE_SERIAL);
    // The target is set before the queue is handed out, while no work can have been submitted to
    // it yet.
    if (targetQueue)
        dispatch_set_target_queue(queue, targetQueue->dispatchQueue());
    return Custom(std::move(queue));
}

GCDBlock GCDQueue::async(std::function<void()> closure) const
{
    return async(GCDBlock(std::move(closure)));
}

GCDBlock GCDQueue::async(const GCDBlock& block) const
{
    // The block is shared, not copied, so a cancel on the answer reaches the queued work as long
    // as it has not started.
    dispatch_async(dispatchQueue(), block.dispatchBlock());
    return block;
}

GCDBlock GCDQueue::sync(std::function<void()> closure) const
{
    return sync(GCDBlock(std::move(closure)));
}

GCDBlock GCDQueue::sync(const GCDBlock& block) const
{
    // Must not be called from work already running on the same serial queue: the call would wait
    // for a block that cannot start until the caller returns, a deadlock.
    dispatch_sync(dispatchQueue(), block.dispatchBlock());
    return block;
}

GCDBlock GCDQueue::after(double delay, std::function<void()> closure) const
{
    return after(delay, GCDBlock(std::move(closure)));
}

GCDBlock GCDQueue::after(double delay, const GCDBlock& block) const
{
    // A delay beyond the nanosecond range becomes DISPATCH_TIME_FOREVER, so the block is never
    // due.
    dispatch_after(GCDDispatchTimeFromNowForSeconds(delay), dispatchQueue(), block.dispatchBlock());
    return block;
}

GCDBlock GCDQueue::barrierAsync(std::function<void()> closure) const
{
    return barrierAsync(GCDBlock(std::move(closure)));
}

GCDBlock GCDQueue::barrierAsync(const GCDBlock& block) const
{
    // The block runs alone only on a concurrent queue made by createConcurrent or the like; on a
    // global queue dispatch treats a barrier as a plain async.
    dispatch_barrier_async(dispatchQueue(), block.dispatchBlock());
    return block;
}

GCDBlock GCDQueue::barrierSync(std::function<void()> closure) const
{
    return barrierSync(GCDBlock(std::move(closure)));
}

GCDBlock GCDQueue::barrierSync(const GCDBlock& block) const
{
    dispatch_barrier_sync(dispatchQueue(), block.dispatchBlock());
    return block;
}

bool GCDQueue::isCurrentExecutionContext() const
{
    // The local reference keeps the queue alive while its address is used as the mark. The mark
    // owns nothing, hence the null destructor below.
    const dispatch_queue_t queue = dispatchQueue();
    if (!queue)
        return false;
    // Marking the queue again on every call is harmless: the value is always the queue itself.
    dispatch_queue_set_specific(queue, &executionContextKey, queue.get(), nullptr);
    // The lookup starts at the current queue and moves on to its target when the key is not set
    // there, so an unmarked queue answers with the mark of its target.
    return dispatch_get_specific(&executionContextKey) == queue.get();
}
