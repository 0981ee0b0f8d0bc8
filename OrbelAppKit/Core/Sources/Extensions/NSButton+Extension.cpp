/*
 * Adds flag-valued state, image scaling and combined state-and-enabled setters to buttons. The
 * flag variants convert to a control state and then go through the same paths as the others.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSButton+Extension.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSControlStateValue+Extension.h"

std::optional<bool> boolState(const NSButton& button)
{
    return boolStateFromControlState(button.state());
}

void setBoolState(NSButton& button, std::optional<bool> state)
{
    button.setState(controlStateFromBoolState(state));
}

NSImageScaling imageScaling(const NSButton& button)
{
    // Scaling belongs to the button's cell, so the button must have one, here and in the setter.
    return button.cell()->imageScaling();
}

void setImageScaling(NSButton& button, NSImageScaling scaling)
{
    button.cell()->setImageScaling(scaling);
}

void enableWithState(NSButton& button, NSControlStateValue state)
{
    button.setState(state);
    button.setEnabled(true);
}

void disableWithState(NSButton& button, NSControlStateValue state)
{
    button.setState(state);
    button.setEnabled(false);
}

void enableWithBoolState(NSButton& button, bool state)
{
    // A plain bool is never empty, so unlike setBoolState this cannot ask for the mixed state.
    enableWithState(button, controlStateFromBoolState(state));
}

void disableWithBoolState(NSButton& button, bool state)
{
    disableWithState(button, controlStateFromBoolState(state));
}
