#pragma once

#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSPopover.h"

#include <string>

// Appends the platform's separator item.
void addSeparatorItem(NSMenu& menu);

// Appends an item with the title and action and no key equivalent; answers it.
NSMenuItem* addItemWithTitle(NSMenu& menu, const std::string& title, const std::string& action);

// The sharing picker's placement, given to our share menu: the menu pops up outside the
// rectangle of the view's coordinates, against the edge of those coordinates (the maximum-y edge
// is the visual bottom of a flipped view), its top aligned with the rectangle's visual top for
// the x edges. The answer is the menu's top-left corner in the view's coordinates.
CGPoint menuLocationBesideRect(CGRect rect, CGSize menuSize, bool flipped, NSRectEdge edge);
void showRelativeToRect(NSMenu& menu, CGRect rect, NSView* view, NSRectEdge edge);
// Against the whole of the view's bounds, at the maximum-y, minimum-y, minimum-x or maximum-x
// edge, whatever the way the view's y axis runs.
void showAtTopOfView(NSMenu& menu, NSView* view);
void showAtBottomOfView(NSMenu& menu, NSView* view);
void showAtLeftOfView(NSMenu& menu, NSView* view);
void showAtRightOfView(NSMenu& menu, NSView* view);
