#pragma once

// Rectangle helpers for frames, cells, pages and bounding boxes, y axis up (top is the larger
// y). Members of the rectangle become free functions taking the rectangle first. An
// `...InPlace` function changes its rectangle; the function of the same name without the
// suffix returns the changed copy. Each function reads either the stored fields or the
// platform's standardized measures (CGRectGetWidth, CGRectGetMinX...), as its comment says.

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <optional>

// --- Making rectangles -------------------------------------------------------------------

inline constexpr CGRect CGRectMakeWithSize(CGFloat width, CGFloat height)
{
    return {{0, 0}, {width, height}};
}
inline constexpr CGRect CGRectMakeWithSize(const CGSize& size)
{
    return {{0, 0}, size};
}
// Spanned by two points, normalised (a coordinate of p2 counts as the smaller one only when
// strictly smaller than p1's).
CGRect CGRectMakeWithPoints(const CGPoint& p1, const CGPoint& p2);
CGRect CGRectMakeWithCenter(const CGPoint& center, const CGSize& size);
// Nothing reordered: right < left gives a negative width.
inline constexpr CGRect CGRectMakeWithEdges(CGFloat left, CGFloat right, CGFloat bottom, CGFloat top)
{
    return {{left, bottom}, {right - left, top - bottom}};
}
// A letter-size PDF page in points.
inline constexpr CGRect CGRectPDFPage{{0, 0}, {612, 792}};

// --- Origin and ratios -------------------------------------------------------------------

// The stored origin coordinates.
inline constexpr CGFloat originX(const CGRect& r)
{
    return r.origin.x;
}
inline constexpr CGFloat originY(const CGRect& r)
{
    return r.origin.y;
}
// Stored origin coordinates with each other; with the platform's width and height otherwise.
inline constexpr CGFloat xyRatio(const CGRect& r)
{
    return r.origin.x / r.origin.y;
}
inline constexpr CGFloat yxRatio(const CGRect& r)
{
    return r.origin.y / r.origin.x;
}
CGFloat whRatio(const CGRect& r);
CGFloat hwRatio(const CGRect& r);
CGFloat xwRatio(const CGRect& r);
CGFloat wxRatio(const CGRect& r);
CGFloat yhRatio(const CGRect& r);
CGFloat hyRatio(const CGRect& r);

// --- Comparisons (stored fields) ---------------------------------------------------------

// Origins, then sizes, within the tolerance.
bool overlap(const CGRect& r, const CGRect& other, CGFloat tolerance = DefaultOverlapTolerance);
// Origins, then sizes, similar at the given decimal places.
bool isSimilarTo(const CGRect& r, const CGRect& other, Int places = DefaultSimilarityPlaces);

// --- Points (platform measures) ----------------------------------------------------------

enum class CGRectCorner : UInt { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };
constexpr UInt rawValue(CGRectCorner corner)
{
    return static_cast<UInt>(corner);
}
// No value above 3.
constexpr std::optional<CGRectCorner> cornerFromRawValue(UInt rawValue)
{
    if (rawValue > 3) {
        return std::nullopt;
    }
    return static_cast<CGRectCorner>(rawValue);
}

CGPoint getCorner(const CGRect& r, CGRectCorner corner);
CGPoint topLeft(const CGRect& r);
CGPoint topRight(const CGRect& r);
CGPoint bottomLeft(const CGRect& r);
CGPoint bottomRight(const CGRect& r);
CGPoint center(const CGRect& r);
CGPoint leftMid(const CGRect& r);
CGPoint rightMid(const CGRect& r);
CGPoint bottomMid(const CGRect& r);
CGPoint topMid(const CGRect& r);

// --- Copies with one part replaced or increased (stored fields) --------------------------

inline constexpr CGRect rectWithZeroOrigin(const CGRect& r)
{
    return {{0, 0}, r.size};
}
inline constexpr CGRect rectWithOrigin(const CGRect& r, const CGPoint& origin)
{
    return {origin, r.size};
}
inline constexpr CGRect rectWithZeroSize(const CGRect& r)
{
    return {r.origin, {0, 0}};
}
inline constexpr CGRect rectWithSize(const CGRect& r, const CGSize& size)
{
    return {r.origin, size};
}
inline constexpr CGRect rectWithOriginX(const CGRect& r, CGFloat x)
{
    return {{x, r.origin.y}, r.size};
}
inline constexpr CGRect rectWithOriginY(const CGRect& r, CGFloat y)
{
    return {{r.origin.x, y}, r.size};
}
inline constexpr CGRect rectWithWidth(const CGRect& r, CGFloat width)
{
    return {r.origin, {width, r.size.height}};
}
inline constexpr CGRect rectWithHeight(const CGRect& r, CGFloat height)
{
    return {r.origin, {r.size.width, height}};
}

inline constexpr CGRect rectByAddingOrigin(const CGRect& r, const CGPoint& p)
{
    return {{r.origin.x + p.x, r.origin.y + p.y}, r.size};
}
inline constexpr CGRect rectByAddingOriginX(const CGRect& r, CGFloat dx)
{
    return {{r.origin.x + dx, r.origin.y}, r.size};
}
inline constexpr CGRect rectByAddingOriginY(const CGRect& r, CGFloat dy)
{
    return {{r.origin.x, r.origin.y + dy}, r.size};
}
inline constexpr CGRect rectByAddingSize(const CGRect& r, const CGSize& s)
{
    return {r.origin, {r.size.width + s.width, r.size.height + s.height}};
}
inline constexpr CGRect rectByAddingWidth(const CGRect& r, CGFloat dw)
{
    return {r.origin, {r.size.width + dw, r.size.height}};
}
inline constexpr CGRect rectByAddingHeight(const CGRect& r, CGFloat dh)
{
    return {r.origin, {r.size.width, r.size.height + dh}};
}

// --- Edge moves (stored fields; the opposite edge stays) ---------------------------------

void moveBottomDownByInPlace(CGRect& r, CGFloat d);
CGRect moveBottomDownBy(const CGRect& r, CGFloat d);
void moveBottomUpByInPlace(CGRect& r, CGFloat d);
CGRect moveBottomUpBy(const CGRect& r, CGFloat d);
void moveLeftToLeftByInPlace(CGRect& r, CGFloat d);
CGRect moveLeftToLeftBy(const CGRect& r, CGFloat d);
void moveLeftToRightByInPlace(CGRect& r, CGFloat d);
CGRect moveLeftToRightBy(const CGRect& r, CGFloat d);

// --- Squares -----------------------------------------------------------------------------

// The largest square centred in the rectangle, and the smallest square centred on it that
// contains it. The side that is not replaced keeps its stored value.
CGRect innerSquare(const CGRect& r);
CGRect outerSquare(const CGRect& r);

// --- Scaling, insetting, moving ----------------------------------------------------------

// All four stored fields times s: scaling about (0, 0), not about the centre.
void scaleInPlace(CGRect& r, CGFloat s);
CGRect scale(const CGRect& r, CGFloat s);
// x and width times sx, y and height times sy.
void scaleInPlace(CGRect& r, CGFloat sx, CGFloat sy);
CGRect scale(const CGRect& r, CGFloat sx, CGFloat sy);
// Keeps the centre and 1 - f of each side (CGRectInset by the stored sides times f / 2); f
// above 1 gives the null rectangle.
void shrinkInPlace(CGRect& r, CGFloat f);
// CGRectInset by d on both axes; insetting past the size gives the null rectangle.
void insetInPlace(CGRect& r, CGFloat d);
CGRect insetBy(const CGRect& r, CGFloat d);
// CGRectOffset by d on both axes.
CGRect offsetBy(const CGRect& r, CGFloat d);
// Origin moved by the point.
void translateInPlace(CGRect& r, const CGPoint& p);
// Grows to the smallest rectangle holding the old one and the point, x axis first.
void expandToPointInPlace(CGRect& r, const CGPoint& p);
// CGRectApplyAffineTransform: the bounding box of the transformed rectangle.
void applyAffineTransformInPlace(CGRect& r, const CGAffineTransform& t);
CGRect applyAffineTransform(const CGRect& r, const CGAffineTransform& t);

// --- Placing the stored size in another rectangle (own origin ignored) -------------------

void centerInRectInPlace(CGRect& r, const CGRect& rect);
CGRect centerInRect(const CGRect& r, const CGRect& rect);
void fitInRectInPlace(CGRect& r, const CGRect& rect);
CGRect fitInRect(const CGRect& r, const CGRect& rect);
void fitFillInRectInPlace(CGRect& r, const CGRect& rect);
CGRect fitFillInRect(const CGRect& r, const CGRect& rect);

// --- Operators ---------------------------------------------------------------------------

inline constexpr CGRect operator+(const CGRect& r)
{
    return r;
}
// All four stored fields negated.
inline constexpr CGRect operator-(const CGRect& r)
{
    return {{-r.origin.x, -r.origin.y}, {-r.size.width, -r.size.height}};
}
