/*
 * Renders the showcase window into a PNG below the sandbox directory, then loads the file again
 * and checks its size and two sample pixels.
 */
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/AppKit/ShowcaseWindow.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(Screenshot, AWindowIsWrittenAsAPicture)
{
    auto window = makeShowcaseWindow();
    const auto png = OrbelTest::sandboxDirectory() / "shots" / "showcase.png";
    ASSERT_TRUE(OrbelTest::saveWindowScreenshot(*window, png));
    const QImage picture(QString::fromStdString(png.string()));
    ASSERT_EQ(picture.size(), QSize(480, 320));
    // The grey background at the top-left corner, the picture area's gradient inside it.
    EXPECT_EQ(picture.pixelColor(4, 4).red(), picture.pixelColor(4, 4).blue());
    // Both gradient stops hold more blue than green (0.32 over 0.16, 0.42 over 0.18), so this
    // holds wherever along the gradient the pixel falls.
    const QColor inside = picture.pixelColor(40, 40);
    EXPECT_GT(inside.blue(), inside.green());
}
