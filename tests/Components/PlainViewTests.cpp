#include "OrbelAppKit/Core/Sources/Components/PlainViews/CenteredClipView.h"
#include "OrbelAppKit/Core/Sources/Components/PlainViews/ColoredView.h"
#include "OrbelAppKit/Core/Sources/Components/PlainViews/FlippedView.h"
#include "OrbelAppKit/Core/Sources/Components/PlainViews/GradientView.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// What the view draws over a transparent picture.
QImage render(NSView& view)
{
    QImage image(static_cast<int>(view.frame().size.width), static_cast<int>(view.frame().size.height),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(PlainViews, ColoredViewCopiesItsColourIntoThePixels)
{
    ColoredView view(CGRectMake(0, 0, 20, 10));
    EXPECT_EQ(qAlpha(render(view).pixel(5, 5)), 0);
    view.setBackgroundColor(NSColor::colorWithRed(1, 0, 0, 0.5));
    EXPECT_TRUE(view.needsDisplay());
    const QImage image = render(view);
    // Translucent red replaces what was below instead of blending over it.
    EXPECT_NEAR(qAlpha(image.pixel(5, 5)), 128, 2);
    EXPECT_NEAR(qRed(qUnpremultiply(image.pixel(5, 5))), 255, 3);
}

TEST(PlainViews, GradientNeedsBothColoursAndFollowsItsAngle)
{
    GradientView view(CGRectMake(0, 0, 100, 100));
    view.setStartingColor(NSColor::blackColor());
    EXPECT_EQ(qAlpha(render(view).pixel(50, 50)), 0);
    view.setEndingColor(NSColor::whiteColor());

    const QImage across = render(view);
    // 0 degrees: dark at the left, light at the right, the same along a column.
    EXPECT_LT(qGray(across.pixel(2, 50)), 30);
    EXPECT_GT(qGray(across.pixel(97, 50)), 225);
    EXPECT_NEAR(qGray(across.pixel(50, 5)), qGray(across.pixel(50, 95)), 2);

    view.setAngle(90);
    EXPECT_TRUE(view.needsDisplay());
    const QImage upwards = render(view);
    // 90 degrees: dark at the bottom (the last Qt row), light at the top.
    EXPECT_LT(qGray(upwards.pixel(50, 97)), 30);
    EXPECT_GT(qGray(upwards.pixel(50, 2)), 225);
}

TEST(PlainViews, FlippedViewsPlaceSubviewsFromTheTop)
{
    FlippedView flipped(CGRectMake(0, 0, 100, 100));
    FlippedClipView clip(CGRectMake(0, 0, 10, 10));
    EXPECT_TRUE(flipped.isFlipped());
    EXPECT_TRUE(clip.isFlipped());
    auto* child = new NSView(CGRectMake(0, 0, 10, 10));
    flipped.addSubview(child);
    EXPECT_EQ(child->geometry().top(), 0);
}

TEST(PlainViews, CenteredClipViewShowsASmallerDocumentWholeInItsMiddle)
{
    // Where the document lies within the clip view's visible area (x from the left, y from the
    // bottom), and how much of it shows, after the platform scrolled to the document's origin.
    struct Case {
        CGRect document;
        CGRect expectedInClip;
    };
    const std::vector<Case> cases = {
        // Narrower: centred across; taller: scrolls as in any clip view, from its origin.
        {CGRectMake(0, 0, 200, 500), CGRectMake(100, 0, 200, 500)},
        // Shorter: centred up and down; wider: scrolls from the left.
        {CGRectMake(0, 0, 600, 100), CGRectMake(0, 100, 600, 100)},
        {CGRectMake(0, 0, 200, 100), CGRectMake(100, 100, 200, 100)},
        // A document not at the origin is centred all the same.
        {CGRectMake(30, 40, 200, 100), CGRectMake(100, 100, 200, 100)},
        // Larger both ways: exactly as in any clip view.
        {CGRectMake(0, 0, 600, 500), CGRectMake(0, 0, 600, 500)},
    };
    for (const Case& c : cases) {
        CenteredClipView clip(CGRectMake(0, 0, 400, 300));
        auto* document = new NSView(c.document);
        clip.setDocumentView(document);
        const CGRect bounds = clip.bounds();
        const CGRect inClip = CGRectOffset(document->frame(), -bounds.origin.x, -bounds.origin.y);
        EXPECT_TRUE(CGRectEqualToRect(inClip, c.expectedInClip))
            << c.document.size.width << "x" << c.document.size.height << ": " << inClip.origin.x << ", "
            << inClip.origin.y;
        EXPECT_EQ(bounds.size.width, 400);
        EXPECT_EQ(bounds.size.height, 300);
        // What shows of the document: all of a smaller one.
        const CGRect visible = clip.documentVisibleRect();
        if (c.document.size.width <= 400 && c.document.size.height <= 300) {
            EXPECT_TRUE(CGRectEqualToRect(visible, document->bounds())) << c.document.size.width;
        }
        // Its pixels are in the middle of the clip view's picture too.
        if (c.document.size.width < 400 && c.document.size.height < 300) {
            const QRect geometry = document->geometry();
            EXPECT_EQ(geometry.left(), 100) << c.document.size.width;
            EXPECT_EQ(geometry.top(), 100) << c.document.size.height;
        }
    }
    CenteredClipView empty(CGRectMake(0, 0, 400, 300));
    EXPECT_DOUBLE_EQ(empty.constrainBoundsRect(CGRectMake(0, 0, 400, 300)).origin.x, 0);
}

TEST(PlainViews, CenteredClipViewKeepsAShortDocumentCentredWhileResized)
{
    CenteredClipView clip(CGRectMake(0, 0, 400, 300));
    auto* document = new NSView(CGRectMake(0, 0, 600, 100));
    clip.setDocumentView(document);
    // Shown, so that the platform lays it out again as it is resized.
    clip.show();
    clip.setFrameSize(CGSizeMake(400, 500));
    const CGRect bounds = clip.bounds();
    EXPECT_DOUBLE_EQ(document->frame().origin.y - bounds.origin.y, 200);
    // Scrolling asks the constraint again: up and down, nothing moves.
    clip.scrollToPoint(CGPointMake(50, 80));
    EXPECT_DOUBLE_EQ(document->frame().origin.y - clip.bounds().origin.y, 200);
    EXPECT_DOUBLE_EQ(clip.bounds().origin.x, 50);
}

TEST(PlainViews, ColoursAndAngleAreSettableByKey)
{
    ColoredView colored(CGRectMake(0, 0, 20, 10));
    GradientView gradient(CGRectMake(0, 0, 20, 10));
    const auto red = NSColor::colorWithRed(1, 0, 0, 1);
    const auto blue = NSColor::colorWithRed(0, 0, 1, 1);
    const NSObjectValue redValue(std::const_pointer_cast<NSColor>(red));
    const NSObjectValue blueValue(std::const_pointer_cast<NSColor>(blue));

    struct Case {
        NSView* view;
        const char* key;
        NSObjectValue value;
        bool taken;
    };
    const std::vector<Case> cases = {
        {&colored, "backgroundColor", redValue, true},
        {&gradient, "startingColor", redValue, true},
        {&gradient, "endingColor", blueValue, true},
        {&gradient, "angle", NSObjectValue(90.0), true},
        // A value of the wrong kind is refused and changes nothing.
        {&colored, "backgroundColor", NSObjectValue("red"), false},
        {&gradient, "angle", NSObjectValue("ninety"), false},
        {&gradient, "startingColor", NSObjectValue(3), false},
    };
    for (const Case& c : cases) {
        c.view->setNeedsDisplay(false);
        EXPECT_EQ(c.view->setValueForKey(c.value, c.key), c.taken) << c.key;
        EXPECT_EQ(c.view->needsDisplay(), c.taken) << c.key;
    }
    EXPECT_EQ(colored.backgroundColor(), red);
    EXPECT_EQ(gradient.startingColor(), red);
    EXPECT_EQ(gradient.endingColor(), blue);
    EXPECT_DOUBLE_EQ(gradient.angle(), 90);
    EXPECT_EQ(colored.valueForKey("backgroundColor").objectOfClass<NSColor>(), red);
    EXPECT_EQ(gradient.valueForKey("endingColor").objectOfClass<NSColor>(), blue);
    ASSERT_TRUE(gradient.valueForKey("angle").number());
    EXPECT_DOUBLE_EQ(gradient.valueForKey("angle").number()->doubleValue(), 90);

    // What the keys set is what is drawn: a gradient from red at the bottom to blue at the top.
    const QImage image = render(gradient);
    EXPECT_GT(qRed(image.pixel(10, 9)), qBlue(image.pixel(10, 9)));
    EXPECT_GT(qBlue(image.pixel(10, 0)), qRed(image.pixel(10, 0)));

    // Null clears a colour: nothing is drawn any more.
    EXPECT_TRUE(colored.setValueForKey(NSObjectValue(), "backgroundColor"));
    EXPECT_FALSE(colored.backgroundColor());
    EXPECT_FALSE(colored.valueForKey("backgroundColor").objectOfClass<NSColor>());
    EXPECT_EQ(qAlpha(render(colored).pixel(5, 5)), 0);
}

TEST(PlainViews, CenteredClipViewHalfAsWideDocumentStartsAtMinusHundred)
{
    CenteredClipView centred(CGRectMake(0, 0, 400, 300));
    centred.setDocumentView(new NSView(CGRectMake(0, 0, 200, 500)));
    EXPECT_DOUBLE_EQ(centred.constrainBoundsRect(CGRectMake(0, 0, 400, 300)).origin.x, -100);
}
