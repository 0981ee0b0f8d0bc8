/*
 * Reads a tab view's selection as an optional index and swaps the view of one item.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSTabView+Extension.h"

std::optional<NSInteger> indexOfSelectedItem(const NSTabView& tabView)
{
    const NSTabViewItem* selected = tabView.selectedTabViewItem();
    if (!selected)
        return std::nullopt;
    const NSInteger index = tabView.indexOfTabViewItem(selected);
    // NSNotFound becomes an empty optional, so callers have a single case to test.
    return index == NSNotFound ? std::nullopt : std::optional<NSInteger>(index);
}

void replaceViewOfItemAtIndex(NSTabView& tabView, NSInteger index, NSView* view)
{
    NSTabViewItem* item = tabView.tabViewItemAtIndex(index);
    if (!item)
        return;
    // The geometry is copied before setView, while the item still answers its old view.
    if (const NSView* old = item->view(); old && view && old != view) {
        view->setFrame(old->frame());
        view->setAutoresizingMask(old->autoresizingMask());
    }
    item->setView(view);
}
