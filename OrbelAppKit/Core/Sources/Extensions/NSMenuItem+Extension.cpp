/*
 * Passes an item's state through the shared conversion, so menu items keep no mapping of their
 * own.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSMenuItem+Extension.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSControlStateValue+Extension.h"

std::optional<bool> boolState(const NSMenuItem& item)
{
    return boolStateFromControlState(item.state());
}

void setBoolState(NSMenuItem& item, std::optional<bool> state)
{
    item.setState(controlStateFromBoolState(state));
}
