#pragma once

#include "Platform/CoreMedia/CMTime.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

// What the graphics library adds to media times: construction from seconds, near-equality,
// halves and splits, arithmetic with numbers, comparison with seconds and the text forms
// shown to users and used in file names.
//
// The named times are the platform constants: kCMTimeZero, kCMTimeInvalid,
// kCMTimeIndefinite, kCMTimePositiveInfinity, kCMTimeNegativeInfinity.

inline constexpr double kSecondsPerHour = 3600;
inline constexpr double kSecondsPerMinute = 60;
inline constexpr double kMillisecondsPerSecond = 1000;
inline constexpr CMTimeScale kDefaultPreferredTimescale = 1000000000;
// Near-equality tolerance: 1/600 s.
inline constexpr CMTime kDefaultTimeTolerance{1, 600, kCMTimeFlags_Valid, 0};
inline constexpr double kDefaultTimeToleranceSeconds = 1.0 / 600.0;

// value / timescale.
CMTime makeTime(std::int64_t value, std::int32_t timescale);
// The same with a machine-word time scale: one outside the 32-bit range is never narrowed
// silently, it gives the invalid time.
CMTime makeTime(std::int64_t value, std::ptrdiff_t timescale);
CMTime makeTime(double seconds, std::int32_t preferredTimescale = kDefaultPreferredTimescale);

// |a - b| < tolerance (strictly).
bool isNearlyEqualTo(const CMTime& time, const CMTime& other, const CMTime& tolerance = kDefaultTimeTolerance);
bool isNearlyEqualTo(const CMTime& time, const CMTime& other, double toleranceSeconds);

// Half the time.
CMTime middle(const CMTime& time);

struct HHMMSS {
    double hh = 0;
    double mm = 0;
    double ss = 0;
};
struct HHMMSSMS {
    double hh = 0;
    double mm = 0;
    double ss = 0;
    double ms = 0;
};

// The broken-down forms. They are taken from the time rounded to whole milliseconds, so the
// fields carry into each other (59.9996 s is 00:01:00.000). A negative time has every field
// negated; a time that is no number has NaN fields.
HHMMSS hhmmss(const CMTime& time);
HHMMSSMS hhmmssms(const CMTime& time);

// "01:02:05", "01:02:05:500", "01-02-05", "01-02-05-500": ASCII digits whatever the process
// locale, hours on two digits or more. A negative time is written with a leading "-" and a
// time that is no number as "--:--:--:---" (display) or "xx-xx-xx-xxx" (file names).
std::string hhmmssDesc(const CMTime& time);
std::string hhmmssmsDesc(const CMTime& time);
std::string hhmmssName(const CMTime& time);
std::string hhmmssmsName(const CMTime& time);
// The text a time is printed as: its hhmmssmsDesc.
std::string description(const CMTime& time);
std::string debugDescription(const CMTime& time);

// The middles of n equal parts of [from, from + span), lazily: from + step/2, from + 3 step/2...
// Yields nothing when n <= 0.
class CMTimeSplit {
public:
    CMTimeSplit(const CMTime& from, const CMTime& span, std::int64_t count);

    // The next time, or nothing once n times have been given.
    std::optional<CMTime> next();

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CMTime;
        using difference_type = std::ptrdiff_t;
        using pointer = const CMTime*;
        using reference = const CMTime&;

        iterator() = default;
        explicit iterator(CMTimeSplit* split) : m_split(split) { ++*this; }
        const CMTime& operator*() const { return m_current; }
        iterator& operator++()
        {
            const auto next = m_split ? m_split->next() : std::nullopt;
            if (next)
                m_current = *next;
            else
                m_split = nullptr;
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& a, const iterator& b) { return a.m_split == b.m_split; }

    private:
        CMTimeSplit* m_split = nullptr;
        CMTime m_current;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(); }

private:
    CMTime m_step;
    CMTime m_current;
    std::int64_t m_count;
    std::int64_t m_given = 0;
};

// The middles of n equal parts of the span from zero to the time. A count outside the 32-bit
// range yields nothing.
CMTimeSplit split(const CMTime& time, std::int64_t count);

// Operators (the sum, difference and comparison of two times are in the platform header).
CMTime& operator+=(CMTime& lhs, const CMTime& rhs);
CMTime& operator-=(CMTime& lhs, const CMTime& rhs);
CMTime operator*(const CMTime& time, std::int32_t n);
CMTime operator*(std::int32_t n, const CMTime& time);
CMTime operator*(const CMTime& time, double x);
CMTime operator*(double x, const CMTime& time);
CMTime& operator*=(CMTime& time, std::int32_t n);
CMTime& operator*=(CMTime& time, double x);
CMTime operator/(const CMTime& time, std::int32_t n);
CMTime& operator/=(CMTime& time, std::int32_t n);
// The ratio of two times, computed exactly (128-bit products) and then in double precision.
double operator/(const CMTime& a, const CMTime& b);

// A time against a number of seconds (converted at the nanosecond scale).
bool operator==(const CMTime& time, double seconds);
bool operator!=(const CMTime& time, double seconds);
bool operator<(const CMTime& time, double seconds);
bool operator<=(const CMTime& time, double seconds);
bool operator>(const CMTime& time, double seconds);
bool operator>=(const CMTime& time, double seconds);
bool operator==(double seconds, const CMTime& time);
bool operator!=(double seconds, const CMTime& time);
bool operator<(double seconds, const CMTime& time);
bool operator<=(double seconds, const CMTime& time);
bool operator>(double seconds, const CMTime& time);
bool operator>=(double seconds, const CMTime& time);
