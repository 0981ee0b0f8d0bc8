/*
 * Feeds mouse, key and drag events straight to a grid and checks the selection, the hovered cell,
 * and what the delegate, the data source and the next responder hear. Points are worked out in
 * grid coordinates and converted to window coordinates, because that is what events carry. A click
 * takes effect on mouse up, and a key the grid can't use goes on up the responder chain. Most
 * fixtures hold 10 cells in 3 columns, so cell 9 stands alone in the last row.
 */
#include "tests/Grid/GridTestSupport.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSEventKeyCode.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "Platform/AppKit/NSEvent+Qt.h"
#include "Platform/AppKit/NSResponder.h"

#include <QMimeData>
#include <gtest/gtest.h>

using namespace GridTest;

namespace {

// Stands above the grid in the responder chain: what reaches it was passed on.
class PassedOn : public NSResponder {
public:
    // The override counts and doesn't call its base, so the key stops here.
    int keys = 0;
    void keyDown(const NSEvent&) override { ++keys; }
};

// The middle of a cell's place, in the coordinates of events.
CGPoint cellCentre(const GridFixture& f, NSInteger index)
{
    // The index must lie within the grid, since the frame is an optional that is read without a
    // check.
    const CGRect frame = *f.grid->frameForCellInGridAtIndex(index);
    return f.windowPoint(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
}

// Sends just the mouse up, the event on which the grid selects. The place is in window
// coordinates, as cellCentre and windowPoint give it.
void click(GridFixture& f, CGPoint where, NSEventModifierFlags flags = {}, NSInteger clicks = 1)
{
    f.grid->mouseUp(mouseEvent(NSEventType::LeftMouseUp, where, flags, clicks));
}

TEST(GridInput, ClicksWithModifiers)
{
    struct Case {
        const char* name;
        NSIndexSet before;
        NSInteger clicked;
        NSEventModifierFlags flags;
        bool multiple;
        NSIndexSet after;
    };
    // Shift adds everything between the first selected index and the clicked one and keeps the
    // rest: from 2 and 7, a click on 4 adds 3 and 4. It acts as a plain click when the selection
    // is empty or multiple selection is off. Command toggles the clicked index even with multiple
    // selection off, and it wins over Shift when the selection is empty.
    const Case cases[] = {
        {"plain", indexes({1, 2}), 4, {}, true, indexes({4})},
        {"shift_adds_the_range_from_the_first", indexes({2, 7}), 4, NSEventModifierFlagShift, true,
         indexes({2, 3, 4, 7})},
        {"shift_before_the_first", indexes({5}), 2, NSEventModifierFlagShift, true, indexes({2, 3, 4, 5})},
        {"shift_with_empty_selection_is_plain", {}, 4, NSEventModifierFlagShift, true, indexes({4})},
        {"shift_command_with_empty_selection_toggles",
         {},
         4,
         NSEventModifierFlagShift | NSEventModifierFlagCommand,
         true,
         indexes({4})},
        {"shift_without_multiple_is_plain", indexes({1}), 4, NSEventModifierFlagShift, false, indexes({4})},
        {"command_toggles_on", indexes({1}), 4, NSEventModifierFlagCommand, true, indexes({1, 4})},
        {"command_builds_several_without_multiple", indexes({1}), 4, NSEventModifierFlagCommand, false,
         indexes({1, 4})},
        {"command_on_the_only_one_empties", indexes({4}), 4, NSEventModifierFlagCommand, true, {}},
        {"option_is_ignored", indexes({1}), 4, NSEventModifierFlagOption, true, indexes({4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture f(10);
        f.grid->setSelection(c.before);
        f.grid->setAllowsMultipleSelection(c.multiple);
        // Set again after the switch, so the click starts from exactly this selection whatever the
        // switch did to it.
        f.grid->setSelection(c.before);
        f.delegate.clicks.clear();
        click(f, cellCentre(f, c.clicked), c.flags);
        EXPECT_EQ(f.grid->selection(), c.after);
        // Whatever the modifiers did to the selection, the click is reported once, as a single
        // one.
        EXPECT_EQ(f.delegate.clicks, (std::vector<std::pair<NSInteger, bool>>{{c.clicked, false}}));
    }
}

TEST(GridInput, ClicksOnEmptySpaceAndRefusingCells)
{
    GridFixture f(10);
    f.grid->setSelection(indexes({1}));
    click(f, f.windowPoint(CGPointMake(115, 50))); // the gap between columns 0 and 1
    EXPECT_EQ(f.grid->selection().count(), 0u);
    EXPECT_TRUE(f.delegate.clicks.empty());

    f.grid->setSelection(indexes({1}));
    // With this off, a click on empty space keeps the selection instead of clearing it.
    f.grid->setAllowsEmptySelection(false);
    click(f, f.windowPoint(CGPointMake(150, 380))); // below the last cell of the short row
    EXPECT_EQ(f.grid->selection(), indexes({1}));
    EXPECT_TRUE(f.delegate.clicks.empty());

    // A cell may turn down a mouse event. The grid must then treat the click as if no cell were
    // there.
    class Refusing : public CountedCell {
    public:
        bool shouldSelectForMouseDownEvent(const NSEvent&) override { return false; }
    };
    f.grid->setAllowsEmptySelection(true);
    GridCellView* old = f.grid->visibleCellAtIndex(4);
    ASSERT_TRUE(old);
    // A data source's refusing cell at index 4.
    f.source.count = 10;
    struct Source : RecordingDataSource {
        GridCellView* gridViewCellAtIndex(GridView& grid, NSInteger index) override
        {
            // The new cell passes to the grid, which frees it with its others.
            if (index == 4)
                return new Refusing();
            return RecordingDataSource::gridViewCellAtIndex(grid, index);
        }
    } refusing;
    refusing.count = 10;
    f.grid->setDatasource(&refusing);
    // Cell 4 was placed by the first source, so a reload is needed before the refusing one stands
    // there.
    f.grid->reloadData();
    settle();
    f.grid->setSelection(indexes({1}));
    click(f, cellCentre(f, 4));
    EXPECT_EQ(f.grid->selection().count(), 0u) << "acts like empty space";
    EXPECT_TRUE(f.delegate.clicks.empty());
    // Locals are destroyed in reverse order, so refusing would go before the fixture. The grid is
    // freed here while its data source still exists.
    f.scroll.reset();
    settle();
}

TEST(GridInput, DoubleClicksAndVetoedClicksAreReported)
{
    GridFixture f(10);
    click(f, cellCentre(f, 5), {}, 1);
    click(f, cellCentre(f, 5), {}, 2);
    click(f, cellCentre(f, 5), {}, 3);
    // Just a click count of exactly 2 is a double click; the third click of a row is reported as
    // single again.
    EXPECT_EQ(f.delegate.clicks, (std::vector<std::pair<NSInteger, bool>>{{5, false}, {5, true}, {5, false}}));
    // The delegate's veto guards the selection and not the report: the selection stays at 5 while
    // the click on 6 is still told.
    f.delegate.allowChange = false;
    click(f, cellCentre(f, 6));
    EXPECT_EQ(f.grid->selection(), indexes({5}));
    EXPECT_EQ(f.delegate.clicks.back(), (std::pair<NSInteger, bool>{6, false})) << "reported though refused";
}

TEST(GridInput, RightClicksReachTheDelegateAndLeaveTheSelection)
{
    GridFixture f(10);
    f.grid->setSelection(indexes({1}));
    f.grid->rightMouseDown(mouseEvent(NSEventType::RightMouseDown, cellCentre(f, 4)));
    // (5, 5) lies in the spacing before the first cell, so this counts as the background.
    f.grid->rightMouseDown(mouseEvent(NSEventType::RightMouseDown, f.windowPoint(CGPointMake(5, 5))));
    EXPECT_EQ(f.delegate.rightClicks, std::vector<NSInteger>{4});
    EXPECT_EQ(f.delegate.backgroundRightClicks, 1);
    // Below the last row, on the back view: handed to the grid as empty space.
    f.grid->backView()->rightMouseDown(mouseEvent(NSEventType::RightMouseDown, f.windowPoint(CGPointMake(50, 445))));
    EXPECT_EQ(f.delegate.backgroundRightClicks, 2);
    EXPECT_EQ(f.grid->selection(), indexes({1}));
}

TEST(GridInput, HoverFollowsThePointerAndEveryExitClearsIt)
{
    GridFixture f(10);
    // Takes points in grid coordinates and picks the handler by event type, so that moves and
    // exits can be written alike.
    auto move = [&](CGPoint gridPoint, NSEventType type = NSEventType::MouseMoved) {
        const NSEvent event = mouseEvent(type, f.windowPoint(gridPoint));
        if (type == NSEventType::MouseExited)
            f.grid->mouseExited(event);
        else
            f.grid->mouseMoved(event);
    };
    move(CGPointMake(50, 150)); // cell 3
    EXPECT_TRUE(f.grid->visibleCellAtIndex(3)->hovered());
    // Still inside cell 3: a move within the same cell must not drop its hover.
    move(CGPointMake(60, 160));
    EXPECT_TRUE(f.grid->visibleCellAtIndex(3)->hovered());
    move(CGPointMake(160, 160)); // cell 4
    EXPECT_FALSE(f.grid->visibleCellAtIndex(3)->hovered());
    EXPECT_TRUE(f.grid->visibleCellAtIndex(4)->hovered());
    EXPECT_EQ(f.grid->lastHoveredIndex(), 4);
    move(CGPointMake(115, 160)); // a gap
    // A gap belongs to no cell, so the old cell is cleared and no index is remembered.
    EXPECT_FALSE(f.grid->visibleCellAtIndex(4)->hovered());
    EXPECT_FALSE(f.grid->lastHoveredIndex());

    // Hovers cell 4 again, since the gap cleared it and the exit needs something to clear.
    move(CGPointMake(160, 160));
    move(CGPointMake(150, 150), NSEventType::MouseExited); // an exit whose location is still on the cell
    // An exit clears the hover without looking at its location. Decided by the point, which is
    // over cell 4, the cell would stay lit after the pointer had left.
    EXPECT_FALSE(f.grid->visibleCellAtIndex(4)->hovered());
    EXPECT_FALSE(f.grid->lastHoveredIndex());
    move(CGPointMake(160, 160));
    move(CGPointMake(-20, -20), NSEventType::MouseExited);
    EXPECT_FALSE(f.grid->visibleCellAtIndex(4)->hovered());
}

// Entering and leaving the grid are moves of the pointer: a subclass that follows the pointer
// in mouseMoved hears of both, with their own events.
TEST(GridInput, EnteringAndLeavingReachMouseMovedWithTheirOwnEvents)
{
    // Records the event and then hands it to the grid's own handler, so hovering works as in a
    // plain grid.
    class MovesGrid : public GridView {
    public:
        explicit MovesGrid(CGRect frame) : GridView(frame) {}
        std::vector<std::pair<NSEventType, CGPoint>> moves;
        void mouseMoved(const NSEvent& event) override
        {
            moves.emplace_back(event.type(), event.locationInWindow());
            GridView::mouseMoved(event);
        }
    };
    auto* grid = GridView::create<MovesGrid>(CGRectMake(0, 0, 430, 300));
    // Owns the whole view tree: the grid sits inside the scroll view and goes with it, so it isn't
    // deleted on its own.
    const std::unique_ptr<NSScrollView> scroll(grid->scrollView());
    // A null target view means window coordinates, the ones locationInWindow gives back.
    const CGPoint in = grid->convertPointToView(CGPointMake(50, 50), nullptr);
    const CGPoint out = grid->convertPointToView(CGPointMake(-20, -20), nullptr);
    grid->mouseEntered(mouseEvent(NSEventType::MouseEntered, in));
    grid->mouseExited(mouseEvent(NSEventType::MouseExited, out));
    // Exactly one move for entering and one for leaving; the check also guards the indexing below.
    ASSERT_EQ(grid->moves.size(), 2u);
    EXPECT_EQ(grid->moves[0].first, NSEventType::MouseEntered);
    EXPECT_EQ(grid->moves[0].second, in);
    EXPECT_EQ(grid->moves[1].first, NSEventType::MouseExited);
    EXPECT_EQ(grid->moves[1].second, out);
    settle();
}

// Left and right step by 1, up and down by the 3 columns, so from 4 the keys lead to 3, 5, 1 and
// 7. A step that would leave the row or reach a missing cell changes nothing: down from 7 would be
// 10, one past the end. Several selected cells collapse to one, counted from the lowest: 4, 6 and
// 8 with the right arrow give 5.
TEST(GridInput, ArrowKeysMoveTheSelectionWithinTheGrid)
{
    struct Case {
        const char* name;
        NSIndexSet before;
        std::uint16_t key;
        NSIndexSet after;
        bool passedOn;
    };
    // 10 cells in 3 columns: the last row holds 9 alone.
    const Case cases[] = {
        {"left", indexes({4}), NSEventKeyCode::leftArrow, indexes({3}), false},
        {"right", indexes({4}), NSEventKeyCode::rightArrow, indexes({5}), false},
        {"up", indexes({4}), NSEventKeyCode::upArrow, indexes({1}), false},
        {"down", indexes({4}), NSEventKeyCode::downArrow, indexes({7}), false},
        {"left_in_column_0", indexes({3}), NSEventKeyCode::leftArrow, indexes({3}), true},
        {"right_in_the_last_column", indexes({5}), NSEventKeyCode::rightArrow, indexes({5}), true},
        {"right_past_the_last_cell", indexes({9}), NSEventKeyCode::rightArrow, indexes({9}), true},
        {"up_in_row_0", indexes({1}), NSEventKeyCode::upArrow, indexes({1}), true},
        {"down_into_a_missing_cell", indexes({7}), NSEventKeyCode::downArrow, indexes({7}), true},
        {"several_move_from_the_lowest", indexes({4, 6, 8}), NSEventKeyCode::rightArrow, indexes({5}), false},
        {"empty_selection", {}, NSEventKeyCode::downArrow, {}, true},
        {"stale_index_past_the_cells", indexes({40}), NSEventKeyCode::upArrow, indexes({40}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture f(10);
        PassedOn above;
        f.grid->setNextResponder(&above);
        f.grid->setSelection(c.before);
        f.grid->keyDown(keyEvent(c.key));
        EXPECT_EQ(f.grid->selection(), c.after);
        // A key is either used or passed on once, so a key that changes nothing stays available to
        // whatever stands above.
        EXPECT_EQ(above.keys, c.passedOn ? 1 : 0);
    }
}

// Select all is matched by the letter typed and needs Command. Matching by key position would
// select everything when the key typing "q" is pressed on AZERTY.
TEST(GridInput, SelectAllFollowsTheLetterTypedOnEveryLayout)
{
    struct Case {
        const char* name;
        int qtKey;
        const char* text;
        NSEventModifierFlags flags;
        bool selectsAll;
    };
    // On AZERTY the key left of Z types "a", the ANSI A position types "q".
    const Case cases[] = {
        {"qwerty_control_a", Qt::Key_A, "a", NSEventModifierFlagCommand, true},
        {"azerty_control_a", Qt::Key_A, "a", NSEventModifierFlagCommand, true},
        {"azerty_ansi_a_position_types_q", Qt::Key_Q, "q", NSEventModifierFlagCommand, false},
        {"a_without_command", Qt::Key_A, "a", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture f(10);
        PassedOn above;
        f.grid->setNextResponder(&above);
        // The code is worked out from the Qt key and its text by the platform layer, so the event
        // resembles one from a real keyboard.
        const std::uint16_t code = NSEventQt::keyCode(c.qtKey, QString::fromUtf8(c.text), false);
        f.grid->keyDown(keyEvent(code, c.flags, c.text));
        // Selection starts empty, so the count is either all 10 cells or none.
        EXPECT_EQ(f.grid->selection().count(), c.selectsAll ? 10u : 0u);
        EXPECT_EQ(above.keys, c.selectsAll ? 0 : 1);
    }
}

// The grid hands the selection to the data source and leaves the deleting to it. Indexes past the
// last cell are taken out first: 2 and 30 are offered as 2 alone, and 30 alone leaves nothing to
// offer, so the source isn't asked.
TEST(GridInput, DeleteKeyOffersOnlyExistingIndexesToTheDataSource)
{
    struct Case {
        const char* name;
        NSIndexSet selection;
        // Three answers are possible: true uses the key, while false and no answer both let it
        // pass on.
        std::optional<bool> answer;
        // The requests the source must have recorded; an empty list means none was.
        std::vector<NSIndexSet> offered;
        bool passedOn;
    };
    const Case cases[] = {
        {"handled", indexes({2, 3}), true, {indexes({2, 3})}, false},
        {"refused", indexes({2}), false, {indexes({2})}, true},
        {"not_answered", indexes({2}), std::nullopt, {}, true},
        {"empty_selection", {}, true, {}, true},
        {"stale_indexes_stay_out", indexes({2, 30}), true, {indexes({2})}, false},
        {"only_stale_indexes", indexes({30}), true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture f(10);
        PassedOn above;
        f.grid->setNextResponder(&above);
        f.grid->setSelection(c.selection);
        f.source.deleteAnswer = c.answer;
        f.grid->keyDown(keyEvent(NSEventKeyCode::delete_));
        EXPECT_EQ(f.source.deleteRequests, c.offered);
        EXPECT_EQ(above.keys, c.passedOn ? 1 : 0);
        EXPECT_EQ(f.grid->selection(), c.selection) << "the grid changes neither cells nor selection";
    }
}

TEST(GridInput, DropsAreDecidedByTheDataSource)
{
    GridFixture f(10);
    QMimeData data;
    // The data is stored under the MIME name that the platform layer derives from the pasteboard
    // type, so a drag can be matched to the registered types.
    data.setData(QString::fromStdString(NSDraggingInfo::mimeTypeForPasteboardType("public.png")), "png");
    const NSDraggingInfo info(&data, CGPointMake(50, 50), NSDragOperationEvery, nullptr);

    EXPECT_TRUE(f.grid->registeredDraggedTypes().empty());
    f.source.types = std::vector<std::string>{"public.png"};
    // Assigning the source alone registers nothing; its types are read when the delegate is set.
    // Code that sets both must therefore set the source first.
    f.grid->setDatasource(&f.source);
    EXPECT_TRUE(f.grid->registeredDraggedTypes().empty()) << "types follow the delegate's assignment";
    f.grid->setDelegate(&f.delegate);
    EXPECT_EQ(f.grid->registeredDraggedTypes(), std::vector<std::string>{"public.png"});
    EXPECT_EQ(f.grid->backView()->registeredDraggedTypes(), std::vector<std::string>{"public.png"});

    // The source has given no drop operation yet, so entering is refused and so is the drop.
    // Preparing still answers yes, because it doesn't depend on the source.
    EXPECT_EQ(f.grid->draggingEntered(info), NSDragOperationNone) << "no answer refuses";
    EXPECT_FALSE(f.grid->performDragOperation(info));
    EXPECT_TRUE(f.grid->prepareForDragOperation(info));

    f.source.dropOperation = NSDragOperationCopy;
    f.source.dropTaken = true;
    EXPECT_EQ(f.grid->draggingEntered(info), NSDragOperationCopy);
    EXPECT_EQ(f.grid->backView()->draggingEntered(info), NSDragOperationCopy) << "beside the grid as on it";
    // The back view passes its drags to the grid, so a drop beside the cells reaches the same data
    // source.
    EXPECT_TRUE(f.grid->backView()->performDragOperation(info));
    // Just this drop is counted; the one tried before the source had an answer is not.
    EXPECT_EQ(f.source.dropsPerformed, 1);

    f.source.dropTaken = false;
    // An answer of false refuses the drop even though the operation offered on entering was a
    // copy.
    EXPECT_FALSE(f.grid->performDragOperation(info));

    RecordingDataSource other;
    f.grid->setDatasource(&other);
    EXPECT_EQ(f.grid->registeredDraggedTypes(), std::vector<std::string>{"public.png"}) << "kept until the delegate";
    // Setting the same delegate again is enough to read the types anew; the new source has none,
    // so the old ones are dropped.
    f.grid->setDelegate(&f.delegate);
    EXPECT_TRUE(f.grid->registeredDraggedTypes().empty());
    // This also detaches the grid from the second source, which is destroyed before the fixture.
    f.grid->setDatasource(nullptr);
    EXPECT_EQ(f.grid->draggingEntered(info), NSDragOperationNone);
    EXPECT_TRUE(f.grid->prepareForDragOperation(info));

    // A back view without a grid has nobody to ask and falls back on the plain view's answer.
    GridBackView orphan(CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(orphan.draggingEntered(info), orphan.NSView::draggingEntered(info));
}

} // namespace
