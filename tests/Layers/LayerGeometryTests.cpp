/*
 * Checks layer geometry and the layer tree without a clock or, in these tests, any drawing. The
 * cases cover how frame, bounds, position, anchor point and transform determine each other, how
 * sublayers resize and change places, and how points pass between layers with different y
 * directions. They share one rule: the frame is derived from the other values, and setting it
 * writes back to position and bounds size. Key paths and the defaults of text layers are checked
 * alongside.
 */
#include "Platform/QuartzCore/CATextLayer.h"
#include "tests/Layers/LayerTestSupport.h"

#include <cmath>

using namespace LayerTest;

TEST(LayerGeometry, FrameFollowsBoundsPositionAnchorAndTransform)
{
    // Without a transform the frame's origin is the position minus the anchor's share of the size:
    // at (10, 10) with anchor (1, 1) and size 100 x 50 it is (-90, -40).
    struct Case {
        CGRect bounds;
        CGPoint position;
        CGPoint anchor;
        CGAffineTransform transform;
        CGRect frame;
    };
    // Doubling about (50, 25) gives 200 x 100 with its origin at (50 - 100, 25 - 50). The quarter
    // turn swaps the sides to 50 x 100 around the same centre, hence (25, -25).
    const Case cases[] = {
        {CGRectMake(0, 0, 100, 50), {50, 25}, {0.5, 0.5}, CGAffineTransformIdentity, CGRectMake(0, 0, 100, 50)},
        {CGRectMake(0, 0, 100, 50), {10, 10}, {0, 0}, CGAffineTransformIdentity, CGRectMake(10, 10, 100, 50)},
        {CGRectMake(0, 0, 100, 50), {10, 10}, {1, 1}, CGAffineTransformIdentity, CGRectMake(-90, -40, 100, 50)},
        // The bounds' origin moves what is drawn, not where the layer is.
        {CGRectMake(30, 40, 100, 50), {50, 25}, {0.5, 0.5}, CGAffineTransformIdentity, CGRectMake(0, 0, 100, 50)},
        // A scale about the anchor point.
        {CGRectMake(0, 0, 100, 50),
         {50, 25},
         {0.5, 0.5},
         CGAffineTransformMakeScale(2, 2),
         CGRectMake(-50, -25, 200, 100)},
        // A quarter turn: the box around the turned bounds.
        {CGRectMake(0, 0, 100, 50),
         {50, 25},
         {0.5, 0.5},
         CGAffineTransformMakeRotation(M_PI / 2),
         CGRectMake(25, -25, 50, 100)},
    };
    for (const Case& c : cases) {
        const auto layer = CALayer::layer();
        layer->setBounds(c.bounds);
        layer->setAnchorPoint(c.anchor);
        layer->setPosition(c.position);
        layer->setAffineTransform(c.transform);
        const CGRect f = layer->frame();
        // Compared with a tolerance because the cosine of a quarter turn is not exactly 0 in
        // floating point.
        EXPECT_NEAR(f.origin.x, c.frame.origin.x, 1e-9);
        EXPECT_NEAR(f.origin.y, c.frame.origin.y, 1e-9);
        EXPECT_NEAR(f.size.width, c.frame.size.width, 1e-9);
        EXPECT_NEAR(f.size.height, c.frame.size.height, 1e-9);
    }
}

TEST(LayerGeometry, SettingTheFrameKeepsTheAnchorAndTheBoundsOrigin)
{
    const auto layer = CALayer::layer();
    layer->setAnchorPoint(CGPointMake(0, 1));
    layer->setBounds(CGRectMake(5, 5, 1, 1));
    layer->setFrame(CGRectMake(10, 20, 30, 40));
    // The anchor (0, 1) lies on the left edge at the far end of y, so the position is (10 + 0 *
    // 30, 20 + 1 * 40).
    EXPECT_EQ(layer->position(), CGPointMake(10, 60));
    // Only the size is taken from the frame; the origin (5, 5) stays.
    EXPECT_EQ(layer->bounds(), CGRectMake(5, 5, 30, 40));
    EXPECT_EQ(layer->frame(), CGRectMake(10, 20, 30, 40));
    // A frame of negative size is the same rectangle.
    layer->setFrame(CGRectMake(40, 60, -30, -40));
    // From x 40 back by 30 and from y 60 back by 40 is the rectangle with origin (10, 20).
    EXPECT_EQ(layer->frame(), CGRectMake(10, 20, 30, 40));
}

// The growth of each axis goes to the parts the mask names, in equal shares. Here it is 100 across
// and 50 up.
TEST(LayerGeometry, AutoresizingSublayersFollowTheirSuperlayer)
{
    struct Case {
        // With a flexible left margin and width, the 100 points split into 50 each: x goes from 10
        // to 60 and the width from 20 to 70. With both set to size and no margin flexible, the
        // size takes it all: 120 x 70.
        CAAutoresizingMask mask;
        CGRect after;
    };
    // A 100 x 100 layer with a sublayer at (10, 10, 20, 20) grows to 200 x 150.
    const Case cases[] = {
        {kCALayerNotSizable, CGRectMake(10, 10, 20, 20)},
        {kCALayerWidthSizable | kCALayerHeightSizable, CGRectMake(10, 10, 120, 70)},
        {kCALayerMinXMargin | kCALayerMinYMargin, CGRectMake(110, 60, 20, 20)},
        {kCALayerMinXMargin | kCALayerWidthSizable, CGRectMake(60, 10, 70, 20)},
        {kCALayerMaxXMargin | kCALayerMaxYMargin, CGRectMake(10, 10, 20, 20)},
    };
    for (const Case& c : cases) {
        const auto parent = CALayer::layer();
        parent->setFrame(CGRectMake(0, 0, 100, 100));
        const auto child = CALayer::layer();
        child->setFrame(CGRectMake(10, 10, 20, 20));
        child->setAutoresizingMask(c.mask);
        parent->addSublayer(child);
        // The child has to be in place before this, because the change of the parent's bounds is
        // what resizes it.
        parent->setBounds(CGRectMake(0, 0, 200, 150));
        EXPECT_EQ(child->frame(), c.after) << "mask " << c.mask;
    }
}

// Walks one parent through a series of edits. Each step builds on the list left by the one before,
// so the order of the steps matters.
TEST(LayerGeometry, SublayersAreAddedInsertedReplacedAndMoved)
{
    const auto parent = CALayer::layer();
    const auto a = CALayer::layer(), b = CALayer::layer(), c = CALayer::layer(), d = CALayer::layer();
    parent->addSublayer(a);
    parent->addSublayer(c);
    parent->insertSublayerAtIndex(b, 1);
    parent->insertSublayerAtIndex(d, 99); // past the end appends
    EXPECT_EQ(parent->sublayers(), (std::vector<CALayerRef>{a, b, c, d}));
    EXPECT_EQ(b->superlayer(), parent.get());

    // d is already a sublayer, so it is moved and not listed twice. Below means earlier in the
    // list.
    parent->insertSublayerBelow(d, a.get());
    EXPECT_EQ(parent->sublayers(), (std::vector<CALayerRef>{d, a, b, c}));
    parent->insertSublayerAbove(d, c.get());
    EXPECT_EQ(parent->sublayers(), (std::vector<CALayerRef>{a, b, c, d}));

    const auto e = CALayer::layer();
    // The new layer takes the place of the old one, index 1, and the old one loses its superlayer.
    parent->replaceSublayer(b.get(), e);
    EXPECT_EQ(parent->sublayers(), (std::vector<CALayerRef>{a, e, c, d}));
    EXPECT_EQ(b->superlayer(), nullptr);
    parent->replaceSublayer(b.get(), a); // not a sublayer: nothing happens
    EXPECT_EQ(parent->sublayers().size(), 4u);

    // Adding a layer elsewhere takes it out of its former superlayer.
    const auto other = CALayer::layer();
    other->addSublayer(c);
    EXPECT_EQ(parent->sublayers(), (std::vector<CALayerRef>{a, e, d}));
    EXPECT_EQ(c->superlayer(), other.get());

    a->removeFromSuperlayer();
    // The second call finds no superlayer and changes nothing.
    a->removeFromSuperlayer();
    EXPECT_EQ(parent->sublayers(), (std::vector<CALayerRef>{e, d}));
    parent->addSublayer(parent); // a layer is never its own sublayer
    EXPECT_EQ(parent->sublayers().size(), 2u);

    // A mask has no superlayer; making a sublayer a mask takes it out of the tree.
    parent->setMask(e);
    EXPECT_EQ(e->superlayer(), nullptr);
    EXPECT_EQ(parent->sublayers(), (std::vector<CALayerRef>{d}));
}

TEST(LayerGeometry, KeyPathsReadAndWriteParts)
{
    const auto layer = CALayer::layer();
    layer->setValueForKeyPath("bounds.size", CGSizeMake(40, 30));
    layer->setValueForKeyPath("position.x", 7.0);
    // Written with the axis and read back below without it: both paths give the rotation about z.
    layer->setValueForKeyPath("transform.rotation.z", M_PI / 2);
    EXPECT_EQ(layer->bounds().size, CGSizeMake(40, 30));
    EXPECT_EQ(layer->position().x, 7);
    EXPECT_NEAR(std::get<double>(layer->valueForKeyPath("transform.rotation")), M_PI / 2, 1e-12);
    // The b entry of a rotation is the sine of its angle, which is 1 for a quarter turn.
    EXPECT_NEAR(layer->affineTransform().b, 1, 1e-12);
    // Unknown paths and values of another kind change nothing.
    layer->setValueForKeyPath("nothing", 1.0);
    layer->setValueForKeyPath("opacity", CGPointMake(1, 1));
    EXPECT_EQ(layer->opacity(), 1.0f);
    // An unknown path reads as the empty alternative of the variant, so callers have to check
    // before they use std::get.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(layer->valueForKeyPath("nothing")));
    // Opacity stays in 0...1.
    layer->setOpacity(3);
    EXPECT_EQ(layer->opacity(), 1.0f);
}

TEST(LayerGeometry, TextLayersKeepThePlatformDefaults)
{
    const auto text = CATextLayer::layer();
    EXPECT_EQ(text->fontSize(), 36);
    EXPECT_EQ(text->alignmentMode(), kCAAlignmentNatural);
    EXPECT_EQ(text->truncationMode(), kCATruncationNone);
    EXPECT_FALSE(text->isWrapped());
    // Asserted, not just expected, because the next line dereferences the colour.
    ASSERT_TRUE(text->foregroundColor());
    EXPECT_EQ(text->foregroundColor()->rgba().red, 1);
    EXPECT_EQ(text->contentsScale(), 1);
    text->setContentsScale(0); // refused
    EXPECT_EQ(text->contentsScale(), 1);
}

// Places a flipped panel in an unflipped root, so a conversion between button and root has to turn
// the y axis on its way.
TEST(LayerGeometry, PointsConvertBetweenLayersAndHitTheFrontmost)
{
    const auto root = CALayer::layer();
    root->setFrame(CGRectMake(0, 0, 100, 100));
    const auto panel = CALayer::layer();
    panel->setFrame(CGRectMake(10, 20, 50, 50));
    panel->setGeometryFlipped(true);
    root->addSublayer(panel);
    const auto button = CALayer::layer();
    button->setFrame(CGRectMake(5, 5, 10, 10)); // from the panel's top
    panel->addSublayer(button);

    // The button's origin lies 5 below the panel's top (y 70 in the root) and 5 right of its left.
    const CGPoint inRoot = button->convertPointToLayer(CGPointMake(0, 0), root.get());
    EXPECT_NEAR(inRoot.x, 15, 1e-9);
    EXPECT_NEAR(inRoot.y, 65, 1e-9);
    // Converting back has to undo the flip as well as the offsets.
    const CGPoint back = button->convertPointFromLayer(inRoot, root.get());
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);

    // In the root the button covers x 15 to 25 and y 55 to 65, so (17, 60) hits it, while (40, 30)
    // lies in the panel alone.
    EXPECT_EQ(root->hitTest(CGPointMake(17, 60)), button.get());
    EXPECT_EQ(root->hitTest(CGPointMake(40, 30)), panel.get());
    EXPECT_EQ(root->hitTest(CGPointMake(90, 90)), root.get());
    EXPECT_EQ(root->hitTest(CGPointMake(150, 50)), nullptr);
    button->setHidden(true);
    // A hidden layer takes no hits; the point falls through to the panel behind it.
    EXPECT_EQ(root->hitTest(CGPointMake(17, 60)), panel.get());
}
