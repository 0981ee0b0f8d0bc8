/*
 * Holds the main queue's work in one list that any thread may add to and that the main thread
 * drains. The first submit after a drain has started calls the wake-up hook; later ones rely on
 * that request until the next drain begins. Without an event loop, dispatch_main_queue_run_until()
 * does the draining itself, sleeping briefly between checks of its predicate. The work list and
 * the hooks have separate mutexes, which are not held together.
 */
#include "Platform/Dispatch/DispatchMainQueue.h"

#include "Platform/Dispatch/DispatchInternal.h"

#include <cmath>
#include <thread>
#include <unistd.h>

using namespace DispatchInternal;

namespace {

class MainQueue {
public:
    static MainQueue& shared()
    {
        // Never destroyed: other threads may still submit while the process exits.
        static MainQueue* const queue = new MainQueue;
        return *queue;
    }

    void submit(Work work)
    {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(work));
            // Three submits before a drain call the hook once: the first finds the flag false and
            // sets it, the other two find it set.
            wake = !m_drainRequested;
            m_drainRequested = true;
            m_arrived.notify_all();
        }
        if (wake)
            callWakeupHook();
    }

    std::size_t drain()
    {
        std::size_t count = 0;
        {
            std::lock_guard lock(m_mutex);
            // Cleared before any work runs, so a block submitted during this drain asks for
            // another one. With 3 items waiting and one of them submitting a fourth, this call
            // runs 3 and leaves the fourth to the next drain.
            m_drainRequested = false;
            count = m_items.size();
        }
        const auto& queue = dispatch_get_main_queue();
        std::size_t ran = 0;
        for (; ran < count; ++ran) {
            Work work;
            {
                std::lock_guard lock(m_mutex);
                if (m_items.empty())
                    break; // a nested drain took them
                work = std::move(m_items.front());
                m_items.pop_front();
            }
            FrameScope frame(queue.get(), false);
            // Runs without the lock held, since the work may itself submit to this queue or drain
            // it.
            work();
        }
        return ran;
    }

    // Waits until work arrives or `until` comes.
    void waitForWork(std::chrono::steady_clock::time_point until)
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_until(lock, until, [this] { return !m_items.empty(); });
    }

    void setWakeupHook(std::function<void()> hook)
    {
        {
            std::lock_guard hookLock(m_hookMutex);
            m_wakeupHook = std::move(hook);
            if (!m_wakeupHook)
                return;
        }
        bool waiting = false;
        {
            std::lock_guard lock(m_mutex);
            waiting = !m_items.empty();
            // Work queued before a hook existed has woken nobody, so the request is made here.
            // Setting the flag keeps later submits from repeating it.
            if (waiting)
                m_drainRequested = true;
        }
        if (waiting)
            callWakeupHook();
    }

    void setEventPump(std::function<void()> pump)
    {
        std::lock_guard hookLock(m_hookMutex);
        m_eventPump = std::move(pump);
    }

    std::function<void()> eventPump()
    {
        std::lock_guard hookLock(m_hookMutex);
        // Returns a copy, so the caller runs the pump without holding the hook mutex.
        return m_eventPump;
    }

private:
    // The hook runs under its own lock so that removing it waits for a call in progress.
    void callWakeupHook()
    {
        // The mutex is not recursive, so a hook must not install or remove a hook from within its
        // own call.
        std::lock_guard hookLock(m_hookMutex);
        if (m_wakeupHook)
            m_wakeupHook();
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Work> m_items;
    bool m_drainRequested = false;

    std::mutex m_hookMutex;
    std::function<void()> m_wakeupHook;
    std::function<void()> m_eventPump;
};

std::atomic<bool> g_mainThreadNamed{false};
std::atomic<std::thread::id> g_mainThread{};

} // namespace

namespace DispatchInternal {

void mainQueueSubmit(Work work)
{
    MainQueue::shared().submit(std::move(work));
}

} // namespace DispatchInternal

void dispatch_main_queue_set_main_thread()
{
    // The id is stored before the flag, so a thread that sees the flag set also sees the id.
    g_mainThread.store(std::this_thread::get_id());
    g_mainThreadNamed.store(true);
}

bool dispatch_is_main_thread()
{
    if (g_mainThreadNamed.load())
        return g_mainThread.load() == std::this_thread::get_id();
    // On Linux the initial thread's id equals the process id.
    return ::gettid() == ::getpid();
}

std::size_t dispatch_main_queue_drain()
{
    if (!dispatch_is_main_thread())
        return 0;
    return MainQueue::shared().drain();
}

bool dispatch_main_queue_run_until(const std::function<bool()>& predicate, double timeoutSeconds)
{
    if (!dispatch_is_main_thread() || !predicate)
        return false;
    using Clock = std::chrono::steady_clock;
    // Not-a-number and negative timeouts check once; huge ones wait about a century at most.
    const double seconds = std::isnan(timeoutSeconds) ? 0.0 : std::clamp(timeoutSeconds, 0.0, 3.0e9);
    // The cap of 3.0e9 seconds is 3.0e18 nanoseconds, which still fits a signed 64-bit count.
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto& queue = MainQueue::shared();
    for (;;) {
        queue.drain();
        const auto pump = queue.eventPump();
        if (pump) {
            pump();
            // The pump may have submitted work, which should run before the predicate is checked.
            queue.drain();
        }
        // Checked before the deadline, so a timeout of 0 still gets one drain and one check.
        if (predicate())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        const auto poll = pump ? std::chrono::milliseconds(5) : std::chrono::milliseconds(10);
        // Only submitted work ends this wait early, so the poll interval bounds how long a change
        // made elsewhere goes unseen. With 3 ms left and a 10 ms poll, it waits 3 ms.
        queue.waitForWork(std::min(deadline, now + poll));
    }
}

void dispatch_main_queue_set_wakeup_hook(std::function<void()> hook)
{
    MainQueue::shared().setWakeupHook(std::move(hook));
}

void dispatch_main_queue_set_event_pump(std::function<void()> pump)
{
    MainQueue::shared().setEventPump(std::move(pump));
}
