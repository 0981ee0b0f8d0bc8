/*
 * Drives the one application object that NSApp() returns through quitting, window ordering,
 * attention requests and beeps, and checks what it reports back. That object outlives a test, so a
 * delegate, observer or handler that points at a test's locals is taken off again before the test
 * returns. The checks are EXPECT, not ASSERT, so a failed one still reaches those last lines. The
 * window list is compared whole, so a window left alive by another test in the same process would
 * break it.
 */
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the calls that launching and quitting make. It answers with whatever `reply` holds at
// that moment, so a test can change the answer between two terminate calls.
class QuitDelegate : public NSApplicationDelegate, public NSObject {
public:
    NSApplicationTerminateReply applicationShouldTerminate(NSApplication*) override
    {
        ++asked;
        return reply;
    }
    void applicationDidFinishLaunching(NSApplication*) override { ++launched; }
    void applicationWillTerminate(NSApplication*) override { ++terminating; }

    NSApplicationTerminateReply reply = NSApplicationTerminateReply::Now;
    int asked = 0;
    int launched = 0;
    int terminating = 0;
};

} // namespace

TEST(Application, TerminateAsksTheDelegateThenEndsTheLoopWithoutClosingWindows)
{
    QuitDelegate delegate;
    NSApp()->setDelegate(&delegate);
    NSWindow window(CGRectMake(0, 0, 100, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    window.makeKeyAndOrderFront();
    int closes = 0;
    // Serves just as the identity under which the block is registered, so that it can be removed
    // by it below.
    NSObject observer;
    NSNotificationCenter::defaultCenter()->addObserver(
        &observer, [&closes](const NSNotification&) { ++closes; }, NSWindowWillCloseNotification, nullptr);

    // Refused first, then agreed to.
    delegate.reply = NSApplicationTerminateReply::Cancel;
    // Runs on the first turn of the loop, so both terminate calls happen inside run(). The first
    // is refused and must leave the loop running; the second is agreed to and must end it.
    QTimer::singleShot(0, [&] {
        NSApp()->terminate();
        EXPECT_TRUE(NSApp()->isRunning());
        delegate.reply = NSApplicationTerminateReply::Now;
        NSApp()->terminate();
    });
    // A loop that terminate fails to end ends here instead, and the test fails below.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    NSApp()->run();
    EXPECT_FALSE(NSApp()->isRunning());
    EXPECT_EQ(delegate.launched, 1);
    // Two terminate calls ask twice, but the refused one never gets as far as
    // applicationWillTerminate, so that count stays at 1.
    EXPECT_EQ(delegate.asked, 2);
    EXPECT_EQ(delegate.terminating, 1);
    // Quitting is not closing: no close notification is posted and the window is still on screen
    // after the loop has ended.
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(window.isVisible());
    // The block writes to `closes` by reference, so it must not stay registered once this test
    // returns.
    NSNotificationCenter::defaultCenter()->removeObserver(&observer);
    NSApp()->setDelegate(nullptr);
}

TEST(Application, ALaterReplyWaitsForTheAnswer)
{
    QuitDelegate delegate;
    delegate.reply = NSApplicationTerminateReply::Later;
    NSApp()->setDelegate(&delegate);
    // No loop runs in this test. With Later, terminate comes back with the question still open,
    // and the counts can be read directly after each call.
    NSApp()->terminate();
    EXPECT_EQ(delegate.terminating, 0);
    // A refusal drops the pending quit. It takes a new terminate call before a reply of true can
    // count, which is why the pair is repeated below.
    NSApp()->replyToApplicationShouldTerminate(false);
    EXPECT_EQ(delegate.terminating, 0);
    NSApp()->terminate();
    NSApp()->replyToApplicationShouldTerminate(true);
    EXPECT_EQ(delegate.terminating, 1);
    // A reply nobody waits for changes nothing.
    NSApp()->replyToApplicationShouldTerminate(true);
    EXPECT_EQ(delegate.terminating, 1);
    NSApp()->setDelegate(nullptr);
}

TEST(Application, WindowsKeyAndMainFollowOrdering)
{
    auto first = std::make_unique<NSWindow>(CGRectMake(0, 0, 100, 100), NSWindowStyleMaskTitled);
    auto second = std::make_unique<NSWindow>(CGRectMake(0, 0, 100, 100), NSWindowStyleMaskTitled);
    auto panel = std::make_unique<NSWindow>(CGRectMake(0, 0, 100, 100),
                                            NSWindowStyleMaskTitled | NSWindowStyleMaskUtilityWindow);
    // Windows are listed in the order they were made, before any of them has been ordered in.
    EXPECT_EQ(NSApp()->windows(), (std::vector<NSWindow*>{first.get(), second.get(), panel.get()}));
    first->makeKeyAndOrderFront();
    second->makeKeyAndOrderFront();
    EXPECT_EQ(NSApp()->keyWindow(), second.get());
    EXPECT_TRUE(second->isMainWindow());
    // A utility panel becomes key but not main.
    panel->makeKeyAndOrderFront();
    EXPECT_EQ(NSApp()->keyWindow(), panel.get());
    EXPECT_EQ(NSApp()->mainWindow(), second.get());
    // Ordering the key window out hands the keys to another visible window.
    panel->orderOut();
    // Which of the two remaining windows gets the keys is left open here; the check is that it is
    // no longer the panel and that there is one.
    EXPECT_NE(NSApp()->keyWindow(), panel.get());
    EXPECT_NE(NSApp()->keyWindow(), nullptr);
    EXPECT_EQ(NSApp()->windowWithWindowNumber(first->windowNumber()), first.get());
    // Destroying a window takes it off the application's list: three were made, two remain.
    second.reset();
    EXPECT_EQ(NSApp()->windows().size(), 2u);
}

TEST(Application, AttentionRequestsAndBeepsGoThroughTheirHooks)
{
    std::vector<NSRequestUserAttentionType> requests;
    NSApp()->setUserAttentionHandler([&requests](NSRequestUserAttentionType type) { requests.push_back(type); });
    const NSInteger first = NSApp()->requestUserAttention(NSRequestUserAttentionType::InformationalRequest);
    const NSInteger second = NSApp()->requestUserAttention(NSRequestUserAttentionType::CriticalRequest);
    // The two requests get different numbers, so a caller can tell them apart.
    EXPECT_NE(first, second);
    EXPECT_EQ(requests,
              (std::vector<NSRequestUserAttentionType>{NSRequestUserAttentionType::InformationalRequest,
                                                       NSRequestUserAttentionType::CriticalRequest}));
    // The handler holds `requests` by reference and has to go before the vector does.
    NSApp()->setUserAttentionHandler(nullptr);
    // Without a hook the desktop is asked; nothing fails without a display.
    NSApp()->requestUserAttention(NSRequestUserAttentionType::CriticalRequest);
    int beeps = 0;
    NSApp()->setBeepHandler([&beeps] { ++beeps; });
    NSApp()->beep();
    EXPECT_EQ(beeps, 1);
    NSApp()->setBeepHandler(nullptr);
}
