#pragma once

#include "Platform/Foundation/NSIndexSet.h"

#include <optional>

class GridView;

// What a grid tells, and asks, the object that acts on its selection and clicks. Every
// requirement is optional: the defaults answer none (not answered) and do nothing.
class GridViewDelegate {
public:
    virtual ~GridViewDelegate() = default;

    // false vetoes the change; none lets it happen.
    virtual std::optional<bool> gridViewSelectionCanChange(GridView&, const NSIndexSet& /*proposed*/)
    {
        return std::nullopt;
    }
    virtual void gridViewSelectionDidChange(GridView&, const NSIndexSet& /*selection*/) {}
    virtual void gridViewDidClickCellAtIndex(GridView&, NSInteger /*index*/, bool /*isDoubleClick*/) {}
    virtual void gridViewDidRightClickCellAtIndex(GridView&, NSInteger /*index*/) {}
    virtual void gridViewDidRightClickBackground(GridView&) {}
};
