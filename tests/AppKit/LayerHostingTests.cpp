#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/QuartzCore/CATransaction.h"
#include "tests/AppKit/TestViews.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A view that draws nothing itself, so that what shows is its layer tree.
class LayerView : public NSView {
public:
    LayerView(CGRect frame, bool flipped) : NSView(frame), m_flipped(flipped) {}
    bool isFlipped() const override { return m_flipped; }

private:
    bool m_flipped;
};

void withoutAnimation(const std::function<void()>& change)
{
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    change();
    CATransaction::commit();
}

} // namespace

TEST(LayerHosting, TheViewPaintsItsLayerTreeOverItsDrawing)
{
    ColourView view(CGRectMake(0, 0, 40, 30));
    EXPECT_FALSE(view.layer());
    view.setWantsLayer(true);
    ASSERT_TRUE(view.layer());
    EXPECT_EQ(view.layer()->bounds(), view.bounds());
    // A red square in the upper-right corner of the layer, over the blue the view draws.
    auto square = CALayer::layer();
    withoutAnimation([&] {
        square->setFrame(CGRectMake(30, 20, 10, 10));
        square->setBackgroundColor(CGColorCreateGenericRGB(1, 0, 0, 1));
        view.layer()->addSublayer(square);
    });
    QImage picture = view.grab().toImage();
    EXPECT_EQ(picture.pixelColor(35, 5), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(20, 15), QColor(Qt::blue));
    // A change in the tree shows at the next paint.
    withoutAnimation([&] { square->setBackgroundColor(CGColorCreateGenericRGB(0, 1, 0, 1)); });
    picture = view.grab().toImage();
    EXPECT_EQ(picture.pixelColor(35, 5), QColor(Qt::green));
}

TEST(LayerHosting, TheLayerFollowsTheViewsSizeAndFlippedness)
{
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "y up");
        LayerView view(CGRectMake(0, 0, 40, 30), flipped);
        view.setWantsLayer(true);
        view.setFrameSize({60, 40});
        EXPECT_EQ(view.layer()->bounds(), CGRectMake(0, 0, 60, 40));
        EXPECT_EQ(view.layer()->isGeometryFlipped(), flipped);
        auto square = CALayer::layer();
        withoutAnimation([&] {
            square->setFrame(CGRectMake(0, 0, 10, 10));
            square->setBackgroundColor(CGColorCreateGenericRGB(1, 0, 0, 1));
            view.layer()->addSublayer(square);
        });
        // At the origin: the lower-left corner, or the upper-left in a flipped view.
        const QImage picture = view.grab().toImage();
        EXPECT_EQ(picture.pixelColor(3, 37) == QColor(Qt::red), !flipped);
        EXPECT_EQ(picture.pixelColor(3, 3) == QColor(Qt::red), flipped);
    }
}

TEST(LayerHosting, ALayerThatOutlivesItsViewDoesNotCallBack)
{
    // A layer that a view shows animates its changes (each step repaints the view); once the view
    // is gone nothing shows the layer: a change takes effect at once and calls nothing back.
    std::shared_ptr<CALayer> kept;
    {
        NSView view(CGRectMake(0, 0, 10, 10));
        view.setWantsLayer(true);
        kept = view.layer();
        kept->setOpacity(0.5f);
        EXPECT_EQ(kept->animationKeys(), std::vector<std::string>{"opacity"});
        kept->removeAllAnimations();
    }
    const CGColorRef red = CGColorCreateGenericRGB(1, 0, 0, 1);
    kept->setBackgroundColor(red);
    kept->setOpacity(1.0f);
    EXPECT_TRUE(kept->animationKeys().empty());
    EXPECT_TRUE(CGColorEqualToColor(kept->backgroundColor(), red));
    EXPECT_EQ(kept->opacity(), 1.0f);
    QCoreApplication::processEvents();
}
