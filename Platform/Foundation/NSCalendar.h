#pragma once

#include "Platform/Foundation/NSDate.h"
#include "Platform/Foundation/NSDateComponents.h"
#include "Platform/Foundation/NSObjCRuntime.h"

#include <optional>

enum NSCalendarUnit : NSUInteger {
    NSCalendarUnitYear = 4,
    NSCalendarUnitMonth = 8,
    NSCalendarUnitDay = 16,
    NSCalendarUnitHour = 32,
    NSCalendarUnitMinute = 64,
    NSCalendarUnitSecond = 128,
    NSCalendarUnitNanosecond = 1 << 15,
};
constexpr NSCalendarUnit operator|(NSCalendarUnit a, NSCalendarUnit b)
{
    return NSCalendarUnit(NSUInteger(a) | NSUInteger(b));
}

enum NSCalendarOptions : NSUInteger {
    NSCalendarWrapComponents = 1,
    NSCalendarMatchStrictly = 2,
};

// The Gregorian calendar in the process's local time zone (the TZ variable and the system's
// zone files), read afresh by currentCalendar().
//
// Adding days keeps the time of day on the wall clock, so a day across a daylight-saving change
// lasts 23 or 25 hours. A wall-clock time that falls into a skipped hour moves forward by the
// length of the gap (02:30 on the day clocks go from 02:00 to 03:00 becomes 03:30); a time that
// occurs twice takes its first occurrence. Dates more than about three million years from 1970,
// and dates that are not finite, cannot be formed: such operations answer none or false.
class NSCalendar {
public:
    static NSCalendar currentCalendar();

    // The start of the year, month or day that holds the date, and that unit's length in
    // seconds. False for other units or dates that cannot be formed.
    bool rangeOfUnit(NSCalendarUnit unit, NSDate* startDate, NSTimeInterval* interval, const NSDate& date) const;
    std::optional<NSDate> startOfDayForDate(const NSDate& date) const;

    // Adds the set components: years and months first (the day is kept, or the month's last day
    // when the month is shorter), then days on the wall clock, then hours, minutes, seconds and
    // nanoseconds as elapsed time.
    std::optional<NSDate> dateByAddingComponents(const NSDateComponents& components, const NSDate& date,
                                                 NSCalendarOptions options) const;

    // The units year, month, day, hour, minute, second and nanosecond of a date.
    NSDateComponents components(NSCalendarUnit units, const NSDate& date) const;
    // How many of each asked unit, largest first, lead from one date to the other without
    // passing it (negative when toDate is earlier). Unset components when a date cannot be formed.
    NSDateComponents components(NSCalendarUnit units, const NSDate& fromDate, const NSDate& toDate,
                                NSCalendarOptions options) const;
    // The first moment of the wall-clock time that the components name (year, month and day
    // required; hour, minute and second default to 0).
    std::optional<NSDate> dateFromComponents(const NSDateComponents& components) const;
};
