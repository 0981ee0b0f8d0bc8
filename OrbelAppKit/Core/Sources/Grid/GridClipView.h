#pragma once

#include "Platform/AppKit/NSClipView.h"

// The grid's clip view: flipped like the grid, so that the bounds origin is the scroll offset
// in grid coordinates and a new grid shows its first row.
class GridClipView : public NSClipView {
public:
    using NSClipView::NSClipView;
    std::string className() const override { return "GridClipView"; }
    bool isFlipped() const override { return true; }
};
