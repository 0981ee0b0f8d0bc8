#pragma once

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"

// A picture described, not yet rendered: a bitmap and the transform that places it. Its
// extent is the bounding box of the bitmap's rectangle (0, 0, width, height) under the
// transform. CIContext renders it.
class CIImage {
public:
    CIImage() = default;
    // An image whose extent is the bitmap's rectangle at the origin; empty for a null bitmap.
    static CIImage imageWithCGImage(const CGImageRef& image);

    bool isEmpty() const { return !m_image; }
    CGRect extent() const;
    // The same picture moved by `transform` after its own: a point p of this image is at
    // transform(p) in the new one.
    CIImage imageByApplyingTransform(const CGAffineTransform& transform) const;

    const CGImageRef& sourceImage() const { return m_image; }
    const CGAffineTransform& transform() const { return m_transform; }

private:
    CGImageRef m_image;
    CGAffineTransform m_transform = CGAffineTransformIdentity;
};
