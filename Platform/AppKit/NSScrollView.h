#pragma once

#include "Platform/AppKit/NSClipView.h"
#include "Platform/AppKit/NSScroller.h"

class QScrollBar;

// Posted (object: the scroll view) after each scroll the user makes (wheel or scroller).
inline constexpr const char* NSScrollViewDidLiveScrollNotification = "NSScrollViewDidLiveScrollNotification";

// A clip view with Qt scroll bars: the document scrolls with the wheel and the scroll bars,
// which follow the document's size and the clip view's position. Scrollers take room at the
// right and bottom edges only when asked for and needed.
//
// An NSScroller given for an edge replaces that edge's Qt scroll bar. In the overlay style, a
// scroller whose class allows it (NSScroller::scrollerClassIsCompatibleWithOverlayScrollers)
// floats over the content instead of taking room, and shows while the content scrolls.
class NSScrollView : public NSView {
public:
    explicit NSScrollView(QWidget* parent = nullptr);
    explicit NSScrollView(CGRect frame);
    ~NSScrollView() override;

    std::string className() const override { return "NSScrollView"; }

    NSClipView* contentView() const { return m_clipView; }
    // A clip view of a subclass (a flipped or centring one) in place of the plain one; the
    // document moves over.
    void setContentView(NSClipView* clipView);
    NSView* documentView() const { return m_clipView->documentView(); }
    void setDocumentView(NSView* view) { m_clipView->setDocumentView(view); }
    CGRect documentVisibleRect() const { return m_clipView->documentVisibleRect(); }
    CGSize contentSize() const { return m_clipView->frame().size; }

    bool hasVerticalScroller() const { return m_hasVertical; }
    void setHasVerticalScroller(bool has);
    bool hasHorizontalScroller() const { return m_hasHorizontal; }
    void setHasHorizontalScroller(bool has);
    // The scrollers in place of the Qt scroll bars; none (the default) keeps the scroll bar. The
    // scroll view owns them; a replaced one is deleted.
    NSScroller* verticalScroller() const { return m_verticalScroller; }
    void setVerticalScroller(NSScroller* scroller);
    NSScroller* horizontalScroller() const { return m_horizontalScroller; }
    void setHorizontalScroller(NSScroller* scroller);
    // Legacy by default. Scrollers that cannot be overlaid stay legacy whatever this says.
    NSScrollerStyle scrollerStyle() const { return m_scrollerStyle; }
    void setScrollerStyle(NSScrollerStyle style);
    // Shows the overlay scrollers for a moment, as after a scroll.
    void flashScrollers();
    CGFloat lineScroll() const { return m_lineScroll; }
    void setLineScroll(CGFloat points) { m_lineScroll = points; }

    // Lays out the clip view and the scrollers for the current sizes.
    void tile();
    // Makes the scrollers show the clip view's position.
    void reflectScrolledClipView(NSClipView* clipView);

    void scrollWheel(const NSEvent& event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUp(NSClipView* clipView);
    void scrollerMoved();
    void customScrollerMoved(NSScroller& scroller);
    void installScroller(NSScroller*& slot, NSScroller* scroller);
    // Whether this scroller shows in the overlay style here.
    bool overlays(const NSScroller* scroller) const;

    NSClipView* m_clipView = nullptr;
    QScrollBar* m_vertical = nullptr;
    QScrollBar* m_horizontal = nullptr;
    NSScroller* m_verticalScroller = nullptr;
    NSScroller* m_horizontalScroller = nullptr;
    NSScrollerStyle m_scrollerStyle = NSScrollerStyle::Legacy;
    CGPoint m_reflectedOrigin = CGPointZero;
    bool m_hasVertical = false;
    bool m_hasHorizontal = false;
    bool m_reflecting = false;
    bool m_tiling = false;
    CGFloat m_lineScroll = 10;
};
