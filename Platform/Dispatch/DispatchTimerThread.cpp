// The timer thread: fires the delayed submissions of dispatch_after and the timer sources.

#include "Platform/Dispatch/DispatchInternal.h"

#include <pthread.h>
#include <system_error>
#include <thread>

namespace DispatchInternal {
namespace {

class TimerThread {
public:
    static TimerThread& shared()
    {
        // Never destroyed: the detached thread may still use it while the process exits.
        static TimerThread* const timers = new TimerThread;
        return *timers;
    }

    void schedule(dispatch_time_t deadline, Work fire)
    {
        std::unique_lock lock(m_mutex);
        const bool earliest = m_entries.empty() || deadline < m_entries.begin()->first;
        m_entries.emplace(deadline, std::move(fire));
        if (!m_started) {
            try {
                std::thread(&TimerThread::run, this).detach();
                m_started = true;
            } catch (const std::system_error&) {
                // Retried by the next schedule; the entry stays.
            }
        } else if (earliest) {
            m_changed.notify_one();
        }
    }

private:
    void run()
    {
        pthread_setname_np(pthread_self(), "dispatch-timers");
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_entries.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const auto first = m_entries.begin();
            if (first->first > dispatch_time_now_nanoseconds()) {
                m_changed.wait_until(lock, timePoint(first->first));
                continue;
            }
            Work fire = std::move(first->second);
            m_entries.erase(first);
            lock.unlock();
            fire();
            fire = nullptr;
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<dispatch_time_t, Work> m_entries;
    bool m_started = false;
};

} // namespace

void timerSchedule(dispatch_time_t deadline, Work fire)
{
    TimerThread::shared().schedule(deadline, std::move(fire));
}

} // namespace DispatchInternal
