#include "OrbelAppKit/Core/Sources/Extensions/NSView+Extension.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSAppearance+Extension.h"

#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"

#include <QPointer>

void setFrameCenter(NSView& view, CGPoint center)
{
    const CGFloat x = center.x - CGRectGetWidth(view.frame()) * 0.5;
    const CGFloat y = center.y - CGRectGetHeight(view.frame()) * 0.5;
    view.setFrameOrigin(CGPointMake(x, y));
}

void addFilledSubView(NSView& view, NSView* subview)
{
    if (!subview)
        return;
    subview->setFrame(view.bounds());
    subview->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    view.addSubview(subview);
}

void setFilledSubview(NSView& view, NSView* subview)
{
    removeAllSubviews(view);
    addFilledSubView(view, subview);
}

void removeAllSubviews(NSView& view)
{
    // The list is read again before each removal: a removal may change it.
    while (!view.subviews().empty())
        view.subviews().back()->removeFromSuperview();
}

void asyncNeedsDiplay(NSView& view)
{
    // A widget cannot be kept alive from another thread: the block skips a view that has gone.
    QPointer<NSView> target(&view);
    GCDBlock::async(GCDQueue::Main(), [target] {
        if (target)
            target->setNeedsDisplay(true);
    });
}

void setVibrantDarkAppearance(NSView& view)
{
    view.setAppearance(NSAppearanceVibrantDark());
}

void setVibrantLightAppearance(NSView& view)
{
    view.setAppearance(NSAppearanceVibrantLight());
}

void setAquaAppearance(NSView& view)
{
    view.setAppearance(NSAppearanceAqua());
}
