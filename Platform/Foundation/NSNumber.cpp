/*
 * Converts and compares boxed numbers without letting a cast overflow or a rounding decide the
 * result. Booleans and integers share m_integer and so take one path; reals need range, NaN and
 * fraction handling, for which the two helpers serve integerValue and compare.
 */
#include "Platform/Foundation/NSNumber.h"

#include <charconv>
#include <cmath>

namespace {

constexpr double twoTo63 = 9223372036854775808.0; // 2^63, exactly representable

NSInteger truncatedSaturating(double value)
{
    if (std::isnan(value))
        return 0;
    // The largest NSInteger, 2^63 - 1, has no exact double, so the limit is 2^63 with >=. The
    // lower limit -2^63 is exact and itself a valid result, hence the strict < below.
    if (value >= twoTo63)
        return std::numeric_limits<NSInteger>::max();
    if (value < -twoTo63)
        return std::numeric_limits<NSInteger>::min();
    return static_cast<NSInteger>(value); // in range: truncation toward zero is defined
}

// Exact ordering of an integer against a double that is not NaN.
std::strong_ordering compareIntegerToReal(NSInteger i, double d)
{
    if (d >= twoTo63)
        return std::strong_ordering::less;
    if (d < -twoTo63)
        return std::strong_ordering::greater;
    // Comparing as integers keeps every digit: turned into a double, 2^53 + 1 would round to 2^53
    // and seem equal to it. If the whole parts agree the fraction decides: 2 against 2.5 is less,
    // -2 against -2.5 is greater.
    const double whole = std::trunc(d);
    const auto w = static_cast<NSInteger>(whole);
    if (i != w)
        return i <=> w;
    const double fraction = d - whole;
    if (fraction > 0)
        return std::strong_ordering::less;
    if (fraction < 0)
        return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

} // namespace

bool NSNumber::boolValue() const
{
    return m_kind == Kind::Real ? m_real != 0.0 : m_integer != 0;
}

NSInteger NSNumber::integerValue() const
{
    return m_kind == Kind::Real ? truncatedSaturating(m_real) : m_integer;
}

double NSNumber::doubleValue() const
{
    return m_kind == Kind::Real ? m_real : static_cast<double>(m_integer);
}

std::string NSNumber::stringValue() const
{
    if (m_kind != Kind::Real)
        return std::to_string(m_integer);
    if (std::isnan(m_real))
        return "nan";
    if (std::isinf(m_real))
        return m_real > 0 ? "inf" : "-inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, m_real);
    return std::string(buffer, result.ptr);
}

std::strong_ordering NSNumber::compare(const NSNumber& other) const
{
    const bool selfReal = m_kind == Kind::Real;
    const bool otherReal = other.m_kind == Kind::Real;
    if (!selfReal && !otherReal)
        return m_integer <=> other.m_integer;
    const bool selfNaN = selfReal && std::isnan(m_real);
    const bool otherNaN = otherReal && std::isnan(other.m_real);
    if (selfNaN || otherNaN) {
        if (selfNaN && otherNaN)
            return std::strong_ordering::equal;
        return selfNaN ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    if (selfReal && otherReal) {
        if (m_real < other.m_real)
            return std::strong_ordering::less;
        if (m_real > other.m_real)
            return std::strong_ordering::greater;
        return std::strong_ordering::equal; // 0.0 and -0.0 are equal
    }
    // The helper takes the integer first, so its answer is turned round: for 2.5 against 2 it says
    // less and the result is greater.
    if (selfReal)
        return 0 <=> compareIntegerToReal(other.m_integer, m_real);
    return compareIntegerToReal(m_integer, other.m_real);
}
