/*
 * Drives the welcome window against real web pages: when it appears, its fixed size, what its page
 * loads, how hiding and showing again behave, and what is printed when the page cannot be read.
 * Tests that use the shared controller act on one window kept for the whole process, so each
 * starts from what the one before left. Tests that need another page first switch the main bundle
 * to a folder of their own, then build their own controller, because the page is looked up during
 * construction. Loading and scripts are asynchronous, so checks on the page wait by running the
 * event loop.
 */
#include "OrbelAppKit/Core/Sources/Components/Welcome/WelcomeWindowController.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "tests/Support/EventLoop.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"
#include "tests/Welcome/WelcomeTestSupport.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// The comma expression makes the call while static objects are initialised, ahead of the test
// bodies, so the variable is in the environment before the first web view exists. The value true
// only gives the constant something to hold.
const bool sandboxOff = (OrbelTest::allowWebEngineWithoutSandbox(), true);

// Finds the windows by type: a top-level widget counts when it is an NSWindow whose window
// controller is a WelcomeWindowController. Hidden windows count too, since Qt lists top-level
// widgets whether visible or not, so 1 means the window exists, not that it can be seen.
int welcomeWindowCount()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<NSWindow*>(widget);
            window && window->windowController() && dynamic_cast<WelcomeWindowController*>(window->windowController()))
            ++count;
    return count;
}

// Writes to the standard defaults, which the whole process shares. The value stays until the next
// call, so a test that depends on it sets it first.
void setUpdated(bool updated)
{
    NSUserDefaults::standardUserDefaults()->setBool(updated, std::string(DidUpdatedVersionKey));
}

// A bundle folder whose welcome page holds these bytes, made the main bundle.
std::filesystem::path useBundleWithPage(const std::string& html)
{
    const auto bundle = OrbelTest::freshFolder("bundle");
    OrbelTest::writeFile(bundle / "Info.plist",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<plist version=\"1.0\"><dict><key>CFBundleName</key>"
                         "<string>Kadrix</string></dict></plist>\n");
    // An empty string writes no page at all, which is how the missing page case is built. It does
    // not make an empty index.html.
    if (!html.empty())
        OrbelTest::writeFile(bundle / "WelcomeHTML" / "index.html", html);
    // The main bundle belongs to the process, so the switch lasts beyond this function.
    // Controllers built afterwards look for their page in this folder.
    EXPECT_TRUE(NSBundle::setMainBundlePath(bundle.string()));
    return bundle;
}

// Showing comes first, so a test begins with a visible window even if the one before left it
// hidden.
WelcomeWindowController& shownSharedController()
{
    WelcomeWindowController::showSharedWindow(nullptr);
    return WelcomeWindowController::sharedController();
}

// Gives -1 while there is no image or it is still loading. A picture that failed is complete with
// a natural width of 0, so waiting for a value above 0 accepts only a picture that really arrived.
constexpr auto PictureLoaded = "(function () { var p = document.images[0];"
                               " return p && p.complete ? p.naturalWidth : -1; })()";

} // namespace

// Has to run before any test that makes the shared window: the count includes hidden windows, so
// zero can no longer be reached once that window exists.
TEST(WelcomeWindow, NoUpdateMakesNothing)
{
    setUpdated(false);
    const std::string printed =
        OrbelTest::printedBy([] { WelcomeWindowController::showSharedWindowIfUpdate(nullptr); });
    EXPECT_EQ(welcomeWindowCount(), 0);
    EXPECT_EQ(printed, "");
}

TEST(WelcomeWindow, UpdateShowsOneFixedSizeWindowWithItsTitle)
{
    setUpdated(true);
    // The window is asked for twice, by both ways of showing it; a count of 1 proves that they
    // share one window.
    WelcomeWindowController::showSharedWindowIfUpdate(nullptr);
    WelcomeWindowController::showSharedWindow(nullptr);
    EXPECT_EQ(welcomeWindowCount(), 1);

    NSWindow* window = WelcomeWindowController::sharedController().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), "Welcome");
    // The frame may include the title bar, so it is converted to the content area, which is what
    // the 760 by 600 limits below describe.
    const CGSize size = window->contentRectForFrameRect(window->frame()).size;
    EXPECT_EQ(size.width, 760);
    EXPECT_EQ(size.height, 600);
    EXPECT_EQ(window->contentMinSize().width, 760);
    EXPECT_EQ(window->contentMinSize().height, 600);
    EXPECT_EQ(window->contentMaxSize().width, 760);
    EXPECT_EQ(window->contentMaxSize().height, 600);
    // What a drag of the window's edges comes to: Qt keeps the window within its limits.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    // The web view fills the window.
    auto& controller = WelcomeWindowController::sharedController();
    EXPECT_EQ(window->contentView(), controller.webView());
}

TEST(WelcomeWindow, BundledPageLoadsWithItsPictureAndMessageHandler)
{
    // Uses the page that the shared controller loads by itself; nothing here starts a load, the
    // test only waits for it.
    auto& controller = WelcomeWindowController::sharedController();
    WKWebView& view = *controller.webView();
    ASSERT_TRUE(OrbelTest::waitForLoad(view));
    EXPECT_EQ(OrbelTest::evaluate(view, "document.title").toString(), QStringLiteral("Welcome to Kadrix"));
    // The picture comes by a relative path from the page's folder in the bundle.
    ASSERT_TRUE(OrbelTest::runEventLoopUntil([&] { return OrbelTest::evaluate(view, PictureLoaded).toInt() > 0; },
                                             OrbelTest::pagePatienceMilliseconds));
    // The wait above ends at the first width over 0; this pins the exact picture.
    EXPECT_EQ(OrbelTest::evaluate(view, PictureLoaded).toInt(), 320);
    // If the handler were missing, reading postMessage from it would throw. The script would then
    // have no result, and the empty string would not match "function".
    EXPECT_EQ(
        OrbelTest::evaluate(view, "typeof window.webkit.messageHandlers.closeWelcomeWindow.postMessage").toString(),
        QStringLiteral("function"));
    // Only registered names exist, exactly as spelt.
    EXPECT_EQ(OrbelTest::evaluate(view, "typeof window.webkit.messageHandlers.CloseWelcomeWindow").toString(),
              QStringLiteral("undefined"));
}

// Hides the shared window in two ways and shows it again after each. With the page's own button
// the mark is gone ("undefined") and one load is counted; with the close button the mark is still
// there ("boolean") and the count stays 0.
TEST(WelcomeWindow, HiddenByThePageItReloadsClosedByTheUserItStaysAsLeft)
{
    const struct {
        const char* name;
        std::function<void(NSWindow&, WKWebView&)> hide;
        bool reloads;
    } cases[] = {
        {"the page's close message",
         [](NSWindow&, WKWebView& view) { OrbelTest::evaluate(view, "document.getElementById('start').click()"); },
         true},
        {"the window's close button", [](NSWindow& window, WKWebView&) { window.performClose(nullptr); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& controller = shownSharedController();
        NSWindow* window = controller.window();
        WKWebView& view = *controller.webView();
        // A load still under way must end before the mark is set and counting starts, or it could
        // wipe the mark or be counted as the reload.
        ASSERT_TRUE(OrbelTest::waitForLoad(view));
        // A mark that only the page shown now has: a reload wipes it.
        OrbelTest::evaluate(view, "window.seenBefore = true");
        int loads = 0;
        view.onLoadFinished = [&](bool ok) { loads += ok ? 1 : 0; };

        c.hide(*window, view);
        // Hiding may already have happened while the click's script was being waited for, or may
        // come later through the event loop; waiting on the state covers both.
        ASSERT_TRUE(
            OrbelTest::runEventLoopUntil([&] { return !window->isVisible(); }, OrbelTest::pagePatienceMilliseconds));
        // Only this case waits for a load. The fresh page has to be in place before the mark is
        // looked for, otherwise the old page could still answer.
        if (c.reloads) {
            EXPECT_FALSE(window->isClosed()) << "ordered out, not closed";
            ASSERT_TRUE(OrbelTest::runEventLoopUntil([&] { return loads == 1; }, OrbelTest::pagePatienceMilliseconds));
        }

        // Shown again: the same window, with a fresh page or the page as it was left.
        WelcomeWindowController::showSharedWindow(nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(welcomeWindowCount(), 1);
        EXPECT_EQ(OrbelTest::evaluate(view, "typeof window.seenBefore").toString(),
                  c.reloads ? QStringLiteral("undefined") : QStringLiteral("boolean"));
        // Checked after the second showing, so it also covers a load that showing the window might
        // have added by then.
        EXPECT_EQ(loads, c.reloads ? 1 : 0);
        // The callback refers to this round's counter, so it is removed before the counter goes
        // out of scope.
        view.onLoadFinished = nullptr;
    }
}

// The names differ from closeWelcomeWindow by letter case, a trailing space or missing words, or
// are empty. None may hide the window or start a load, so matching has to be exact.
TEST(WelcomeWindow, OtherMessageNamesAreIgnored)
{
    auto& controller = shownSharedController();
    NSWindow* window = controller.window();
    WKWebView& view = *controller.webView();
    ASSERT_TRUE(OrbelTest::waitForLoad(view));
    int loads = 0;
    view.onLoadFinished = [&](bool) { ++loads; };

    auto& contents = *controller.webConfig()->userContentController;
    for (const std::string name : {"CloseWelcomeWindow", "closewelcomewindow", "closeWelcomeWindow ", "close", ""}) {
        SCOPED_TRACE(name);
        controller.userContentController(contents, {name, "null"});
        // Through the page's own channel too: the name reaches the handlers unchanged.
        contents.didReceiveScriptMessage({name, "null"});
    }
    // Something that must not happen gives no event to wait for, so the loop runs for a fixed 300
    // milliseconds to let a late effect show itself.
    OrbelTest::runEventLoopFor(300);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(view.isLoading());
}

TEST(WelcomeWindow, PageFromAFolderBundleShowsItsRelativePicture)
{
    const auto bundle = useBundleWithPage("<html><head><title>Folder page</title></head>"
                                          "<body><img src=\"pictures/dot.svg\"></body></html>");
    // The picture is written before the controller is built, so it is already in the folder when
    // the page asks for it.
    OrbelTest::writeFile(bundle / "WelcomeHTML" / "pictures" / "dot.svg",
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"12\">"
                         "<rect width=\"24\" height=\"12\" fill=\"red\"/></svg>");
    WelcomeWindowController controller;
    WKWebView& view = *controller.webView();
    ASSERT_TRUE(OrbelTest::waitForLoad(view));
    EXPECT_EQ(OrbelTest::evaluate(view, "document.title").toString(), QStringLiteral("Folder page"));
    ASSERT_TRUE(OrbelTest::runEventLoopUntil([&] { return OrbelTest::evaluate(view, PictureLoaded).toInt() > 0; },
                                             OrbelTest::pagePatienceMilliseconds));
    // The natural width comes from the SVG's own width attribute, 24, so the number shows that
    // this file was loaded and not the bundled picture, which is 320 wide.
    EXPECT_EQ(OrbelTest::evaluate(view, PictureLoaded).toInt(), 24);
}

TEST(WelcomeWindow, MissingPageIsReportedAndTheWindowStillOpens)
{
    useBundleWithPage("");
    std::unique_ptr<WelcomeWindowController> controller;
    // The controller is built inside the capture because its constructor prints the message. The
    // pointer lives outside, so the controller can still be used afterwards.
    const std::string printed = OrbelTest::printedBy([&] { controller = std::make_unique<WelcomeWindowController>(); });
    EXPECT_EQ(printed, "Welcome HTML content was not found (expected in a subdirectory named WelcomeHTML)\n");
    controller->showWindow(nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
    // Nothing was found to load, so the view must not be left waiting.
    EXPECT_FALSE(controller->webView()->isLoading());
}

TEST(WelcomeWindow, PageThatIsNotUtf8IsReportedWithItsAddress)
{
    // The byte E9 followed by a space is a broken UTF-8 sequence, and FF and FE never occur in
    // UTF-8, so decoding has to fail although the file exists.
    const auto bundle = useBundleWithPage("<html><body>caf\xe9 \xff\xfe</body></html>");
    std::unique_ptr<WelcomeWindowController> controller;
    const std::string printed = OrbelTest::printedBy([&] { controller = std::make_unique<WelcomeWindowController>(); });
    const NSURL page = OrbelTest::fileURL(bundle / "WelcomeHTML" / "index.html");
    EXPECT_EQ(printed, "Cannot load welcome content at " + page.absoluteString() + "\n");
    EXPECT_FALSE(controller->webView()->isLoading());
}

TEST(WelcomeWindowDeathTest, CannotBeMadeFromAnArchive)
{
    // The threadsafe style starts the test program afresh for the dying child instead of only
    // forking, which matters once other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The cast gives the null pointer a type, so the constructor that takes a coder is chosen. The
    // parentheses are escaped because the expected text is a regular expression.
    EXPECT_DEATH(WelcomeWindowController(static_cast<NSCoder*>(nullptr)), "init\\(coder:\\) has not been implemented");
}

TEST(WelcomeWindow, PaintsOffscreen)
{
    auto& controller = WelcomeWindowController::sharedController();
    ASSERT_TRUE(OrbelTest::waitForLoad(*controller.webView()));
    const auto png = OrbelTest::sandboxDirectory() / "orbel-welcome-window.png";
    ASSERT_TRUE(OrbelTest::saveWindowScreenshot(*controller.window(), png));
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    // A lower bound: the content is 760 wide, and a picture with more pixels than that also
    // passes.
    EXPECT_GE(image.width(), 760);
    // The image was read into memory when it was constructed, so the file is no longer needed.
    std::filesystem::remove(png);
}
