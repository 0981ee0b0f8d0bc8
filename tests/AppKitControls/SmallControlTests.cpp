/*
 * Drives a stepper, a progress indicator, a pop-up button and a toolbar through their own calls
 * and through the Qt widgets behind them, and checks that both sides agree. ActionRecorder stands
 * as the target and keeps the actions it was told to handle, with their senders, in the order they
 * arrive. The toolbar part adds a delegate that makes the items, so its identifiers decide what
 * the toolbar holds.
 */
#include "ControlTestSupport.h"

#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSProgressIndicator.h"
#include "Platform/AppKit/NSStepper.h"
#include "Platform/AppKit/NSToolbar.h"
#include "Platform/AppKit/NSWindow.h"

#include <QComboBox>
#include <QProgressBar>
#include <QToolBar>
#include <gtest/gtest.h>

using ControlTest::ActionRecorder;

TEST(Stepper, StepsWithinItsRangeAndWrapsOnlyWhenAsked)
{
    NSStepper stepper(CGRectMake(0, 0, 19, 28));
    stepper.setMinValue(0);
    stepper.setMaxValue(2);
    stepper.setValueWraps(false);
    ActionRecorder owner;
    owner.handle("step:");
    stepper.setTarget(&owner);
    stepper.setAction("step:");
    // The control is 28 high and y grows upward, so 25 is in the upper half and 3, used below, in
    // the lower.
    ControlTest::press(stepper, {9, 25});
    EXPECT_EQ(stepper.doubleValue(), 1) << "the upper half steps up";
    stepper.stepUp();
    stepper.stepUp();
    EXPECT_EQ(stepper.doubleValue(), 2) << "held at the maximum";
    ControlTest::press(stepper, {9, 3});
    EXPECT_EQ(stepper.doubleValue(), 1) << "the lower half steps down";
    // Two presses and two stepUp calls make four: the step held at the maximum sends its action
    // too.
    EXPECT_EQ(owner.count("step:"), 4u);

    stepper.setValueWraps(true);
    stepper.setDoubleValue(2);
    stepper.stepUp();
    EXPECT_EQ(stepper.doubleValue(), 0);
    stepper.stepDown();
    EXPECT_EQ(stepper.doubleValue(), 2);
    // Wrapping concerns steps only: a value set past the maximum is held at 2 even while wrapping
    // is on.
    stepper.setDoubleValue(40);
    EXPECT_EQ(stepper.doubleValue(), 2);
}

TEST(ProgressIndicator, ShowsItsValueInItsRangeOrBusyWhileIndeterminate)
{
    NSProgressIndicator indicator(CGRectMake(0, 0, 200, 20));
    QProgressBar* bar = indicator.qProgressBar();
    indicator.setIndeterminate(false);
    indicator.setMinValue(10);
    indicator.setMaxValue(20);
    indicator.setDoubleValue(15);
    // 15 lies halfway between 10 and 20, so the bar must stand at half of its own maximum,
    // whatever scale it uses.
    EXPECT_EQ(bar->value(), bar->maximum() / 2);
    indicator.incrementBy(100);
    EXPECT_EQ(indicator.doubleValue(), 20);

    indicator.setIndeterminate(true);
    indicator.startAnimation();
    EXPECT_TRUE(indicator.isAnimating());
    // A QProgressBar whose minimum and maximum are both 0 shows a busy bar instead of a share.
    EXPECT_EQ(bar->maximum(), 0) << "Qt's busy bar";
    indicator.setDisplayedWhenStopped(false);
    indicator.stopAnimation();
    EXPECT_TRUE(bar->isHidden());
}

TEST(PopUpButton, SelectsByIndexTitleAndTagAndKeepsTitlesUnique)
{
    NSPopUpButton popUp(CGRectMake(0, 0, 120, 26));
    EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
    popUp.addItemsWithTitles({"PNG", "JPEG", "TIFF", "PNG"});
    // Adding a title that is already there removes the earlier item, so the second PNG ends up
    // last and JPEG becomes the first.
    EXPECT_EQ(popUp.itemTitles(), (std::vector<std::string>{"JPEG", "TIFF", "PNG"}));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);
    popUp.itemAtIndex(1)->setTag(2);
    EXPECT_TRUE(popUp.selectItemWithTag(2));
    EXPECT_EQ(popUp.titleOfSelectedItem(), "TIFF");
    EXPECT_EQ(popUp.qComboBox()->currentText(), "TIFF");
    EXPECT_FALSE(popUp.selectItemWithTag(9));
    // An index past the end clears the selection instead of keeping the old one.
    popUp.selectItemAtIndex(7);
    EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
    EXPECT_EQ(popUp.selectedItem(), nullptr);
    popUp.selectItemWithTitle("PNG");
    // Removing JPEG moves PNG from index 2 to 1; the selection must move with it.
    popUp.removeItemAtIndex(0);
    EXPECT_EQ(popUp.titleOfSelectedItem(), "PNG") << "the selection follows its item";
    popUp.removeAllItems();
    EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
}

TEST(PopUpButton, ChoosingSendsTheItemsActionThenTheButtons)
{
    NSPopUpButton popUp(CGRectMake(0, 0, 120, 26));
    ActionRecorder owner;
    owner.handle("format:");
    owner.handle("formatItem:");
    popUp.addItemsWithTitles({"PNG", "JPEG"});
    popUp.itemAtIndex(1)->setAction("formatItem:");
    popUp.itemAtIndex(1)->setTarget(&owner);
    popUp.setTarget(&owner);
    popUp.setAction("format:");
    // Emitting the signal does not change the combo box's current index, so the button has to take
    // the selection from the signal's argument.
    popUp.qComboBox()->activated(1);
    ASSERT_EQ(owner.calls.size(), 2u);
    EXPECT_EQ(owner.calls[0].action, "formatItem:");
    EXPECT_EQ(owner.calls[1].action, "format:");
    EXPECT_EQ(popUp.indexOfSelectedItem(), 1);
    EXPECT_EQ(popUp.integerValue(), 1);
}

namespace {

class Panels : public NSToolbarDelegate {
public:
    std::shared_ptr<NSToolbarItem> toolbarItemForItemIdentifier(NSToolbar*, const std::string& identifier,
                                                                bool) override
    {
        if (identifier == "unknown")
            return nullptr;
        auto item = std::make_shared<NSToolbarItem>(identifier);
        item->setLabel(identifier);
        item->setTarget(&owner);
        item->setAction("showPanel:");
        return item;
    }
    std::vector<std::string> toolbarDefaultItemIdentifiers(NSToolbar*) override
    {
        return {"General", NSToolbarFlexibleSpaceItemIdentifier, "unknown", "Batch"};
    }
    std::vector<std::string> toolbarSelectableItemIdentifiers(NSToolbar*) override { return {"General", "Batch"}; }
    ActionRecorder owner;
};

} // namespace

TEST(Toolbar, TakesItsItemsFromTheDelegateAndSelectsTheClickedOne)
{
    // Declared before the toolbar, so the delegate it is given by pointer outlives it.
    Panels panels;
    panels.owner.handle("showPanel:");
    NSToolbar toolbar("Preferences");
    toolbar.setDelegate(&panels);
    ASSERT_EQ(toolbar.items().size(), 3u) << "an identifier the delegate does not know adds nothing";
    EXPECT_EQ(toolbar.items()[1]->itemIdentifier(), NSToolbarFlexibleSpaceItemIdentifier);
    EXPECT_EQ(toolbar.selectedItemIdentifier(), std::nullopt);

    // Index 2 is Batch, since the unknown identifier took no place.
    toolbar.items()[2]->qAction()->trigger();
    EXPECT_EQ(toolbar.selectedItemIdentifier(), "Batch");
    EXPECT_TRUE(toolbar.items()[2]->qAction()->isChecked());
    ASSERT_EQ(panels.owner.count("showPanel:"), 1u);
    EXPECT_EQ(panels.owner.calls[0].sender, toolbar.items()[2].get());

    NSWindow window(CGRectMake(0, 0, 400, 300), NSWindowStyleMaskTitled);
    toolbar.setWindow(&window);
    EXPECT_EQ(window.toolbar(), &toolbar);
    EXPECT_EQ(window.toolbarView(), toolbar.qToolBar());
    toolbar.setDisplayMode(NSToolbarDisplayMode::IconOnly);
    EXPECT_EQ(toolbar.qToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
}
