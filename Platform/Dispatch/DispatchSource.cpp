/*
 * Runs a handler on a queue when a timer fires, merging firings that come faster than the handler
 * runs. Setting a timer places an entry on the timer thread; its firing submits a handler run and,
 * for a repeating timer, places the next entry. The timer thread, the queue and callers share the
 * source's state under one mutex, which functions ending in Locked expect to be held.
 */
#include "Platform/Dispatch/DispatchSource.h"

#include "Platform/Dispatch/DispatchInternal.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <limits>

using namespace DispatchInternal;

namespace {

constexpr std::uint64_t shortestRepeat = NSEC_PER_MSEC;

// Clamps to the largest signed value; a plain cast of a bigger one would turn negative and move
// the time backwards.
std::int64_t asDelta(std::uint64_t nanoseconds)
{
    return static_cast<std::int64_t>(std::min<std::uint64_t>(nanoseconds, std::numeric_limits<std::int64_t>::max()));
}

} // namespace

struct dispatch_source_s : std::enable_shared_from_this<dispatch_source_s> {
    explicit dispatch_source_s(dispatch_queue_t queue) : queue(std::move(queue)) {}

    // Timer-thread callback of the firing planned for `at` under `plan`.
    void fire(std::uint64_t plan, dispatch_time_t at);
    void resume();
    void setTimer(dispatch_time_t start, std::uint64_t interval);

    const dispatch_queue_t queue;
    std::mutex mutex;
    dispatch_block_t handler;
    unsigned suspendCount = 1;
    bool cancelled = false;
    std::uint64_t interval = DISPATCH_TIME_FOREVER;
    std::uint64_t plan = 0; // changes with every new timer setting: older firings are void
    bool parked = false; // a repeating timer fired while suspended and waits for resume
    bool eventPending = false; // a handler run is submitted or running
    bool missed = false; // fired while a handler run was pending
    bool firedWhileSuspended = false;

private:
    void scheduleLocked(dispatch_time_t at);
    void deliverLocked();
    void runHandler();
};

void dispatch_source_s::scheduleLocked(dispatch_time_t at)
{
    if (at == DISPATCH_TIME_FOREVER)
        return;
    // The weak reference lets a source die while its entry is still waiting; the entry then does
    // nothing. The timer thread releases its own mutex before firing, so scheduling with the
    // source's mutex held cannot deadlock.
    timerSchedule(at, [weak = weak_from_this(), plan = plan, at] {
        if (const auto source = weak.lock())
            source->fire(plan, at);
    });
}

void dispatch_source_s::setTimer(dispatch_time_t start, std::uint64_t newInterval)
{
    std::lock_guard lock(mutex);
    if (cancelled)
        return;
    ++plan;
    // Intervals of centuries never repeat in practice; treating them as "once" keeps the
    // arithmetic of the next firing within 64 bits.
    interval = newInterval >= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
        ? DISPATCH_TIME_FOREVER
        : std::max(newInterval, shortestRepeat);
    parked = false;
    missed = false;
    firedWhileSuspended = false;
    // fire() counts the next firing from this time, so "now" must become a concrete moment for the
    // phase to hold.
    scheduleLocked(start == DISPATCH_TIME_NOW ? dispatch_time_now_nanoseconds() : start);
}

void dispatch_source_s::fire(std::uint64_t firedPlan, dispatch_time_t at)
{
    std::lock_guard lock(mutex);
    if (firedPlan != plan || cancelled)
        return;
    if (suspendCount > 0) {
        firedWhileSuspended = true;
        parked = interval != DISPATCH_TIME_FOREVER;
        return;
    }
    if (interval != DISPATCH_TIME_FOREVER) {
        // The next firing keeps the phase; firings missed while the machine was busy are
        // skipped rather than delivered in a burst.
        const dispatch_time_t now = dispatch_time_now_nanoseconds();
        dispatch_time_t next = dispatch_time(at, asDelta(interval));
        // With at = 100, interval = 10 and now = 135, next starts as 110, behind is 25 and three
        // intervals are added, giving 140. When next equals now, one interval is still added, so
        // the result lies after now.
        if (next != DISPATCH_TIME_FOREVER && next <= now) {
            const std::uint64_t behind = now - next;
            next = dispatch_time(next, asDelta((behind / interval + 1) * interval));
        }
        scheduleLocked(next);
    }
    deliverLocked();
}

void dispatch_source_s::deliverLocked()
{
    if (eventPending) {
        missed = true;
        return;
    }
    eventPending = true;
    // runHandler() takes the same mutex, so this relies on dispatch_async never running the block
    // before it returns. The shared reference keeps the source alive until the run is over.
    dispatch_async(queue, [self = shared_from_this()] { self->runHandler(); });
}

void dispatch_source_s::runHandler()
{
    dispatch_block_t current;
    {
        std::lock_guard lock(mutex);
        if (cancelled) {
            eventPending = false;
            missed = false;
            return;
        }
        // The suspension came after this run was submitted, so the event is kept for resume()
        // instead of being lost.
        if (suspendCount > 0) {
            eventPending = false;
            missed = false;
            firedWhileSuspended = true;
            return;
        }
        current = handler;
    }
    // Called without the mutex, so the handler may itself cancel, suspend or re-time the source.
    if (current)
        current();
    current = nullptr;
    std::lock_guard lock(mutex);
    eventPending = false;
    // Firings during the run only set missed, so three of them lead to one further run.
    if (!missed || cancelled)
        return;
    missed = false;
    if (suspendCount > 0)
        firedWhileSuspended = true;
    else
        deliverLocked();
}

void dispatch_source_s::resume()
{
    std::lock_guard lock(mutex);
    // Testing for zero first keeps a surplus resume from wrapping the count.
    if (suspendCount == 0 || --suspendCount > 0 || cancelled)
        return;
    if (firedWhileSuspended) {
        firedWhileSuspended = false;
        deliverLocked();
    }
    // A parked timer restarts one full interval from now; its phase from before the suspension is
    // not kept.
    if (parked) {
        parked = false;
        scheduleLocked(dispatch_time(DISPATCH_TIME_NOW, asDelta(interval)));
    }
}

dispatch_source_t dispatch_source_create(dispatch_source_type_t type, std::uintptr_t, unsigned long,
                                         const dispatch_queue_t& queue)
{
    if (type != DISPATCH_SOURCE_TYPE_TIMER || !queue)
        return nullptr;
    return std::make_shared<dispatch_source_s>(queue);
}

void dispatch_source_set_event_handler(const dispatch_source_t& source, const dispatch_block_t& handler)
{
    if (!source)
        return;
    // Declared before the lock, hence destroyed after its release: the old handler's captures are
    // not freed under the mutex.
    dispatch_block_t previous;
    std::lock_guard lock(source->mutex);
    if (source->cancelled)
        return;
    previous = std::exchange(source->handler, handler);
}

void dispatch_source_set_timer(const dispatch_source_t& source, dispatch_time_t start, std::uint64_t interval,
                               std::uint64_t)
{
    if (source)
        source->setTimer(start, interval);
}

void dispatch_suspend(const dispatch_source_t& source)
{
    if (!source)
        return;
    std::lock_guard lock(source->mutex);
    if (source->suspendCount < std::numeric_limits<unsigned>::max())
        ++source->suspendCount;
}

void dispatch_resume(const dispatch_source_t& source)
{
    if (source)
        source->resume();
}

void dispatch_source_cancel(const dispatch_source_t& source)
{
    if (!source)
        return;
    dispatch_block_t released;
    std::lock_guard lock(source->mutex);
    source->cancelled = true;
    ++source->plan;
    // Dropping the handler also breaks the reference cycle of a handler that captures its own
    // source.
    released = std::exchange(source->handler, nullptr);
}

long dispatch_source_testcancel(const dispatch_source_t& source)
{
    if (!source)
        return 0;
    std::lock_guard lock(source->mutex);
    return source->cancelled ? 1 : 0;
}
