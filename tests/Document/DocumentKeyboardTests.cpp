// The keyboard reaches the player as soon as a document window opens: nothing in the window
// takes the keys of the player for itself.

#include "tests/Document/DocumentTestSupport.h"

#include "Kadrix/Core/Sources/Application/MainMenu.h"
#include "Kadrix/Core/Sources/Document/GrabsManager.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieViewController.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <map>

using namespace DocumentTest;

namespace {

// Sends a key press and release where Qt would: to the focused widget, else the active window.
void pressKey(QWidget* window, int key, const QString& text)
{
    // The widget is picked once, before the press, so the release goes to the same widget even if
    // handling the press moves the focus. sendEvent delivers at once, so both events have been
    // handled when the function returns.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

} // namespace

TEST(DocumentKeyboard, TheTimeFieldIsADisplayAndSpacePlaysAtOnce)
{
    const auto document = openDocument(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25));
    document->showWindows();
    NSWindow* window = document->mainWindow();
    ASSERT_NE(window, nullptr);
    // Key presses go to the focused widget first, so the window is activated and the queue run
    // before the test looks at who holds the focus.
    window->activateWindow();
    settle(0.1);

    NSTextField* timeField = document->movieViewController()->timeField();
    ASSERT_NE(timeField, nullptr);
    EXPECT_FALSE(timeField->isEditable());
    EXPECT_EQ(timeField->qLineEdit()->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(QApplication::focusWidget(), timeField->qLineEdit());
    // The text is kept from before the key press, so that the later check can tell a typed space
    // from one the field already displayed.
    const QString shown = timeField->qLineEdit()->text();

    MoviePlayer& player = *document->movie()->player();
    // Without this the wait below could pass on a player that was already running, with the key
    // having done nothing.
    ASSERT_FALSE(player.playing());
    pressKey(window, Qt::Key_Space, " ");
    EXPECT_TRUE(runUntil([&] { return player.playing(); }, 5)) << "Space did not reach the player";
    EXPECT_FALSE(timeField->qLineEdit()->text().contains(' ') && !shown.contains(' '));
    pressKey(window, Qt::Key_Space, " ");
    EXPECT_TRUE(runUntil([&] { return !player.playing(); }, 5));
    document->close();
}

TEST(DocumentKeyboard, TheMenusReachThePlayerAndTheGrabsOfTheKeyWindow)
{
    MainMenu::shared().installInEveryWindow();
    const auto document = openDocument(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25));
    document->showWindows();
    NSWindow* window = document->mainWindow();
    ASSERT_NE(window, nullptr);
    window->makeKeyAndOrderFront();
    ASSERT_EQ(NSApp()->keyWindow(), window);
    EXPECT_TRUE(MainMenu::windowHasMenuBar(*window));
    // The items are indexed by action, one submenu deep. If two entries share an action the later
    // one wins. The pointers are borrowed from the shared menu, which keeps the items.
    std::map<std::string, NSMenuItem*> items;
    for (const auto& top : MainMenu::shared().menu()->itemArray())
        if (NSMenu* submenu = top->submenu())
            for (const auto& entry : submenu->itemArray())
                items[entry->action()] = entry.get();
    // An action that no menu offers makes at() throw, which fails the test. Each item is validated
    // before it is performed, as a menu would do.
    const auto perform = [&](const char* action) {
        EXPECT_TRUE(NSApp()->validateItem(*items.at(action))) << action;
        return items.at(action)->performAction();
    };

    // Going to the end and back to the start.
    MoviePlayer& player = *document->movie()->player();
    ASSERT_TRUE(perform("seekToEnd:"));
    EXPECT_TRUE(runUntil([&] { return CMTimeGetSeconds(player.currentTime()) > 4.5; }))
        << CMTimeGetSeconds(player.currentTime());
    // The end is checked with a threshold, but the start is compared exactly with kCMTimeZero.
    ASSERT_TRUE(perform("seekToStart:"));
    EXPECT_TRUE(runUntil([&] { return CMTimeCompare(player.currentTime(), kCMTimeZero) == 0; }));

    // Two grabs; Edit > Copy copies the selected one, Edit > Delete removes it.
    GrabsManager& grabs = *document->grabsManager();
    std::size_t expected = 0;
    for (double at : {1.0, 2.0}) {
        // Each grab takes the player's current time, so the exact seek has to come first for the
        // times to be 1.0 and 2.0 s.
        ASSERT_TRUE(seekExactly(*document, seconds(at)));
        ASSERT_TRUE(perform("grabImage:"));
        ++expected;
        // A grab finishes on the queue after the action has returned. The wait asks for an idle
        // document as well as the new count.
        const std::function<bool()> grabbed = [&] {
            return !document->isProcessing() && grabs.items().size() == expected;
        };
        ASSERT_TRUE(runUntil(grabbed));
    }
    EXPECT_FALSE(NSApp()->validateItem(*items.at("copy:"))) << "nothing selected";
    // Index 1 is the grab at 2.0 s, so after the deletion the one left at index 0 must be the grab
    // at 1.0 s.
    grabs.setSelection(NSIndexSet(NSInteger(1)));
    // The pasteboard is emptied first, so a PNG found afterwards comes from this copy.
    NSPasteboard::generalPasteboard().clearContents();
    ASSERT_TRUE(perform("copy:"));
    EXPECT_TRUE(
        runUntil([&] { return NSPasteboard::generalPasteboard().dataForType(NSPasteboardTypePNG).has_value(); }));
    ASSERT_TRUE(perform("delete:"));
    ASSERT_EQ(grabs.items().size(), 1u);
    EXPECT_EQ(CMTimeCompare(grabs.items()[0]->time(), seconds(1.0)), 0);
    document->close();
}
