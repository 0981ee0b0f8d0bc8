/*
 * Supplies the current moment and the user's current calendar to the calendar-based day functions.
 */
#include "OrbelFoundation/Core/Sources/Text/NSDate+Dates.h"

#include "OrbelFoundation/Core/Sources/Text/NSCalendar+Dates.h"

NSDate now()
{
    return NSDate::date();
}

NSDate yesterday()
{
    // The moment is read once, so the calendar step and the fallback start from the same instant.
    const NSDate moment = now();
    // A day from now can always be formed; the fallback only keeps the answer defined.
    return dateByAddingDays(moment, -1).value_or(moment.dateByAddingTimeInterval(-86400));
}

NSDate tomorrow()
{
    const NSDate moment = now();
    return dateByAddingDays(moment, 1).value_or(moment.dateByAddingTimeInterval(86400));
}

NSInteger daysFromNow(const NSDate& date)
{
    return daysBetweenDate(date, now());
}

std::optional<NSDate> dateByAddingDays(const NSDate& date, NSInteger days)
{
    return addDays(NSCalendar::currentCalendar(), days, date);
}

NSInteger daysBetweenDate(const NSDate& fromDate, const NSDate& toDate)
{
    // Passing a calendar selects the three-argument overload, so this does not call itself.
    return daysBetweenDate(NSCalendar::currentCalendar(), fromDate, toDate);
}
