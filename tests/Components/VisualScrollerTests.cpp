#include "OrbelAppKit/Core/Sources/Components/PlainViews/FlippedView.h"
#include "OrbelAppKit/Core/Sources/Components/PlainViews/VisualScroller.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/Components/ScrollerWindow.h"
#include "tests/Support/EventLoop.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <functional>

namespace {

// A subclass that draws its own way and says nothing about the overlay style.
class CustomScroller : public NSScroller {
public:
    using NSScroller::NSScroller;
};

// A flipped scroll view of 200 x 100 points over a document of 180 x 1000, with a vertical
// scroller of the given kind.
std::unique_ptr<NSScrollView> tallList(NSScroller* scroller, NSScrollerStyle style)
{
    auto scroll = std::make_unique<NSScrollView>(CGRectMake(0, 0, 200, 100));
    scroll->setContentView(new FlippedClipView(CGRectMake(0, 0, 1, 1)));
    scroll->setHasVerticalScroller(true);
    scroll->setVerticalScroller(scroller);
    scroll->setScrollerStyle(style);
    scroll->setDocumentView(new FlippedView(CGRectMake(0, 0, 180, 1000)));
    return scroll;
}

void sendMouse(NSScroller& scroller, NSEventType type, CGPoint pointInScroller)
{
    const CGPoint location = scroller.convertPointToView(pointInScroller, nullptr);
    const auto event = NSEvent::mouseEventWithType(type, location, NSEventModifierFlags{}, 0, 0, 1);
    if (type == NSEventType::LeftMouseDown)
        scroller.mouseDown(*event);
    else if (type == NSEventType::LeftMouseDragged)
        scroller.mouseDragged(*event);
    else
        scroller.mouseUp(*event);
}

CGPoint centre(CGRect rect)
{
    return {CGRectGetMidX(rect), CGRectGetMidY(rect)};
}

} // namespace

TEST(VisualScroller, OnlyScrollersThatSaySoMayOverlay)
{
    EXPECT_TRUE(VisualScroller::isCompatibleWithOverlayScrollers());
    EXPECT_TRUE(VisualScroller(CGRectMake(0, 0, 14, 100)).scrollerClassIsCompatibleWithOverlayScrollers());
    EXPECT_TRUE(NSScroller(CGRectMake(0, 0, 14, 100)).scrollerClassIsCompatibleWithOverlayScrollers());
    EXPECT_FALSE(CustomScroller(CGRectMake(0, 0, 14, 100)).scrollerClassIsCompatibleWithOverlayScrollers());
}

TEST(VisualScroller, FloatsOverTheContentInTheOverlayStyle)
{
    const struct {
        const char* name;
        std::function<NSScroller*()> make;
        NSScrollerStyle style;
        bool overlays;
    } cases[] = {
        {"visual, overlay", [] { return new VisualScroller(CGRectMake(0, 0, 14, 100)); }, NSScrollerStyle::Overlay,
         true},
        {"visual, legacy", [] { return new VisualScroller(CGRectMake(0, 0, 14, 100)); }, NSScrollerStyle::Legacy,
         false},
        {"custom, overlay", [] { return new CustomScroller(CGRectMake(0, 0, 14, 100)); }, NSScrollerStyle::Overlay,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSScroller* scroller = c.make();
        const auto scroll = tallList(scroller, c.style);
        EXPECT_EQ(scroller->scrollerStyle(), c.overlays ? NSScrollerStyle::Overlay : NSScrollerStyle::Legacy);
        EXPECT_FALSE(scroller->isHidden());
        // Over the content, the clip view keeps the whole width; beside it, the scroller takes its room.
        EXPECT_EQ(scroll->contentSize().width, c.overlays ? 200 : 185);
        EXPECT_EQ(CGRectGetMaxX(scroller->frame()), 200);
        EXPECT_EQ(scroller->frame().size.height, 100);
        // An overlay scroller is away until something scrolls; a legacy one always shows.
        EXPECT_EQ(scroller->knobAlpha(), c.overlays ? 0 : 1);
        // The Qt scroll bar gave way to it.
        for (QWidget* child : scroll->findChildren<QWidget*>()) {
            if (child->inherits("QScrollBar")) {
                EXPECT_TRUE(child->isHidden());
            }
        }
    }
}

TEST(VisualScroller, ShowsWhileTheContentScrollsThenFades)
{
    auto* scroller = new VisualScroller(CGRectMake(0, 0, 14, 100));
    const auto scroll = tallList(scroller, NSScrollerStyle::Overlay);
    EXPECT_TRUE(scroller->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the content";

    scroll->scrollWheel(NSEvent::scrollEvent({10, 10}, {}, 0, 0, -40, true));
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 40);
    EXPECT_EQ(scroller->knobAlpha(), 1);
    EXPECT_FALSE(scroller->testAttribute(Qt::WA_TransparentForMouseEvents));

    // It stays through the rest (a busy machine can only make the rest look longer, so the check
    // is one-sided; Qt's coarse timers may fire up to a twentieth early), then fades away.
    const auto scrolled = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        OrbelTest::runEventLoopUntil([&] { return scroller->knobAlpha() < 1; },
                                     4 * (NSScroller::overlayRestMilliseconds + NSScroller::overlayFadeMilliseconds)));
    const auto shown =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - scrolled);
    EXPECT_GE(shown.count(), NSScroller::overlayRestMilliseconds * 9 / 10);
    ASSERT_TRUE(
        OrbelTest::runEventLoopUntil([&] { return scroller->knobAlpha() == 0; },
                                     4 * (NSScroller::overlayRestMilliseconds + NSScroller::overlayFadeMilliseconds)));
    EXPECT_TRUE(scroller->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A tile that does not move the content does not bring it back.
    scroll->tile();
    EXPECT_EQ(scroller->knobAlpha(), 0);
}

TEST(VisualScroller, PointerOnTheScrollerKeepsItShown)
{
    auto* scroller = new VisualScroller(CGRectMake(0, 0, 14, 100));
    const auto scroll = tallList(scroller, NSScrollerStyle::Overlay);
    scroll->flashScrollers();
    const auto enter = NSEvent::mouseEventWithType(NSEventType::MouseMoved, {195, 50}, NSEventModifierFlags{}, 0, 0, 0);
    scroller->mouseEntered(*enter);
    OrbelTest::runEventLoopFor(2 * (NSScroller::overlayRestMilliseconds + NSScroller::overlayFadeMilliseconds));
    EXPECT_EQ(scroller->knobAlpha(), 1);
    scroller->mouseExited(*enter);
    EXPECT_TRUE(
        OrbelTest::runEventLoopUntil([&] { return scroller->knobAlpha() == 0; },
                                     4 * (NSScroller::overlayRestMilliseconds + NSScroller::overlayFadeMilliseconds)));
}

TEST(VisualScroller, KnobFollowsTheVisiblePart)
{
    // A legacy vertical scroller of 15 x 200: the slot runs from y 3 to 197 (194 points).
    NSScroller scroller(CGRectMake(0, 0, 15, 200));
    const struct {
        CGFloat proportion;
        double value;
        CGRect knob;
    } cases[] = {
        {0.5, 0, CGRectMake(0, 100, 15, 97)}, // at the top (y up: the high end)
        {0.5, 1, CGRectMake(0, 3, 15, 97)}, // at the bottom
        {0.5, 0.5, CGRectMake(0, 51.5, 15, 97)},
        {0.01, 0, CGRectMake(0, 177, 15, 20)}, // never shorter than 20 points
        {1, 0.5, CGRectZero}, // nothing to scroll: no knob
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.proportion << " at " << c.value);
        scroller.setKnobProportion(c.proportion);
        scroller.setDoubleValue(c.value);
        EXPECT_EQ(scroller.rectForPart(NSScrollerPart::Knob), c.knob);
    }
    scroller.setDoubleValue(7);
    EXPECT_EQ(scroller.doubleValue(), 1);
    scroller.setKnobProportion(-1);
    EXPECT_EQ(scroller.knobProportion(), 0);

    // In a scroll view: a tenth of the document shows, half way down.
    auto* visual = new VisualScroller(CGRectMake(0, 0, 14, 100));
    const auto scroll = tallList(visual, NSScrollerStyle::Overlay);
    scroll->contentView()->scrollToPoint({0, 450});
    EXPECT_DOUBLE_EQ(visual->knobProportion(), 0.1);
    EXPECT_DOUBLE_EQ(visual->doubleValue(), 0.5);
}

TEST(VisualScroller, DraggingTheKnobAndClickingTheSlotScroll)
{
    auto* scroller = new VisualScroller(CGRectMake(0, 0, 14, 100));
    const auto scroll = tallList(scroller, NSScrollerStyle::Overlay);
    scroll->flashScrollers();
    // Slot: 96 points (inset 2), knob 20 points (a tenth of 96 is less), 76 points of travel.
    const CGRect knob = scroller->rectForPart(NSScrollerPart::Knob);
    ASSERT_EQ(knob.size.height, 20);
    EXPECT_EQ(scroller->testPart(centre(knob)), NSScrollerPart::Knob);

    CGPoint grab = centre(knob);
    sendMouse(*scroller, NSEventType::LeftMouseDown, grab);
    EXPECT_EQ(scroller->hitPart(), NSScrollerPart::Knob);
    grab.y -= 38; // half the travel, downwards
    sendMouse(*scroller, NSEventType::LeftMouseDragged, grab);
    sendMouse(*scroller, NSEventType::LeftMouseUp, grab);
    EXPECT_DOUBLE_EQ(scroller->doubleValue(), 0.5);
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 450);

    // Below the knob: one page (the visible height) further down; above it: one page back.
    const CGRect below = scroller->rectForPart(NSScrollerPart::IncrementPage);
    sendMouse(*scroller, NSEventType::LeftMouseDown, centre(below));
    sendMouse(*scroller, NSEventType::LeftMouseUp, centre(below));
    EXPECT_EQ(scroller->hitPart(), NSScrollerPart::IncrementPage);
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 550);
    const CGRect above = scroller->rectForPart(NSScrollerPart::DecrementPage);
    sendMouse(*scroller, NSEventType::LeftMouseDown, centre(above));
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 450);

    // Dragging past the end stops at the end.
    const CGRect moved = scroller->rectForPart(NSScrollerPart::Knob);
    sendMouse(*scroller, NSEventType::LeftMouseDown, centre(moved));
    sendMouse(*scroller, NSEventType::LeftMouseDragged, {7, -500});
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 900);
}

TEST(VisualScroller, AReplacedScrollerLeavesAndTheScrollBarComesBack)
{
    auto* first = new VisualScroller(CGRectMake(0, 0, 14, 100));
    const auto scroll = tallList(first, NSScrollerStyle::Legacy);
    EXPECT_EQ(first->superview(), scroll.get());
    scroll->setVerticalScroller(nullptr);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(scroll->verticalScroller(), nullptr);
    bool barShows = false;
    for (QWidget* child : scroll->findChildren<QWidget*>())
        if (child->inherits("QScrollBar") && !child->isHidden())
            barShows = true;
    EXPECT_TRUE(barShows);
    QCoreApplication::processEvents(); // the removed scroller is released
}

TEST(ScrollerWindow, PaintsOffscreen)
{
    ScrollerWindow scrollers = ScrollerWindow::make();
    const auto png = OrbelTest::sandboxDirectory() / "orbel-scroller-window.png";
    ASSERT_TRUE(OrbelTest::saveWindowScreenshot(*scrollers.window, png));
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 640);
    std::filesystem::remove(png);
}
