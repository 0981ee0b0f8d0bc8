/*
 * Signals and waits on the semaphore that copies share. The date form reduces to the seconds form,
 * where negative seconds make a deadline already past, so the call tries once without blocking.
 */
#include "OrbelFoundation/Core/Sources/Dispatch/GCDSemaphore.h"

#include "OrbelFoundation/Core/Sources/Dispatch/GCDDispatchTimeFromNowForSeconds.h"
#include "Platform/Foundation/NSDate.h"

// The value arrives clamped to 0 or more by the public constructor; dispatch refuses a negative
// one.
GCDSemaphore::GCDSemaphore(long value, Tag) : m_semaphore(dispatch_semaphore_create(value)) {}

long GCDSemaphore::signal() const
{
    return dispatch_semaphore_signal(m_semaphore);
}

void GCDSemaphore::wait() const
{
    dispatch_semaphore_wait(m_semaphore, DISPATCH_TIME_FOREVER);
}

long GCDSemaphore::wait(double seconds) const
{
    return dispatch_semaphore_wait(m_semaphore, GCDDispatchTimeFromNowForSeconds(seconds));
}

long GCDSemaphore::wait(const NSDate& date) const
{
    return wait(date.timeIntervalSinceNow());
}
