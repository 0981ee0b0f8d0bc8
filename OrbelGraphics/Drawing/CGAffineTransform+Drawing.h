#pragma once

// Transforms built, changed in place and combined. Composition order: concatenating t with u
// maps a point by t first, then by u; translate, scale and rotate put their step first, so that
// the point is translated (scaled, rotated) and then mapped by the transform they change.
// Equality (exact, on the six numbers) comes with the transform type itself.

#include "Platform/CoreGraphics/CGAffineTransform.h"

struct CGAffineTransforms {
    static constexpr CGAffineTransform identity() { return CGAffineTransformIdentity; }
    // The initializers: a rotation by radians, scales and translations.
    static CGAffineTransform withRad(CGFloat rad) { return CGAffineTransformMakeRotation(rad); }
    static CGAffineTransform withSxy(CGFloat sxy) { return CGAffineTransformMakeScale(sxy, sxy); }
    static CGAffineTransform withSxy(CGPoint sxy) { return CGAffineTransformMakeScale(sxy.x, sxy.y); }
    static CGAffineTransform withSxSy(CGFloat sx, CGFloat sy) { return CGAffineTransformMakeScale(sx, sy); }
    static CGAffineTransform withTxy(CGFloat txy) { return CGAffineTransformMakeTranslation(txy, txy); }
    static CGAffineTransform withTxy(CGPoint txy) { return CGAffineTransformMakeTranslation(txy.x, txy.y); }
    static CGAffineTransform withTxTy(CGFloat tx, CGFloat ty) { return CGAffineTransformMakeTranslation(tx, ty); }
};

inline bool isIdentity(const CGAffineTransform& t)
{
    return CGAffineTransformIsIdentity(t);
}

inline CGAffineTransform translate(const CGAffineTransform& t, CGFloat txy)
{
    return CGAffineTransformTranslate(t, txy, txy);
}
inline CGAffineTransform translate(const CGAffineTransform& t, CGPoint p)
{
    return CGAffineTransformTranslate(t, p.x, p.y);
}
inline CGAffineTransform translate(const CGAffineTransform& t, CGFloat tx, CGFloat ty)
{
    return CGAffineTransformTranslate(t, tx, ty);
}
inline CGAffineTransform scale(const CGAffineTransform& t, CGFloat s)
{
    return CGAffineTransformScale(t, s, s);
}
inline CGAffineTransform scale(const CGAffineTransform& t, CGPoint p)
{
    return CGAffineTransformScale(t, p.x, p.y);
}
inline CGAffineTransform scale(const CGAffineTransform& t, CGFloat sx, CGFloat sy)
{
    return CGAffineTransformScale(t, sx, sy);
}
inline CGAffineTransform rotate(const CGAffineTransform& t, CGFloat angle)
{
    return CGAffineTransformRotate(t, angle);
}
inline CGAffineTransform concat(const CGAffineTransform& t, const CGAffineTransform& other)
{
    return CGAffineTransformConcat(t, other);
}

inline void translateInPlace(CGAffineTransform& t, CGFloat txy)
{
    t = translate(t, txy);
}
inline void translateInPlace(CGAffineTransform& t, CGPoint p)
{
    t = translate(t, p);
}
inline void translateInPlace(CGAffineTransform& t, CGFloat tx, CGFloat ty)
{
    t = translate(t, tx, ty);
}
inline void scaleInPlace(CGAffineTransform& t, CGFloat s)
{
    t = scale(t, s);
}
inline void scaleInPlace(CGAffineTransform& t, CGPoint p)
{
    t = scale(t, p);
}
inline void scaleInPlace(CGAffineTransform& t, CGFloat sx, CGFloat sy)
{
    t = scale(t, sx, sy);
}
inline void rotateInPlace(CGAffineTransform& t, CGFloat angle)
{
    t = rotate(t, angle);
}
inline void concatInPlace(CGAffineTransform& t, const CGAffineTransform& other)
{
    t = concat(t, other);
}

// left first, then right.
inline CGAffineTransform operator*(const CGAffineTransform& left, const CGAffineTransform& right)
{
    return CGAffineTransformConcat(left, right);
}
inline CGAffineTransform& operator*=(CGAffineTransform& left, const CGAffineTransform& right)
{
    left = CGAffineTransformConcat(left, right);
    return left;
}
