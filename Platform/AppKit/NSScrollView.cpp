#include "Platform/AppKit/NSScrollView.h"

#include "Platform/Foundation/NSNotificationCenter.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

NSScrollView::NSScrollView(QWidget* parent) : NSView(parent)
{
    setUp(new NSClipView(CGRectMake(0, 0, 1, 1)));
}

NSScrollView::NSScrollView(CGRect frame) : NSView(frame)
{
    setUp(new NSClipView(bounds()));
}

NSScrollView::~NSScrollView() = default;

void NSScrollView::setUp(NSClipView* clipView)
{
    m_vertical = new QScrollBar(Qt::Vertical, this);
    m_horizontal = new QScrollBar(Qt::Horizontal, this);
    m_vertical->hide();
    m_horizontal->hide();
    QObject::connect(m_vertical, &QScrollBar::valueChanged, m_vertical, [this] { scrollerMoved(); });
    QObject::connect(m_horizontal, &QScrollBar::valueChanged, m_horizontal, [this] { scrollerMoved(); });
    setContentView(clipView);
}

void NSScrollView::setContentView(NSClipView* clipView)
{
    if (!clipView || clipView == m_clipView)
        return;
    NSView* document = nullptr;
    if (m_clipView) {
        document = m_clipView->documentView();
        m_clipView->setDocumentView(nullptr);
        m_clipView->onScroll = nullptr;
        m_clipView->removeFromSuperview();
    }
    m_clipView = clipView;
    addSubview(m_clipView);
    // A scroll, or a document that changed its size: the scrollers may come or go.
    m_clipView->onScroll = [this] {
        if (m_tiling)
            reflectScrolledClipView(m_clipView);
        else
            tile();
    };
    if (document)
        m_clipView->setDocumentView(document);
    tile();
}

void NSScrollView::setHasVerticalScroller(bool has)
{
    m_hasVertical = has;
    tile();
}

void NSScrollView::setHasHorizontalScroller(bool has)
{
    m_hasHorizontal = has;
    tile();
}

void NSScrollView::resizeEvent(QResizeEvent* event)
{
    NSView::resizeEvent(event);
    tile();
}

void NSScrollView::tile()
{
    if (!m_clipView || m_tiling)
        return;
    m_tiling = true;
    const CGRect area = bounds();
    const CGRect document = m_clipView->documentRect();
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A scroller shows when asked for and the document does not fit; one may make room for
    // the other's need.
    bool vertical = false;
    bool horizontal = false;
    for (int pass = 0; pass < 2; ++pass) {
        const CGFloat width = area.size.width - (vertical ? thickness : 0);
        const CGFloat height = area.size.height - (horizontal ? thickness : 0);
        vertical = m_hasVertical && document.size.height > height;
        horizontal = m_hasHorizontal && document.size.width > width;
    }
    const CGFloat clipWidth = std::max<CGFloat>(0, area.size.width - (vertical ? thickness : 0));
    const CGFloat clipHeight = std::max<CGFloat>(0, area.size.height - (horizontal ? thickness : 0));
    // The clip view keeps the top left of the scroll view (y-up: the bottom strip holds the
    // horizontal scroller).
    m_clipView->setFrame(CGRectMake(area.origin.x, area.origin.y + (horizontal ? thickness : 0), clipWidth, clipHeight));
    const QRect qtArea = rect();
    m_vertical->setGeometry(qtArea.width() - thickness, 0, thickness, int(clipHeight));
    m_horizontal->setGeometry(0, qtArea.height() - thickness, int(clipWidth), thickness);
    m_vertical->setVisible(vertical);
    m_horizontal->setVisible(horizontal);
    m_clipView->scrollToPoint(m_clipView->bounds().origin);
    reflectScrolledClipView(m_clipView);
    m_tiling = false;
}

void NSScrollView::reflectScrolledClipView(NSClipView* clipView)
{
    if (clipView != m_clipView || m_reflecting)
        return;
    m_reflecting = true;
    const CGRect document = m_clipView->documentRect();
    const CGRect visible = m_clipView->bounds();
    const int horizontalRange = std::max(0, int(std::lround(document.size.width - visible.size.width)));
    const int verticalRange = std::max(0, int(std::lround(document.size.height - visible.size.height)));
    m_horizontal->setRange(0, horizontalRange);
    m_horizontal->setPageStep(int(visible.size.width));
    m_horizontal->setSingleStep(int(m_lineScroll));
    m_horizontal->setValue(int(std::lround(visible.origin.x - document.origin.x)));
    m_vertical->setRange(0, verticalRange);
    m_vertical->setPageStep(int(visible.size.height));
    m_vertical->setSingleStep(int(m_lineScroll));
    // The scroll bar's 0 is the top of the document: the origin for a flipped clip view, its
    // far end for an unflipped one.
    const CGFloat fromTop = m_clipView->isFlipped()
                                ? visible.origin.y - document.origin.y
                                : document.origin.y + document.size.height - (visible.origin.y + visible.size.height);
    m_vertical->setValue(int(std::lround(fromTop)));
    m_reflecting = false;
}

void NSScrollView::scrollerMoved()
{
    if (m_reflecting || !m_clipView)
        return;
    const CGRect document = m_clipView->documentRect();
    const CGSize size = m_clipView->bounds().size;
    CGPoint origin = m_clipView->bounds().origin;
    if (!m_horizontal->isHidden())
        origin.x = document.origin.x + m_horizontal->value();
    if (!m_vertical->isHidden())
        origin.y = m_clipView->isFlipped() ? document.origin.y + m_vertical->value()
                                           : document.origin.y + document.size.height - size.height - m_vertical->value();
    m_clipView->scrollToPoint(origin);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSScrollViewDidLiveScrollNotification, this);
}

void NSScrollView::scrollWheel(const NSEvent& event)
{
    if (!m_clipView || !m_clipView->documentView()) {
        NSView::scrollWheel(event);
        return;
    }
    // Points when precise, lines otherwise; positive deltas show what is above and to the left.
    const CGFloat unit = event.hasPreciseScrollingDeltas() ? 1 : m_lineScroll * 3;
    CGPoint origin = m_clipView->bounds().origin;
    origin.x -= event.scrollingDeltaX() * unit;
    origin.y += (m_clipView->isFlipped() ? -1 : 1) * event.scrollingDeltaY() * unit;
    m_clipView->scrollToPoint(origin);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSScrollViewDidLiveScrollNotification, this);
}
