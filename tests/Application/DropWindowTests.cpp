/*
 * Checks the drop window from its parts up to the whole: the view that judges drags and animates
 * dashes, the button's drawing, and the shared window controller that holds both. Drags are built
 * in memory from paths and passed straight to the view's dragging methods, so no mouse is
 * involved. Drawing is checked by rendering a view into an image, or by a window screenshot, and
 * reading single pixels. The DropWindowController tests share one controller and window, so state
 * left by one is seen by the next.
 */
#include "Kadrix/Core/Sources/Drop window/DropButton.h"
#include "Kadrix/Core/Sources/Drop window/DropButtonCell.h"
#include "Kadrix/Core/Sources/Drop window/DropView.h"
#include "Kadrix/Core/Sources/Drop window/DropWindowController.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSVisualEffectView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/Dispatch/Dispatch.h"
#include "tests/Application/RecordingDocumentController.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

using KadrixTest::RecordingDocumentController;

namespace {

// The paths need not exist: they become file URLs in the order given, which is enough for tests
// that look at extensions.
std::unique_ptr<QMimeData> filesDrag(const std::vector<std::string>& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data->setUrls(urls);
    return data;
}

// The info is built from the address of data, so callers keep the data in a variable that lives as
// long as the info is used. The point (100, 100) lies inside the 200 by 150 views used here.
NSDraggingInfo infoFor(const QMimeData& data)
{
    return NSDraggingInfo(&data, CGPointMake(100, 100), NSDragOperationEvery, nullptr);
}

// The view drawn into an image of its size: white where nothing was drawn.
QImage rendering(DropView& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

std::filesystem::path screenshotPath(const std::string& name)
{
    // ORBEL_SCREENSHOT_DIR keeps the picture for a person to look at.
    const char* folder = std::getenv("ORBEL_SCREENSHOT_DIR");
    // The parentheses make the name go onto whichever folder was chosen; without the variable that
    // is "shots" in the sandbox.
    return (folder ? std::filesystem::path(folder) : OrbelTest::sandboxDirectory() / "shots") / name;
}

} // namespace

TEST(DropView, AcceptsDragsHoldingAMovieAndAnimatesOnlyThen)
{
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        NSDragOperation operation;
    };
    const Case cases[] = {
        {"a movie with a text file", {"/tmp/notes.txt", "/tmp/Holiday.mov"}, NSDragOperationCopy},
        {"a movie by any of the type table's extensions", {"/tmp/clip.MKV"}, NSDragOperationCopy},
        {"text files only", {"/tmp/a.txt", "/tmp/b.md"}, NSDragOperationNone},
        {"a folder without a movie extension", {"/tmp/Movies"}, NSDragOperationNone},
        {"a movie without an extension", {"/tmp/holiday"}, NSDragOperationNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, so a timer started by an accepted drag cannot carry over into
        // a refused one.
        DropView view(CGRectMake(0, 0, 200, 150));
        const auto data = filesDrag(c.paths);
        EXPECT_EQ(view.draggingEntered(infoFor(*data)), c.operation);
        EXPECT_EQ(view.progressTimer() != nullptr, c.operation == NSDragOperationCopy);
        if (view.progressTimer()) {
            EXPECT_TRUE(view.progressTimer()->isActive());
            // In milliseconds: 20 ticks a second, each moving the dashes by 0.3.
            EXPECT_EQ(view.progressTimer()->interval(), 50);
        }
    }
}

TEST(DropView, RefusesDragsWithoutFileNames)
{
    DropView view(CGRectMake(0, 0, 200, 150));
    QMimeData text;
    // A movie's path, but as plain text and not as a URL, so the extension alone must not get the
    // drag accepted.
    text.setText("/tmp/Holiday.mov");
    EXPECT_EQ(view.draggingEntered(infoFor(text)), NSDragOperationNone);
    EXPECT_FALSE(view.performDragOperation(infoFor(text)));
    EXPECT_EQ(view.progressTimer(), nullptr);
}

TEST(DropView, TheDashesStopWhereTheyWereAndGoOnFromThere)
{
    DropView view(CGRectMake(0, 0, 200, 150));
    EXPECT_EQ(view.progress(), 1.0);
    const auto movie = filesDrag({"/tmp/Holiday.mov"});
    ASSERT_EQ(view.draggingEntered(infoFor(*movie)), NSDragOperationCopy);
    // The timer's ticks, as the main loop would deliver them.
    ASSERT_TRUE(dispatch_main_queue_run_until([&] { return view.progress() >= 1.0 + 2 * 0.3 - 1e-9; }, 5));
    view.draggingExited(nullptr);
    EXPECT_EQ(view.progressTimer(), nullptr);
    const CGFloat stopped = view.progress();
    // Long enough for about four ticks of 50 ms, so a timer still running would show up as a
    // changed progress.
    dispatch_main_queue_run_until([] { return false; }, 0.2);
    EXPECT_EQ(view.progress(), stopped);

    // A second entry goes on from the same phase; entering again while animating keeps one timer.
    ASSERT_EQ(view.draggingEntered(infoFor(*movie)), NSDragOperationCopy);
    ASSERT_EQ(view.draggingEntered(infoFor(*movie)), NSDragOperationCopy);
    ASSERT_NE(view.progressTimer(), nullptr);
    EXPECT_TRUE(view.progressTimer()->isActive());
    // Called by hand with no main loop run since the re-entry, so no timer tick can add to it:
    // from 1.6 the result is 1.9. Starting over at 1.0 would give 1.3 and fail.
    view.updateProgress();
    EXPECT_NEAR(view.progress(), stopped + 0.3, 1e-9);
    view.draggingEnded(infoFor(*movie));
    EXPECT_EQ(view.progressTimer(), nullptr);
}

TEST(DropView, DroppingHandsEveryLocationToTheDocumentController)
{
    // The view is never given a controller. This one is reached as the shared controller, so it
    // has to exist before the drop.
    RecordingDocumentController controller;
    const auto folder = OrbelTest::freshFolder("drop");
    OrbelTest::writeFile(folder / "Holiday.mov", "not really a movie");
    OrbelTest::writeFile(folder / "notes.txt", "text");
    std::filesystem::create_directories(folder / "Movies");
    OrbelTest::writeFile(folder / "Movies" / "inside.mp4", "x");

    DropView view(CGRectMake(0, 0, 200, 150));
    const auto data = filesDrag({(folder / "notes.txt").string(), (folder / "Holiday.mov").string()});
    EXPECT_TRUE(view.performDragOperation(infoFor(*data)));
    // The controller opens only the movie among them.
    EXPECT_EQ(controller.opened, (std::vector<std::string>{(folder / "Holiday.mov").string()}));

    // A folder whose name carries no movie extension is refused on entry, so dropping it
    // opens nothing, movies inside or not.
    controller.opened.clear();
    const auto movies = filesDrag({(folder / "Movies").string()});
    EXPECT_EQ(view.draggingEntered(infoFor(*movies)), NSDragOperationNone);
    EXPECT_TRUE(controller.opened.empty());
}

TEST(DropView, BorderSitsFortyPointsInAndVanishesInSmallViews)
{
    // 40 points come off each side: 200 - 80 = 120 wide and 150 - 80 = 70 high.
    EXPECT_EQ(DropView::borderRect(CGRectMake(0, 0, 200, 150)), CGRectMake(40, 40, 120, 70));
    // A width of 79 leaves 79 - 80 = -1, and below, a height of 60 leaves -20; either one alone
    // makes the rectangle null.
    EXPECT_TRUE(CGRectIsNull(DropView::borderRect(CGRectMake(0, 0, 79, 150))));
    EXPECT_TRUE(CGRectIsNull(DropView::borderRect(CGRectMake(0, 0, 200, 60))));

    // Drawn: a grey frame around that rectangle and nothing elsewhere.
    DropView view(CGRectMake(0, 0, 200, 150));
    const QImage image = rendering(view);
    const auto isWhite = [&](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::white); };
    EXPECT_TRUE(isWhite(20, 20));
    EXPECT_TRUE(isWhite(100, 75)); // inside
    // Somewhere along the top edge (Qt's y 40) the dashes are drawn.
    bool dashed = false;
    // The whole edge is scanned because a single pixel could fall in a gap between dashes. White
    // has the value 255, so anything under 200 was drawn.
    for (int x = 40; x < 160; ++x)
        dashed = dashed || image.pixelColor(x, 40).value() < 200;
    EXPECT_TRUE(dashed);

    // 70 points is less than the 80 the two margins take, so no border fits. Every fifth pixel in
    // both directions is sampled.
    DropView small(CGRectMake(0, 0, 70, 70));
    const QImage empty = rendering(small);
    for (int y = 0; y < empty.height(); y += 5)
        for (int x = 0; x < empty.width(); x += 5)
            ASSERT_EQ(empty.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST(DropButtonCell, DrawsACapitalisedWhiteTitleOnABlueCapsuleDarkerWhilePressed)
{
    const NSAttributedString title = DropButtonCell::styledTitle(NSAttributedString("open movies…"));
    EXPECT_EQ(title.string(), "OPEN MOVIES…");
    const NSAttributeDictionary attributes = title.attributesAtIndex(0);
    EXPECT_TRUE(attributes.count(NSForegroundColorAttributeName));

    DropButton button(CGRectMake(0, 0, 120, 24));
    button.setTitle("open");
    // Renders afresh on each call, so a change of the cell's highlight shows in the next colour
    // read. The transparent fill leaves alpha 0 wherever the button paints nothing.
    const auto colourAt = [&](int x, int y) {
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(x, y);
    };
    // The capsule's ends are round: its corner stays clear.
    EXPECT_EQ(colourAt(0, 0).alpha(), 0);
    // Half way down the 24-point button and beyond its left end, whose radius is 12. The tolerance
    // of 0.01 covers rounding to 8 bits, where 0.26 becomes 66/255, about 0.259.
    const QColor normal = colourAt(20, 12);
    EXPECT_NEAR(normal.redF(), 0.26, 0.01);
    EXPECT_NEAR(normal.greenF(), 0.56, 0.01);
    EXPECT_NEAR(normal.blueF(), 0.95, 0.01);
    button.dropCell()->setHighlighted(true);
    const QColor pressed = colourAt(20, 12);
    EXPECT_NEAR(pressed.redF(), 0.18, 0.01);
    EXPECT_NEAR(pressed.greenF(), 0.45, 0.01);
    EXPECT_NEAR(pressed.blueF(), 0.75, 0.01);
}

TEST(DropWindowController, OneSharedWindowShownAndHiddenAgain)
{
    // Holds only while nothing in the process has asked for the shared controller, so this test
    // must run before the others that use it.
    EXPECT_FALSE(DropWindowController::sharedControllerIsLoaded());
    DropWindowController& controller = DropWindowController::sharedController();
    EXPECT_TRUE(DropWindowController::sharedControllerIsLoaded());
    EXPECT_EQ(&DropWindowController::sharedController(), &controller);
    // Making the controller does not load its window; that waits until the window is shown or
    // asked for.
    EXPECT_FALSE(controller.isWindowLoaded());
    controller.showWindow(nullptr);
    NSWindow* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->styleMask() & NSWindowStyleMaskFullSizeContentView);
    EXPECT_TRUE(window->styleMask() & NSWindowStyleMaskTitled);
    // The translucent material holds the drop view, which fills the window.
    auto* material = dynamic_cast<NSVisualEffectView*>(window->contentView());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->material(), NSVisualEffectMaterial::Light);
    ASSERT_NE(controller.dropView(), nullptr);
    EXPECT_EQ(controller.dropView()->superview(), material);
    EXPECT_EQ(controller.dropView()->frame().size, window->contentView()->frame().size);
    EXPECT_EQ(controller.openButton()->action(), "openDocument:");

    // Closing hides the window without destroying it: the pointer stays usable, and showing again
    // brings back the same object.
    controller.close();
    EXPECT_FALSE(window->isVisible());
    controller.showWindow(nullptr);
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST(DropWindowController, ItsTextSaysWhatTheWindowTakes)
{
    DropWindowController& controller = DropWindowController::sharedController();
    // Called for its effect: the label and the drop view are there once the window has loaded.
    controller.window();
    ASSERT_NE(controller.detailLabel(), nullptr);
    const std::string text = controller.detailLabel()->stringValue();
    // Whatever the text names, the window takes: each extension it gives is a movie it accepts,
    // and a folder, which it refuses, is not promised.
    std::vector<std::string> extensions;
    // Collects the run of letters and digits after each dot, so ".mov, .mp4" gives "mov" and
    // "mp4". A full stop before a space or the end has an empty run and is skipped. The cast
    // matters because isalnum is undefined for negative values, which bytes of non-ASCII text can
    // be where char is signed.
    for (std::size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 1)) {
        std::size_t end = dot + 1;
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > dot + 1)
            extensions.push_back(text.substr(dot + 1, end - dot - 1));
    }
    // With no extensions found the loop below would pass without checking anything.
    EXPECT_FALSE(extensions.empty()) << text;
    for (const std::string& extension : extensions) {
        const auto drag = filesDrag({"/tmp/clip." + extension});
        EXPECT_EQ(controller.dropView()->draggingEntered(infoFor(*drag)), NSDragOperationCopy) << extension;
        // The view is shared, so the drag is ended to stop its timer before the next extension
        // enters.
        controller.dropView()->draggingEnded(infoFor(*drag));
    }
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    EXPECT_EQ(lower.find("folder"), std::string::npos) << text;
    const auto folder = OrbelTest::freshFolder("drop-text");
    const auto drag = filesDrag({folder.string()});
    EXPECT_EQ(controller.dropView()->draggingEntered(infoFor(*drag)), NSDragOperationNone);
}

TEST(DropWindowController, TheWindowShowsTheMaterialTheBorderAndTheButton)
{
    DropWindowController& controller = DropWindowController::sharedController();
    NSWindow& window = *controller.window();
    const QImage picture = OrbelTest::takeWindowScreenshot(window, screenshotPath("drop-window.png"));
    ASSERT_FALSE(picture.isNull());
    // Takes points in the view's own bounds, where y grows upwards, and converts them to Qt's
    // downward y before reading the picture.
    const auto colourAt = [&](const NSView& view, CGPoint point) {
        return OrbelTest::colourAt(picture, window, view, view.qtPointFromBounds(point));
    };
    DropView& drop = *controller.dropView();
    // The light material, outside the border.
    const QColor material = colourAt(drop, {20, 20});
    EXPECT_LE(OrbelTest::colourDistance(material, QColor::fromRgbF(0.93, 0.93, 0.93)), 2)
        << OrbelTest::colourName(material);
    // The grey dashes somewhere along the border's top edge (the line may straddle two rows).
    const CGRect border = DropView::borderRect(drop.bounds());
    ASSERT_FALSE(CGRectIsNull(border));
    // Starts at white and keeps the darkest value met, so gaps between dashes do no harm. The top
    // edge is at the maximum y, and half a point to either side reaches both rows the line may
    // touch.
    int darkest = 255;
    for (CGFloat x = CGRectGetMinX(border); x < CGRectGetMaxX(border); x += 1)
        for (const CGFloat y : {CGRectGetMaxY(border) - 0.5, CGRectGetMaxY(border) + 0.5})
            darkest = std::min(darkest, colourAt(drop, {x, y}).value());
    // Measured against the material actually found: with its value at 237, the dashes must be
    // darker than 207.
    EXPECT_LT(darkest, material.value() - 30);
    // The button's blue face, in its rounded left end where the title does not reach.
    DropButton& button = *controller.openButton();
    // Half the height is the radius of the rounded end, so (radius, radius) is the centre of that
    // curve; for a height of 24 it would be (12, 12).
    const CGFloat radius = button.bounds().size.height / 2;
    const QColor face = colourAt(button, {radius, radius});
    EXPECT_LE(OrbelTest::colourDistance(face, QColor::fromRgbF(0.26, 0.56, 0.95)), 2) << OrbelTest::colourName(face);
}
