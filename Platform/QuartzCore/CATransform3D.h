#pragma once

#include "Platform/CoreGraphics/CGAffineTransform.h"

// A 4x4 transform of layers, applied to row vectors like CGAffineTransform. Layers are drawn
// flat, so only the affine part (m11, m12, m21, m22, m41, m42) reaches the picture; the other
// entries are kept and compared but have no effect on drawing.
struct CATransform3D {
    CGFloat m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    CGFloat m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    CGFloat m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    CGFloat m41 = 0, m42 = 0, m43 = 0, m44 = 1;
};

inline constexpr CATransform3D CATransform3DIdentity{};

bool CATransform3DIsIdentity(const CATransform3D& t);
bool CATransform3DEqualToTransform(const CATransform3D& a, const CATransform3D& b);
inline bool operator==(const CATransform3D& a, const CATransform3D& b)
{
    return CATransform3DEqualToTransform(a, b);
}

CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz);
CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz);
// Rotation by `angle` radians about the axis (x, y, z); a zero axis gives the identity.
CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z);
// a first, then b.
CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b);
// Each applies the new step before `t`.
CATransform3D CATransform3DTranslate(const CATransform3D& t, CGFloat tx, CGFloat ty, CGFloat tz);
CATransform3D CATransform3DScale(const CATransform3D& t, CGFloat sx, CGFloat sy, CGFloat sz);
CATransform3D CATransform3DRotate(const CATransform3D& t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z);

CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& t);
bool CATransform3DIsAffine(const CATransform3D& t);
// The affine part, whatever the other entries hold.
CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t);

// An affine transform taken apart as a scale, then a turn (radians), then a shift, so that
// animations turn a layer as a turn rather than as a shrinking matrix, and key paths such as
// "transform.rotation" can read and write one part.
struct CATransform3DAffineParts {
    CGFloat sx = 1, sy = 1, angle = 0, tx = 0, ty = 0;
};
CATransform3DAffineParts CATransform3DGetAffineParts(const CATransform3D& t);
CATransform3D CATransform3DMakeWithAffineParts(const CATransform3DAffineParts& parts);
