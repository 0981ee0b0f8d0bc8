/*
 * Checks calendar arithmetic against moments worked out in UTC, with the clock rules set through
 * the TZ variable. The fixture puts the Paris rules in place before a test and gives the earlier
 * setting back afterwards, and one test switches to Brazil's rules halfway. Expected values are
 * built by a helper that ignores the zone, so a wrong zone rule cannot cancel itself out on both
 * sides. Many cases sit around 31 March and 27 October 2024, when the Paris clocks change; others
 * try counts and dates for which there is no answer.
 */
#include "OrbelFoundation/Core/Sources/Text/NSCalendar+Dates.h"
#include "OrbelFoundation/Core/Sources/Text/NSDate+Dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace {

// The rules of Europe/Paris, written out so that no zone database is needed: CET, and CEST from
// the last Sunday of March at 02:00 to the last Sunday of October at 03:00.
constexpr char kParis[] = "CET-1CEST,M3.5.0,M10.5.0/3";
// Brazil's former rules: the clocks went from 00:00 to 01:00, so those days had no midnight.
constexpr char kSaoPaulo2018[] = "BRT3BRST,M10.3.0/0,M2.3.0/0";

// TZ belongs to the whole process, so a zone left behind here would change the results of later
// tests.
class Dates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string because setenv() may overwrite what getenv() pointed at.
        if (const char* zone = std::getenv("TZ"))
            m_savedZone = zone;
        useZone(kParis);
    }
    void TearDown() override
    {
        if (m_savedZone)
            ::setenv("TZ", m_savedZone->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // tzset() makes the C library read TZ again; without it, conversions could go on using the
    // earlier rules.
    static void useZone(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

    // Empty when TZ was not set. TearDown() then unsets it again, since a TZ holding an empty text
    // is a different setting from none.
    std::optional<std::string> m_savedZone;
};

// timegm() reads the fields as UTC whatever TZ says, where mktime() would apply the zone under
// test. The tm fields count years from 1900 and months from zero, so March 2024 is stored as 124
// and 2.
NSDate utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(::timegm(&fields)));
}

constexpr double kHour = 3600;

} // namespace

TEST_F(Dates, AddingDaysKeepsTheWallClockAcrossDaylightSaving)
{
    const NSCalendar calendar = NSCalendar::currentCalendar();
    struct Case {
        const char* what;
        NSDate from;
        NSInteger days;
        NSDate expected;
    };
    // Paris is one hour ahead of UTC in winter and two in summer. In the first row 11:00 UTC is
    // noon on 30 March, and noon on 31 March is 10:00 UTC.
    const Case cases[] = {
        {"noon before spring forward", utc(2024, 3, 30, 11, 0), 1, utc(2024, 3, 31, 10, 0)}, // 23 hours
        {"noon before fall back", utc(2024, 10, 26, 10, 0), 1, utc(2024, 10, 27, 11, 0)}, // 25 hours
        {"back across spring forward", utc(2024, 3, 31, 10, 0), -1, utc(2024, 3, 30, 11, 0)},
        {"02:30 into the skipped hour", utc(2024, 3, 30, 1, 30), 1, utc(2024, 3, 31, 1, 30)}, // shows 03:30
        {"02:30 into the repeated hour", utc(2024, 10, 26, 0, 30), 1, utc(2024, 10, 27, 0, 30)}, // first 02:30
        {"a week across the change", utc(2024, 3, 28, 7, 15), 7, utc(2024, 4, 4, 6, 15)},
        {"leap day", utc(2024, 2, 28, 12, 0), 1, utc(2024, 2, 29, 12, 0)},
        {"no days", utc(2024, 3, 31, 1, 30), 0, utc(2024, 3, 31, 1, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = addDays(calendar, c.days, c.from);
        // Stops here on an empty result, which the next line would dereference.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected);
    }

    // Fractions of a second are kept.
    const NSDate precise = utc(2024, 3, 30, 11, 0).dateByAddingTimeInterval(0.25);
    EXPECT_EQ(addDays(calendar, 1, precise), utc(2024, 3, 31, 10, 0).dateByAddingTimeInterval(0.25));
}

TEST_F(Dates, CountingCalendarDays)
{
    const NSCalendar calendar = NSCalendar::currentCalendar();
    struct Case {
        const char* what;
        NSDate from;
        NSDate to;
        NSInteger days;
    };
    // Midnights are counted, not hours. In the first row 22:59 and 23:01 UTC are 23:59 and 00:01
    // in Paris: two minutes, but one day. The two ends of 27 October lie 24 hours and 59 minutes
    // apart and still give 0.
    const Case cases[] = {
        {"23:59 and 00:01", utc(2024, 3, 30, 22, 59), utc(2024, 3, 30, 23, 1), 1},
        {"today 08:00, tomorrow 07:00", utc(2024, 3, 31, 6, 0), utc(2024, 4, 1, 5, 0), 1},
        {"tomorrow 07:00, today 08:00", utc(2024, 4, 1, 5, 0), utc(2024, 3, 31, 6, 0), -1},
        {"both ends of the 23-hour day", utc(2024, 3, 30, 23, 30), utc(2024, 3, 31, 21, 30), 0},
        {"both ends of the 25-hour day", utc(2024, 10, 26, 22, 0), utc(2024, 10, 27, 22, 59), 0},
        {"across the year", utc(2023, 12, 31, 22, 0), utc(2024, 1, 1, 0, 0), 1},
        {"January to March of a leap year", utc(2024, 1, 1, 12, 0), utc(2024, 3, 1, 12, 0), 60},
        {"a month across spring forward", utc(2024, 3, 15, 11, 0), utc(2024, 4, 15, 10, 0), 31},
        {"same moment", utc(2024, 3, 31, 1, 0), utc(2024, 3, 31, 1, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(daysBetweenDate(calendar, c.from, c.to), c.days);
    }
}

TEST_F(Dates, DaysStartAtTheirFirstMoment)
{
    const NSCalendar calendar = NSCalendar::currentCalendar();
    NSDate start;
    NSTimeInterval length = 0;
    // Midnight on 31 March is still winter time, 23:00 UTC the day before; the next midnight is
    // summer time, 22:00 UTC, which leaves 23 hours.
    ASSERT_TRUE(calendar.rangeOfUnit(NSCalendarUnitDay, &start, &length, utc(2024, 3, 31, 12, 0)));
    EXPECT_EQ(start, utc(2024, 3, 30, 23, 0));
    EXPECT_EQ(length, 23 * kHour);
    ASSERT_TRUE(calendar.rangeOfUnit(NSCalendarUnitDay, &start, &length, utc(2024, 10, 27, 12, 0)));
    EXPECT_EQ(start, utc(2024, 10, 26, 22, 0));
    EXPECT_EQ(length, 25 * kHour);

    // A day without a midnight starts at 01:00.
    useZone(kSaoPaulo2018);
    // Taken anew after the switch, so that the answers do not hang on whether an older calendar
    // follows TZ.
    const NSCalendar brazil = NSCalendar::currentCalendar();
    ASSERT_TRUE(brazil.rangeOfUnit(NSCalendarUnitDay, &start, &length, utc(2018, 10, 21, 15, 0)));
    // The offset goes from three hours behind UTC to two at 03:00 UTC, the moment that would have
    // been midnight.
    EXPECT_EQ(start, utc(2018, 10, 21, 3, 0));
    EXPECT_EQ(length, 23 * kHour);
    EXPECT_EQ(daysBetweenDate(brazil, utc(2018, 10, 20, 12, 0), utc(2018, 10, 21, 12, 0)), 1);
    EXPECT_EQ(addDays(brazil, 1, utc(2018, 10, 20, 3, 30)), utc(2018, 10, 21, 3, 30)); // 00:30 becomes 01:30
}

TEST_F(Dates, OtherComponents)
{
    const NSCalendar calendar = NSCalendar::currentCalendar();
    NSDateComponents month;
    month.month = 1;
    // There is no 31 February, so the day is pulled back to the last one of the month, the 29th in
    // a leap year.
    EXPECT_EQ(dateByAddingComponents(calendar, month, utc(2024, 1, 31, 11, 0)), utc(2024, 2, 29, 11, 0));
    NSDateComponents year;
    year.year = 1;
    EXPECT_EQ(dateByAddingComponents(calendar, year, utc(2024, 2, 29, 11, 0)), utc(2025, 2, 28, 11, 0));
    NSDateComponents hours;
    hours.hour = 2;
    // Hours are elapsed time, unlike days: 01:30 in Paris plus two hours shows 04:30, because the
    // hour from 02:00 is skipped.
    EXPECT_EQ(dateByAddingComponents(calendar, hours, utc(2024, 3, 31, 0, 30)), utc(2024, 3, 31, 2, 30));

    const NSDateComponents fields = calendar.components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay
                                                            | NSCalendarUnitHour | NSCalendarUnitMinute,
                                                        utc(2024, 3, 31, 1, 5));
    EXPECT_EQ(fields.year, 2024);
    EXPECT_EQ(fields.month, 3);
    EXPECT_EQ(fields.day, 31);
    EXPECT_EQ(fields.hour, 3);
    EXPECT_EQ(fields.minute, 5);
    // A unit that was not asked for stays undefined rather than zero.
    EXPECT_EQ(fields.second, NSDateComponentUndefined);

    // The larger unit is taken out first, and the hours are counted from where it lands: 12:00 to
    // 15:00 on 1 April.
    const NSDateComponents between = calendar.components(
        NSCalendarUnitDay | NSCalendarUnitHour, utc(2024, 3, 30, 11, 0), utc(2024, 4, 1, 13, 0), NSCalendarOptions(0));
    EXPECT_EQ(between.day, 2); // to 12:00 on the wall clock, 47 hours later
    EXPECT_EQ(between.hour, 3);

    NSDateComponents wall;
    wall.year = 2024;
    wall.month = 3;
    wall.day = 31;
    wall.hour = 2;
    wall.minute = 30;
    // 02:30 does not exist on that day; as with addDays(), the answer is 03:30 summer time.
    EXPECT_EQ(calendar.dateFromComponents(wall), utc(2024, 3, 31, 1, 30));
}

TEST_F(Dates, DatesThatCannotBeFormed)
{
    const NSCalendar calendar = NSCalendar::currentCalendar();
    const NSDate date = utc(2024, 3, 30, 11, 0);
    // In a component this value is the "not set" mark, yet as a day count it must answer none and
    // not the unchanged date.
    EXPECT_EQ(addDays(calendar, NSIntegerMax, date), std::nullopt);
    EXPECT_EQ(addDays(calendar, NSIntegerMin, date), std::nullopt);
    NSDateComponents months;
    months.month = NSIntegerMax - 1; // NSIntegerMax itself means "not set"
    EXPECT_EQ(dateByAddingComponents(calendar, months, date), std::nullopt);
    NSDateComponents seconds;
    seconds.second = NSIntegerMin + 1;
    EXPECT_EQ(dateByAddingComponents(calendar, seconds, date), std::nullopt);

    const NSDate notANumber = NSDate::dateWithTimeIntervalSinceReferenceDate(std::nan(""));
    const NSDate infinite = NSDate::dateWithTimeIntervalSinceReferenceDate(std::numeric_limits<double>::infinity());
    EXPECT_EQ(addDays(calendar, 1, notANumber), std::nullopt);
    EXPECT_EQ(addDays(calendar, 1, infinite), std::nullopt);
    // The count has no empty answer, so a date that is not a number gives 0, just as two moments
    // of one day do.
    EXPECT_EQ(daysBetweenDate(calendar, notANumber, date), 0);
    EXPECT_FALSE(calendar.rangeOfUnit(NSCalendarUnitDay, nullptr, nullptr, infinite));

    // The platform's far dates still work.
    EXPECT_TRUE(addDays(calendar, 1, NSDate::distantFuture()).has_value());
    EXPECT_TRUE(addDays(calendar, -1, NSDate::distantPast()).has_value());
    EXPECT_EQ(daysBetweenDate(calendar, NSDate::distantPast(), NSDate::distantFuture()) > 1'000'000, true);
}

TEST_F(Dates, TodayYesterdayAndTomorrow)
{
    const NSDate before = yesterday();
    const NSDate present = now();
    const NSDate after = tomorrow();
    EXPECT_TRUE(before <= present);
    EXPECT_TRUE(present <= after);
    EXPECT_TRUE(present <= present);
    EXPECT_TRUE(present >= present);
    EXPECT_FALSE(present < present);
    EXPECT_FALSE(present > present);
    // The count runs from the given date to now, so the past is positive and the future negative.
    EXPECT_EQ(daysFromNow(before), 1);
    EXPECT_EQ(daysFromNow(after), -1);
    EXPECT_EQ(daysFromNow(present), 0);
    EXPECT_EQ(dateByAddingDays(present, 0), present);
    EXPECT_EQ(daysBetweenDate(before, after), 2);
}
