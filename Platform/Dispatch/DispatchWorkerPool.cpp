// The one elastic worker pool behind the global queues, and the per-thread queue context.
//
// The pool keeps about as many threads busy as there are processors. A thread that waits in
// one of our own blocking calls (semaphore, group, block waits, sync) stops counting as busy,
// so another thread starts at once when work is waiting. A thread that blocks elsewhere (a
// sleep, a lock, a file) is noticed by the monitor: when waiting work has not been able to
// start for a while, it adds a thread. Idle threads retire after a few seconds.

#include "Platform/Dispatch/DispatchInternal.h"
#include "Platform/Foundation/NSProcessInfo.h"

#include <algorithm>
#include <cstdint>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace DispatchInternal {
namespace {

thread_local std::vector<Frame> t_frames;
thread_local bool t_isPoolThread = false;

class WorkerPool {
public:
    static WorkerPool& shared()
    {
        // Never destroyed: detached threads may still use it while the process exits.
        static WorkerPool* const pool = new WorkerPool;
        return *pool;
    }

    void submit(dispatch_queue_s* queue, int qosIndex, Work work)
    {
        std::unique_lock lock(m_mutex);
        m_pending[std::clamp(qosIndex, 0, qosCount - 1)].push_back(Item{queue, std::move(work)});
        ++m_pendingCount;
        if (m_idle > 0)
            m_workAvailable.notify_one();
        addThreadsIfUseful();
    }

    void threadWillBlock()
    {
        std::unique_lock lock(m_mutex);
        ++m_blocked;
        addThreadsIfUseful();
    }

    void threadDidUnblock()
    {
        std::unique_lock lock(m_mutex);
        --m_blocked;
    }

private:
    struct Item {
        dispatch_queue_s* queue;
        Work work;
    };

    static constexpr int maxThreads = 512;
    static constexpr auto idleLifetime = std::chrono::seconds(5);
    static constexpr auto monitorTick = std::chrono::milliseconds(100);
    // Waiting work that could not start for this long gets a new thread.
    static constexpr int stalledTicks = 2;

    WorkerPool() : m_busyTarget(std::max(2, static_cast<int>(NSProcessInfo::processInfo().activeProcessorCount()))) {}

    int busy() const { return m_threads - m_idle - m_blocked; }

    // With the lock held.
    void addThreadsIfUseful()
    {
        if (m_pendingCount > static_cast<std::size_t>(m_idle)) {
            if (busy() < m_busyTarget)
                startThread();
            else
                startMonitor();
        }
    }

    // With the lock held.
    void startThread()
    {
        if (m_threads >= maxThreads)
            return;
        try {
            std::thread(&WorkerPool::workerLoop, this).detach();
            ++m_threads;
        } catch (const std::system_error&) {
            // Out of threads for now: the work waits for a thread to come free.
        }
    }

    // With the lock held.
    void startMonitor()
    {
        if (m_monitorStarted) {
            m_monitorWake.notify_one();
            return;
        }
        try {
            std::thread(&WorkerPool::monitorLoop, this).detach();
            m_monitorStarted = true;
        } catch (const std::system_error&) {
        }
    }

    // With the lock held; m_pendingCount > 0.
    Item takeLocked()
    {
        for (auto& list : m_pending) {
            if (!list.empty()) {
                Item item = std::move(list.front());
                list.pop_front();
                --m_pendingCount;
                ++m_started;
                return item;
            }
        }
        return Item{nullptr, nullptr};
    }

    void workerLoop()
    {
        t_isPoolThread = true;
        pthread_setname_np(pthread_self(), "dispatch-worker");
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_pendingCount > 0) {
                Item item = takeLocked();
                lock.unlock();
                {
                    FrameScope frame(item.queue, false);
                    item.work();
                }
                // The closure and what it captures are released before the lock is taken
                // again: their destructors may submit work.
                item = Item{nullptr, nullptr};
                lock.lock();
                continue;
            }
            ++m_idle;
            const bool gotWork = m_workAvailable.wait_for(lock, idleLifetime, [this] { return m_pendingCount > 0; });
            --m_idle;
            if (!gotWork) {
                --m_threads;
                return;
            }
        }
    }

    void monitorLoop()
    {
        pthread_setname_np(pthread_self(), "dispatch-monitor");
        std::unique_lock lock(m_mutex);
        std::uint64_t lastStarted = m_started;
        int quietTicks = 0;
        for (;;) {
            m_monitorWake.wait(lock, [this] { return m_pendingCount > static_cast<std::size_t>(m_idle); });
            // A full tick, whatever wakes the condition meanwhile.
            const auto tickEnd = std::chrono::steady_clock::now() + monitorTick;
            m_monitorWake.wait_until(lock, tickEnd, [tickEnd] { return std::chrono::steady_clock::now() >= tickEnd; });
            const bool waiting = m_pendingCount > static_cast<std::size_t>(m_idle);
            if (!waiting || m_started != lastStarted) {
                lastStarted = m_started;
                quietTicks = 0;
                continue;
            }
            if (++quietTicks >= stalledTicks) {
                quietTicks = 0;
                startThread();
            }
        }
    }

    const int m_busyTarget;
    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_monitorWake;
    std::deque<Item> m_pending[qosCount];
    std::size_t m_pendingCount = 0;
    int m_threads = 0;
    int m_idle = 0;
    int m_blocked = 0;
    std::uint64_t m_started = 0;
    bool m_monitorStarted = false;
};

} // namespace

FrameScope::FrameScope(dispatch_queue_s* queue, bool barrier)
{
    t_frames.push_back(Frame{queue, barrier});
}

FrameScope::~FrameScope()
{
    t_frames.pop_back();
}

const std::vector<Frame>& currentFrames()
{
    return t_frames;
}

void poolSubmit(dispatch_queue_s* queue, int qosIndex, Work work)
{
    WorkerPool::shared().submit(queue, qosIndex, std::move(work));
}

BlockingScope::BlockingScope() : m_active(t_isPoolThread)
{
    if (m_active)
        WorkerPool::shared().threadWillBlock();
}

BlockingScope::~BlockingScope()
{
    if (m_active)
        WorkerPool::shared().threadDidUnblock();
}

} // namespace DispatchInternal
