#pragma once

// Size arithmetic for thumbnails, grabs, cells and pages. Members of the size become free
// functions taking the size first; the ones named like C library functions (abs, floor, ceil,
// round, min, max) are in OrbelFoundation. An `...InPlace` function changes its size; the
// function of the same name without the suffix returns the changed copy. Nothing is checked:
// a zero side gives the infinity or NaN of the division. What points and sizes share
// (comparisons, rounding, arithmetic) is in TwoComponents.h.

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "OrbelFoundation/Core/Sources/Geometry/TwoComponents.h"
#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <string>

inline constexpr CGSize CGSizeMakeSquare(CGFloat s)
{
    return {s, s};
}
// A letter-size PDF page in points.
inline constexpr CGSize CGSizePDFPage{612, 792};

// The size read as a point (x = width, y = height) and as a rectangle at (0, 0).
inline constexpr CGPoint asPoint(const CGSize& s)
{
    return {s.width, s.height};
}
inline constexpr CGRect asRect(const CGSize& s)
{
    return {{0, 0}, s};
}
inline constexpr CGPoint center(const CGSize& s)
{
    return {s.width * 0.5, s.height * 0.5};
}
inline constexpr CGSize invertedSize(const CGSize& s)
{
    return {s.height, s.width};
}
inline constexpr CGFloat whRatio(const CGSize& s)
{
    return s.width / s.height;
}
inline constexpr CGFloat hwRatio(const CGSize& s)
{
    return s.height / s.width;
}
inline constexpr CGFloat area(const CGSize& s)
{
    return s.width * s.height;
}
// Squares on the smaller and the larger side.
CGSize innerSquare(const CGSize& s);
CGSize outerSquare(const CGSize& s);
// Each side rounded to a whole number (halves away from zero), joined by " x ": "640 x 480".
std::string roundIntDesc(const CGSize& s);

inline constexpr CGSize sizeWithWidth(const CGSize& s, CGFloat width)
{
    return {width, s.height};
}
inline constexpr CGSize sizeWithHeight(const CGSize& s, CGFloat height)
{
    return {s.width, height};
}
inline constexpr CGSize sizeByAddingWidth(const CGSize& s, CGFloat dw)
{
    return {s.width + dw, s.height};
}
inline constexpr CGSize sizeByAddingHeight(const CGSize& s, CGFloat dh)
{
    return {s.width, s.height + dh};
}

// Shrinks, keeping the proportions, until neither absolute side exceeds m; a size that already
// fits is returned as it is (signs included). Never enlarges.
void clampInPlace(CGSize& s, CGFloat m);
CGSize clamp(const CGSize& s, CGFloat m);
// Shrinks, keeping the proportions, until the size fits the box. Never enlarges.
void clampInPlace(CGSize& s, const CGSize& box);
CGSize clamp(const CGSize& s, const CGSize& box);
// Same proportions with the given height or width.
void scaleToHeightInPlace(CGSize& s, CGFloat height);
CGSize scaleToHeight(const CGSize& s, CGFloat height);
void scaleToWidthInPlace(CGSize& s, CGFloat width);
CGSize scaleToWidth(const CGSize& s, CGFloat width);
// The largest size of the same proportions that fits the box: grows or shrinks.
void fitInSizeInPlace(CGSize& s, const CGSize& box);
CGSize fitInSize(const CGSize& s, const CGSize& box);
// CGSizeApplyAffineTransform.
void applyAffineTransformInPlace(CGSize& s, const CGAffineTransform& t);
CGSize applyAffineTransform(const CGSize& s, const CGAffineTransform& t);

// A rectangle of exactly this size, centred in the argument (a larger size gives a negative
// offset).
CGRect centerInRect(const CGSize& s, const CGRect& rect);
// Aspect fit: the largest rectangle of this size's proportions inside the argument, using its
// full width or height and centred along the other axis.
CGRect fitInRect(const CGSize& s, const CGRect& rect);
// Aspect fill: the smallest rectangle of this size's proportions that covers the argument,
// centred along the axis that overflows.
CGRect fitFillInRect(const CGSize& s, const CGRect& rect);
