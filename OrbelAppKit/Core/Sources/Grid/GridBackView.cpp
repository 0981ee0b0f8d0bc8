/*
 * Paints a grid's background behind its scroll view and passes clicks and drops on to the grid.
 * The grid is held through a QPointer, which turns null when the grid is destroyed, so each
 * handler asks for it anew. Without a grid, painting and clicks do nothing, while drops fall back
 * to NSView's own handling.
 */
#include "OrbelAppKit/Core/Sources/Grid/GridBackView.h"

#include "OrbelAppKit/Core/Sources/Grid/GridView.h"
#include "Platform/AppKit/NSScrollView.h"

GridBackView::GridBackView(GridView* gridView) : NSView(gridView ? gridView->bounds() : CGRectZero)
{
    m_gridView = gridView;
}

GridBackView::GridBackView(CGRect frame) : NSView(frame) {}

GridBackView::GridBackView(QWidget* parent) : NSView(parent) {}

GridView* GridBackView::gridView() const
{
    return m_gridView.data();
}

void GridBackView::setGridView(GridView* gridView)
{
    m_gridView = gridView;
}

void GridBackView::clipViewBoundsDidChange()
{
    // The painted part depends on the scroll offset, so a change of the clip view's bounds makes
    // the whole view stale.
    setNeedsDisplay(true);
}

void GridBackView::scrollViewFrameDidChange()
{
    GridView* grid = gridView();
    if (!grid)
        return;
    // A grid outside a scroll view leaves the frame as it was.
    if (NSScrollView* scrollView = grid->scrollView())
        setFrame(scrollView->bounds());
}

void GridBackView::drawRect(CGRect)
{
    GridView* grid = gridView();
    // A grid that has left its scroll view has no visible part to paint.
    NSClipView* clip = grid ? grid->clipView() : nullptr;
    const CGContextRef context = CGContextGetCurrent();
    if (!clip || !context)
        return;
    const CGRect visible = clip->bounds();
    // Paired with restoreGState, so that the shift below does not outlast this drawing.
    context->saveGState();
    // The clip view sits at the back view's origin less the scrollers: grid coordinates of the
    // visible part map onto the same place here.
    const CGPoint clipOrigin = convertPointFromView(CGPointMake(visible.origin.x, visible.origin.y), clip);
    context->translateCTM(clipOrigin.x - visible.origin.x, clipOrigin.y - visible.origin.y);
    grid->drawBackgroundInContext(*context, visible);
    context->restoreGState();
}

void GridBackView::mouseDown(const NSEvent& event)
{
    if (GridView* grid = gridView())
        grid->mouseDown(event);
}

void GridBackView::mouseUp(const NSEvent& event)
{
    if (GridView* grid = gridView())
        grid->mouseUp(event);
}

void GridBackView::rightMouseDown(const NSEvent& event)
{
    if (GridView* grid = gridView())
        grid->rightMouseDown(event);
}

bool GridBackView::prepareForDragOperation(const NSDraggingInfo& info)
{
    GridView* grid = gridView();
    return grid ? grid->prepareForDragOperation(info) : NSView::prepareForDragOperation(info);
}

NSDragOperation GridBackView::draggingEntered(const NSDraggingInfo& info)
{
    GridView* grid = gridView();
    return grid ? grid->draggingEntered(info) : NSView::draggingEntered(info);
}

bool GridBackView::performDragOperation(const NSDraggingInfo& info)
{
    GridView* grid = gridView();
    return grid ? grid->performDragOperation(info) : NSView::performDragOperation(info);
}

void GridBackView::draggingExited(const NSDraggingInfo* info)
{
    if (GridView* grid = gridView())
        grid->draggingExited(info);
    else
        NSView::draggingExited(info);
}
