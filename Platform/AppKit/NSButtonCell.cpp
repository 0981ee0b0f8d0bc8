/*
 * Stores a button's image scaling and marks its control view for redisplay.
 */
#include "Platform/AppKit/NSButtonCell.h"

#include "Platform/AppKit/NSView.h"

void NSButtonCell::setImageScaling(NSImageScaling scaling)
{
    m_imageScaling = scaling;
    if (NSView* view = controlView())
        view->setNeedsDisplay(true);
}
