#include "tests/Document/DocumentTestSupport.h"

#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <cstdlib>

using namespace DocumentTest;
namespace fs = std::filesystem;

namespace {

// The document window at three moments, for a person to look at (ORBEL_SCREENSHOT_DIR keeps the
// pictures): the movie just opened, the strip with grabs, the GIF panel over the window.
TEST(DocumentScreenshots, MovieStripAndGIFPanel)
{
    const char* chosen = std::getenv("ORBEL_SCREENSHOT_DIR");
    const fs::path folder = chosen ? fs::path(chosen) : OrbelTest::sandboxDirectory() / "shots";
    auto document = openDocument(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25));
    document->showWindows();
    ASSERT_TRUE(seekExactly(*document, seconds(1.0)));
    settle(0.3);
    EXPECT_TRUE(OrbelTest::saveWindowScreenshot(*document->mainWindow(), folder / "document-opened.png"));

    GeneratePopoverController& popover = document->generatePopoverController();
    popover.setTimeRange(CMTimeRangeFromTimeToTime(seconds(0), seconds(5)));
    popover.setFramesCount(6);
    document->generateAutoGrabs(nullptr);
    ASSERT_TRUE(runUntil([&] { return !document->isProcessing(); }));
    document->grabsManager()->setSelection(NSIndexSet(NSInteger(2)));
    settle(1.5);
    EXPECT_TRUE(OrbelTest::saveWindowScreenshot(*document->mainWindow(), folder / "document-grabs.png"));

    document->grabsManager()->deselectAllItems();
    document->exportAllAsGIF(nullptr);
    ASSERT_NE(document->sheetController(), nullptr);
    settle(0.5);
    EXPECT_TRUE(OrbelTest::saveWindowScreenshot(*document->sheetController()->window(), folder / "document-gif-panel.png"));
    document->sheetController()->cancelExportation(nullptr);
    settle();
    document->close();
    settle();
}

} // namespace
