#pragma once

#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "Platform/Foundation/NSDate.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Runs a start action at once and an end action no sooner than `delay` seconds after the start:
// a progress indicator, once started, stays on screen for a minimum time however quickly the
// work ends.
//
// Timed blocks are shared objects: make them with create() (or std::make_shared of a subclass).
// A scheduled end action keeps its timed block alive until it has run.
class GCDTimedBlock : public std::enable_shared_from_this<GCDTimedBlock> {
public:
    static std::shared_ptr<GCDTimedBlock> create(double delay, GCDQueue queue = GCDQueue::Main());
    virtual ~GCDTimedBlock() = default;

    // True when no end action is held (nothing scheduled, or the last one has run).
    virtual bool pending() const;

    // Submits `closure` to the queue (never run before start returns) and notes the start date.
    virtual void start(std::function<void()> closure);
    // Schedules `closure` on the queue once `delay` seconds have passed since the last start
    // (as soon as possible when they have, or when there was no start). The new end action
    // replaces the one held, which still runs. When an end action has run, none is held any more.
    virtual void end(std::function<void()> closure);
    // Cancels the end action held (a running one is not interrupted); it stays held.
    virtual void cancel();

    double delay() const { return m_delay; }
    const GCDQueue& queue() const { return m_queue; }

    GCDTimedBlock(const GCDTimedBlock&) = delete;
    GCDTimedBlock& operator=(const GCDTimedBlock&) = delete;

protected:
    explicit GCDTimedBlock(double delay, GCDQueue queue = GCDQueue::Main());

private:
    // The wait before an end action may run, from the start date and the delay.
    double remainingWait() const;

    const double m_delay;
    const GCDQueue m_queue;
    // Guarded: the actions may run on another thread than the caller's when the queue is not
    // the caller's own.
    mutable std::mutex m_mutex;
    std::optional<NSDate> m_startDate;
    std::optional<GCDBlock> m_block;
};
