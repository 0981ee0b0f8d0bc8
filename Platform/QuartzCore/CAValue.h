#pragma once

#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/QuartzCore/CATransform3D.h"

#include <variant>
#include <vector>

// A value of an animatable layer property, as animations carry it (fromValue, toValue,
// keyframe values) and as layers answer it by key path. Empty means "no value".
using CAValue = std::variant<std::monostate, double, CGPoint, CGSize, CGRect, CATransform3D, CGColorRef, CGImageRef,
                             std::vector<double>, std::vector<CGColorRef>>;

// Equal kinds and equal contents (colours by their components, images by identity).
bool CAValueEqual(const CAValue& a, const CAValue& b);

// The value at `progress` (0 gives `from`, 1 gives `to`; values outside 0...1 extrapolate where
// that makes sense). Values that cannot be blended (images, different kinds, lists of different
// lengths) switch from `from` to `to` at the half.
CAValue CAValueInterpolate(const CAValue& from, const CAValue& to, double progress);

// a + b where adding makes sense (numbers, points, sizes, rectangles, transforms concatenated);
// otherwise b.
CAValue CAValueAdd(const CAValue& a, const CAValue& b);
