#include "tests/Document/DocumentTestSupport.h"

#include "Kadrix/Core/Sources/Document/GIFExportPanelController.h"
#include "Kadrix/Core/Sources/Document/GrabsView.h"
#include "OrbelAppKit/Core/Sources/Components/LayeredImageView/LayeredImageView.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlideBar.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieViewController.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace DocumentTest;
namespace fs = std::filesystem;

namespace {

// The colour of a screenshot of a window at a point of one of its views (in the view's bounds).
QColor colourAt(const QImage& picture, NSWindow& window, const NSView& view, CGPoint point)
{
    return OrbelTest::colourAt(picture, window, view, view.qtPointFromBounds(point));
}

void expectColour(const QColor& shown, const QColor& expected, int tolerance, const std::string& what)
{
    EXPECT_LE(OrbelTest::colourDistance(shown, expected), tolerance)
        << what << ": " << OrbelTest::colourName(shown) << " for " << OrbelTest::colourName(expected);
}

// The mean grey of the middle of a picture (a tenth of each side left out), 0 to 255.
double meanGrey(const QImage& picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    int count = 0;
    for (int y = grey.height() / 10; y < grey.height() - grey.height() / 10; ++y)
        for (int x = grey.width() / 10; x < grey.width() - grey.width() / 10; ++x, ++count)
            sum += grey.constScanLine(y)[x];
    return count ? sum / count : -1;
}

// The timeline: the red cursor at the player's time, and the two dark grips of each handle.
void expectTimeline(const QImage& picture, NSWindow& window, MovieSlideBar& bar, CGFloat position)
{
    const CGRect b = bar.bounds();
    const CGFloat middle = CGRectGetMidY(b);
    const CGRect cursor = bar.cursorRectForTimePosition(position);
    expectColour(colourAt(picture, window, bar, {CGRectGetMidX(cursor), middle}), QColor::fromRgbF(0.99, 0.24, 0.22), 3,
                 "cursor");
    for (const CGRect handle : {bar.leftControlRectForBounds(b), bar.rightControlRectForBounds(b)}) {
        const CGFloat grip = CGRectGetMinX(handle) + (handle.size.width - 4) / 2;
        const QColor line = colourAt(picture, window, bar, {grip + 0.5, middle});
        const QColor between = colourAt(picture, window, bar, {grip + 1.5, middle});
        expectColour(line, Qt::black, 3, "grip");
        EXPECT_GE(OrbelTest::colourDistance(line, between), 40)
            << "between the grips: " << OrbelTest::colourName(between);
    }
}

// The document window at three moments, checked at known places and kept for a person to look
// at (ORBEL_SCREENSHOT_DIR keeps the pictures): the movie just opened, the strip with grabs, the
// GIF panel over the window.
TEST(DocumentScreenshots, MovieStripAndGIFPanel)
{
    const char* chosen = std::getenv("ORBEL_SCREENSHOT_DIR");
    const fs::path folder = chosen ? fs::path(chosen) : OrbelTest::sandboxDirectory() / "shots";
    auto document = openDocument(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25));
    document->showWindows();
    ASSERT_TRUE(seekExactly(*document, seconds(1.0)));
    settle(0.3);
    NSWindow& window = *document->mainWindow();
    MovieSlideBar* bar = document->movieViewController()->movieSlideBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(runUntil([&] { return std::abs(bar->timePosition() - 0.2) < 1e-9; }));
    const QImage opened = OrbelTest::takeWindowScreenshot(window, folder / "document-opened.png");
    ASSERT_FALSE(opened.isNull());
    expectTimeline(opened, window, *bar, 0.2);

    GeneratePopoverController& popover = document->generatePopoverController();
    popover.setTimeRange(CMTimeRangeFromTimeToTime(seconds(0), seconds(5)));
    popover.setFramesCount(6);
    document->generateAutoGrabs(nullptr);
    ASSERT_TRUE(runUntil([&] { return !document->isProcessing(); }));
    document->grabsManager()->setSelection(NSIndexSet(NSInteger(2)));
    settle(1.5);
    const QImage grabs = OrbelTest::takeWindowScreenshot(window, folder / "document-grabs.png");
    ASSERT_FALSE(grabs.isNull());
    // Each grab's frame, between the cell's edge and its picture, where the strip shows it: the
    // desktop's selection colour around the selected one, white around the others.
    const std::vector<GrabCell*>& cells = document->grabsView()->cells();
    ASSERT_EQ(cells.size(), 6u);
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    int checked = 0;
    for (std::size_t index = 0; index < cells.size(); ++index) {
        const GrabCell& cell = *cells[index];
        const CGPoint band = {(GrabCell::thumbnailInset + GrabCell::imageInset) / 2, CGRectGetMidY(cell.bounds())};
        if (!CGRectContainsPoint(cell.visibleRect(), band)) {
            EXPECT_NE(index, 2u) << "the selected grab is scrolled into view";
            continue;
        }
        ++checked;
        expectColour(colourAt(grabs, window, cell, band), index == 2 ? highlight : QColor(Qt::white), 3,
                     "frame of grab " + std::to_string(index));
    }
    EXPECT_GE(checked, 2);

    document->grabsManager()->deselectAllItems();
    document->exportAllAsGIF(nullptr);
    ASSERT_NE(document->sheetController(), nullptr);
    settle(0.5);
    GIFExportPanelController& panel = *document->sheetController();
    NSWindow& panelWindow = *panel.window();
    const QImage gif = OrbelTest::takeWindowScreenshot(panelWindow, folder / "document-gif-panel.png");
    ASSERT_FALSE(gif.isNull());
    // The preview shows the current grab fitted with its proportions on black: black at the
    // preview's side, and in the fitted part the grab's own picture (compared by its mean grey:
    // the preview is scaled).
    ASSERT_TRUE(panel.currentIndex().has_value());
    const CGImageRef shown = panel.grabItems().at(std::size_t(*panel.currentIndex()))->thumbnail();
    ASSERT_TRUE(shown);
    LayeredImageView& preview = *panel.imageView();
    const CGRect area = preview.bounds();
    const CGFloat scale = std::min(area.size.width / shown->width(), area.size.height / shown->height());
    const CGSize fitted = CGSizeMake(shown->width() * scale, shown->height() * scale);
    const CGRect picture = CGRectMake(CGRectGetMidX(area) - fitted.width / 2, CGRectGetMidY(area) - fitted.height / 2,
                                      fitted.width, fitted.height);
    if (CGRectGetMinX(picture) - CGRectGetMinX(area) >= 4)
        expectColour(colourAt(gif, panelWindow, preview, {CGRectGetMinX(area) + 2, CGRectGetMidY(area)}), Qt::black, 3,
                     "beside the picture");
    const QImage previewed = OrbelTest::partOfPicture(gif, panelWindow, preview, preview.qtRectFromBounds(picture));
    EXPECT_NEAR(meanGrey(previewed), meanGrey(QtBridge::toQImage(*shown)), 6);
    document->sheetController()->cancelExportation(nullptr);
    settle();
    document->close();
    settle();
}

} // namespace

namespace {

// The darkest grey a part of the window shows (0 black, 255 white).
int darkestGrey(const QImage& picture, NSWindow& window, const NSView& view)
{
    const QImage part = OrbelTest::partOfPicture(picture, window, view, view.qtRectFromBounds(view.bounds()))
                            .convertToFormat(QImage::Format_Grayscale8);
    int darkest = 255;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            darkest = std::min<int>(darkest, part.constScanLine(y)[x]);
    return darkest;
}

} // namespace

// A movie that cannot be played: its notice, and the player's buttons, which could do nothing,
// drawn as disabled: each picture far fainter than the same button's in a movie that plays.
TEST(DocumentScreenshots, AMovieThatCannotBePlayedShowsItsControlsDisabled)
{
    const char* chosen = std::getenv("ORBEL_SCREENSHOT_DIR");
    const fs::path folder = chosen ? fs::path(chosen) : OrbelTest::sandboxDirectory() / "shots";
    auto unplayable = openDocument(OrbelTest::fixturePath(OrbelTest::FixtureMovie::TextAsMov));
    auto playable = openDocument(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25));
    ASSERT_FALSE(unplayable->movie()->playable());
    unplayable->showWindows();
    playable->showWindows();
    settle(0.3);
    const QImage dead = OrbelTest::takeWindowScreenshot(*unplayable->mainWindow(), folder / "document-unplayable.png");
    const QImage alive = OrbelTest::takeWindowScreenshot(*playable->mainWindow(), folder / "document-playable.png");
    ASSERT_FALSE(dead.isNull());
    ASSERT_FALSE(alive.isNull());
    MovieViewController& off = *unplayable->movieViewController();
    MovieViewController& on = *playable->movieViewController();
    const std::pair<NSButton*, NSButton*> buttons[] = {
        {off.playPauseButton(), on.playPauseButton()}, {off.previousFrameButton(), on.previousFrameButton()},
        {off.nextFrameButton(), on.nextFrameButton()}, {off.beginClipButton(), on.beginClipButton()},
        {off.endClipButton(), on.endClipButton()},     {off.settingsButton(), on.settingsButton()},
        {off.volumeButton(), on.volumeButton()},       {off.rateButton(), on.rateButton()},
    };
    for (const auto& [disabled, enabled] : buttons) {
        ASSERT_FALSE(disabled->isEnabled());
        ASSERT_TRUE(enabled->isEnabled());
        const int faint = darkestGrey(dead, *unplayable->mainWindow(), *disabled);
        const int strong = darkestGrey(alive, *playable->mainWindow(), *enabled);
        // Dark on the light bar when enabled; no darker than the grey of disabled text otherwise.
        EXPECT_LE(strong, 60) << enabled->action();
        EXPECT_GE(faint, 160) << disabled->action();
    }
    unplayable->close();
    playable->close();
    settle();
}
