/*
 * Makes, converts, combines and compares media times held as a 64-bit value over a 32-bit time
 * scale. Arithmetic functions first sort their operands by kind and settle the invalid, indefinite
 * and infinite ones, then hand numeric work to CMTimeMath as 128-bit fractions. There
 * timeFromRational turns seconds into units of a scale, timeFromValue rounds them to 64 bits, and
 * halvedOrInfinite takes over when they do not fit. The rounded flag of the operands travels
 * along, so a result records inexactness from earlier steps. The functions share no mutable state.
 */
#include "Platform/CoreMedia/CMTime.h"

#include "Platform/CoreMedia/CMTimeMath.h"

#include <charconv>
#include <cmath>
#include <limits>

using CMTimeMath::Int128;

namespace {

// Held as 128-bit values so that a wide result is checked before it is narrowed to CMTimeValue.
constexpr Int128 kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr Int128 kInt64Min = std::numeric_limits<std::int64_t>::min();

// The numbers are the sort order CMTimeCompare uses for times of different kinds, so reordering
// them changes comparisons, minima and maxima.
enum Kind { NegativeInfinity = 0, Numeric = 1, Indefinite = 2, PositiveInfinity = 3, Invalid = 4 };

// The order of the tests is a precedence: without the valid flag nothing else counts, and
// indefinite wins over an infinity when both are set. A Numeric time has a positive time scale,
// which the divisions and cross products below rely on.
Kind kindOf(const CMTime& t)
{
    if (!CMTIME_IS_VALID(t))
        return Invalid;
    if (t.flags & kCMTimeFlags_Indefinite)
        return Indefinite;
    if (t.flags & kCMTimeFlags_PositiveInfinity)
        return PositiveInfinity;
    if (t.flags & kCMTimeFlags_NegativeInfinity)
        return NegativeInfinity;
    if (t.timescale <= 0)
        return Invalid; // a hand-made time without a time scale is no number
    return Numeric;
}

// A zero sign counts as positive. Starting from the constants drops any rounded flag, while the
// epoch is kept so that later sums within that epoch still work.
CMTime infinityWithSign(int sign, CMTimeEpoch epoch)
{
    CMTime t = sign < 0 ? kCMTimeNegativeInfinity : kCMTimePositiveInfinity;
    t.epoch = epoch;
    return t;
}

// Returns the flag bit itself rather than a bool, so callers can OR it straight into a result's
// flags.
std::uint32_t roundedFlag(const CMTime& a)
{
    return a.flags & kCMTimeFlags_HasBeenRounded;
}

} // namespace

namespace CMTimeMath {

// Integer division truncates toward zero; a nonzero remainder then decides whether to step one
// unit outward. For -7 / 2, q is -3 and r is -1: rounding toward zero or positive infinity gives
// -3, the other methods give -4.
Int128 roundedQuotient(Int128 n, Int128 d, CMTimeRoundingMethod method)
{
    // With a positive divisor the sign of n alone is the sign of the quotient.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const Int128 q = n / d;
    const Int128 r = n % d;
    if (r == 0)
        return q;
    // Taken from n because q may be 0 and carry no sign: -1 / 2 has q = 0 and still rounds half
    // away to -1.
    const int sign = n < 0 ? -1 : 1;
    switch (method) {
    case CMTimeRoundingMethod::RoundTowardZero: return q;
    case CMTimeRoundingMethod::RoundAwayFromZero:
    // QuickTime acts as away from zero here; CMTimeConvertScale, which knows both scales, replaces
    // it before it gets this far.
    case CMTimeRoundingMethod::QuickTime: return q + sign;
    case CMTimeRoundingMethod::RoundTowardPositiveInfinity: return n > 0 ? q + 1 : q;
    case CMTimeRoundingMethod::RoundTowardNegativeInfinity: return n < 0 ? q - 1 : q;
    case CMTimeRoundingMethod::RoundHalfAwayFromZero: break;
    }
    // Doubling the remainder tests for one half without fractions: 5 / 2 leaves 1, and 2 >= 2
    // moves the result from 2 to 3.
    const Int128 twice = (r < 0 ? -r : r) * 2;
    return twice >= d ? q + sign : q;
}

// A value num / den too large for its time scale: the scale is halved until the value fits.
// Exact where 128 bits hold the products, extended precision beyond (the result is rounded
// anyway); a value that fits no scale becomes an infinity.
CMTime halvedOrInfinite(Int128 num, Int128 den, CMTimeScale timescale, CMTimeEpoch epoch, CMTimeRoundingMethod method)
{
    const Int128 int128Max = static_cast<Int128>((static_cast<unsigned __int128>(1) << 127) - 1);
    // The comparisons with this limit are strict, so the cast to 64 bits stays in range even where
    // long double rounds it up to 2^63.
    const long double limit = 9223372036854775807.0L;
    CMTimeScale scale = timescale;
    // Each pass starts again from the original num and den, so rounding does not pile up over
    // several halvings. A value of 2^63 at scale 600 becomes 2^62 at scale 300. A scale of 1
    // cannot be halved, so it goes straight to the infinity.
    while (scale > 1) {
        scale /= 2;
        // Dividing the limit tests both products for overflow before they are formed.
        if ((num < 0 ? -num : num) <= int128Max / scale && den <= int128Max / timescale) {
            const Int128 value = roundedQuotient(num * scale, den * timescale, method);
            if (value <= kInt64Max && value >= kInt64Min)
                return CMTime{static_cast<CMTimeValue>(value), scale, kCMTimeFlags_Valid | kCMTimeFlags_HasBeenRounded,
                              epoch};
            continue;
        }
        const long double v = static_cast<long double>(num) / static_cast<long double>(den) * scale / timescale;
        // This branch rounds half away from zero whatever the method; floor works on the magnitude
        // to keep both signs symmetric.
        const long double r = v < 0 ? -std::floor(-v + 0.5L) : std::floor(v + 0.5L);
        if (r < limit && r > -limit)
            return CMTime{static_cast<CMTimeValue>(r), scale, kCMTimeFlags_Valid | kCMTimeFlags_HasBeenRounded, epoch};
    }
    return infinityWithSign(num < 0 ? -1 : 1, epoch);
}

// Expects num / den in units of 1/timescale, not in seconds; timeFromRational does that
// conversion.
CMTime timeFromValue(Int128 num, Int128 den, CMTimeScale timescale, CMTimeEpoch epoch, CMTimeRoundingMethod method,
                     bool alreadyRounded)
{
    // The sign moves to num because halvedOrInfinite reads it there and compares den with positive
    // limits.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    if (den == 0 || timescale <= 0)
        return kCMTimeInvalid;
    const Int128 value = roundedQuotient(num, den, method);
    if (value <= kInt64Max && value >= kInt64Min) {
        CMTime t{static_cast<CMTimeValue>(value), timescale, kCMTimeFlags_Valid, epoch};
        // A remainder means the method changed the value: 7 / 2 becomes 4 and is flagged, 8 / 2
        // becomes 4 and is not.
        if (alreadyRounded || num % den != 0)
            t.flags |= kCMTimeFlags_HasBeenRounded;
        return t;
    }
    return halvedOrInfinite(num, den, timescale, epoch, method);
}

// Multiplying by the time scale turns seconds into units: 1/3 second at 600 is 600 / 3 = 200,
// exact and unflagged. The rest of the function handles a num too large for that product.
CMTime timeFromRational(Int128 num, Int128 den, CMTimeScale timescale, CMTimeEpoch epoch, CMTimeRoundingMethod method,
                        bool alreadyRounded)
{
    if (timescale <= 0 || den == 0)
        return kCMTimeInvalid;
    const Int128 int128Max = static_cast<Int128>((static_cast<unsigned __int128>(1) << 127) - 1);
    const Int128 bound = int128Max / timescale;
    if (num <= bound && num >= -bound)
        return timeFromValue(num * timescale, den, timescale, epoch, method, alreadyRounded);
    // Only a denominator as huge as the numerator keeps such a value in range.
    const long double v = static_cast<long double>(num) / static_cast<long double>(den) * timescale;
    // The bound lies a little under 2^63, leaving room for the added half. The cast truncates, so
    // adding 0.5 outward rounds half away from zero; the whole number then passes with den 1,
    // where the method has no effect.
    if (v < 9.2e18L && v > -9.2e18L)
        return timeFromValue(static_cast<Int128>(v < 0 ? v - 0.5L : v + 0.5L), 1, timescale, epoch, method, true);
    // The same search for a coarser scale as in halvedOrInfinite, but working from v because the
    // exact product does not fit.
    CMTimeScale scale = timescale;
    while (scale > 1) {
        scale /= 2;
        const long double w = v * scale / timescale;
        if (w < 9.2e18L && w > -9.2e18L)
            return timeFromValue(static_cast<Int128>(w < 0 ? w - 0.5L : w + 0.5L), 1, scale, epoch, method, true);
    }
    return infinityWithSign(num < 0 ? -1 : 1, epoch);
}

// Euclid's algorithm on magnitudes, so the result is not negative. It is 0 when both arguments are
// 0, so a caller that divides by it needs one nonzero argument.
Int128 gcd(Int128 a, Int128 b)
{
    if (a < 0)
        a = -a;
    if (b < 0)
        b = -b;
    while (b != 0) {
        const Int128 r = a % b;
        a = b;
        b = r;
    }
    return a;
}

} // namespace CMTimeMath

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale)
{
    return CMTimeMakeWithEpoch(value, timescale, 0);
}

// The fraction is stored as given and not reduced: 300/600 stays 300/600, which keeps the caller's
// time scale.
CMTime CMTimeMakeWithEpoch(CMTimeValue value, CMTimeScale timescale, CMTimeEpoch epoch)
{
    if (timescale <= 0)
        return kCMTimeInvalid;
    return CMTime{value, timescale, kCMTimeFlags_Valid, epoch};
}

// The double is taken apart into an exact binary fraction, so rounding happens once, at the time
// scale. 0.5 at 600 gives exactly 300/600; 0.1 at 10 gives 1/10 marked rounded, because the double
// nearest to 0.1 is not exactly a tenth.
CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale)
{
    if (std::isnan(seconds) || preferredTimescale <= 0)
        return kCMTimeInvalid;
    if (std::isinf(seconds))
        return seconds < 0 ? kCMTimeNegativeInfinity : kCMTimePositiveInfinity;
    if (seconds == 0)
        return CMTimeMake(0, preferredTimescale);
    // seconds = mantissa × 2^exponent exactly, with a 53-bit integer mantissa.
    int exponent = 0;
    const double fraction = std::frexp(seconds, &exponent);
    // frexp returns a magnitude in [0.5, 1), so scaling by 2^53 gives a whole number with no bits
    // lost.
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    if (exponent >= 0) {
        // A mantissa below 2^53 shifted by at most 64 stays under 2^117, which a signed 128-bit
        // integer holds.
        if (exponent > 64) // beyond 2^117 seconds: no time scale holds it
            return seconds < 0 ? kCMTimeNegativeInfinity : kCMTimePositiveInfinity;
        return CMTimeMath::timeFromRational(Int128(mantissa) << exponent, 1, preferredTimescale, 0,
                                            CMTimeRoundingMethod::RoundHalfAwayFromZero, false);
    }
    const int shift = -exponent;
    // Such a value is under 2^-68 seconds. The check also keeps the shift below within the 128-bit
    // type.
    if (shift > 120) // far below one unit of any time scale
        return CMTime{0, preferredTimescale, kCMTimeFlags_Valid | kCMTimeFlags_HasBeenRounded, 0};
    return CMTimeMath::timeFromRational(mantissa, Int128(1) << shift, preferredTimescale, 0,
                                        CMTimeRoundingMethod::RoundHalfAwayFromZero, false);
}

// The epoch plays no part in the result, and values beyond 2^53 may lose low digits in the
// conversion to double.
double CMTimeGetSeconds(const CMTime& time)
{
    switch (kindOf(time)) {
    case Invalid:
    case Indefinite: return std::numeric_limits<double>::quiet_NaN();
    case PositiveInfinity: return std::numeric_limits<double>::infinity();
    case NegativeInfinity: return -std::numeric_limits<double>::infinity();
    case Numeric: break;
    }
    return static_cast<double>(time.value) / static_cast<double>(time.timescale);
}

// A time that is not numeric comes back unchanged, even when the new scale is not positive. 1/3 at
// scale 100, rounded half away, becomes 33/100 marked rounded.
CMTime CMTimeConvertScale(const CMTime& time, CMTimeScale newTimescale, CMTimeRoundingMethod method)
{
    if (kindOf(time) != Numeric)
        return time;
    if (newTimescale <= 0)
        return kCMTimeInvalid;
    // QuickTime is resolved here because the direction depends on both scales: 1001/30000 to 600
    // is 20.02 units and gives 20, while 1/3 to 10 is 3.33 units and gives 4.
    if (method == CMTimeRoundingMethod::QuickTime)
        method = newTimescale < time.timescale ? CMTimeRoundingMethod::RoundTowardZero
                                               : CMTimeRoundingMethod::RoundAwayFromZero;
    return CMTimeMath::timeFromRational(time.value, time.timescale, newTimescale, time.epoch, method,
                                        roundedFlag(time) != 0);
}

namespace {

// Adds a and sign × b, where sign is 1 or -1. The checks run from strongest to weakest: invalid,
// epoch mismatch, indefinite, infinite, then numbers.
CMTime addSigned(const CMTime& a, const CMTime& b, int sign)
{
    const Kind ka = kindOf(a);
    Kind kb = kindOf(b);
    if (ka == Invalid || kb == Invalid)
        return kCMTimeInvalid;
    if (a.epoch != b.epoch)
        return kCMTimeInvalid;
    if (ka == Indefinite || kb == Indefinite) {
        CMTime t = kCMTimeIndefinite;
        t.epoch = a.epoch;
        return t;
    }
    // Subtracting an infinity is adding the opposite one. After the flip, +inf minus +inf meets
    // the opposite-infinities case below and is invalid.
    if (sign < 0) {
        if (kb == PositiveInfinity)
            kb = NegativeInfinity;
        else if (kb == NegativeInfinity)
            kb = PositiveInfinity;
    }
    const bool aInfinite = ka == PositiveInfinity || ka == NegativeInfinity;
    const bool bInfinite = kb == PositiveInfinity || kb == NegativeInfinity;
    if (aInfinite && bInfinite)
        return ka == kb ? infinityWithSign(ka == PositiveInfinity ? 1 : -1, a.epoch) : kCMTimeInvalid;
    if (aInfinite)
        return infinityWithSign(ka == PositiveInfinity ? 1 : -1, a.epoch);
    if (bInfinite)
        return infinityWithSign(kb == PositiveInfinity ? 1 : -1, a.epoch);

    const bool rounded = (roundedFlag(a) | roundedFlag(b)) != 0;
    // With a shared scale the values add directly; widening first lets a sum beyond 64 bits reach
    // the halving step instead of overflowing.
    if (a.timescale == b.timescale)
        return CMTimeMath::timeFromValue(Int128(a.value) + sign * Int128(b.value), 1, a.timescale, a.epoch,
                                         CMTimeRoundingMethod::Default, rounded);
    // Cross-multiplied sum over the product of the scales. For 1/600 + 1/90000 num is 90600, den
    // is 54000000 and the common scale is 90000, giving 151/90000. The terms stay below 2^95, well
    // inside 128 bits.
    const Int128 num = Int128(a.value) * b.timescale + sign * Int128(b.value) * a.timescale;
    const Int128 den = Int128(a.timescale) * b.timescale;
    const Int128 lcm = den / CMTimeMath::gcd(a.timescale, b.timescale);
    const CMTimeScale scale = lcm <= kCMTimeMaxTimescale ? static_cast<CMTimeScale>(lcm) : kCMTimeMaxTimescale;
    return CMTimeMath::timeFromRational(num, den, scale, a.epoch, CMTimeRoundingMethod::Default, rounded);
}

// The sign of an infinite or indefinite time multiplied by a factor of the given sign.
CMTime scaleNonNumeric(const CMTime& time, Kind kind, int factorSign)
{
    // Indefinite absorbs a factor of any sign, zero included, so this test comes before the one
    // for zero.
    if (kind == Indefinite)
        return time;
    if (factorSign == 0)
        return kCMTimeInvalid; // infinity × 0 is no time
    const int sign = (kind == PositiveInfinity ? 1 : -1) * factorSign;
    return infinityWithSign(sign, time.epoch);
}

} // namespace

CMTime CMTimeAdd(const CMTime& lhs, const CMTime& rhs)
{
    return addSigned(lhs, rhs, 1);
}

CMTime CMTimeSubtract(const CMTime& lhs, const CMTime& rhs)
{
    return addSigned(lhs, rhs, -1);
}

// The product is a whole number at the time's own scale, so a new rounded flag can come only from
// halving the scale.
CMTime CMTimeMultiply(const CMTime& time, std::int32_t multiplier)
{
    const Kind kind = kindOf(time);
    if (kind == Invalid)
        return kCMTimeInvalid;
    if (kind != Numeric)
        return scaleNonNumeric(time, kind, multiplier > 0 ? 1 : multiplier < 0 ? -1 : 0);
    return CMTimeMath::timeFromValue(Int128(time.value) * multiplier, 1, time.timescale, time.epoch,
                                     CMTimeRoundingMethod::Default, roundedFlag(time) != 0);
}

// The result stays at the time's own scale unless it overflows, so it may round where
// CMTimeMultiplyByRatio would pick a finer scale: 1/2 × 1.5 is 1.5 units and becomes 2/2 marked
// rounded.
CMTime CMTimeMultiplyByFloat64(const CMTime& time, double multiplier)
{
    // NaN is caught before the sign is taken, since both comparisons are false for it and it would
    // pass as a zero factor.
    const Kind kind = kindOf(time);
    if (kind == Invalid || std::isnan(multiplier))
        return kCMTimeInvalid;
    const int factorSign = multiplier > 0 ? 1 : multiplier < 0 ? -1 : 0;
    if (kind != Numeric)
        return scaleNonNumeric(time, kind, factorSign);
    // Zero times infinity has no value and gives the invalid time, matching infinity × 0 in
    // scaleNonNumeric.
    if (std::isinf(multiplier)) {
        if (time.value == 0)
            return kCMTimeInvalid;
        return infinityWithSign((time.value < 0 ? -1 : 1) * factorSign, time.epoch);
    }
    // Zero stays zero whatever the factor; no shift of its (empty) product is needed.
    if (multiplier == 0 || time.value == 0)
        return CMTime{0, time.timescale, kCMTimeFlags_Valid | roundedFlag(time), time.epoch};
    // multiplier = mantissa × 2^exponent exactly: the product is then an exact rational.
    int exponent = 0;
    const double fraction = std::frexp(multiplier, &exponent);
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    const Int128 product = Int128(time.value) * mantissa; // below 2^116
    if (exponent >= 0) {
        // Every doubling beyond 2^10 of such a product leaves the 64-bit range for good.
        if (exponent > 10 && time.value != 0)
            return infinityWithSign((time.value < 0 ? -1 : 1) * factorSign, time.epoch);
        // With an exponent of at most 10 the product stays below 2^126, so the multiplication
        // cannot overflow.
        return CMTimeMath::timeFromValue(product * (Int128(1) << exponent), 1, time.timescale, time.epoch,
                                         CMTimeRoundingMethod::Default, roundedFlag(time) != 0);
    }
    const int shift = -exponent;
    // The product is below 2^116, so dividing by at least 2^121 leaves less than 1/32 of a unit,
    // which rounds to 0.
    if (shift > 120)
        return CMTime{0, time.timescale, kCMTimeFlags_Valid | kCMTimeFlags_HasBeenRounded, time.epoch};
    return CMTimeMath::timeFromValue(product, Int128(1) << shift, time.timescale, time.epoch,
                                     CMTimeRoundingMethod::Default, roundedFlag(time) != 0);
}

// Tries three exact forms in turn and rounds only when none fits: the time's own scale, a multiple
// of it, then the fully reduced fraction. 1/2 × 3/2 is no whole number of halves, so it becomes
// 3/4.
CMTime CMTimeMultiplyByRatio(const CMTime& time, std::int32_t multiplier, std::int32_t divisor)
{
    const Kind kind = kindOf(time);
    if (kind == Invalid || divisor == 0)
        return kCMTimeInvalid;
    if (kind != Numeric) {
        const int sign = (multiplier > 0 ? 1 : multiplier < 0 ? -1 : 0) * (divisor > 0 ? 1 : -1);
        return scaleNonNumeric(time, kind, sign);
    }
    Int128 num = Int128(time.value) * multiplier;
    Int128 div = divisor;
    // A positive div makes den positive, which the scale comparisons below need; the sign lives in
    // num alone.
    if (div < 0) {
        num = -num;
        div = -div;
    }
    const bool rounded = roundedFlag(time) != 0;
    // Exact at the time's own scale?
    if (num % div == 0) {
        const Int128 value = num / div;
        if (value <= kInt64Max && value >= kInt64Min)
            return CMTime{static_cast<CMTimeValue>(value), time.timescale, kCMTimeFlags_Valid | roundedFlag(time),
                          time.epoch};
    }
    // Exact at the reduced fraction's scale, preferably a multiple of the time's own scale.
    const Int128 den = Int128(time.timescale) * div;
    const Int128 g = CMTimeMath::gcd(num, den);
    const Int128 reducedNum = num / g;
    const Int128 reducedDen = den / g;
    // Least common multiple of the reduced denominator and the time's scale. 300/600 ÷ 7 reduces
    // to 1/14; the multiple of 14 and 600 is 4200, so the result is 300/4200 rather than 1/14.
    const Int128 lcm = reducedDen / CMTimeMath::gcd(reducedDen, time.timescale) * time.timescale;
    if (lcm <= kCMTimeMaxTimescale) {
        const Int128 value = reducedNum * (lcm / reducedDen);
        if (value <= kInt64Max && value >= kInt64Min)
            return CMTime{static_cast<CMTimeValue>(value), static_cast<CMTimeScale>(lcm),
                          kCMTimeFlags_Valid | roundedFlag(time), time.epoch};
    }
    // The common multiple was too large, so the link to the original scale is given up to keep the
    // value exact.
    if (reducedDen <= kCMTimeMaxTimescale && reducedNum <= kInt64Max && reducedNum >= kInt64Min)
        return CMTime{static_cast<CMTimeValue>(reducedNum), static_cast<CMTimeScale>(reducedDen),
                      kCMTimeFlags_Valid | roundedFlag(time), time.epoch};
    return CMTimeMath::timeFromValue(num, div, time.timescale, time.epoch, CMTimeRoundingMethod::Default, rounded);
}

// The kind decides first, by its number in Kind. Epochs matter only between two numeric times, so
// infinities of different epochs are equal, as are two invalid times. The rounded flag is ignored.
std::int32_t CMTimeCompare(const CMTime& lhs, const CMTime& rhs)
{
    const Kind ka = kindOf(lhs);
    const Kind kb = kindOf(rhs);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    if (ka != Numeric)
        return 0;
    if (lhs.epoch != rhs.epoch)
        return lhs.epoch < rhs.epoch ? -1 : 1;
    // Cross products keep the order because both scales are positive: 1/2 and 300/600 both give
    // 600 and compare equal.
    const Int128 a = Int128(lhs.value) * rhs.timescale;
    const Int128 b = Int128(rhs.value) * lhs.timescale;
    return a < b ? -1 : a > b ? 1 : 0;
}

CMTime CMTimeAbsoluteValue(const CMTime& time)
{
    const Kind kind = kindOf(time);
    if (kind == NegativeInfinity)
        return infinityWithSign(1, time.epoch);
    if (kind != Numeric || time.value >= 0)
        return time;
    // Negating in 128 bits matters for the lowest 64-bit value, whose magnitude 2^63 does not fit
    // in CMTimeValue and goes to a coarser scale.
    return CMTimeMath::timeFromValue(-Int128(time.value), 1, time.timescale, time.epoch, CMTimeRoundingMethod::Default,
                                     roundedFlag(time) != 0);
}

// A tie returns lhs, with its own scale and flags. Invalid ranks highest, so a valid operand wins
// over an invalid one here, while CMTimeMaximum returns the invalid one.
CMTime CMTimeMinimum(const CMTime& lhs, const CMTime& rhs)
{
    return CMTimeCompare(lhs, rhs) <= 0 ? lhs : rhs;
}

CMTime CMTimeMaximum(const CMTime& lhs, const CMTime& rhs)
{
    return CMTimeCompare(lhs, rhs) >= 0 ? lhs : rhs;
}

// 300/600 gives "{300/600 = 0.500}"; a rounded flag and a nonzero epoch are appended before the
// closing brace.
std::string CMTimeCopyDescription(const CMTime& time)
{
    switch (kindOf(time)) {
    case Invalid: return "{INVALID}";
    case Indefinite: return "{INDEFINITE}";
    case PositiveInfinity: return "{+INFINITY}";
    case NegativeInfinity: return "{-INFINITY}";
    case Numeric: break;
    }
    char seconds[64];
    // to_chars ignores the locale and writes no terminating zero, so the string is built up to
    // result.ptr. The longest number has 19 digits before the point and fits the buffer easily.
    const auto result =
        std::to_chars(seconds, seconds + sizeof seconds, CMTimeGetSeconds(time), std::chars_format::fixed, 3);
    std::string text = "{" + std::to_string(time.value) + "/" + std::to_string(time.timescale) + " = "
        + std::string(seconds, result.ptr);
    if (time.flags & kCMTimeFlags_HasBeenRounded)
        text += ", rounded";
    if (time.epoch != 0)
        text += ", epoch " + std::to_string(time.epoch);
    return text + "}";
}
