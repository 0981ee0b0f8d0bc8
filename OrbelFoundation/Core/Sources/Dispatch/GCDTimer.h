#pragma once

#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "Platform/Dispatch/DispatchSource.h"
#include "Platform/Foundation/NSDate.h"

#include <functional>
#include <memory>

// A repeating timer whose handler runs on a queue, with balanced suspend and resume: however
// often they are called, the timer is either suspended or running.
//
// Timers are shared objects: make them with create(), createSuspended() or createAutoStart().
// The handler reaches its timer through a weak reference (it does not keep it alive); when the
// last owner lets the timer go, it stops.
class GCDTimer : public std::enable_shared_from_this<GCDTimer> {
public:
    using EventHandler = std::function<void(GCDTimer& timer)>;

    // A suspended timer with no interval and no handler.
    static std::shared_ptr<GCDTimer> create(GCDQueue queue);
    // Fires every `interval` seconds (the first one interval from now) once resumed.
    static std::shared_ptr<GCDTimer> createSuspended(GCDQueue queue, double interval, EventHandler eventHandler);
    // The same, already running.
    static std::shared_ptr<GCDTimer> createAutoStart(GCDQueue queue, double interval, EventHandler eventHandler);

    virtual ~GCDTimer();

    // Replaces the handler.
    void setEventHandler(EventHandler handler);
    // Fires one interval from now, then every interval. Negative or not-a-number seconds count
    // as 0; intervals beyond the 64-bit nanosecond range never repeat (and never fire).
    void setTimer(double interval);
    void setTimer(double interval, double leeway);
    // Fires one interval after `startDate` on the wall clock, then every interval.
    void setWallTimer(const NSDate& startDate, double interval);
    void setWallTimer(const NSDate& startDate, double interval, double leeway);

    void resume();
    void suspend();
    bool isRunning() const;

    const GCDQueue& queue() const { return m_queue; }
    // The platform source (a new reference).
    dispatch_source_t dispatchSource() const { return m_rawObject; }

    GCDTimer(const GCDTimer&) = delete;
    GCDTimer& operator=(const GCDTimer&) = delete;

protected:
    explicit GCDTimer(GCDQueue queue);

private:
    void setTimer(dispatch_time_t start, double interval, double leeway);

    const GCDQueue m_queue;
    const dispatch_source_t m_rawObject;
    const dispatch_queue_t m_barrierQueue; // "com.GCDTimer.barrierQueue": guards m_isSuspended
    bool m_isSuspended = true;
};
