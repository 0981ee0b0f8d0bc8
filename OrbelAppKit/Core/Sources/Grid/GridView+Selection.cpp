#include "OrbelAppKit/Core/Sources/Grid/GridView.h"

#include "OrbelAppKit/Core/Sources/Grid/GridBackView.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "Platform/AppKit/NSClipView.h"
#include "Platform/Foundation/NSNotificationCenter.h"

// Every change of the selection goes through setSelection: the empty-selection rule, the
// delegate's veto, the two notifications, the cells' flags and the delegate's report.

void GridView::setSelection(const NSIndexSet& proposed)
{
    if (proposed.count() == 0) {
        if (selection().count() == 0 || !allowsEmptySelection())
            return;
    }
    if (GridViewDelegate* gridDelegate = delegate()) {
        if (gridDelegate->gridViewSelectionCanChange(*this, proposed) == false)
            return;
    }
    const auto center = NSNotificationCenter::defaultCenter();
    center->postNotificationName(GridViewSelectionWillChangeNotification, this);
    storeSelection(proposed);
    if (GridViewDelegate* gridDelegate = delegate())
        gridDelegate->gridViewSelectionDidChange(*this, proposed);
    center->postNotificationName(GridViewSelectionDidChangeNotification, this);
}

void GridView::storeSelection(const NSIndexSet& selection)
{
    m_privateSelection = selection;
    if (m_backView)
        m_backView->clipViewBoundsDidChange();
    for (const auto& [index, cell] : m_visibleCells) {
        const bool selected = selection.containsIndex(index);
        if (cell->selected() != selected)
            cell->setSelected(selected);
    }
}

void GridView::dropSelectionPastCells()
{
    const NSIndexSet current = selection();
    if (current.count() == 0 || current.lastIndex() < numberOfCells())
        return;
    const NSIndexSet kept = indexesByRemovingRange(current, NSMakeRange(numberOfCells(), NSNotFound - numberOfCells()));
    setSelection(kept);
    // Refused (a veto, or an empty set the rules forbid): the stale indexes go all the same.
    if (selection().count() > 0 && selection().lastIndex() >= numberOfCells())
        storeSelection(kept);
}

void GridView::setAllowsMultipleSelection(bool value)
{
    m_allowsMultipleSelection = value;
    const NSIndexSet current = selection();
    if (!value && current.count() >= 2)
        setSelection(NSIndexSet(current.firstIndex()));
}

void GridView::selectCellAtIndexes(const NSIndexSet& indexes)
{
    setSelection(indexesByAddingIndexes(selection(), indexes));
}

void GridView::deselectCellAtIndexes(const NSIndexSet& indexes)
{
    setSelection(indexesByRemovingIndexes(selection(), indexes));
}

void GridView::selectAllCells()
{
    selectCellAtIndexes(indexSetWithLocation(0, std::max<NSInteger>(0, numberOfCells())));
}

void GridView::deselectAllCells()
{
    // Every index, also those past the cells, so that none outlives a deselection.
    deselectCellAtIndexes(selection());
}

std::optional<CGRect> GridView::selectionRect() const
{
    std::optional<CGRect> rect;
    // The runs of the selection bound the rows it covers: the first and last index of each run
    // and, for a run longer than a row, its full rows.
    const NSInteger cols = numberOfCols();
    selection().enumerateRangesUsingBlock([&](NSRange range, bool*) {
        const NSInteger firstIndex = NSInteger(range.location);
        const NSInteger lastIndex = std::min<NSInteger>(firstIndex + NSInteger(range.length), numberOfCells()) - 1;
        if (lastIndex < firstIndex)
            return;
        auto add = [&](const std::optional<CGRect>& frame) {
            if (frame)
                rect = rect ? CGRectUnion(*rect, *frame) : *frame;
        };
        add(frameForCellInGridAtIndex(firstIndex));
        add(frameForCellInGridAtIndex(lastIndex));
        if (lastIndex - firstIndex + 1 > 1 && firstIndex / cols != lastIndex / cols) {
            // Spans more than one row: the whole width of the grid's columns is covered.
            add(frameForCellAtPosition(firstIndex / cols, 0));
            add(frameForCellAtPosition(firstIndex / cols, cols - 1));
        }
    });
    return rect;
}

void GridView::scrollRectIntoView(CGRect rect)
{
    NSClipView* clip = clipView();
    if (!clip)
        return;
    const CGRect visible = clippedRect();
    CGPoint origin = clip->bounds().origin;
    const CGPoint offset = CGPointMake(origin.x - visible.origin.x, origin.y - visible.origin.y);
    CGFloat x = visible.origin.x;
    CGFloat y = visible.origin.y;
    if (CGRectGetMaxX(rect) > CGRectGetMaxX(visible))
        x = CGRectGetMaxX(rect) - visible.size.width;
    if (CGRectGetMinX(rect) < x)
        x = CGRectGetMinX(rect);
    if (CGRectGetMaxY(rect) > CGRectGetMaxY(visible))
        y = CGRectGetMaxY(rect) - visible.size.height;
    if (CGRectGetMinY(rect) < y)
        y = CGRectGetMinY(rect);
    clip->scrollToPoint(CGPointMake(x + offset.x, y + offset.y));
}

void GridView::scrollToSelection()
{
    if (const auto rect = selectionRect())
        scrollRectIntoView(*rect);
}

void GridView::scrollToFirstCell()
{
    if (const auto frame = frameForCellInGridAtIndex(0))
        scrollRectIntoView(*frame);
}

void GridView::scrollToLastCell()
{
    if (const auto frame = frameForCellInGridAtIndex(numberOfCells() - 1))
        scrollRectIntoView(*frame);
}
