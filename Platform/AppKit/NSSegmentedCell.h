/*
 * Holds the tracking mode and size of a segmented control, which consults the mode when it selects
 * a segment or is clicked.
 */
#pragma once

#include "Platform/AppKit/NSCell.h"
#include "Platform/AppKit/NSControlSize.h"
#include "Platform/Foundation/NSObjCRuntime.h"

enum class NSSegmentSwitchTracking : NSUInteger {
    SelectOne = 0,
    SelectAny = 1,
    Momentary = 2,
};

// The settings of a segmented control that the platform keeps in its cell.
class NSSegmentedCell : public NSCell {
public:
    std::string className() const override { return "NSSegmentedCell"; }

    NSSegmentSwitchTracking trackingMode() const { return m_trackingMode; }
    // Leaves the present selection alone: segments selected together under SelectAny stay so until
    // the control next selects one.
    void setTrackingMode(NSSegmentSwitchTracking mode);
    NSControlSize controlSize() const { return m_controlSize; }
    void setControlSize(NSControlSize size);

private:
    NSSegmentSwitchTracking m_trackingMode = NSSegmentSwitchTracking::SelectOne;
    NSControlSize m_controlSize = NSControlSize::Regular;
};
