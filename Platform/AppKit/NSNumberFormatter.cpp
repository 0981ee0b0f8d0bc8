/*
 * Turns numbers into text with a bounded count of fraction digits and parses text back into
 * numbers. Formatting prints the maximum digits first and then trims zeros. Parsing requires the
 * whole trimmed text to be one finite number, then applies the float and range limits before
 * choosing an integer or a double.
 */
#include "Platform/AppKit/NSNumberFormatter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\n");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string NSNumberFormatter::stringForObjectValue(const NSObjectValue& value) const
{
    const NSNumber* number = value.number();
    if (!number)
        return "";
    const double real = number->doubleValue();
    if (!std::isfinite(real))
        return std::isnan(real) ? "NaN" : real > 0 ? "+\u221E" : "-\u221E";
    const int maxDigits =
        numberStyle == NSNumberFormatterStyle::NoStyle ? 0 : int(std::min<NSUInteger>(maximumFractionDigits, 15));
    const int minDigits = std::min(maxDigits, int(minimumFractionDigits));
    // The largest double has 309 integer digits; with a sign, the dot and at most 15 fraction
    // digits it fits.
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", maxDigits, real);
    std::string result = text;
    // Trailing zeros of the fraction go, down to the minimum number of digits.
    if (const auto dot = result.find('.'); dot != std::string::npos) {
        // With a minimum of 1, "2.500" becomes "2.5"; with 0, "3.00" loses its zeros and then its
        // dot, giving "3".
        std::size_t keep = result.size();
        while (keep > dot + 1 + std::size_t(minDigits) && result[keep - 1] == '0')
            --keep;
        if (keep == dot + 1)
            --keep;
        result.resize(keep);
    }
    // A small negative such as -0.3 printed with no fraction digits rounds to "-0".
    if (result == "-0")
        result = "0";
    return result;
}

std::optional<NSObjectValue> NSNumberFormatter::getObjectValue(const std::string& text, std::string* error) const
{
    const std::string_view body = trimmed(text);
    // Blank text is a success with an empty value, not an error.
    if (body.empty())
        return NSObjectValue();
    std::string_view digits = body;
    if (digits.front() == '+')
        digits.remove_prefix(1);
    double value = 0;
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    auto fail = [&](const char* why) -> std::optional<NSObjectValue> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // from_chars stops at the first character it cannot use, so the end check catches "12abc"; it
    // also reads "inf" and "nan", which isfinite rejects.
    if (failure != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        return fail("Invalid number");
    if (!allowsFloats && value != std::trunc(value))
        return fail("Invalid number");
    if (minimum && value < *minimum)
        return fail("Value too small");
    if (maximum && value > *maximum)
        return fail("Value too large");
    // In this range a double holds whole numbers exactly, so "5.0" becomes the integer 5; larger
    // ones stay doubles.
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return NSObjectValue(NSInteger(value));
    return NSObjectValue(value);
}
