/*
 * Builds a 480 x 320 window from back to front: a grey panel over the whole content, a
 * layer-backed picture area, and a row of Qt controls at the bottom. Positions are y-up, and the
 * autoresizing masks decide which parts stretch with the window.
 */
#include "tests/AppKit/ShowcaseWindow.h"

#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/QuartzCore/CATextLayer.h"
#include "Platform/QuartzCore/CATransaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// A plain surface in one grey, with a hairline along its top edge.
class PanelView : public NSView {
public:
    PanelView(CGRect frame, CGFloat grey) : NSView(frame), m_grey(grey) {}
    void drawRect(CGRect) override
    {
        CGContextRef context = CGContextGetCurrent();
        context->setGrayFillColor(m_grey, 1);
        context->fillRect(bounds());
        // Drawn after the fill, or the fill would cover it. With y up, height - 1 is the topmost
        // row.
        context->setGrayFillColor(m_grey * 0.8, 1);
        context->fillRect(CGRectMake(0, bounds().size.height - 1, bounds().size.width, 1));
    }

private:
    CGFloat m_grey;
};

// Holds Qt controls, laid out in a row by Qt inside the view's frame.
NSView* controlRow(CGRect frame, std::initializer_list<QWidget*> widgets)
{
    auto* row = new NSView(frame);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(12);
    // The slider's stretch of 1 gives it the spare width, while the other widgets have 0. The
    // layout also makes the row the parent of each widget, so they are deleted with it.
    for (QWidget* widget : widgets)
        layout->addWidget(widget, widget->inherits("QSlider") ? 1 : 0);
    return row;
}

} // namespace

std::unique_ptr<NSWindow> makeShowcaseWindow()
{
    auto window =
        std::make_unique<NSWindow>(CGRectMake(200, 200, 480, 320),
                                   NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskResizable);
    window->setTitle("Kadrix");
    NSView* content = window->contentView();

    auto* background = new PanelView(content->bounds(), 0.93);
    background->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    content->addSubview(background);

    // The picture area: a layer tree of a gradient and a line of text, with rounded corners.
    auto* screen = new NSView(CGRectMake(16, 60, 448, 244));
    screen->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    screen->setWantsLayer(true);
    screen->setToolTip("The movie");
    CATransaction::begin();
    // Without this the layer changes below could animate from their defaults, and a picture taken
    // early might catch them halfway.
    CATransaction::setDisableActions(true);
    auto root = screen->layer();
    root->setBackgroundColor(CGColorCreateGenericRGB(0.05, 0.05, 0.07, 1));
    root->setCornerRadius(8);
    // The gradient fills the whole rectangle, so it must be clipped for the rounded corners to
    // show.
    root->setMasksToBounds(true);
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame(CGRectMake(0, 0, 448, 244));
    gradient->setColors({CGColorCreateGenericRGB(0.10, 0.16, 0.32, 1), CGColorCreateGenericRGB(0.38, 0.18, 0.42, 1)});
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({1, 1});
    root->addSublayer(gradient);
    auto title = CATextLayer::layer();
    // Centred in height: 100 to 144 has its middle at 122, half of 244. The caption, at 70 to 94,
    // lies below it because y points up.
    title->setFrame(CGRectMake(0, 100, 448, 44));
    title->setString("00:01:12:480");
    title->setFontSize(32);
    title->setForegroundColor(CGColorCreateGenericRGB(1, 1, 1, 0.92));
    title->setAlignmentMode(kCAAlignmentCenter);
    root->addSublayer(title);
    auto caption = CATextLayer::layer();
    caption->setFrame(CGRectMake(0, 70, 448, 24));
    caption->setString("Sunset over the harbour.mov");
    caption->setFontSize(14);
    caption->setForegroundColor(CGColorCreateGenericRGB(1, 1, 1, 0.6));
    caption->setAlignmentMode(kCAAlignmentCenter);
    root->addSublayer(caption);
    CATransaction::commit();
    content->addSubview(screen);

    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 1000);
    slider->setValue(300);
    auto* time = new QLabel("00:01:12");
    auto* grab = new QPushButton("Grab");
    grab->setToolTip("Grab the frame shown");
    // The row starts at x 4, and the layout's margin of 12 brings the controls to 16, in line with
    // the picture's left edge. Its top, 8 + 44 = 52, leaves 8 points below the picture.
    auto* row = controlRow(CGRectMake(4, 8, 472, 44), {time, slider, grab});
    // The flexible margin above keeps the row at the bottom with its height unchanged.
    row->setAutoresizingMask(NSViewWidthSizable | NSViewMaxYMargin);
    content->addSubview(row);
    return window;
}
