/*
 * Arithmetic, comparison and text forms for media times, mostly built on the platform's CMTime
 * functions. The text and broken-down forms share one path: the time is rounded once to whole
 * milliseconds, cut into a sign and fields, then either written out or returned as doubles.
 * Comparisons with a number of seconds turn that number into a time first and let CMTimeCompare
 * decide. CMTimeSplit keeps a running time and moves it by one step for each value it gives.
 */
#include "OrbelGraphics/Media/CMTime+Media.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

using Int128 = __int128;

// The time as a signed whole number of milliseconds, rounded half away from zero; nothing
// for a time that is no number. 128 bits hold any value × 1000.
std::optional<Int128> wholeMilliseconds(const CMTime& time)
{
    // The check on the time scale keeps the divisor below positive, which the rounding test relies
    // on.
    if (!CMTIME_IS_NUMERIC(time) || time.timescale <= 0)
        return std::nullopt;
    const Int128 n = Int128(time.value) * 1000;
    const Int128 d = time.timescale;
    Int128 q = n / d;
    const Int128 r = n % d;
    // Division truncates toward zero and the remainder takes the sign of n, so twice its magnitude
    // is compared with d and the quotient moves away from zero. For 1/2000 s, n is 1000 and d is
    // 2000: q is 0, r is 1000, and 2000 >= 2000 gives 1 ms. For -1/2000 s the same steps give -1
    // ms.
    if ((r < 0 ? -r : r) * 2 >= d && r != 0)
        q += n < 0 ? -1 : 1;
    return q;
}

// A time cut into magnitudes, with the sign kept apart: -0.5 s has zero hours, minutes and
// seconds, so no leading field could carry the minus. Hours take whatever is left over and need
// the wide type.
struct Fields {
    bool negative = false;
    Int128 hh = 0;
    int mm = 0;
    int ss = 0;
    int ms = 0;
};

std::optional<Fields> fieldsOf(const CMTime& time)
{
    const auto total = wholeMilliseconds(time);
    if (!total)
        return std::nullopt;
    Fields f;
    Int128 ms = *total;
    // The sign is read after rounding, so -0.0001 s becomes plain zero and is not written with a
    // minus.
    if (ms < 0) {
        f.negative = true;
        ms = -ms;
    }
    // Each step takes a remainder and passes the quotient on. 3725500 ms gives 500 ms and 3725 s,
    // then 5 s and 62 min, then 2 min and 1 h.
    f.ms = static_cast<int>(ms % 1000);
    ms /= 1000;
    f.ss = static_cast<int>(ms % 60);
    ms /= 60;
    f.mm = static_cast<int>(ms % 60);
    f.hh = ms / 60;
    return f;
}

// Appends n with leading zeros up to the width, which is a minimum: 5 at width 2 is "05", while
// 123 stays "123". n must not be negative, because it is converted to an unsigned type; callers
// pass the magnitudes from Fields.
void appendNumber(std::string& text, Int128 n, int width)
{
    // Hours of the largest times still fit in 64 bits (at most 2^63 ms / 3.6e6).
    char digits[48];
    const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long long>(n));
    const auto length = static_cast<int>(result.ptr - digits);
    for (int i = length; i < width; ++i)
        text += '0';
    text.append(digits, result.ptr);
}

// Leaving out the milliseconds cuts them off after the rounding to whole milliseconds: 1.9 s is
// "00:00:01", but 59.9996 s has already become "00:01:00".
std::string format(const CMTime& time, char separator, bool withMilliseconds)
{
    const auto fields = fieldsOf(time);
    if (!fields) {
        if (separator == ':')
            return withMilliseconds ? "--:--:--:---" : "--:--:--";
        return withMilliseconds ? "xx-xx-xx-xxx" : "xx-xx-xx";
    }
    std::string text;
    if (fields->negative)
        text += '-';
    appendNumber(text, fields->hh, 2);
    text += separator;
    appendNumber(text, fields->mm, 2);
    text += separator;
    appendNumber(text, fields->ss, 2);
    if (withMilliseconds) {
        text += separator;
        appendNumber(text, fields->ms, 3);
    }
    return text;
}

// Leaves zero alone so that a negative time does not yield -0.0 in its empty fields: -65 s gives
// 0, -1 and -5.
double signedField(bool negative, double value)
{
    return negative && value != 0 ? -value : value;
}

} // namespace

CMTime makeTime(std::int64_t value, std::int32_t timescale)
{
    return CMTimeMake(value, timescale);
}

CMTime makeTime(std::int64_t value, std::ptrdiff_t timescale)
{
    // Without this test the cast below could turn 4294967297 into 1 and give a valid time of the
    // wrong length.
    if (timescale > std::numeric_limits<std::int32_t>::max() || timescale < std::numeric_limits<std::int32_t>::min())
        return kCMTimeInvalid;
    return CMTimeMake(value, static_cast<std::int32_t>(timescale));
}

CMTime makeTime(double seconds, std::int32_t preferredTimescale)
{
    return CMTimeMakeWithSeconds(seconds, preferredTimescale);
}

bool isNearlyEqualTo(const CMTime& time, const CMTime& other, const CMTime& tolerance)
{
    // The comparison is strict, so with the default tolerance 0 and 1/600 s are not nearly equal.
    return CMTimeCompare(CMTimeAbsoluteValue(CMTimeSubtract(time, other)), tolerance) < 0;
}

bool isNearlyEqualTo(const CMTime& time, const CMTime& other, double toleranceSeconds)
{
    return isNearlyEqualTo(time, other, CMTimeMakeWithSeconds(toleranceSeconds, kDefaultPreferredTimescale));
}

CMTime middle(const CMTime& time)
{
    return CMTimeMultiplyByRatio(time, 1, 2);
}

HHMMSS hhmmss(const CMTime& time)
{
    const auto f = fieldsOf(time);
    if (!f) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan};
    }
    return {signedField(f->negative, static_cast<double>(f->hh)), signedField(f->negative, f->mm),
            signedField(f->negative, f->ss)};
}

HHMMSSMS hhmmssms(const CMTime& time)
{
    const auto f = fieldsOf(time);
    if (!f) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan, nan};
    }
    return {signedField(f->negative, static_cast<double>(f->hh)), signedField(f->negative, f->mm),
            signedField(f->negative, f->ss), signedField(f->negative, f->ms)};
}

std::string hhmmssDesc(const CMTime& time)
{
    return format(time, ':', false);
}
std::string hhmmssmsDesc(const CMTime& time)
{
    return format(time, ':', true);
}
std::string hhmmssName(const CMTime& time)
{
    return format(time, '-', false);
}
std::string hhmmssmsName(const CMTime& time)
{
    return format(time, '-', true);
}
std::string description(const CMTime& time)
{
    return hhmmssmsDesc(time);
}
std::string debugDescription(const CMTime& time)
{
    return "CMTime " + CMTimeCopyDescription(time);
}

CMTimeSplit::CMTimeSplit(const CMTime& from, const CMTime& span, std::int64_t count) : m_count(count)
{
    // The ratio call below takes a 32-bit divisor, so a larger count is treated like an empty
    // split instead of being narrowed.
    if (count <= 0 || count > std::numeric_limits<std::int32_t>::max()) {
        m_count = 0;
        return;
    }
    m_step = CMTimeMultiplyByRatio(span, 1, static_cast<std::int32_t>(count));
    // Starts half a step before `from`, because next adds a step before it answers. For 10 s from
    // zero in 5 parts the step is 2 s and the start is -1 s, so the times given are 1, 3, 5, 7 and
    // 9 s.
    m_current = CMTimeSubtract(CMTimeAdd(from, CMTimeMultiplyByRatio(m_step, 1, 2)), m_step);
}

// The position lives in the split itself, and its iterators advance it through this method, so a
// second pass continues where the first stopped. Each time is built on the previous one, so
// rounding in the step would add up.
std::optional<CMTime> CMTimeSplit::next()
{
    if (m_given >= m_count)
        return std::nullopt;
    ++m_given;
    m_current = CMTimeAdd(m_current, m_step);
    return m_current;
}

CMTimeSplit split(const CMTime& time, std::int64_t count)
{
    return CMTimeSplit(kCMTimeZero, time, count);
}

CMTime& operator+=(CMTime& lhs, const CMTime& rhs)
{
    return lhs = CMTimeAdd(lhs, rhs);
}
CMTime& operator-=(CMTime& lhs, const CMTime& rhs)
{
    return lhs = CMTimeSubtract(lhs, rhs);
}
CMTime operator*(const CMTime& time, std::int32_t n)
{
    return CMTimeMultiply(time, n);
}
CMTime operator*(std::int32_t n, const CMTime& time)
{
    return CMTimeMultiply(time, n);
}
CMTime operator*(const CMTime& time, double x)
{
    return CMTimeMultiplyByFloat64(time, x);
}
CMTime operator*(double x, const CMTime& time)
{
    return CMTimeMultiplyByFloat64(time, x);
}
CMTime& operator*=(CMTime& time, std::int32_t n)
{
    return time = CMTimeMultiply(time, n);
}
CMTime& operator*=(CMTime& time, double x)
{
    return time = CMTimeMultiplyByFloat64(time, x);
}
CMTime operator/(const CMTime& time, std::int32_t n)
{
    return CMTimeMultiplyByRatio(time, 1, n);
}
CMTime& operator/=(CMTime& time, std::int32_t n)
{
    return time = CMTimeMultiplyByRatio(time, 1, n);
}

// Cross-multiplies so that no rounding happens before the final division: 3/2 s over 1/4 s is (3 ×
// 4) / (1 × 2) = 6. Only values and time scales are read, not the flags, so both times should be
// numeric. A zero divisor gives an infinity, or NaN when both are zero.
double operator/(const CMTime& a, const CMTime& b)
{
    // Both products fit in 128 bits; converted to double they equal the 64-bit formula
    // wherever that one does not overflow.
    const Int128 numerator = Int128(a.value) * b.timescale;
    const Int128 denominator = Int128(b.value) * a.timescale;
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

namespace {
// Equality holds only if the converted seconds match exactly: 1.0 / 3 becomes 333333333 /
// 1000000000, which is not the time 1/3.
std::int32_t compareWithSeconds(const CMTime& time, double seconds)
{
    return CMTimeCompare(time, CMTimeMakeWithSeconds(seconds, kDefaultPreferredTimescale));
}
// Keeps the number on the left, so the sign of the result reads in the order the operators were
// written.
std::int32_t compareSecondsWith(double seconds, const CMTime& time)
{
    return CMTimeCompare(CMTimeMakeWithSeconds(seconds, kDefaultPreferredTimescale), time);
}
} // namespace

bool operator==(const CMTime& time, double seconds)
{
    return compareWithSeconds(time, seconds) == 0;
}
bool operator!=(const CMTime& time, double seconds)
{
    return compareWithSeconds(time, seconds) != 0;
}
bool operator<(const CMTime& time, double seconds)
{
    return compareWithSeconds(time, seconds) < 0;
}
bool operator<=(const CMTime& time, double seconds)
{
    return compareWithSeconds(time, seconds) <= 0;
}
bool operator>(const CMTime& time, double seconds)
{
    return compareWithSeconds(time, seconds) > 0;
}
bool operator>=(const CMTime& time, double seconds)
{
    return compareWithSeconds(time, seconds) >= 0;
}
bool operator==(double seconds, const CMTime& time)
{
    return compareSecondsWith(seconds, time) == 0;
}
bool operator!=(double seconds, const CMTime& time)
{
    return compareSecondsWith(seconds, time) != 0;
}
bool operator<(double seconds, const CMTime& time)
{
    return compareSecondsWith(seconds, time) < 0;
}
bool operator<=(double seconds, const CMTime& time)
{
    return compareSecondsWith(seconds, time) <= 0;
}
bool operator>(double seconds, const CMTime& time)
{
    return compareSecondsWith(seconds, time) > 0;
}
bool operator>=(double seconds, const CMTime& time)
{
    return compareSecondsWith(seconds, time) >= 0;
}
