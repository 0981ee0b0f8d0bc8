/*
 * Wraps closures as dispatch blocks that can be run, chained, cancelled or waited for. The static
 * functions hand the closure to a queue and pass back the block it answers with, which is the
 * handle for the later calls.
 */
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"

#include "OrbelFoundation/Core/Sources/Dispatch/GCDDispatchTimeFromNowForSeconds.h"
#include "Platform/Foundation/NSDate.h"

// Each closure runs as it is: there is no autorelease pool to open around it here.
GCDBlock::GCDBlock(std::function<void()> closure)
    : m_block(dispatch_block_create(DISPATCH_BLOCK_INHERIT_QOS_CLASS, std::move(closure)))
{
}

GCDBlock GCDBlock::async(const GCDQueue& queue, std::function<void()> closure)
{
    return queue.async(std::move(closure));
}

GCDBlock GCDBlock::sync(const GCDQueue& queue, std::function<void()> closure)
{
    return queue.sync(std::move(closure));
}

GCDBlock GCDBlock::after(const GCDQueue& queue, double delay, std::function<void()> closure)
{
    return queue.after(delay, std::move(closure));
}

GCDBlock GCDBlock::barrierAsync(const GCDQueue& queue, std::function<void()> closure)
{
    return queue.barrierAsync(std::move(closure));
}

GCDBlock GCDBlock::barrierSync(const GCDQueue& queue, std::function<void()> closure)
{
    return queue.barrierSync(std::move(closure));
}

void GCDBlock::perform() const
{
    // Runs the block on the calling thread, without a queue.
    m_block();
}

GCDBlock GCDBlock::notify(const GCDQueue& queue, std::function<void()> closure) const
{
    // Wrapped before it is registered, so the caller receives a handle to the follow-up itself and
    // can cancel it or chain another.
    GCDBlock next(std::move(closure));
    dispatch_block_notify(m_block, queue.dispatchQueue(), next.m_block);
    return next;
}

void GCDBlock::cancel() const
{
    // A block that has already started is not interrupted.
    dispatch_block_cancel(m_block);
}

void GCDBlock::wait() const
{
    dispatch_block_wait(m_block, DISPATCH_TIME_FOREVER);
}

long GCDBlock::wait(double seconds) const
{
    // Zero means the block finished in time, nonzero that the wait timed out.
    return dispatch_block_wait(m_block, GCDDispatchTimeFromNowForSeconds(seconds));
}

long GCDBlock::wait(const NSDate& date) const
{
    return wait(date.timeIntervalSinceNow());
}
