/*
 * Stores a segmented control's tracking mode and size; only a new size asks the attached view to
 * redraw.
 */
#include "Platform/AppKit/NSSegmentedCell.h"

#include "Platform/AppKit/NSView.h"

void NSSegmentedCell::setTrackingMode(NSSegmentSwitchTracking mode)
{
    m_trackingMode = mode;
}

void NSSegmentedCell::setControlSize(NSControlSize size)
{
    m_controlSize = size;
    if (NSView* view = controlView())
        view->setNeedsDisplay(true);
}
