/*
 * Draws through a QPainter the way a view does and checks the pixels, the current context and the
 * painter afterwards. A CGContextCurrentScope makes a context current for as long as it lives and
 * puts the former one back when it ends. Its second argument is the height over which y is turned
 * upwards. The last test covers the conversions between the Qt and Core Graphics types.
 */
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "tests/Drawing/DrawingTestSupport.h"

TEST(ViewContext, OnlyDuringADrawingIsThereACurrentContext)
{
    EXPECT_FALSE(CGContexts::getCurrentGraphicsContext());
    QImage surface(40, 30, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    QPainter painter(&surface);
    // Declared outside the block so that the context object outlives its scope and can be used
    // after it.
    CGContextRef kept;
    {
        CGContextCurrentScope scope(painter, 30);
        ASSERT_TRUE(scope.context());
        EXPECT_EQ(CGContexts::getCurrentGraphicsContext(), scope.context());
        {
            // Scopes nest: a bitmap context takes over here, and the view's context is current
            // again once this block ends.
            const auto bitmap = CGContexts::createRGBBitmapContext(2, 2);
            CGContextCurrentScope nested(bitmap);
            EXPECT_EQ(CGContexts::getCurrentGraphicsContext(), bitmap);
        }
        EXPECT_EQ(CGContexts::getCurrentGraphicsContext(), scope.context());
        kept = scope.context();
    }
    EXPECT_FALSE(CGContexts::getCurrentGraphicsContext());
    // After the drawing the context draws nothing.
    fillRect(*kept, CGRectMake(0, 0, 40, 30));
    // The painter was still active during the fill, so the empty pixel below is due to the context
    // and not to a finished painter.
    painter.end();
    EXPECT_EQ(surface.pixel(20, 15), 0u);
}

TEST(ViewContext, ViewsDrawWithYUpAndLeaveThePainterAsItWas)
{
    QImage surface(40, 30, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    QPainter painter(&surface);
    // A view placed at (10, 5) of its window, 20 x 20 points.
    painter.translate(10, 5);
    const QTransform before = painter.worldTransform();
    {
        CGContextCurrentScope scope(painter, 20);
        CGContext& c = *CGContexts::getCurrentGraphicsContext();
        // The blue strip comes before the clip, which would otherwise cut it away.
        setFillColorWithRGBA(c, 0, 0, 1);
        fillRect(c, CGRectMake(0, 0, 20, 4)); // the bottom of the view
        setFillColorWithRGBA(c, 0, 1, 0);
        clipToRect(c, CGRectMake(0, 16, 20, 4));
        fillRect(c, CGRectMake(0, 0, 20, 20)); // only its top, through the clip
    }
    EXPECT_EQ(painter.worldTransform(), before);
    EXPECT_FALSE(painter.hasClipping());
    painter.end();
    // With y upwards, the strip from 0 to 4 is rows 16 to 19 of the view, and the view begins at
    // row 5.
    EXPECT_EQ(surface.pixel(15, 23), 0xff0000ffu); // rows 21 to 24 of the window
    EXPECT_EQ(surface.pixel(15, 6), 0xff00ff00u); // rows 5 to 8
    // The green fill covered the whole view, so this empty pixel between the strips proves that
    // the clip worked.
    EXPECT_EQ(surface.pixel(15, 14), 0u);
    EXPECT_EQ(surface.pixel(5, 23), 0u); // left of the view
}

TEST(ViewContext, TheBridgeConversions)
{
    const CGAffineTransform t = CGAffineTransformMake(1, 2, 3, 4, 5, 6);
    EXPECT_TRUE(QtBridge::toCGAffineTransform(QtBridge::toQTransform(t)) == t);
    const QPointF mapped = QtBridge::toQTransform(t).map(QPointF(1, 1));
    // By hand: x is 1 + 3 + 5 = 9 and y is 2 + 4 + 6 = 12.
    EXPECT_TRUE(QtBridge::toCGPoint(mapped) == CGPointApplyAffineTransform(CGPointMake(1, 1), t));
    EXPECT_EQ(QtBridge::yUpTransform(100).map(QPointF(3, 10)), QPointF(3, 90));

    const auto image = CGImage::create(2, 1, {0xff102030u, 0x80402010u});
    const QImage view = QtBridge::toQImage(*image);
    // This pixel is opaque, so it reads the same with or without premultiplied colours.
    EXPECT_EQ(view.pixel(0, 0), 0xff102030u);
    // The QImage uses the pixels of the image in place, so the image must outlive it. constBits()
    // is needed here, as bits() could make a copy first.
    EXPECT_EQ(view.constBits(), reinterpret_cast<const uchar*>(image->pixels()));
    EXPECT_TRUE(DrawingTest::samePixels(*QtBridge::toCGImage(view), *image));
}
