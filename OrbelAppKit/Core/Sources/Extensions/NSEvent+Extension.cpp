/*
 * Builds synthetic mouse presses through the platform's event factory and hands on its optional as
 * it is, so a caller must check for nothing before using the event.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSEvent+Extension.h"

#include "Platform/AppKit/NSWindow.h"

std::optional<NSEvent> leftMouseDownAtLocation(CGPoint location, const NSWindow& window)
{
    return NSEvent::mouseEventWithType(NSEventType::LeftMouseDown, location, NSEventModifierFlagsNoModifier, 0,
                                       window.windowNumber(), 0);
}

std::optional<NSEvent> rightMouseDownAtLocation(CGPoint location, const NSWindow& window)
{
    return NSEvent::mouseEventWithType(NSEventType::RightMouseDown, location, NSEventModifierFlagsNoModifier, 0,
                                       window.windowNumber(), 0);
}
