#include "OrbelGraphics/Drawing/CIImage+Mirroring.h"

#include "OrbelGraphics/Drawing/CGAffineTransform+Drawing.h"

// Translating first and scaling second puts the scale's step first: a point is mirrored,
// then shifted back over the extent.

CIImage horizontallyMirroredImage(const CIImage& image)
{
    CGAffineTransform transform = CGAffineTransforms::identity();
    translateInPlace(transform, image.extent().size.width, 0);
    scaleInPlace(transform, -1, 1);
    return image.imageByApplyingTransform(transform);
}

CIImage verticallyMirroredImage(const CIImage& image)
{
    CGAffineTransform transform = CGAffineTransforms::identity();
    translateInPlace(transform, 0, image.extent().size.height);
    scaleInPlace(transform, 1, -1);
    return image.imageByApplyingTransform(transform);
}
