/*
 * Checks that mirroring swaps pixels exactly along one axis and leaves the other alone. A pattern
 * is wrapped as a CIImage, mirrored, rendered back to a bitmap and compared pixel by pixel with
 * the source.
 */
#include "OrbelGraphics/Drawing/CIImage+Mirroring.h"
#include "Platform/CoreImage/CIContext.h"
#include "tests/Drawing/DrawingTestSupport.h"

using namespace DrawingTest;

namespace {

CGImageRef render(const CIImage& image)
{
    return CIContext().createCGImage(image, image.extent());
}

} // namespace

TEST(Mirroring, KeepsTheExtentAndSwapsColumnsOrRows)
{
    // One direction runs with a translucent pattern and the other with an opaque one, so both
    // kinds of pixel are covered.
    const struct {
        const char* direction;
        CIImage (*mirror)(const CIImage&);
        bool opaque;
        bool swapsColumns; // else rows
    } cases[] = {
        {"horizontal", horizontallyMirroredImage, false, true},
        {"vertical", verticallyMirroredImage, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        const auto source = patternImage(100, 50, c.opaque);
        const CIImage image = CIImage::imageWithCGImage(source);
        const CIImage mirrored = c.mirror(image);
        EXPECT_TRUE(mirrored.extent() == CGRectMake(0, 0, 100, 50));
        const auto pixels = render(mirrored);
        ASSERT_TRUE(pixels);
        // Column 0 must show the source's column 99, or row 0 its row 49. The unequal sides would
        // expose a mix-up of the axes.
        for (std::size_t y = 0; y < 50; ++y)
            for (std::size_t x = 0; x < 100; ++x)
                ASSERT_EQ(pixels->pixel(x, y), c.swapsColumns ? source->pixel(99 - x, y) : source->pixel(x, 49 - y))
                    << x << "," << y;
        // Mirroring twice must give back the original, pixels and extent alike.
        EXPECT_TRUE(samePixels(*render(c.mirror(mirrored)), *source));
        EXPECT_TRUE(c.mirror(mirrored).extent() == image.extent());
    }
}

TEST(Mirroring, OnlyTheSizeOfTheExtentCounts)
{
    // An extent away from the origin is mirrored over its size, not about its own edges.
    const CIImage moved = CIImage::imageWithCGImage(patternImage(10, 10, true))
                              .imageByApplyingTransform(CGAffineTransformMakeTranslation(5, 0));
    // The extent runs from 5 to 15 and x becomes 10 - x, giving -5 to 5. Mirroring about its own
    // edges would have left it at 5.
    EXPECT_TRUE(horizontallyMirroredImage(moved).extent() == CGRectMake(-5, 0, 10, 10));
    EXPECT_FALSE(render(CIImage()));
}
