/*
 * Counting semaphore on a mutex and a condition variable: a signal raises the count under the
 * mutex, and a waiter sleeps until it can take one back.
 */
#include "Platform/Dispatch/DispatchSemaphore.h"

#include "Platform/Dispatch/DispatchInternal.h"

#include <limits>

using namespace DispatchInternal;

struct dispatch_semaphore_s {
    explicit dispatch_semaphore_s(long value) : value(value) {}
    std::mutex mutex;
    std::condition_variable available;
    long value;
    long waiters = 0;
};

dispatch_semaphore_t dispatch_semaphore_create(long value)
{
    if (value < 0)
        return nullptr;
    return std::make_shared<dispatch_semaphore_s>(value);
}

long dispatch_semaphore_signal(const dispatch_semaphore_t& semaphore)
{
    if (!semaphore)
        return 0;
    std::lock_guard lock(semaphore->mutex);
    if (semaphore->value < std::numeric_limits<long>::max())
        ++semaphore->value;
    if (semaphore->waiters == 0)
        return 0;
    // Another thread may take the new count before the woken one gets the mutex, so the waiter
    // tests the count again.
    semaphore->available.notify_one();
    return 1;
}

long dispatch_semaphore_wait(const dispatch_semaphore_t& semaphore, dispatch_time_t timeout)
{
    if (!semaphore)
        return 1;
    std::unique_lock lock(semaphore->mutex);
    if (semaphore->value == 0) {
        ++semaphore->waiters;
        BlockingScope blocking;
        waitUntil(semaphore->available, lock, timeout, [&] { return semaphore->value > 0; });
        --semaphore->waiters;
        // The count decides, not the timeout: a signal that lands just as time runs out is still
        // taken.
        if (semaphore->value == 0)
            return 1;
    }
    --semaphore->value;
    return 0;
}
