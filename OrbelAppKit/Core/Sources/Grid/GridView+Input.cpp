/*
 * Turns mouse, key, drag and slider events into changes of hover, focus, selection and zoom, or
 * into calls to the delegate and data source. Pointer events are first resolved to a cell index by
 * the exact hit test, which yields nothing in gaps and past the last cell. Pressing the button
 * moves only the focus; releasing it changes the selection and reports the click. Hover is kept as
 * one remembered index, which the move and exit handlers must keep in step with the cells' flags.
 * Keys the grid cannot use go on to NSView.
 */
#include "OrbelAppKit/Core/Sources/Grid/GridView.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSEvent+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSEventKeyCode.h"
#include "OrbelAppKit/Core/Sources/Grid/GridBackView.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Platform/AppKit/NSWindow.h"

// Mouse, hover and keys. Every selection change goes through setSelection, so the delegate's
// veto, the empty-selection rule and the notifications hold for input as for code.

std::optional<NSInteger> GridView::indexUnderEvent(const NSEvent& event) const
{
    // The null view means the point is converted from window coordinates. With a gap of 10 and
    // cells 100 wide, x = 10 still hits nothing, x = 11 hits column 0 and x = 110 is in the next
    // gap.
    return indexForCellInGridAtLocation(convertPointFromView(event.locationInWindow(), nullptr));
}

void GridView::updateTrackingAreas()
{
    // The old area goes first; otherwise both would report to the grid and its events would arrive
    // twice. A new one is needed because a tracking area keeps the rectangle it was made with.
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
    m_trackingArea = std::make_shared<NSTrackingArea>(
        bounds(), NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingActiveInKeyWindow, this);
    addTrackingArea(m_trackingArea);
}

void GridView::mouseMoved(const NSEvent& event)
{
    const std::optional<NSInteger> index = indexUnderEvent(event);
    if (m_lastHoveredIndex) {
        if (index == m_lastHoveredIndex)
            return;
        // The cell hovered before may have no view by now, for instance after scrolling, so the
        // lookup is checked for null.
        if (GridCellView* cell = visibleCellAtIndex(*m_lastHoveredIndex))
            cell->setHovered(false);
        if (!index) {
            m_lastHoveredIndex.reset();
            return;
        }
    }
    if (!index)
        return;
    if (GridCellView* cell = visibleCellAtIndex(*index))
        cell->setHovered(true);
    m_lastHoveredIndex = index;
}

void GridView::mouseEntered(const NSEvent& event)
{
    // Entering counts as a move, so a cell at the edge is marked without waiting for the pointer
    // to move again.
    mouseMoved(event);
}

void GridView::mouseExited(const NSEvent& event)
{
    mouseMoved(event);
    // Leaving the grid clears the hover wherever the exit event says the pointer is: an exit
    // through a cell's edge would otherwise leave that cell marked.
    if (m_lastHoveredIndex) {
        if (GridCellView* cell = visibleCellAtIndex(*m_lastHoveredIndex))
            cell->setHovered(false);
        m_lastHoveredIndex.reset();
    }
}

void GridView::mouseDown(const NSEvent& event)
{
    const std::optional<NSInteger> index = indexUnderEvent(event);
    NSWindow* gridWindow = window();
    if (!gridWindow)
        return;
    GridCellView* cell = index ? visibleCellAtIndex(*index) : nullptr;
    if (cell)
        gridWindow->makeFirstResponder(cell);
    else
        gridWindow->makeFirstResponder(this);
}

void GridView::mouseUp(const NSEvent& event)
{
    const std::optional<NSInteger> index = indexUnderEvent(event);
    GridCellView* cell = index ? visibleCellAtIndex(*index) : nullptr;
    // A release in a gap, or on a cell that declines the event, asks for an empty selection and
    // reports no click. Where an empty selection is not allowed, setSelection ignores the request.
    if (!cell || !cell->shouldSelectForMouseDownEvent(event)) {
        setSelection(NSIndexSet());
        return;
    }
    const NSIndexSet current = selection();
    NSIndexSet proposed;
    // Shift is tested before Command, so it wins when both are held. With nothing selected, or
    // multiple selection off, it has no effect and the next tests decide.
    if (allowsMultipleSelection() && shiftKeyPressed(event) && current.count() > 0)
        proposed = indexesByAddingIndexes(current, indexSetWithI1I2(*index, current.firstIndex()));
    else if (commandKeyPressed(event))
        proposed = indexesByTogglingIndex(current, *index);
    else
        proposed = NSIndexSet(*index);
    setSelection(proposed);
    // The click is reported even if the delegate refused the selection change. Only a count of
    // exactly 2 is a double click; a third quick click is reported as a single one.
    if (GridViewDelegate* gridDelegate = delegate())
        gridDelegate->gridViewDidClickCellAtIndex(*this, *index, event.clickCount() == 2);
}

// A right click moves the focus and tells the delegate, but leaves the selection as it is. The
// delegate is told even when the grid has no window.
void GridView::rightMouseDown(const NSEvent& event)
{
    const std::optional<NSInteger> index = indexUnderEvent(event);
    NSWindow* gridWindow = window();
    if (!index) {
        if (gridWindow)
            gridWindow->makeFirstResponder(this);
        if (GridViewDelegate* gridDelegate = delegate())
            gridDelegate->gridViewDidRightClickBackground(*this);
        return;
    }
    if (gridWindow)
        gridWindow->makeFirstResponder(visibleCellAtIndex(*index));
    if (GridViewDelegate* gridDelegate = delegate())
        gridDelegate->gridViewDidRightClickCellAtIndex(*this, *index);
}

// Moves from the lowest selected index and replaces the whole selection with the target. With 8
// cells in 3 columns and 4 and 7 selected, up starts at row 1, column 1 and selects 1 alone. Rows
// do not wrap: right from index 5 finds no target, nor does down, as index 8 does not exist.
void GridView::moveSelection(NSInteger rowDelta, NSInteger colDelta, const NSEvent& event)
{
    const NSIndexSet current = selection();
    // NSNotFound stands in for an empty selection; it lies past the cell count, so it gives no
    // position and the key is passed on.
    const std::optional<GridPosition> position =
        positionInGridForIndex(current.count() > 0 ? current.firstIndex() : NSNotFound);
    if (!position) {
        NSView::keyDown(event);
        return;
    }
    const std::optional<NSInteger> target =
        indexForCellInGridAtPosition(position->row + rowDelta, position->col + colDelta);
    if (!target) {
        NSView::keyDown(event);
        return;
    }
    setSelection(NSIndexSet(*target));
}

void GridView::keyDown(const NSEvent& event)
{
    switch (event.keyCode()) {
    case NSEventKeyCode::leftArrow: moveSelection(0, -1, event); return;
    case NSEventKeyCode::rightArrow: moveSelection(0, 1, event); return;
    case NSEventKeyCode::upArrow: moveSelection(-1, 0, event); return;
    case NSEventKeyCode::downArrow: moveSelection(1, 0, event); return;
    default: break;
    }
    // The key that types "a" on the user's layout, with Command (Control here), selects all.
    if (event.keyCode() == NSEventKeyCode::letterA) {
        if (commandKeyPressed(event))
            selectAllCells();
        else
            NSView::keyDown(event);
        return;
    }
    // With 5 cells and a selection of 3 and 7, only 3 is offered for deletion.
    if (event.keyCode() == NSEventKeyCode::delete_) {
        // Only indexes of cells that exist reach the data source.
        const NSIndexSet indexes = indexesByRemovingRange(
            selection(),
            NSMakeRange(std::max<NSInteger>(0, numberOfCells()), NSNotFound - std::max<NSInteger>(0, numberOfCells())));
        GridViewDataSource* source = datasource();
        if (indexes.count() == 0 || !source) {
            NSView::keyDown(event);
            return;
        }
        // The grid removes nothing itself; the data source does the work in this call. Any answer
        // but true hands the key to NSView.
        if (source->gridViewShouldDeleteCellsAtIndexes(*this, indexes) != true)
            NSView::keyDown(event);
        return;
    }
    NSView::keyDown(event);
}

// --- Drops: the grid registers the data source's types for itself and its back view, and
// hands every decision to the data source.

void GridView::registerForDraggedTypes(const std::vector<std::string>& types)
{
    NSView::registerForDraggedTypes(types);
    if (m_backView)
        m_backView->registerForDraggedTypes(types);
}

void GridView::unregisterDraggedTypes()
{
    NSView::unregisterDraggedTypes();
    if (m_backView)
        m_backView->unregisterDraggedTypes();
}

NSDragOperation GridView::draggingEntered(const NSDraggingInfo& info)
{
    GridViewDataSource* source = datasource();
    // No data source, or one that gives no answer, means no drop is accepted.
    return source ? source->gridViewCanDrop(*this, info).value_or(NSDragOperationNone) : NSDragOperationNone;
}

void GridView::draggingExited(const NSDraggingInfo* info)
{
    NSView::draggingExited(info);
}

bool GridView::prepareForDragOperation(const NSDraggingInfo&)
{
    // AppKit performs the drop only after a true here, so the real decision is left to
    // performDragOperation.
    return true;
}

bool GridView::performDragOperation(const NSDraggingInfo& info)
{
    GridViewDataSource* source = datasource();
    return source ? source->gridViewPerformDrop(*this, info).value_or(false) : false;
}

void GridView::zoomSliding(NSObject* slider)
{
    // Senders that are not controls, null included, leave the zoom unchanged.
    if (auto* control = dynamic_cast<NSControl*>(slider))
        updateZoomFactor(CGFloat(control->doubleValue()));
}
