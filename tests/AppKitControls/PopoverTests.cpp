/*
 * Exercises a popover as a window of its own: where it is placed, what closes it and what its
 * delegate hears. The fixture builds a window with an anchor and an area to press elsewhere, and
 * its clicks send a press and a release, then run the main queue briefly so that a postponed close
 * is done before anything is checked. The delegate's list gives the order of the notifications,
 * and its flag decides whether a user's close goes through.
 */
#include "ControlTestSupport.h"

#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSPopover.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Dispatch/DispatchMainQueue.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Notes the notifications in order of arrival. The question whether to close leaves no entry, so a
// refused close adds nothing to the list.
class Delegate : public NSPopoverDelegate {
public:
    bool popoverShouldClose(NSPopover*) override { return allowClose; }
    void popoverDidShow(NSPopover*) override { events.push_back("didShow"); }
    void popoverWillClose(NSPopover*) override { events.push_back("willClose"); }
    void popoverDidClose(NSPopover*) override { events.push_back("didClose"); }
    bool allowClose = true;
    std::vector<std::string> events;
};

// A window with a toggle button on the left and an empty area on the right, and a popover
// anchored on the button.
struct PopoverFixture {
    PopoverFixture()
    {
        window.setContentView(new NSView(CGRectMake(0, 0, 400, 300)));
        anchor = new NSView(CGRectMake(20, 20, 60, 30));
        elsewhere = new NSView(CGRectMake(200, 100, 150, 150));
        window.contentView()->addSubview(anchor);
        window.contentView()->addSubview(elsewhere);
        window.show();
        auto content = std::make_shared<NSViewController>();
        content->setView(new NSView(CGRectMake(0, 0, 120, 80)));
        popover.setContentViewController(content);
        // The behaviour the tests start from; a test that needs another one sets it before
        // showing.
        popover.setBehavior(NSPopoverBehavior::Semitransient);
        popover.setDelegate(&delegate);
    }
    void settle()
    {
        // The condition is never true, so the queue runs for the full 0.05 seconds and work a
        // click put there gets its turn.
        dispatch_main_queue_run_until([] { return false; }, 0.05);
    }
    void click(NSView& view, CGPoint point)
    {
        ControlTest::press(view, point);
        ControlTest::release(view, point);
        settle();
    }

    // Declared before the popover and so destroyed after it: the anchor's window outlives the
    // popover attached to it.
    NSWindow window{CGRectMake(100, 100, 400, 300), NSWindowStyleMask(15)};
    NSView* anchor = nullptr;
    NSView* elsewhere = nullptr;
    NSPopover popover;
    Delegate delegate;
};

} // namespace

TEST(Popover, ShowsInAFramelessToolWindowBesideTheChosenEdge)
{
    PopoverFixture f;
    f.popover.showRelativeToRect(f.anchor->bounds(), f.anchor, NSMaxYEdge);
    ASSERT_TRUE(f.popover.isShown());
    QWidget* window = f.popover.popoverWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowType(), Qt::Tool) << "never a Qt popup";
    // The content is 120 x 80, and one pixel on each side makes 122 x 82.
    EXPECT_EQ(window->size(), QSize(122, 82)) << "the content and a hairline around it";
    // Above an unflipped view's top edge, centred on it.
    const QRect anchor(f.anchor->mapToGlobal(QPoint(0, 0)), f.anchor->size());
    // Qt's global y grows downwards, so lying above the anchor means that the popover's bottom has
    // the smaller y.
    EXPECT_LE(window->geometry().bottom(), anchor.top());
    // QRect::center() gives whole pixels, so the centres may differ by one through rounding.
    EXPECT_NEAR(window->geometry().center().x(), anchor.center().x(), 1);

    // Shown again without closing, the popover moves the same window below the anchor, which is
    // why the pointer taken earlier is still used.
    f.popover.showRelativeToRect(f.anchor->bounds(), f.anchor, NSMinYEdge);
    EXPECT_GE(window->geometry().top(), anchor.bottom());
    EXPECT_EQ(f.delegate.events, (std::vector<std::string>{"didShow"})) << "moving a shown popover is no new show";
}

TEST(Popover, SemitransientClosesOnAPressElsewhereInTheAnchorsWindowOnly)
{
    PopoverFixture f;
    QWidget other;
    other.resize(50, 50);
    other.show();
    f.popover.showRelativeToRect(f.anchor->bounds(), f.anchor, NSMaxYEdge);

    f.click(*static_cast<NSView*>(f.popover.contentViewController()->view()), {10, 10});
    EXPECT_TRUE(f.popover.isShown()) << "a press inside the popover keeps it";
    // Built by hand because this is a plain QWidget, and the fixture's click takes an NSView.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), other.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&other, &press);
    f.settle();
    EXPECT_TRUE(f.popover.isShown()) << "a press in another window keeps it";

    f.click(*f.elsewhere, {10, 10});
    EXPECT_FALSE(f.popover.isShown());
    // The popover still returns its window after closing; the window is hidden, not gone.
    EXPECT_FALSE(f.popover.popoverWindow()->isVisible());
    EXPECT_EQ(f.delegate.events, (std::vector<std::string>{"didShow", "willClose", "didClose"}));
}

TEST(Popover, ThePressThatClosesItReachesWhatWasPressedWhichSeesItStillShown)
{
    PopoverFixture f;
    ControlTest::ActionRecorder toggle;
    // The toggle pattern of the popover controllers: close when shown, show otherwise.
    std::vector<bool> shownAtToggle;
    f.anchor->setAcceptDrops(false);
    auto* button = new NSButton(CGRectMake(0, 0, 60, 30));
    f.anchor->addSubview(button);
    toggle.handle("toggle:", [&](NSObject*) {
        // Noted before the toggle acts, since the state after the click would not tell whether the
        // popover was still open when the action ran.
        shownAtToggle.push_back(f.popover.isShown());
        if (f.popover.isShown())
            f.popover.close();
        else
            f.popover.showRelativeToRect(f.anchor->bounds(), f.anchor, NSMaxYEdge);
    });
    button->setTarget(&toggle);
    button->setAction("toggle:");

    f.click(*button, {30, 15});
    EXPECT_TRUE(f.popover.isShown());
    // The button lies outside the popover, so this press also counts as one that closes it. Were
    // it closed before the action ran, the toggle would find it closed and open it again. The
    // close must therefore wait, and the action sees true.
    f.click(*button, {30, 15});
    EXPECT_EQ(shownAtToggle, (std::vector<bool>{false, true}));
    EXPECT_FALSE(f.popover.isShown()) << "the second click closes it instead of opening it again";
}

TEST(Popover, ApplicationDefinedStaysUntilTheProgramClosesIt)
{
    PopoverFixture f;
    f.popover.setBehavior(NSPopoverBehavior::ApplicationDefined);
    f.popover.showRelativeToRect(f.anchor->bounds(), f.anchor, NSMaxXEdge);
    // The same press closes a semitransient popover, so only the behaviour set above keeps this
    // one open.
    f.click(*f.elsewhere, {10, 10});
    EXPECT_TRUE(f.popover.isShown());
    f.popover.close();
    EXPECT_FALSE(f.popover.isShown());
}

TEST(Popover, TheDelegateMayRefuseAUsersCloseButNotTheProgramsClose)
{
    PopoverFixture f;
    f.delegate.allowClose = false;
    f.popover.showRelativeToRect(f.anchor->bounds(), f.anchor, NSMaxYEdge);
    // performClose stands for the user's wish and asks the delegate, as a press elsewhere does.
    // The close() further down goes ahead without its consent.
    f.popover.performClose();
    EXPECT_TRUE(f.popover.isShown());
    f.click(*f.elsewhere, {10, 10});
    EXPECT_TRUE(f.popover.isShown());
    f.popover.close();
    EXPECT_FALSE(f.popover.isShown());
}

TEST(Popover, ClosingBeforeTheFirstShowDoesNothingAndTheContentOutlivesThePopover)
{
    // Created outside the inner block so that it is still there when the popover and its window
    // are destroyed.
    auto content = std::make_shared<NSViewController>();
    NSView* view = nullptr;
    {
        PopoverFixture f;
        // Nothing was ever shown, so neither call may report willClose or didClose.
        f.popover.close();
        f.popover.performClose();
        EXPECT_TRUE(f.delegate.events.empty());
        f.popover.setContentViewController(content);
        f.popover.showRelativeToRect(f.anchor->bounds(), f.anchor, NSMaxYEdge);
        view = content->view();
    }
    // The same pointer means that the controller has neither lost its view nor made a new one.
    EXPECT_EQ(content->view(), view) << "the view belongs to its controller, not to the popover's window";
}
