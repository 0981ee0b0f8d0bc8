#pragma once

#include "Platform/AppKit/NSPopover.h"

// Shows the popover against the whole of the view, at its visual top, bottom, left or right
// whatever the way the view's y axis runs.
void showAtTopOfView(NSPopover& popover, NSView* view);
void showAtBottomOfView(NSPopover& popover, NSView* view);
void showAtLeftOfView(NSPopover& popover, NSView* view);
void showAtRightOfView(NSPopover& popover, NSView* view);
