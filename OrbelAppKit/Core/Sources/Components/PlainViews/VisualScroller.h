#pragma once

#include "Platform/AppKit/NSScroller.h"

// A scroller that lets its scroll view use the overlay style: it floats over the content's edge,
// shows while the content scrolls and fades away at rest, instead of taking a track of its own.
// Interface files name it for the scrollers of scroll views.
class VisualScroller : public NSScroller {
public:
    explicit VisualScroller(QWidget* parent = nullptr) : NSScroller(parent) {}
    explicit VisualScroller(CGRect frame) : NSScroller(frame) {}

    std::string className() const override { return "VisualScroller"; }

    static bool isCompatibleWithOverlayScrollers() { return true; }
    bool scrollerClassIsCompatibleWithOverlayScrollers() const override { return isCompatibleWithOverlayScrollers(); }
};
