/*
 * Both questions answer true by default, so tracking runs until the release.
 */
#include "Platform/AppKit/NSSliderCell.h"

bool NSSliderCell::startTrackingAt(CGPoint, NSView*)
{
    return true;
}

bool NSSliderCell::continueTracking(CGPoint, CGPoint, NSView*)
{
    return true;
}

void NSSliderCell::stopTracking(CGPoint, CGPoint, NSView*, bool) {}
