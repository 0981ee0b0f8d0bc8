#pragma once

#include "Platform/Foundation/NSDate.h"
#include "Platform/Foundation/NSObjCRuntime.h"

#include <optional>

// Whole-day arithmetic in the user's current calendar, fetched anew at each call (the calendar
// and time zone of that moment). Dates are ordered with the platform's <, <=, >= and >.

// A new date for the current moment ("now").
NSDate now();
// The current moment one calendar day earlier or later, at the same wall-clock time.
NSDate yesterday();
NSDate tomorrow();

// Calendar days from the date's day to today's: positive for a past day, negative for a future
// one, 0 for today.
NSInteger daysFromNow(const NSDate& date);
std::optional<NSDate> dateByAddingDays(const NSDate& date, NSInteger days);
NSInteger daysBetweenDate(const NSDate& fromDate, const NSDate& toDate);
