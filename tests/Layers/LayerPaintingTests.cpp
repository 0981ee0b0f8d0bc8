/*
 * Renders layer trees into pictures and checks single pixels or counts of covered ones. A test
 * builds a small tree, renders it at a given size and samples points chosen well inside the areas
 * where the outcome differs. Samples count y upwards from the bottom, as layers do, while the rows
 * of a source picture run from the top. Pixels are premultiplied, so the colour channels of a
 * faded pixel shrink with its alpha. The cases cover stacking, opacity, contents, clipping, masks,
 * gradients, text and drawing by delegates.
 */
#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/QuartzCore/CATextLayer.h"
#include "tests/Layers/LayerTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace LayerTest;

namespace {

// Written as 0xAARRGGBB. Clear is all zero because a pixel without alpha has no colour left once
// premultiplied.
constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kClear = 0;

CALayerRef filled(CGRect frame, CGColorRef color)
{
    const auto layer = CALayer::layer();
    layer->setFrame(frame);
    layer->setBackgroundColor(std::move(color));
    return layer;
}

// A picture whose four quarters are red (top left), green (top right), blue (bottom left) and
// white (bottom right).
CGImageRef quarters(std::size_t size)
{
    std::vector<std::uint32_t> pixels(size * size);
    for (std::size_t y = 0; y < size; ++y)
        for (std::size_t x = 0; x < size; ++x) {
            // Row 0 is the top of the picture, so small y means top here, the reverse of the
            // sampled images.
            const bool top = y < size / 2, left = x < size / 2;
            // For size 10, pixel (7, 2) is in the right half of the upper rows and becomes green.
            pixels[y * size + x] = top ? (left ? kRed : kGreen) : (left ? kBlue : 0xffffffff);
        }
    return CGImage::create(size, size, std::move(pixels));
}

// Sets the bounds and no position; callers render the text layer itself as the root of the tree.
std::shared_ptr<CATextLayer> textLayer(CGFloat width, CGFloat height, CGFloat fontSize, CGColorRef color,
                                       const std::string& string)
{
    const auto text = CATextLayer::layer();
    text->setBounds(CGRectMake(0, 0, width, height));
    text->setFontSize(fontSize);
    text->setForegroundColor(std::move(color));
    text->setString(string);
    return text;
}

// How many pixels of the area (x0 <= x < x1, y0 <= y < y1, y up) are mostly covered.
int inkIn(const CGImageRef& image, std::size_t x0, std::size_t x1, std::size_t y0, std::size_t y1)
{
    // Each comparison adds 1 or 0. The threshold of 100 out of 255 leaves out the faint edges of
    // letters.
    int ink = 0;
    for (std::size_t y = y0; y < y1; ++y)
        for (std::size_t x = x0; x < x1; ++x)
            ink += alphaOf(at(image, x, y)) > 100;
    return ink;
}

} // namespace

// Uses the square from (10, 10) to (20, 20), where both sublayers overlap, to see which of them is
// on top.
TEST(LayerPainting, BackgroundsAndSublayersInOrder)
{
    const auto root = filled(CGRectMake(0, 0, 40, 40), rgb(1, 0, 0));
    const auto lower = filled(CGRectMake(0, 0, 20, 20), rgb(0, 1, 0));
    const auto upper = filled(CGRectMake(10, 10, 20, 20), rgb(0, 0, 1));
    root->addSublayer(lower);
    root->addSublayer(upper);
    CGImageRef image = render(*root, 40, 40);
    EXPECT_EQ(at(image, 35, 35), kRed);
    EXPECT_EQ(at(image, 5, 5), kGreen);
    EXPECT_EQ(at(image, 15, 15), kBlue); // the later sublayer is above
    EXPECT_EQ(at(image, 25, 25), kBlue);

    // A higher zPosition comes above whatever the order of the list.
    lower->setZPosition(1);
    image = render(*root, 40, 40);
    EXPECT_EQ(at(image, 15, 15), kGreen);

    // Hidden layers and layers of no opacity are not drawn; neither are their sublayers.
    lower->setHidden(true);
    upper->setOpacity(0);
    image = render(*root, 40, 40);
    EXPECT_EQ(at(image, 5, 5), kRed);
    // With both sublayers out of the picture, the overlap shows the root's own red.
    EXPECT_EQ(at(image, 15, 15), kRed);
}

// The layer and its sublayers have to be flattened before the opacity is applied.
TEST(LayerPainting, OpacityFadesALayerWithItsSublayersAsOne)
{
    const auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 20, 20));
    const auto group = filled(CGRectMake(0, 0, 20, 20), rgb(1, 0, 0));
    group->addSublayer(filled(CGRectMake(0, 0, 10, 20), rgb(0, 0, 1)));
    group->setOpacity(0.5);
    root->addSublayer(group);
    const CGImageRef image = render(*root, 20, 20);
    // Blue over red, then faded: no red shows through the blue half.
    EXPECT_TRUE(near(at(image, 5, 10), 0x80000080)) << std::hex << at(image, 5, 10);
    EXPECT_TRUE(near(at(image, 15, 10), 0x80800000)) << std::hex << at(image, 15, 10);
}

TEST(LayerPainting, ContentsFollowTheirGravity)
{
    // Centred, the picture covers x 15 to 25 and y 5 to 15, so its red quarter holds (16, 13).
    // Fitted by aspect it doubles to 20 x 20 and covers x 10 to 30, which leaves (5, 10) empty.
    struct Case {
        const char* gravity;
        CGPoint inside; // a point that shows the picture's red (top-left) quarter
        CGPoint outside; // a point the picture does not cover
    };
    // A 40 x 20 layer with a 10 x 10 picture.
    const Case cases[] = {
        {kCAGravityCenter, {16, 13}, {5, 5}},      {kCAGravityTopLeft, {2, 18}, {30, 5}},
        {kCAGravityBottomRight, {32, 8}, {5, 15}}, {kCAGravityResizeAspect, {12, 18}, {5, 10}},
        {kCAGravityResize, {2, 18}, {-1, -1}},
    };
    for (const Case& c : cases) {
        const auto layer = CALayer::layer();
        layer->setBounds(CGRectMake(0, 0, 40, 20));
        layer->setContents(quarters(10));
        layer->setContentsGravity(c.gravity);
        const CGImageRef image = render(*layer, 40, 20);
        EXPECT_EQ(at(image, std::size_t(c.inside.x), std::size_t(c.inside.y)), kRed) << c.gravity;
        // The resizing gravity covers the whole layer, so its case has no outside point and marks
        // that with -1. Converted to an unsigned index, -1 would become a huge number.
        if (c.outside.x >= 0) {
            EXPECT_EQ(at(image, std::size_t(c.outside.x), std::size_t(c.outside.y)), kClear) << c.gravity;
        }
    }

    // The contents scale gives the picture's size in points.
    const auto layer = CALayer::layer();
    layer->setBounds(CGRectMake(0, 0, 40, 20));
    layer->setContents(quarters(10));
    layer->setContentsGravity(kCAGravityBottomLeft);
    layer->setContentsScale(2);
    const CGImageRef image = render(*layer, 40, 20);
    // At scale 2 the 10 pixels span 5 points, and the red quarter lies above y 2.5.
    EXPECT_EQ(at(image, 1, 4), kRed);
    // At scale 1 the picture would reach 10 points and cover this one.
    EXPECT_EQ(at(image, 6, 1), kClear);
}

// The flip moves the picture to the upper half of the root but does not turn it upside down.
TEST(LayerPainting, PicturesStayUprightInFlippedGeometry)
{
    const auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 20, 20));
    root->setGeometryFlipped(true);
    const auto picture = CALayer::layer();
    // In flipped geometry the frame is measured from the top.
    picture->setFrame(CGRectMake(0, 0, 10, 10));
    picture->setContents(quarters(10));
    root->addSublayer(picture);
    const CGImageRef image = render(*root, 20, 20);
    EXPECT_EQ(at(image, 2, 18), kRed); // its red quarter is still at the top
    // The picture spans y 10 to 20 in the image, so its lower left quarter starts at y 10.
    EXPECT_EQ(at(image, 2, 11), kBlue);
    EXPECT_EQ(at(image, 2, 5), kClear); // nothing in the lower half
}

TEST(LayerPainting, MasksToBoundsCornersAndBorders)
{
    const auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 40, 40));
    root->setBackgroundColor(rgb(0, 1, 0));
    root->setCornerRadius(10);
    root->setMasksToBounds(true);
    root->setBorderColor(rgb(0, 0, 1));
    root->setBorderWidth(2);
    // Reaches from 20 to 60 in both directions, past the root's edge at 40, so that the clipping
    // has something to cut.
    const auto overflow = filled(CGRectMake(20, 20, 40, 40), rgb(1, 0, 0));
    root->addSublayer(overflow);
    const CGImageRef image = render(*root, 40, 40);
    EXPECT_EQ(alphaOf(at(image, 0, 0)), 0u); // rounded corner
    EXPECT_EQ(alphaOf(at(image, 39, 39)), 0u); // the sublayer is clipped too
    EXPECT_EQ(at(image, 10, 10), kGreen);
    EXPECT_EQ(at(image, 30, 30), kRed);
    EXPECT_TRUE(near(at(image, 12, 0), kBlue, 16)); // the border is drawn above everything
    // The red sublayer lies under this point too, so blue shows that the border comes last. The
    // tolerance allows for the corner's curve, which begins at y 30.
    EXPECT_TRUE(near(at(image, 39, 30), kBlue, 16));
}

// Only the alpha of the mask counts: its colour is white, yet the result stays red.
TEST(LayerPainting, MaskAlphaDecidesWhatShows)
{
    const auto root = filled(CGRectMake(0, 0, 40, 20), rgb(1, 0, 0));
    const auto mask = CAGradientLayer::layer();
    mask->setFrame(CGRectMake(0, 0, 40, 20));
    mask->setColors({rgb(1, 1, 1, 0), rgb(1, 1, 1, 1)});
    // Start and end points are in units of the layer's size, so this runs along the middle from
    // the left edge to the right.
    mask->setStartPoint(CGPointMake(0, 0.5));
    mask->setEndPoint(CGPointMake(1, 0.5));
    root->setMask(mask);
    const CGImageRef image = render(*root, 40, 20);
    EXPECT_LT(alphaOf(at(image, 1, 10)), 16u);
    EXPECT_GT(alphaOf(at(image, 38, 10)), 240u);
    // x 20 is halfway across 40 points, where the mask's alpha is about half of 255.
    EXPECT_NEAR(int(alphaOf(at(image, 20, 10))), 128, 12);
    EXPECT_EQ(redOf(at(image, 38, 10)), alphaOf(at(image, 38, 10))); // still red, premultiplied
}

TEST(LayerPainting, GradientsRunFromStartToEnd)
{
    const auto gradient = CAGradientLayer::layer();
    gradient->setBounds(CGRectMake(0, 0, 10, 100));
    gradient->setColors({rgb(1, 0, 0), rgb(0, 0, 1)});
    // By default from the bottom edge to the top one.
    CGImageRef image = render(*gradient, 10, 100);
    EXPECT_GT(redOf(at(image, 5, 1)), 240u);
    EXPECT_GT(blueOf(at(image, 5, 98)), 240u);
    // Locations hold the first colour over the first half.
    gradient->setLocations({0.5, 1});
    image = render(*gradient, 10, 100);
    // y 40 lies below the first location at 50, so the colour is exactly the first one, with no
    // blend.
    EXPECT_EQ(at(image, 5, 40), kRed);
    // y 75 is halfway between the locations 50 and 100, where blue is near 128.
    EXPECT_GT(blueOf(at(image, 5, 75)), 100u);
}

// Counts covered pixels by half, top against bottom and left against right, so the test does not
// depend on the exact shapes of the letters.
TEST(LayerPainting, TextIsDrawnFromTheTopInItsColour)
{
    const auto text = textLayer(200, 60, 20, rgb(0, 0, 1), "HHHH");
    const CGImageRef image = render(*text, 200, 60);
    int topInk = 0, bottomInk = 0, leftInk = 0, rightInk = 0;
    for (std::size_t y = 0; y < 60; ++y)
        for (std::size_t x = 0; x < 200; ++x) {
            const std::uint32_t p = at(image, x, y);
            // Skips empty and faint pixels; the colour is checked only where a letter clearly
            // covers the pixel.
            if (alphaOf(p) < 128)
                continue;
            EXPECT_EQ(redOf(p), 0u);
            (y >= 30 ? topInk : bottomInk) += 1;
            (x < 100 ? leftInk : rightInk) += 1;
        }
    EXPECT_GT(topInk, 50);
    EXPECT_EQ(bottomInk, 0);
    EXPECT_GT(leftInk, 50);
    EXPECT_EQ(rightInk, 0); // natural alignment: from the left

    text->setAlignmentMode(kCAAlignmentRight);
    // Right-aligned, the same short text leaves the left half empty.
    EXPECT_EQ(inkIn(render(*text, 200, 60), 0, 100, 0, 60), 0);
}

TEST(LayerPainting, TruncatedTextStaysInsideItsBounds)
{
    const auto text = CATextLayer::layer();
    text->setBounds(CGRectMake(0, 0, 60, 30));
    text->setFontSize(14);
    text->setString("A rather long line of text that does not fit");
    text->setTruncationMode(kCATruncationEnd);
    const auto root = CALayer::layer();
    // Wider than the text layer by 40 points, so that text running over its edge would land in the
    // picture and be counted.
    root->setBounds(CGRectMake(0, 0, 100, 30));
    root->addSublayer(text);
    // With the default anchor in the middle, this puts the 60 x 30 layer at x 0 to 60 and y 0 to
    // 30.
    text->setPosition(CGPointMake(30, 15));
    const CGImageRef image = render(*root, 100, 30);
    int inside = 0, outside = 0;
    // Here any alpha above 0 counts, so even a faint edge beyond x 60 makes the test fail.
    for (std::size_t y = 0; y < 30; ++y)
        for (std::size_t x = 0; x < 100; ++x)
            (x < 60 ? inside : outside) += alphaOf(at(image, x, y)) > 0;
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST(LayerPainting, DelegatesDrawOnRequestOnly)
{
    struct Painter : CALayerDelegate {
        int draws = 0;
        void drawLayer(CALayer& layer, CGContext& context) override
        {
            ++draws;
            context.setRGBFillColor(0, 1, 0, 1);
            // Fills the left half only, so one point can show the drawing and another that the
            // rest stays clear.
            context.fillRect(CGRectMake(0, 0, layer.bounds().size.width / 2, layer.bounds().size.height));
        }
    };
    const auto painter = std::make_shared<Painter>();
    const auto layer = CALayer::layer();
    layer->setBounds(CGRectMake(0, 0, 20, 10));
    layer->setDelegate(painter);
    CGImageRef image = render(*layer, 20, 10);
    // Having a delegate is not enough: without a request the layer is rendered without asking it.
    EXPECT_EQ(painter->draws, 0);
    EXPECT_EQ(at(image, 2, 5), kClear);

    layer->setNeedsDisplay();
    EXPECT_TRUE(layer->needsDisplay());
    image = render(*layer, 20, 10);
    // No new request was made, so this pass has to reuse the drawing of the one before.
    render(*layer, 20, 10);
    EXPECT_EQ(painter->draws, 1); // drawn once, then kept
    EXPECT_FALSE(layer->needsDisplay());
    EXPECT_EQ(at(image, 2, 5), kGreen);
    EXPECT_EQ(at(image, 15, 5), kClear);
}

// Draws the same band at small y with and without the flip, so that only the direction of the
// layer's y axis differs.
TEST(LayerPainting, FlippedLayersDrawFromTheTop)
{
    struct TopBand : CALayerDelegate {
        void drawLayer(CALayer&, CGContext& context) override
        {
            context.setRGBFillColor(1, 0, 0, 1);
            context.fillRect(CGRectMake(0, 0, 20, 5)); // y 0...5: the top in flipped drawing
        }
    };
    const auto band = std::make_shared<TopBand>();
    const auto layer = CALayer::layer();
    layer->setBounds(CGRectMake(0, 0, 20, 20));
    layer->setDelegate(band);
    layer->setGeometryFlipped(true);
    layer->setNeedsDisplay();
    CGImageRef image = render(*layer, 20, 20);
    // A band 5 points high at the top of 20 covers y 15 to 20 in the image.
    EXPECT_EQ(at(image, 10, 18), kRed);
    EXPECT_EQ(at(image, 10, 2), kClear);

    // Unflipped, the same drawing is at the bottom.
    layer->setGeometryFlipped(false);
    // The earlier drawing is kept until another is requested, so the delegate has to be asked
    // again.
    layer->setNeedsDisplay();
    image = render(*layer, 20, 20);
    EXPECT_EQ(at(image, 10, 2), kRed);
    EXPECT_EQ(at(image, 10, 18), kClear);
}

// Gives one sublayer a position that is not a number and another an enormous size. Both are red
// and neither may hide the root's green.
TEST(LayerPainting, GeometryThatCannotBeDrawnDrawsNothing)
{
    const auto root = filled(CGRectMake(0, 0, 20, 20), rgb(0, 1, 0));
    const auto broken = filled(CGRectMake(0, 0, 10, 10), rgb(1, 0, 0));
    root->addSublayer(broken);
    const auto huge = filled(CGRectMake(0, 0, 1e12, 1e12), rgb(1, 0, 0));
    root->addSublayer(huge);
    // Set after the frame, which would otherwise write a valid position over it.
    broken->setPosition(CGPointMake(std::nan(""), 3));
    const CGImageRef image = render(*root, 20, 20);
    EXPECT_EQ(at(image, 5, 5), kGreen);
}

TEST(LayerPainting, WrappedTextFillsLinesFromTheTopAndStopsAtTheBottom)
{
    // 80 points are too narrow for this text at size 14, so wrapping makes a visible difference.
    // The 200 points of height leave room for the lines.
    const auto text = textLayer(80, 200, 14, rgb(0, 0, 0), "many words that need several lines to be shown whole");
    // Unwrapped: one line at the top.
    EXPECT_EQ(inkIn(render(*text, 80, 200), 0, 80, 0, 170), 0);
    // Wrapped: several lines, reaching further down.
    text->setWrapped(true);
    // Ink between y 100 and 170 is at least 30 points below the top, where the single unwrapped
    // line left nothing.
    EXPECT_GT(inkIn(render(*text, 80, 200), 0, 80, 100, 170), 0);
    // Wrapped in a short layer with truncation: what shows stays inside it.
    text->setBounds(CGRectMake(0, 0, 80, 40));
    text->setTruncationMode(kCATruncationEnd);
    // Asks for a fair number of covered pixels, so that truncating wrapped text cannot pass by
    // drawing nothing.
    EXPECT_GT(inkIn(render(*text, 80, 40), 0, 80, 0, 40), 30);
}
