#pragma once

#include "OrbelGraphics/Colour/ColorComponents.h"

#include <string>

// A colour as hue, saturation and lightness, with an alpha; nothing clamps or checks a component.
struct HSLAComponents : ColorComponents {
    CGFloat h = 0;
    CGFloat s = 0;
    CGFloat l = 0;
    CGFloat a = 1;

    constexpr HSLAComponents() = default;
    constexpr HSLAComponents(CGFloat h, CGFloat s, CGFloat l, CGFloat a = 1) : h(h), s(s), l(l), a(a) {}

    static const HSLAComponents zero;
    static const HSLAComponents black;
    static const HSLAComponents white;
    static const HSLAComponents clear;

    // "HSLA(h, s, l, a)".
    std::string description() const;

    friend constexpr bool operator==(const HSLAComponents& x, const HSLAComponents& y)
    {
        return x.h == y.h && x.s == y.s && x.l == y.l && x.a == y.a;
    }
};

inline constexpr HSLAComponents HSLAComponents::zero{0, 0, 0, 0};
inline constexpr HSLAComponents HSLAComponents::black{0, 0, 0, 1};
inline constexpr HSLAComponents HSLAComponents::white{0, 0, 1, 1};
inline constexpr HSLAComponents HSLAComponents::clear{0, 0, 0, 0};
