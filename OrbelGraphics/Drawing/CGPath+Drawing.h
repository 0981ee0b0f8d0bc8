#pragma once

// Shortcuts over the path functions, always without a transform.

#include "Platform/CoreGraphics/CGPath.h"

struct CGPaths {
    // A rounded rectangle with the radius as corner width and height; a radius of 0 gives a
    // plain rectangle. Radii beyond half the smaller side are held there.
    static CGPathRef pathWithRect(CGRect rect, CGFloat radius)
    {
        return CGPathCreateWithRoundedRect(rect, radius, radius, nullptr);
    }
};

// A new, independent mutable path with the same elements.
inline CGMutablePathRef mutableCopy(const CGPath& path)
{
    auto copy = CGPathCreateMutable();
    copy->assign(path);
    return copy;
}

inline CGPathRef copy(const CGPath& path)
{
    return mutableCopy(path);
}

inline bool isEmpty(const CGPath& path)
{
    return path.isEmpty();
}
