/*
 * Checks the strip of grab cells inside a real window and scroll view, with the animation clock
 * held by hand so that positions can be read both before and after a movement. Items and selection
 * live in the GrabsManager: the strip mirrors its items as cells, and presses, bands and keys
 * travel back to it as selections or removals. Cell k must stand for item k at every moment, even
 * while removed cells are still moving. Tests run finishAnimations before they rely on settled
 * frames, because mouse events are built from the cells' current positions.
 */
#include "tests/Document/DocumentTestSupport.h"

#include "Kadrix/Core/Sources/Document/GrabsView.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSEventKeyCode.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSWindow.h"

using namespace DocumentTest;

namespace {

// Every pixel has the same value, as only the proportions matter to the layout. The buffer must
// hold exactly width times height pixels.
CGImageRef pictureOfSize(std::size_t width, std::size_t height)
{
    return CGImage::create(width, height, std::vector<std::uint32_t>(width * height, 0xff336699u));
}

// An index set ignores order and repeats, so expected selections compare equal however they are
// listed. An empty list stands for no selection.
NSIndexSet indexes(std::initializer_list<NSInteger> list)
{
    NSMutableIndexSet set;
    for (NSInteger index : list)
        set.addIndex(index);
    return set;
}

// A strip 132 points high in a scroll view 400 wide, as the document's form lays it out.
class Strip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is switched before any view exists, so no animation can start on real time.
        CAAnimationClock::useManualTime();
        window = new NSWindow(CGRectMake(0, 0, 400, 132), NSWindowStyleMaskTitled);
        scroll = new NSScrollView(CGRectMake(0, 0, 400, 132));
        window->contentView()->addSubview(scroll);
        strip = new GrabsView(CGRectMake(0, 0, 50, 132));
        scroll->setDocumentView(strip);
        // No nib is loaded here, so the call that would follow loading is made by hand, before the
        // strip gets its manager.
        strip->awakeFromNib();
        manager = std::make_shared<GrabsManager>(nullptr);
        strip->setGrabsManager(manager);
    }
    void TearDown() override
    {
        // The strip lets go of the manager while it still exists. Only the window is deleted by
        // hand, since the scroll view and the strip hang below its content view. The system clock
        // comes back last, for the tests that follow.
        strip->setGrabsManager(nullptr);
        delete window;
        NSView::releaseRemovedViews();
        CAAnimationClock::useSystemTime();
    }

    // Items whose thumbnails have these sizes; {0, 0} for none.
    std::vector<GrabItemRef> add(std::initializer_list<std::pair<int, int>> sizes)
    {
        std::vector<GrabItemRef> items;
        for (const auto& [w, h] : sizes) {
            auto item = std::make_shared<GrabItem>(kCMTimeZero, MovieEdition());
            // The thumbnail has to be set before addItems, because the tests read the cells'
            // widths straight after the addition.
            if (w > 0)
                item->setThumbnail(pictureOfSize(std::size_t(w), std::size_t(h)));
            items.push_back(item);
        }
        manager->addItems(items);
        return items;
    }

    // Mouse events carry window coordinates, and converting to a null view gives those. The result
    // depends on where the cell stands now, so an event built in mid-animation would point
    // elsewhere once the cell has moved.
    NSEvent mouse(NSEventType type, const GrabCell& cell, CGPoint inCell, NSEventModifierFlags flags = {})
    {
        return *NSEvent::mouseEventWithType(type, cell.convertPointToView(inCell, nullptr), flags, 0,
                                            window->windowNumber(), 1);
    }
    // For drags and releases that the strip handles itself, at points that need not lie in a cell.
    NSEvent mouseInStrip(NSEventType type, CGPoint inStrip)
    {
        return *NSEvent::mouseEventWithType(type, strip->convertPointToView(inStrip, nullptr), {}, 0,
                                            window->windowNumber(), 1);
    }
    // The characters are left empty, so the strip can go by nothing but the key code.
    NSEvent key(std::uint16_t code)
    {
        return *NSEvent::keyEventWithType(NSEventType::KeyDown, {0, 0}, {}, 0, window->windowNumber(), "", "", false,
                                          code);
    }
    // A press and release in the middle of cell k's thumbnail.
    void click(std::size_t k, NSEventModifierFlags flags = {})
    {
        // The handlers are called directly, without hit testing, so cells scrolled out of the 400
        // visible points can be clicked too. The height 66 is half of 132.
        GrabCell& cell = *strip->cells()[k];
        const CGPoint middle = CGPointMake(cell.bounds().size.width / 2, 66);
        cell.mouseDown(mouse(NSEventType::LeftMouseDown, cell, middle, flags));
        cell.mouseUp(mouse(NSEventType::LeftMouseUp, cell, middle, flags));
    }

    NSWindow* window = nullptr;
    NSScrollView* scroll = nullptr;
    GrabsView* strip = nullptr;
    std::shared_ptr<GrabsManager> manager;
};

TEST_F(Strip, CellsTakeTheThumbnailsProportionsAndDropIntoPlace)
{
    EXPECT_EQ(strip->frame().size.width, GrabsView::initialWidth);
    EXPECT_NE(dynamic_cast<NSClipView*>(strip->superview()), nullptr);
    EXPECT_EQ(strip->superview(), scroll->contentView());
    add({{0, 0}, {320, 240}, {240, 320}});
    ASSERT_EQ(strip->cells().size(), 3u);
    // A picture is 100 points high and has 16 points of margin on either side, hence the 32. The
    // widths are about 209.8, 165.3 and 107, which makes a strip of about 482.1. An item without a
    // thumbnail gets the 16:9 width.
    const CGFloat widths[] = {100 * 16.0 / 9.0 + 32, 100 * 4.0 / 3.0 + 32, 100 * 3.0 / 4.0 + 32};
    CGFloat x = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const GrabCell& cell = *strip->cells()[k];
        EXPECT_EQ(cell.index(), NSInteger(k));
        EXPECT_NEAR(cell.frame().origin.x, x, 1e-9);
        EXPECT_NEAR(cell.frame().size.width, widths[k], 1e-9);
        EXPECT_EQ(cell.frame().origin.y, 132) << "starts above the strip";
        x += widths[k];
    }
    // Only the height is animated: the horizontal places were already final above, and the cells
    // now come down from 132 to 0.
    finishAnimations();
    for (const GrabCell* cell : strip->cells())
        EXPECT_EQ(cell->frame().origin.y, 0);
    EXPECT_NEAR(strip->frame().size.width, x, 1e-9);
    // An addition holding no item changes nothing.
    manager->addItems({});
    finishAnimations();
    EXPECT_EQ(strip->cells().size(), 3u);
    EXPECT_NEAR(strip->frame().size.width, x, 1e-9);
}

TEST_F(Strip, RemovedCellsLeaveTheListAtOnceAndTheOthersCloseTheGap)
{
    add({{320, 240}, {0, 0}, {320, 240}, {320, 240}});
    finishAnimations();
    // A copy of the pointers, to prove that the surviving cells are the same objects and not new
    // ones. The entries for removed cells must not be followed, as those cells may be gone.
    std::vector<GrabCell*> before = strip->cells();
    manager->setSelection(indexes({0, 3}));
    manager->removeItemsAtIndexes(indexes({1, 2}));
    // At once: cell k still shows item k, and a selection lands on the right cells.
    ASSERT_EQ(strip->cells().size(), 2u);
    EXPECT_EQ(strip->cells()[0], before[0]);
    EXPECT_EQ(strip->cells()[1], before[3]);
    EXPECT_EQ(strip->cells()[1]->index(), 1);
    // Index 1 now means the former item 3. If the list kept the leaving cells until the animation
    // ended, this would mark one of them instead.
    manager->setSelection(indexes({1}));
    EXPECT_FALSE(strip->cells()[0]->selected());
    EXPECT_TRUE(strip->cells()[1]->selected());
    // An addition during the animation goes after the kept cells.
    add({{0, 0}});
    ASSERT_EQ(strip->cells().size(), 3u);
    EXPECT_EQ(strip->cells()[2]->index(), 2);
    finishAnimations();
    const CGFloat w = 100 * 4.0 / 3.0 + 32;
    EXPECT_NEAR(strip->cells()[0]->frame().origin.x, 0, 1e-9);
    EXPECT_NEAR(strip->cells()[1]->frame().origin.x, w, 1e-9);
    EXPECT_NEAR(strip->cells()[2]->frame().origin.x, 2 * w, 1e-9);
    EXPECT_NEAR(strip->frame().size.width, 2 * w + 100 * 16.0 / 9.0 + 32, 1e-9);
    // This counts views, not list entries: the removed cells left the list at once, but by now
    // they must have left the view tree as well.
    EXPECT_EQ(strip->subviews().size(), 3u);
    manager->removeAllItems();
    finishAnimations();
    EXPECT_TRUE(strip->cells().empty());
    EXPECT_EQ(strip->frame().size.width, 0);
}

TEST_F(Strip, PointerSelection)
{
    add({{320, 240}, {320, 240}, {320, 240}, {320, 240}, {320, 240}, {320, 240}, {320, 240}, {320, 240}});
    finishAnimations();
    const NSEventModifierFlags shift = NSEventModifierFlagShift;
    const NSEventModifierFlags command = NSEventModifierFlagCommand;
    // Shift adds the run from the lowest selected index to the pressed cell and keeps the rest:
    // with 1 and 7 selected, a press on 4 adds 2, 3 and 4. With nothing selected it picks the
    // pressed cell alone. Command toggles the pressed cell only.
    const struct {
        std::initializer_list<NSInteger> before;
        std::size_t cell;
        NSEventModifierFlags flags;
        std::initializer_list<NSInteger> after;
    } cases[] = {
        {{}, 3, {}, {3}},
        {{1, 5}, 5, {}, {1, 5}}, // a plain press on a selected cell keeps the selection
        {{1, 5}, 2, {}, {2}},
        {{}, 4, shift, {4}},
        {{5}, 2, shift, {2, 3, 4, 5}},
        {{1, 7}, 4, shift, {1, 2, 3, 4, 7}}, // anchored at the lowest selected index
        {{3}, 3, command, {}},
        {{3}, 5, command, {3, 5}},
        {{3}, 5, command | shift, {3, 5}}, // command is tested first
    };
    for (const auto& c : cases) {
        manager->setSelection(indexes(c.before));
        click(c.cell, c.flags);
        EXPECT_EQ(manager->selection(), indexes(c.after)) << "cell " << c.cell;
        // The cells keep their own selected state, so each one is compared with the manager to
        // catch a highlight that has drifted from the real selection.
        for (std::size_t k = 0; k < strip->cells().size(); ++k)
            EXPECT_EQ(strip->cells()[k]->selected(), manager->selection().containsIndex(NSInteger(k)));
    }
}

TEST_F(Strip, ABandSelectsTheCellsItCrossesOnRelease)
{
    add({{320, 240}, {320, 240}, {320, 240}, {320, 240}});
    finishAnimations();
    manager->setSelection(indexes({3}));
    const CGFloat w = strip->cells()[0]->frame().size.width;
    // From the margin of cell 0 to the middle of cell 1.
    GrabCell& first = *strip->cells()[0];
    // The point (4, 4) lies outside the thumbnail, which starts at 12, so the press begins a band
    // instead of selecting cell 0. The old selection is cleared at the press already.
    first.mouseDown(mouse(NSEventType::LeftMouseDown, first, CGPointMake(4, 4)));
    EXPECT_TRUE(manager->hasEmptySelection());
    // A cell is about 165.3 wide, so the band ends near 248. That is inside cell 1 and short of
    // cell 2, which starts near 330.7.
    strip->mouseDragged(mouseInStrip(NSEventType::LeftMouseDragged, CGPointMake(w * 1.5, 60)));
    EXPECT_TRUE(strip->cells()[0]->selected());
    EXPECT_TRUE(strip->cells()[1]->selected());
    EXPECT_FALSE(strip->cells()[2]->selected());
    EXPECT_TRUE(manager->hasEmptySelection()) << "the manager learns it at the release";
    strip->mouseUp(mouseInStrip(NSEventType::LeftMouseUp, CGPointMake(w * 1.5, 60)));
    EXPECT_EQ(manager->selection(), indexes({0, 1}));
    // A press and release on the empty area clears the selection.
    strip->mouseDown(mouseInStrip(NSEventType::LeftMouseDown, CGPointMake(w * 4 + 5, 60)));
    strip->mouseUp(mouseInStrip(NSEventType::LeftMouseUp, CGPointMake(w * 4 + 5, 60)));
    EXPECT_TRUE(manager->hasEmptySelection());
}

TEST_F(Strip, KeysMoveRemoveAndClearTheSelection)
{
    add({{320, 240}, {320, 240}, {320, 240}});
    finishAnimations();
    manager->setSelection(indexes({1, 2}));
    // The arrow counts from the lowest selected index and leaves a single cell selected: 1 and 2
    // become 0.
    strip->keyDown(key(NSEventKeyCode::leftArrow));
    EXPECT_EQ(manager->selection(), indexes({0}));
    strip->keyDown(key(NSEventKeyCode::leftArrow)); // at the first grab: passed on
    EXPECT_EQ(manager->selection(), indexes({0}));
    // From 0 the three presses give 1, then 2, then 2 again, as the last grab is the end and there
    // is no wrapping round.
    strip->keyDown(key(NSEventKeyCode::rightArrow));
    strip->keyDown(key(NSEventKeyCode::rightArrow));
    strip->keyDown(key(NSEventKeyCode::rightArrow));
    EXPECT_EQ(manager->selection(), indexes({2}));
    strip->keyDown(key(NSEventKeyCode::escape));
    EXPECT_TRUE(manager->hasEmptySelection());
    manager->setSelection(indexes({0}));
    // No neighbour is selected after a removal, so a second delete would not eat into the
    // remaining grabs.
    strip->keyDown(key(NSEventKeyCode::delete_));
    EXPECT_EQ(manager->items().size(), 2u);
    EXPECT_TRUE(manager->hasEmptySelection());
}

TEST_F(Strip, ASelectedCellShowsItsRemoveButtonOnTheFramesCorner)
{
    add({{320, 240}, {320, 240}, {320, 240}});
    finishAnimations();
    GrabCell& cell = *strip->cells()[1];
    const CGFloat w = cell.bounds().size.width;
    // The frame is inset by 12 on every side, 132 - 24 = 108 high, and the picture by 4 more, 132
    // - 32 = 100 high. These are the figures behind the cell widths.
    EXPECT_EQ(cell.thumbnailRect(), CGRectMake(12, 12, w - 24, 108));
    EXPECT_EQ(cell.imageRect(), CGRectMake(16, 16, w - 32, 100));
    EXPECT_EQ(cell.removeButton(), nullptr);
    manager->setSelection(indexes({0, 1}));
    ASSERT_NE(cell.removeButton(), nullptr);
    // The button is created only once the cell is selected. Its centre is (2 + 10, 110 + 10) =
    // (12, 120), exactly the upper left corner of the frame, whose top is 12 + 108.
    EXPECT_EQ(cell.removeButton()->frame(), CGRectMake(2, 110, 20, 20));
    EXPECT_FALSE(cell.removeButton()->isHidden());
    EXPECT_TRUE(strip->cells()[2]->removeButton() == nullptr);
    // The button removes every selected grab.
    cell.removeAction(nullptr);
    EXPECT_EQ(manager->items().size(), 1u);
    finishAnimations();
}

TEST_F(Strip, ADragCarriesTheSelectionAndThePressedCell)
{
    const auto items = add({{320, 240}, {320, 240}, {320, 240}, {320, 240}});
    finishAnimations();
    manager->setSelection(indexes({0, 3}));
    // A pressed cell outside the selection joins the dragged items in list order, not at the end.
    // The manager's selection stays as it was, since item 2 is absent from the next result, and a
    // pressed cell already selected is not listed twice.
    EXPECT_EQ(strip->itemsToDragFromCell(*strip->cells()[2]), (std::vector<GrabItemRef>{items[0], items[2], items[3]}));
    EXPECT_EQ(strip->itemsToDragFromCell(*strip->cells()[3]), (std::vector<GrabItemRef>{items[0], items[3]}));
    // Without a delegate there is nothing to write.
    EXPECT_EQ(strip->namesOfPromisedFilesDroppedAtDestination(NSURL::fileURLWithPath("/tmp"), items), std::nullopt);
}

} // namespace
