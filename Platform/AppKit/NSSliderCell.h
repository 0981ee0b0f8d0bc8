#pragma once

#include "Platform/AppKit/NSCell.h"
#include "Platform/CoreGraphics/CGGeometry.h"

// The slider's cell: the three steps of tracking the mouse, which subclasses hook. The slider
// calls them with points of its own coordinates: start at the press, continue at each move,
// stop at the release (or when continue answers false).
class NSSliderCell : public NSCell {
public:
    std::string className() const override { return "NSSliderCell"; }

    // Answers whether tracking goes on.
    virtual bool startTrackingAt(CGPoint startPoint, NSView* controlView);
    virtual bool continueTracking(CGPoint lastPoint, CGPoint currentPoint, NSView* controlView);
    virtual void stopTracking(CGPoint lastPoint, CGPoint stopPoint, NSView* controlView, bool mouseIsUp);
};
