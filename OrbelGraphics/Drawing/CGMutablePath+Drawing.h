/*
 * Inline shorthands that append points, lines, rectangles, arcs and ellipses to a path the caller
 * owns; each passes nullptr as the transform, so coordinates enter the path as given.
 */
#pragma once

// Appending to a mutable path, always without a transform. Angles are in radians.

#include "Platform/CoreGraphics/CGPath.h"

inline void moveToPoint(CGMutablePath& path, CGPoint p)
{
    path.moveToPoint(nullptr, p.x, p.y);
}
inline void moveToPoint(CGMutablePath& path, CGFloat x, CGFloat y)
{
    path.moveToPoint(nullptr, x, y);
}
// The line starts at the path's current point, so a moveToPoint or another element has to come
// first.
inline void addLineToPoint(CGMutablePath& path, CGPoint p)
{
    path.addLineToPoint(nullptr, p.x, p.y);
}
inline void addLineToPoint(CGMutablePath& path, CGFloat x, CGFloat y)
{
    path.addLineToPoint(nullptr, x, y);
}
inline void addRect(CGMutablePath& path, CGRect rect)
{
    path.addRect(nullptr, rect);
}
// The one radius serves as both corner width and corner height, which makes the corners quarter
// circles.
inline void addRoundedRect(CGMutablePath& path, CGRect rect, CGFloat radius)
{
    path.addRoundedRect(nullptr, rect, radius, radius);
}
inline void addArcAtCenter(CGMutablePath& path, CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                           bool clockwise)
{
    path.addArc(nullptr, center.x, center.y, radius, startAngle, endAngle, clockwise);
}
// The arc ends at startAngle + delta: a start of 0 and a delta of pi/2 sweep a quarter turn, and a
// negative delta sweeps the other way.
inline void addRelativeArcAtCenter(CGMutablePath& path, CGPoint center, CGFloat radius, CGFloat startAngle,
                                   CGFloat delta)
{
    path.addRelativeArc(nullptr, center.x, center.y, radius, startAngle, delta);
}
inline void addEllipseInRect(CGMutablePath& path, CGRect rect)
{
    path.addEllipseInRect(nullptr, rect);
}
inline void closeSubpath(CGMutablePath& path)
{
    path.closeSubpath();
}
