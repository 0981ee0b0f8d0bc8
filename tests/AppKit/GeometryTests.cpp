/*
 * Checks how NSView geometry maps to Qt widgets: a frame counts y upwards from the superview's
 * bottom edge unless that superview is flipped, while Qt counts down from the top. The tests build
 * small view trees, change them through AppKit calls, then compare frames or converted points with
 * the widget's geometry(). Similar trees serve to check hit testing, stacking, drawing, release
 * and visibility. Views are made with new and handed to addSubview(), after which the parent
 * widget owns them; a view taken out again is released by the event loop unless it is kept.
 */
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/AppKit/TestViews.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Absorbs floating-point rounding, as in the margin case below, where 10 + 100.0 * 10 / 70 has no
// exact binary value.
constexpr CGFloat tolerance = 1e-9;

// Compares the components one by one with non-fatal checks, so a failure reports each wrong one.
// The failures point into this helper, so the table tests need their SCOPED_TRACE to tell which
// case was running.
void expectRect(CGRect actual, CGRect expected)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

// The size is that of the content view: with 300 here, a y-up position y lies 300 - y below the
// top in Qt. The origin (100, 100) places the window on the screen and does not enter into the
// results.
std::unique_ptr<NSWindow> makeWindow(CGSize size)
{
    return std::make_unique<NSWindow>(CGRectMake(100, 100, size.width, size.height),
                                      NSWindowStyleMaskTitled | NSWindowStyleMaskResizable);
}

} // namespace

// A view inside a view inside a content view of 400 x 300: where Qt places it and where its
// origin lies in the window, for each combination of flipped parents.
TEST(ViewGeometry, NestedFramesAreYUpUnlessTheSuperviewIsFlipped)
{
    struct Case {
        const char* name;
        bool outerFlipped;
        bool innerFlipped;
        // The content view is y-up, so this is the same in each case: 300 - 20 - 50 = 230.
        QRect outerQt; // the outer view in the content view, Qt pixels
        // Depends on the outer view alone: 50 - 5 - 10 = 35 when it is y-up, and simply 5 when it
        // is flipped. Flipping the inner view changes its own coordinates, not its place.
        QRect innerQt; // the inner view in the outer view
        // With a y-up outer view the inner one spans window y 20 + 5 = 25 to 35. With a flipped
        // one it hangs from the outer top edge at 70, so it spans 55 to 65. The origin is the
        // lower of the two if the inner view is y-up, else the upper.
        CGPoint innerOrigin; // the inner view's (0, 0) in window coordinates
        // The inner view is 10 high, so this is the opposite edge from innerOrigin.
        CGPoint innerTop; // the inner view's point (0, 10) in window coordinates
    };
    const Case cases[] = {
        {"both up", false, false, QRect(10, 230, 100, 50), QRect(5, 35, 20, 10), {15, 25}, {15, 35}},
        {"outer flipped", true, false, QRect(10, 230, 100, 50), QRect(5, 5, 20, 10), {15, 55}, {15, 65}},
        {"inner flipped", false, true, QRect(10, 230, 100, 50), QRect(5, 35, 20, 10), {15, 35}, {15, 25}},
        {"both flipped", true, true, QRect(10, 230, 100, 50), QRect(5, 5, 20, 10), {15, 65}, {15, 55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow({400, 300});
        auto* outer = new ColourView(CGRectMake(10, 20, 100, 50), c.outerFlipped);
        auto* inner = new ColourView(CGRectMake(5, 5, 20, 10), c.innerFlipped);
        window->contentView()->addSubview(outer);
        outer->addSubview(inner);
        EXPECT_EQ(outer->geometry(), c.outerQt);
        EXPECT_EQ(inner->geometry(), c.innerQt);
        // A null view stands for the window's own coordinates, in both directions of conversion.
        const CGPoint origin = inner->convertPointToView(CGPointZero, nullptr);
        EXPECT_NEAR(origin.x, c.innerOrigin.x, tolerance);
        EXPECT_NEAR(origin.y, c.innerOrigin.y, tolerance);
        const CGPoint top = inner->convertPointToView({0, 10}, nullptr);
        EXPECT_NEAR(top.x, c.innerTop.x, tolerance);
        EXPECT_NEAR(top.y, c.innerTop.y, tolerance);
        // Back again, and between the two views directly.
        const CGPoint back = inner->convertPointFromView(c.innerOrigin, nullptr);
        EXPECT_NEAR(back.x, 0, tolerance);
        EXPECT_NEAR(back.y, 0, tolerance);
        // The inner bounds seen from the superview must be the frame, flipped or not, since a
        // rectangle covers the same area whichever corner its origin is at.
        expectRect(outer->convertRectFromView(inner->bounds(), inner), inner->frame());
        // The Qt mapping agrees with ours.
        const QPoint qtOrigin = inner->mapTo(window.get(), inner->qtPointFromBounds(CGPointZero).toPoint());
        EXPECT_EQ(qtOrigin.x(), static_cast<int>(c.innerOrigin.x));
        // Qt measures from the window's top: an origin at window y 25 is at Qt y 300 - 25 = 275.
        EXPECT_EQ(qtOrigin.y(), 300 - static_cast<int>(c.innerOrigin.y));
    }
}

TEST(ViewGeometry, AutoresizingFollowsTheMaskOnEachAxis)
{
    struct Case {
        const char* name;
        NSAutoresizingMaskOptions mask;
        // Changes what the y margins mean: minimum y is the bottom margin in a y-up superview and
        // the top one in a flipped one.
        bool superFlipped;
        // The growth is 100 across and 50 up, and goes to the parts the mask names. With nothing
        // named on an axis the origin and size stay, so the maximum margin takes the growth, as if
        // it had been named.
        CGRect expected;
        // For a y-up superview, y is 150 - frame y - height, so the unsizable view lands at 150 -
        // 10 - 30 = 110. Fractions are lost in Qt's whole pixels: 24.2857 becomes 24.
        QRect expectedQt;
    };
    // A 30 x 30 view at (10, 10) of a 100 x 100 superview that grows to 200 x 150.
    const Case cases[] = {
        {"not sizable", NSViewNotSizable, false, CGRectMake(10, 10, 30, 30), QRect(10, 110, 30, 30)},
        {"flexible width", NSViewWidthSizable, false, CGRectMake(10, 10, 130, 30), QRect(10, 110, 130, 30)},
        {"flexible left margin", NSViewMinXMargin, false, CGRectMake(110, 10, 30, 30), QRect(110, 110, 30, 30)},
        {"flexible right margin", NSViewMaxXMargin, false, CGRectMake(10, 10, 30, 30), QRect(10, 110, 30, 30)},
        {"flexible bottom margin", NSViewMinYMargin, false, CGRectMake(10, 60, 30, 30), QRect(10, 60, 30, 30)},
        {"flexible height", NSViewHeightSizable, false, CGRectMake(10, 10, 30, 80), QRect(10, 60, 30, 80)},
        {"flexible width and height", NSViewWidthSizable | NSViewHeightSizable, false, CGRectMake(10, 10, 130, 80),
         QRect(10, 60, 130, 80)},
        // Both margins share the change in proportion to their sizes (10 and 60 of 70).
        {"both margins", NSViewMinXMargin | NSViewMaxXMargin, false, CGRectMake(10 + 100.0 * 10 / 70, 10, 30, 30),
         QRect(24, 110, 30, 30)},
        // In a flipped superview the minimum-y margin is the top one.
        {"flipped, top margin", NSViewMinYMargin, true, CGRectMake(10, 60, 30, 30), QRect(10, 60, 30, 30)},
        {"flipped, not sizable", NSViewNotSizable, true, CGRectMake(10, 10, 30, 30), QRect(10, 10, 30, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColourView superview(CGRectMake(0, 0, 100, 100), c.superFlipped);
        auto* view = new ColourView(CGRectMake(10, 10, 30, 30));
        view->setAutoresizingMask(c.mask);
        superview.addSubview(view);
        // Resizing is what applies the mask, so the mask and the superview must both be set before
        // this call.
        superview.setFrameSize({200, 150});
        expectRect(view->frame(), c.expected);
        EXPECT_EQ(view->geometry(), c.expectedQt);
    }
}

TEST(ViewGeometry, SubviewsDoNotResizeWhenTheSuperviewSaysSo)
{
    NSView superview(CGRectMake(0, 0, 100, 100));
    // Overrules the subview's own mask, which would otherwise widen the view from 30 to 130.
    superview.setAutoresizesSubviews(false);
    auto* view = new NSView(CGRectMake(10, 10, 30, 30));
    view->setAutoresizingMask(NSViewWidthSizable);
    superview.addSubview(view);
    superview.setFrameSize({200, 100});
    expectRect(view->frame(), CGRectMake(10, 10, 30, 30));
}

TEST(ViewGeometry, TheWindowResizesItsContentViewAndTheContentItsSubviews)
{
    auto window = makeWindow({400, 300});
    // Starts out exactly as large as the content view, so its margins are zero and it must still
    // fill it after the resize.
    auto* filled = new NSView(window->contentView()->bounds());
    filled->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    // Has no mask set. Its Qt y goes from 300 - 10 - 20 = 270 to 350 - 10 - 20 = 320 while its
    // frame stays the same.
    auto* corner = new NSView(CGRectMake(10, 10, 20, 20));
    window->contentView()->addSubview(filled);
    window->contentView()->addSubview(corner);
    window->setContentSize({500, 350});
    expectRect(window->contentView()->frame(), CGRectMake(0, 0, 500, 350));
    expectRect(filled->frame(), CGRectMake(0, 0, 500, 350));
    // Pinned to the lower-left corner: Qt moves it down by the growth.
    EXPECT_EQ(corner->geometry(), QRect(10, 320, 20, 20));
}

TEST(ViewGeometry, BoundsOriginScrollsTheSubviews)
{
    NSView superview(CGRectMake(0, 0, 100, 100));
    auto* view = new NSView(CGRectMake(0, 50, 20, 20));
    superview.addSubview(view);
    // Moves the visible part of the superview up by 40, so the subview appears 40 lower: Qt y 100
    // - (50 - 40) - 20 = 70, where it was 30 before.
    superview.setBoundsOrigin({0, 40});
    // Bounds y 40 is the bottom edge: the view's frame y 50 is 10 points above it.
    EXPECT_EQ(view->geometry(), QRect(0, 70, 20, 20));
    // The result is in the superview's bounds coordinates, which scroll along with the subview, so
    // the answer is still the frame's y of 50 and not 10.
    const CGPoint inSuper = view->convertPointToView(CGPointZero, &superview);
    EXPECT_NEAR(inSuper.y, 50, tolerance);
}

TEST(ViewGeometry, HitTestFindsTheTopmostDeepestVisibleView)
{
    NSView root(CGRectMake(0, 0, 100, 100));
    auto* below = new NSView(CGRectMake(0, 0, 60, 60));
    auto* above = new NSView(CGRectMake(40, 40, 60, 60));
    auto* child = new NSView(CGRectMake(0, 0, 10, 10));
    root.addSubview(below);
    root.addSubview(above);
    above->addSubview(child);
    // Both views cover this point and the one added last wins. The child spans 40 to 50 in the
    // root's coordinates and does not include its far edge, so it is not hit here.
    EXPECT_EQ(root.hitTest({50, 50}), above);
    EXPECT_EQ(root.hitTest({45, 45}), child);
    EXPECT_EQ(root.hitTest({10, 10}), below);
    // Right of the lower view and under the upper one, so the root itself is the answer; outside
    // the root there is none.
    EXPECT_EQ(root.hitTest({90, 10}), &root);
    EXPECT_EQ(root.hitTest({150, 10}), nullptr);
    // Hiding takes the view and its child out of the search, and the point falls through to the
    // view behind.
    above->setHidden(true);
    EXPECT_EQ(root.hitTest({50, 50}), below);
}

TEST(ViewGeometry, SubviewOrderFollowsThePlaceAsked)
{
    NSView root(CGRectMake(0, 0, 100, 100));
    auto* a = new NSView(CGRectZero);
    auto* b = new NSView(CGRectZero);
    auto* c = new NSView(CGRectZero);
    auto* d = new NSView(CGRectZero);
    root.addSubview(a);
    root.addSubview(b);
    // The order is from back to front. This gives c, a, b, and placing d above c then gives c, d,
    // a, b: directly over c, not on top of everything.
    root.addSubview(c, NSWindowOrderingMode::Below, a);
    root.addSubview(d, NSWindowOrderingMode::Above, c);
    EXPECT_EQ(root.subviews(), (std::vector<NSView*>{c, d, a, b}));
    // Qt stacks the widgets in the same order (the last is on top).
    std::vector<QObject*> qtOrder;
    for (QObject* child : root.children())
        qtOrder.push_back(child);
    EXPECT_EQ(qtOrder, (std::vector<QObject*>{c, d, a, b}));
    // Adding a subview again puts it on top.
    root.addSubview(c);
    // The view moves from its old place and is not listed twice.
    EXPECT_EQ(root.subviews(), (std::vector<NSView*>{d, a, b, c}));
}

TEST(ViewGeometry, DrawingIsYUpUnlessTheViewIsFlipped)
{
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "y up");
        ColourView view(CGRectMake(0, 0, 40, 30), flipped);
        const QImage picture = view.grab().toImage();
        // Fatal, because the pixel positions below only make sense in an image of exactly this
        // size.
        ASSERT_EQ(picture.size(), QSize(40, 30));
        // The black square sits at the bounds' origin: the bottom-left corner, or the top-left.
        const QColor cornerBottom = picture.pixelColor(2, 27);
        // Image rows count from the top, so row 27 of 30 is near the bottom edge.
        const QColor cornerTop = picture.pixelColor(2, 2);
        // Comparing two truth values also checks that the square is absent from the other corner.
        EXPECT_EQ(cornerBottom == Qt::black, !flipped);
        EXPECT_EQ(cornerTop == Qt::black, flipped);
        EXPECT_EQ(picture.pixelColor(30, 15), QColor(Qt::blue));
    }
}

TEST(ViewGeometry, RemovedViewsAreReleasedUnlessKept)
{
    NSView root(CGRectMake(0, 0, 100, 100));
    // A QPointer becomes null when its object is destroyed, so the test can ask about a view that
    // may be gone.
    QPointer<NSView> released = new NSView(CGRectZero);
    QPointer<NSView> kept = new NSView(CGRectZero);
    QPointer<NSView> readded = new NSView(CGRectZero);
    kept->setKeptWhenRemoved(true);
    for (NSView* view : {released.data(), kept.data(), readded.data()})
        root.addSubview(view);
    released->removeFromSuperview();
    kept->removeFromSuperview();
    readded->removeFromSuperview();
    // Must come before the event loop runs: being back in a superview is what saves this view from
    // the pending release.
    root.addSubview(readded);
    EXPECT_EQ(root.subviews(), (std::vector<NSView*>{readded.data()}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(released.isNull());
    ASSERT_FALSE(kept.isNull());
    EXPECT_FALSE(readded.isNull());
    EXPECT_EQ(kept->superview(), nullptr);
    // A kept view without a superview has no owner, so the test deletes it; the root deletes the
    // one that was added again.
    delete kept.data();
}

TEST(ViewGeometry, AViewInNoWindowNeverShowsAsAWindowOfItsOwn)
{
    NSView view(CGRectMake(0, 0, 10, 10));
    view.setHidden(true);
    // Showing a widget without a parent would make Qt open it as a top-level window. The view must
    // only note that it is not hidden, so isHidden() and isVisible() are both false.
    view.setHidden(false);
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(view.isHidden());
    NSWindow window(CGRectMake(0, 0, 100, 100), NSWindowStyleMaskTitled);
    // Qt counts a child as visible only if its ancestors are, so the window has to be on screen
    // first.
    window.makeKeyAndOrderFront();
    auto* shown = new NSView(CGRectMake(0, 0, 10, 10));
    // Qt does not show a child by itself when its parent is already visible, so adding the view
    // has to do it.
    window.contentView()->addSubview(shown);
    EXPECT_TRUE(shown->isVisible());
    shown->setHidden(true);
    EXPECT_FALSE(shown->isVisible());
}
