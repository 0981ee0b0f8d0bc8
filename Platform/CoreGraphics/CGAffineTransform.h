#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

// A 2-D affine transform applied to row vectors:
//   [x' y' 1] = [x y 1] * | a  b  0 |
//                         | c  d  0 |
//                         | tx ty 1 |
// so x' = a*x + c*y + tx and y' = b*x + d*y + ty.
struct CGAffineTransform {
    CGFloat a = 1;
    CGFloat b = 0;
    CGFloat c = 0;
    CGFloat d = 1;
    CGFloat tx = 0;
    CGFloat ty = 0;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{1, 0, 0, 1, 0, 0};

inline constexpr CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx,
                                                         CGFloat ty)
{
    return {a, b, c, d, tx, ty};
}

CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy);
// Counter-clockwise by `angle` radians in a y-up space.
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle);

// The transform that applies t1 first, then t2.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);

// Each of these applies the new step before `t`: a point is first translated (scaled, rotated),
// then transformed by `t`.
CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, CGFloat angle);

// The inverse; a transform that cannot be inverted (zero or non-finite determinant) is answered
// unchanged.
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);

// Exact comparisons.
bool CGAffineTransformIsIdentity(const CGAffineTransform& t);
bool CGAffineTransformEqualToTransform(const CGAffineTransform& t1, const CGAffineTransform& t2);
inline bool operator==(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    return CGAffineTransformEqualToTransform(t1, t2);
}

CGPoint CGPointApplyAffineTransform(const CGPoint& point, const CGAffineTransform& t);
// A size is a vector: the translation does not apply, and the result may be negative.
CGSize CGSizeApplyAffineTransform(const CGSize& size, const CGAffineTransform& t);
// The smallest rectangle containing the four transformed corners. Null and infinite stay as
// they are.
CGRect CGRectApplyAffineTransform(const CGRect& rect, const CGAffineTransform& t);
