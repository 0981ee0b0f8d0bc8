/*
 * Builds a sample window with a layered picture, settings, a time slider, a table and a popover,
 * all filled with fixed values. make() creates the views from back to front, adds them to the
 * content view and returns a form that keeps the window, the popover and the table's data.
 * showPopover() is a separate step that finds the slider among the content's subviews and opens
 * the popover at it.
 */
#include "tests/AppKitControls/FormWindow.h"

#include "OrbelAppKit/Core/Sources/Components/TrackingSlider/TrackingSlider.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSPopover+Extension.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSPopover.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSStepper.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/QuartzCore/CATextLayer.h"
#include "Platform/QuartzCore/CATransaction.h"

namespace {

class Backdrop : public NSView {
public:
    using NSView::NSView;
    void drawRect(CGRect) override
    {
        // The fill goes to the context that is current while the view is being drawn, so this
        // works only during a draw call.
        CGContextRef context = CGContextGetCurrent();
        context->setGrayFillColor(0.93, 1);
        context->fillRect(bounds());
    }
};

class Grabs : public NSTableViewDataSource {
public:
    // Must match the number of times listed below, because the row is used as an index there
    // without a check.
    NSInteger numberOfRowsInTableView(NSTableView*) override { return 4; }
    NSObjectValue tableViewObjectValue(NSTableView*, NSTableColumn* column, NSInteger row) override
    {
        static const char* times[] = {"00:00:04.120", "00:00:31.000", "00:01:12.480", "00:02:45.040"};
        // The identifier given to the column when the table is built selects the times. Any other
        // column gets the format text.
        if (column->identifier() == "time")
            return times[row];
        return row == 2 ? "PNG, exporting" : "PNG";
    }
};

// Everything the form's views refer to but do not own.
struct Model {
    Grabs grabs;
};

// The returned label has no parent yet, so the caller has to add it to a view.
NSTextField* label(const std::string& text, CGRect frame)
{
    NSTextField* field = NSTextField::labelWithString(text);
    field->setFrame(frame);
    return field;
}

} // namespace

FormWindow FormWindow::make()
{
    FormWindow form;
    auto model = std::make_shared<Model>();
    // The table is given only a plain pointer to the data source, so the form holds the model to
    // keep that pointer valid after make() returns.
    form.keepAlive = model;
    form.window =
        std::make_unique<NSWindow>(CGRectMake(200, 200, 560, 400), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    form.window->setTitle("Grabs");
    NSView* content = form.window->contentView();
    // Added first so that it lies behind all the views added later.
    content->addSubview(new Backdrop(content->bounds()));

    // The picture: a gradient and a time in a layer tree.
    auto* picture = new NSView(CGRectMake(16, 168, 320, 216));
    picture->setWantsLayer(true);
    CATransaction::begin();
    // With actions off the layer properties take their values at once instead of animating. This
    // applies up to the matching commit, so the layer set-up has to stay between the two.
    CATransaction::setDisableActions(true);
    auto root = picture->layer();
    root->setBackgroundColor(CGColorCreateGenericRGB(0.05, 0.05, 0.07, 1));
    root->setCornerRadius(6);
    // The gradient covers the whole layer, and without clipping its square corners would hide the
    // rounded ones.
    root->setMasksToBounds(true);
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame(CGRectMake(0, 0, 320, 216));
    gradient->setColors({CGColorCreateGenericRGB(0.08, 0.22, 0.30, 1), CGColorCreateGenericRGB(0.45, 0.30, 0.12, 1)});
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({1, 1});
    root->addSublayer(gradient);
    auto time = CATextLayer::layer();
    // Centred vertically: 90 + 36 / 2 = 108, half of 216. It is added after the gradient so that
    // it is drawn over it.
    time->setFrame(CGRectMake(0, 90, 320, 36));
    time->setString("00:01:12.480");
    time->setFontSize(26);
    time->setForegroundColor(CGColorCreateGenericRGB(1, 1, 1, 0.92));
    time->setAlignmentMode(kCAAlignmentCenter);
    root->addSublayer(time);
    CATransaction::commit();
    content->addSubview(picture);

    // Settings beside the picture.
    content->addSubview(label("Frames", CGRectMake(352, 352, 80, 20)));
    auto* frames = new NSTextField(CGRectMake(352, 326, 60, 24));
    frames->setIntegerValue(12);
    content->addSubview(frames);
    auto* stepper = new NSStepper(CGRectMake(414, 324, 19, 28));
    stepper->setMaxValue(100);
    // Nothing here links the stepper to the field, so their two 12s have to be changed together.
    stepper->setDoubleValue(12);
    content->addSubview(stepper);
    content->addSubview(label("Format", CGRectMake(352, 290, 80, 20)));
    auto* format = new NSPopUpButton(CGRectMake(352, 260, 120, 26));
    format->addItemsWithTitles({"PNG", "JPEG", "TIFF"});
    content->addSubview(format);
    auto* mode = new NSSegmentedControl(CGRectMake(352, 220, 192, 26));
    mode->setSegmentCount(2);
    mode->setLabel("Count", 0);
    mode->setLabel("Interval", 1);
    mode->setSelectedSegment(0);
    content->addSubview(mode);
    auto* flash = new NSButton(CGRectMake(352, 186, 180, 22));
    flash->setButtonType(NSButtonType::Switch);
    flash->setTitle("Flash when grabbing");
    flash->setState(NSOnState);
    content->addSubview(flash);

    // The time slider under the picture, with the grab button.
    auto* slider = new TrackingSlider(CGRectMake(16, 132, 420, 24));
    slider->setDoubleValue(0.42);
    content->addSubview(slider);
    auto* grab = new NSButton(CGRectMake(448, 130, 96, 28));
    grab->setTitle("Grab");
    content->addSubview(grab);

    // The grabs.
    auto* table = new NSTableView(CGRectMake(16, 16, 528, 104));
    // This identifier is the one the data source compares with, so renaming it would put the
    // format text in both columns.
    auto timeColumn = std::make_shared<NSTableColumn>("time");
    timeColumn->setTitle("Time");
    timeColumn->setWidth(160);
    auto stateColumn = std::make_shared<NSTableColumn>("state");
    stateColumn->setTitle("Format");
    table->addTableColumn(timeColumn);
    table->addTableColumn(stateColumn);
    table->setDataSource(&model->grabs);
    // Selects the third row alone, without extending a selection. It is the row marked as
    // exporting, and its time is the one shown in the picture.
    table->selectRowIndexes(NSIndexSet(2), false);
    content->addSubview(table);

    // A popover of the rate, to be shown above the slider's knob.
    auto rate = std::make_shared<NSViewController>();
    auto* rateView = new Backdrop(CGRectMake(0, 0, 200, 64));
    rateView->addSubview(label("Rate: 1.5\u00D7", CGRectMake(12, 36, 176, 20)));
    auto* rateSlider = new NSSlider(CGRectMake(12, 10, 176, 22));
    rateSlider->setDoubleValue(0.6);
    rateView->addSubview(rateSlider);
    rate->setView(rateView);
    // The form owns the popover, which is not shown yet, so it can be opened at any point after
    // make().
    form.popover = std::make_unique<NSPopover>();
    form.popover->setContentViewController(rate);
    form.popover->setBehavior(NSPopoverBehavior::Semitransient);
    return form;
}

// Needs a form filled by make(). Only direct children of the content view are searched, so the
// slider must not be moved into another container. If there is none, nothing is shown.
void FormWindow::showPopover()
{
    NSView* content = window->contentView();
    // The slider's knob: the view under the slider's middle.
    for (NSView* view : content->subviews())
        if (dynamic_cast<TrackingSlider*>(view)) {
            // The rectangle is in the slider's own coordinates and spans 150 to 210. With a range
            // of 0 to 1, the value 0.42 on a width of 420 lies at about 176, inside it. A
            // different slider value or width needs a different rectangle.
            popover->showRelativeToRect(CGRectMake(150, 0, 60, 24), view, NSMaxYEdge);
            return;
        }
}
