#pragma once

#include "OrbelAppKit/Core/Sources/Extensions/NSEventModifierFlags+Extension.h"
#include "Platform/AppKit/NSEvent.h"

#include <optional>

class NSWindow;

// The modifier queries of NSEventModifierFlags on an event's flags.
inline bool noKeyPressed(const NSEvent& event)
{
    return noKeyPressed(event.modifierFlags());
}
inline bool shiftKeyPressed(const NSEvent& event)
{
    return shiftKeyPressed(event.modifierFlags());
}
inline bool commandKeyPressed(const NSEvent& event)
{
    return commandKeyPressed(event.modifierFlags());
}
inline bool alphaKeyPressed(const NSEvent& event)
{
    return alphaKeyPressed(event.modifierFlags());
}
inline bool controlKeyPressed(const NSEvent& event)
{
    return controlKeyPressed(event.modifierFlags());
}
inline bool alternateKeyPressed(const NSEvent& event)
{
    return alternateKeyPressed(event.modifierFlags());
}
inline bool onlyShiftKeyPressed(const NSEvent& event)
{
    return onlyShiftKeyPressed(event.modifierFlags());
}
inline bool onlyCommandKeyPressed(const NSEvent& event)
{
    return onlyCommandKeyPressed(event.modifierFlags());
}
inline bool onlyAlphaKeyPressed(const NSEvent& event)
{
    return onlyAlphaKeyPressed(event.modifierFlags());
}
inline bool onlyControlKeyPressed(const NSEvent& event)
{
    return onlyControlKeyPressed(event.modifierFlags());
}
inline bool onlyAlternateKeyPressed(const NSEvent& event)
{
    return onlyAlternateKeyPressed(event.modifierFlags());
}

// Synthetic presses at a point of a window's coordinates (unchanged), with the window's number,
// no modifiers, time 0 and a click count of 0; used to open a context menu at a chosen place.
std::optional<NSEvent> leftMouseDownAtLocation(CGPoint location, const NSWindow& window);
std::optional<NSEvent> rightMouseDownAtLocation(CGPoint location, const NSWindow& window);
