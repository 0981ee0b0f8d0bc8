#pragma once

#include "OrbelGraphics/Colour/ColorComponents.h"

#include <string>

// A colour as cyan, magenta, yellow and black ink, with an alpha; nothing clamps or checks a
// component. Its clear colour is black with no alpha (k 1, a 0), unlike its zero.
struct CMYKAComponents : ColorComponents {
    CGFloat c = 0;
    CGFloat m = 0;
    CGFloat y = 0;
    CGFloat k = 0;
    CGFloat a = 1;

    constexpr CMYKAComponents() = default;
    constexpr CMYKAComponents(CGFloat c, CGFloat m, CGFloat y, CGFloat k, CGFloat a = 1) : c(c), m(m), y(y), k(k), a(a)
    {
    }

    static const CMYKAComponents zero;
    static const CMYKAComponents black;
    static const CMYKAComponents white;
    static const CMYKAComponents clear;

    // "CMYKA(c, m, y, k, a)".
    std::string description() const;

    friend constexpr bool operator==(const CMYKAComponents& x, const CMYKAComponents& z)
    {
        return x.c == z.c && x.m == z.m && x.y == z.y && x.k == z.k && x.a == z.a;
    }
};

inline constexpr CMYKAComponents CMYKAComponents::zero{0, 0, 0, 0, 0};
inline constexpr CMYKAComponents CMYKAComponents::black{0, 0, 0, 1, 1};
inline constexpr CMYKAComponents CMYKAComponents::white{0, 0, 0, 0, 1};
inline constexpr CMYKAComponents CMYKAComponents::clear{0, 0, 0, 1, 0};
