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

TEST(PlainViews, CenteredClipViewCentresASmallerDocument)
{
    struct Case {
        CGSize document;
        bool centresX;
        bool centresY;
    };
    const std::vector<Case> cases = {
        {{200, 500}, true, false},
        {{600, 100}, false, true},
        {{200, 100}, true, true},
        {{600, 500}, false, false},
    };
    for (const Case& c : cases) {
        CenteredClipView centred(CGRectMake(0, 0, 400, 300));
        NSClipView plain(CGRectMake(0, 0, 400, 300));
        centred.setDocumentView(new NSView(CGRectMake(0, 0, c.document.width, c.document.height)));
        plain.setDocumentView(new NSView(CGRectMake(0, 0, c.document.width, c.document.height)));
        const CGRect proposed = CGRectMake(0, 0, 400, 300);
        const CGRect platform = plain.constrainBoundsRect(proposed);
        const CGRect got = centred.constrainBoundsRect(proposed);
        const CGFloat x = c.centresX ? platform.origin.x + (c.document.width - 400) * 0.5 : platform.origin.x;
        const CGFloat y = c.centresY ? platform.origin.y + (c.document.height - 300) * 0.5 : platform.origin.y;
        EXPECT_DOUBLE_EQ(got.origin.x, x) << c.document.width;
        EXPECT_DOUBLE_EQ(got.origin.y, y) << c.document.height;
        EXPECT_EQ(got.size.width, 400);
        EXPECT_EQ(got.size.height, 300);
    }
    CenteredClipView empty(CGRectMake(0, 0, 400, 300));
    EXPECT_DOUBLE_EQ(empty.constrainBoundsRect(CGRectMake(0, 0, 400, 300)).origin.x, 0);
}

TEST(PlainViews, CenteredClipViewHalfAsWideDocumentStartsAtMinusHundred)
{
    CenteredClipView centred(CGRectMake(0, 0, 400, 300));
    centred.setDocumentView(new NSView(CGRectMake(0, 0, 200, 500)));
    EXPECT_DOUBLE_EQ(centred.constrainBoundsRect(CGRectMake(0, 0, 400, 300)).origin.x, -100);
}
