/*
 * Builds, combines, inverts and applies 2-D affine matrices held as six numbers. The translate,
 * scale and rotate helpers go through CGAffineTransformConcat with the new step as its first
 * operand, so the step acts on a point before the existing transform does. Each function reads its
 * arguments and returns a new value, so no state is shared and no call order is needed.
 */
#include "Platform/CoreGraphics/CGAffineTransform.h"

#include <cmath>

CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty)
{
    return {1, 0, 0, 1, tx, ty};
}

CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy)
{
    return {sx, 0, 0, sy, 0, 0};
}

CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle)
{
    const CGFloat cosine = std::cos(angle);
    const CGFloat sine = std::sin(angle);
    return {cosine, sine, -sine, cosine, 0, 0};
}

// Multiplies the matrices as t1 * t2, with the constant third column left out. Order matters: a
// translation by (10, 0) followed by a scale of 2 gives tx = 10 * 2 + 0 = 20, while the reverse
// order gives tx = 10.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    return {
        t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
        t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty,
    };
}

CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, CGFloat tx, CGFloat ty)
{
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}

CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, CGFloat sx, CGFloat sy)
{
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}

CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, CGFloat angle)
{
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    const CGFloat determinant = t.a * t.d - t.b * t.c;
    // Returning the input gives no sign of failure, so a caller that depends on a true inverse has
    // to test the determinant first.
    if (determinant == 0 || !std::isfinite(determinant)) {
        return t;
    }
    // The last two entries undo the translation through the inverted linear part. For a scale of 2
    // with tx = 10 the determinant is 4 and the new tx is (0 - 2 * 10) / 4 = -5, so x = 10 maps
    // back to 0.
    return {
        t.d / determinant,
        -t.b / determinant,
        -t.c / determinant,
        t.a / determinant,
        (t.c * t.ty - t.d * t.tx) / determinant,
        (t.b * t.tx - t.a * t.ty) / determinant,
    };
}

bool CGAffineTransformIsIdentity(const CGAffineTransform& t)
{
    return CGAffineTransformEqualToTransform(t, CGAffineTransformIdentity);
}

bool CGAffineTransformEqualToTransform(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    // A transform holding a NaN is unequal even to itself.
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

CGPoint CGPointApplyAffineTransform(const CGPoint& point, const CGAffineTransform& t)
{
    return {t.a * point.x + t.c * point.y + t.tx, t.b * point.x + t.d * point.y + t.ty};
}

CGSize CGSizeApplyAffineTransform(const CGSize& size, const CGAffineTransform& t)
{
    return {t.a * size.width + t.c * size.height, t.b * size.width + t.d * size.height};
}

CGRect CGRectApplyAffineTransform(const CGRect& rect, const CGAffineTransform& t)
{
    if (CGRectIsNull(rect)) {
        return CGRectNull;
    }
    if (CGRectIsInfinite(rect)) {
        return CGRectInfinite;
    }
    const CGRect r = CGRectStandardize(rect);
    const CGFloat maxX = r.origin.x + r.size.width;
    const CGFloat maxY = r.origin.y + r.size.height;
    const CGPoint corners[4] = {
        CGPointApplyAffineTransform(r.origin, t),
        CGPointApplyAffineTransform({maxX, r.origin.y}, t),
        CGPointApplyAffineTransform({r.origin.x, maxY}, t),
        CGPointApplyAffineTransform({maxX, maxY}, t),
    };
    CGFloat minX = corners[0].x;
    CGFloat minY = corners[0].y;
    CGFloat resultMaxX = corners[0].x;
    CGFloat resultMaxY = corners[0].y;
    // Under rotation any corner can become an extreme, so all four are compared. The unit square
    // turned by 90 degrees has corners (0, 0), (0, 1), (-1, 0) and (-1, 1), which gives origin
    // (-1, 0) and size 1 x 1.
    for (const CGPoint& p : corners) {
        minX = p.x < minX ? p.x : minX;
        minY = p.y < minY ? p.y : minY;
        resultMaxX = p.x > resultMaxX ? p.x : resultMaxX;
        resultMaxY = p.y > resultMaxY ? p.y : resultMaxY;
    }
    return CGRectMake(minX, minY, resultMaxX - minX, resultMaxY - minY);
}
