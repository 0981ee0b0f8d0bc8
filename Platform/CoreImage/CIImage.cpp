/*
 * Describes where a bitmap lies without touching its pixels.
 */
#include "Platform/CoreImage/CIImage.h"

CIImage CIImage::imageWithCGImage(const CGImageRef& image)
{
    CIImage out;
    out.m_image = image;
    return out;
}

CGRect CIImage::extent() const
{
    if (!m_image)
        return CGRectNull;
    return CGRectApplyAffineTransform(CGRectMake(0, 0, CGFloat(m_image->width()), CGFloat(m_image->height())),
                                      m_transform);
}

CIImage CIImage::imageByApplyingTransform(const CGAffineTransform& transform) const
{
    CIImage out = *this;
    // The existing transform applies first: doubling, then moving by 10, takes x = 3 to 16, not
    // 26.
    out.m_transform = CGAffineTransformConcat(m_transform, transform);
    return out;
}
