#pragma once

#include "Platform/AppKit/NSButton.h"

#include <optional>

// The state as a flag: true on, false off, nothing mixed; writing nothing makes it mixed (on
// for a button that does not allow the mixed state, as setState has it).
std::optional<bool> boolState(const NSButton& button);
void setBoolState(NSButton& button, std::optional<bool> state);

NSImageScaling imageScaling(const NSButton& button);
void setImageScaling(NSButton& button, NSImageScaling scaling);

// Each sets the state first, then the enabled flag.
void enableWithState(NSButton& button, NSControlStateValue state);
void disableWithState(NSButton& button, NSControlStateValue state);
void enableWithBoolState(NSButton& button, bool state);
void disableWithBoolState(NSButton& button, bool state);
