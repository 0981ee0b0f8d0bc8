#pragma once

#include "OrbelGraphics/Colour/ColorComponents.h"

#include <string>

// A colour as hue, saturation and brightness, with an alpha; nothing clamps or checks a component.
struct HSBAComponents : ColorComponents {
    CGFloat h = 0;
    CGFloat s = 0;
    CGFloat b = 0;
    CGFloat a = 1;

    constexpr HSBAComponents() = default;
    constexpr HSBAComponents(CGFloat h, CGFloat s, CGFloat b, CGFloat a = 1) : h(h), s(s), b(b), a(a) {}

    static const HSBAComponents zero;
    static const HSBAComponents black;
    static const HSBAComponents white;
    static const HSBAComponents clear;

    // "HSBA(h, s, b, a)".
    std::string description() const;

    friend constexpr bool operator==(const HSBAComponents& x, const HSBAComponents& y)
    {
        return x.h == y.h && x.s == y.s && x.b == y.b && x.a == y.a;
    }
};

inline constexpr HSBAComponents HSBAComponents::zero{0, 0, 0, 0};
inline constexpr HSBAComponents HSBAComponents::black{0, 0, 0, 1};
inline constexpr HSBAComponents HSBAComponents::white{0, 0, 1, 1};
inline constexpr HSBAComponents HSBAComponents::clear{0, 0, 0, 0};
