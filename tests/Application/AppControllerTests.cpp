/*
 * Runs the application delegate through launch, the choice whether to show the drop window, the
 * questions asked before quitting, and the menus. A Program pairs a recording document controller
 * with a test delegate, so a test sets up what is open or being processed by writing to their
 * fields and then sends the calls or notifications the platform would. DialogScript answers the
 * dialogs and keeps what was asked; its answers have to be queued before the step that opens a
 * dialog. Some decisions are taken on a later turn of the main queue, so those tests call settle
 * before they look.
 */
#include "Kadrix/Core/Sources/Application/AppController.h"
#include "Kadrix/Core/Sources/Application/MainMenu.h"
#include "Kadrix/Core/Sources/Batch window/BatchWindowController.h"
#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "Kadrix/Core/Sources/Drop window/DropWindowController.h"
#include "OrbelAppKit/Core/Sources/Components/Preferences/PreferencesPanelWindow.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/AppKit/DialogSeam.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Dispatch/Dispatch.h"
#include "tests/Application/RecordingDocumentController.h"
#include "tests/Application/TestAppController.h"
#include "tests/Support/FileTestSupport.h"

#include <QAction>
#include <QKeySequence>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

using KadrixTest::RecordingDocumentController;
using KadrixTest::TestAppController;
namespace fs = std::filesystem;

namespace {

// A program as main() makes it: the document controller first, then the delegate.
struct Program {
    RecordingDocumentController documents;
    TestAppController app;
    Program() { NSApp()->setDelegate(&app); }
    // Runs before the members are destroyed, so NSApp is never left with a pointer to a dead
    // delegate.
    ~Program() { NSApp()->setDelegate(nullptr); }

    // The checks go from outside in: each && stops before a controller or window is asked for that
    // has not been made, so looking does not create the thing looked for.
    static bool dropWindowIsVisible()
    {
        return DropWindowController::sharedControllerIsLoaded()
            && DropWindowController::sharedController().isWindowLoaded()
            && DropWindowController::sharedController().window()->isVisible();
    }
};

// Runs the main queue for the full 0.1 seconds, since the condition never becomes true. Call it
// after a step whose effect is queued, and also before checking that nothing happened.
void settle()
{
    dispatch_main_queue_run_until([] { return false; }, 0.1);
}

} // namespace

TEST(Launch, FirstLaunchWithNothingToOpenShowsTheDropWindowAfterTheDefaults)
{
    DialogScript dialogs; // the rating prompt would appear here
    Program program;
    NSApp()->finishLaunching();
    // One launch counted means the defaults start empty for this test; a count left by an earlier
    // run would make it higher.
    EXPECT_EQ(launchesCount(Defaults), 1);
    EXPECT_TRUE(didUpdateVersion(Defaults));
    EXPECT_EQ(Defaults[AutoGrabsCount].intValue(), 10); // a default value, stored
    EXPECT_TRUE(Program::dropWindowIsVisible());
    EXPECT_TRUE(program.documents.opened.empty());
    // The welcome window, as after every update; the rating prompt never right after one.
    EXPECT_EQ(program.app.welcomeShown, 1);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST(Launch, FilesAndFoldersGivenAtLaunchOpenAndTheDropWindowStaysAway)
{
    const fs::path folder = OrbelTest::freshFolder("launch");
    OrbelTest::writeFile(folder / "given.mov", "1");
    OrbelTest::writeFile(folder / "notes.txt", "2");
    OrbelTest::writeFile(folder / "Clips" / "a.mp4", "3");
    OrbelTest::writeFile(folder / "Clips" / ".b.mp4", "4");
    Program program;
    // Given before finishLaunching, which is where the files are opened.
    program.app.setLaunchFiles(
        {(folder / "given.mov").string(), (folder / "notes.txt").string(), (folder / "Clips").string()});
    NSApp()->finishLaunching();
    // Only the movie and the folder's visible movie are opened: notes.txt is no movie, and .b.mp4
    // is hidden by its leading dot. The folder is replaced by what it holds.
    EXPECT_EQ(program.documents.opened,
              (std::vector<std::string>{(folder / "given.mov").string(), (folder / "Clips" / "a.mp4").string()}));
    EXPECT_FALSE(Program::dropWindowIsVisible());
}

TEST(Launch, OnlyNonMoviesGivenLeavesTheDropWindow)
{
    const fs::path folder = OrbelTest::freshFolder("launch-text");
    OrbelTest::writeFile(folder / "notes.txt", "2");
    Program program;
    // Something was given, but nothing could be opened: the drop window depends on open documents,
    // not on the files handed over.
    program.app.setLaunchFiles({(folder / "notes.txt").string()});
    NSApp()->finishLaunching();
    EXPECT_TRUE(program.documents.opened.empty());
    EXPECT_TRUE(Program::dropWindowIsVisible());
}

TEST(DropWindowDecision, ShownOnlyWithoutDocumentsAndWithoutTheBatchWindow)
{
    struct Case {
        bool documents;
        bool batchWindow;
        bool dropWindow;
    };
    const Case cases[] = {
        {false, false, true},
        {true, false, false},
        {false, true, false},
        {true, true, false},
    };
    // One program serves all four cases, so the window is first shown, then has to be hidden and
    // stay hidden; the order of the cases matters for that.
    Program program;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "documents " << c.documents << ", batch window " << c.batchWindow);
        program.documents.opened.assign(c.documents ? 1 : 0, "/tmp/a.mov");
        program.app.batchWindowVisible = c.batchWindow;
        program.app.toggleDropWindowIfNeeded();
        EXPECT_EQ(Program::dropWindowIsVisible(), c.dropWindow);
    }
}

TEST(DropWindowDecision, ADocumentThatLoadsItsWindowClosesTheDropWindow)
{
    Program program;
    NSApp()->finishLaunching();
    ASSERT_TRUE(Program::dropWindowIsVisible());
    // The list is filled first, because the notification is acted on at once and the decision
    // reads the list.
    program.documents.opened.push_back("/tmp/a.mov");
    NC->postNotificationName(DocumentDidLoadNotification, nullptr);
    EXPECT_FALSE(Program::dropWindowIsVisible());
}

TEST(DropWindowDecision, TheDropWindowComesBackWhenTheLastVisibleWindowCloses)
{
    Program program;
    NSApp()->finishLaunching();
    NSWindow document(CGRectMake(0, 0, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    document.makeKeyAndOrderFront();
    program.documents.opened.push_back("/tmp/a.mov");
    NC->postNotificationName(DocumentDidLoadNotification, nullptr);
    ASSERT_FALSE(Program::dropWindowIsVisible());

    // The document goes with its window (the controller forgets it on a later turn).
    document.performClose();
    // Emptied before the queue runs: the decision comes on a later turn and must find neither a
    // document nor a visible window.
    program.documents.opened.clear();
    settle();
    EXPECT_TRUE(Program::dropWindowIsVisible());
}

TEST(DropWindowDecision, ClosingTheDropWindowItselfQuits)
{
    Program program;
    NSApp()->finishLaunching();
    ASSERT_TRUE(Program::dropWindowIsVisible());
    // performClose stands for the user's click on the close button, unlike a hide by the program,
    // so this one leads to quitting.
    DropWindowController::sharedController().window()->performClose();
    settle();
    EXPECT_TRUE(program.app.isTerminating());
    EXPECT_FALSE(Program::dropWindowIsVisible());
}

TEST(DropWindowDecision, AQuitRefusedAfterClosingTheDropWindowBringsItBack)
{
    DialogScript dialogs;
    dialogs.answerButton(0); // "Cancel"
    Program program;
    // A movie still being processed is what makes quitting ask; button 0, queued above, refuses
    // it.
    program.documents.processing = 1;
    NSApp()->finishLaunching();
    DropWindowController::sharedController().window()->performClose();
    settle();
    EXPECT_FALSE(program.app.isTerminating());
    EXPECT_TRUE(Program::dropWindowIsVisible());
}

TEST(DropWindowDecision, TheOpenCommandClosesTheDropWindowAndACancelledPanelBringsItBack)
{
    DialogScript dialogs;
    // Queued before the command, since the open panel is answered while the action is still
    // running.
    dialogs.answer(DialogAnswer::cancel());
    Program program;
    NSApp()->finishLaunching();
    ASSERT_TRUE(Program::dropWindowIsVisible());
    // With no target given, the action goes along the responder chain and reaches the delegate at
    // its end.
    EXPECT_TRUE(NSApp()->sendAction("openDocument:", nullptr, nullptr));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].kind, DialogRequest::Kind::OpenPanel);
    EXPECT_TRUE(dialogs.requests()[0].allowsMultipleSelection);
    settle();
    // Nothing else on screen: the program must stay reachable.
    EXPECT_TRUE(Program::dropWindowIsVisible());
}

TEST(QuitConfirmations, DocumentsThenTasksAndTheFirstButtonKeepsTheProgram)
{
    struct Case {
        const char* name;
        NSInteger documents;
        NSInteger tasks;
        // Button indexes in the order the alerts come: 0 is Cancel, 1 is Quit.
        std::vector<std::size_t> answers;
        std::vector<std::string> messages; // the alerts shown, in order
        NSApplicationTerminateReply reply;
    };
    // Documents are asked about first, and a Cancel ends the questions. With one document, three
    // tasks and the answer 0, the second alert is not shown, so one message is expected. A count
    // of 0 skips its alert.
    const Case cases[] = {
        {"nothing running", 0, 0, {}, {}, NSApplicationTerminateReply::Now},
        {"two documents and three tasks, quit twice",
         2,
         3,
         {1, 1},
         {"Movies being processed: 2", "Batch tasks running: 3"},
         NSApplicationTerminateReply::Now},
        {"one document, cancel", 1, 3, {0}, {"Movies being processed: 1"}, NSApplicationTerminateReply::Cancel},
        {"tasks only, cancel", 0, 1, {0}, {"Batch tasks running: 1"}, NSApplicationTerminateReply::Cancel},
        {"documents quit, tasks cancel",
         4,
         2,
         {1, 0},
         {"Movies being processed: 4", "Batch tasks running: 2"},
         NSApplicationTerminateReply::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript dialogs;
        for (std::size_t answer : c.answers)
            dialogs.answerButton(answer);
        Program program;
        program.documents.processing = c.documents;
        program.app.tasks = c.tasks;
        EXPECT_EQ(program.app.applicationShouldTerminate(NSApp()), c.reply);
        ASSERT_EQ(dialogs.requests().size(), c.messages.size());
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(dialogs.requests()[i].messageText, c.messages[i]);
            EXPECT_EQ(dialogs.requests()[i].buttons, (std::vector<std::string>{"Cancel", "Quit"}));
            EXPECT_FALSE(dialogs.requests()[i].sheet);
        }
        EXPECT_EQ(dialogs.unansweredCount(), 0u);
    }
}

TEST(QuitConfirmations, QuittingEndsTheLoopWithoutClosingWindows)
{
    Program program;
    NSWindow window(CGRectMake(0, 0, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    window.makeKeyAndOrderFront();
    // Set by the observer below, which listens to this window alone; a null queue runs it during
    // the post.
    bool closed = false;
    NC->addObserverForName(std::string(NSWindowWillCloseNotification), &window, nullptr,
                           [&](const NSNotification&) { closed = true; });
    EXPECT_TRUE(NSApp()->sendAction("terminate:", nullptr, nullptr));
    EXPECT_TRUE(program.app.isTerminating());
    EXPECT_FALSE(closed);
    // Nothing runs any more: the program may end at once.
    EXPECT_TRUE(program.app.finishWorkBeforeExit(1));
    EXPECT_FALSE(window.isVisible());
}

TEST(QuitConfirmations, ThePlatformsQuitWaitsForWorkStillRunning)
{
    DialogScript dialogs;
    dialogs.answerButton(1);
    Program program;
    program.documents.processing = 1;
    // terminate returns with work still running: agreeing to quit only marks the program as
    // terminating, and the wait comes later.
    NSApp()->terminate(nullptr);
    ASSERT_TRUE(program.app.isTerminating());
    // The export ends a little later: the program waits for it, then may go.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 100 * NSEC_PER_MSEC), dispatch_get_main_queue(),
                   [&] { program.documents.processing = 0; });
    // The wait has to keep the main queue running, for the block that sets processing to 0 is
    // queued there; it ends after about 0.1 seconds, well under the 5 allowed.
    EXPECT_TRUE(program.app.finishWorkBeforeExit(5));
    // Work that does not end: the wait gives up after 0.1 seconds and says so with false.
    program.documents.processing = 1;
    EXPECT_FALSE(program.app.finishWorkBeforeExit(0.1));
}

TEST(Menus, EveryWindowShowsTheSameMenusAndItemsFollowTheResponderChain)
{
    Program program;
    MainMenu& menu = MainMenu::shared();
    // Called before the windows exist, so the menu bar must also reach windows made afterwards.
    menu.installInEveryWindow();
    NSWindow first(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    NSWindow second(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    first.orderFront();
    second.orderFront();
    EXPECT_TRUE(MainMenu::windowHasMenuBar(first));
    EXPECT_TRUE(MainMenu::windowHasMenuBar(second));
    // The content keeps its size; the bar sits above it.
    EXPECT_EQ(first.contentView()->frame().size, CGSizeMake(300, 200));

    NSMenu* file = menu.menu()->itemAtIndex(0)->submenu();
    NSMenu* edit = menu.menu()->itemAtIndex(1)->submenu();
    ASSERT_NE(file, nullptr);
    ASSERT_NE(edit, nullptr);
    // Finds an item by its action and not by its place. It throws when there is none, so the
    // reference it returns is valid.
    const auto item = [](NSMenu* m, const std::string& action) -> NSMenuItem& {
        for (const auto& entry : m->itemArray())
            if (entry->action() == action)
                return *entry;
        throw std::runtime_error("no item for " + action);
    };
    // An item is on when someone in the responder chain answers its action; the delegate does for
    // these two.
    EXPECT_TRUE(NSApp()->validateItem(item(file, "openDocument:")));
    EXPECT_TRUE(NSApp()->validateItem(item(edit, "showPreferencesWindow:")));
    // Nobody in the chain copies: the item is off.
    EXPECT_FALSE(NSApp()->validateItem(item(edit, "copy:")));
    EXPECT_EQ(item(file, "terminate:").keyEquivalent(), "q");
    EXPECT_EQ(item(file, "openDocument:").keyEquivalent(), "o");

    // Close closes the key window as its close button would.
    second.makeKeyAndOrderFront();
    // The close command goes to the key window, so second has to be key before the item is used.
    ASSERT_EQ(NSApp()->keyWindow(), &second);
    EXPECT_TRUE(item(file, "performClose:").performAction());
    EXPECT_FALSE(second.isVisible());
}

TEST(BatchWindow, AskingWhetherItShowsNeverMakesIt)
{
    // The plain AppController is used here, so the real check runs; it must give false without
    // making the shared batch controller.
    RecordingDocumentController documents;
    AppController app;
    EXPECT_FALSE(app.hasVisibleBatchWindow());
    EXPECT_FALSE(BatchWindowController::sharedControllerIsLoaded());
}

TEST(BatchWindow, TheBatchCommandTakesThePlaceOfTheDropWindowWhichComesBackAfterIt)
{
    Program program;
    TestAppController& app = program.app;
    // Clears the preset answer, so that the visible batch window itself is asked.
    app.batchWindowVisible.reset();
    NSApp()->finishLaunching();
    ASSERT_TRUE(Program::dropWindowIsVisible());
    EXPECT_TRUE(NSApp()->sendAction("showBatchWindow:", nullptr, nullptr));
    EXPECT_FALSE(Program::dropWindowIsVisible());
    ASSERT_TRUE(BatchWindowController::sharedControllerIsLoaded());
    NSWindow* batch = BatchWindowController::sharedController()->window();
    ASSERT_NE(batch, nullptr);
    EXPECT_TRUE(batch->isVisible());
    EXPECT_TRUE(app.hasVisibleBatchWindow());
    // While it shows, the decision keeps the drop window away.
    app.toggleDropWindowIfNeeded();
    EXPECT_FALSE(Program::dropWindowIsVisible());

    batch->performClose();
    settle();
    EXPECT_TRUE(Program::dropWindowIsVisible());
}

TEST(DropWindowDecision, OnlyADropWindowOnScreenCanBeClosedByItsUser)
{
    Program program;
    NSApp()->finishLaunching();
    DropWindowController& drop = DropWindowController::sharedController();
    ASSERT_TRUE(Program::dropWindowIsVisible());
    // Hidden by the program (a document opened), then asked to close as a user would.
    program.documents.opened.push_back("/tmp/a.mov");
    program.app.toggleDropWindowIfNeeded();
    // A hidden window has no close button to press, so this must leave no trace: a recorded close
    // would later be taken as a wish to quit.
    drop.window()->performClose();
    EXPECT_FALSE(drop.takeClosedByUser());
    // The close command goes to no hidden window.
    EXPECT_FALSE(NSApp()->sendAction("performClose:", nullptr, nullptr) && drop.takeClosedByUser());
    // A quit set off by mistake would come on a later turn, so the queue runs before the check.
    settle();
    EXPECT_FALSE(program.app.isTerminating());
}

TEST(Menus, ThePlayerAndTheGrabsHaveTheirItemsAndPanelsTakeTheKeysWithoutABar)
{
    Program program;
    MainMenu& menu = MainMenu::shared();
    menu.installInEveryWindow();
    std::map<std::string, NSMenuItem*> items;
    for (const auto& top : menu.menu()->itemArray())
        if (NSMenu* submenu = top->submenu())
            for (const auto& entry : submenu->itemArray())
                items[entry->action()] = entry.get();
    // Every action a player or the grabs answer is sent by an item, most with a key.
    struct Case {
        const char* action;
        bool hasKey;
    };
    const Case cases[] = {
        {"playPause:", true},  {"seekToPreviousFrame:", true}, {"seekToNextFrame:", true}, {"seekToStart:", true},
        {"seekToEnd:", true},  {"seekToClipStart:", true},     {"seekToClipEnd:", true},   {"setClipStart:", true},
        {"setClipEnd:", true}, {"grabImage:", true},           {"showAutoPopover:", true}, {"copy:", true},
        {"delete:", true},     {"selectAll:", true},           {"deselectAll:", true},     {"exportAllAsGIF:", false},
        {"removeAll:", false},
    };
    std::set<QKeySequence> keys;
    for (const Case& c : cases) {
        // Asserted, because items[...] would otherwise put in a null pointer that the next line
        // follows.
        ASSERT_TRUE(items.count(c.action)) << c.action;
        const QKeySequence key = items[c.action]->qAction()->shortcut();
        EXPECT_EQ(!key.isEmpty(), c.hasKey) << c.action;
        if (!key.isEmpty()) {
            // insert reports false in second when the key is already in the set, so two listed
            // actions cannot share a shortcut.
            EXPECT_TRUE(keys.insert(key).second) << c.action << ": a key taken twice";
        }
    }
    // Without a document nobody performs them: the items are off.
    for (const char* action : {"playPause:", "seekToEnd:", "grabImage:", "copy:", "delete:"})
        EXPECT_FALSE(NSApp()->validateItem(*items[action])) << action;

    // A panel shows no bar, yet the menus' keys act in it.
    PreferencesPanelWindow panel(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    panel.orderFront();
    EXPECT_FALSE(MainMenu::windowHasMenuBar(panel));
    EXPECT_EQ(panel.contentView()->frame().size, CGSizeMake(300, 200));
    // Qt fires a shortcut in a window when the action belongs to one of its widgets, so adding the
    // actions to the panel is enough without a menu bar.
    EXPECT_TRUE(panel.actions().contains(items["performClose:"]->qAction()));
    EXPECT_TRUE(panel.actions().contains(items["terminate:"]->qAction()));
    // A main window still shows it.
    NSWindow window(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    window.orderFront();
    EXPECT_TRUE(MainMenu::windowHasMenuBar(window));
}
