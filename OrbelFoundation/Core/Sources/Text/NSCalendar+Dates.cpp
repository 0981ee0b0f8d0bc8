/*
 * Counts and shifts days through the calendar's own components instead of adding seconds, with
 * addDays going through dateByAddingComponents.
 */
#include "OrbelFoundation/Core/Sources/Text/NSCalendar+Dates.h"

std::optional<NSDate> addDays(const NSCalendar& calendar, NSInteger days, const NSDate& date)
{
    // The largest count is the components' "not set" mark: it would add nothing at all.
    if (days == NSDateComponentUndefined)
        return std::nullopt;
    NSDateComponents components;
    components.day = days;
    return dateByAddingComponents(calendar, components, date);
}

std::optional<NSDate> dateByAddingComponents(const NSCalendar& calendar, const NSDateComponents& components,
                                             const NSDate& date)
{
    return calendar.dateByAddingComponents(components, date, NSCalendarOptions(0));
}

NSInteger daysBetweenDate(const NSCalendar& calendar, const NSDate& fromDate, const NSDate& toDate)
{
    NSDate fromDay;
    NSDate toDay;
    // Both dates go back to the start of their day first, so the time of day cannot shorten the
    // count.
    if (!calendar.rangeOfUnit(NSCalendarUnitDay, &fromDay, nullptr, fromDate)
        || !calendar.rangeOfUnit(NSCalendarUnitDay, &toDay, nullptr, toDate))
        return 0;
    const NSDateComponents difference = calendar.components(NSCalendarUnitDay, fromDay, toDay, NSCalendarMatchStrictly);
    // The "not set" mark is the largest integer and would otherwise read as an enormous count of
    // days.
    return difference.day == NSDateComponentUndefined ? 0 : difference.day;
}
