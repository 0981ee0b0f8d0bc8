/*
 * Builds, combines and takes apart 4x4 matrices for row vectors, so a shift sits in the fourth row
 * and the product a * b applies a first. The factories start from a default-constructed matrix,
 * which is the identity, and set only the entries that differ. Splitting into affine parts and
 * rebuilding from them are a pair and must agree on the order scale, turn, shift.
 */
#include "Platform/QuartzCore/CATransform3D.h"

#include <cmath>

namespace {

using Matrix = CGFloat[4][4];

// Row by row, in the same order as fromArray: element 6 goes to m[1][2], which is m23.
void toArray(const CATransform3D& t, Matrix m)
{
    const CGFloat v[16] = {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
                           t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = v[i];
}

CATransform3D fromArray(const Matrix m)
{
    return {m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
            m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]};
}

} // namespace

bool CATransform3DIsIdentity(const CATransform3D& t)
{
    return t == CATransform3DIdentity;
}

bool CATransform3DEqualToTransform(const CATransform3D& a, const CATransform3D& b)
{
    // Compares exactly, without a tolerance, so a matrix turned there and back may differ from the
    // identity by rounding.
    Matrix x, y;
    toArray(a, x);
    toArray(b, y);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (x[i][j] != y[i][j])
                return false;
    return true;
}

CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz)
{
    CATransform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz)
{
    CATransform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z)
{
    const CGFloat length = std::sqrt(x * x + y * y + z * z);
    // Written as a negation so that a NaN length is caught along with zero; dividing by either
    // would fill the matrix with NaN.
    if (!(length > 0) || !std::isfinite(length))
        return CATransform3DIdentity;
    x /= length;
    y /= length;
    z /= length;
    const CGFloat c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    // Counter-clockwise about the axis, for row vectors (so about z it matches
    // CGAffineTransformMakeRotation).
    CATransform3D t;
    // A quarter turn about (0, 0, 1) has c = 0, s = 1, k = 1, giving m12 = 1 and m21 = -1, so (1,
    // 0) goes to (0, 1).
    t.m11 = x * x * k + c;
    t.m12 = x * y * k + z * s;
    t.m13 = x * z * k - y * s;
    t.m21 = y * x * k - z * s;
    t.m22 = y * y * k + c;
    t.m23 = y * z * k + x * s;
    t.m31 = z * x * k + y * s;
    t.m32 = z * y * k - x * s;
    t.m33 = z * z * k + c;
    return t;
}

CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b)
{
    Matrix x, y, r;
    toArray(a, x);
    toArray(b, y);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The matrix starts uninitialised, so each entry must be cleared before the sum.
            r[i][j] = 0;
            for (int k = 0; k < 4; ++k)
                r[i][j] += x[i][k] * y[k][j];
        }
    return fromArray(r);
}

CATransform3D CATransform3DTranslate(const CATransform3D& t, CGFloat tx, CGFloat ty, CGFloat tz)
{
    // The new step goes first and is therefore subject to t: shifting by 10 ahead of a t that
    // doubles moves the result by 20.
    return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), t);
}

CATransform3D CATransform3DScale(const CATransform3D& t, CGFloat sx, CGFloat sy, CGFloat sz)
{
    return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), t);
}

CATransform3D CATransform3DRotate(const CATransform3D& t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z)
{
    return CATransform3DConcat(CATransform3DMakeRotation(angle, x, y, z), t);
}

CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& a)
{
    CATransform3D t;
    t.m11 = a.a;
    t.m12 = a.b;
    t.m21 = a.c;
    t.m22 = a.d;
    t.m41 = a.tx;
    t.m42 = a.ty;
    return t;
}

bool CATransform3DIsAffine(const CATransform3D& t)
{
    // Depth counts too: a shift or scale along z alone already makes the transform non-affine.
    return t.m13 == 0 && t.m14 == 0 && t.m23 == 0 && t.m24 == 0 && t.m31 == 0 && t.m32 == 0 && t.m33 == 1 && t.m34 == 0
        && t.m43 == 0 && t.m44 == 1;
}

CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t)
{
    return {t.m11, t.m12, t.m21, t.m22, t.m41, t.m42};
}

CATransform3DAffineParts CATransform3DGetAffineParts(const CATransform3D& t)
{
    CATransform3DAffineParts p;
    // The scales are the lengths of the first two rows. For m12 = 2, m21 = -3 and m11 = m22 = 0
    // they are 2 and 3, with an angle of half pi. Skew has no place in the parts, so it is lost
    // when they are put together again.
    p.sx = std::hypot(t.m11, t.m12);
    p.sy = std::hypot(t.m21, t.m22);
    // A mirrored transform keeps its mirroring in the vertical scale.
    if (t.m11 * t.m22 - t.m12 * t.m21 < 0)
        p.sy = -p.sy;
    p.angle = std::atan2(t.m12, t.m11);
    p.tx = t.m41;
    p.ty = t.m42;
    return p;
}

CATransform3D CATransform3DMakeWithAffineParts(const CATransform3DAffineParts& p)
{
    // Scaling first keeps the scales along the unturned axes, and shifting last leaves tx and ty
    // neither scaled nor turned.
    CATransform3D t = CATransform3DMakeScale(p.sx, p.sy, 1);
    t = CATransform3DConcat(t, CATransform3DMakeRotation(p.angle, 0, 0, 1));
    return CATransform3DConcat(t, CATransform3DMakeTranslation(p.tx, p.ty, 0));
}
