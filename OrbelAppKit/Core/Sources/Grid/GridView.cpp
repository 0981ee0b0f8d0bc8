#include "OrbelAppKit/Core/Sources/Grid/GridView.h"

#include "OrbelAppKit/Core/Sources/Grid/GridBackView.h"
#include "OrbelAppKit/Core/Sources/Grid/GridClipView.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <QPointer>

#include <cmath>

const std::string GridView::defaultCellIdentifier = "_GridViewDefaultIdentifier";

GridView::GridView(QWidget* parent) : NSView(parent)
{
    m_reuseableCells[defaultCellIdentifier];
    makeBackView();
}

GridView::GridView(CGRect frame) : NSView(frame)
{
    m_reuseableCells[defaultCellIdentifier];
    auto* scrollView = new NSScrollView(frame);
    scrollView->setHasVerticalScroller(true);
    scrollView->setContentView(new GridClipView(scrollView->bounds()));
    scrollView->setDocumentView(this);
    makeBackView();
}

GridView::~GridView()
{
    stopObserving();
    // Pooled cells are in no view: the grid is their only owner.
    for (auto& [identifier, pool] : m_reuseableCells) {
        for (GridCellView* cell : pool)
            delete cell;
        pool.clear();
    }
    // The back view lives in the scroll view, which may outlive the grid.
    if (m_backView) {
        m_backView->setGridView(nullptr);
        if (!m_backView->superview())
            delete m_backView;
    }
}

void GridView::makeBackView()
{
    m_backView = new GridBackView(this);
    m_backView->setKeptWhenRemoved(true);
}

void GridView::awakeFromNib()
{
    NSView::awakeFromNib();
    gridViewSetup();
}

void GridView::gridViewSetup()
{
    if (m_setUp)
        return;
    NSScrollView* scroll = scrollView();
    if (!scroll || !m_backView)
        return; // a grid outside a scroll view stays inert until it is placed in one
    m_setUp = true;
    // An interface file's scroll view has a plain clip view: the grid needs a flipped one.
    if (!scroll->contentView()->isFlipped())
        scroll->setContentView(new GridClipView(scroll->contentView()->frame()));
    scroll->addSubview(m_backView, NSWindowOrderingMode::Below, nullptr);
    m_backView->scrollViewFrameDidChange();
    scroll->setPostsFrameChangedNotifications(true);
    const auto center = NSNotificationCenter::defaultCenter();
    QPointer<GridView> self(this);
    m_observations.push_back(
        center->addObserverForName(NSViewFrameDidChangeNotification, scroll, nullptr, [self](const NSNotification&) {
            if (self)
                self->refreshViewFrame();
        }));
    m_observations.push_back(center->addObserverForName(NSScrollViewDidLiveScrollNotification, scroll, nullptr,
                                                        [self](const NSNotification&) {
                                                            if (self)
                                                                self->refreshViewContent();
                                                        }));
    // Scrolls made by code (scrolling to the selection, a scroller, the clip view following a
    // shorter document) move the visible area as much as the user's do: they fill it too.
    m_observedClipView = scroll->contentView();
    m_observations.push_back(center->addObserverForName(NSViewBoundsDidChangeNotification, m_observedClipView, nullptr,
                                                        [self](const NSNotification&) {
                                                            if (self) {
                                                                self->followClipView();
                                                                self->updateVisibleRect();
                                                            }
                                                        }));
    followClipView();
    setDelegate(m_delegate.get());
    setDatasource(m_datasource.get());
    refreshGridAnimated(false, true);
}

void GridView::stopObserving()
{
    const auto center = NSNotificationCenter::defaultCenter();
    for (const auto& observation : m_observations)
        center->removeObserver(observation.get());
    m_observations.clear();
}

// The grid's widget covers a band around the visible part only: a million cells make a grid
// far taller than a Qt widget may be, and the cells outside the view are not shown anyway. The
// band moves in strides of two pages, so that scrolling inside it moves the grid's widget
// alone rather than every cell's.
void GridView::followClipView()
{
    const CGRect visible = clippedRect();
    const CGRect whole = bounds();
    const CGFloat page = std::max<CGFloat>(visible.size.height, 64);
    const CGFloat stride = 2 * page;
    const CGFloat top = std::floor(visible.origin.y / stride) * stride;
    const CGRect band = CGRectIntersection(CGRectMake(whole.origin.x, top, whole.size.width, stride + 2 * page), whole);
    setQtCoveredRect(CGRectIsNull(band) ? CGRectMake(0, 0, 0, 0) : band);
}

// --- Structure

GridBackView* GridView::backView() const
{
    return m_backView.data();
}

NSScrollView* GridView::scrollView() const
{
    NSView* clip = superview();
    return clip ? dynamic_cast<NSScrollView*>(clip->superview()) : nullptr;
}

NSClipView* GridView::clipView() const
{
    NSScrollView* scroll = scrollView();
    return scroll ? scroll->contentView() : nullptr;
}

CGRect GridView::clippedRect() const
{
    NSClipView* clip = clipView();
    if (!clip)
        return CGRectZero;
    return convertRectFromView(clip->bounds(), clip);
}

// --- Settings

void GridView::setDatasource(GridViewDataSource* datasource)
{
    m_datasource.reset(datasource);
}

void GridView::setDelegate(GridViewDelegate* delegate)
{
    unregisterDraggedTypes();
    m_delegate.reset(delegate);
    if (GridViewDataSource* source = datasource()) {
        if (auto types = source->draggedTypesForGridView(*this))
            registerForDraggedTypes(*types);
    }
}

void GridView::setBackgroundColor(NSColorRef color)
{
    m_backgroundColor = std::move(color);
    setNeedsDisplay(true);
    if (m_backView)
        m_backView->clipViewBoundsDidChange();
}

void GridView::setSpacingSize(CGSize size)
{
    m_spacingSize = size;
    refreshGridAnimated(false, true);
}

void GridView::setCellSize(CGSize size)
{
    m_cellSize = size;
    refreshGridAnimated(false, true);
}

void GridView::setZoomFactor(CGFloat factor)
{
    m_zoomFactor = factor;
    if (m_backView)
        m_backView->clipViewBoundsDidChange();
    refreshGridAnimated(true, true);
    updateVisibleRect();
}

// --- Responses to the scroll view

void GridView::refreshViewFrame()
{
    if (m_backView)
        m_backView->scrollViewFrameDidChange();
    // This platform has no live resize: every frame change is a final one.
    refreshGridAnimated(true, false);
}

void GridView::refreshViewContent()
{
    if (m_backView)
        m_backView->clipViewBoundsDidChange();
    updateVisibleRect();
}

void GridView::viewDidEndLiveResize()
{
    refreshViewFrame();
}

// --- Actions and drawing

void GridView::fitCellWidth()
{
    NSScrollView* scroll = scrollView();
    if (!scroll)
        return;
    const CGFloat width = scroll->bounds().size.width;
    const CGSize cell = cellSize();
    setCellSize(CGSizeMake(width - 2 * spacingSize().width, cell.height));
    CGRect frame = this->frame();
    frame.size.width = width;
    setFrame(frame);
}

void GridView::fitCellHeight()
{
    NSScrollView* scroll = scrollView();
    if (!scroll)
        return;
    const CGFloat height = scroll->bounds().size.height;
    const CGSize cell = cellSize();
    setCellSize(CGSizeMake(cell.width, height - 2 * spacingSize().height));
    CGRect frame = this->frame();
    frame.size.height = height;
    setFrame(frame);
}

void GridView::drawBackgroundInContext(CGContext& context, CGRect rect)
{
    const NSColorRef color = backgroundColor();
    if (!color)
        return;
    context.saveGState();
    context.setFillColorWithColor(color->CGColor());
    context.fillRect(rect);
    context.restoreGState();
}

// --- Reload and relayout

void GridView::dispatchRelayoutPass(bool animated)
{
    // A pass reads the grid as it is when it runs: a second plain pass queued behind one that
    // has not run yet would find nothing left to do (fast scrolling queues one per event).
    if (!animated && m_plainPassQueued)
        return;
    if (!animated)
        m_plainPassQueued = true;
    QPointer<GridView> self(this);
    GCDBlock::async(GCDQueue::Main(), [self, animated] {
        if (!self)
            return;
        if (!animated)
            self->m_plainPassQueued = false;
        self->relayoutPass(animated);
    });
}

void GridView::relayoutPass(bool animated)
{
    // A grid taken out of its scroll view has no visible area to fill.
    if (!scrollView())
        return;
    followClipView();
    updateReuseableCells();
    m_passAnimated = animated;
    updateVisibleCells();
    m_passAnimated = true;
    arrangeCellsAnimated(animated);
}

void GridView::updateVisibleRect()
{
    if (m_backView)
        m_backView->clipViewBoundsDidChange();
    if (numberOfCells() >= 1)
        dispatchRelayoutPass(false);
}

void GridView::refreshGridAnimated(bool animated, bool initialCall)
{
    m_isInitialCall = initialCall;
    const CGFloat height = contentHeight();
    if (!(std::fabs(height - frame().size.height) <= 1.0))
        setFrameSize(CGSizeMake(frame().size.width, height));
    if (numberOfCells() > 0)
        dispatchRelayoutPass(animated);
}

void GridView::reloadData()
{
    reloadDataAnimated(false);
}

void GridView::reloadDataAnimated(bool animated)
{
    GridViewDataSource* source = datasource();
    setNumberOfCells(source ? std::max<NSInteger>(0, source->numberOfCellsInGridView(*this)) : 0);
    const auto shown = m_visibleCells;
    m_visibleCells.clear();
    for (const auto& [index, cell] : shown) {
        // Dropped, not pooled: the data behind them may have changed.
        cell->setKeptWhenRemoved(false);
        cell->removeFromSuperview();
    }
    if (m_lastHoveredIndex && *m_lastHoveredIndex >= numberOfCells())
        m_lastHoveredIndex.reset();
    if (selection().count() > 0)
        setSelection(NSIndexSet());
    // The selection never keeps indexes past the new cells, whatever the rules let stand: the
    // data source would be handed indexes it no longer has.
    dropSelectionPastCells();
    refreshGridAnimated(animated, true);
}

// --- Zoom

void GridView::updateZoomFactor(CGFloat value)
{
    const CGFloat clamped = std::max(zoomMin(), std::min(value, zoomMax()));
    if (clamped == zoomFactor())
        return;
    setZoomFactor(clamped);
}

void GridView::zoomIn(NSObject*)
{
    updateZoomFactor(zoomFactor() + zoomStep());
}

void GridView::zoomOut(NSObject*)
{
    updateZoomFactor(zoomFactor() - zoomStep());
}

void GridView::zoomToMin(NSObject*)
{
    updateZoomFactor(zoomMin());
}

void GridView::zoomToMax(NSObject*)
{
    updateZoomFactor(zoomMax());
}
