/*
 * Checks how actions and keys travel along the responder chain. Scene builds a key window with a
 * focused leaf in a container, a window controller with a document, and an application delegate.
 * Tests register an action on some of these objects, send it through NSApp() and read from a
 * shared log who performed it. An action without target goes from the first responder up through
 * the views and the controller to the delegate, and stops at the first one that performs it. Other
 * tests cover validation, unhandled keys, changes of first responder and insertion into the chain.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSResponder+Extension.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "tests/AppKit/TestViews.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <sstream>

namespace {

// Performs the actions it is given, recording who performed what, and refuses the items it
// is told to refuse.
template <class Base>
class Acting : public Base {
public:
    using Base::Base;

    // The name and action are copied into the handler, but the log is held by reference and must
    // outlive this object.
    void perform(const std::string& action, std::vector<std::string>& log, const std::string& name)
    {
        this->registerAction(action, [&log, name, action](NSObject*) { log.push_back(name + " " + action); });
    }
    // Accepts whatever is not listed in refused, so with the list empty nothing is turned down.
    bool validateUserInterfaceItem(NSValidatedUserInterfaceItem& item) override
    {
        return std::find(refused.begin(), refused.end(), item.action()) == refused.end();
    }
    std::vector<std::string> refused;
};

class ActingView : public Acting<NSView> {
public:
    explicit ActingView(CGRect frame) : Acting<NSView>(frame) {}
    // Without this the window would not make the leaf its first responder.
    bool acceptsFirstResponder() override { return true; }
};

// Not a responder, so it has no place of its own in the chain; it is reached through the window
// controller that holds it as document.
class ActingDocument : public NSObject, public NSActionTarget {
public:
    void perform(const std::string& action, std::vector<std::string>& log)
    {
        registerAction(action, [&log, action](NSObject*) { log.push_back("document " + action); });
    }
};

// Also no responder: it is asked through NSApp(), after the window's chain and the document.
class ActingDelegate : public NSApplicationDelegate, public NSObject, public NSActionTarget {
public:
    void perform(const std::string& action, std::vector<std::string>& log)
    {
        registerAction(action, [&log, action](NSObject*) { log.push_back("delegate " + action); });
    }
};

// A control or menu item that asks before sending.
class Item : public NSObject, public NSValidatedUserInterfaceItem {
public:
    explicit Item(std::string action) : m_action(std::move(action)) {}
    std::string action() const override { return m_action; }

private:
    std::string m_action;
};

// A window with controller, content view, a container and a focused leaf.
struct Scene {
    // Declared first and so destroyed last: the handlers registered on the other members refer to
    // it.
    std::vector<std::string> log;
    // The plain pointer keeps the full type, so tests can call perform(); the next member owns the
    // object and must come after it, being initialised from it.
    Acting<NSWindowController>* controller = new Acting<NSWindowController>();
    std::unique_ptr<NSWindowController> ownedController{controller};
    NSWindow* window = new NSWindow(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    ActingView* container = new ActingView(CGRectMake(0, 0, 200, 100));
    ActingView* leaf = new ActingView(CGRectMake(10, 10, 50, 50));
    // Not part of the chain until a test inserts it.
    Acting<NSResponder> inserted;
    ActingDocument document;
    ActingDelegate appDelegate;

    Scene()
    {
        controller->setWindow(window);
        controller->setDocument(&document);
        window->contentView()->addSubview(container);
        container->addSubview(leaf);
        // The search for an action without target starts in the key window, at its first
        // responder, so both are set here. The leaf must already be in the window by then.
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(leaf);
        NSApp()->setDelegate(&appDelegate);
    }
    // The application object outlives the scene and would keep a pointer to a destroyed delegate.
    ~Scene() { NSApp()->setDelegate(nullptr); }
};

} // namespace

TEST(ResponderChain, AnActionReachesTheFirstResponderThatPerformsIt)
{
    struct Case {
        const char* name;
        const char* performer; // who registers the action
        const char* expected; // the log line
    };
    const Case cases[] = {
        {"the focused view", "leaf", "leaf act:"},
        {"its superview", "container", "container act:"},
        {"the window controller", "controller", "controller act:"},
        {"an inserted responder", "inserted", "inserted act:"},
        {"the document", "document", "document act:"},
        {"the application delegate", "delegate", "delegate act:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so that no registration or log line carries over to the next.
        Scene scene;
        // Done in all cases, so the document and delegate cases also show that a responder without
        // the action is passed over.
        insertNextResponder(*scene.controller, &scene.inserted);
        const std::string who = c.performer;
        if (who == "leaf")
            scene.leaf->perform("act:", scene.log, "leaf");
        if (who == "container")
            scene.container->perform("act:", scene.log, "container");
        if (who == "controller")
            scene.controller->perform("act:", scene.log, "controller");
        if (who == "inserted")
            scene.inserted.perform("act:", scene.log, "inserted");
        if (who == "document")
            scene.document.perform("act:", scene.log);
        // In this case the delegate registers the action twice, here and below. The single log
        // line expected at the end shows that it still runs once.
        if (who == "delegate")
            scene.appDelegate.perform("act:", scene.log);
        // Everyone further up performs it too: the nearest one must win.
        scene.appDelegate.perform("act:", scene.log);
        // With another first responder the search would start elsewhere and the "leaf" case would
        // prove nothing.
        ASSERT_EQ(scene.window->firstResponder(), scene.leaf);
        // The null target asks for the search along the chain.
        EXPECT_TRUE(NSApp()->sendAction("act:", nullptr, nullptr));
        ASSERT_FALSE(scene.log.empty());
        EXPECT_EQ(scene.log.front(), c.expected);
        // Sending stops at the first performer, so the delegate must not have added a second line.
        EXPECT_EQ(scene.log.size(), 1u);
    }
}

TEST(ResponderChain, AnActionNobodyPerformsIsNotSent)
{
    Scene scene;
    EXPECT_EQ(NSApp()->targetForAction("nothing:"), nullptr);
    EXPECT_FALSE(NSApp()->sendAction("nothing:", nullptr, nullptr));
    Item item("nothing:");
    // An item whose action has no target is disabled, just like one whose target refuses it.
    EXPECT_FALSE(NSApp()->validateItem(item));
}

TEST(ResponderChain, ValidationByTheTargetDisablesTheItem)
{
    Scene scene;
    // The container is nearer to the focused leaf than the delegate, so it is the target for both
    // validation and sending.
    scene.container->perform("copy:", scene.log, "container");
    scene.appDelegate.perform("copy:", scene.log);
    scene.container->refused = {"copy:"};
    Item item("copy:");
    // The target that would perform it refuses: the item is disabled and nothing further up
    // is asked instead.
    EXPECT_FALSE(NSApp()->validateItem(item));
    // Passing the item as sender makes the refusal count for sending too, not just for how the
    // item looks.
    EXPECT_FALSE(NSApp()->sendAction("copy:", nullptr, &item));
    EXPECT_TRUE(scene.log.empty());
    // The answer is asked for anew each time, so the same item is enabled as soon as the target
    // relents.
    scene.container->refused.clear();
    EXPECT_TRUE(NSApp()->validateItem(item));
    EXPECT_TRUE(NSApp()->sendAction("copy:", nullptr, &item));
    EXPECT_EQ(scene.log, (std::vector<std::string>{"container copy:"}));
}

TEST(ResponderChain, AnExplicitTargetGetsTheActionOrNothingHappens)
{
    Scene scene;
    // Nearer to the focus than the container, yet it must stay out of the log: an explicit target
    // bypasses the chain.
    scene.leaf->perform("act:", scene.log, "leaf");
    scene.container->perform("act:", scene.log, "container");
    EXPECT_TRUE(NSApp()->sendAction("act:", scene.container, nullptr));
    NSObject stranger;
    // There is no falling back to the chain either, although the leaf could perform the action.
    EXPECT_FALSE(NSApp()->sendAction("act:", &stranger, nullptr));
    EXPECT_EQ(scene.log, (std::vector<std::string>{"container act:"}));
}

TEST(ResponderChain, UnhandledKeysGoUpTheChainAndBeepAtItsEnd)
{
    Scene scene;
    int beeps = 0;
    // The handler refers to a local variable but is stored in the application, so it is cleared
    // again before the test ends.
    NSApp()->setBeepHandler([&beeps] { ++beeps; });
    auto* handler = new RecordingView(CGRectMake(0, 0, 100, 100));
    auto* passer = new RecordingView(CGRectMake(0, 0, 50, 50), true);
    // Lets the key through to its superview, the handler, whose log then shows the key arriving
    // once.
    passer->handlesKeys = false;
    scene.container->addSubview(handler);
    handler->addSubview(passer);
    ASSERT_TRUE(scene.window->makeFirstResponder(passer));
    const auto key = NSEvent::keyEventWithType(NSEventType::KeyDown, {}, {}, 0, scene.window->windowNumber(), "x", "x",
                                               false, NSEventVirtualKey::X);
    scene.window->sendEvent(*key);
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"keyDown"}));
    EXPECT_EQ(beeps, 0);
    // Nobody handles a key sent to the window itself: it beeps.
    scene.window->makeFirstResponder(nullptr);
    // The chain now starts at the window, above the handler, and nothing from there on takes the
    // key.
    scene.window->sendEvent(*key);
    EXPECT_EQ(beeps, 1);
    NSApp()->setBeepHandler(nullptr);
}

TEST(ResponderChain, FirstResponderChangesAskBothSides)
{
    class Stubborn : public NSView {
    public:
        explicit Stubborn(CGRect frame) : NSView(frame) {}
        bool acceptsFirstResponder() override { return true; }
        // Refuses to give up the focus until the test sets letGo.
        bool resignFirstResponder() override { return letGo; }
        bool letGo = false;
    };
    Scene scene;
    auto* stubborn = new Stubborn(CGRectMake(0, 0, 10, 10));
    auto* refuser = new RecordingView(CGRectMake(0, 0, 10, 10), false);
    scene.container->addSubview(stubborn);
    scene.container->addSubview(refuser);
    ASSERT_TRUE(scene.window->makeFirstResponder(stubborn));
    // The current first responder is asked first; its refusal ends the change and leaves it in
    // place, although the leaf would accept.
    EXPECT_FALSE(scene.window->makeFirstResponder(scene.leaf));
    EXPECT_EQ(scene.window->firstResponder(), stubborn);
    stubborn->letGo = true;
    // A view that does not accept leaves the window first responder; the answer is still yes.
    EXPECT_TRUE(scene.window->makeFirstResponder(refuser));
    EXPECT_EQ(scene.window->firstResponder(), scene.window);
    // A removed first responder gives the keys back to the window.
    ASSERT_TRUE(scene.window->makeFirstResponder(scene.leaf));
    // Removes the leaf's superview, not the leaf itself: losing any ancestor takes the first
    // responder out of the window too.
    scene.container->removeFromSuperview();
    EXPECT_EQ(scene.window->firstResponder(), scene.window);
    // The removed view is released at the next turn of the event loop.
    QCoreApplication::processEvents();
}

TEST(ResponderChain, AViewControllerSitsBetweenItsViewAndTheSuperview)
{
    Scene scene;
    NSViewController controller;
    NSView* view = controller.view();
    scene.container->addSubview(view);
    // Adding the view to a superview must not link it straight to that superview; the controller
    // keeps its place between them.
    EXPECT_EQ(view->nextResponder(), &controller);
    EXPECT_EQ(controller.nextResponder(), scene.container);
}

TEST(ResponderChain, InsertingAndPrintingTheChain)
{
    NSResponder first;
    NSResponder last;
    NSResponder middle;
    first.setNextResponder(&last);
    // The inserted responder takes over the old successor, so the rest of the chain is not lost.
    insertNextResponder(first, &middle);
    EXPECT_EQ(first.nextResponder(), &middle);
    EXPECT_EQ(middle.nextResponder(), &last);
    std::ostringstream printed;
    inspectResponderChain(first, printed);
    const std::string text = printed.str();
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("Responder chain :\n- ", 0), 0u);
    // One line for the heading and one for each of the three responders.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_NE(text.find(middle.description()), std::string::npos);
}
