/*
 * Draws one thumbnail with its selection frame and sorts pointer events between the strip and the
 * inherited handling. Each mouse method passes its event to forward along with a strip entry
 * point; takeEventInThumbnail then decides the route from the event's position. Selection is set
 * from outside through setSelected, which redraws the cell and keeps the remove button in step.
 * The strip is looked up through the superview at each use, so the cell holds no pointer to it.
 */
#include "Kadrix/Core/Sources/Document/GrabCell.h"

#include "Kadrix/Core/Sources/Document/GrabsView.h"
#include "Kadrix/Core/Sources/Document/NSImage+Application.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSView+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/AppKit/NSWindow.h"

#include <QApplication>
#include <QPalette>

#include <limits>

namespace {

// The desktop's colour for keyboard focus and selection.
CGColorRef focusIndicatorColor()
{
    // The Active group is named explicitly, so the colour doesn't fade when the window is
    // inactive. It is read at each drawing and follows a palette change at the next redraw.
    const QColor colour = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    return CGColorCreateGenericRGB(colour.redF(), colour.greenF(), colour.blueF(), 1.0);
}

} // namespace

// Until setIndex is called the index is the largest integer, so an unnumbered cell can't pass for
// the first one.
GrabCell::GrabCell(CGRect frame) : NSView(frame), m_index(std::numeric_limits<NSInteger>::max()) {}

GrabCell::~GrabCell()
{
    NC->removeObserver(this);
}

GrabsView* GrabCell::grabsView() const
{
    // Gives null when the cell has no superview or sits in another kind of view; callers test for
    // that.
    return dynamic_cast<GrabsView*>(superview());
}

void GrabCell::setSelected(bool selected)
{
    m_selected = selected;
    updateRemoveButton();
}

void GrabCell::setThumbnail(CGImageRef thumbnail)
{
    m_thumbnail = std::move(thumbnail);
    setNeedsDisplay(true);
}

CGRect GrabCell::thumbnailRect() const
{
    return insetBy(bounds(), thumbnailInset);
}

CGRect GrabCell::imageRect() const
{
    return insetBy(bounds(), imageInset);
}

CGImageRef GrabCell::removeButtonImage()
{
    // Loaded on the first call and then shared by all cells.
    static const CGImageRef image = requiredApplicationImage("RemoveButton");
    return image;
}

CGImageRef GrabCell::removeButtonPressedImage()
{
    static const CGImageRef image = requiredApplicationImage("RemoveButtonPressed");
    return image;
}

void GrabCell::updateRemoveButton()
{
    setNeedsDisplay(true);
    const CGPoint corner = topLeft(thumbnailRect());
    // The button is made on the first call, whatever the selection, and starts hidden; later calls
    // only move it and show or hide it.
    if (!m_removeButton) {
        auto* button = new NSButton(CGRectMakeWithSize(removeButtonSide, removeButtonSide));
        button->setHidden(true);
        button->setBordered(false);
        button->setImage(removeButtonImage());
        button->setAlternateImage(removeButtonPressedImage());
        button->setImagePosition(NSCellImagePosition::ImageOnly);
        button->setButtonType(NSButtonType::MomentaryChange);
        button->setTarget(this);
        button->setAction("removeAction:");
        registerAction("removeAction:", &GrabCell::removeAction);
        addSubview(button);
        m_removeButton = button;
    }
    // Centred on the corner, a button of side 20 reaches 10 points each way; with the corner 12
    // points in, it keeps 2 points from the cell's edge.
    setFrameCenter(*m_removeButton, corner);
    m_removeButton->setHidden(!m_selected);
}

void GrabCell::removeAction(NSObject*)
{
    if (GrabsView* strip = grabsView(); strip && strip->grabsManager())
        strip->grabsManager()->removeSelectedItems();
}

void GrabCell::drawRect(CGRect)
{
    const CGContextRef context = CGContextGetCurrent();
    if (!context)
        return;
    CGContext& c = *context;
    // The frame is painted first and the image over it, leaving a 4-point border between the
    // insets of 12 and 16. A cell 120 points wide has a frame of 96 and an image of 88.
    const CGRect frameRect = thumbnailRect();
    if (m_selected) {
        setFillColor(c, focusIndicatorColor());
        c.fillRect(frameRect);
    } else {
        c.setLineWidth(0.5);
        setFillColorWithGray(c, 1.0, 1.0);
        c.fillRect(frameRect);
        setStrokeColorWithGray(c, 0.0, 1.0);
        c.strokeRect(frameRect);
    }
    if (m_thumbnail) {
        c.drawImage(imageRect(), m_thumbnail);
    } else {
        // A black area stands in until a thumbnail is set.
        setFillColorWithGray(c, 0.0, 1.0);
        c.fillRect(imageRect());
    }
}

bool GrabCell::takeEventInThumbnail(const NSEvent& event)
{
    // A null view means the point is converted from window coordinates.
    const CGPoint point = convertPointFromView(event.locationInWindow(), nullptr);
    if (!CGRectContainsPoint(thumbnailRect(), point))
        return false;
    if (NSWindow* owner = window())
        owner->makeFirstResponder(this);
    return true;
}

void GrabCell::forward(const NSEvent& event, CellEntry entry, const std::function<void(const NSEvent&)>& inherited)
{
    // Each event is tested by its own position, so a drag that began in the frame and has left it
    // takes the margin's route.
    if (takeEventInThumbnail(event)) {
        if (GrabsView* strip = grabsView())
            (strip->*entry)(*this, event);
    } else if (inherited) {
        inherited(event);
    } else if (GrabsView* strip = grabsView()) {
        // A release in the margin ends a band the strip began, wherever that was.
        strip->mouseUp(event);
    }
}

void GrabCell::mouseDown(const NSEvent& event)
{
    forward(event, &GrabsView::grabCellMouseDown, [this](const NSEvent& e) { NSView::mouseDown(e); });
}

void GrabCell::mouseDragged(const NSEvent& event)
{
    forward(event, &GrabsView::grabCellMouseDragged, [this](const NSEvent& e) { NSView::mouseDragged(e); });
}

void GrabCell::mouseUp(const NSEvent& event)
{
    // The only caller without an inherited handler, which makes forward give a release in the
    // margin straight to the strip's mouseUp.
    forward(event, &GrabsView::grabCellMouseUp, nullptr);
}

void GrabCell::rightMouseDown(const NSEvent& event)
{
    forward(event, &GrabsView::grabCellRightMouseDown, [this](const NSEvent& e) { NSView::rightMouseDown(e); });
}

void GrabCell::rightMouseDragged(const NSEvent& event)
{
    forward(event, &GrabsView::grabCellRightMouseDragged, [this](const NSEvent& e) { NSView::rightMouseDragged(e); });
}

void GrabCell::rightMouseUp(const NSEvent& event)
{
    forward(event, &GrabsView::grabCellRightMouseUp, [this](const NSEvent& e) { NSView::rightMouseUp(e); });
}
