#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/Components/ComponentsWindow.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(ComponentsWindow, PaintsOffscreen)
{
    ComponentsWindow components = ComponentsWindow::make();
    const auto png = OrbelTest::sandboxDirectory() / "orbel-components-window.png";
    ASSERT_TRUE(OrbelTest::saveWindowScreenshot(*components.window, png));
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    // Points of the content view (y up) where the window's parts are placed: the swatch's blue,
    // the sky at the top-left of the picture, the background's grey gradient between them.
    NSWindow& window = *components.window;
    NSView& content = *window.contentView();
    const auto colourAt = [&](CGPoint point) {
        return OrbelTest::colourAt(image, window, content, content.qtPointFromBounds(point));
    };
    const auto expectColour = [](const QColor& seen, const QColor& expected, const char* what) {
        EXPECT_LE(OrbelTest::colourDistance(seen, expected), 3)
            << what << ": " << OrbelTest::colourName(seen) << " for " << OrbelTest::colourName(expected);
    };
    expectColour(colourAt({530, 340}), QColor::fromRgbF(0.2, 0.45, 0.8), "swatch");
    expectColour(colourAt({170, 360}), QColor::fromRgbF(0.45, 0.65, 0.9), "sky");
    const QColor background = colourAt({430, 150});
    EXPECT_LE(std::abs(background.red() - background.blue()), 1) << OrbelTest::colourName(background);
    EXPECT_GE(background.value(), int(0.88 * 255));
    EXPECT_LE(background.value(), int(0.97 * 255) + 1);
    // The progress bar (180 points from x 440, at 60) filled up to its value: a little before
    // 60% it shows the fill seen at 30%, a little after it the track, far from that fill.
    const CGFloat barY = 280;
    const QColor fill = colourAt({440 + 0.3 * 180, barY});
    EXPECT_LE(OrbelTest::colourDistance(colourAt({440 + 0.55 * 180, barY}), fill), 10) << OrbelTest::colourName(fill);
    EXPECT_GE(OrbelTest::colourDistance(colourAt({440 + 0.65 * 180, barY}), fill), 60) << OrbelTest::colourName(fill);
}
