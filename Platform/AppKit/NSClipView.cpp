/*
 * Scrolls by moving the bounds origin over a document subview. A new document, a change of the
 * document's frame and a resize of the clip view all end in scrollToPoint, which constrains the
 * origin, stores it and then tells observers and onScroll. The frame observation is replaced
 * together with the document it watches.
 */
#include "Platform/AppKit/NSClipView.h"

#include "Platform/Foundation/NSNotificationCenter.h"

#include <algorithm>

NSClipView::NSClipView(QWidget* parent) : NSView(parent) {}

NSClipView::NSClipView(CGRect frame) : NSView(frame) {}

NSClipView::~NSClipView()
{
    // The handler captures this, so it must not outlive the clip view.
    if (m_frameObservation)
        NSNotificationCenter::defaultCenter()->removeObserver(m_frameObservation.get());
}

void NSClipView::setDocumentView(NSView* view)
{
    if (view == m_documentView)
        return;
    if (m_frameObservation) {
        NSNotificationCenter::defaultCenter()->removeObserver(m_frameObservation.get());
        m_frameObservation.reset();
    }
    if (m_documentView)
        m_documentView->removeFromSuperview();
    m_documentView = view;
    if (view) {
        addSubview(view);
        view->setPostsFrameChangedNotifications(true);
        m_frameObservation = NSNotificationCenter::defaultCenter()->addObserverForName(
            NSViewFrameDidChangeNotification, view, nullptr,
            [this](const NSNotification&) { documentFrameDidChange(); });
    }
    scrollToPoint(documentRect().origin);
}

CGRect NSClipView::documentRect() const
{
    return m_documentView ? m_documentView->frame() : CGRectZero;
}

CGRect NSClipView::documentVisibleRect() const
{
    if (!m_documentView)
        return CGRectZero;
    return m_documentView->convertRectFromView(CGRectIntersection(bounds(), documentRect()), this);
}

// Unflipped, a document 60 high at 0 in a view 100 high gets y = -40, so both tops meet at 60.
CGRect NSClipView::constrainBoundsRect(CGRect proposed) const
{
    const CGRect document = documentRect();
    auto clamp = [](CGFloat origin, CGFloat low, CGFloat documentLength, CGFloat length) {
        // A document 300 long from 0 in a view 100 long allows 0 to 200, so 250 becomes 200. A
        // shorter document gives high below low, which std::clamp does not accept, hence the test.
        const CGFloat high = low + documentLength - length;
        return high <= low ? low : std::clamp(origin, low, high);
    };
    proposed.origin.x = clamp(proposed.origin.x, document.origin.x, document.size.width, proposed.size.width);
    // An unflipped clip view keeps a short document at its top, as the platform shows one.
    if (!isFlipped() && document.size.height < proposed.size.height)
        proposed.origin.y = document.origin.y + document.size.height - proposed.size.height;
    else
        proposed.origin.y = clamp(proposed.origin.y, document.origin.y, document.size.height, proposed.size.height);
    return proposed;
}

void NSClipView::scrollToPoint(CGPoint point)
{
    const CGRect constrained = constrainBoundsRect(CGRect{point, bounds().size});
    // Compared before the origin is stored; afterwards the old position is lost.
    const bool moved = constrained.origin != bounds().origin;
    setBoundsOrigin(constrained.origin);
    if (moved && m_postsBoundsChanged)
        NSNotificationCenter::defaultCenter()->postNotificationName(NSViewBoundsDidChangeNotification, this);
    // Runs even without a move, since the document's size may have changed.
    if (onScroll)
        onScroll();
}

void NSClipView::documentFrameDidChange()
{
    scrollToPoint(bounds().origin);
}

void NSClipView::resizeEvent(QResizeEvent* event)
{
    NSView::resizeEvent(event);
    scrollToPoint(bounds().origin);
}
