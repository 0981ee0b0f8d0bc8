#include "OrbelFoundation/Core/Sources/Dispatch/GCDTimedBlock.h"

std::shared_ptr<GCDTimedBlock> GCDTimedBlock::create(double delay, GCDQueue queue)
{
    return std::shared_ptr<GCDTimedBlock>(new GCDTimedBlock(delay, std::move(queue)));
}

GCDTimedBlock::GCDTimedBlock(double delay, GCDQueue queue) : m_delay(delay), m_queue(std::move(queue)) {}

bool GCDTimedBlock::pending() const
{
    std::lock_guard lock(m_mutex);
    return !m_block.has_value();
}

void GCDTimedBlock::start(std::function<void()> closure)
{
    m_queue.async(std::move(closure));
    std::lock_guard lock(m_mutex);
    m_startDate = NSDate::date();
}

double GCDTimedBlock::remainingWait() const
{
    if (!m_startDate)
        return 0;
    const double sinceNow = m_startDate->timeIntervalSinceNow();
    // A start date more than `delay` ahead (the clock was set back): no wait.
    return m_delay < sinceNow ? 0 : m_delay + sinceNow;
}

void GCDTimedBlock::end(std::function<void()> closure)
{
    std::unique_lock lock(m_mutex);
    const double wait = remainingWait();
    const std::weak_ptr<GCDTimedBlock> weak = weak_from_this();
    GCDBlock action([weak, closure = std::move(closure)] {
        if (closure)
            closure();
        if (const auto self = weak.lock()) {
            std::lock_guard lock(self->m_mutex);
            self->m_block.reset();
        }
    });
    // The timed block stays alive until its action has run (or been skipped after a cancel):
    // a notification holds it until then. Holding it from the action itself would make a cycle
    // through m_block that a cancelled action never breaks.
    if (auto self = weak.lock())
        dispatch_block_notify(action.dispatchBlock(), m_queue.dispatchQueue(), [self] {});
    // Scheduled under the lock, so that an action running at once on another thread cannot
    // clear the block before it is stored.
    m_block = m_queue.after(wait, action);
}

void GCDTimedBlock::cancel()
{
    std::lock_guard lock(m_mutex);
    if (m_block)
        m_block->cancel();
}
