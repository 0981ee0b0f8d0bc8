/*
 * Renders the form in the test process with its popover open, then judges the saved PNG by its
 * size and two sample pixels.
 */
#include "Platform/AppKit/NSPopover.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/AppKitControls/FormWindow.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(FormWindow, IsWrittenAsAPictureWithItsPopoverShown)
{
    FormWindow form = FormWindow::make();
    form.window->makeKeyAndOrderFront();
    form.showPopover();
    EXPECT_TRUE(form.popover->isShown());
    const auto png = OrbelTest::sandboxDirectory() / "shots" / "form.png";
    ASSERT_TRUE(OrbelTest::saveWindowScreenshot(*form.window, png));
    const QImage picture(QString::fromStdString(png.string()));
    ASSERT_EQ(picture.size(), QSize(560, 400));
    // The picture's gradient (bluish at its top-left) inside the grey backdrop.
    const QColor corner = picture.pixelColor(4, 4);
    // Equal red and blue mean a neutral grey, so (4, 4) must fall outside the picture while (30,
    // 30) falls inside it.
    EXPECT_EQ(corner.red(), corner.blue());
    const QColor gradient = picture.pixelColor(30, 30);
    EXPECT_GT(gradient.blue(), gradient.red());
}
