#pragma once

#include "OrbelGraphics/Colour/ColorComponents.h"

#include <optional>
#include <string>

// A colour as red, green, blue and alpha, normally each in 0...1. Nothing clamps or checks a
// component. The fields are declared red, blue, green, alpha; every use goes by name.
struct RGBAComponents : ColorComponents {
    CGFloat r = 0;
    CGFloat b = 0;
    CGFloat g = 0;
    CGFloat a = 1;

    constexpr RGBAComponents() = default;
    constexpr RGBAComponents(CGFloat r, CGFloat g, CGFloat b, CGFloat a = 1) : r(r), b(b), g(g), a(a) {}

    static const RGBAComponents zero;
    static const RGBAComponents black;
    static const RGBAComponents white;
    static const RGBAComponents clear;

    // Reads "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA" (digits in either case); white space
    // before the "#" and before the digits is skipped. The form is chosen by the number of
    // characters after the "#", not by the digits actually read. A wrong count prints
    // "Invalid hex string, number of chars after '#' should be either 3, 4, 6 or 8"; a missing
    // "#" or missing digits fail silently.
    static std::optional<RGBAComponents> fromHexString(const std::string& text);

    // "#RRGGBB" for an alpha of exactly 1, "#RRGGBBAA" otherwise, upper case; each byte is the
    // component times 255 truncated toward zero, not clamped.
    std::string hexString() const;

    // "RGBA(r, g, b, a)".
    std::string description() const;

    friend constexpr bool operator==(const RGBAComponents& x, const RGBAComponents& y)
    {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
};

inline constexpr RGBAComponents RGBAComponents::zero{0, 0, 0, 0};
inline constexpr RGBAComponents RGBAComponents::black{0, 0, 0, 1};
inline constexpr RGBAComponents RGBAComponents::white{1, 1, 1, 1};
inline constexpr RGBAComponents RGBAComponents::clear{0, 0, 0, 0};
