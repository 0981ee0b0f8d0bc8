/*
 * Paints the bounds blue, then the black corner square over it; without a current graphics context
 * it paints nothing.
 */
#include "tests/AppKit/TestViews.h"

#include "Platform/CoreGraphics/CGColor.h"

void ColourView::drawRect(CGRect)
{
    CGContextRef context = CGContextGetCurrent();
    if (!context)
        return;
    context->setRGBFillColor(0, 0, 1, 1);
    context->fillRect(bounds());
    context->setRGBFillColor(0, 0, 0, 1);
    context->fillRect(CGRectMake(bounds().origin.x, bounds().origin.y, 10, 10));
}
