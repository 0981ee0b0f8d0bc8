#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <optional>

class NSResponder;

using NSTrackingAreaOptions = NSUInteger;
inline constexpr NSTrackingAreaOptions NSTrackingMouseEnteredAndExited = 0x01;
inline constexpr NSTrackingAreaOptions NSTrackingMouseMoved = 0x02;
inline constexpr NSTrackingAreaOptions NSTrackingCursorUpdate = 0x04;
inline constexpr NSTrackingAreaOptions NSTrackingActiveWhenFirstResponder = 0x10;
inline constexpr NSTrackingAreaOptions NSTrackingActiveInKeyWindow = 0x20;
inline constexpr NSTrackingAreaOptions NSTrackingActiveInActiveApp = 0x40;
inline constexpr NSTrackingAreaOptions NSTrackingActiveAlways = 0x80;
inline constexpr NSTrackingAreaOptions NSTrackingAssumeInside = 0x100;
inline constexpr NSTrackingAreaOptions NSTrackingInVisibleRect = 0x200;
inline constexpr NSTrackingAreaOptions NSTrackingEnabledDuringMouseDrag = 0x400;

// A region of a view whose owner is told when the pointer enters it, leaves it or moves in it
// (mouseEntered, mouseExited, mouseMoved), as the options ask. The rectangle is in the view's
// coordinates; with NSTrackingInVisibleRect it follows the view's visible rectangle instead.
// The owner is held weakly. A view keeps the areas added to it (NSView::addTrackingArea).
// Every area is active whatever its activity option says (key window, active application):
// the desktop sends pointer moves to the window under the pointer only.
class NSTrackingArea : public NSObject {
public:
    NSTrackingArea(CGRect rect, NSTrackingAreaOptions options, NSResponder* owner,
                   std::optional<NSDictionary> userInfo = std::nullopt);

    std::string className() const override { return "NSTrackingArea"; }

    CGRect rect() const { return m_rect; }
    NSTrackingAreaOptions options() const { return m_options; }
    NSResponder* owner() const;
    const std::optional<NSDictionary>& userInfo() const { return m_userInfo; }

private:
    CGRect m_rect;
    NSTrackingAreaOptions m_options;
    NSWeak<NSObject> m_owner;
    NSResponder* m_ownerPointer;
    std::optional<NSDictionary> m_userInfo;
};
