/*
 * Checks which cells a grid holds as it reloads, scrolls, resizes and goes away. A reload or
 * scroll queues a pass on the main queue; that pass retires cells that left the visible area into
 * pools and fills new places from a pool or the data source. Tests therefore change the grid,
 * settle or drain the queue, and then compare the placed cells with the grid's own geometry.
 * Animations run on a manual clock, and a count of live cells shows leaks.
 */
#include "tests/Grid/GridTestSupport.h"

#include "Platform/QuartzCore/CAAnimationClock.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace GridTest;

namespace {

// Animations stand still until a test advances the clock, so values halfway through a fade or move
// can be checked without waiting.
class GridCells : public ::testing::Test {
protected:
    void SetUp() override { CAAnimationClock::useManualTime(); }
    void TearDown() override
    {
        // Queued passes run before the count is read. The count is shared by the tests, so a cell
        // leaked here would also upset the ones that follow.
        settle();
        CAAnimationClock::useSystemTime();
        EXPECT_EQ(CountedCell::alive, 0) << "every cell goes with its grid";
    }
};

// The cells a visible area shows: those whose frame meets it.
std::set<NSInteger> expectedVisible(const GridView& grid)
{
    std::set<NSInteger> indexes;
    grid.enumerateIndexOfVisibleCellsUsingBlock([&](NSInteger index) { indexes.insert(index); });
    return indexes;
}

TEST_F(GridCells, ReloadShowsTheVisibleCellsOnTheNextTurnAndFadesThemIn)
{
    GridFixture f(0);
    f.source.count = 1000; // 3 columns of 110, rows of 110: rows 0 to 2 show in 300 points
    f.grid->reloadDataAnimated(true);
    EXPECT_EQ(f.grid->numberOfVisibleCells(), 0) << "nothing is placed inside the call";
    dispatch_main_queue_drain();
    // Rows start at 10, 120, 230 and 340, so row 3 lies below the 300 visible points and three
    // rows of three cells remain.
    EXPECT_EQ(f.shownIndexes(), (std::set<NSInteger>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    GridCellView* cell = f.grid->visibleCellAtIndex(4);
    ASSERT_TRUE(cell);
    // Index 4 is row 1, column 1, and both coordinates are 10 + 1 x 110 = 120.
    EXPECT_EQ(cell->frame(), CGRectMake(120, 120, 100, 100));
    EXPECT_DOUBLE_EQ(cell->alphaValue(), 0);
    // The first step lands inside the fade and the second, 0.4 seconds in all, past its end.
    CAAnimationClock::advance(0.2);
    EXPECT_GT(cell->alphaValue(), 0);
    EXPECT_LT(cell->alphaValue(), 1);
    CAAnimationClock::advance(0.2);
    EXPECT_DOUBLE_EQ(cell->alphaValue(), 1);
    EXPECT_EQ(cell->index(), 4);
    EXPECT_EQ(cell->gridView(), f.grid);

    f.grid->reloadData();
    dispatch_main_queue_drain();
    EXPECT_DOUBLE_EQ(f.grid->visibleCellAtIndex(4)->alphaValue(), 1) << "without animation at once";
}

TEST_F(GridCells, ScrollScriptKeepsOnlyTheVisibleCellsAndAsksOnlyForNewOnes)
{
    GridFixture f(1000);
    // Small steps within a row, steps over row edges, a step back, long jumps with no cell in
    // common, and places near the end. 1000 cells make 334 rows, 36750 points high, so the
    // furthest offset is 36450.
    const std::vector<CGFloat> offsets = {0, 50, 120, 400, 405, 3000, 2990, 36000, 36300, 100, 0};
    std::set<NSInteger> before = f.shownIndexes();
    EXPECT_EQ(before, expectedVisible(*f.grid));
    for (CGFloat y : offsets) {
        // Cleared for each step, so the list holds just what this scroll asked for.
        f.source.asked.clear();
        f.scrollTo(y);
        const std::set<NSInteger> now = f.shownIndexes();
        EXPECT_EQ(now, expectedVisible(*f.grid)) << "at " << y;
        std::set<NSInteger> fresh;
        // Both sets are sorted, as set_difference needs. From offset 0 to 50 the area becomes 50
        // to 350, row 3 at 340 enters, and fresh is 9, 10 and 11.
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::inserter(fresh, fresh.end()));
        EXPECT_EQ(std::set<NSInteger>(f.source.asked.begin(), f.source.asked.end()), fresh) << "at " << y;
        // The set above hides repeats; comparing sizes catches an index asked for twice.
        EXPECT_EQ(f.source.asked.size(), fresh.size()) << "each new index asked once, at " << y;
        // A live cell is either placed or pooled, so a difference means one was lost or counted
        // twice.
        EXPECT_EQ(CountedCell::alive, f.grid->numberOfVisibleCells() + f.grid->numberOfPooledCells());
        for (const auto& [index, cell] : f.grid->visibleCells()) {
            EXPECT_EQ(cell->index(), index);
            EXPECT_EQ(cell->frame(), *f.grid->frameForCellInGridAtIndex(index));
            EXPECT_EQ(cell->superview(), f.grid);
        }
        before = now;
    }
    // At most four rows can meet 300 points, since a fifth would need three full rows and four
    // gaps, 340 points. That is 12 cells, with one row of three to spare.
    EXPECT_LE(f.source.created, 3 * 4 + 3) << "scrolling reuses cells instead of making new ones";
}

TEST_F(GridCells, WheelScrollsAndProgrammaticScrollsFillTheNewArea)
{
    GridFixture f(1000);
    f.scroll->scrollWheel(NSEvent::scrollEvent(CGPointMake(10, 10), {}, 0, 0, -200, true));
    settle();
    EXPECT_EQ(f.shownIndexes(), expectedVisible(*f.grid));
    EXPECT_TRUE(f.shownIndexes().count(9)) << "row 3 came into view";

    f.grid->scrollToLastCell();
    settle();
    EXPECT_TRUE(f.shownIndexes().count(999));
    EXPECT_EQ(f.shownIndexes(), expectedVisible(*f.grid));

    f.grid->scrollToFirstCell();
    settle();
    EXPECT_TRUE(f.shownIndexes().count(0));
    // Coming from below, the scroll stops as soon as cell 0's frame at y = 10 is in view, so the
    // spacing above it stays hidden.
    EXPECT_DOUBLE_EQ(f.grid->clippedRect().origin.y, 10) << "cell 0's place at the top, brought into view";

    f.grid->setSelection(NSIndexSet(500));
    f.grid->scrollToSelection();
    settle();
    EXPECT_TRUE(f.shownIndexes().count(500));
}

TEST_F(GridCells, PoolsHandCellsBackWithTheirFlagsCleared)
{
    GridFixture f(1000);
    EXPECT_EQ(f.grid->dequeueReusableCellWithID(), nullptr) << "empty default pool";
    EXPECT_EQ(f.grid->dequeueReusableCellWithID(std::string("never")), nullptr);

    // Both flags are set on cell 0 so that the checks on the pooled cell have something to find
    // cleared.
    f.grid->visibleCellAtIndex(0)->setHovered(true);
    f.grid->setSelection(NSIndexSet(0));
    // The end shows 7 cells (the last row holds one), the start 9: two stay in the pool.
    f.scrollTo(40000);
    EXPECT_EQ(f.grid->numberOfPooledCells(), 2);
    EXPECT_FALSE(f.grid->visibleCellAtIndex(0)) << "a selected cell out of view retires like the others";
    // Dequeuing takes the cell out of its pool and hands it to the caller, who must place it or
    // delete it. Left alone, it would fail the live count in TearDown.
    GridCellView* pooled = f.grid->dequeueReusableCellWithID();
    ASSERT_TRUE(pooled);
    EXPECT_EQ(pooled->index(), GridCellView::freeCellIndex);
    EXPECT_FALSE(pooled->selected());
    EXPECT_FALSE(pooled->hovered());
    EXPECT_EQ(pooled->reuseIdentifier(), GridView::defaultCellIdentifier);
    EXPECT_EQ(pooled->superview(), nullptr);
    delete pooled;

    f.scrollTo(0);
    // The selection is kept by index in the grid, so whichever cell is placed at 0 shows it.
    EXPECT_TRUE(f.grid->visibleCellAtIndex(0)->selected()) << "placed again, it takes its look from the selection";
}

TEST_F(GridCells, NamedPoolsAndCellsThatAreNotReusable)
{
    GridFixture f(1000);
    f.source.identifier = "A";
    // The reload makes the source give out cells under the new identifier before any scrolling
    // starts.
    f.grid->reloadData();
    settle();
    f.grid->visibleCellAtIndex(1)->setIsReuseable(false);
    f.scrollTo(3000);
    EXPECT_TRUE(f.grid->visibleCellAtIndex(1)) << "a cell that is not reusable stays while out of view";
    // The extra one is cell 1, which is still held although its place is out of view.
    EXPECT_EQ(f.grid->numberOfVisibleCells(), NSInteger(expectedVisible(*f.grid).size()) + 1);
    f.scrollTo(40000); // fewer cells at the end: some stay pooled
    EXPECT_FALSE(f.grid->dequeueReusableCellWithID()) << "none went to the default pool";
    GridCellView* fromA = f.grid->dequeueReusableCellWithID(std::string("A"));
    ASSERT_TRUE(fromA) << "cells taken from pool A go back to pool A";
    EXPECT_EQ(fromA->reuseIdentifier(), std::string("A"));
    delete fromA;
}

TEST_F(GridCells, PlacesWithoutACellStayEmptyAndNoDataSourceGivesPlainCells)
{
    GridFixture f(10);
    f.source.answersNoCell = true;
    f.grid->reloadData();
    settle();
    EXPECT_EQ(f.grid->numberOfVisibleCells(), 0);

    f.source.answersNoCell = false;
    f.grid->setSelection(NSIndexSet(2));
    f.grid->setDatasource(nullptr);
    // Without a source there is nobody to ask, so the count is given by hand and the visible area
    // is filled with the grid's own cells.
    f.grid->setNumberOfCells(5);
    f.grid->updateVisibleRect();
    settle();
    EXPECT_EQ(f.grid->numberOfVisibleCells(), 5);
    EXPECT_TRUE(f.grid->visibleCellAtIndex(2)->selected());
    EXPECT_EQ(f.grid->visibleCellAtIndex(3)->index(), 3);

    // The count, the cells and the height change inside the call; nothing is settled before the
    // checks.
    f.grid->reloadData();
    EXPECT_EQ(f.grid->numberOfCells(), 0) << "no data source counts as no cells";
    EXPECT_EQ(f.grid->numberOfVisibleCells(), 0);
    EXPECT_DOUBLE_EQ(f.grid->frame().size.height, 10) << "one spacing height";
}

TEST_F(GridCells, ReloadKeepsPoolsAndCellsKeptAcrossResizeMoveToTheirPlaces)
{
    GridFixture f(1000);
    f.scrollTo(40000);
    const NSInteger pooled = f.grid->numberOfPooledCells();
    // With empty pools the comparisons below would prove nothing.
    ASSERT_GT(pooled, 0);
    f.grid->reloadData();
    EXPECT_EQ(f.grid->numberOfPooledCells(), pooled) << "a reload does not empty the pools";
    settle();
    EXPECT_LT(f.grid->numberOfPooledCells(), pooled) << "the next pass takes cells from them";

    // The pitch falls from 110 to 60, so 430 points hold 7 columns instead of 3 and nearly every
    // kept index gets a new place.
    f.grid->setCellSize(CGSizeMake(50, 50));
    settle();
    // Ends any move animation, so the frames compared are the final ones.
    CAAnimationClock::advance(1);
    for (const auto& [index, cell] : f.grid->visibleCells())
        EXPECT_EQ(cell->frame(), *f.grid->frameForCellInGridAtIndex(index)) << "cell " << index;
}

TEST_F(GridCells, AnimatedResizeMovesCellsOverTheArrangeDuration)
{
    GridFixture f(20);
    GridCellView* cell = f.grid->visibleCellAtIndex(3);
    ASSERT_EQ(cell->frame(), CGRectMake(10, 120, 100, 100));
    f.scroll->setFrameSize(CGSizeMake(650, 300));
    // The grid is widened together with its scroll view because a refresh leaves the width alone.
    // At 650 points there are 5 columns, and cell 3 goes from row 1, column 0 to x = 10 + 3 x 110
    // = 340 in row 0.
    f.grid->setFrameSize(CGSizeMake(650, f.grid->frame().size.height));
    f.grid->refreshViewFrame();
    settle();
    CAAnimationClock::advance(0.1);
    EXPECT_GT(cell->frame().origin.x, 10);
    EXPECT_LT(cell->frame().origin.x, 340);
    CAAnimationClock::advance(0.3);
    EXPECT_EQ(cell->frame(), CGRectMake(340, 10, 100, 100)) << "row 0, column 3 of 5";
}

TEST_F(GridCells, AQueuedPassOfAGridThatLeftItsScrollViewDoesNothing)
{
    GridFixture f(10);
    f.grid->reloadData();
    // Leaves the grid to the test after its removal, which is why the test deletes it at the end.
    f.grid->setKeptWhenRemoved(true);
    f.grid->removeFromSuperview();
    settle();
    EXPECT_EQ(f.grid->numberOfVisibleCells(), 0);
    delete f.grid;
}

TEST_F(GridCells, AGridFreedWithAPassQueuedIsSkipped)
{
    // The kept round is the control: it shows that the queued pass does ask for cells, so the
    // silence of the freed round means something.
    for (const bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "freed" : "kept");
        auto f = std::make_unique<GridFixture>(10);
        f->source.asked.clear();
        f->grid->reloadData();
        EXPECT_TRUE(f->source.asked.empty()) << "the reload only queues the pass";
        // Freeing the scroll view frees the grid in it while the pass is still in the queue.
        if (freed)
            f->scroll.reset();
        settle();
        // A kept grid's pass asks for its cells; a freed grid's pass never runs, so nothing it
        // would ask for is asked, and none of its cells is left behind.
        if (freed) {
            EXPECT_TRUE(f->source.asked.empty());
            EXPECT_EQ(CountedCell::alive, 0);
        } else {
            EXPECT_EQ(std::set<NSInteger>(f->source.asked.begin(), f->source.asked.end()), f->shownIndexes());
            EXPECT_FALSE(f->source.asked.empty());
        }
        f.reset();
    }
}

} // namespace

namespace {

TEST_F(GridCells, AGridTallerThanAQtWidgetStillShowsItsLastRow)
{
    GridFixture f(1000000); // 333,334 rows of 110 points: far past Qt's 16,777,215 pixels
    // The height is 333,334 x 110 + 10 = 36,666,750 points, so the case really is past the limit.
    ASSERT_GT(f.grid->frame().size.height, 16777215.0);
    f.grid->scrollToLastCell();
    settle();
    GridCellView* last = f.grid->visibleCellAtIndex(999999);
    ASSERT_TRUE(last);
    // The frame keeps the full height while the widget under it stays within the limit, so a place
    // in the widget can't be taken straight from the frame.
    EXPECT_LE(f.grid->height(), 16777215);
    // Where Qt shows the cell, in the scroll view: inside it, where the geometry says.
    const QRect shown(last->mapTo(f.scroll.get(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(f.scroll->rect().contains(shown)) << shown.y() << " in " << f.scroll->height();
    // The expected place comes from the grid's own geometry, turned into the clip view's
    // coordinates and then Qt's, to be set against where the widget really is.
    const CGRect inClip = f.grid->convertRectToView(last->frame(), f.scroll->contentView());
    const QRectF expected = f.scroll->contentView()->qtRectFromBounds(inClip);
    EXPECT_EQ(shown.topLeft(), expected.topLeft().toPoint());
    EXPECT_EQ(f.shownIndexes(), expectedVisible(*f.grid));
}

} // namespace
