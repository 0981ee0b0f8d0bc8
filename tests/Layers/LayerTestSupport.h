#pragma once

#include "Platform/CoreGraphics/CGColorSpace.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/QuartzCore/CAAnimationClock.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/QuartzCore/CATransaction.h"
#include "tests/Drawing/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace LayerTest {

using DrawingTest::alphaOf;
using DrawingTest::blueOf;
using DrawingTest::greenOf;
using DrawingTest::redOf;

inline CGColorRef rgb(CGFloat r, CGFloat g, CGFloat b, CGFloat a = 1)
{
    return CGColorCreateGenericRGB(r, g, b, a);
}

// The layer drawn into a transparent picture of width x height points, one pixel a point.
inline CGImageRef render(CALayer& layer, std::size_t width, std::size_t height)
{
    const CGContextRef context = CGBitmapContextCreate(nullptr, width, height, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                                       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    layer.renderInContext(*context);
    return CGBitmapContextCreateImage(context);
}

// The pixel at a point of the picture's y-up space.
inline std::uint32_t at(const CGImageRef& image, std::size_t x, std::size_t y)
{
    return image->pixel(x, image->height() - 1 - y);
}

inline bool near(std::uint32_t pixel, std::uint32_t expected, int tolerance = 3)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((pixel >> shift) & 0xff) - int((expected >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

// Animation tests run on the manual clock, in a tree that a host shows (layers animate only
// there), and count the host's repaint requests.
class ClockFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CAAnimationClock::useManualTime(100);
        root = CALayer::layer();
        root->setBounds(CGRectMake(0, 0, 100, 100));
        root->setHostNeedsDisplayHandler([this] { ++repaints; });
    }
    void TearDown() override { CAAnimationClock::useSystemTime(); }

    CALayerRef root;
    int repaints = 0;
};

} // namespace LayerTest
