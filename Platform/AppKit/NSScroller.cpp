/*
 * Draws a scroller and turns mouse input into a value from 0 (top or left) to 1 (bottom or right).
 * Hit testing, dragging and drawing all take their geometry from rectForPart(). Mouse handlers
 * call onChange after setting the value, while the setters only redraw, so an owner can update the
 * scroller without being called back. In the overlay style m_knobAlpha governs visibility: a flash
 * or the pointer sets it to 1, then the rest timer runs out and the fade animation brings it down
 * to 0.
 */
#include "Platform/AppKit/NSScroller.h"

#include "Platform/AppKit/NSEvent.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGPath.h"

#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <typeinfo>

namespace {

// A knob never gets shorter than this, however long the document.
constexpr CGFloat MinimumKnobLength = 20;
// Room left between the knob and the scroller's edges.
constexpr CGFloat LegacyInset = 3;
constexpr CGFloat OverlayInset = 2;
// The thickness of an overlay knob at rest and under the pointer.
constexpr CGFloat OverlayKnobThickness = 6;
constexpr CGFloat OverlayHoveredKnobThickness = 10;

} // namespace

NSScroller::NSScroller(QWidget* parent) : NSView(parent)
{
    setUp();
}

NSScroller::NSScroller(CGRect frame) : NSView(frame)
{
    setUp();
}

NSScroller::~NSScroller() = default;

void NSScroller::setUp()
{
    m_restTimer = new QTimer(this);
    m_restTimer->setSingleShot(true);
    m_restTimer->setInterval(overlayRestMilliseconds);
    // The handler uses m_fade, which is created further down; that works because the timer is not
    // started during setup.
    QObject::connect(m_restTimer, &QTimer::timeout, this, [this] {
        // Checked when the time is up, since the pointer may have arrived or a drag begun
        // meanwhile. The timer is not restarted here: mouseExited() or mouseUp() does that.
        if (m_style != NSScrollerStyle::Overlay || m_hovered || m_dragging)
            return;
        m_fade->stop();
        // Starting from the current alpha avoids a jump in brightness.
        m_fade->setStartValue(double(m_knobAlpha));
        m_fade->setEndValue(0.0);
        m_fade->start();
    });
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(overlayFadeMilliseconds);
    QObject::connect(m_fade, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& value) { setKnobAlpha(value.toDouble()); });
    m_trackingArea = std::make_shared<NSTrackingArea>(
        CGRectZero, NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways | NSTrackingInVisibleRect, this);
    addTrackingArea(m_trackingArea);
}

bool NSScroller::scrollerClassIsCompatibleWithOverlayScrollers() const
{
    // typeid compares the object's real class, so a subclass that inherits this method answers
    // false whatever isCompatibleWithOverlayScrollers() says.
    return typeid(*this) == typeid(NSScroller) && isCompatibleWithOverlayScrollers();
}

CGFloat NSScroller::scrollerWidthForStyle(NSScrollerStyle style)
{
    return style == NSScrollerStyle::Overlay ? 14 : 15;
}

void NSScroller::setScrollerStyle(NSScrollerStyle style)
{
    if (style == m_style)
        return;
    // The new style must be stored before setKnobAlpha(), which reads it to decide about mouse
    // events. The timer and the fade are stopped first too, or a running fade would overwrite the
    // new alpha.
    m_style = style;
    m_restTimer->stop();
    m_fade->stop();
    // An overlay scroller starts hidden and shows when something scrolls.
    setKnobAlpha(style == NSScrollerStyle::Overlay ? 0 : 1);
    setNeedsDisplay(true);
}

void NSScroller::setDoubleValue(double value)
{
    // Owners and drags may pass values beyond the ends; clamping keeps the knob inside its slot.
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    setNeedsDisplay(true);
}

void NSScroller::setKnobProportion(CGFloat proportion)
{
    proportion = std::clamp<CGFloat>(proportion, 0, 1);
    if (proportion == m_proportion)
        return;
    m_proportion = proportion;
    setNeedsDisplay(true);
}

void NSScroller::setKnobAlpha(CGFloat alpha)
{
    m_knobAlpha = alpha;
    // A scroller that has faded away lets clicks through to the content below it.
    setAttribute(Qt::WA_TransparentForMouseEvents, m_style == NSScrollerStyle::Overlay && alpha <= 0);
    setNeedsDisplay(true);
}

void NSScroller::flashScrollers()
{
    if (m_style != NSScrollerStyle::Overlay)
        return;
    m_fade->stop();
    setKnobAlpha(1);
    scheduleFade();
}

void NSScroller::scheduleFade()
{
    // Starting a running timer restarts its interval, so continued scrolling keeps putting the
    // fade off.
    if (m_style == NSScrollerStyle::Overlay)
        m_restTimer->start();
}

CGFloat NSScroller::knobLength() const
{
    const CGRect slot = rectForPart(NSScrollerPart::KnobSlot);
    const CGFloat length = isVertical() ? slot.size.height : slot.size.width;
    // In a slot of 200, a proportion of 0.05 would give 10 and is raised to 20. The outer min()
    // wins in a slot shorter than 20, where the knob fills the slot.
    return std::min(length, std::max(MinimumKnobLength, length * m_proportion));
}

CGFloat NSScroller::travel() const
{
    const CGRect slot = rectForPart(NSScrollerPart::KnobSlot);
    // The distance the knob can move, which is what the value is a fraction of: a slot of 200 with
    // a knob of 50 leaves 150.
    return std::max<CGFloat>(0, (isVertical() ? slot.size.height : slot.size.width) - knobLength());
}

CGRect NSScroller::rectForPart(NSScrollerPart part) const
{
    const CGFloat inset = m_style == NSScrollerStyle::Overlay ? OverlayInset : LegacyInset;
    const bool vertical = isVertical();
    // The slot runs the scroller's length, short of the inset at both ends.
    CGRect slot = bounds();
    // Limiting the inset to half the length keeps a very short scroller from getting a slot of
    // negative length.
    if (vertical)
        slot = CGRectInset(slot, 0, std::min(inset, slot.size.height / 2));
    else
        slot = CGRectInset(slot, std::min(inset, slot.size.width / 2), 0);
    // Must return before knobLength() and travel() are called: both ask this method for the slot
    // and would otherwise recurse without end.
    if (part == NSScrollerPart::KnobSlot)
        return slot;
    // At a proportion of 1 everything is visible, so there is neither a knob nor a page area.
    if (m_proportion >= 1 || part == NSScrollerPart::NoPart)
        return CGRectZero;

    const CGFloat length = knobLength();
    const CGFloat offset = travel() * m_value; // from the top or the left
    CGRect knob = slot;
    if (vertical) {
        // The value counts from the top while y runs up. With a slot from 3 to 203, a knob of 50
        // and a value of 0.5, the offset is 75 and the knob's y is 203 - 75 - 50 = 78.
        knob.origin.y = CGRectGetMaxY(slot) - offset - length;
        knob.size.height = length;
    } else {
        knob.origin.x = slot.origin.x + offset;
        knob.size.width = length;
    }
    switch (part) {
    case NSScrollerPart::Knob: return knob;
    case NSScrollerPart::DecrementPage: // above or left of the knob
        return vertical
            ? CGRectMake(slot.origin.x, CGRectGetMaxY(knob), slot.size.width, CGRectGetMaxY(slot) - CGRectGetMaxY(knob))
            : CGRectMake(slot.origin.x, slot.origin.y, knob.origin.x - slot.origin.x, slot.size.height);
    case NSScrollerPart::IncrementPage: // below or right of the knob
        return vertical ? CGRectMake(slot.origin.x, slot.origin.y, slot.size.width, knob.origin.y - slot.origin.y)
                        : CGRectMake(CGRectGetMaxX(knob), slot.origin.y, CGRectGetMaxX(slot) - CGRectGetMaxX(knob),
                                     slot.size.height);
    default: return CGRectZero;
    }
}

NSScrollerPart NSScroller::testPart(CGPoint point) const
{
    if (m_proportion >= 1 || !CGRectContainsPoint(rectForPart(NSScrollerPart::KnobSlot), point))
        return NSScrollerPart::NoPart;
    // The knob is tried first, so it wins where its edge meets a page area.
    for (const auto part : {NSScrollerPart::Knob, NSScrollerPart::DecrementPage, NSScrollerPart::IncrementPage})
        if (CGRectContainsPoint(rectForPart(part), point))
            return part;
    return NSScrollerPart::KnobSlot;
}

CGFloat NSScroller::positionAlongSlot(CGPoint point) const
{
    const CGRect slot = rectForPart(NSScrollerPart::KnobSlot);
    // Distance from the top or left end, the same direction in which the value grows.
    return isVertical() ? CGRectGetMaxY(slot) - point.y : point.x - slot.origin.x;
}

void NSScroller::mouseDown(const NSEvent& event)
{
    const CGPoint point = convertPointFromView(event.locationInWindow(), nullptr);
    m_hitPart = testPart(point);
    switch (m_hitPart) {
    case NSScrollerPart::Knob:
        m_dragging = true;
        // Remembers where in the knob it was gripped, so that it does not jump to the pointer. A
        // press at 90 on a knob whose top is at 75 gives 15.
        m_dragOffset = positionAlongSlot(point) - travel() * m_value;
        m_restTimer->stop();
        break;
    case NSScrollerPart::DecrementPage:
    case NSScrollerPart::IncrementPage: {
        // One page: the visible part of the document, as a share of what can scroll.
        const double page = m_proportion < 1 ? m_proportion / (1 - m_proportion) : 1;
        setDoubleValue(m_value + (m_hitPart == NSScrollerPart::IncrementPage ? page : -page));
        if (onChange)
            onChange(*this);
        break;
    }
    default: break;
    }
}

void NSScroller::mouseDragged(const NSEvent& event)
{
    if (!m_dragging)
        return;
    const CGFloat room = travel();
    // A knob that fills its slot has nowhere to go, and the division below needs a nonzero
    // distance.
    if (room <= 0)
        return;
    const CGPoint point = convertPointFromView(event.locationInWindow(), nullptr);
    // Continuing the grip of 15 with 150 of travel, a pointer at 105 gives (105 - 15) / 150 = 0.6.
    setDoubleValue((positionAlongSlot(point) - m_dragOffset) / room);
    if (onChange)
        onChange(*this);
}

void NSScroller::mouseUp(const NSEvent&)
{
    m_dragging = false;
    // With the pointer still over the scroller the knob stays, and mouseExited() starts the
    // countdown later.
    if (!m_hovered)
        scheduleFade();
}

void NSScroller::mouseEntered(const NSEvent&)
{
    m_hovered = true;
    if (m_style == NSScrollerStyle::Overlay) {
        m_restTimer->stop();
        m_fade->stop();
        setKnobAlpha(1);
    }
}

void NSScroller::mouseExited(const NSEvent&)
{
    m_hovered = false;
    // A drag may leave the scroller's bounds; the knob then stays visible until mouseUp()
    // schedules the fade.
    if (!m_dragging)
        scheduleFade();
    setNeedsDisplay(true);
}

void NSScroller::drawRect(CGRect dirtyRect)
{
    NSView::drawRect(dirtyRect);
    CGContextRef context = CGContextGetCurrent();
    if (!context)
        return;
    const bool overlay = m_style == NSScrollerStyle::Overlay;
    const bool vertical = isVertical();
    context->saveGState();
    if (!overlay) {
        context->setFillColorWithColor(CGColorCreateGenericGray(0.96, 1));
        context->fillRect(bounds());
        // A hairline between the content and the track.
        context->setFillColorWithColor(CGColorCreateGenericGray(0.85, 1));
        // The line lies on the side facing the content: the left edge of a vertical scroller, the
        // top edge of a horizontal one, as y runs up.
        context->fillRect(vertical ? CGRectMake(0, 0, 1, bounds().size.height)
                                   : CGRectMake(0, bounds().size.height - 1, bounds().size.width, 1));
    } else if (m_hovered && m_knobAlpha > 0) {
        // Under the pointer an overlay scroller shows its slot too, faintly.
        context->setFillColorWithColor(CGColorCreateGenericGray(0.97, 0.75 * m_knobAlpha));
        context->fillRect(bounds());
    }

    CGRect knob = rectForPart(NSScrollerPart::Knob);
    if (!CGRectIsEmpty(knob) && m_knobAlpha > 0) {
        const CGFloat full = vertical ? knob.size.width : knob.size.height;
        // The drawn knob is thinner than the rectangle used for hit testing, so presses beside it
        // still grab it. A legacy scroller 15 wide draws 15 - 2 * 3 = 9.
        CGFloat thickness = overlay ? (m_hovered || m_dragging ? OverlayHoveredKnobThickness : OverlayKnobThickness)
                                    : full - 2 * LegacyInset;
        thickness = std::clamp<CGFloat>(thickness, 1, full);
        // Overlay knobs keep to the outer edge (right or bottom), legacy ones sit in the middle.
        if (vertical) {
            // In an overlay scroller 14 wide, the knob at rest starts at 14 - 2 - 6 = 6 and the
            // hovered one at 14 - 2 - 10 = 2, so it grows inwards from a fixed outer edge.
            knob.origin.x =
                overlay ? CGRectGetMaxX(knob) - OverlayInset - thickness : knob.origin.x + (full - thickness) / 2;
            knob.size.width = thickness;
        } else {
            knob.origin.y = overlay ? knob.origin.y + OverlayInset : knob.origin.y + (full - thickness) / 2;
            knob.size.height = thickness;
        }
        // Half the thickness makes the knob's ends fully round.
        const CGFloat radius = thickness / 2;
        const CGFloat gray = overlay ? 0.2 : (m_dragging ? 0.45 : 0.62);
        const CGFloat alpha = overlay ? 0.55 * m_knobAlpha : 1;
        context->setFillColorWithColor(CGColorCreateGenericGray(gray, alpha));
        context->addPath(CGPathCreateWithRoundedRect(knob, radius, radius, nullptr));
        context->fillPath();
    }
    context->restoreGState();
}
