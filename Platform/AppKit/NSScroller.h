#pragma once

#include "Platform/AppKit/NSView.h"

#include <functional>
#include <memory>

class QTimer;
class QVariantAnimation;

// How scrollers look: legacy scrollers sit beside the content in a track of their own; overlay
// scrollers float over the edge of the content, show while it scrolls or while the pointer is
// on them, and fade away at rest.
enum class NSScrollerStyle : NSInteger { Legacy = 0, Overlay = 1 };

enum class NSScrollerPart : NSUInteger { NoPart = 0, DecrementPage = 1, Knob = 2, IncrementPage = 3, KnobSlot = 6 };

// A scroller: a knob in a slot, whose position (doubleValue, 0 at the top or left, 1 at the
// bottom or right) and length (knobProportion, the visible part of the document) its scroll
// view sets. Vertical when taller than wide. The user drags the knob or clicks the slot beside
// it to move a page; onChange tells the scroll view.
class NSScroller : public NSView {
public:
    explicit NSScroller(QWidget* parent = nullptr);
    explicit NSScroller(CGRect frame);
    ~NSScroller() override;

    std::string className() const override { return "NSScroller"; }

    // The platform's class-level answer for this class: whether scroll views may show it in the
    // overlay style. NSScroller itself may.
    static bool isCompatibleWithOverlayScrollers() { return true; }
    // The answer of the scroller's own class, which scroll views ask. A subclass is taken to
    // draw its own way and to need the legacy track unless it answers true itself, as the
    // platform does with subclasses that do not override the class-level answer.
    virtual bool scrollerClassIsCompatibleWithOverlayScrollers() const;

    // The thickness a scroller takes in a style, in points.
    static CGFloat scrollerWidthForStyle(NSScrollerStyle style);

    NSScrollerStyle scrollerStyle() const { return m_style; }
    void setScrollerStyle(NSScrollerStyle style);

    double doubleValue() const { return m_value; }
    // Clamped to 0...1.
    void setDoubleValue(double value);
    CGFloat knobProportion() const { return m_proportion; }
    // Clamped to 0...1; at 1 nothing can scroll and no knob shows.
    void setKnobProportion(CGFloat proportion);
    bool isVertical() const { return frame().size.height >= frame().size.width; }

    // In the bounds: the whole slot, the knob, or the slot on either side of the knob.
    CGRect rectForPart(NSScrollerPart part) const;
    NSScrollerPart testPart(CGPoint pointInBounds) const;
    // The part the user pressed last.
    NSScrollerPart hitPart() const { return m_hitPart; }

    // Overlay style: shows the scroller at full strength and fades it out after a moment at
    // rest (never while the pointer is on it or it is dragged). Legacy scrollers always show.
    void flashScrollers();
    // How strongly the knob shows: 1 for a legacy scroller, 0 for an overlay one at rest.
    CGFloat knobAlpha() const { return m_knobAlpha; }
    // How long an overlay scroller stays after a flash before it fades, and how long the fade takes.
    static constexpr int overlayRestMilliseconds = 900;
    static constexpr int overlayFadeMilliseconds = 250;

    // Told after the user moved the knob (drag or click in the slot).
    std::function<void(NSScroller&)> onChange;

    void drawRect(CGRect dirtyRect) override;
    void mouseDown(const NSEvent& event) override;
    void mouseDragged(const NSEvent& event) override;
    void mouseUp(const NSEvent& event) override;
    void mouseEntered(const NSEvent& event) override;
    void mouseExited(const NSEvent& event) override;

private:
    void setUp();
    void setKnobAlpha(CGFloat alpha);
    void scheduleFade();
    // The knob's length and the room it travels along the slot, in points.
    CGFloat knobLength() const;
    CGFloat travel() const;
    // A point's distance along the slot from its top (vertical) or left end.
    CGFloat positionAlongSlot(CGPoint pointInBounds) const;

    NSScrollerStyle m_style = NSScrollerStyle::Legacy;
    double m_value = 0;
    CGFloat m_proportion = 1;
    NSScrollerPart m_hitPart = NSScrollerPart::NoPart;
    CGFloat m_dragOffset = 0; // where in the knob it was grabbed
    bool m_dragging = false;
    bool m_hovered = false;
    CGFloat m_knobAlpha = 1;
    QTimer* m_restTimer = nullptr;
    QVariantAnimation* m_fade = nullptr;
    std::shared_ptr<NSTrackingArea> m_trackingArea;
};
