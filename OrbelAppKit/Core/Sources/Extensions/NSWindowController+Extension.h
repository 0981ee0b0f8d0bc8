#pragma once

#include "Platform/AppKit/NSWindowController.h"

// Runs windowWillLoad, loadWindow and windowDidLoad, in this order, when the window is not
// loaded yet; otherwise nothing.
void forceLoadIfNeeded(NSWindowController& controller);
