#pragma once

#include "Platform/AppKit/NSViewController.h"

// Runs loadView and then viewDidLoad when the view is not loaded yet; otherwise nothing.
void forceLoadIfNeeded(NSViewController& controller);
