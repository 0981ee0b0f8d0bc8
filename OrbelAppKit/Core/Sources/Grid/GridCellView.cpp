#include "OrbelAppKit/Core/Sources/Grid/GridCellView.h"

#include "OrbelAppKit/Core/Sources/Grid/GridView.h"
#include "Platform/AppKit/NSScrollView.h"

GridCellView::GridCellView(QWidget* parent) : NSView(parent) {}

GridCellView::GridCellView(CGRect frame) : NSView(frame) {}

GridView* GridCellView::gridView() const
{
    for (NSView* view = superview(); view; view = view->superview()) {
        if (auto* grid = dynamic_cast<GridView*>(view))
            return grid;
        // A cell inside a scroll view of its own belongs to that view, not to an outer grid.
        if (dynamic_cast<NSScrollView*>(view))
            return nullptr;
    }
    return nullptr;
}

void GridCellView::prepareForReuse()
{
    setSelected(false);
    setHovered(false);
    setIndex(freeCellIndex);
}
