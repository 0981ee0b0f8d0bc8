// Keys and menu actions go to the window the desktop activated last, however it was activated:
// a press in it, its title bar, the window manager, or a window just opened. Activation here goes
// through Qt's platform (QWidget::activateWindow asks the platform, which answers with the
// activation, as a window manager does), never through the key-window calls of NSWindow.

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "tests/AppKit/DesktopInput.h"
#include "tests/AppKit/TestViews.h"
#include "tests/Support/EventLoop.h"

#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the player of one document window did, as "<window> <what>".
using ActivationLog = std::vector<std::string>;

// The responder after a document window: it performs the player's actions and takes the keys that
// nothing before it in the chain handled.
class ActivationPlayer : public NSResponder {
public:
    ActivationPlayer(std::string name, ActivationLog& log) : m_name(std::move(name)), m_log(log)
    {
        for (const char* action : {"playPause:", "seekToEnd:", "seekToNextFrame:"})
            registerAction(action, [this, action](NSObject*) { m_log.push_back(m_name + " " + action); });
    }
    void keyDown(const NSEvent& event) override { m_log.push_back(m_name + " key " + event.characters()); }

private:
    std::string m_name;
    ActivationLog& m_log;
};

// A document's window: a picture that becomes first responder when pressed and passes the keys
// on, the player after the window, then the window controller.
struct ActivationDocument {
    ActivationDocument(std::string name, ActivationLog& log, CGFloat x) : player(name, log)
    {
        window = new NSWindow(CGRectMake(x, 100, 320, 240), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
        window->setTitle(name);
        controller->setWindow(window);
        picture = new RecordingView(CGRectMake(20, 20, 200, 150), true);
        picture->handlesKeys = false;
        window->contentView()->addSubview(picture);
        player.setNextResponder(window->nextResponder());
        window->setNextResponder(&player);
    }

    ActivationPlayer player;
    std::unique_ptr<NSWindowController> controller = std::make_unique<NSWindowController>();
    NSWindow* window = nullptr;
    RecordingView* picture = nullptr;
};

// Documents A and B, B made last.
struct TwoActivationDocuments {
    ActivationLog log;
    ActivationDocument a{"A", log, 40};
    ActivationDocument b{"B", log, 420};

    // Both on screen, A key and main (B in front of it before that).
    void showWithAKey()
    {
        b.window->orderFront();
        a.window->makeKeyAndOrderFront();
    }
};

// The player's menu, with the key equivalents of a player; every window holds its items'
// shortcuts, as the program's menu bar gives them.
struct PlayerMenu {
    PlayerMenu()
    {
        menu.addItemWithTitle("Play", "playPause:", " ")->setKeyEquivalentModifierMask({});
        goToEnd = menu.addItemWithTitle("Go to End", "seekToEnd:", "\uF72B");
        goToEnd->setKeyEquivalentModifierMask({});
        menu.addItemWithTitle("Next Frame", "seekToNextFrame:", "\uF703");
    }
    void giveShortcutsTo(NSWindow& window)
    {
        for (const auto& item : menu.itemArray())
            window.addAction(item->qAction());
    }

    NSMenu menu{"Movie"};
    NSMenuItem* goToEnd = nullptr;
};

// Each key, menu choice and menu validation of `PlayerMenu` acts on the document named `name`.
void expectKeysAndMenusReach(const std::string& name, PlayerMenu& menu, ActivationLog& log)
{
    log.clear();
    DesktopInput::pressKey(Qt::Key_Space, Qt::NoModifier, " ");
    DesktopInput::pressKey(Qt::Key_End, Qt::NoModifier, "");
    DesktopInput::pressKey(Qt::Key_Right, Qt::ControlModifier, "");
    DesktopInput::pressKey(Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_TRUE(NSApp()->validateItem(*menu.goToEnd));
    EXPECT_TRUE(menu.goToEnd->performAction());
    EXPECT_EQ(log,
              (ActivationLog{name + " playPause:", name + " seekToEnd:", name + " seekToNextFrame:", name + " key x",
                             name + " seekToEnd:"}));
}

} // namespace

TEST(Activation, KeysAndMenusGoToTheWindowThePlatformActivatedAfterAPressInAnother)
{
    struct Case {
        const char* pressed;
        const char* activated;
    };
    for (const Case& c : {Case{"A", "B"}, Case{"B", "A"}}) {
        SCOPED_TRACE(std::string("pressed in ") + c.pressed + ", then activated " + c.activated);
        TwoActivationDocuments documents;
        ActivationLog& log = documents.log;
        PlayerMenu menu;
        for (ActivationDocument* document : {&documents.a, &documents.b}) {
            menu.giveShortcutsTo(*document->window);
            document->window->orderFront();
        }
        ActivationDocument& pressed = *c.pressed == 'A' ? documents.a : documents.b;
        ActivationDocument& activated = *c.pressed == 'A' ? documents.b : documents.a;

        ASSERT_TRUE(DesktopInput::activateThroughThePlatform(*pressed.window));
        DesktopInput::click(*pressed.picture);
        ASSERT_EQ(pressed.window->firstResponder(), pressed.picture);
        expectKeysAndMenusReach(c.pressed, menu, log);

        // The title bar or the window manager: no press inside the newly active window.
        ASSERT_TRUE(DesktopInput::activateThroughThePlatform(*activated.window));
        EXPECT_EQ(NSApp()->keyWindow(), activated.window);
        EXPECT_EQ(NSApp()->mainWindow(), activated.window);
        EXPECT_EQ(activated.window->firstResponder(), activated.window);
        EXPECT_EQ(pressed.window->firstResponder(), pressed.picture) << "each window keeps its own";
        expectKeysAndMenusReach(c.activated, menu, log);

        // And back: the first window takes the keys again with its own first responder.
        ASSERT_TRUE(DesktopInput::activateThroughThePlatform(*pressed.window));
        EXPECT_EQ(NSApp()->keyWindow(), pressed.window);
        expectKeysAndMenusReach(c.pressed, menu, log);
    }
}

TEST(Activation, AWindowJustOpenedTakesTheKeysAtOnce)
{
    ActivationLog log;
    PlayerMenu menu;
    ActivationDocument a("A", log, 40);
    menu.giveShortcutsTo(*a.window);
    a.window->orderFront();
    ASSERT_TRUE(DesktopInput::activateThroughThePlatform(*a.window));
    DesktopInput::click(*a.picture);
    ASSERT_EQ(a.window->firstResponder(), a.picture);

    // Made after the press, as a document opened from the menu is.
    ActivationDocument c("C", log, 420);
    menu.giveShortcutsTo(*c.window);
    c.window->makeKeyAndOrderFront();
    ASSERT_TRUE(OrbelTest::waitUntil([&] { return QApplication::activeWindow() == c.window; }));
    EXPECT_EQ(NSApp()->keyWindow(), c.window);
    EXPECT_EQ(c.window->firstResponder(), c.window);
    expectKeysAndMenusReach("C", menu, log);
}

TEST(Activation, FocusInAWindowOfItsOwnLeavesTheDocumentWindowsFirstRespondersAlone)
{
    // A popover's content lies in a top-level widget that is no NSWindow; focus there is not the
    // first responder of any document window.
    ActivationLog log;
    ActivationDocument a("A", log, 40);
    a.window->orderFront();
    ASSERT_TRUE(DesktopInput::activateThroughThePlatform(*a.window));
    DesktopInput::click(*a.picture);
    ASSERT_EQ(a.window->firstResponder(), a.picture);

    QWidget popover(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    auto* content = new RecordingView(&popover);
    content->setFocusPolicy(Qt::StrongFocus);
    popover.resize(100, 60);
    popover.show();
    ASSERT_TRUE(DesktopInput::activateThroughThePlatform(popover));
    content->setFocus();
    ASSERT_TRUE(OrbelTest::waitUntil([&] { return QApplication::focusWidget() == content; }));
    EXPECT_EQ(a.window->firstResponder(), a.picture);
    EXPECT_EQ(NSApp()->keyWindow(), a.window);
}

TEST(Activation, ClosingAPanelGivesTheKeysBackToTheMainWindow)
{
    TwoActivationDocuments documents;
    documents.showWithAKey();
    NSWindow panel(CGRectMake(200, 200, 200, 100),
                   NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskUtilityWindow);
    panel.makeKeyAndOrderFront();
    ASSERT_EQ(NSApp()->keyWindow(), &panel);
    ASSERT_EQ(NSApp()->mainWindow(), documents.a.window);
    // Closed by code, the desktop says nothing: the keys go where they were before the panel,
    // not to the window made last.
    panel.close();
    EXPECT_EQ(NSApp()->keyWindow(), documents.a.window);
    EXPECT_EQ(NSApp()->mainWindow(), documents.a.window);
    EXPECT_TRUE(NSApp()->sendAction("playPause:", nullptr, nullptr));
    EXPECT_EQ(documents.log, (ActivationLog{"A playPause:"}));
}

TEST(Activation, MakingAWindowMainLeavesTheKeyWindowAlone)
{
    TwoActivationDocuments documents;
    documents.showWithAKey();
    NSWindow* a = documents.a.window;
    NSWindow* b = documents.b.window;
    b->makeMainWindow();
    EXPECT_EQ(NSApp()->keyWindow(), a);
    EXPECT_EQ(NSApp()->mainWindow(), b);
    EXPECT_TRUE(a->isKeyWindow());
    EXPECT_FALSE(a->isMainWindow());
    EXPECT_TRUE(b->isMainWindow());
    // A panel cannot be main.
    NSWindow panel(CGRectMake(200, 200, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskUtilityWindow);
    panel.orderFront();
    panel.makeMainWindow();
    EXPECT_EQ(NSApp()->mainWindow(), b);
}
