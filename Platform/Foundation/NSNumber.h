#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>

// A boxed number: a boolean, a signed 64-bit integer or a double. Numbers compare by value
// whatever their kind (true equals 1, 2 equals 2.0), as the platform's number objects do.
class NSNumber {
public:
    enum class Kind { Boolean, Integer, Real };

    NSNumber() = default; // the integer 0

    NSNumber(bool value) : m_kind(Kind::Boolean), m_integer(value ? 1 : 0) {}

    // Unsigned values beyond the signed range saturate at the largest signed 64-bit value.
    template <std::integral T>
    requires(!std::same_as<T, bool>) NSNumber(T value) : m_kind(Kind::Integer), m_integer(saturated(value)) {}

    template <std::floating_point T>
    NSNumber(T value) : m_kind(Kind::Real), m_real(static_cast<double>(value))
    {
    }

    static NSNumber numberWithBool(bool value) { return NSNumber(value); }
    static NSNumber numberWithInteger(NSInteger value) { return NSNumber(value); }
    static NSNumber numberWithDouble(double value) { return NSNumber(value); }

    Kind kind() const { return m_kind; }
    bool isBoolean() const { return m_kind == Kind::Boolean; }
    bool isInteger() const { return m_kind == Kind::Integer; }
    bool isReal() const { return m_kind == Kind::Real; }

    // Non-zero is true (a NaN real too).
    bool boolValue() const;
    // A real is cut toward zero; beyond the 64-bit range it saturates, and NaN gives 0.
    NSInteger integerValue() const;
    // The integer value seen as unsigned: a negative integer wraps around, as on the platform.
    NSUInteger unsignedIntegerValue() const { return static_cast<NSUInteger>(integerValue()); }
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }

    // The plain text of the number: "1" or "0" for a boolean, decimal digits for an integer,
    // the shortest text that reads back as the same double for a real ("2.9", "1e+20", "nan").
    std::string stringValue() const;
    std::string description() const { return stringValue(); }

    // Exact comparison by value across kinds; NaN equals NaN and sorts before every number,
    // so that equality stays an equivalence.
    std::strong_ordering compare(const NSNumber& other) const;
    friend bool operator==(const NSNumber& a, const NSNumber& b) { return a.compare(b) == 0; }
    friend std::strong_ordering operator<=>(const NSNumber& a, const NSNumber& b) { return a.compare(b); }

private:
    template <class T>
    static NSInteger saturated(T value)
    {
        if constexpr (std::is_unsigned_v<T>) {
            constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<NSInteger>::max());
            return static_cast<std::uint64_t>(value) > max ? std::numeric_limits<NSInteger>::max()
                                                           : static_cast<NSInteger>(value);
        } else {
            return static_cast<NSInteger>(value);
        }
    }

    Kind m_kind = Kind::Integer;
    NSInteger m_integer = 0; // Boolean and Integer
    double m_real = 0; // Real
};
