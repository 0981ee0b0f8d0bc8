#include "OrbelAppKit/Core/Sources/Components/PlainViews/CenteredClipView.h"

CGRect CenteredClipView::constrainBoundsRect(CGRect proposed) const
{
    CGRect c = NSClipView::constrainBoundsRect(proposed);
    const NSView* document = documentView();
    if (!document)
        return c;
    const CGSize size = document->frame().size;
    if (size.width < c.size.width)
        c.origin.x += (size.width - c.size.width) * 0.5;
    if (size.height < c.size.height)
        c.origin.y += (size.height - c.size.height) * 0.5;
    return c;
}
