/*
 * Tests menus and their items against the responder chain and the QActions beneath them. A fixture
 * makes a recording delegate the application's delegate, where actions without a target can
 * arrive, and counts beeps. The tests drive items in three ways: showing the menu, which validates
 * its items; sending a shortcut event to an action, which skips the showing; and triggering the
 * action directly. The outcome is then read from the recorder, from the item and from its QAction.
 */
#include "ControlTestSupport.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSMenu+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSMenuItem+Extension.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// The end of the responder chain: the application's delegate performs "copy:" when allowed.
class Delegate : public ControlTest::ActionRecorder, public NSApplicationDelegate {
public:
    // Only copy: is registered. The first test relies on paste: having nobody to perform it.
    Delegate() { handle("copy:"); }
    bool validateMenuItem(NSMenuItem& item) override
    {
        // Counted before the answer is worked out, so a refusal counts too and a test can tell a
        // fresh validation from a remembered one.
        ++validations;
        return item.action() != "copy:" || allowCopy;
    }
    // Affects copy: alone; items with another action are approved whatever its value.
    bool allowCopy = true;
    int validations = 0;
};

// Installs the delegate for one test; the chain then reaches it with no window open.
struct ChainFixture {
    ChainFixture()
    {
        NSApp()->setDelegate(&delegate);
        NSApp()->setBeepHandler([this] { ++beeps; });
    }
    ~ChainFixture()
    {
        // The application object outlives the fixture, so the delegate pointer and the handler
        // that captures this must both be cleared before the members they refer to are gone.
        NSApp()->setDelegate(nullptr);
        NSApp()->setBeepHandler({});
    }
    Delegate delegate;
    int beeps = 0;
};

// Opening the popup makes Qt announce that the menu is about to show, which is when items are
// validated. The state set then can still be read after hiding.
void showAndHide(NSMenu& menu)
{
    menu.qMenu()->popup(QPoint(0, 0));
    menu.qMenu()->hide();
}

// What Qt sends an action whose shortcut was pressed (it skips the menu's about-to-show).
void pressKeyEquivalent(NSMenuItem& item)
{
    // The event carries the action's own shortcut and is not marked ambiguous, so QAction triggers
    // on it. Sent directly, it needs no focused window.
    QShortcutEvent event(item.qAction()->shortcut(), 0);
    QApplication::sendEvent(item.qAction(), &event);
}

} // namespace

TEST(Menu, BeforeShowingItemsAreEnabledByWhatTheChainWouldDoWithThem)
{
    ChainFixture chain;
    NSMenu menu("Edit");
    NSMenuItem* copy = menu.addItemWithTitle("Copy", "copy:", "c");
    NSMenuItem* paste = menu.addItemWithTitle("Paste", "paste:", "v");
    addSeparatorItem(menu);
    NSMenuItem* noAction = addItemWithTitle(menu, "Nothing", "");
    // This item has no action, like the one before it, but its submenu must keep it enabled.
    auto submenuItem = std::make_shared<NSMenuItem>("More");
    submenuItem->setSubmenu(std::make_shared<NSMenu>("More"));
    menu.addItem(submenuItem);

    showAndHide(menu);
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(paste->isEnabled()) << "nobody performs paste:";
    EXPECT_FALSE(noAction->isEnabled());
    EXPECT_TRUE(submenuItem->isEnabled());
    EXPECT_FALSE(menu.itemAtIndex(2)->qAction()->isEnabled()) << "separators are never enabled";

    // The delegate still performs copy:, so only its validation can disable the item now. For
    // paste: the reason was that no performer exists.
    chain.delegate.allowCopy = false;
    showAndHide(menu);
    EXPECT_FALSE(copy->isEnabled()) << "the target's validation disables it";

    menu.setAutoenablesItems(false);
    // allowCopy is still false here, so an item that stays enabled through the next showing was
    // not validated.
    copy->setEnabled(true);
    showAndHide(menu);
    EXPECT_TRUE(copy->isEnabled()) << "without autoenabling the item keeps what it is given";
}

TEST(Menu, AKeyEquivalentIsValidatedBeforeItsActionEvenWhenTheMenuNeverShowed)
{
    ChainFixture chain;
    NSMenu menu("Edit");
    NSMenuItem* copy = menu.addItemWithTitle("Copy", "copy:", "c");

    chain.delegate.allowCopy = false;
    // Leaves the item disabled while copy: is refused. A shortcut that went by this stored state
    // would do nothing once copying is allowed again.
    showAndHide(menu);
    ASSERT_FALSE(copy->isEnabled());
    EXPECT_TRUE(copy->qAction()->isEnabled()) << "between showings the shortcut stays live";

    chain.delegate.allowCopy = true;
    pressKeyEquivalent(*copy);
    EXPECT_EQ(chain.delegate.count("copy:"), 1u) << "validated now, not as the menu last saw it";

    chain.delegate.allowCopy = false;
    // The count so far lets the test see that the refused press asked the delegate again.
    const int before = chain.delegate.validations;
    pressKeyEquivalent(*copy);
    EXPECT_EQ(chain.delegate.count("copy:"), 1u);
    EXPECT_GT(chain.delegate.validations, before);
    // One beep in total also means that the accepted press before it made none.
    EXPECT_EQ(chain.beeps, 1) << "a refused key equivalent beeps";
}

TEST(Menu, ChoosingAnItemSendsItsActionFromTheItemToItsTarget)
{
    ChainFixture chain;
    // The application's delegate does not handle export:, so the action can reach this recorder
    // only as the item's own target.
    ControlTest::ActionRecorder explicitTarget;
    explicitTarget.handle("export:");
    NSMenu menu;
    NSMenuItem* item = menu.addItemWithTitle("Export…", "export:", "");
    item->setTarget(&explicitTarget);
    item->setTag(7);
    item->setRepresentedObject(NSObjectValue("png"));
    item->qAction()->trigger();
    // Must hold before front() is called, which is undefined on an empty list.
    ASSERT_EQ(explicitTarget.count("export:"), 1u);
    auto* sender = dynamic_cast<NSMenuItem*>(explicitTarget.calls.front().sender);
    ASSERT_EQ(sender, item);
    EXPECT_EQ(sender->tag(), 7);
    EXPECT_EQ(sender->representedObject(), NSObjectValue("png"));
}

TEST(Menu, KeyEquivalentsBecomeShortcutsWithCommandAsControl)
{
    // Command becomes Ctrl, Option becomes Alt and Control becomes Meta. An upper-case letter
    // brings Shift with it, so "A" with Command alone gives Ctrl+Shift+A. An empty key gives no
    // shortcut, even with a modifier set.
    const struct {
        const char* key;
        NSEventModifierFlags mask;
        QKeySequence expected;
    } cases[] = {
        {"a", NSEventModifierFlagCommand, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"A", NSEventModifierFlagCommand, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {"g", NSEventModifierFlagCommand | NSEventModifierFlagOption, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G)},
        {"k", NSEventModifierFlagControl, QKeySequence(Qt::META | Qt::Key_K)},
        {"\r", NSEventModifierFlagCommand, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {"\x7f", NSEventModifierFlagCommand, QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
        {"\xEF\x9C\x82", NSEventModifierFlagCommand, QKeySequence(Qt::CTRL | Qt::Key_Left)},
        {",", NSEventModifierFlagCommand, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"", NSEventModifierFlagCommand, QKeySequence()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        NSMenuItem item("Item", "act:", "");
        // Mask and key come in separate calls, and the shortcut read afterwards must combine both.
        item.setKeyEquivalentModifierMask(c.mask);
        item.setKeyEquivalent(c.key);
        EXPECT_EQ(item.qAction()->shortcut(), c.expected);
    }
}

TEST(Menu, ItemsAreFoundByIndexTagAndTitleAndMoveBetweenMenus)
{
    NSMenu first;
    NSMenu second;
    auto shared = std::make_shared<NSMenuItem>("Shared", "x:", "");
    shared->setTag(3);
    first.addItemWithTitle("One", "one:", "");
    first.addItem(shared);
    EXPECT_EQ(first.indexOfItemWithTag(3), 1);
    EXPECT_EQ(first.itemWithTitle("One"), first.itemAtIndex(0));
    // An index past the end or below zero gives null, so callers can probe without checking the
    // count.
    EXPECT_EQ(first.itemAtIndex(2), nullptr);
    EXPECT_EQ(first.itemAtIndex(-1), nullptr);

    // Inserting the item elsewhere takes it out of its old menu without a removal call: first goes
    // from two items to one, and both Qt menus follow.
    second.insertItem(shared, 0);
    EXPECT_EQ(first.numberOfItems(), 1) << "an item is in one menu at a time";
    EXPECT_EQ(shared->menu(), &second);
    EXPECT_EQ(second.qMenu()->actions().size(), 1);
    EXPECT_EQ(first.qMenu()->actions().size(), 1);

    first.insertItem(std::make_shared<NSMenuItem>("Zero"), 0);
    // Index 99 is past the end and means append, so the order becomes Zero, One, Last.
    first.insertItem(std::make_shared<NSMenuItem>("Last"), 99);
    ASSERT_EQ(first.qMenu()->actions().size(), 3);
    EXPECT_EQ(first.qMenu()->actions()[0]->text(), "Zero");
    EXPECT_EQ(first.qMenu()->actions()[2]->text(), "Last");
    first.removeItemAtIndex(0);
    EXPECT_EQ(first.itemAtIndex(0)->title(), "One");
    first.removeAllItems();
    EXPECT_EQ(first.numberOfItems(), 0);
    EXPECT_TRUE(first.qMenu()->actions().isEmpty());
}

TEST(Menu, BoolStateReadsMixedAsNothingAndWritesNothingAsMixed)
{
    NSMenuItem item("Loop", "loop:", "");
    const struct {
        std::optional<bool> write;
        NSControlStateValue state;
    } cases[] = {{true, NSOnState}, {false, NSOffState}, {std::nullopt, NSMixedState}};
    // Each value is written and read back, so the two helpers must be inverses for all three
    // states.
    for (const auto& c : cases) {
        setBoolState(item, c.write);
        EXPECT_EQ(item.state(), c.state);
        EXPECT_EQ(boolState(item), c.write);
    }
    // The last row left the item mixed, so this is a real change, and it must reach the check mark
    // of the Qt action.
    item.setState(NSOnState);
    EXPECT_TRUE(item.qAction()->isChecked());
}

TEST(Menu, ARightPressOnAViewShowsItsMenuAndTheItemReachesItsTarget)
{
    ChainFixture chain;
    NSView view(CGRectMake(0, 0, 100, 100));
    NSMenu menu;
    NSMenuItem* copy = menu.addItemWithTitle("Copy", "copy:", "");
    view.setMenu(&menu);
    view.show();
    ControlTest::sendMouse(view, QEvent::MouseButtonPress, {50, 50}, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(menu.isShown());
    EXPECT_TRUE(copy->isEnabled());
    // The item has no target of its own, so its action travels the responder chain to the
    // application's delegate.
    copy->qAction()->trigger();
    menu.qMenu()->hide();
    EXPECT_EQ(chain.delegate.count("copy:"), 1u);
}
