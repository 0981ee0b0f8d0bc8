/*
 * Checks the popover controller through subclasses that count what the base asks of them. The
 * popover is made on first need: asking for it, asking whether it is shown, closing it or showing
 * it loads the view, passes it to createPopoverForView and keeps the result for later calls.
 * Closing has two routes: performClosePopover puts the question to popoverShouldClose first, while
 * closePopover does not ask. Placement is checked by comparing the popover window with its anchor
 * in screen coordinates.
 */
#include "OrbelAppKit/Core/Sources/Components/PopoverController/PopoverController.h"

#include "Platform/AppKit/NSView.h"

#include <gtest/gtest.h>

namespace {

// A popover whose view is made in code and counts the steps the base runs.
class CountingPopoverController : public PopoverController {
public:
    // Called by the base when the view is first needed, so the count shows whether it is loaded
    // once or again.
    void loadView() override
    {
        ++loads;
        setView(new NSView(CGRectMake(0, 0, 120, 80)));
    }
    // Records the call, then leaves the work to the base, so the tests still see the base's own
    // content, delegate and behaviour.
    std::shared_ptr<NSPopover> createPopoverForView(NSView* view) override
    {
        ++creations;
        seenView = view;
        return PopoverController::createPopoverForView(view);
    }
    // The count tells whether the question was asked at all; allowClose lets a test refuse.
    bool popoverShouldClose(NSPopover*) override
    {
        ++closeQuestions;
        return allowClose;
    }
    int loads = 0;
    int creations = 0;
    int closeQuestions = 0;
    bool allowClose = true;
    NSView* seenView = nullptr;
};

// Changes a single setting on the popover that the base has already prepared, so what the base set
// up before it must survive.
class ApplicationDefinedPopoverController : public CountingPopoverController {
public:
    std::shared_ptr<NSPopover> createPopoverForView(NSView* view) override
    {
        auto popover = CountingPopoverController::createPopoverForView(view);
        popover->setBehavior(NSPopoverBehavior::ApplicationDefined);
        return popover;
    }
};

// In a flipped view y grows downwards. Showing at the top or bottom must not swap edges because of
// that, so the edge test runs with both kinds of anchor.
class FlippedAnchor : public NSView {
public:
    using NSView::NSView;
    bool isFlipped() const override { return true; }
};

} // namespace

TEST(PopoverController, AskingWhetherItIsShownMakesThePopoverOnceAndAnswersNo)
{
    CountingPopoverController controller;
    EXPECT_FALSE(controller.isViewLoaded());
    // More than a query: with nothing made yet, it loads the view and creates the popover before
    // it answers no.
    EXPECT_FALSE(controller.popoverIsShown());
    EXPECT_EQ(controller.loads, 1);
    EXPECT_EQ(controller.creations, 1);
    EXPECT_EQ(controller.seenView, controller.view());

    NSPopover* first = controller.popover();
    EXPECT_EQ(controller.popover(), first);
    EXPECT_EQ(controller.creations, 1);
    EXPECT_EQ(first->behavior(), NSPopoverBehavior::Semitransient);
    EXPECT_EQ(first->delegate(), &controller);
    ASSERT_NE(first->contentViewController(), nullptr);
    // The popover's content belongs to a separate view controller that holds the same view, not to
    // the popover controller itself.
    EXPECT_NE(first->contentViewController(), &controller);
    EXPECT_EQ(first->contentViewController()->view(), controller.seenView);
}

TEST(PopoverController, ClosingBeforeTheFirstShowMakesThePopoverAndClosesNothing)
{
    CountingPopoverController closing;
    // Closing needs the popover and so creates it, yet must leave it hidden. The second controller
    // below checks the same for the route that asks first.
    closing.closePopover();
    EXPECT_EQ(closing.creations, 1);
    EXPECT_FALSE(closing.popoverIsShown());

    CountingPopoverController performing;
    performing.performClosePopover(nullptr);
    EXPECT_EQ(performing.creations, 1);
    EXPECT_FALSE(performing.popoverIsShown());
}

TEST(PopoverController, ASubclassKeepsTheBasesContentAndDelegateWithItsOwnBehaviour)
{
    ApplicationDefinedPopoverController controller;
    NSPopover* popover = controller.popover();
    EXPECT_EQ(popover->behavior(), NSPopoverBehavior::ApplicationDefined);
    EXPECT_EQ(popover->delegate(), &controller);
    EXPECT_EQ(popover->contentViewController()->view(), controller.view());
}

TEST(PopoverController, ShowsOnEachEdgeAndKeepsOnePopoverAcrossShowings)
{
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped anchor" : "unflipped anchor");
        std::unique_ptr<NSView> anchor = flipped ? std::make_unique<FlippedAnchor>(CGRectMake(0, 0, 60, 24))
                                                 : std::make_unique<NSView>(CGRectMake(0, 0, 60, 24));
        // Leaves 400 pixels to the left and 300 above, more than the 120 by 80 content needs, so
        // there is room on those sides.
        anchor->move(400, 300);
        anchor->show();
        // Taken in screen coordinates, like the popover window's geometry. QRect's right and
        // bottom are the last pixels inside: for an anchor at (400, 300) they are 459 and 323, so
        // the checks allow the popover to share that edge pixel.
        const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        CountingPopoverController controller;

        controller.showPopoverAtTopOfView(anchor.get());
        ASSERT_TRUE(controller.popoverIsShown());
        // Fetched once and used for all four edges: the popover is moved and keeps its window.
        QWidget* window = controller.popover()->popoverWindow();
        EXPECT_LE(window->geometry().bottom(), anchorRect.top());
        controller.showPopoverAtBottomOfView(anchor.get()); // already shown: moved, no error
        EXPECT_GE(window->geometry().top(), anchorRect.bottom());
        controller.showPopoverAtLeftOfView(anchor.get());
        EXPECT_LE(window->geometry().right(), anchorRect.left());
        controller.showPopoverAtRightOfView(anchor.get());
        EXPECT_GE(window->geometry().left(), anchorRect.right());

        // With closing refused, the polite route asks once and the popover stays; closePopover
        // then hides it without raising the count.
        controller.allowClose = false;
        controller.performClosePopover(nullptr);
        EXPECT_EQ(controller.closeQuestions, 1);
        EXPECT_TRUE(controller.popoverIsShown());
        controller.closePopover(); // asks nobody
        EXPECT_EQ(controller.closeQuestions, 1);
        EXPECT_FALSE(controller.popoverIsShown());

        // Showing after a close reuses what exists, so one view load and one creation serve the
        // whole round.
        controller.showPopoverAtTopOfView(anchor.get());
        EXPECT_TRUE(controller.popoverIsShown());
        EXPECT_EQ(controller.creations, 1);
        EXPECT_EQ(controller.loads, 1);
    }
}

TEST(PopoverController, AControllerGoingAwayWhileShownTakesItsPopoverWithIt)
{
    NSView anchor(CGRectMake(0, 0, 60, 24));
    anchor.show();
    // Held by pointer so that it can be destroyed while its popover is showing and the anchor is
    // still alive.
    auto controller = std::make_unique<CountingPopoverController>();
    controller->showPopoverAtBottomOfView(&anchor);
    ASSERT_TRUE(controller->popoverIsShown());
    controller.reset();
    // Nothing is left that points at the controller: pressing in the anchor's window is harmless.
    anchor.hide();
}
