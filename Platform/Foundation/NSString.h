#pragma once

#include "Platform/Foundation/NSObjectValue.h"

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// One value handed to a format: a text, a signed or unsigned integer, or a real.
class NSFormatArgument {
public:
    NSFormatArgument(std::string text) : m_value(std::move(text)) {}
    NSFormatArgument(std::string_view text) : m_value(std::string(text)) {}
    NSFormatArgument(const char* text) : m_value(std::string(text ? text : "(null)")) {}
    NSFormatArgument(bool value) : m_value(NSInteger(value ? 1 : 0)) {}
    template <std::signed_integral T>
    NSFormatArgument(T value) : m_value(NSInteger(value))
    {
    }
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) NSFormatArgument(T value) : m_value(NSUInteger(value)) {}
    template <std::floating_point T>
    NSFormatArgument(T value) : m_value(double(value))
    {
    }
    NSFormatArgument(const NSNumber& number);
    // A number stays a number; anything else gives its text form.
    NSFormatArgument(const NSObjectValue& value);

    const std::string* text() const { return std::get_if<std::string>(&m_value); }
    const NSInteger* integer() const { return std::get_if<NSInteger>(&m_value); }
    const NSUInteger* unsignedInteger() const { return std::get_if<NSUInteger>(&m_value); }
    const double* real() const { return std::get_if<double>(&m_value); }

    // How %@ shows the value.
    std::string description() const;

private:
    std::variant<std::string, NSInteger, NSUInteger, double> m_value;
};

// Texts made from printf-style formats with the platform's placeholders: %@ (any value),
// %d %i %ld %lld %u %lu %x %X %o %c (integers), %f %e %g %a and their capitals (reals), %s, %%,
// with flags, width, precision and positions (%2$@). The format is often a translation, so it
// is outside input: whatever it says, only the arguments given are read. A placeholder that
// has no argument, or that the formatter does not know, stands in the text as it was written;
// an argument of another kind than its placeholder asks for is converted (a real for %d is cut
// toward zero, an integer for %f becomes a real, a text for a number placeholder stays text).
struct NSString {
    // With the C locale's decimal point.
    static std::string stringWithFormat(std::string_view format, const std::vector<NSFormatArgument>& arguments);
    // With the decimal separator of the user's locale.
    static std::string localizedStringWithFormat(std::string_view format,
                                                 const std::vector<NSFormatArgument>& arguments);
    // With the given decimal separator.
    static std::string stringWithFormat(std::string_view format, const std::vector<NSFormatArgument>& arguments,
                                        std::string_view decimalSeparator);
};
