/*
 * Gives the geometry tests readable failure output and two kinds of comparison. The printers turn
 * platform structs into text, and the comparisons use that text when they report a mismatch. One
 * comparison demands identical stored fields, the other allows a difference per field.
 */
#pragma once

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// GoogleTest finds a printer by argument-dependent lookup, so these overloads stay in the global
// namespace beside the platform structs. Inside GeometryTest they would not be found.
inline void PrintTo(const CGPoint& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const CGSize& s, std::ostream* os)
{
    *os << "(" << s.width << " x " << s.height << ")";
}
inline void PrintTo(const CGRect& r, std::ostream* os)
{
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}
inline void PrintTo(const CGAffineTransform& t, std::ostream* os)
{
    *os << "[" << t.a << " " << t.b << " " << t.c << " " << t.d << " " << t.tx << " " << t.ty << "]";
}

namespace GeometryTest {

// The four stored fields exactly, without the standardizing of CGRectEqualToRect.
inline ::testing::AssertionResult sameFields(const CGRect& actual, const CGRect& expected)
{
    // Plain equality: 0.0 matches -0.0, and a NaN field fails even against NaN.
    if (actual.origin.x == expected.origin.x && actual.origin.y == expected.origin.y
        && actual.size.width == expected.size.width && actual.size.height == expected.size.height) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "got " << ::testing::PrintToString(actual) << ", expected " << ::testing::PrintToString(expected);
    return failure;
}

inline ::testing::AssertionResult near(const CGPoint& actual, const CGPoint& expected, double tolerance = 1e-9)
{
    // The bound is inclusive and applies per coordinate, not to the distance. A NaN makes the
    // comparison false and so fails, as do two equal infinities, whose difference is NaN.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "got " << ::testing::PrintToString(actual) << ", expected " << ::testing::PrintToString(expected);
    return failure;
}

inline ::testing::AssertionResult near(const CGRect& actual, const CGRect& expected, double tolerance = 1e-9)
{
    // Works on stored fields, so the same area written from another corner is not near.
    if (std::fabs(actual.origin.x - expected.origin.x) <= tolerance
        && std::fabs(actual.origin.y - expected.origin.y) <= tolerance
        && std::fabs(actual.size.width - expected.size.width) <= tolerance
        && std::fabs(actual.size.height - expected.size.height) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "got " << ::testing::PrintToString(actual) << ", expected " << ::testing::PrintToString(expected);
    return failure;
}

} // namespace GeometryTest
