#pragma once

#include "Platform/Dispatch/Dispatch.h"
#include "tests/Support/EventLoop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace DispatchTest {

// Generous limit for anything that should happen "soon": a loaded two-core machine under a
// sanitizer may be slow, but never this slow.
inline constexpr double patienceSeconds = 30.0;

inline dispatch_time_t patience()
{
    return dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(patienceSeconds * 1e9));
}

// A one-shot flag that threads can wait for (independent of the code under test).
class Latch {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }
    bool isOpen()
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    bool waitOpen(double seconds = patienceSeconds)
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

// Counts arrivals and lets waiters wait for a count.
using OrbelTest::Counter;

// Tracks how many blocks run at once, and the largest number seen.
class Overlap {
public:
    void enter()
    {
        const int now = ++m_inside;
        int seen = m_largest.load();
        while (now > seen && !m_largest.compare_exchange_weak(seen, now)) {}
    }
    void leave() { --m_inside; }
    int largest() const { return m_largest.load(); }

private:
    std::atomic<int> m_inside{0};
    std::atomic<int> m_largest{0};
};

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace DispatchTest
