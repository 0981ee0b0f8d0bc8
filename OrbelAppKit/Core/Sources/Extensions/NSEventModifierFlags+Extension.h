#pragma once

#include "Platform/AppKit/NSEvent.h"

// Which modifier keys a set of flags holds. The single-key queries test one bit; the "only"
// queries and noKeyPressed compare the whole raw value, device-dependent low bits included.
// "alpha" is caps lock.
inline constexpr NSEventModifierFlags NSEventModifierFlagsNoModifier{};

inline constexpr bool noKeyPressed(NSEventModifierFlags flags)
{
    return flags.rawValue == 0;
}
inline constexpr bool shiftKeyPressed(NSEventModifierFlags flags)
{
    return flags.contains(NSEventModifierFlagShift);
}
inline constexpr bool commandKeyPressed(NSEventModifierFlags flags)
{
    return flags.contains(NSEventModifierFlagCommand);
}
inline constexpr bool alphaKeyPressed(NSEventModifierFlags flags)
{
    return flags.contains(NSEventModifierFlagCapsLock);
}
inline constexpr bool controlKeyPressed(NSEventModifierFlags flags)
{
    return flags.contains(NSEventModifierFlagControl);
}
inline constexpr bool alternateKeyPressed(NSEventModifierFlags flags)
{
    return flags.contains(NSEventModifierFlagOption);
}

inline constexpr bool onlyShiftKeyPressed(NSEventModifierFlags flags)
{
    return flags == NSEventModifierFlagShift;
}
inline constexpr bool onlyCommandKeyPressed(NSEventModifierFlags flags)
{
    return flags == NSEventModifierFlagCommand;
}
inline constexpr bool onlyAlphaKeyPressed(NSEventModifierFlags flags)
{
    return flags == NSEventModifierFlagCapsLock;
}
inline constexpr bool onlyControlKeyPressed(NSEventModifierFlags flags)
{
    return flags == NSEventModifierFlagControl;
}
inline constexpr bool onlyAlternateKeyPressed(NSEventModifierFlags flags)
{
    return flags == NSEventModifierFlagOption;
}
