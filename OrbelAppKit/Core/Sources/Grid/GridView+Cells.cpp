#include "OrbelAppKit/Core/Sources/Grid/GridView.h"

#include "Platform/AppKit/NSAnimationContext.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

// Only the visible part of the grid holds cell views: the walk visits the visible columns of
// the visible rows and nothing else, the data source is asked only for places without a cell,
// and cells that leave the view wait in pools for the data source to take them again.

void GridView::enumeratePositionForRect(CGRect rect, const std::function<void(NSInteger, NSInteger)>& block) const
{
    const NSInteger r0 = extendedRowForLocationY(CGRectGetMinY(rect));
    const NSInteger r1 = extendedRowForLocationY(CGRectGetMaxY(rect));
    const NSInteger c0 = extendedColForLocationX(CGRectGetMinX(rect));
    const NSInteger c1 = extendedColForLocationX(CGRectGetMaxX(rect));
    for (NSInteger row = r0; row <= r1; ++row)
        for (NSInteger col = c0; col <= c1; ++col)
            block(row, col);
}

NSInteger GridView::numberOfVisibleRows() const
{
    const CGFloat pitch = zoomedCellSize().height + spacingSize().height;
    if (!(pitch > 0))
        return 0;
    return NSInteger(std::ceil(clippedRect().size.height / pitch));
}

std::optional<GridView::VisibleSpan> GridView::visibleSpan() const
{
    const CGRect visible = CGRectIntersection(clippedRect(), bounds());
    if (CGRectIsNull(visible))
        return std::nullopt;
    const NSInteger cols = numberOfCols();
    const NSInteger rows = numberOfRows();
    if (rows <= 0 || numberOfCells() <= 0)
        return std::nullopt;
    const GridPosition first = extendedPositionForLocation({CGRectGetMinX(visible), CGRectGetMinY(visible)});
    const GridPosition last = extendedPositionForLocation({CGRectGetMaxX(visible), CGRectGetMaxY(visible)});
    // Clamped to the places that exist: an area right of the last column, or below the last
    // row, walks nothing instead of every cell up to the end.
    VisibleSpan span{std::max<NSInteger>(0, first.row), std::min(rows - 1, last.row), std::max<NSInteger>(0, first.col),
                     std::min(cols - 1, last.col)};
    if (span.firstRow > span.lastRow || span.firstCol > span.lastCol)
        return std::nullopt;
    return span;
}

void GridView::enumerateIndexOfVisibleCellsUsingBlock(const std::function<void(NSInteger)>& block) const
{
    const auto span = visibleSpan();
    if (!span)
        return;
    const NSInteger cols = numberOfCols();
    const NSInteger cells = numberOfCells();
    for (NSInteger row = span->firstRow; row <= span->lastRow; ++row) {
        for (NSInteger col = span->firstCol; col <= span->lastCol; ++col) {
            const NSInteger index = row * cols + col;
            if (index >= cells)
                return;
            block(index);
        }
    }
}

GridCellView* GridView::dequeueReusableCellWithID(const std::optional<std::string>& identifier)
{
    const std::string key = identifier.value_or(defaultCellIdentifier);
    const auto found = m_reuseableCells.find(key);
    if (found == m_reuseableCells.end() || found->second.empty())
        return nullptr;
    GridCellView* cell = found->second.back();
    found->second.pop_back();
    cell->setReuseIdentifier(key);
    // Placed again, it belongs to its superview; dropped by a reload, it goes with it.
    cell->setKeptWhenRemoved(false);
    return cell;
}

GridCellView* GridView::visibleCellAtIndex(NSInteger index) const
{
    const auto found = m_visibleCells.find(index);
    return found == m_visibleCells.end() ? nullptr : found->second;
}

NSInteger GridView::numberOfPooledCells() const
{
    NSInteger count = 0;
    for (const auto& [identifier, pool] : m_reuseableCells)
        count += NSInteger(pool.size());
    return count;
}

void GridView::enqueueReusableCell(GridCellView* cell)
{
    cell->prepareForReuse();
    const std::string key = cell->reuseIdentifier().value_or(defaultCellIdentifier);
    m_reuseableCells[key].push_back(cell);
}

void GridView::updateReuseableCells()
{
    const CGRect visible = clippedRect();
    const auto span = visibleSpan();
    const NSInteger cols = numberOfCols();
    // A place the walk fills (its gap counts with it) keeps its cell, so that a cell whose
    // edge touches the visible area is not retired and asked for again in the same pass.
    auto walked = [&](NSInteger index) {
        if (!span || index < 0 || index >= numberOfCells())
            return false;
        const NSInteger row = index / cols;
        const NSInteger col = index % cols;
        return row >= span->firstRow && row <= span->lastRow && col >= span->firstCol && col <= span->lastCol;
    };
    const auto shown = m_visibleCells;
    for (const auto& [index, cell] : shown) {
        // Selected cells retire like the others: the selection lives in the index set, and a
        // cell placed again takes its look from it. Keeping them would make a widget of every
        // cell after "select all".
        if (CGRectIntersectsRect(cell->frame(), visible) || !cell->isReuseable() || walked(index))
            continue;
        m_visibleCells.erase(index);
        // Kept: the grid owns the pooled cell until the data source takes it again. Parked: its
        // widget stays shown out of sight, so that placing it again is a move and not a show.
        cell->setKeptWhenRemoved(true);
        cell->setParkedWhenRemoved(true);
        cell->removeFromSuperview();
        enqueueReusableCell(cell);
    }
}

void GridView::updateVisibleCells()
{
    const NSIndexSet selected = selection();
    GridViewDataSource* source = datasource();
    std::vector<GridCellView*> made;
    enumerateIndexOfVisibleCellsUsingBlock([&](NSInteger index) {
        if (m_visibleCells.count(index))
            return;
        GridCellView* cell = source ? source->gridViewCellAtIndex(*this, index) : new GridCellView(CGRectZero);
        // No cell, or one that is already shown elsewhere: the place stays empty.
        if (!cell)
            return;
        if (const auto other = m_visibleCells.find(cell->index());
            other != m_visibleCells.end() && other->second == cell)
            return;
        cell->setIndex(index);
        cell->setSelected(selected.containsIndex(index));
        m_visibleCells[index] = cell;
        // Framed before it is added, so that its widget goes to its place in one move.
        if (m_isInitialCall) {
            // A pass without animation shows the cell whole within this turn: a transparent
            // start would only make and drop an opacity effect per cell.
            if (m_passAnimated)
                cell->setAlphaValue(0);
            if (const auto frame = frameForCellInGridAtIndex(index))
                cell->setFrame(*frame);
        }
        // A cell whose widget is new to any window is placed with the others made in this pass.
        if (!cell->parentWidget())
            made.push_back(cell);
        else
            addSubview(cell);
    });
    placeNewCells(made);
}

// Every widget shown on its own into a shown window makes Qt ask the X server where the pointer
// is, to send enter and leave events: a round trip per cell, three hundred after a reload, each
// waiting for the server. So the cells' widgets live in a layer of their own, a transparent
// widget that covers the grid's widget exactly (a cell's frame means the same in it) and lets
// the events it does not take go on to the grid; the widgets of cells made in bulk join it while
// it is hidden for a moment, and show with it in a single show and a single round trip. One
// layer for every cell: cells in layers stacked over each other could not all be clicked.
namespace {

constexpr std::size_t cellsWorthOneShow = 16;

} // namespace

QWidget* GridView::cellLayer()
{
    if (!m_cellLayer) {
        m_cellLayer = new QWidget(this);
        m_cellLayer->setGeometry(rect());
        // Below the grid's other subviews, which stay where they can be seen and clicked.
        m_cellLayer->lower();
        m_cellLayer->show();
    }
    return m_cellLayer;
}

void GridView::placeNewCells(const std::vector<GridCellView*>& cells)
{
    if (cells.empty())
        return;
    QWidget* layer = cellLayer();
    // Hiding the layer would take the keys from a widget inside it.
    const QWidget* focus = QApplication::focusWidget();
    const bool inOneShow =
        cells.size() >= cellsWorthOneShow && layer->isVisible() && !(focus && layer->isAncestorOf(focus));
    if (inOneShow)
        layer->hide();
    for (GridCellView* cell : cells)
        addSubview(cell);
    if (inOneShow)
        layer->show();
}

QWidget* GridView::widgetParentForSubview(NSView* subview)
{
    if (!dynamic_cast<GridCellView*>(subview))
        return this;
    return cellLayer();
}

void GridView::resizeEvent(QResizeEvent* event)
{
    NSView::resizeEvent(event);
    if (m_cellLayer)
        m_cellLayer->setGeometry(rect());
}

namespace {

CGRect mixRects(CGRect from, CGRect to, double progress)
{
    const auto mix = [progress](CGFloat a, CGFloat b) { return a + (b - a) * progress; };
    return CGRectMake(mix(from.origin.x, to.origin.x), mix(from.origin.y, to.origin.y),
                      mix(from.size.width, to.size.width), mix(from.size.height, to.size.height));
}

// Moves and fades one cell over the current animation group; a later animation of the same
// cell replaces this one, as the animator proxy's do.
void animateCell(GridCellView* cell, std::optional<CGRect> targetFrame, std::optional<CGFloat> targetAlpha)
{
    // A move to where the cell already is, or is already going, changes nothing: a running
    // animation goes on (as a second pass after a zoom finds it), and scrolling costs nothing
    // per cell that stays.
    if (!targetAlpha && targetFrame
        && (cell->frameTarget() ? *cell->frameTarget() == *targetFrame : cell->frame() == *targetFrame))
        return;
    const unsigned generation = cell->nextAnimationGeneration();
    cell->setFrameTarget(targetFrame);
    const CGRect fromFrame = cell->frame();
    const CGFloat fromAlpha = cell->alphaValue();
    QPointer<GridCellView> target(cell);
    NSAnimationContext::animate([=](double progress) {
        if (!target || target->animationGeneration() != generation)
            return;
        if (targetFrame)
            target->setFrame(progress >= 1 ? *targetFrame : mixRects(fromFrame, *targetFrame, progress));
        if (progress >= 1)
            target->setFrameTarget(std::nullopt);
        if (targetAlpha)
            target->setAlphaValue(progress >= 1 ? *targetAlpha : fromAlpha + (*targetAlpha - fromAlpha) * progress);
    });
}

} // namespace

void GridView::arrangeCellsAnimated(bool animated)
{
    if (m_visibleCells.empty())
        return;
    const bool initial = m_isInitialCall;
    m_isInitialCall = false;
    NSAnimationContext::runAnimationGroup([&](NSAnimationContext& context) {
        context.setDuration(animated ? arrangeAnimationDuration : 0);
        for (const auto& [index, cell] : m_visibleCells) {
            std::optional<CGRect> frame = frameForCellInGridAtIndex(index);
            if (initial) {
                // Cells kept from before a change of size, spacing or zoom move to their new
                // places as the new ones fade in.
                if (frame && *frame == cell->frame())
                    frame.reset();
                animateCell(cell, frame, CGFloat(1.0));
            } else if (frame) {
                // A cell whose index has no place (the count lowered without a reload) stays.
                animateCell(cell, frame, std::nullopt);
            }
        }
    });
}
