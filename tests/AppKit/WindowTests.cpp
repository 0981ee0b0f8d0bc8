/*
 * Checks how windows close, keep their geometry, hold their content and get loaded by controllers.
 * Many expectations compare y-up window frames with the top-down coordinates of the Qt widgets
 * beneath. The beep handler, the notification centre, the screen list and the user defaults are
 * shared by the whole process, so tests that install a beep handler, an observer or test screens
 * take them out again at their end.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSViewController+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSWindow+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSWindowController+Extension.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSAppearance.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "tests/AppKit/TestViews.h"

#include <QCloseEvent>
#include <QPointer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The window starts visible and key, so the closing test can tell a refused close (both still
// true) from one that went through (both false).
std::unique_ptr<NSWindow> closableWindow()
{
    auto window =
        std::make_unique<NSWindow>(CGRectMake(50, 50, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    window->makeKeyAndOrderFront();
    return window;
}

// Counts the loading steps in the order they come.
class CountingWindowController : public NSWindowController {
public:
    void windowWillLoad() override { steps.push_back("windowWillLoad"); }
    // The controller deletes the window set here along with itself, so nothing else may own it.
    void loadWindow() override
    {
        steps.push_back("loadWindow");
        setWindow(new NSWindow(CGRectMake(0, 0, 100, 100), NSWindowStyleMaskTitled));
    }
    void windowDidLoad() override { steps.push_back("windowDidLoad"); }
    std::vector<std::string> steps;
};

class CountingViewController : public NSViewController {
public:
    void loadView() override
    {
        // Recorded before the base method runs, so the step stands ahead of whatever loading sets
        // off. The base call is still needed, as the loading test expects a view afterwards.
        steps.push_back("loadView");
        NSViewController::loadView();
    }
    void viewDidLoad() override { steps.push_back("viewDidLoad"); }
    std::vector<std::string> steps;
};

} // namespace

TEST(WindowClosing, AUserCloseAsksTheDelegateAndACloseFromCodeDoesNot)
{
    // One way of closing with its outcome: asked counts the windowShouldClose calls and told the
    // windowWillClose calls. The told count is also expected of the notification, and visibleAfter
    // also of the key state.
    struct Case {
        const char* name;
        bool allow;
        void (*close)(NSWindow&);
        int asked;
        int told;
        bool visibleAfter;
    };
    // The cast picks QWidget::close, which is not virtual and sends a close event as the title-bar
    // button does; w.close() would pick the window's own method. The last case has a delegate that
    // would refuse, yet the window closes: it is told once and never asked.
    const Case cases[] = {
        {"performClose, allowed", true, [](NSWindow& w) { w.performClose(); }, 1, 1, false},
        {"performClose, refused", false, [](NSWindow& w) { w.performClose(); }, 1, 0, true},
        {"title-bar button, allowed", true, [](NSWindow& w) { static_cast<QWidget&>(w).close(); }, 1, 1, false},
        {"title-bar button, refused", false, [](NSWindow& w) { static_cast<QWidget&>(w).close(); }, 1, 0, true},
        {"close from code", false, [](NSWindow& w) { w.close(); }, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int beeps = 0;
        NSApp()->setBeepHandler([&beeps] { ++beeps; });
        auto window = closableWindow();
        RecordingWindowDelegate delegate;
        delegate.allowClose = c.allow;
        window->setDelegate(&delegate);
        int notifications = 0;
        NSObject observer;
        // Passing the window as the object limits the count to this window's notifications. The
        // observer's address is what removeObserver later uses to find the entry.
        NSNotificationCenter::defaultCenter()->addObserver(
            &observer, [&notifications](const NSNotification&) { ++notifications; }, NSWindowWillCloseNotification,
            window.get());
        c.close(*window);
        EXPECT_EQ(delegate.shouldCloseCount, c.asked);
        EXPECT_EQ(delegate.willCloseCount, c.told);
        EXPECT_EQ(notifications, c.told);
        EXPECT_EQ(window->isVisible(), c.visibleAfter);
        EXPECT_EQ(window->isKeyWindow(), c.visibleAfter);
        NSNotificationCenter::defaultCenter()->removeObserver(&observer);
        // The handler refers to the local beeps, so it has to go before this round of the loop
        // ends.
        NSApp()->setBeepHandler(nullptr);
    }
}

TEST(WindowClosing, AWindowWithoutCloseButtonRefusesAUserCloseWithABeep)
{
    int beeps = 0;
    NSApp()->setBeepHandler([&beeps] { ++beeps; });
    // The mask lacks the closable bit, and that alone must stop performClose: no delegate is set
    // that could refuse.
    NSWindow window(CGRectMake(0, 0, 100, 100), NSWindowStyleMaskTitled);
    window.makeKeyAndOrderFront();
    window.performClose();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(beeps, 1);
    NSApp()->setBeepHandler(nullptr);
}

TEST(WindowGeometry, FramesAreYUpScreenRectangles)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const int screenHeight = screen->geometry().height();
    NSWindow window(CGRectMake(40, 60, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskResizable);
    // The window's top edge is at 60 + 100 = 160 above the screen's bottom. On a screen 1080 high
    // Qt would therefore place it at y 920.
    EXPECT_EQ(window.frame(), CGRectMake(40, 60, 200, 100));
    // Qt counts from the top of the screen.
    EXPECT_EQ(window.geometry(), QRect(40, screenHeight - 160, 200, 100));
    EXPECT_EQ(window.contentView()->frame(), CGRectMake(0, 0, 200, 100));
    // Growing by 50 in height with the top held at 160 moves the origin down: 160 - 150 = 10.
    window.setContentSize({300, 150});
    // The top edge stays.
    EXPECT_EQ(window.frame(), CGRectMake(40, 10, 300, 150));
}

TEST(WindowGeometry, AnimatedFramesEndWhereAsked)
{
    NSWindow window(CGRectMake(40, 60, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskResizable);
    window.makeKeyAndOrderFront();
    const CGRect target = CGRectMake(80, 90, 260, 140);
    // The last argument asks for animation, so the frame may reach the target only after this call
    // returns.
    window.setFrame(target, true, true);
    QElapsedTimer timer;
    timer.start();
    // The animation advances only while events are processed. The limit of 3 seconds turns one
    // that never arrives into a failed expectation below instead of a hanging test.
    while (window.frame() != target && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(window.frame(), target);
    EXPECT_EQ(window.contentView()->frame(), CGRectMake(0, 0, 260, 140));
}

// The inner block matters: a live window holds its autosave name, which is why the second window
// is refused it. Only after the first is destroyed can a third take the name over.
TEST(WindowGeometry, TheAutosavedFrameComesBack)
{
    const CGRect moved = CGRectMake(70, 80, 220, 120);
    {
        NSWindow window(CGRectMake(0, 0, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskResizable);
        ASSERT_TRUE(window.setFrameAutosaveName("Inspector"));
        NSWindow other(CGRectMake(0, 0, 200, 100), NSWindowStyleMaskTitled);
        EXPECT_FALSE(other.setFrameAutosaveName("Inspector"));
        // Moved after the name was set, so this is the frame that gets saved under it.
        window.setFrame(moved);
    }
    NSWindow again(CGRectMake(0, 0, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskResizable);
    // Taking the name is what applies the saved frame; the window was constructed at 0, 0 with
    // another size.
    ASSERT_TRUE(again.setFrameAutosaveName("Inspector"));
    EXPECT_EQ(again.frame(), moved);
}

TEST(WindowGeometry, ContentSizeLimitsBindTheUser)
{
    // For a resizable window the content limits become the Qt widget's own minimum and maximum,
    // which bind a user who drags the edges.
    NSWindow window(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskTitled | NSWindowStyleMaskResizable);
    window.setContentMinSize({250, 150});
    window.setContentMaxSize({400, 300});
    EXPECT_EQ(window.minimumSize(), QSize(250, 150));
    EXPECT_EQ(window.maximumSize(), QSize(400, 300));
    // Without the resizable bit, equal Qt limits pin the size. As Qt clamps a resize to those
    // limits, setContentSize must move them too, or 320 x 210 would fall back to 300 x 200.
    NSWindow fixed(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskTitled);
    EXPECT_EQ(fixed.minimumSize(), fixed.maximumSize());
    // Code may still change the size of a window the user cannot resize.
    fixed.setContentSize({320, 210});
    EXPECT_EQ(fixed.frame().size, CGSizeMake(320, 210));
}

TEST(WindowContent, ReplacingTheContentViewKeepsTheSubviewsInOrder)
{
    NSWindow window(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskTitled);
    auto* a = new NSView(CGRectMake(0, 0, 10, 10));
    auto* b = new NSView(CGRectMake(20, 0, 10, 10));
    window.contentView()->addSubview(a);
    window.contentView()->addSubview(b);
    // Starts empty in size, so the 300 x 200 checked below must come from the replacing itself.
    auto* replacement = new NSView(CGRectZero);
    replaceContentView(window, replacement);
    EXPECT_EQ(window.contentView(), replacement);
    EXPECT_EQ(replacement->subviews(), (std::vector<NSView*>{a, b}));
    EXPECT_EQ(replacement->frame(), CGRectMake(0, 0, 300, 200));
    EXPECT_EQ(a->window(), &window);
    EXPECT_EQ(replacement->nextResponder(), &window);
    // Without a content view the new view is only installed.
    window.setContentView(nullptr);
    auto* alone = new NSView(CGRectZero);
    replaceContentView(window, alone);
    EXPECT_EQ(window.contentView(), alone);
    EXPECT_TRUE(alone->subviews().empty());
    QCoreApplication::processEvents();
}

TEST(WindowContent, EndEditingGivesTheKeysBackToTheFormerFirstResponder)
{
    NSWindow window(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskTitled);
    // The second argument makes the view accept first responder status, which makeFirstResponder
    // needs in order to succeed.
    auto* field = new RecordingView(CGRectMake(0, 0, 10, 10), true);
    window.contentView()->addSubview(field);
    ASSERT_TRUE(window.makeFirstResponder(field));
    // Ending the editing passes the first responder status to the window for a moment and then
    // back, so the field ends up where it began.
    EXPECT_TRUE(endEditing(window));
    EXPECT_EQ(window.firstResponder(), field);
    // With the window itself first responder there is no second change.
    window.makeFirstResponder(nullptr);
    EXPECT_TRUE(endEditing(window));
    EXPECT_EQ(window.firstResponder(), &window);
    window.makeFirstResponder(field);
    // Unlike endEditing, the forced form does not give the status back: the window keeps it.
    forceEndEditing(window);
    EXPECT_EQ(window.firstResponder(), &window);
}

TEST(WindowContent, ATitledWindowIsCentredOnTheMainScreen)
{
    NSScreen::Description screen;
    screen.frame = CGRectMake(0, 0, 1440, 900);
    NSScreen::setScreensForTesting(std::vector<NSScreen::Description>{screen});
    // The function returns a raw pointer, and the test takes ownership. The content is centred on
    // the test screen: (1440 - 760) / 2 = 340 and (900 - 600) / 2 = 150.
    std::unique_ptr<NSWindow> window(NSWindowMakeWithTitle("Welcome", {760, 600}));
    EXPECT_EQ(window->title(), "Welcome");
    EXPECT_EQ(window->styleMask(), NSWindowDefaultStyleMask);
    EXPECT_EQ(window->contentRectForFrameRect(window->frame()), CGRectMake(340, 150, 760, 600));
    // An empty list means that there is no screen at all, so nothing can be centred on and the
    // origin stays zero. The nullopt further down is different: it ends the override.
    NSScreen::setScreensForTesting(std::vector<NSScreen::Description>{});
    std::unique_ptr<NSWindow> alone(NSWindowMakeWithTitle("Alone", {760, 600}));
    EXPECT_EQ(alone->frame().origin, CGPointZero);
    NSScreen::setScreensForTesting(std::nullopt);
}

TEST(WindowContent, TheDesktopLevelIsTheDesktopIconsLevel)
{
    // Pins how the levels relate to each other, not their absolute values.
    EXPECT_EQ(NSWindowDesktopWindowLevel, NSWindowMinimumWindowLevel + 40);
    EXPECT_LT(NSWindowBaseWindowLevel, NSWindowMinimumWindowLevel);
    EXPECT_LT(NSWindowNormalWindowLevel, NSWindowFloatingWindowLevel);
    EXPECT_EQ(NSWindowFloatingWindowLevel, NSWindowTornOffMenuWindowLevel);
    EXPECT_LT(NSWindowScreenSaverWindowLevel, NSWindowCursorWindowLevel);
}

TEST(Controllers, WindowsAndViewsLoadOnceOnFirstUse)
{
    CountingWindowController windowController;
    // Asking whether the window is loaded must not load it; the first call to window() does, and
    // later calls return the same pointer.
    EXPECT_FALSE(windowController.isWindowLoaded());
    NSWindow* window = windowController.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(windowController.window(), window);
    EXPECT_EQ(windowController.steps, (std::vector<std::string>{"windowWillLoad", "loadWindow", "windowDidLoad"}));
    EXPECT_EQ(window->windowController(), &windowController);
    EXPECT_EQ(window->nextResponder(), &windowController);
    // The window is already there, so this adds no step and the count stays at 3.
    forceLoadIfNeeded(windowController);
    EXPECT_EQ(windowController.steps.size(), 3u);

    CountingViewController viewController;
    // Here the forced load comes first and view() follows. Neither view() nor the second forced
    // load may add to the two steps.
    forceLoadIfNeeded(viewController);
    EXPECT_EQ(viewController.steps, (std::vector<std::string>{"loadView", "viewDidLoad"}));
    ASSERT_NE(viewController.view(), nullptr);
    forceLoadIfNeeded(viewController);
    EXPECT_EQ(viewController.steps.size(), 2u);
}

TEST(Controllers, AControllerShowsItsWindowAndDeletesItWithItself)
{
    // A QPointer turns null when its object is destroyed, so it can be tested after the controller
    // has gone.
    QPointer<NSWindow> window;
    {
        CountingWindowController controller;
        // Nothing has asked for the window yet, so showing it also has to load it.
        controller.showWindow();
        window = controller.window();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(NSApp()->keyWindow(), window.data());
    }
    EXPECT_TRUE(window.isNull());
    // A destroyed window also leaves the application's list. The count covers the whole
    // application, so a window kept alive by an earlier test would fail it too.
    EXPECT_EQ(NSApp()->windows().size(), 0u);
}

TEST(WindowContent, AVibrantContentViewTakesTheSubviewsAndTheMaterial)
{
    NSWindow window(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskTitled);
    auto* label = new NSView(CGRectMake(10, 10, 50, 20));
    window.contentView()->addSubview(label);
    setContentViewAppearanceVibrantDark(window);
    // The call swaps the content view for an effect view, so the view fetched earlier is no longer
    // the content. The cast gives null if any other kind was installed.
    auto* effect = dynamic_cast<NSVisualEffectView*>(window.contentView());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->material(), NSVisualEffectMaterial::Dark);
    EXPECT_EQ(effect->frame(), CGRectMake(0, 0, 300, 200));
    EXPECT_EQ(effect->subviews(), (std::vector<NSView*>{label}));
    // The label sets no appearance of its own and takes the dark one from the view around it.
    EXPECT_TRUE(label->effectiveAppearanceIsDark());
    // The material is painted: dark grey.
    const QImage picture = effect->grab().toImage();
    // The centre pixel is clear of the label, which covers only x 10 to 60, so it shows the
    // material alone. Lightness runs from 0 to 255.
    EXPECT_LT(picture.pixelColor(150, 100).lightness(), 80);
    setContentViewAppearanceVibrantLight(window);
    EXPECT_FALSE(label->effectiveAppearanceIsDark());
    QCoreApplication::processEvents();
}

TEST(WindowContent, WindowAppearancesByName)
{
    NSWindow window(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskTitled);
    // Read before any appearance is set, as the Aqua appearance must bring back exactly this
    // colour.
    const QColor standardText = window.palette().color(QPalette::WindowText);
    setVibrantDarkAppearance(window);
    ASSERT_TRUE(window.appearance());
    EXPECT_EQ(window.appearance()->name(), NSAppearanceNameVibrantDark);
    EXPECT_TRUE(window.contentView()->effectiveAppearanceIsDark());
    // Dark appearances need light text, and the palette is how Qt widgets in the window get it.
    EXPECT_GT(window.palette().color(QPalette::WindowText).lightness(), 200);
    setAquaAppearance(window);
    EXPECT_EQ(window.appearance()->name(), NSAppearanceNameAqua);
    EXPECT_EQ(window.palette().color(QPalette::WindowText), standardText);
    setVibrantLightAppearance(window);
    EXPECT_FALSE(window.contentView()->effectiveAppearanceIsDark());
    // An unknown name gives null, not a default appearance.
    EXPECT_EQ(NSAppearance::appearanceNamed("NSAppearanceNameGraphite"), nullptr);
}

TEST(WindowContent, TheToolbarSitsAboveTheContentWhichKeepsItsSize)
{
    NSWindow window(CGRectMake(40, 60, 300, 200), NSWindowStyleMaskTitled | NSWindowStyleMaskResizable);
    auto* toolbar = new QWidget;
    // Equal minimum and maximum fix the height, so the sums below do not depend on fonts or style.
    toolbar->setMinimumHeight(40);
    toolbar->setMaximumHeight(40);
    auto* layout = new QHBoxLayout(toolbar);
    layout->addWidget(new QLabel("Tools"));
    window.setToolbarView(toolbar);
    // The window grows upwards by the toolbar, 200 + 40 = 240, while its origin stays at 40, 60.
    EXPECT_EQ(window.frame(), CGRectMake(40, 60, 300, 240));
    EXPECT_EQ(window.contentRectForFrameRect(window.frame()), CGRectMake(40, 60, 300, 200));
    // The view's own frame leaves the toolbar out and starts at 0. Qt measures down from the
    // window's top, so there the same view begins at 40, right below the toolbar.
    EXPECT_EQ(window.contentView()->frame(), CGRectMake(0, 0, 300, 200));
    EXPECT_EQ(window.contentView()->geometry(), QRect(0, 40, 300, 200));
    EXPECT_EQ(toolbar->geometry(), QRect(0, 0, 300, 40));
    // Window coordinates count the toolbar: its area lies above the content.
    auto* view = new NSView(CGRectMake(0, 190, 10, 10));
    window.contentView()->addSubview(view);
    // The point is the view's top edge, 190 + 10 = 200, which is also the top of the content; the
    // toolbar takes 200 to 240.
    EXPECT_EQ(view->convertPointToView({0, 10}, nullptr), CGPointMake(0, 200));
    window.setToolbarView(nullptr);
    EXPECT_EQ(window.frame().size, CGSizeMake(300, 200));
}

TEST(WindowGeometry, AFrameSavedOnAScreenThatHasGoneComesBackOnTheMainScreen)
{
    NSScreen::Description screen;
    screen.frame = CGRectMake(0, 0, 1440, 900);
    screen.visibleFrame = CGRectMake(0, 0, 1440, 875);
    NSScreen::setScreensForTesting(std::vector<NSScreen::Description>{screen});
    // The text holds the window's frame, then the frame of the screen it was saved on, here one
    // that starts at x 1440 and is not in the list. It must be stored before the name is set,
    // since that is when it is read.
    NSUserDefaults::standardUserDefaults()->setObject(NSObjectValue(std::string("3000 2000 220 120 1440 0 1280 800 ")),
                                                      "NSWindow Frame Far");
    // The saved size is kept and only the position is worked out again: x is (1440 - 220) / 2 =
    // 610, and y uses the visible height, (875 - 120) / 2 = 377.5, cut to 377. The full height of
    // 900 would give 390.
    NSWindow window(CGRectMake(0, 0, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskResizable);
    ASSERT_TRUE(window.setFrameAutosaveName("Far"));
    // Centred in the visible frame (y 377.5), on whole pixels.
    EXPECT_EQ(window.frame(), CGRectMake(610, 377, 220, 120));
    NSScreen::setScreensForTesting(std::nullopt);
}
