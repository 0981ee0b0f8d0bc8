/*
 * Paints the sample window into a PNG, reads it back and compares single points with the colours
 * the cells should have drawn. The main queue has to run first so that the grid has cells, and the
 * selection has to be set before the picture is taken.
 */
#include "OrbelAppKit/Core/Sources/Grid/GridView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "tests/Grid/GridWindow.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

TEST(GridWindow, PaintsOffscreenWithTheVisibleCellsOnly)
{
    GridWindow shown = GridWindow::make();
    dispatch_main_queue_run_until([&] { return shown.grid->numberOfVisibleCells() > 0; }, 5);
    shown.grid->setSelection(NSIndexSet(NSInteger(5)));
    // The grid has 240 cells, so this bound fails if cells are made for rows out of view.
    EXPECT_LE(shown.grid->numberOfVisibleCells(), 4 * 4) << "four columns, at most four rows in view";
    const auto png = OrbelTest::sandboxDirectory() / "orbel-grid-window.png";
    ASSERT_TRUE(OrbelTest::saveWindowScreenshot(*shown.window, png));
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    // Between the first two cells the grid's dark background; in the first cell the sky at the
    // top-left of its picture; around the picture of the selected cell its blue card, and the
    // background around that of the cell before it.
    NSWindow& window = *shown.window;
    const auto colourAt = [&](const NSView& view, CGPoint point) {
        return OrbelTest::colourAt(image, window, view, view.qtPointFromBounds(point));
    };
    const auto expectColour = [](const QColor& seen, const QColor& expected, const char* what) {
        // A small distance is allowed because colours are rounded to 8 bits: 0.45 * 255 is 114.75.
        EXPECT_LE(OrbelTest::colourDistance(seen, expected), 3)
            << what << ": " << OrbelTest::colourName(seen) << " for " << OrbelTest::colourName(expected);
    };
    const QColor background = QColor::fromRgbF(0.16, 0.16, 0.16);
    const CGRect first = *shown.grid->frameForCellInGridAtIndex(0);
    // The gap is 8 points wide, so 4 past the cell is its middle.
    expectColour(colourAt(*shown.grid, {CGRectGetMaxX(first) + 4, CGRectGetMidY(first)}), background, "gap");
    GridCellView* firstCell = shown.grid->visibleCellAtIndex(0);
    ASSERT_NE(firstCell, nullptr);
    const CGSize cell = firstCell->bounds().size;
    // The picture starts 8 points in from the left and the top, so this point is 4 points inside
    // it, clear of the sun and the hills.
    expectColour(colourAt(*firstCell, {12, cell.height - 12}), QColor::fromRgbF(0.25, 0.75, 0.85), "sky");
    GridCellView* selected = shown.grid->visibleCellAtIndex(5);
    GridCellView* unselected = shown.grid->visibleCellAtIndex(4);
    ASSERT_TRUE(selected && unselected);
    // x 5 lies between the card's edge at 3 and the picture's at 8, and half the height keeps
    // clear of the rounded corners.
    expectColour(colourAt(*selected, {5, cell.height / 2}), QColor::fromRgbF(0.16, 0.45, 0.95), "selected");
    expectColour(colourAt(*unselected, {5, cell.height / 2}), background, "not selected");
}
