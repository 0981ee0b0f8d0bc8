/*
 * Does calendar arithmetic on seconds since 1970, in the process's local time zone. A date becomes
 * a wall-clock day and time of day by adding the zone's offset; years, months and days are changed
 * on the day count, and momentOfWall turns the result back into a moment. When a date is moved or
 * two dates are compared, hours and smaller units are elapsed time instead. A date that is not
 * finite, lies beyond kLimitSeconds or has no known offset makes the methods answer false, no
 * value or default components.
 */
#include "Platform/Foundation/NSCalendar.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// About three million years either side of 1970: far beyond any date the system handles, and
// small enough that no seconds or days computed from it can overflow.
constexpr long long kLimitSeconds = 100'000'000'000'000LL;
constexpr long long kSecondsPerDay = 86400;

// Zero is a set value; only the marker means that a component was left out.
bool isSet(NSInteger value)
{
    return value != NSDateComponentUndefined;
}

long long floorDivide(long long a, long long b)
{
    // Division in C++ rounds towards zero, which would put the last second of 1969 in day 0. Here
    // -1 by 86400 gives -1, and for a positive divisor the rest a - q * b is never negative.
    const long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

struct Civil {
    long long year;
    int month;
    int day;
};

// Days since 1970-01-01 in the proleptic Gregorian calendar, by 400-year eras.
long long daysFromCivil(long long year, int month, int day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    year -= month <= 2 ? 1 : 0;
    const long long era = floorDivide(year, 400);
    const long long yearOfEra = year - era * 400;
    // The days before a month counted from March: April is 1 and gives 155 / 5 = 31, May is 2 and
    // gives 308 / 5 = 61.
    const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 is the count for 1970-01-01: era 4 gives 584388 and the
    // day of the era is 135080, so the result is 0.
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil; the two must keep the same March-based year and the same 719468.
Civil civilFromDays(long long days)
{
    days += 719468;
    const long long era = floorDivide(days, 146097);
    const long long dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last term serves the final day of an
    // era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February get back the year that the March-based count took from them.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The month must be 1 to 12, as it indexes the table. February has 28 days in 1900 and 29 in 2000.
int daysInMonth(long long year, int month)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

// The local zone's offset from UTC at a moment, in seconds.
std::optional<long long> offsetAt(long long seconds)
{
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return std::nullopt;
    // Seconds east of UTC, with daylight saving included when it applies at that moment.
    return static_cast<long long>(local.tm_gmtoff);
}

// A moment as whole seconds since 1970 (UTC) plus a fraction in [0, 1).
struct Moment {
    long long seconds;
    double fraction;
};

std::optional<Moment> momentOf(const NSDate& date)
{
    const double seconds = date.timeIntervalSince1970();
    // Tested before the cast below, since converting NaN or a value out of range to an integer is
    // undefined.
    if (!std::isfinite(seconds) || std::fabs(seconds) > static_cast<double>(kLimitSeconds))
        return std::nullopt;
    // Rounds down, so that the fraction is not negative before 1970 either: -0.25 becomes second
    // -1 and fraction 0.75.
    const double whole = std::floor(seconds);
    return Moment{static_cast<long long>(whole), seconds - whole};
}

NSDate dateOf(long long seconds, double fraction)
{
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(seconds) + fraction);
}

// Wall-clock seconds: the local date and time counted as if it were UTC.
std::optional<long long> wallOf(long long seconds)
{
    const auto offset = offsetAt(seconds);
    if (!offset)
        return std::nullopt;
    return seconds + *offset;
}

// A date on the local wall clock: the day since 1970, the seconds into that day, and the
// fraction of a second below them.
struct WallTime {
    long long day;
    long long timeOfDay;
    double fraction;
};

std::optional<WallTime> wallTimeOf(const NSDate& date)
{
    const auto moment = momentOf(date);
    if (!moment)
        return std::nullopt;
    const auto wall = wallOf(moment->seconds);
    if (!wall)
        return std::nullopt;
    const long long day = floorDivide(*wall, kSecondsPerDay);
    return WallTime{day, *wall - day * kSecondsPerDay, moment->fraction};
}

// The moment that shows a wall-clock time. Offsets range from -12 to +14 hours, so the offsets
// well before and well after the wall time are the only ones that can apply.
std::optional<long long> momentOfWall(long long wall)
{
    // Two days wider than kLimitSeconds, because the wall time of a moment near the limit may lie
    // past it by the offset. Callers that need the exact limit test the result with withinLimit.
    if (wall > kLimitSeconds + 2 * kSecondsPerDay || wall < -kLimitSeconds - 2 * kSecondsPerDay)
        return std::nullopt;
    // The moment lies between 14 hours before and 12 hours after the wall time read as UTC; 15 and
    // 13 leave an hour of margin on each side.
    const auto before = offsetAt(wall - 15 * 3600);
    const auto after = offsetAt(wall + 13 * 3600);
    if (!before || !after)
        return std::nullopt;
    const long long early = wall - *before;
    const long long late = wall - *after;
    const auto earlyOffset = offsetAt(early);
    const auto lateOffset = offsetAt(late);
    // A candidate holds only if the zone really has the assumed offset then. When New York goes
    // from -4 to -5 hours, 01:30 fits both 05:30 and 06:30 UTC, and the earlier is taken. When it
    // goes from -5 to -4, 02:30 fits neither, and the early candidate, 07:30 UTC, shows as 03:30.
    // On ordinary days both candidates are equal.
    const bool earlyShows = earlyOffset && *earlyOffset == *before;
    const bool lateShows = lateOffset && *lateOffset == *after;
    if (earlyShows && lateShows)
        return std::min(early, late); // shown twice: the first occurrence
    if (lateShows)
        return late;
    // earlyShows, or a skipped wall time: with the offset from before the change the moment
    // lands as far past the change as the wall time lies past its start.
    return early;
}

bool withinLimit(long long seconds)
{
    return seconds <= kLimitSeconds && seconds >= -kLimitSeconds;
}

// Adds years and months to a day count, keeping the day of the month where the month allows.
std::optional<long long> addMonths(long long days, long long months)
{
    if (months > 12'000'000'000LL || months < -12'000'000'000LL)
        return std::nullopt;
    const Civil civil = civilFromDays(days);
    // Months counted from January of year 0. 31 January 2024 plus one month is 24288 + 1 = 24289,
    // which gives year 2024 and month 2, and the day is cut to 29. Going back a month then gives
    // 29 January, not 31.
    const long long total = civil.year * 12 + (civil.month - 1) + months;
    const long long year = floorDivide(total, 12);
    const int month = static_cast<int>(total - year * 12 + 1);
    const int day = std::min(civil.day, daysInMonth(year, month));
    return daysFromCivil(year, month, day);
}

// The time of day is kept on the wall clock, so 09:00 stays 09:00 across a change of offset
// although 23 or 25 hours pass. Months go before days: 31 January 2023 plus a month and a day is
// 28 February, then 1 March.
std::optional<NSDate> addWallComponents(const NSDate& date, long long months, long long days)
{
    const auto wall = wallTimeOf(date);
    if (!wall)
        return std::nullopt;
    long long dayCount = wall->day;
    if (months != 0) {
        const auto moved = addMonths(dayCount, months);
        if (!moved)
            return std::nullopt;
        dayCount = *moved;
    }
    // Tested before the sum, which a huge day count could overflow.
    if (days > 2 * kLimitSeconds / kSecondsPerDay || days < -2 * kLimitSeconds / kSecondsPerDay)
        return std::nullopt;
    dayCount += days;
    if (dayCount > 2 * kLimitSeconds / kSecondsPerDay || dayCount < -2 * kLimitSeconds / kSecondsPerDay)
        return std::nullopt;
    const auto result = momentOfWall(dayCount * kSecondsPerDay + wall->timeOfDay);
    if (!result || !withinLimit(*result))
        return std::nullopt;
    return dateOf(*result, wall->fraction);
}

} // namespace

// The zone is shared by the whole process, so the refresh also reaches calendars made earlier.
// localtime_r need not notice a changed TZ by itself.
NSCalendar NSCalendar::currentCalendar()
{
    ::tzset(); // the user's zone of this moment
    return NSCalendar();
}

bool NSCalendar::rangeOfUnit(NSCalendarUnit unit, NSDate* startDate, NSTimeInterval* interval, const NSDate& date) const
{
    const auto wall = wallTimeOf(date);
    if (!wall)
        return false;
    const long long day = wall->day;
    long long firstDay = 0;
    long long nextFirstDay = 0;
    // The unit must be exactly one of these three; a combination of flags is refused. Each case
    // sets the first day of the unit and the first day after it.
    switch (unit) {
    case NSCalendarUnitDay:
        firstDay = day;
        nextFirstDay = day + 1;
        break;
    case NSCalendarUnitMonth: {
        const Civil civil = civilFromDays(day);
        firstDay = daysFromCivil(civil.year, civil.month, 1);
        nextFirstDay = firstDay + daysInMonth(civil.year, civil.month);
        break;
    }
    case NSCalendarUnitYear: {
        const Civil civil = civilFromDays(day);
        firstDay = daysFromCivil(civil.year, 1, 1);
        nextFirstDay = daysFromCivil(civil.year + 1, 1, 1);
        break;
    }
    default: return false;
    }
    // Both ends are converted on their own, so a day on which the offset changes by an hour
    // measures 82800 or 90000 seconds. Where midnight is skipped, the day starts at the first time
    // shown after the gap.
    const auto start = momentOfWall(firstDay * kSecondsPerDay);
    const auto next = momentOfWall(nextFirstDay * kSecondsPerDay);
    // On failure the caller's variables are left as they were; either pointer may be null.
    if (!start || !next)
        return false;
    if (startDate)
        *startDate = dateOf(*start, 0);
    if (interval)
        *interval = static_cast<NSTimeInterval>(*next - *start);
    return true;
}

std::optional<NSDate> NSCalendar::startOfDayForDate(const NSDate& date) const
{
    NSDate start;
    if (!rangeOfUnit(NSCalendarUnitDay, &start, nullptr, date))
        return std::nullopt;
    return start;
}

// Days move on the wall clock, hours as elapsed time. From noon on the day before clocks go
// forward an hour, one day leads to noon but 24 hours lead to 13:00.
std::optional<NSDate> NSCalendar::dateByAddingComponents(const NSDateComponents& components, const NSDate& date,
                                                         NSCalendarOptions) const
{
    constexpr long long kElapsedLimit = 4 * kLimitSeconds;
    long long months = 0;
    if (isSet(components.year)) {
        if (components.year > 1'000'000'000 || components.year < -1'000'000'000)
            return std::nullopt;
        // Years join the months in one count, so the day is cut to the month's length only once:
        // 29 February 2024 plus a year and a month is 29 March 2025, not 28 March.
        months += components.year * 12;
    }
    if (isSet(components.month)) {
        if (components.month > 12'000'000'000LL || components.month < -12'000'000'000LL)
            return std::nullopt;
        months += components.month;
    }
    const long long days = isSet(components.day) ? components.day : 0;
    std::optional<NSDate> result = addWallComponents(date, months, days);
    if (!result)
        return std::nullopt;

    long long elapsed = 0;
    // An unset part succeeds and adds nothing. Comparing with the limit divided by the unit
    // rejects a large value before the multiplication could overflow.
    const auto addElapsed = [&](NSInteger value, long long unit) {
        if (!isSet(value))
            return true;
        if (value > kElapsedLimit / unit || value < -kElapsedLimit / unit)
            return false;
        elapsed += value * unit;
        return true;
    };
    if (!addElapsed(components.hour, 3600) || !addElapsed(components.minute, 60) || !addElapsed(components.second, 1))
        return std::nullopt;
    double nanoseconds = 0;
    if (isSet(components.nanosecond))
        nanoseconds = static_cast<double>(components.nanosecond) * 1e-9;
    const double seconds = result->timeIntervalSince1970() + static_cast<double>(elapsed) + nanoseconds;
    if (!std::isfinite(seconds) || std::fabs(seconds) > static_cast<double>(kLimitSeconds))
        return std::nullopt;
    return NSDate::dateWithTimeIntervalSince1970(seconds);
}

NSDateComponents NSCalendar::components(NSCalendarUnit units, const NSDate& date) const
{
    NSDateComponents result;
    const auto wall = wallTimeOf(date);
    if (!wall)
        return result;
    const long long timeOfDay = wall->timeOfDay;
    const Civil civil = civilFromDays(wall->day);
    if (units & NSCalendarUnitYear)
        result.year = static_cast<NSInteger>(civil.year);
    if (units & NSCalendarUnitMonth)
        result.month = civil.month;
    if (units & NSCalendarUnitDay)
        result.day = civil.day;
    // Example: 45296 seconds into the day give 12 hours, 754 % 60 = 34 minutes and 56 seconds.
    if (units & NSCalendarUnitHour)
        result.hour = static_cast<NSInteger>(timeOfDay / 3600);
    if (units & NSCalendarUnitMinute)
        result.minute = static_cast<NSInteger>(timeOfDay / 60 % 60);
    if (units & NSCalendarUnitSecond)
        result.second = static_cast<NSInteger>(timeOfDay % 60);
    // The date arrives as a double, whose steps are about 0.24 microseconds for present-day dates,
    // so the last digits carry no meaning.
    if (units & NSCalendarUnitNanosecond)
        result.nanosecond = static_cast<NSInteger>(std::floor(wall->fraction * 1e9));
    return result;
}

// Works from the largest unit down, moving `current` by each count so that the next unit measures
// only what is left. With equal times of day, 31 January to 1 March 2023 is one month (to 28
// February) and one day.
NSDateComponents NSCalendar::components(NSCalendarUnit units, const NSDate& fromDate, const NSDate& toDate,
                                        NSCalendarOptions) const
{
    NSDateComponents result;
    const auto from = momentOf(fromDate);
    const auto to = momentOf(toDate);
    if (!from || !to)
        return result;
    const bool forward = fromDate <= toDate;
    // When toDate is the earlier one the counts are negative, and going too far means falling
    // before it.
    const auto passes = [&](const NSDate& candidate) { return forward ? candidate > toDate : candidate < toDate; };

    NSDate current = fromDate;
    // Counts how many of one wall-clock unit fit, starting from an estimate that is at most a
    // unit or two off.
    const auto fit = [&](long long estimate, auto add) -> std::optional<long long> {
        // Each failed try moves the estimate back towards fromDate. A candidate out of range
        // counts as not fitting, and after four tries the caller gives up with default components.
        for (int attempt = 0; attempt < 4; ++attempt) {
            const auto candidate = add(estimate);
            if (candidate && !passes(*candidate))
                return estimate;
            estimate += forward ? -1 : 1;
        }
        return std::nullopt;
    };

    if (units & (NSCalendarUnitYear | NSCalendarUnitMonth)) {
        const auto wallFrom = wallTimeOf(current);
        const auto wallTo = wallTimeOf(toDate);
        if (!wallFrom || !wallTo)
            return NSDateComponents();
        const Civil a = civilFromDays(wallFrom->day);
        const Civil b = civilFromDays(wallTo->day);
        // Ignores the day and the time, so it may be one month too many; fit corrects that.
        const long long monthEstimate = (b.year * 12 + b.month) - (a.year * 12 + a.month);
        if (units & NSCalendarUnitYear) {
            const auto years =
                fit(monthEstimate / 12, [&](long long n) { return addWallComponents(current, n * 12, 0); });
            if (!years)
                return NSDateComponents();
            result.year = static_cast<NSInteger>(*years);
            // Has a value, because fit has just accepted the same call with the same count.
            current = *addWallComponents(current, *years * 12, 0);
        }
        if (units & NSCalendarUnitMonth) {
            // Uses the years actually counted. From 15 March 2023 to 10 March 2025 the estimate is
            // 24 months, but 2 years go too far; 1 year leaves 12 months, which fit lowers to 11.
            const long long estimate = (units & NSCalendarUnitYear) ? monthEstimate - result.year * 12 : monthEstimate;
            const auto months = fit(estimate, [&](long long n) { return addWallComponents(current, n, 0); });
            if (!months)
                return NSDateComponents();
            result.month = static_cast<NSInteger>(*months);
            current = *addWallComponents(current, *months, 0);
        }
    }
    if (units & NSCalendarUnitDay) {
        const auto wallFrom = wallTimeOf(current);
        const auto wallTo = wallTimeOf(toDate);
        if (!wallFrom || !wallTo)
            return NSDateComponents();
        // From 23:00 to 01:00 the next day the estimate is 1, which passes toDate, so no day is
        // counted and two hours are left for the units below.
        const auto days =
            fit(wallTo->day - wallFrom->day, [&](long long n) { return addWallComponents(current, 0, n); });
        if (!days)
            return NSDateComponents();
        result.day = static_cast<NSInteger>(*days);
        current = *addWallComponents(current, 0, *days);
    }
    // Elapsed seconds from here on, negative when counting backwards. 3725 gives 1 hour, 2 minutes
    // and 5 seconds; without the hour unit the minutes take it over and become 62.
    double remaining = toDate.timeIntervalSinceDate(current);
    const auto take = [&](NSCalendarUnit unit, double length, NSInteger& field) {
        if (!(units & unit))
            return;
        const double count = std::trunc(remaining / length);
        field = static_cast<NSInteger>(count);
        remaining -= count * length;
    };
    take(NSCalendarUnitHour, 3600, result.hour);
    take(NSCalendarUnitMinute, 60, result.minute);
    take(NSCalendarUnitSecond, 1, result.second);
    if (units & NSCalendarUnitNanosecond)
        result.nanosecond = static_cast<NSInteger>(std::trunc(remaining * 1e9));
    return result;
}

std::optional<NSDate> NSCalendar::dateFromComponents(const NSDateComponents& components) const
{
    // The year, month and day are required; smaller parts left out count as zero.
    if (!isSet(components.year) || !isSet(components.month) || !isSet(components.day))
        return std::nullopt;
    if (components.year > 1'000'000'000 || components.year < -1'000'000'000 || components.month > 1'000'000'000
        || components.month < -1'000'000'000 || components.day > 1'000'000'000 || components.day < -1'000'000'000)
        return std::nullopt;
    // A month outside 1 to 12 carries into the year: month 14 of 2023 is February 2024, and month
    // 0 is December of the year before.
    const long long total = components.year * 12 + components.month - 1;
    const long long year = floorDivide(total, 12);
    const int month = static_cast<int>(total - year * 12 + 1);
    // Counting on from the first of the month lets the day run over instead of being cut: 30
    // February 2023 becomes 2 March.
    const long long day = daysFromCivil(year, month, 1) + components.day - 1;
    long long timeOfDay = 0;
    const NSInteger parts[3] = {components.hour, components.minute, components.second};
    const long long lengths[3] = {3600, 60, 1};
    for (int i = 0; i < 3; ++i) {
        if (!isSet(parts[i]))
            continue;
        if (parts[i] > 1'000'000'000 || parts[i] < -1'000'000'000)
            return std::nullopt;
        // These parts are added to the wall clock before the conversion, so hour 25 means 01:00 on
        // the next day.
        timeOfDay += parts[i] * lengths[i];
    }
    if (day > 2 * kLimitSeconds / kSecondsPerDay || day < -2 * kLimitSeconds / kSecondsPerDay)
        return std::nullopt;
    const auto moment = momentOfWall(day * kSecondsPerDay + timeOfDay);
    if (!moment || !withinLimit(*moment))
        return std::nullopt;
    double fraction = 0;
    if (isSet(components.nanosecond))
        fraction = static_cast<double>(components.nanosecond) * 1e-9;
    return dateOf(*moment, fraction);
}
