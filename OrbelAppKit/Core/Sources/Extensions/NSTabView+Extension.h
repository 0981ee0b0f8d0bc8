#pragma once

#include "Platform/AppKit/NSTabView.h"

#include <optional>

// The index of the selected item; none when nothing is selected.
std::optional<NSInteger> indexOfSelectedItem(const NSTabView& tabView);
// The view becomes the view of the item at the index, in the place of the item's current view
// (its frame and autoresizing mask); an index without item changes nothing.
void replaceViewOfItemAtIndex(NSTabView& tabView, NSInteger index, NSView* view);
