/*
 * Checks which cell indexes a grid walks for a given visible area. A Walk builds a grid in its
 * scroll view, without a data source, and its walk method sets the area and collects the indexes
 * that the grid hands to the block. Two tests compare these with lists worked out by hand, and the
 * third compares them with a plain scan over every index on random grids. The grid needs its cell
 * size, spacing, count and height before either is asked, since the scan reads all of them.
 */
#include "tests/Grid/GridTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace GridTest;

namespace {

// A grid whose visible area the test chooses.
class ClippedGrid : public GridView {
public:
    // The area comes from the clip field, so it can lie beside or outside the grid without any
    // scrolling.
    CGRect clippedRect() const override { return clip; }
    CGRect clip = CGRectZero;

protected:
    // GridView::create builds the object, so GridView needs access to the protected constructor.
    friend class GridView;
    explicit ClippedGrid(CGRect frame) : GridView(frame) {}
};

struct Walk {
    ClippedGrid* grid;
    std::unique_ptr<NSScrollView> scroll;
    Walk(CGFloat width, CGSize cell, CGSize spacing, NSInteger count)
    {
        grid = GridView::create<ClippedGrid>(CGRectMake(0, 0, width, 100));
        scroll.reset(grid->scrollView());
        grid->setCellSize(cell);
        grid->setSpacingSize(spacing);
        grid->setNumberOfCells(count);
        // The frame comes last because contentHeight depends on the cell size, spacing and count.
        // bruteForce cuts its area to the bounds, so a frame left too low would lose the rows
        // further down.
        grid->setFrameSize(CGSizeMake(width, grid->contentHeight()));
    }
    ~Walk()
    {
        // The scroll view goes first, then settle runs the deletions this leaves queued, so they
        // do not spill into the next Walk.
        scroll.reset();
        settle();
    }
    std::vector<NSInteger> walk(CGRect clip) const
    {
        grid->clip = clip;
        std::vector<NSInteger> indexes;
        grid->enumerateIndexOfVisibleCellsUsingBlock([&](NSInteger index) { indexes.push_back(index); });
        return indexes;
    }
    // Every existing cell whose place, counting the gap after it, meets the visible area (its
    // far edges included), in index order.
    std::vector<NSInteger> bruteForce(CGRect clip) const
    {
        // An area that misses the grid gives the null rectangle and an empty result. An area of
        // zero size inside the grid is not null and goes on to the scan, where a point can still
        // meet a cell.
        const CGRect visible = CGRectIntersection(clip, grid->bounds());
        std::vector<NSInteger> indexes;
        if (CGRectIsNull(visible))
            return indexes;
        const CGSize zoomed = grid->zoomedCellSize();
        const CGSize gap = grid->spacingSize();
        // The distance from one cell to the next, gap included. With cells of 100 and gaps of 10,
        // row 1 begins at 1 * 110 + 10 = 120 and its place ends at 230, so an area from y 130 to
        // 180 meets row 1 alone.
        const CGFloat pw = zoomed.width + gap.width;
        const CGFloat ph = zoomed.height + gap.height;
        const NSInteger cols = grid->numberOfCols();
        for (NSInteger index = 0; index < grid->numberOfCells(); ++index) {
            const NSInteger row = index / cols;
            const NSInteger col = index % cols;
            // An area that ends exactly where a row begins takes that row (<=), while one that
            // begins exactly where a row's place ends does not (>). Columns follow the same rule.
            const bool rowMeets =
                row * ph + gap.height <= CGRectGetMaxY(visible) && (row + 1) * ph + gap.height > CGRectGetMinY(visible);
            const bool colMeets =
                col * pw + gap.width <= CGRectGetMaxX(visible) && (col + 1) * pw + gap.width > CGRectGetMinX(visible);
            if (rowMeets && colMeets)
                indexes.push_back(index);
        }
        return indexes;
    }
};

// Both ends are included; a "to" below "from" gives an empty list.
std::vector<NSInteger> range(NSInteger from, NSInteger to)
{
    std::vector<NSInteger> indexes;
    for (NSInteger i = from; i <= to; ++i)
        indexes.push_back(i);
    return indexes;
}

TEST(GridVisibleWalk, NamedCases)
{
    // 10 cells, 4 columns of 100 without spacing, 3 rows (the last holding 2 cells).
    Walk w(400, {100, 100}, {0, 0}, 10);
    ASSERT_EQ(w.grid->numberOfCols(), 4);
    EXPECT_EQ(w.walk(CGRectMake(0, 0, 400, 300)), range(0, 9)) << "everything visible, each once, in order";
    // The area runs from x 100.5 to 299.5. Column 0 ends at 100 and column 3 begins at 300, so
    // both stay out.
    EXPECT_EQ(w.walk(CGRectMake(100.5, 0, 199, 300)), (std::vector<NSInteger>{1, 2, 5, 6, 9}))
        << "columns 1 and 2 only";

    Walk tall(400, {100, 100}, {0, 0}, 20); // 5 rows
    EXPECT_EQ(tall.walk(CGRectMake(0, 250, 400, 100)), range(8, 15)) << "inside rows 2 and 3";
    EXPECT_EQ(tall.walk(CGRectMake(0, 250, 400, 150)), range(8, 19)) << "bottom edge on row 4's top edge";

    Walk spaced(430, {100, 100}, {10, 10}, 10);
    EXPECT_EQ(spaced.walk(CGRectMake(0, 130, 430, 50)), range(3, 5)) << "x inside the left gap starts at column 0";
}

TEST(GridVisibleWalk, EdgeAreasWalkOnlyCellsThatExist)
{
    Walk w(400, {100, 100}, {0, 0}, 10);
    EXPECT_EQ(w.walk(CGRectMake(150, 150, 0, 0)), (std::vector<NSInteger>{5})) << "a point walks its one cell";
    EXPECT_TRUE(w.walk(CGRectMake(500, 0, 100, 300)).empty()) << "right of the last column: not every cell";
    EXPECT_TRUE(w.walk(CGRectMake(0, 400, 400, 300)).empty()) << "below the grid";
    EXPECT_TRUE(w.walk(CGRectMake(-300, -300, 100, 100)).empty()) << "above and left of the grid";
    // Columns 2 and 3 of the last row would be indexes 10 and 11, but the grid ends at 9.
    EXPECT_EQ(w.walk(CGRectMake(250, 250, 150, 50)), (std::vector<NSInteger>{}))
        << "the empty end of the short last row";
    // The right edge at x 100 touches the start of column 1, so 9 is walked along with 8.
    EXPECT_EQ(w.walk(CGRectMake(50, 250, 50, 50)), (std::vector<NSInteger>{8, 9}));
}

TEST(GridVisibleWalk, MatchesBruteForceOverRandomGridsAndClips)
{
    // The fixed seed gives the engine the same sequence on each run. A failure prints the whole
    // grid and area, enough to repeat it as a named case.
    std::mt19937 random(27);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 300; ++round) {
        const CGFloat width = pick(10, 600);
        const CGSize cell = CGSizeMake(pick(5, 120), pick(5, 120));
        const CGSize spacing = CGSizeMake(pick(0, 15), pick(0, 15));
        const NSInteger count = pick(0, 60);
        Walk w(width, cell, spacing, count);
        for (int clipRound = 0; clipRound < 8; ++clipRound) {
            // Areas start up to 100 points outside the frame, and about one width or height in
            // four is at most 2 points, which puts the edge rules to work.
            const CGFloat height = w.grid->frame().size.height;
            // Thin, empty and wide areas, inside and beside the grid.
            const CGRect clip =
                CGRectMake(pick(-100, int(width) + 100), pick(-100, int(height) + 100),
                           pick(0, 3) == 0 ? pick(0, 2) : pick(0, 700), pick(0, 3) == 0 ? pick(0, 2) : pick(0, 700));
            EXPECT_EQ(w.walk(clip), w.bruteForce(clip))
                << "width " << width << " cell " << cell.width << "x" << cell.height << " spacing " << spacing.width
                << "x" << spacing.height << " count " << count << " clip " << clip.origin.x << "," << clip.origin.y
                << " " << clip.size.width << "x" << clip.size.height;
        }
    }
}

} // namespace
