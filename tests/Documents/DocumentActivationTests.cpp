// Two grab documents: after a press on a grab of one, the other activated through the platform
// (its title bar, Alt+Tab or the window manager; no press inside it) takes the player's keys and
// the Movie menu at once, and the first one's player stays where it was. Both ways round.

#include "Kadrix/Core/Sources/Application/MainMenu.h"
#include "Kadrix/Core/Sources/Document/GrabsManager.h"
#include "Kadrix/Core/Sources/Document/GrabsView.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/AppKit/DesktopInput.h"
#include "tests/Document/DocumentTestSupport.h"

#include <string>

using namespace DocumentTest;

namespace {

// The menu item of the program's menus that sends the action.
NSMenuItem& mainMenuItem(const std::string& action)
{
    for (const auto& top : MainMenu::shared().menu()->itemArray())
        if (NSMenu* submenu = top->submenu())
            for (const auto& entry : submenu->itemArray())
                if (entry->action() == action)
                    return *entry;
    ADD_FAILURE() << "no menu item sends " << action;
    static NSMenuItem none;
    return none;
}

// The document's window activated through the platform, as the window manager does it.
bool activateDocumentWindow(Document& document)
{
    return DesktopInput::activateThroughThePlatform(*document.mainWindow());
}

double secondsOf(const MoviePlayer& player)
{
    return CMTimeGetSeconds(player.currentTime());
}

} // namespace

TEST(DocumentActivation, KeysAndTheMovieMenuReachTheDocumentTheWindowManagerActivated)
{
    CAAnimationClock::useManualTime();
    MainMenu::shared().installInEveryWindow();
    auto a = openDocument(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25));
    auto b = openDocument(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25));
    a->showWindows();
    b->showWindows();
    ASSERT_TRUE(MainMenu::windowHasMenuBar(*a->mainWindow()));
    ASSERT_TRUE(MainMenu::windowHasMenuBar(*b->mainWindow()));

    // One grab in each, at 1 s.
    for (Document* document : {a.get(), b.get()}) {
        ASSERT_TRUE(activateDocumentWindow(*document));
        ASSERT_TRUE(seekExactly(*document, seconds(1.0)));
        ASSERT_TRUE(mainMenuItem("grabImage:").performAction());
        ASSERT_TRUE(
            runUntil([&] { return document->grabsManager()->items().size() == 1 && !document->isProcessing(); }));
        finishAnimations();
        ASSERT_EQ(document->grabsView()->cells().size(), 1u);
    }

    struct Case {
        const char* name;
        Document* pressed;
        Document* activated;
    };
    for (const Case& c : {Case{"a grab of A pressed, then B activated", a.get(), b.get()},
                          Case{"a grab of B pressed, then A activated", b.get(), a.get()}}) {
        SCOPED_TRACE(c.name);
        MoviePlayer& pressed = *c.pressed->movie()->player();
        MoviePlayer& activated = *c.activated->movie()->player();

        // The press selects the grab, which shows its frame.
        ASSERT_TRUE(activateDocumentWindow(*c.pressed));
        ASSERT_TRUE(seekExactly(*c.pressed, seconds(3.0)));
        ASSERT_FALSE(c.pressed->grabsView()->cells().empty());
        DesktopInput::click(*c.pressed->grabsView()->cells().front());
        ASSERT_EQ(c.pressed->grabsManager()->selection().count(), 1u);
        ASSERT_TRUE(runUntil([&] { return CMTimeCompare(pressed.currentTime(), seconds(1.0)) == 0; }));
        ASSERT_TRUE(seekExactly(*c.activated, seconds(2.0)));

        ASSERT_TRUE(activateDocumentWindow(*c.activated));
        EXPECT_EQ(NSApp()->keyWindow(), c.activated->mainWindow());

        DesktopInput::pressKey(Qt::Key_End);
        EXPECT_TRUE(runUntil([&] { return secondsOf(activated) > 4.5; })) << secondsOf(activated);
        DesktopInput::pressKey(Qt::Key_Home);
        EXPECT_TRUE(runUntil([&] { return CMTimeCompare(activated.currentTime(), kCMTimeZero) == 0; }));
        DesktopInput::pressKey(Qt::Key_Right, Qt::ControlModifier);
        EXPECT_TRUE(runUntil([&] { return secondsOf(activated) > 0.01; })) << secondsOf(activated);
        EXPECT_LT(secondsOf(activated), 0.1);
        DesktopInput::pressKey(Qt::Key_Space, Qt::NoModifier, " ");
        EXPECT_TRUE(runUntil([&] { return activated.playing(); }));
        DesktopInput::pressKey(Qt::Key_Space, Qt::NoModifier, " ");
        EXPECT_TRUE(runUntil([&] { return !activated.playing(); }));

        // The Movie menu of the window, chosen with the pointer.
        NSMenuItem& goToEnd = mainMenuItem("seekToEnd:");
        EXPECT_TRUE(NSApp()->validateItem(goToEnd));
        EXPECT_TRUE(goToEnd.performAction());
        EXPECT_TRUE(runUntil([&] { return secondsOf(activated) > 4.5; })) << secondsOf(activated);

        // Nothing of it reached the document pressed before.
        settle();
        EXPECT_FALSE(pressed.playing());
        EXPECT_EQ(CMTimeCompare(pressed.currentTime(), seconds(1.0)), 0) << secondsOf(pressed);
        EXPECT_EQ(c.pressed->grabsManager()->selection().count(), 1u);
    }
    a->close();
    b->close();
    settle();
    CAAnimationClock::useSystemTime();
}
