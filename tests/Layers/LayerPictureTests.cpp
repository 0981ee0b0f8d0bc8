// Layers keep pictures of their own look between frames: whatever changes their look must show
// at the next render exactly as a tree drawn for the first time shows it.

#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/QuartzCore/CATextLayer.h"
#include "tests/Layers/LayerTestSupport.h"

#include <cmath>
#include <functional>
#include <string>

using namespace LayerTest;
using DrawingTest::largestChannelDifference;

namespace {

// Draws with a colour it is given, so that a test can change what it draws.
struct Brush : CALayerDelegate {
    CGColorRef color = rgb(0, 0.5, 1);
    void drawLayer(CALayer& layer, CGContext& context) override
    {
        context.setFillColorWithColor(color);
        context.fillEllipseInRect(CGRectInset(layer.bounds(), 2, 4));
        context.fillRect(CGRectMake(0, 0, 6, 3)); // a mark at the bottom-left, or the top-left when flipped
    }
};

// A tree with one layer of each kind of look, most of them drawn through pictures.
struct Scene {
    CALayerRef root = CALayer::layer();
    CALayerRef rounded = CALayer::layer(); // background, corners, border
    CALayerRef framed = CALayer::layer(); // contents clipped to rounded bounds
    std::shared_ptr<CATextLayer> text = CATextLayer::layer();
    std::shared_ptr<CAGradientLayer> gradient = CAGradientLayer::layer();
    CALayerRef drawn = CALayer::layer(); // drawn by its delegate
    CALayerRef masked = CALayer::layer(); // with a mask that has a sublayer
    CALayerRef container = CALayer::layer(); // sublayers between its background and its border
    CALayerRef child = CALayer::layer();
    std::shared_ptr<Brush> brush = std::make_shared<Brush>();

    Scene()
    {
        root->setBounds(CGRectMake(0, 0, 160, 120));
        rounded->setFrame(CGRectMake(4, 4, 40, 30));
        rounded->setBackgroundColor(rgb(1, 0.5, 0));
        rounded->setCornerRadius(7);
        rounded->setBorderColor(rgb(0, 0, 0.5));
        rounded->setBorderWidth(2);
        framed->setFrame(CGRectMake(54, 4, 40, 30));
        framed->setBackgroundColor(rgb(0.2, 0.2, 0.2));
        framed->setContents(DrawingTest::patternImage(48, 16, false));
        framed->setContentsGravity(kCAGravityCenter);
        framed->setCornerRadius(9);
        framed->setMasksToBounds(true);
        text->setFrame(CGRectMake(104, 4, 50, 30));
        text->setBackgroundColor(rgb(1, 1, 0.8));
        text->setForegroundColor(rgb(0, 0, 0));
        text->setFontSize(14);
        text->setString("Abc");
        gradient->setFrame(CGRectMake(4, 44, 40, 30));
        gradient->setColors({rgb(1, 0, 0), rgb(0, 0, 1)});
        gradient->setBorderColor(rgb(0, 0, 0));
        gradient->setBorderWidth(1);
        drawn->setFrame(CGRectMake(54, 44, 40, 30));
        drawn->setBackgroundColor(rgb(0.9, 0.9, 0.9));
        drawn->setDelegate(brush);
        drawn->setNeedsDisplay();
        masked->setFrame(CGRectMake(104, 44, 50, 30));
        masked->setBackgroundColor(rgb(0, 0.6, 0));
        const auto mask = CALayer::layer();
        mask->setFrame(CGRectMake(0, 0, 30, 30));
        mask->setBackgroundColor(rgb(0, 0, 0, 0.5));
        mask->setCornerRadius(10);
        const auto maskPart = CALayer::layer();
        maskPart->setFrame(CGRectMake(35, 5, 10, 20));
        maskPart->setBackgroundColor(rgb(0, 0, 0));
        mask->addSublayer(maskPart);
        masked->setMask(mask);
        container->setFrame(CGRectMake(4, 84, 90, 32));
        container->setBackgroundColor(rgb(0.5, 0, 0.5));
        container->setCornerRadius(5);
        container->setBorderColor(rgb(1, 1, 1));
        container->setBorderWidth(3);
        container->setMasksToBounds(true);
        child->setFrame(CGRectMake(-5, -5, 40, 20));
        child->setBackgroundColor(rgb(0, 1, 1));
        child->setCornerRadius(4);
        container->addSublayer(child);
        for (const auto& layer : {rounded, framed, CALayerRef(text), CALayerRef(gradient), drawn, masked, container})
            root->addSublayer(layer);
    }

    CGImageRef render() { return LayerTest::render(*root, 160, 120); }
};

struct Change {
    const char* what;
    std::function<void(Scene&)> apply;
};

const Change kChanges[] = {
    {"background colour", [](Scene& s) { s.rounded->setBackgroundColor(rgb(0, 0.5, 1)); }},
    {"corner radius", [](Scene& s) { s.rounded->setCornerRadius(2); }},
    {"border width", [](Scene& s) { s.rounded->setBorderWidth(5); }},
    {"border colour", [](Scene& s) { s.rounded->setBorderColor(rgb(1, 1, 1)); }},
    {"size", [](Scene& s) { s.rounded->setBounds(CGRectMake(0, 0, 30, 20)); }},
    {"contents", [](Scene& s) { s.framed->setContents(DrawingTest::patternImage(16, 24, true)); }},
    {"contents gravity", [](Scene& s) { s.framed->setContentsGravity(kCAGravityBottomLeft); }},
    {"contents scale", [](Scene& s) { s.framed->setContentsScale(2); }},
    {"clipping to the bounds", [](Scene& s) { s.framed->setMasksToBounds(false); }},
    {"text", [](Scene& s) { s.text->setString("Xyz"); }},
    {"text colour", [](Scene& s) { s.text->setForegroundColor(rgb(1, 0, 0)); }},
    {"text alignment", [](Scene& s) { s.text->setAlignmentMode(kCAAlignmentRight); }},
    {"gradient colours",
     [](Scene& s) {
         s.gradient->setColors({rgb(0, 1, 0), rgb(1, 1, 0)});
     }},
    {"drawing asked for again",
     [](Scene& s) {
         s.brush->color = rgb(1, 0, 0.5);
         s.drawn->setNeedsDisplay();
     }},
    {"flipped drawing",
     [](Scene& s) {
         s.drawn->setGeometryFlipped(true);
         s.drawn->setNeedsDisplay();
     }},
    {"mask colour", [](Scene& s) { s.masked->mask()->setBackgroundColor(rgb(0, 0, 0, 1)); }},
    {"mask frame", [](Scene& s) { s.masked->mask()->setFrame(CGRectMake(10, 0, 30, 30)); }},
    {"mask's sublayer", [](Scene& s) { s.masked->mask()->sublayers().front()->setHidden(true); }},
    {"mask removed", [](Scene& s) { s.masked->setMask(nullptr); }},
    {"container background", [](Scene& s) { s.container->setBackgroundColor(rgb(0.2, 0.2, 0.6)); }},
    {"container border", [](Scene& s) { s.container->setBorderColor(rgb(1, 0.5, 0)); }},
    {"sublayer", [](Scene& s) { s.child->setBackgroundColor(rgb(1, 0, 0)); }},
    {"only sublayer hidden", [](Scene& s) { s.child->setHidden(true); }},
    {"sublayer added to a layer without",
     [](Scene& s) {
         const auto dot = CALayer::layer();
         dot->setFrame(CGRectMake(30, 10, 8, 8));
         dot->setBackgroundColor(rgb(0, 0, 0));
         s.rounded->addSublayer(dot);
     }},
    {"faded group's sublayer",
     [](Scene& s) {
         s.container->setOpacity(0.5);
         s.child->setBackgroundColor(rgb(1, 1, 0));
     }},
    {"opacity", [](Scene& s) { s.rounded->setOpacity(0.3f); }},
    {"hidden", [](Scene& s) { s.text->setHidden(true); }},
};

} // namespace

TEST(LayerPictures, EveryChangeOfTheLookShowsAtTheNextRender)
{
    for (const Change& change : kChanges) {
        Scene shown;
        const CGImageRef before = shown.render();
        change.apply(shown);
        const CGImageRef after = shown.render();

        Scene fresh;
        change.apply(fresh);
        const CGImageRef expected = fresh.render();
        EXPECT_EQ(largestChannelDifference(*after, *expected), 0) << change.what;
        // The change is one that shows: the test would notice a look kept by mistake.
        EXPECT_GT(largestChannelDifference(*before, *expected), 8) << change.what;
    }
}

TEST(LayerPictures, ALayerAtRestAfterMovingShowsWhatDrawingItThereGives)
{
    // Moving (turned, then shifted by parts of a pixel), the layers may show their pictures
    // from before; at rest they show what a first drawing gives, whatever came before.
    const CATransform3D turned = CATransform3DMakeRotation(0.35, 0, 0, 1);
    const CATransform3D shifted = CATransform3DMakeTranslation(0.4, -0.7, 0);
    const auto place = [](Scene& scene, const CATransform3D& t) {
        for (const auto& layer : scene.root->sublayers())
            layer->setTransform(t);
    };
    for (const CATransform3D* last : {&turned, &shifted}) {
        Scene moving;
        moving.render();
        place(moving, turned);
        moving.render();
        if (last == &shifted) {
            place(moving, shifted);
            moving.render();
        }
        const CGImageRef atRest = moving.render();

        Scene fresh;
        place(fresh, *last);
        EXPECT_EQ(largestChannelDifference(*atRest, *fresh.render()), 0) << (last == &turned ? "turned" : "shifted");
    }
}

TEST(LayerPictures, AMovingLayerShowsItsPictureCloseToWhereItIs)
{
    // Between two frames of a turn the picture from before is shown turned: close to a
    // drawing, never a different look or place.
    Scene moving;
    moving.render();
    const auto turn = [](Scene& scene, double angle) {
        for (const auto& layer : scene.root->sublayers())
            layer->setTransform(CATransform3DMakeRotation(angle, 0, 0, 1));
    };
    turn(moving, 0.2);
    moving.render();
    turn(moving, 0.3);
    const CGImageRef inMotion = moving.render();
    Scene fresh;
    turn(fresh, 0.3);
    const CGImageRef drawn = fresh.render();
    long far = 0;
    for (std::size_t y = 0; y < drawn->height(); ++y)
        for (std::size_t x = 0; x < drawn->width(); ++x)
            far += !near(inMotion->pixel(x, y), drawn->pixel(x, y), 96);
    // Only edges and text, filtered differently, may differ much.
    EXPECT_LT(far, long(drawn->width() * drawn->height() / 50));
}

TEST(LayerPictures, OpacityFadesALayersOwnLookAsOne)
{
    // A border over a background, faded: the background does not show through the border.
    const auto layer = CALayer::layer();
    layer->setBounds(CGRectMake(0, 0, 20, 20));
    layer->setBackgroundColor(rgb(1, 0, 0));
    layer->setBorderColor(rgb(0, 0, 1));
    layer->setBorderWidth(4);
    layer->setCornerRadius(3);
    layer->setOpacity(0.5);
    const auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 20, 20));
    root->addSublayer(layer);
    layer->setPosition(CGPointMake(10, 10));
    const CGImageRef image = render(*root, 20, 20);
    EXPECT_TRUE(near(at(image, 10, 1), 0x80000080)) << std::hex << at(image, 10, 1);
    EXPECT_TRUE(near(at(image, 10, 10), 0x80800000)) << std::hex << at(image, 10, 10);
}

TEST(LayerPictures, LooksTooLargeForAPictureAreStillDrawn)
{
    const auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 40, 40));
    const auto wide = CALayer::layer();
    wide->setFrame(CGRectMake(-20000, 0, 40000, 20));
    wide->setBackgroundColor(rgb(0, 1, 0));
    wide->setCornerRadius(5);
    wide->setBorderColor(rgb(0, 0, 1));
    wide->setBorderWidth(2);
    root->addSublayer(wide);
    // Far away, beyond what pixels can number: not drawn, and no harm done.
    const auto far = CALayer::layer();
    far->setFrame(CGRectMake(1e15, 1e15, 20, 20));
    far->setBackgroundColor(rgb(1, 0, 0));
    far->setCornerRadius(5);
    root->addSublayer(far);
    const CGImageRef image = render(*root, 40, 40);
    EXPECT_EQ(at(image, 20, 10), 0xff00ff00u);
    EXPECT_TRUE(near(at(image, 20, 19), 0xff0000ff, 16)) << std::hex << at(image, 20, 19);
    EXPECT_EQ(at(image, 20, 30), 0u);
}

TEST(LayerPictures, ContentsPastTheBoundsAreNotCut)
{
    // A picture larger than its layer, centred and not clipped, over a rounded background.
    const auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 40, 40));
    const auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(15, 15, 10, 10));
    layer->setBackgroundColor(rgb(1, 0, 0));
    layer->setCornerRadius(3);
    layer->setContents(DrawingTest::patternImage(30, 30, true));
    layer->setContentsGravity(kCAGravityCenter);
    root->addSublayer(layer);
    const CGImageRef image = render(*root, 40, 40);
    EXPECT_EQ(alphaOf(at(image, 6, 6)), 255u);
    EXPECT_EQ(alphaOf(at(image, 33, 33)), 255u);
    EXPECT_EQ(alphaOf(at(image, 2, 2)), 0u);
}
