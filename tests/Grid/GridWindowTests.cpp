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
    EXPECT_LE(shown.grid->numberOfVisibleCells(), 4 * 4) << "four columns, at most four rows in view";
    const auto png = OrbelTest::sandboxDirectory() / "orbel-grid-window.png";
    ASSERT_TRUE(OrbelTest::saveWindowScreenshot(*shown.window, png));
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 700);
    std::filesystem::remove(png);
}
