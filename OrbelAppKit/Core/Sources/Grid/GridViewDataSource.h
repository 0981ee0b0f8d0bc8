#pragma once

#include "Platform/AppKit/NSDraggingInfo.h"
#include "Platform/Foundation/NSIndexSet.h"

#include <optional>
#include <string>
#include <vector>

class GridCellView;
class GridView;

// What a grid asks of the object that owns its data. The first two requirements are needed;
// the others are optional: the default answers "not answered" (none), and the grid then does
// what it does without a data source.
class GridViewDataSource {
public:
    virtual ~GridViewDataSource() = default;

    virtual NSInteger numberOfCellsInGridView(GridView& gridView) = 0;
    // The cell to show at the index, usually one from dequeueReusableCellWithID set up for it.
    // The grid takes it over; nullptr leaves the place empty.
    virtual GridCellView* gridViewCellAtIndex(GridView& gridView, NSInteger index) = 0;

    // The delete key with a selection: true when the data source deleted the cells.
    virtual std::optional<bool> gridViewShouldDeleteCellsAtIndexes(GridView&, const NSIndexSet&)
    {
        return std::nullopt;
    }
    // The pasteboard types that drops on the grid may carry.
    virtual std::optional<std::vector<std::string>> draggedTypesForGridView(GridView&) { return std::nullopt; }
    // The operation a drag entering the grid would perform.
    virtual std::optional<NSDragOperation> gridViewCanDrop(GridView&, const NSDraggingInfo&) { return std::nullopt; }
    // Takes the drop: true when it was taken.
    virtual std::optional<bool> gridViewPerformDrop(GridView&, const NSDraggingInfo&) { return std::nullopt; }
};
