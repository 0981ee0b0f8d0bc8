#include "OrbelAppKit/Core/Sources/Components/PlainViews/CenteredClipView.h"

CGRect CenteredClipView::constrainBoundsRect(CGRect proposed) const
{
    CGRect c = NSClipView::constrainBoundsRect(proposed);
    const NSView* document = documentView();
    if (!document)
        return c;
    // Centred from the document's own origin: the platform's clip view already moves a short
    // document (to its top when unflipped), and a shift added to that would push it out of view.
    const CGRect frame = document->frame();
    if (frame.size.width < c.size.width)
        c.origin.x = frame.origin.x + (frame.size.width - c.size.width) * 0.5;
    if (frame.size.height < c.size.height)
        c.origin.y = frame.origin.y + (frame.size.height - c.size.height) * 0.5;
    return c;
}
