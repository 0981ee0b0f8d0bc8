/*
 * Checks the arithmetic that turns width, cell size, zoom, spacing and count into columns, rows,
 * height and frames, and back from points to cells. The pitch, a zoomed cell plus one gap,
 * underlies all of it. Exact lookups answer nothing for gaps and edges, while the extended ones
 * give the nearest slot to the left or above, even outside the grid. Most fixtures use 100-point
 * cells with 10-point gaps in 430 points, which makes 3 columns.
 */
#include "tests/Grid/GridTestSupport.h"

#include <gtest/gtest.h>

using namespace GridTest;

namespace {

// The fields from width to count are the input; cols, rows and height are what the grid must
// report.
struct LayoutCase {
    const char* name;
    CGFloat width;
    CGSize cell;
    CGFloat zoom;
    CGSize spacing;
    NSInteger count;
    NSInteger cols;
    NSInteger rows;
    CGFloat height;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

// The parameterised tests run under the suite name Cases/GridGeometry, so the plain tests named
// GridGeometry below don't clash with this fixture class.
class GridGeometry : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GridGeometry, ColumnsRowsAndHeightFollowWidthSizeZoomSpacingAndCount)
{
    const LayoutCase& c = GetParam();
    GridFixture f(0, CGRectMake(0, 0, c.width, 300), c.spacing);
    f.grid->setCellSize(c.cell);
    f.grid->setZoomFactor(c.zoom);
    // The reload reads the count from the source, so it must be set first.
    f.source.count = c.count;
    f.grid->reloadData();
    settle();
    EXPECT_EQ(f.grid->numberOfCols(), c.cols);
    EXPECT_EQ(f.grid->numberOfRows(), c.rows);
    EXPECT_DOUBLE_EQ(f.grid->contentHeight(), c.height);
    EXPECT_DOUBLE_EQ(f.grid->frame().size.height, c.height);
    EXPECT_DOUBLE_EQ(f.grid->frame().size.width, c.width) << "a refresh never changes the width";
}

// Columns are the width over the pitch, rounded down but at least 1; rows are the count over the
// columns, rounded up; the height is rows x pitch plus one gap. For worked_example: 430 / 110
// gives 3, 10 / 3 gives 4, and 4 x 110 + 10 = 450. Zoom 2 makes the pitch 210, not 220. A pitch of
// zero or less gives one column and no rows. The names become part of the test names, so they must
// be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridGeometry,
    ::testing::Values(LayoutCase{"worked_example", 430, {100, 100}, 1.0, {10, 10}, 10, 3, 4, 450},
                      LayoutCase{"narrower_than_one_pitch", 50, {100, 100}, 1.0, {10, 10}, 3, 1, 3, 340},
                      LayoutCase{"exactly_three_pitches", 330, {100, 100}, 1.0, {10, 10}, 6, 3, 2, 230},
                      LayoutCase{"seven_cells_in_three_columns", 330, {100, 100}, 1.0, {10, 10}, 7, 3, 3, 340},
                      LayoutCase{"no_cells", 430, {100, 100}, 1.0, {10, 10}, 0, 3, 0, 10},
                      LayoutCase{"no_cells_no_spacing", 430, {100, 100}, 1.0, {0, 0}, 0, 4, 0, 0},
                      LayoutCase{"zoom_doubles_cells_not_gaps", 430, {100, 100}, 2.0, {10, 10}, 3, 2, 2, 430},
                      LayoutCase{"zero_pitch_one_column_no_rows", 430, {0, 0}, 1.0, {0, 0}, 5, 1, 0, 0},
                      LayoutCase{"negative_pitch_one_column_no_rows", 430, {-20, -20}, 1.0, {10, 10}, 5, 1, 0, 10}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(GridGeometry, WorkedExampleFramesAndHitTests)
{
    GridFixture f(10);
    ASSERT_EQ(f.grid->numberOfCols(), 3);
    EXPECT_EQ(*f.grid->frameForCellInGridAtIndex(0), CGRectMake(10, 10, 100, 100));
    EXPECT_EQ(*f.grid->frameForCellInGridAtIndex(4), CGRectMake(120, 120, 100, 100));
    EXPECT_EQ(*f.grid->frameForCellInGridAtIndex(9), CGRectMake(10, 340, 100, 100));
    EXPECT_FALSE(f.grid->frameForCellInGridAtIndex(10));
    EXPECT_FALSE(f.grid->frameForCellInGridAtIndex(-1));
    EXPECT_FALSE(f.grid->frameForCellInGridAtIndex(NSNotFound));

    // Column 0 runs from 10 to 110 with both edges left out, so 110 and 120 belong to no column.
    // The grid's 3 columns are no limit: 1005 falls in column 9, which starts at 1000.
    const struct {
        CGFloat x;
        std::optional<NSInteger> col;
    } exact[] = {
        {5, std::nullopt}, {110, std::nullopt}, {120, std::nullopt}, {15, 0}, {109.9, 0}, {121, 1}, {-5, std::nullopt},
        {1005, 9}};
    for (const auto& row : exact)
        EXPECT_EQ(f.grid->colForLocationX(row.x), row.col) << "x = " << row.x;

    // Here the column is (x - 10) / 110 rounded down, so a gap goes to the column on its left and
    // -200 gives -210 / 110, or -2.
    const struct {
        CGFloat x;
        NSInteger col;
    } extended[] = {{5, -1}, {115, 0}, {120, 1}, {-200, -2}, {10, 0}};
    for (const auto& row : extended)
        EXPECT_EQ(f.grid->extendedColForLocationX(row.x), row.col) << "x = " << row.x;

    EXPECT_EQ(f.grid->indexForCellInGridAtPosition(3, 0), 9);
    // Row 3, column 1 would be index 10, one past the last cell.
    EXPECT_FALSE(f.grid->indexForCellInGridAtPosition(3, 1));
    EXPECT_FALSE(f.grid->indexForCellInGridAtPosition(-1, 0));
    // Column 3 is refused although 0 x 3 + 3 = 3 is a valid index; otherwise it would alias row 1,
    // column 0.
    EXPECT_FALSE(f.grid->indexForCellInGridAtPosition(0, 3));
    EXPECT_EQ(f.grid->indexForCellInGridAtLocation(CGPointMake(150, 150)), 4);
    EXPECT_FALSE(f.grid->indexForCellInGridAtLocation(CGPointMake(115, 150))) << "the gap between cells";
    EXPECT_FALSE(f.grid->indexForCellInGridAtLocation(CGPointMake(150, 400))) << "past the last cell";
    // A position needs a slot but no cell, so the empty place after cell 9 still has one.
    EXPECT_EQ(f.grid->positionForLocation(CGPointMake(150, 400)), (GridPosition{3, 1}));
    EXPECT_EQ(f.grid->extendedPositionForLocation(CGPointMake(5, 225)), (GridPosition{1, -1}));
}

// With no gap, cell 0 starts at x = 0. The exact lookup leaves that edge out, while the extended
// one counts it in.
TEST(GridGeometry, WithoutSpacingTheLeftEdgeBelongsToNoExactColumn)
{
    GridFixture f(10, CGRectMake(0, 0, 430, 300), {0, 0});
    EXPECT_FALSE(f.grid->colForLocationX(0));
    EXPECT_EQ(f.grid->colForLocationX(0.5), 0);
    EXPECT_EQ(f.grid->extendedColForLocationX(0), 0);
}

TEST(GridGeometry, HeightIsReplacedOnlyWhenOffByMoreThanOnePoint)
{
    GridFixture f(10);
    ASSERT_DOUBLE_EQ(f.grid->frame().size.height, 450);
    // The content needs 450 points. A height off by exactly 1 is kept, and one off by 1.5 is put
    // back to 450.
    const struct {
        CGFloat startHeight;
        CGFloat expected;
    } cases[] = {{451, 451}, {449, 449}, {451.5, 450}, {448.5, 450}};
    for (const auto& c : cases) {
        f.grid->setFrameSize(CGSizeMake(430, c.startHeight));
        f.grid->reloadData();
        EXPECT_DOUBLE_EQ(f.grid->frame().size.height, c.expected) << "from " << c.startHeight;
    }
}

// A zero pitch would be the divisor in the column, row and hit tests, so each answers with a fixed
// fallback: one column, no rows, no cell, slot 0.
TEST(GridGeometry, ZeroPitchNeverDividesAndShowsNothing)
{
    GridFixture f(10);
    f.grid->setCellSize(CGSizeMake(0, 0));
    f.grid->setSpacingSize(CGSizeMake(0, 0));
    settle();
    EXPECT_EQ(f.grid->numberOfCols(), 1);
    EXPECT_EQ(f.grid->numberOfRows(), 0);
    EXPECT_FALSE(f.grid->colForLocationX(10));
    EXPECT_EQ(f.grid->extendedRowForLocationY(10), 0);
    EXPECT_EQ(f.grid->numberOfVisibleRows(), 0);
    EXPECT_FALSE(f.grid->indexForCellInGridAtLocation(CGPointMake(0, 0)));
}

TEST(GridGeometry, EnumeratePositionsPassesPlacesOutsideTheGridUnclamped)
{
    GridFixture f(10);
    std::vector<GridPosition> positions;
    // x from -50 to 50 covers columns -1 and 0, and y from 15 to 65 stays in row 0. Callers get
    // the negative column as it is and must check it themselves.
    f.grid->enumeratePositionForRect(CGRectMake(-50, 15, 100, 50), [&](NSInteger row, NSInteger col) {
        positions.push_back({row, col});
    });
    EXPECT_EQ(positions, (std::vector<GridPosition>{{0, -1}, {0, 0}}));
    positions.clear();
    // A rectangle of no width still meets the column it stands in; y from 15 to 215 reaches rows 0
    // and 1.
    f.grid->enumeratePositionForRect(CGRectMake(50, 15, 0, 200), [&](NSInteger row, NSInteger col) {
        positions.push_back({row, col});
    });
    EXPECT_EQ(positions, (std::vector<GridPosition>{{0, 0}, {1, 0}}));
}

} // namespace
