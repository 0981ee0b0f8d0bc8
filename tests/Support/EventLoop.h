#pragma once

// Waiting in tests for what other threads, the main queue and the Qt event loop do. A test waits
// for an event (a condition that becomes true, a count that is reached), never for a length of
// time: the patience below only decides when an event that never came fails the test.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace OrbelTest {

// Far beyond what any awaited event takes on a loaded two-core machine under a sanitizer.
inline constexpr double patienceSeconds = 60.0;

// Runs the main queue, and the Qt events of this thread when a Qt application exists, until the
// condition holds; false when it still does not after `seconds`.
bool waitUntil(const std::function<bool()>& condition, double seconds = patienceSeconds);

// Runs the main queue until every block submitted to it before the call, from any thread, has
// run; false when that does not happen within the patience.
bool drainMainQueue();

// Runs the main queue until it is empty: the blocks in it, then those they submitted, and so on.
// For work that only the main thread does; work still to come from other threads is not awaited.
void drainMainQueueUntilEmpty();

// Runs the main queue and the Qt events for that long, whatever happens. Only to give something
// that must not happen the chance to happen before the test checks that it did not.
void runFor(double seconds);

// The same two, in milliseconds.
bool runEventLoopUntil(const std::function<bool()>& condition, int timeoutMilliseconds);
void runEventLoopFor(int milliseconds);

// A count that threads raise and other threads wait for, without any event loop.
class Counter {
public:
    void add(int step = 1)
    {
        std::lock_guard lock(m_mutex);
        m_count += step;
        m_condition.notify_all();
    }
    int value()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    // Whether the count reached `count` within `seconds`.
    bool waitFor(int count, double seconds = patienceSeconds)
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_count >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_count = 0;
};

} // namespace OrbelTest
