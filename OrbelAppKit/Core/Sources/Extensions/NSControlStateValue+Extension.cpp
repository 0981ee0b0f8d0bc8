/*
 * Compares against the platform's constants in both directions, so on, off and mixed survive a
 * round trip, while any other state comes back as mixed.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSControlStateValue+Extension.h"

std::optional<bool> boolStateFromControlState(NSControlStateValue state)
{
    if (state == NSControlStateValueOn)
        return true;
    if (state == NSControlStateValueOff)
        return false;
    return std::nullopt;
}

NSControlStateValue controlStateFromBoolState(std::optional<bool> state)
{
    if (!state)
        return NSControlStateValueMixed;
    return *state ? NSControlStateValueOn : NSControlStateValueOff;
}
