/*
 * Lays out a clip view with up to two scrollers and keeps their positions in step. Position flows
 * both ways: wheel and scroller input computes a new origin and gives it to the clip view, whose
 * onScroll comes back through tile() or reflectScrolledClipView() to update the scrollers. The
 * m_tiling and m_reflecting flags break the loops this would otherwise make. Both Qt scroll bars
 * exist throughout and are hidden when not needed or when an NSScroller takes their edge.
 * Scrollers measure from the top of the document, so unflipped clip views need their y converted
 * each way.
 */
#include "Platform/AppKit/NSScrollView.h"

#include "Platform/Foundation/NSNotificationCenter.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

NSScrollView::NSScrollView(QWidget* parent) : NSView(parent)
{
    // The size is only a placeholder: tile(), reached through setContentView(), sets the real
    // frame.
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
    // Comes last because it ends in tile(), which uses both scroll bars without a null check.
    setContentView(clipView);
}

void NSScrollView::setContentView(NSClipView* clipView)
{
    // Null is ignored, so once setUp() has run there is a clip view for accessors such as
    // documentView() to dereference.
    if (!clipView || clipView == m_clipView)
        return;
    NSView* document = nullptr;
    if (m_clipView) {
        // The document is remembered and detached before the old clip view is removed, so that it
        // can move to the new one.
        document = m_clipView->documentView();
        m_clipView->setDocumentView(nullptr);
        m_clipView->onScroll = nullptr;
        m_clipView->removeFromSuperview();
    }
    m_clipView = clipView;
    // Overlay scrollers stay above the content.
    if (NSView* scroller = m_verticalScroller ? m_verticalScroller : m_horizontalScroller)
        addSubview(m_clipView, NSWindowOrderingMode::Below, scroller);
    else
        addSubview(m_clipView);
    // A scroll, or a document that changed its size: the scrollers may come or go.
    m_clipView->onScroll = [this] {
        // While tile() is running, another call to it would return at once, so only the scrollers
        // are brought up to date here.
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

void NSScrollView::setVerticalScroller(NSScroller* scroller)
{
    installScroller(m_verticalScroller, scroller);
}

void NSScrollView::setHorizontalScroller(NSScroller* scroller)
{
    installScroller(m_horizontalScroller, scroller);
}

// `slot` refers to the member for one edge, so assigning to it changes m_verticalScroller or
// m_horizontalScroller itself.
void NSScrollView::installScroller(NSScroller*& slot, NSScroller* scroller)
{
    // Without this check, setting the same scroller again would remove the very one that is to
    // stay.
    if (slot == scroller)
        return;
    if (NSScroller* old = slot) {
        old->onChange = nullptr;
        old->removeFromSuperview();
    }
    slot = scroller;
    if (scroller) {
        addSubview(scroller);
        // The style is set before tile(), which takes the scroller's width from it.
        scroller->setScrollerStyle(overlays(scroller) ? NSScrollerStyle::Overlay : NSScrollerStyle::Legacy);
        scroller->onChange = [this](NSScroller& moved) { customScrollerMoved(moved); };
    }
    tile();
}

bool NSScrollView::overlays(const NSScroller* scroller) const
{
    // A missing scroller counts as not overlaid, so tile() can ask about an edge that has none.
    return scroller && m_scrollerStyle == NSScrollerStyle::Overlay
        && scroller->scrollerClassIsCompatibleWithOverlayScrollers();
}

void NSScrollView::setScrollerStyle(NSScrollerStyle style)
{
    m_scrollerStyle = style;
    for (NSScroller* scroller : {m_verticalScroller, m_horizontalScroller})
        if (scroller)
            scroller->setScrollerStyle(overlays(scroller) ? NSScrollerStyle::Overlay : NSScrollerStyle::Legacy);
    tile();
}

void NSScrollView::flashScrollers()
{
    for (NSScroller* scroller : {m_verticalScroller, m_horizontalScroller})
        if (scroller)
            scroller->flashScrollers();
}

void NSScrollView::resizeEvent(QResizeEvent* event)
{
    NSView::resizeEvent(event);
    tile();
}

void NSScrollView::tile()
{
    // Changes made by the layout below can come back through onScroll; the flag keeps them from
    // starting a second layout inside this one.
    if (!m_clipView || m_tiling)
        return;
    m_tiling = true;
    const CGRect area = bounds();
    const CGRect document = m_clipView->documentRect();
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The room a scroller takes beside the content: none when it floats over it.
    const auto roomFor = [&](const NSScroller* scroller) -> CGFloat {
        if (!scroller)
            return thickness;
        return overlays(scroller) ? 0 : NSScroller::scrollerWidthForStyle(NSScrollerStyle::Legacy);
    };
    const CGFloat verticalRoom = roomFor(m_verticalScroller);
    const CGFloat horizontalRoom = roomFor(m_horizontalScroller);
    // A scroller shows when asked for and the document does not fit; one may make room for
    // the other's need.
    bool vertical = false;
    bool horizontal = false;
    // Two passes let one scroller bring in the other. Take a 100x100 area, 15 points of room for
    // each scroller and a 95x200 document: the first pass finds only the height too large, the
    // second has a width of 100 - 15 = 85, less than 95, and turns the horizontal scroller on as
    // well. The clip view then gets 85x85.
    for (int pass = 0; pass < 2; ++pass) {
        const CGFloat width = area.size.width - (vertical ? verticalRoom : 0);
        const CGFloat height = area.size.height - (horizontal ? horizontalRoom : 0);
        vertical = m_hasVertical && document.size.height > height;
        horizontal = m_hasHorizontal && document.size.width > width;
    }
    // Clamped because a scroll view can be smaller than the room its scrollers take.
    const CGFloat clipWidth = std::max<CGFloat>(0, area.size.width - (vertical ? verticalRoom : 0));
    const CGFloat clipHeight = std::max<CGFloat>(0, area.size.height - (horizontal ? horizontalRoom : 0));
    // The clip view keeps the top left of the scroll view (y-up: the bottom strip holds the
    // horizontal scroller).
    const CGFloat clipY = area.origin.y + (horizontal ? horizontalRoom : 0);
    m_clipView->setFrame(CGRectMake(area.origin.x, clipY, clipWidth, clipHeight));
    // The Qt scroll bars are placed in Qt's y-down coordinates, where the vertical one starts at
    // 0, the top. The NSScrollers further down use the y-up frame and start at clipY.
    const QRect qtArea = rect();
    m_vertical->setGeometry(qtArea.width() - thickness, 0, thickness, int(clipHeight));
    m_horizontal->setGeometry(0, qtArea.height() - thickness, int(clipWidth), thickness);
    // An NSScroller on an edge keeps that edge's Qt scroll bar hidden even when the document does
    // not fit.
    m_vertical->setVisible(vertical && !m_verticalScroller);
    m_horizontal->setVisible(horizontal && !m_horizontalScroller);
    if (NSScroller* scroller = m_verticalScroller) {
        const CGFloat width = NSScroller::scrollerWidthForStyle(scroller->scrollerStyle());
        scroller->setFrame(CGRectMake(CGRectGetMaxX(area) - width, clipY, width, clipHeight));
        scroller->setHidden(!vertical);
        scroller->raise();
    }
    if (NSScroller* scroller = m_horizontalScroller) {
        const CGFloat height = NSScroller::scrollerWidthForStyle(scroller->scrollerStyle());
        // Two overlay scrollers do not cross in the corner.
        const CGFloat corner = vertical && overlays(m_verticalScroller) && overlays(scroller)
            ? NSScroller::scrollerWidthForStyle(NSScrollerStyle::Overlay)
            : 0;
        scroller->setFrame(CGRectMake(area.origin.x, area.origin.y, std::max<CGFloat>(0, clipWidth - corner), height));
        scroller->setHidden(!horizontal);
        scroller->raise();
    }
    // The current position is applied again for the new clip size before the scrollers read it
    // back.
    m_clipView->scrollToPoint(m_clipView->bounds().origin);
    reflectScrolledClipView(m_clipView);
    m_tiling = false;
}

void NSScrollView::reflectScrolledClipView(NSClipView* clipView)
{
    if (clipView != m_clipView || m_reflecting)
        return;
    // Setting a range or value on a QScrollBar can emit valueChanged. The flag makes
    // scrollerMoved() ignore that, so a layout or a programmatic scroll is not taken for the
    // user's and posts no live scroll notification.
    m_reflecting = true;
    const CGRect document = m_clipView->documentRect();
    const CGRect visible = m_clipView->bounds();
    // The range is the distance that can be scrolled: a document 1000 wide seen through 300 gives
    // 0 to 700, with a page step of 300. A document that fits gives an empty range.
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
    // An empty document gives a proportion of 1, for which an NSScroller has no knob.
    const auto share = [](CGFloat part, CGFloat whole) { return whole > 0 ? std::min<CGFloat>(1, part / whole) : 1; };
    if (NSScroller* scroller = m_horizontalScroller) {
        scroller->setKnobProportion(share(visible.size.width, document.size.width));
        const CGFloat room = document.size.width - visible.size.width;
        // NSScroller values are fractions of the scrollable distance, not points; with nothing to
        // scroll the value is 0 rather than a division by zero.
        scroller->setDoubleValue(room > 0 ? (visible.origin.x - document.origin.x) / room : 0);
    }
    if (NSScroller* scroller = m_verticalScroller) {
        scroller->setKnobProportion(share(visible.size.height, document.size.height));
        const CGFloat room = document.size.height - visible.size.height;
        scroller->setDoubleValue(room > 0 ? fromTop / room : 0);
    }
    // Overlay scrollers show whenever the content moves.
    if (visible.origin != m_reflectedOrigin) {
        m_reflectedOrigin = visible.origin;
        flashScrollers();
    }
    m_reflecting = false;
}

void NSScrollView::customScrollerMoved(NSScroller& scroller)
{
    if (m_reflecting || !m_clipView)
        return;
    const CGRect document = m_clipView->documentRect();
    const CGSize size = m_clipView->bounds().size;
    CGPoint origin = m_clipView->bounds().origin;
    // The inverse of the computation in reflectScrolledClipView(), for the axis of the moved
    // scroller only. A vertical value of 0.25 with a document of 1000 and 300 visible is 0.25 *
    // 700 = 175 from the top, so an unflipped origin at 1000 - 300 - 175 = 525.
    if (&scroller == m_horizontalScroller)
        origin.x = document.origin.x + scroller.doubleValue() * std::max<CGFloat>(0, document.size.width - size.width);
    if (&scroller == m_verticalScroller) {
        const CGFloat fromTop = scroller.doubleValue() * std::max<CGFloat>(0, document.size.height - size.height);
        origin.y = m_clipView->isFlipped() ? document.origin.y + fromTop
                                           : document.origin.y + document.size.height - size.height - fromTop;
    }
    m_clipView->scrollToPoint(origin);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSScrollViewDidLiveScrollNotification, this);
}

void NSScrollView::scrollerMoved()
{
    if (m_reflecting || !m_clipView)
        return;
    const CGRect document = m_clipView->documentRect();
    const CGSize size = m_clipView->bounds().size;
    CGPoint origin = m_clipView->bounds().origin;
    // A hidden bar leaves its axis as it is, because its whole-point value would round a position
    // set by other means. isHidden() is used rather than isVisible(), which is also false while
    // the window itself is not shown.
    if (!m_horizontal->isHidden())
        origin.x = document.origin.x + m_horizontal->value();
    if (!m_vertical->isHidden())
        origin.y = m_clipView->isFlipped()
            ? document.origin.y + m_vertical->value()
            : document.origin.y + document.size.height - size.height - m_vertical->value();
    m_clipView->scrollToPoint(origin);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSScrollViewDidLiveScrollNotification, this);
}

void NSScrollView::scrollWheel(const NSEvent& event)
{
    // With no document to scroll, the event goes to the base class.
    if (!m_clipView || !m_clipView->documentView()) {
        NSView::scrollWheel(event);
        return;
    }
    // Points when precise, lines otherwise; positive deltas show what is above and to the left.
    const CGFloat unit = event.hasPreciseScrollingDeltas() ? 1 : m_lineScroll * 3;
    CGPoint origin = m_clipView->bounds().origin;
    origin.x -= event.scrollingDeltaX() * unit;
    // A positive delta goes towards the top of the document, which is a smaller y in a flipped
    // clip view and a larger one otherwise.
    origin.y += (m_clipView->isFlipped() ? -1 : 1) * event.scrollingDeltaY() * unit;
    m_clipView->scrollToPoint(origin);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSScrollViewDidLiveScrollNotification, this);
}
