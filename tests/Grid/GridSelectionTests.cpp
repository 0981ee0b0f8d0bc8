/*
 * Checks how a grid's selection changes, who is asked or told, and how the cells show it. The
 * tests set the rules and the delegate's answer on a GridFixture, call a selection method, then
 * read the stored indexes, the recorded delegate calls, the notifications and the cells' flags.
 * Arrangement comes first and is cleared from the records, because it goes through the same
 * setters as the call under test.
 */
#include "tests/Grid/GridTestSupport.h"

#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

using namespace GridTest;

namespace {

// Records the notifications of one grid, with the selection each observer read.
struct NotificationLog {
    std::vector<std::pair<std::string, NSIndexSet>> entries;
    std::vector<std::shared_ptr<NSObject>> tokens;
    explicit NotificationLog(GridView* grid)
    {
        for (const char* name : {GridViewSelectionWillChangeNotification, GridViewSelectionDidChangeNotification}) {
            // Passing the grid as the object keeps other grids' notifications out. The block
            // captures this, so a log must stay where it was built.
            tokens.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
                name, grid, nullptr, [this, grid](const NSNotification& note) {
                    EXPECT_EQ(note.object, static_cast<NSObject*>(grid));
                    EXPECT_FALSE(note.userInfo);
                    entries.emplace_back(note.name, grid->selection());
                }));
        }
    }
    // Without the removal the centre would keep blocks that point at a dead log. The log is
    // declared after the fixture, so it goes while the grid still exists.
    ~NotificationLog()
    {
        for (const auto& token : tokens)
            NSNotificationCenter::defaultCenter()->removeObserver(token.get());
    }
};

TEST(GridSelection, SetterRulesVetoAndNotificationsInOrder)
{
    struct Case {
        const char* name;
        NSIndexSet current;
        NSIndexSet proposed;
        bool allowsEmpty;
        // No value means the delegate gives no answer, which lets the change through.
        std::optional<bool> delegateAnswer;
        NSIndexSet stored;
        bool notified;
        // Not the same as notified: a veto asks the delegate but posts nothing, and a refusal by
        // the empty rule does not even ask.
        bool delegateAsked;
    };
    const Case cases[] = {
        {"empty_to_empty_asks_nobody", {}, {}, true, true, {}, false, false},
        {"empty_refused_by_rule", indexes({1}), {}, false, true, indexes({1}), false, false},
        {"empty_allowed", indexes({1, 2}), {}, true, std::nullopt, {}, true, true},
        {"vetoed", indexes({1}), indexes({2}), true, false, indexes({1}), false, true},
        {"same_again_asks_and_posts", indexes({3}), indexes({3}), true, true, indexes({3}), true, true},
        {"several_stored_whatever_the_multiple_rule",
         {},
         indexes({1, 2}),
         true,
         std::nullopt,
         indexes({1, 2}),
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture f(10);
        // Stored before the rules and the delegate's answer are set, so that neither can refuse
        // the starting selection.
        f.grid->setSelection(c.current);
        f.grid->setAllowsEmptySelection(c.allowsEmpty);
        // Turning the rule off cuts a selection of several, so only the case that starts empty
        // does it; {1, 2} in empty_allowed would shrink to {1} before the call under test.
        f.grid->setAllowsMultipleSelection(std::string(c.name) != "several_stored_whatever_the_multiple_rule");
        f.delegate.allowChange = c.delegateAnswer;
        f.delegate.proposed.clear();
        f.delegate.changed.clear();
        NotificationLog log(f.grid);
        f.grid->setSelection(c.proposed);
        EXPECT_EQ(f.grid->selection(), c.stored);
        EXPECT_EQ(!f.delegate.proposed.empty(), c.delegateAsked);
        if (c.notified) {
            ASSERT_EQ(log.entries.size(), 2u);
            EXPECT_EQ(log.entries[0].first, GridViewSelectionWillChangeNotification);
            EXPECT_EQ(log.entries[0].second, c.current) << "the will-change observer reads the old selection";
            EXPECT_EQ(log.entries[1].first, GridViewSelectionDidChangeNotification);
            EXPECT_EQ(log.entries[1].second, c.stored);
            EXPECT_EQ(f.delegate.changed, std::vector<NSIndexSet>{c.stored});
        } else {
            EXPECT_TRUE(log.entries.empty());
            EXPECT_TRUE(f.delegate.changed.empty());
        }
        // Runs for refused changes too: the flags have to match what is stored, not what was
        // proposed.
        for (const auto& [index, cell] : f.grid->visibleCells())
            EXPECT_EQ(cell->selected(), f.grid->selection().containsIndex(index)) << "cell " << index;
    }
}

TEST(GridSelection, MultipleSelectionRuleCutsToTheFirstIndex)
{
    GridFixture f(10);
    f.grid->setSelection(indexes({3, 5, 9}));
    f.grid->setAllowsMultipleSelection(false);
    EXPECT_EQ(f.grid->selection(), indexes({3}));
    f.grid->setSelection(indexes({5}));
    f.delegate.proposed.clear();
    f.grid->setAllowsMultipleSelection(false);
    EXPECT_TRUE(f.delegate.proposed.empty()) << "one index: nothing to cut";
    f.grid->selectAllCells();
    EXPECT_EQ(f.grid->selection().count(), 10u) << "select all ignores the rule";
}

TEST(GridSelection, AddingRemovingAndSelectingAll)
{
    GridFixture f(10);
    f.grid->selectCellAtIndexes(indexes({1, 12}));
    EXPECT_EQ(f.grid->selection(), indexes({1, 12})) << "indexes past the cells can be selected";
    f.grid->deselectCellAtIndexes(indexes({1}));
    EXPECT_EQ(f.grid->selection(), indexes({12}));
    // Joins 0 to 9 to what is selected, so with 12 still there the count is 11, not 10.
    f.grid->selectAllCells();
    EXPECT_EQ(f.grid->selection().count(), 11u);
    f.grid->deselectAllCells();
    EXPECT_EQ(f.grid->selection().count(), 0u) << "a deselection leaves no index past the cells";

    f.grid->selectAllCells();
    f.grid->setAllowsEmptySelection(false);
    f.grid->deselectAllCells();
    EXPECT_EQ(f.grid->selection().count(), 10u) << "the empty selection is refused";
}

TEST(GridSelection, ReloadClearsOrTrimsTheSelection)
{
    GridFixture f(10);
    f.grid->setSelection(indexes({2, 8}));
    f.grid->reloadData();
    EXPECT_EQ(f.grid->selection().count(), 0u);

    f.grid->setSelection(indexes({2, 8}));
    f.grid->setAllowsEmptySelection(false);
    f.source.count = 5;
    f.grid->reloadData();
    EXPECT_EQ(f.grid->selection(), indexes({2})) << "kept by the rule, without the indexes that no longer exist";

    f.grid->setSelection(indexes({4}));
    // The veto and the empty rule would both keep {4}, but with 3 cells the last index is 2, so
    // the reload overrides them. Set any earlier, the veto would refuse {4} itself.
    f.delegate.allowChange = false;
    f.source.count = 3;
    f.grid->reloadData();
    EXPECT_EQ(f.grid->selection().count(), 0u) << "a veto never keeps an index past the cells";
}

TEST(GridSelection, CellFlagsFollowAndOutOfViewCellsTakeThemWhenPlaced)
{
    GridFixture f(1000);
    f.grid->setSelection(indexes({0, 4}));
    EXPECT_TRUE(f.grid->visibleCellAtIndex(4)->selected());
    EXPECT_FALSE(f.grid->visibleCellAtIndex(3)->selected());
    f.grid->setSelection(indexes({3, 600}));
    EXPECT_FALSE(f.grid->visibleCellAtIndex(4)->selected());
    EXPECT_TRUE(f.grid->visibleCellAtIndex(3)->selected());
    // Index 3 is dropped first because the selection's rectangle spans all selected cells and
    // would reach from the top down to 600.
    f.grid->setSelection(indexes({600}));
    f.grid->scrollToSelection();
    settle();
    ASSERT_TRUE(f.grid->visibleCellAtIndex(600)) << "scrolled into view and filled";
    EXPECT_TRUE(f.grid->visibleCellAtIndex(600)->selected());
}

TEST(GridSelection, SelectionRectCoversEverySelectedCell)
{
    GridFixture f(10); // 3 columns
    EXPECT_FALSE(f.grid->selectionRect());
    // Columns and rows both start at 10 + 110n. For {2, 9}, cell 2 begins at (230, 10) and cell 9
    // at (10, 340); together they span 10 to 330 across and 10 to 440 down, hence 320 x 430. In
    // {7, 40} index 40 has no cell and adds nothing.
    const struct {
        NSIndexSet selection;
        CGRect rect;
    } cases[] = {
        {indexes({4}), CGRectMake(120, 120, 100, 100)},     {indexes({2, 9}), CGRectMake(10, 10, 320, 430)},
        {indexes({0, 4, 8}), CGRectMake(10, 10, 320, 320)}, {indexes({1, 2, 3}), CGRectMake(10, 10, 320, 210)},
        {indexes({7, 40}), CGRectMake(120, 230, 100, 100)},
    };
    for (const auto& c : cases) {
        f.grid->setSelection(c.selection);
        ASSERT_TRUE(f.grid->selectionRect());
        EXPECT_EQ(*f.grid->selectionRect(), c.rect);
    }
    f.grid->setSelection(indexes({40}));
    EXPECT_FALSE(f.grid->selectionRect()) << "an index without a place";
    const CGRect before = f.grid->clippedRect();
    f.grid->scrollToSelection();
    EXPECT_EQ(f.grid->clippedRect(), before);
}

} // namespace
