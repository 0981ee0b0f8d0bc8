/*
 * Checks how far a clip view can be scrolled and how a scroll view keeps wheel, scroller and
 * document position in step. The shared state is the origin of the clip view's bounds: wheel
 * events and scroller values change it, and documentVisibleRect reads it back in document
 * coordinates. Flipped and unflipped documents are both tried, because y grows downward in one and
 * upward in the other.
 */
#include "ControlTestSupport.h"

#include "Platform/AppKit/NSScrollView.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

class FlippedClipView : public NSClipView {
public:
    using NSClipView::NSClipView;
    bool isFlipped() const override { return true; }
};

class FlippedView : public NSView {
public:
    using NSView::NSView;
    bool isFlipped() const override { return true; }
};

} // namespace

TEST(ClipView, KeepsTheVisiblePartInsideTheDocument)
{
    NSClipView clip(CGRectMake(0, 0, 100, 50));
    clip.setDocumentView(new NSView(CGRectMake(0, 0, 300, 200)));
    // The origin may run from 0 to document size minus clip size, here 300 - 100 = 200 and 200 -
    // 50 = 150, so {250, 190} is pulled back to {200, 150}.
    const struct {
        CGPoint proposed;
        CGPoint expected;
    } cases[] = {{{50, 60}, {50, 60}}, {{-10, -10}, {0, 0}}, {{250, 190}, {200, 150}}};
    for (const auto& c : cases) {
        clip.scrollToPoint(c.proposed);
        EXPECT_EQ(clip.bounds().origin, c.expected);
    }
    EXPECT_EQ(clip.documentVisibleRect(), CGRectMake(200, 150, 100, 50));
    // A document shorter than the clip view shows at its top.
    clip.documentView()->setFrame(CGRectMake(0, 0, 80, 30));
    // The document's top is at y 30 and the clip is 50 high, so the origin is 30 - 50 = -20.
    EXPECT_EQ(clip.bounds().origin, CGPointMake(0, -20));
}

TEST(ScrollView, TheWheelAndTheScrollersMoveTheDocumentAndFollowEachOther)
{
    NSScrollView scroll(CGRectMake(0, 0, 200, 100));
    scroll.setHasVerticalScroller(true);
    scroll.setHasHorizontalScroller(false);
    scroll.setContentView(new FlippedClipView(CGRectMake(0, 0, 1, 1)));
    scroll.setDocumentView(new FlippedView(CGRectMake(0, 0, 180, 1000)));
    ASSERT_EQ(scroll.contentView()->bounds().origin, CGPointMake(0, 0)) << "a flipped document starts at its top";
    // value(0) gives null when no scroller was made, which the assertion below catches before the
    // loop.
    QScrollBar* vertical = scroll.findChildren<QScrollBar*>().value(0);
    ASSERT_TRUE(vertical);
    const auto scrollbars = scroll.findChildren<QScrollBar*>();
    for (QScrollBar* bar : scrollbars)
        if (bar->orientation() == Qt::Vertical)
            vertical = bar;
    EXPECT_FALSE(vertical->isHidden());
    EXPECT_LT(scroll.contentSize().width, 200) << "the scroller takes its room";

    scroll.scrollWheel(NSEvent::scrollEvent({10, 10}, {}, 0, 0, -40, true));
    EXPECT_EQ(scroll.documentVisibleRect().origin.y, 40) << "scrolling down shows what is below";
    EXPECT_EQ(vertical->value(), 40);
    vertical->setValue(900);
    EXPECT_EQ(scroll.contentView()->bounds().origin.y, 900);
    scroll.scrollWheel(NSEvent::scrollEvent({10, 10}, {}, 0, 0, 1000, true));
    EXPECT_EQ(scroll.contentView()->bounds().origin.y, 0);
}

TEST(ScrollView, AnUnflippedDocumentStartsAtItsTopAndScrollsDown)
{
    NSScrollView scroll(CGRectMake(0, 0, 200, 100));
    scroll.setHasVerticalScroller(true);
    auto* document = new NSView(CGRectMake(0, 0, 150, 400));
    scroll.setDocumentView(document);
    scroll.contentView()->scrollToPoint({0, 300});
    EXPECT_EQ(scroll.documentVisibleRect(), CGRectMake(0, 300, 150, 100));
    // y grows upward here, so moving 50 down lowers the origin from 300 to 250.
    scroll.scrollWheel(NSEvent::scrollEvent({10, 10}, {}, 0, 0, -50, true));
    EXPECT_EQ(scroll.documentVisibleRect().origin.y, 250);
}
