/*
 * Builds a sample window with fixed content for looking at the interface components and for
 * painting them in tests. make() creates the window, puts a gradient at the back of its content
 * view and adds the other views on top, each at a fixed frame. The pictures are drawn into bitmap
 * contexts by small helpers, so no image files are needed. ComponentsWindowTests.cpp samples
 * colours at fixed points, so a frame or colour changed here may have to be changed there as well.
 */
#include "tests/Components/ComponentsWindow.h"

#include "OrbelAppKit/Core/Sources/Components/IncrementStepper/IncrementStepper.h"
#include "OrbelAppKit/Core/Sources/Components/LayeredImageView/LayeredImageView.h"
#include "OrbelAppKit/Core/Sources/Components/LayeredTextField/LayeredTextField.h"
#include "OrbelAppKit/Core/Sources/Components/NumberFormatter/NumberFormatter.h"
#include "OrbelAppKit/Core/Sources/Components/PageControl/PageControl.h"
#include "OrbelAppKit/Core/Sources/Components/PlainViews/ColoredView.h"
#include "OrbelAppKit/Core/Sources/Components/PlainViews/GradientView.h"
#include "OrbelAppKit/Core/Sources/Components/ProgressIndicator/ProgressIndicator.h"
#include "OrbelAppKit/Core/Sources/Components/Sidebar/SidebarView.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTextAttributes.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"

#include <cmath>

namespace {

// A small picture drawn here: a sky, a sun and hills, so that aspect fitting shows.
CGImageRef landscape(int width, int height)
{
    // The origin is at the bottom left with y upward, and later shapes paint over earlier ones, so
    // the sky has to be filled first.
    CGContextRef c = CGContexts::createRGBBitmapContext(width, height);
    c->setRGBFillColor(0.45, 0.65, 0.9, 1);
    c->fillRect(CGRectMake(0, 0, width, height));
    c->setRGBFillColor(1.0, 0.85, 0.3, 1);
    c->fillEllipseInRect(CGRectMake(width * 0.65, height * 0.55, height * 0.3, height * 0.3));
    c->setRGBFillColor(0.25, 0.55, 0.3, 1);
    // The hills are ellipses that start below the picture, so only their tops show. At a height of
    // 200 this one spans y from -120 to 80, and the one in front of it reaches 60.
    c->fillEllipseInRect(CGRectMake(-width * 0.2, -height * 0.6, width * 0.9, height));
    c->setRGBFillColor(0.2, 0.45, 0.25, 1);
    c->fillEllipseInRect(CGRectMake(width * 0.35, -height * 0.7, width * 0.9, height));
    return CGBitmapContextCreateImage(c);
}

// A sidebar icon: a rounded square whose tone tells the state.
CGImageRef icon(int size, CGFloat grey, CGFloat alpha, int glyph)
{
    CGContextRef c = CGContexts::createRGBBitmapContext(size, size);
    c->setGrayFillColor(grey, alpha);
    c->fillRect(CGRectMake(6, 6, size - 12, size - 12));
    c->setGrayFillColor(1, 1);
    // Draws glyph + 1 dots, 12 apart and 10 wide, so the icons can be told apart. At size 60 three
    // dots end at x = 48, inside the square that ends at 54.
    for (int i = 0; i <= glyph; ++i)
        c->fillEllipseInRect(CGRectMake(14 + i * 12, size * 0.5 - 5, 10, 10));
    return CGBitmapContextCreateImage(c);
}

// Strips a text field down to plain text; without its own background, the window's gradient shows
// through.
NSTextField* label(const std::string& text, CGRect frame)
{
    auto* field = new NSTextField(frame);
    field->setStringValue(text);
    field->setEditable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    return field;
}

} // namespace

ComponentsWindow ComponentsWindow::make()
{
    ComponentsWindow result;
    result.window =
        std::make_unique<NSWindow>(CGRectMake(200, 200, 640, 420), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    result.window->setTitle("Components");
    NSView* content = result.window->contentView();

    // Added first, so it lies behind every other view.
    auto* background = new GradientView(content->bounds());
    background->setStartingColor(NSColor::colorWithWhite(0.97, 1));
    background->setEndingColor(NSColor::colorWithWhite(0.88, 1));
    background->setAngle(90);
    // Keeps the gradient covering the whole content view if its size changes.
    background->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    content->addSubview(background);

    auto* sidebar = new SidebarView(CGRectMake(0, 0, 80, 420));
    std::vector<std::shared_ptr<SidebarItem>> items;
    const char* titles[] = {"Movies", "Grabs", "Export"};
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_shared<SidebarItem>(titles[i], std::nullopt);
        // The tone tells the state, darkest for on and lightest for off, while the number of dots
        // tells the item.
        item->setImageOn(icon(60, 0.3, 1, i));
        item->setImageMixed(icon(60, 0.55, 1, i));
        item->setImageOff(icon(60, 0.7, 1, i));
        items.push_back(item);
    }
    sidebar->setItems(items);
    // Selecting comes after setItems, so that index 0 has an item to refer to.
    sidebar->setSelectedIndex(0);
    content->addSubview(sidebar);

    auto* title = new LayeredTextField(CGRectMake(100, 380, 220, 22));
    title->setAttributes(NSTextAttributes(std::nullopt, 15, NSColor::blackColor(), NSTextAlignment::Left).dictionary());
    // At 15 points this name is wider than the 220-point field, so it appears cut with "...".
    title->setString("A holiday movie with a rather long title.mov");
    content->addSubview(title);

    auto* image = new LayeredImageView(CGRectMake(100, 170, 320, 200));
    // Set before the image, because the view otherwise fades new content in over half a second and
    // a screenshot could catch it half way.
    image->setAnimationDuration(0);
    // A square picture in a 320 by 200 view leaves 60 points free on each side, so it covers x
    // from 160 to 360.
    image->setImage(landscape(200, 200));
    content->addSubview(image);

    auto* pages = new PageControl(CGRectMake(100, 140, 320, 14));
    pages->setNumberOfPages(5);
    pages->setCurrentPage(1);
    content->addSubview(pages);

    auto* swatch = new ColoredView(CGRectMake(440, 310, 180, 60));
    swatch->setBackgroundColor(NSColor::colorWithRed(0.2, 0.45, 0.8, 1));
    content->addSubview(swatch);

    auto* progress = new ProgressIndicator(CGRectMake(440, 270, 180, 20));
    // A bar must be determinate to show a value. At 60 the fill ends at x = 440 + 0.6 * 180 = 548,
    // between the two points the test samples.
    progress->setIndeterminate(false);
    progress->setDoubleValue(60);
    content->addSubview(progress);

    content->addSubview(label("Interval:", CGRectMake(440, 222, 70, 22)));
    auto* field = new NSTextField(CGRectMake(512, 222, 80, 22));
    auto formatter = std::make_shared<NumberFormatter>();
    formatter->numberStyle = NSNumberFormatterStyle::Decimal;
    formatter->maximumFractionDigits = 2;
    formatter->setUseDefaultValue(true);
    formatter->setDefaultValue(1);
    // The formatter is attached before the value is set, so 1.25 is shown through it with up to
    // two decimals.
    field->setFormatter(formatter);
    field->setDoubleValue(1.25);
    content->addSubview(field);
    auto* stepper = new IncrementStepper(CGRectMake(596, 220, 19, 27));
    // Ties the stepper to the number field on its left, which therefore has to exist first.
    stepper->setControl(field);
    content->addSubview(stepper);

    content->addSubview(label("Ends:", CGRectMake(100, 100, 60, 22)));
    // Unlike the title, this field keeps its default text attributes.
    auto* ends = new LayeredTextField(CGRectMake(160, 100, 260, 22));
    ends->setString("Grabbed frames are written to the movie's folder");
    content->addSubview(ends);
    return result;
}
