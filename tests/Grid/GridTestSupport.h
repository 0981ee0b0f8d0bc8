#pragma once

#include "OrbelAppKit/Core/Sources/Grid/GridView.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Foundation/NSMutableIndexSet.h"

#include <QCoreApplication>

#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace GridTest {

// Runs what the grid queued on the main queue, and the deferred deletions of removed views.
inline void settle()
{
    for (int turn = 0; turn < 4; ++turn) {
        dispatch_main_queue_drain();
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::processEvents();
    }
}

// A cell that counts how many cells exist, so that a test sees every widget the grid keeps.
class CountedCell : public GridCellView {
public:
    explicit CountedCell(CGRect frame = CGRectZero) : GridCellView(frame) { ++alive; }
    ~CountedCell() override { --alive; }
    static inline int alive = 0;
};

// A data source that records what it is asked and answers as the test sets it.
class RecordingDataSource : public GridViewDataSource {
public:
    NSInteger count = 0;
    std::vector<NSInteger> asked;
    std::optional<std::string> identifier;
    bool answersNoCell = false;
    int created = 0;
    std::optional<bool> deleteAnswer;
    std::vector<NSIndexSet> deleteRequests;
    std::optional<std::vector<std::string>> types;
    std::optional<NSDragOperation> dropOperation;
    std::optional<bool> dropTaken;
    int dropsPerformed = 0;

    NSInteger numberOfCellsInGridView(GridView&) override { return count; }
    GridCellView* gridViewCellAtIndex(GridView& grid, NSInteger index) override
    {
        asked.push_back(index);
        if (answersNoCell)
            return nullptr;
        if (GridCellView* cell = grid.dequeueReusableCellWithID(identifier))
            return cell;
        ++created;
        auto* cell = new CountedCell(CGRectMake(0, 0, 10, 10));
        // A cell made for a named pool joins that pool when it retires.
        cell->setReuseIdentifier(identifier);
        return cell;
    }
    std::optional<bool> gridViewShouldDeleteCellsAtIndexes(GridView&, const NSIndexSet& indexes) override
    {
        if (!deleteAnswer)
            return std::nullopt;
        deleteRequests.push_back(indexes);
        return deleteAnswer;
    }
    std::optional<std::vector<std::string>> draggedTypesForGridView(GridView&) override { return types; }
    std::optional<NSDragOperation> gridViewCanDrop(GridView&, const NSDraggingInfo&) override { return dropOperation; }
    std::optional<bool> gridViewPerformDrop(GridView&, const NSDraggingInfo&) override
    {
        if (dropTaken)
            ++dropsPerformed;
        return dropTaken;
    }
};

class RecordingDelegate : public GridViewDelegate {
public:
    std::optional<bool> allowChange;
    std::vector<NSIndexSet> proposed;
    std::vector<NSIndexSet> changed;
    std::vector<std::pair<NSInteger, bool>> clicks;
    std::vector<NSInteger> rightClicks;
    int backgroundRightClicks = 0;

    std::optional<bool> gridViewSelectionCanChange(GridView&, const NSIndexSet& selection) override
    {
        proposed.push_back(selection);
        return allowChange;
    }
    void gridViewSelectionDidChange(GridView&, const NSIndexSet& selection) override { changed.push_back(selection); }
    void gridViewDidClickCellAtIndex(GridView&, NSInteger index, bool isDoubleClick) override
    {
        clicks.emplace_back(index, isDoubleClick);
    }
    void gridViewDidRightClickCellAtIndex(GridView&, NSInteger index) override { rightClicks.push_back(index); }
    void gridViewDidRightClickBackground(GridView&) override { ++backgroundRightClicks; }
};

// A grid in its scroll view with a recording data source and delegate, filled and settled.
// The scroll view has no scroller, so the clip view is exactly the frame.
struct GridFixture {
    RecordingDataSource source;
    RecordingDelegate delegate;
    GridView* grid = nullptr;
    std::unique_ptr<NSScrollView> scroll;

    explicit GridFixture(NSInteger cells = 10, CGRect frame = CGRectMake(0, 0, 430, 300), CGSize spacing = {10, 10})
    {
        grid = GridView::create(frame);
        scroll.reset(grid->scrollView());
        grid->setSpacingSize(spacing);
        grid->setDatasource(&source);
        grid->setDelegate(&delegate);
        source.count = cells;
        grid->reloadData();
        settle();
    }
    ~GridFixture()
    {
        scroll.reset();
        settle();
    }

    std::set<NSInteger> shownIndexes() const
    {
        std::set<NSInteger> indexes;
        for (const auto& [index, cell] : grid->visibleCells())
            indexes.insert(index);
        return indexes;
    }
    void scrollTo(CGFloat y)
    {
        scroll->contentView()->scrollToPoint(CGPointMake(0, y));
        settle();
    }
    // A point of the grid in the coordinates its events carry.
    CGPoint windowPoint(CGPoint gridPoint) const { return grid->convertPointToView(gridPoint, nullptr); }
};

inline NSIndexSet indexes(std::initializer_list<NSInteger> list)
{
    NSMutableIndexSet set;
    for (NSInteger index : list)
        set.addIndex(index);
    return set;
}

inline NSEvent mouseEvent(NSEventType type, CGPoint windowPoint, NSEventModifierFlags flags = {}, NSInteger clicks = 1)
{
    return *NSEvent::mouseEventWithType(type, windowPoint, flags, 0, 0, clicks);
}

inline NSEvent keyEvent(std::uint16_t code, NSEventModifierFlags flags = {}, const std::string& characters = "")
{
    return *NSEvent::keyEventWithType(NSEventType::KeyDown, CGPointZero, flags, 0, 0, characters, characters, false,
                                      code);
}

} // namespace GridTest
