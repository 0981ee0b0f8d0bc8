/*
 * Shows a popover at a chosen side of a view, doing nothing for a null view. Top and bottom pick
 * their edge by isFlipped, since flipping reverses y; left and right need no such choice.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSPopover+Extension.h"

void showAtTopOfView(NSPopover& popover, NSView* view)
{
    if (view)
        popover.showRelativeToRect(view->bounds(), view, view->isFlipped() ? NSMinYEdge : NSMaxYEdge);
}

void showAtBottomOfView(NSPopover& popover, NSView* view)
{
    if (view)
        popover.showRelativeToRect(view->bounds(), view, view->isFlipped() ? NSMaxYEdge : NSMinYEdge);
}

void showAtLeftOfView(NSPopover& popover, NSView* view)
{
    if (view)
        popover.showRelativeToRect(view->bounds(), view, NSMinXEdge);
}

void showAtRightOfView(NSPopover& popover, NSView* view)
{
    if (view)
        popover.showRelativeToRect(view->bounds(), view, NSMaxXEdge);
}
