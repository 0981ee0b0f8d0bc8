/*
 * Wraps a dispatch timer source whose fires reach the handler through a weak reference to the
 * timer. The source starts out suspended, is given its times and handler, and fires only after
 * resume. Since dispatch counts suspensions, m_isSuspended, read and changed under a barrier on
 * m_barrierQueue, decides whether a resume or suspend is passed on to the source.
 */
#include "OrbelFoundation/Core/Sources/Dispatch/GCDTimer.h"

#include "OrbelFoundation/Core/Sources/Dispatch/GCDTimeSpecForTimeInterval.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Seconds as timer nanoseconds, cut toward zero. Negative or not-a-number seconds count as 0;
// beyond the 64-bit range, DISPATCH_TIME_FOREVER (never).
std::uint64_t timerNanoseconds(double seconds)
{
    // Half a second gives 500000000; a fraction of a nanosecond is dropped by the cast at the end.
    const double nanoseconds = seconds * 1e9;
    if (std::isnan(nanoseconds) || nanoseconds <= 0)
        return 0;
    if (nanoseconds >= 9223372036854775808.0)
        return DISPATCH_TIME_FOREVER;
    return static_cast<std::uint64_t>(nanoseconds);
}

} // namespace

std::shared_ptr<GCDTimer> GCDTimer::create(GCDQueue queue)
{
    return std::shared_ptr<GCDTimer>(new GCDTimer(std::move(queue)));
}

std::shared_ptr<GCDTimer> GCDTimer::createSuspended(GCDQueue queue, double interval, EventHandler eventHandler)
{
    // The handler is set after create has returned because setEventHandler takes a weak reference,
    // which exists only once a shared_ptr owns the timer.
    auto timer = create(std::move(queue));
    timer->setTimer(interval);
    timer->setEventHandler(std::move(eventHandler));
    return timer;
}

std::shared_ptr<GCDTimer> GCDTimer::createAutoStart(GCDQueue queue, double interval, EventHandler eventHandler)
{
    auto timer = createSuspended(std::move(queue), interval, std::move(eventHandler));
    timer->resume();
    return timer;
}

// The source is made from m_queue, not from the parameter, which has already been moved from; this
// relies on m_queue being declared first. A new source is suspended, which matches the initial
// m_isSuspended.
GCDTimer::GCDTimer(GCDQueue queue)
    : m_queue(std::move(queue)),
      m_rawObject(dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, m_queue.dispatchQueue())),
      m_barrierQueue(dispatch_queue_create("com.GCDTimer.barrierQueue", DISPATCH_QUEUE_CONCURRENT))
{
}

GCDTimer::~GCDTimer()
{
    // The order matters. The empty handler goes in first so that resuming does not bring the old
    // one back, and the resume comes before the release because dispatch traps when a suspended
    // source is released.
    dispatch_source_set_event_handler(m_rawObject, [] {});
    resume();
    dispatch_source_cancel(m_rawObject);
}

void GCDTimer::setEventHandler(EventHandler handler)
{
    const std::weak_ptr<GCDTimer> weak = weak_from_this();
    dispatch_source_set_event_handler(m_rawObject, [weak, handler = std::move(handler)] {
        if (!handler)
            return;
        // The strong reference keeps the timer alive during the call, even if the handler drops
        // the last other owner. Once the timer is gone, a late fire does nothing.
        if (const auto timer = weak.lock())
            handler(*timer);
    });
}

void GCDTimer::setTimer(double interval)
{
    setTimer(interval, 0);
}

void GCDTimer::setTimer(double interval, double leeway)
{
    const std::uint64_t nanoseconds = timerNanoseconds(interval);
    // DISPATCH_TIME_FOREVER has all bits set and would turn into -1 in the signed cast, a start
    // just before now instead of never.
    const dispatch_time_t start = nanoseconds == DISPATCH_TIME_FOREVER
        ? DISPATCH_TIME_FOREVER
        : dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(nanoseconds));
    dispatch_source_set_timer(m_rawObject, start, nanoseconds, timerNanoseconds(leeway));
}

void GCDTimer::setWallTimer(const NSDate& startDate, double interval)
{
    setWallTimer(startDate, interval, 0);
}

void GCDTimer::setWallTimer(const NSDate& startDate, double interval, double leeway)
{
    const std::uint64_t nanoseconds = timerNanoseconds(interval);
    const timespec startSpec = GCDTimeSpecForTimeInterval(startDate.timeIntervalSince1970());
    // With a start date 100 s after 1970 and an interval of 5 s, the first fire is due at 105 s on
    // the wall clock.
    const dispatch_time_t start = nanoseconds == DISPATCH_TIME_FOREVER
        ? DISPATCH_TIME_FOREVER
        : dispatch_walltime(&startSpec, static_cast<std::int64_t>(nanoseconds));
    dispatch_source_set_timer(m_rawObject, start, nanoseconds, timerNanoseconds(leeway));
}

void GCDTimer::resume()
{
    bool wasSuspended = false;
    // Reading and clearing the flag in one barrier lets a single caller see the change: of two
    // resumes in a row, the second finds false and leaves the source alone. One resume too many
    // would trap.
    dispatch_barrier_sync(m_barrierQueue, [&] {
        wasSuspended = m_isSuspended;
        m_isSuspended = false;
    });
    if (wasSuspended)
        dispatch_resume(m_rawObject);
}

void GCDTimer::suspend()
{
    bool wasSuspended = true;
    dispatch_barrier_sync(m_barrierQueue, [&] {
        wasSuspended = m_isSuspended;
        m_isSuspended = true;
    });
    if (!wasSuspended)
        dispatch_suspend(m_rawObject);
}

bool GCDTimer::isRunning() const
{
    bool suspended = true;
    // The answer is a snapshot; another thread may suspend or resume the timer right after it.
    dispatch_barrier_sync(m_barrierQueue, [&] { suspended = m_isSuspended; });
    return !suspended;
}
