// The grid in a shown window, where its cells are widgets on screen: pooled cells wait out of
// sight, placed ones sit at their frames, and translucent cells blend with what is behind them.

#include "tests/Grid/GridTestSupport.h"

#include "Platform/AppKit/NSWindow.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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
        grid->setFrameSize(CGSizeMake(grid->scrollView()->contentView()->frame().size.width, grid->frame().size.height));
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

TEST(GridShown, PooledCellsWaitOutOfSightAndPlacedOnesSitAtTheirFrames)
{
    ShownGrid shown(3000);
    ASSERT_TRUE(shown.grid->isVisible());
    const QRect gridArea(QPoint(0, 0), shown.grid->size());
    for (const CGFloat y : {0.0, 1500.0, 1530.0, 90000.0, 40.0, 0.0}) {
        shown.scrollTo(y);
        ASSERT_GT(shown.grid->numberOfVisibleCells(), 0) << "at " << y;
        int placed = 0;
        for (GridCellView* cell : shown.grid->findChildren<GridCellView*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (shown.grid->visibleCellAtIndex(cell->index()) == cell) {
                ++placed;
                EXPECT_TRUE(cell->isVisible()) << "cell " << cell->index() << " at " << y;
                EXPECT_EQ(cell->superview(), shown.grid);
                EXPECT_EQ(cell->geometry(), placeOf(*shown.grid, *cell)) << "cell " << cell->index() << " at " << y;
            } else {
                // A pooled cell: out of the view hierarchy, and nowhere it could be seen or hit.
                EXPECT_EQ(cell->superview(), nullptr) << "at " << y;
                EXPECT_EQ(cell->window(), nullptr) << "at " << y;
                EXPECT_FALSE(cell->isVisible() && cell->geometry().intersects(gridArea)) << "at " << y;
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
        EXPECT_EQ(cell->geometry(), placeOf(*shown.grid, *cell)) << "cell " << index;
    }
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
