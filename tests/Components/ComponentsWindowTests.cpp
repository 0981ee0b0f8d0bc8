#include "Platform/AppKit/NSWindow.h"
#include "tests/Components/ComponentsWindow.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

TEST(ComponentsWindow, PaintsOffscreen)
{
    ComponentsWindow components = ComponentsWindow::make();
    const auto png = OrbelTest::sandboxDirectory() / "orbel-components-window.png";
    ASSERT_TRUE(OrbelTest::saveWindowScreenshot(*components.window, png));
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 640);
    std::filesystem::remove(png);
}
