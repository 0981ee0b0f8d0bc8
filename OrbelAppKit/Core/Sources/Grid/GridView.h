#pragma once

#include "OrbelAppKit/Core/Sources/Grid/GridBackView.h"
#include "OrbelAppKit/Core/Sources/Grid/GridCellView.h"
#include "OrbelAppKit/Core/Sources/Grid/GridViewDataSource.h"
#include "OrbelAppKit/Core/Sources/Grid/GridViewDelegate.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWeakDelegate.h"
#include "Platform/Foundation/NSIndexSet.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class NSClipView;
class NSScrollView;
class NSTrackingArea;

// Posted on the default centre with the grid as object and no user information: before a new
// selection is stored (observers read the old one), and last, after cells and delegate heard.
inline constexpr const char* GridViewSelectionWillChangeNotification = "GridViewSelectionWillChangeNotification";
inline constexpr const char* GridViewSelectionDidChangeNotification = "GridViewSelectionDidChangeNotification";

// A cell position: row 0 at the top, column 0 at the left.
struct GridPosition {
    NSInteger row = 0;
    NSInteger col = 0;
    friend bool operator==(const GridPosition&, const GridPosition&) = default;
};

// A zoomable grid of reusable cells, the document view of a scroll view, laid out left to
// right and top to bottom in as many columns as its width holds. Only the cells that can be
// seen exist: the data source is asked for a cell when its place comes into view, and cells
// that leave the view wait in pools for reuse, so scrolling and zooming cost what is on screen,
// not what is in the data source.
//
// Coordinates are flipped (y down, row 0 at the top). The grid paints nothing itself: the
// back view behind the scroll view's contents paints its background, and the cells are views.
// Every relayout is dispatched to the main queue and runs on a later turn of the loop.
//
// Creation: in code with GridView::create<Grid>(frame), which makes the scroll view (owned by
// whoever puts it into a view, reached through scrollView()) and then sets the grid up, so a
// subclass's overrides act inside set-up; from an interface file the grid is made with a
// parent, placed as the document view of its scroll view, and set up by awakeFromNib.
//
// The data source and the delegate are held weakly. Main thread only.
class GridView : public NSView {
public:
    // A grid made in code, of class Grid (GridView or a subclass), set up in its scroll view.
    template <class Grid = GridView, class... Args>
    static Grid* create(CGRect frame, Args&&... args)
    {
        auto* grid = new Grid(frame, std::forward<Args>(args)...);
        grid->gridViewSetup();
        return grid;
    }

    // The interface-file path: set-up waits for awakeFromNib.
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    std::string className() const override { return "GridView"; }
    void awakeFromNib() override;
    // The settings by name, for interface files and bindings (GridView+Coding.cpp).
    NSObjectValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override;

    // --- Structure
    bool isFlipped() const override { return true; }
    // The enclosing scroll view and its clip view; nullptr once the grid has left them.
    virtual NSScrollView* scrollView() const;
    virtual NSClipView* clipView() const;
    // The visible part of the grid, in grid coordinates (zero outside a scroll view).
    virtual CGRect clippedRect() const;
    GridBackView* backView() const;

    // --- Settings (each assignment acts, also of the value already held)
    GridViewDataSource* datasource() const { return m_datasource.get(); }
    virtual void setDatasource(GridViewDataSource* datasource);
    GridViewDelegate* delegate() const { return m_delegate.get(); }
    virtual void setDelegate(GridViewDelegate* delegate);
    virtual bool refreshInLiveResize() const { return m_refreshInLiveResize; }
    virtual void setRefreshInLiveResize(bool value) { m_refreshInLiveResize = value; }
    virtual NSColorRef backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(NSColorRef color);
    virtual CGSize spacingSize() const { return m_spacingSize; }
    virtual void setSpacingSize(CGSize size);
    virtual CGSize cellSize() const { return m_cellSize; }
    virtual void setCellSize(CGSize size);
    virtual CGFloat zoomFactor() const { return m_zoomFactor; }
    virtual void setZoomFactor(CGFloat factor);
    virtual CGFloat zoomMin() const { return m_zoomMin; }
    virtual void setZoomMin(CGFloat value) { m_zoomMin = value; }
    virtual CGFloat zoomMax() const { return m_zoomMax; }
    virtual void setZoomMax(CGFloat value) { m_zoomMax = value; }
    virtual CGFloat zoomStep() const { return m_zoomStep; }
    virtual void setZoomStep(CGFloat value) { m_zoomStep = value; }

    // --- Responses to the scroll view
    virtual void refreshViewFrame();
    virtual void refreshViewContent();
    virtual void viewDidEndLiveResize();

    // --- Actions and drawing
    virtual void fitCellWidth();
    virtual void fitCellHeight();
    // Fills the rectangle (grid coordinates) with the background colour; called by the back view.
    virtual void drawBackgroundInContext(CGContext& context, CGRect rect);

    // --- Geometry
    virtual CGSize zoomedCellSize() const;
    virtual NSInteger numberOfCols() const;
    virtual NSInteger numberOfRows() const;
    // rows x zoomed height + (rows + 1) x vertical spacing.
    virtual CGFloat contentHeight() const;
    virtual std::optional<GridPosition> positionInGridForIndex(NSInteger index) const;
    virtual CGRect frameForCellAtPosition(NSInteger row, NSInteger col) const;
    virtual std::optional<CGRect> frameForCellInGridAtIndex(NSInteger index) const;
    virtual std::optional<NSInteger> indexForCellInGridAtPosition(NSInteger row, NSInteger col) const;
    virtual std::optional<NSInteger> colForLocationX(CGFloat x) const;
    virtual std::optional<NSInteger> rowForLocationY(CGFloat y) const;
    virtual std::optional<GridPosition> positionForLocation(CGPoint point) const;
    virtual std::optional<NSInteger> indexForCellInGridAtLocation(CGPoint point) const;
    virtual NSInteger extendedColForLocationX(CGFloat x) const;
    virtual NSInteger extendedRowForLocationY(CGFloat y) const;
    virtual GridPosition extendedPositionForLocation(CGPoint point) const;

    // --- Cells
    virtual void enumeratePositionForRect(CGRect rect,
                                          const std::function<void(NSInteger row, NSInteger col)>& block) const;
    virtual NSInteger numberOfVisibleRows() const;
    // Cells placed on the grid, also those kept while out of view.
    virtual NSInteger numberOfVisibleCells() const { return NSInteger(m_visibleCells.size()); }
    virtual void enumerateIndexOfVisibleCellsUsingBlock(const std::function<void(NSInteger index)>& block) const;
    // A pooled cell of that identifier (the default pool for none), or nullptr.
    virtual GridCellView* dequeueReusableCellWithID(const std::optional<std::string>& identifier = std::nullopt);
    // The cell shown at an index, or nullptr.
    GridCellView* visibleCellAtIndex(NSInteger index) const;
    const std::map<NSInteger, GridCellView*>& visibleCells() const { return m_visibleCells; }
    // How many cells wait in pools, over every identifier.
    NSInteger numberOfPooledCells() const;

    // --- Reload and relayout
    virtual NSInteger numberOfCells() const { return m_numberOfCells; }
    virtual void setNumberOfCells(NSInteger count) { m_numberOfCells = count; }
    virtual void updateVisibleRect();
    virtual void reloadData();
    virtual void reloadDataAnimated(bool animated);

    // --- Selection
    virtual NSIndexSet selection() const { return m_privateSelection; }
    virtual void setSelection(const NSIndexSet& selection);
    virtual bool allowsEmptySelection() const { return m_allowsEmptySelection; }
    virtual void setAllowsEmptySelection(bool value) { m_allowsEmptySelection = value; }
    virtual bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    virtual void setAllowsMultipleSelection(bool value);
    virtual void selectCellAtIndexes(const NSIndexSet& indexes);
    virtual void deselectCellAtIndexes(const NSIndexSet& indexes);
    virtual void selectAllCells();
    virtual void deselectAllCells();
    // The rectangle around every selected cell that has a place; none when none has.
    virtual std::optional<CGRect> selectionRect() const;
    virtual void scrollToSelection();
    virtual void scrollToFirstCell();
    virtual void scrollToLastCell();

    // --- Input
    virtual bool mouseDownCanMoveWindow() const { return false; }
    virtual bool canBecomeKeyView() const { return true; }
    bool acceptsFirstResponder() override { return true; }
    void updateTrackingAreas() override;
    void mouseMoved(const NSEvent& event) override;
    void mouseEntered(const NSEvent& event) override;
    void mouseExited(const NSEvent& event) override;
    void mouseDown(const NSEvent& event) override;
    void mouseUp(const NSEvent& event) override;
    void rightMouseDown(const NSEvent& event) override;
    void keyDown(const NSEvent& event) override;
    std::optional<NSInteger> lastHoveredIndex() const { return m_lastHoveredIndex; }

    // --- Drops (the data source decides). Registration covers the back view too; these hide
    // the view's own (which are not virtual), so call them on the grid.
    void registerForDraggedTypes(const std::vector<std::string>& types);
    void unregisterDraggedTypes();
    NSDragOperation draggingEntered(const NSDraggingInfo& info) override;
    void draggingExited(const NSDraggingInfo* info) override;
    bool prepareForDragOperation(const NSDraggingInfo& info) override;
    bool performDragOperation(const NSDraggingInfo& info) override;

    // --- Zoom
    virtual void zoomIn(NSObject* sender = nullptr);
    virtual void zoomOut(NSObject* sender = nullptr);
    // The slider's value, held within the limits.
    virtual void zoomSliding(NSObject* slider);
    virtual void zoomToMin(NSObject* sender = nullptr);
    virtual void zoomToMax(NSObject* sender = nullptr);

    static constexpr double arrangeAnimationDuration = 0.35;
    static const std::string defaultCellIdentifier;

protected:
    // The code path: makes the scroll view and the back view; create() sets the grid up.
    explicit GridView(CGRect frame);

    // Installs the grid in its scroll view; runs once, after construction.
    virtual void gridViewSetup();
    virtual void refreshGridAnimated(bool animated, bool initialCall);
    virtual void updateReuseableCells();
    virtual void updateVisibleCells();
    virtual void arrangeCellsAnimated(bool animated);
    virtual void enqueueReusableCell(GridCellView* cell);
    virtual void updateZoomFactor(CGFloat value);

    bool isInitialCall() const { return m_isInitialCall; }
    void setIsInitialCall(bool value) { m_isInitialCall = value; }

    // Cells' widgets live in the grid's cell layer (see placeNewCells).
    QWidget* widgetParentForSubview(NSView* subview) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The rows and columns of the visible walk, clamped to the places that exist.
    struct VisibleSpan {
        NSInteger firstRow, lastRow, firstCol, lastCol;
    };
    std::optional<VisibleSpan> visibleSpan() const;
    void makeBackView();
    void moveSelection(NSInteger rowDelta, NSInteger colDelta, const NSEvent& event);
    std::optional<NSInteger> indexUnderEvent(const NSEvent& event) const;
    void scrollRectIntoView(CGRect rect);
    void dropSelectionPastCells();
    void storeSelection(const NSIndexSet& selection);
    // A relayout pass on a later turn of the main queue; skipped when the grid has gone.
    void dispatchRelayoutPass(bool animated);
    void relayoutPass(bool animated);
    void followClipView();
    void stopObserving();
    void placeNewCells(const std::vector<GridCellView*>& cells);
    QWidget* cellLayer();

    // The scroll view holds it once set up and may delete it first.
    QPointer<GridBackView> m_backView;
    NSWeakDelegate<GridViewDataSource> m_datasource;
    NSWeakDelegate<GridViewDelegate> m_delegate;
    bool m_refreshInLiveResize = true;
    NSColorRef m_backgroundColor;
    CGSize m_spacingSize = {0, 0};
    CGSize m_cellSize = {100, 100};
    CGFloat m_zoomFactor = 1.0;
    CGFloat m_zoomMin = 0.4;
    CGFloat m_zoomMax = 4.0;
    CGFloat m_zoomStep = 0.2;
    std::unordered_map<std::string, std::vector<GridCellView*>> m_reuseableCells;
    std::map<NSInteger, GridCellView*> m_visibleCells;
    // The transparent widget over the whole grid widget that holds the cells' widgets.
    QPointer<QWidget> m_cellLayer;
    bool m_isInitialCall = true;
    NSInteger m_numberOfCells = 0;
    NSIndexSet m_privateSelection;
    bool m_allowsEmptySelection = true;
    bool m_allowsMultipleSelection = true;
    std::shared_ptr<NSTrackingArea> m_trackingArea;
    std::optional<NSInteger> m_lastHoveredIndex;
    bool m_setUp = false;
    bool m_plainPassQueued = false;
    // Whether the pass filling the cells animates; outside a pass, as if it did.
    bool m_passAnimated = true;
    std::vector<std::shared_ptr<NSObject>> m_observations;
    NSClipView* m_observedClipView = nullptr;
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
