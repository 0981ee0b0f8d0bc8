/*
 * Converts between the 1970 epoch of the system clock and the 2001 reference date that NSDate
 * stores. Everything relative to now goes through date(), which reads the clock afresh on each
 * call.
 */
#include "Platform/Foundation/NSDate.h"

#include <chrono>

NSDate NSDate::date()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const double seconds = std::chrono::duration<double>(sinceEpoch).count();
    // A clock reading of 978307200 seconds since 1970 gives 0, the reference date itself.
    return NSDate(seconds - timeIntervalBetween1970AndReferenceDate);
}

NSDate NSDate::dateWithTimeIntervalSinceNow(NSTimeInterval seconds)
{
    return date().dateByAddingTimeInterval(seconds);
}

NSDate NSDate::dateWithTimeIntervalSince1970(NSTimeInterval seconds)
{
    return NSDate(seconds - timeIntervalBetween1970AndReferenceDate);
}

// About four thousand years either way, as the platform answers.
NSDate NSDate::distantFuture()
{
    return NSDate(63113904000.0);
}
NSDate NSDate::distantPast()
{
    return NSDate(-63114076800.0);
}

NSTimeInterval NSDate::timeIntervalSince1970() const
{
    return m_seconds + timeIntervalBetween1970AndReferenceDate;
}

NSTimeInterval NSDate::timeIntervalSinceNow() const
{
    // Negative for a moment that has passed.
    return m_seconds - date().m_seconds;
}
