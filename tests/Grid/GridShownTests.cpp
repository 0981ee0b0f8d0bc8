// The grid in a shown window, where its cells are widgets on screen: pooled cells wait out of
// sight, placed ones sit at their frames, and translucent cells blend with what is behind them.

#include "tests/Grid/GridTestSupport.h"

#include "Platform/AppKit/NSWindow.h"

#include <QColor>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace GridTest;

namespace {

// A cell painted in one flat colour.
class FlatCell : public GridCellView {
public:
    FlatCell() : GridCellView(CGRectMake(0, 0, 10, 10)) {}
    void drawRect(CGRect) override
    {
        if (const CGContextRef c = CGContextGetCurrent()) {
            c->setRGBFillColor(1, 0, 0, 1);
            c->fillRect(bounds());
        }
    }
};

class FlatSource : public GridViewDataSource {
public:
    NSInteger count = 0;
    NSInteger numberOfCellsInGridView(GridView&) override { return count; }
    GridCellView* gridViewCellAtIndex(GridView& grid, NSInteger) override
    {
        if (GridCellView* cell = grid.dequeueReusableCellWithID())
            return cell;
        return new FlatCell();
    }
};

// A black grid of 100 x 100 cells with gaps of 10 in a shown window, filled and settled.
struct ShownGrid {
    FlatSource source;
    std::unique_ptr<NSWindow> window;
    GridView* grid = nullptr;

    explicit ShownGrid(NSInteger cells)
    {
        window = std::make_unique<NSWindow>(CGRectMake(100, 100, 450, 330), NSWindowStyleMaskTitled);
        grid = GridView::create(CGRectMake(0, 0, 450, 330));
        window->contentView()->addSubview(grid->scrollView());
        grid->setFrameSize(
            CGSizeMake(grid->scrollView()->contentView()->frame().size.width, grid->frame().size.height));
        grid->setBackgroundColor(NSColor::blackColor());
        grid->setSpacingSize(CGSizeMake(10, 10));
        grid->setDatasource(&source);
        source.count = cells;
        window->makeKeyAndOrderFront();
        grid->reloadData();
        settle();
    }
    ~ShownGrid()
    {
        window->close();
        window.reset();
        settle();
    }
    void scrollTo(CGFloat y)
    {
        grid->scrollView()->contentView()->scrollToPoint(CGPointMake(0, y));
        settle();
    }
    // The window painted (the back view's background, the cells over it) at the centre of a
    // cell's place.
    QColor colourAtCell(NSInteger index) const
    {
        const CGRect frame = *grid->frameForCellInGridAtIndex(index);
        const QPointF centre = grid->qtPointFromBounds(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
        const QPoint inWindow = grid->mapTo(window.get(), centre.toPoint());
        return window->grab().toImage().pixelColor(inWindow);
    }
};

QRect placeOf(const GridView& grid, const GridCellView& cell)
{
    return grid.qtRectFromBounds(cell.frame()).toAlignedRect();
}

// Where a cell's widget is, in the grid's widget, whichever widget holds it.
QRect shownAt(const GridView& grid, const GridCellView& cell)
{
    return {cell.mapTo(&grid, QPoint(0, 0)), cell.size()};
}

// Every cell widget inside the grid's widget: placed and parked ones. (Cells are no QObject
// subclass of their own: findChildren would take any widget for one.)
std::vector<GridCellView*> cellWidgets(const GridView& grid)
{
    std::vector<GridCellView*> cells;
    for (QWidget* widget : grid.findChildren<QWidget*>()) {
        if (auto* cell = dynamic_cast<GridCellView*>(widget))
            cells.push_back(cell);
    }
    return cells;
}

// A press and a release at a point of the grid's widget, sent to the widget Qt finds there and
// passed on by Qt as a click is.
void clickAt(GridView& grid, QPoint point)
{
    QWidget* target = grid.childAt(point);
    if (!target)
        target = &grid;
    const QPointF local = target->mapFrom(&grid, point);
    const QPointF global = grid.mapToGlobal(QPointF(point));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, local, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

TEST(GridShown, PooledCellsWaitOutOfSightAndPlacedOnesSitAtTheirFrames)
{
    ShownGrid shown(3000);
    ASSERT_TRUE(shown.grid->isVisible());
    const QRect gridArea(QPoint(0, 0), shown.grid->size());
    for (const CGFloat y : {0.0, 1500.0, 1530.0, 90000.0, 40.0, 0.0}) {
        shown.scrollTo(y);
        ASSERT_GT(shown.grid->numberOfVisibleCells(), 0) << "at " << y;
        int placed = 0;
        for (GridCellView* cell : cellWidgets(*shown.grid)) {
            if (shown.grid->visibleCellAtIndex(cell->index()) == cell) {
                ++placed;
                EXPECT_TRUE(cell->isVisible()) << "cell " << cell->index() << " at " << y;
                EXPECT_EQ(cell->superview(), shown.grid);
                EXPECT_EQ(shownAt(*shown.grid, *cell), placeOf(*shown.grid, *cell))
                    << "cell " << cell->index() << " at " << y;
            } else {
                // A pooled cell: out of the view hierarchy, and nowhere it could be seen or hit.
                EXPECT_EQ(cell->superview(), nullptr) << "at " << y;
                EXPECT_EQ(cell->window(), nullptr) << "at " << y;
                EXPECT_FALSE(cell->isVisible() && shownAt(*shown.grid, *cell).intersects(gridArea)) << "at " << y;
                EXPECT_EQ(shown.grid->visibleCellAtIndex(cell->index()), nullptr);
            }
        }
        EXPECT_EQ(placed, shown.grid->numberOfVisibleCells()) << "at " << y;
    }
    EXPECT_GT(shown.grid->numberOfPooledCells(), 0) << "the script retires cells";

    // A pooled cell framed by its data source before it is placed goes straight to its place.
    shown.scrollTo(3000);
    for (const auto& [index, cell] : shown.grid->visibleCells()) {
        EXPECT_TRUE(cell->isVisible());
        EXPECT_EQ(shownAt(*shown.grid, *cell), placeOf(*shown.grid, *cell)) << "cell " << index;
    }
}

// A reload replaces every shown cell with a new one at once; the new ones show at their places,
// take clicks, and let clicks between them reach the grid, after any number of reloads and
// scrolls (cells made in bulk share one show, cells made one by one do not).
TEST(GridShown, CellsOfAReloadShowAtTheirPlacesAndTakeClicks)
{
    ShownGrid shown(3000);
    for (int round = 0; round < 3; ++round) {
        std::vector<QPointer<GridCellView>> before;
        for (const auto& [index, cell] : shown.grid->visibleCells())
            before.emplace_back(cell);
        shown.grid->reloadData();
        settle();
        for (const QPointer<GridCellView>& old : before)
            EXPECT_TRUE(old.isNull()) << "round " << round << ": a reload frees the cells it dropped";
        ASSERT_GE(shown.grid->numberOfVisibleCells(), 12) << "round " << round;
        for (const auto& [index, cell] : shown.grid->visibleCells()) {
            EXPECT_TRUE(cell->isVisible()) << "round " << round << ", cell " << index;
            EXPECT_EQ(shownAt(*shown.grid, *cell), placeOf(*shown.grid, *cell))
                << "round " << round << ", cell " << index;
            EXPECT_EQ(shown.grid->childAt(placeOf(*shown.grid, *cell).center()), cell)
                << "round " << round << ", cell " << index << " is the widget under its place";
        }

        GridCellView* cell = shown.grid->visibleCellAtIndex(5);
        ASSERT_TRUE(cell);
        clickAt(*shown.grid, placeOf(*shown.grid, *cell).center());
        EXPECT_EQ(shown.grid->selection(), NSIndexSet(5)) << "round " << round << ": a click on a cell selects it";
        const QRect place = placeOf(*shown.grid, *cell);
        clickAt(*shown.grid, QPoint(place.right() + 5, place.center().y()));
        EXPECT_EQ(shown.grid->selection().count(), 0U)
            << "round " << round << ": a click between cells reaches the grid";

        // A view the grid holds besides its cells stays where it can be clicked.
        if (round == 0) {
            auto* badge = new NSView(CGRectMake(200, 5, 30, 30));
            shown.grid->addSubview(badge);
            EXPECT_EQ(shown.grid->childAt(placeOf(*shown.grid, *cell).center()), cell);
            const QRect badgePlace = shown.grid->qtRectFromBounds(badge->frame()).toAlignedRect();
            EXPECT_EQ(shown.grid->childAt(badgePlace.center()), badge);
            shown.grid->reloadData();
            settle();
            EXPECT_EQ(shown.grid->childAt(badgePlace.center()), badge) << "over the cells of the next reload too";
            badge->removeFromSuperview();
        }

        // Scrolled by less than a screen, and back: cells come one row at a time.
        shown.scrollTo(shown.grid->clippedRect().origin.y + 110 * (round + 1));
        shown.scrollTo(0);
    }
}

// A pass that makes many cells at once while a placed cell has the keys (a cell being edited)
// leaves the keys with it, and still shows every cell.
TEST(GridShown, ManyNewCellsLeaveTheKeysWithTheCellThatHasThem)
{
    ShownGrid shown(3000);
    // Somewhere else the keys could go.
    auto* other = new NSView(CGRectMake(0, 0, 10, 10));
    other->setFocusPolicy(Qt::StrongFocus);
    shown.window->contentView()->addSubview(other);
    GridCellView* cell = shown.grid->visibleCellAtIndex(0);
    ASSERT_TRUE(cell);
    cell->setFocusPolicy(Qt::StrongFocus);
    cell->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), cell);
    const NSInteger before = shown.grid->numberOfVisibleCells();
    shown.grid->setZoomFactor(shown.grid->zoomMin());
    settle();
    ASSERT_GE(shown.grid->numberOfVisibleCells(), before + 16) << "smaller cells: many new ones in one pass";
    EXPECT_EQ(shown.grid->visibleCellAtIndex(0), cell);
    EXPECT_EQ(QApplication::focusWidget(), cell);
    for (const auto& [index, placed] : shown.grid->visibleCells())
        EXPECT_TRUE(placed->isVisible()) << "cell " << index;
}

TEST(GridShown, TranslucentCellsBlendWithWhatIsBehindThem)
{
    ShownGrid shown(12);
    // Red over black: half the red at half the alpha, whether the cell paints alone or has a
    // subview (which fades with it), and whichever of the two came first.
    struct Case {
        const char* name;
        NSInteger index;
        bool subview;
        bool subviewFirst;
    };
    for (const Case& c : {Case{"alone", 0, false, false}, Case{"subview added after", 1, true, false},
                          Case{"subview added before", 2, true, true}}) {
        GridCellView* cell = shown.grid->visibleCellAtIndex(c.index);
        ASSERT_TRUE(cell) << c.name;
        auto addSubview = [&] {
            auto* inner = new FlatCell();
            inner->setFrame(CGRectInset(cell->bounds(), 20, 20));
            cell->addSubview(inner);
        };
        if (c.subview && c.subviewFirst)
            addSubview();
        cell->setAlphaValue(0.5);
        if (c.subview && !c.subviewFirst)
            addSubview();
        const QColor colour = shown.colourAtCell(c.index);
        EXPECT_NEAR(colour.red(), 128, 4) << c.name;
        EXPECT_EQ(colour.green(), 0) << c.name;
        EXPECT_EQ(colour.blue(), 0) << c.name;

        cell->setAlphaValue(0);
        EXPECT_EQ(shown.colourAtCell(c.index).red(), 0) << c.name << ": transparent";
        cell->setAlphaValue(1);
        EXPECT_EQ(shown.colourAtCell(c.index).red(), 255) << c.name << ": opaque";
    }
}

} // namespace
