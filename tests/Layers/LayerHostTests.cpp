/*
 * Shows a layer tree in a real Qt widget and checks the round trip between them. A change or an
 * animation step makes the tree call its handler, the handler schedules an update, and the paint
 * event renders the tree. The second test runs the main queue to let those paint events arrive.
 */
#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "tests/Layers/LayerTestSupport.h"

#include <QImage>
#include <QWidget>

using namespace LayerTest;

namespace {

// A view as the view base hosts its layer: it repaints when the tree asks, and draws the tree
// in its paint event through the drawing context of the painter.
class Host : public QWidget {
public:
    explicit Host(CALayerRef layer) : root(std::move(layer))
    {
        root->setHostNeedsDisplayHandler([this] { update(); });
    }
    CALayerRef root;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter painter(this);
        // Qt counts y downwards and layers count it upwards; the widget's height is what relates
        // the two.
        CGContextCurrentScope scope(painter, height());
        root->renderInContext(*scope.context());
    }
};

} // namespace

TEST(LayerHost, DrawsTheTreeYUpInItsPaintEvent)
{
    const auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 60, 40));
    root->setBackgroundColor(rgb(1, 1, 1));
    const auto corner = CALayer::layer();
    corner->setFrame(CGRectMake(0, 0, 10, 10));
    corner->setBackgroundColor(rgb(1, 0, 0));
    root->addSublayer(corner);
    Host host(root);
    host.resize(60, 40);
    const QImage shot = host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The layer's origin is the view's bottom-left corner.
    EXPECT_EQ(shot.pixel(2, 37), 0xffff0000u);
    // Image rows count from the top: row 37 of 40 is y 2 in the layer, inside the red corner, and
    // row 2 is y 37.
    EXPECT_EQ(shot.pixel(2, 2), 0xffffffffu);
}

TEST(LayerHost, ChangesAndAnimationStepsRepaintTheView)
{
    CAAnimationClock::useManualTime(10);
    const auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 20, 20));
    const auto moving = CALayer::layer();
    root->addSublayer(moving);
    Host host(root);
    host.resize(20, 20);
    host.show();
    dispatch_main_queue_run_until([&] { return host.paints > 0; }, 5);
    // Taken after the first paint, so that showing the window is not mistaken for the change.
    const int before = host.paints;
    moving->setPosition(CGPointMake(5, 5)); // animates
    dispatch_main_queue_run_until([&] { return host.paints > before; }, 5);
    const int afterChange = host.paints;
    EXPECT_GT(afterChange, before);
    // Still within the default animation, so there is another step to paint.
    CAAnimationClock::advance(0.1);
    dispatch_main_queue_run_until([&] { return host.paints > afterChange; }, 5);
    EXPECT_GT(host.paints, afterChange);
    // The clock is shared, and this test has no fixture to put it back.
    CAAnimationClock::useSystemTime();
}
