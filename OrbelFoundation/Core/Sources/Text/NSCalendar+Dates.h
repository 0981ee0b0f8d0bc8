#pragma once

#include "Platform/Foundation/NSCalendar.h"

#include <optional>

// Whole-day arithmetic in a calendar (see NSCalendar for how days across a daylight-saving
// change and dates that cannot be formed are handled).

// The date days calendar days later (earlier when negative), at the same wall-clock time; none
// when that date cannot be formed (NSIntegerMax days included).
std::optional<NSDate> addDays(const NSCalendar& calendar, NSInteger days, const NSDate& date);
// The calendar's dateByAddingComponents with no options.
std::optional<NSDate> dateByAddingComponents(const NSCalendar& calendar, const NSDateComponents& components,
                                             const NSDate& date);
// Calendar days, not 24-hour periods, from the day of fromDate to the day of toDate: 23:59 and
// 00:01 of the next day are 1 apart, two moments of one day 0; negative when toDate's day is
// earlier. 0 when a date cannot be formed.
NSInteger daysBetweenDate(const NSCalendar& calendar, const NSDate& fromDate, const NSDate& toDate);
