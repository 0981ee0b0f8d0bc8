#pragma once

// Private to Platform/Dispatch: the objects behind the handles and the process-wide machinery
// (worker pool, timer thread, per-thread queue context).

#include "Platform/Dispatch/DispatchBlock.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DispatchTime.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace DispatchInternal {

using Work = std::function<void()>;

enum class QueueKind { main, global, serial, concurrent };

// Index of a global queue in the pool's priority order: 0 (user interactive) is served first.
inline constexpr int qosCount = 5;

// --- Times --------------------------------------------------------------------------------

std::chrono::steady_clock::time_point timePoint(dispatch_time_t when);

// Waits on `condition` until `ready()` or `deadline` (NOW: no wait, FOREVER: no limit);
// answers ready().
template <class Predicate>
bool waitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, dispatch_time_t deadline,
               Predicate ready)
{
    if (deadline == DISPATCH_TIME_FOREVER) {
        condition.wait(lock, ready);
        return true;
    }
    if (deadline == DISPATCH_TIME_NOW)
        return ready();
    return condition.wait_until(lock, timePoint(deadline), ready);
}

// --- Per-thread queue context ---------------------------------------------------------------

struct Frame {
    dispatch_queue_s* queue;
    bool barrier;
};

// Marks the calling thread as running a block of `queue` for its lifetime.
class FrameScope {
public:
    FrameScope(dispatch_queue_s* queue, bool barrier);
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
};

const std::vector<Frame>& currentFrames();

// --- Worker pool ----------------------------------------------------------------------------

// Runs `work` on a pool thread as a block of the global queue `queue`.
void poolSubmit(dispatch_queue_s* queue, int qosIndex, Work work);

// Tells the pool that the calling thread is about to wait (no-op off pool threads), so that
// it may add a thread when work is waiting and nothing else can take it.
class BlockingScope {
public:
    BlockingScope();
    ~BlockingScope();
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;

private:
    bool m_active;
};

// --- Timer thread ---------------------------------------------------------------------------

// Calls `fire` on the timer thread at `deadline` (at once for a time already past). `fire`
// must be short: it submits work, it does not do it.
void timerSchedule(dispatch_time_t deadline, Work fire);

// --- Main queue -----------------------------------------------------------------------------

void mainQueueSubmit(Work work);

} // namespace DispatchInternal

struct dispatch_queue_s : std::enable_shared_from_this<dispatch_queue_s> {
    dispatch_queue_s(DispatchInternal::QueueKind kind, std::string label, int qosIndex = 0);
    ~dispatch_queue_s();

    // Adds work. Serial and concurrent queues forward it to their target when their rules allow.
    void submit(DispatchInternal::Work work, bool barrier);

    // For a sync on a created queue that runs directly on a global queue: when the queue's rules
    // let a block start right now (nothing queued ahead; for a serial queue or a barrier,
    // nothing running), claims the queue as a running block would and answers true; the caller
    // then runs the block itself and calls leaveInline.
    bool tryEnterInline(bool barrier);
    void leaveInline(bool barrier);

    const DispatchInternal::QueueKind kind;
    const std::string label;
    const int qosIndex; // global queues

    std::mutex mutex;
    dispatch_queue_t target; // serial and concurrent queues

    struct Item {
        DispatchInternal::Work work;
        bool barrier;
    };
    std::deque<Item> items;
    bool drainScheduled = false; // serial: a drain waits on, or runs on, the target
    std::size_t running = 0; // concurrent: blocks running
    bool barrierRunning = false; // concurrent

    struct Specific {
        void* context;
        dispatch_function_t destructor;
    };
    std::map<const void*, Specific> specifics;

private:
    void drainSerial();
    void pumpConcurrentLocked();
    void concurrentItemDone(bool barrier);
    void forwardLocked(DispatchInternal::Work work);
};

struct dispatch_block_s {
    explicit dispatch_block_s(DispatchInternal::Work work) : work(std::move(work)) {}

    // Runs the closure unless cancelled, then completes the block.
    void invoke();

    const DispatchInternal::Work work;
    std::atomic<bool> cancelled{false};

    std::mutex mutex;
    std::condition_variable finishedCondition;
    bool finished = false;
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> notifications;
};
