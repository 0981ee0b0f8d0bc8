/*
 * Checks the helper functions laid over the AppKit-style classes: tab views, system fonts, label
 * fields, view appearances and menu placement. Several tests walk a table of cases in order
 * against one object, so a row may depend on the state the rows before it left. Results are read
 * through the AppKit-style interface and, for tabs and menus, also through the Qt widgets beneath
 * it. Where a view's deletion or a menu's appearance may come later, the test runs the event loop
 * with a limit instead of checking at once.
 */
#include "OrbelAppKit/Core/Sources/Components/PlainViews/FlippedView.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSAppearance+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSFont+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSMenu+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTabView+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTextField+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSView+Extension.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/Support/EventLoop.h"

#include <QApplication>
#include <QMenu>
#include <QTabBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The label is also passed to the constructor, so one string serves for both. The tests pass views
// made with new and do not delete them afterwards.
std::shared_ptr<NSTabViewItem> itemWithView(const std::string& label, NSView* view)
{
    auto item = std::make_shared<NSTabViewItem>(label);
    item->setLabel(label);
    item->setView(view);
    return item;
}

} // namespace

TEST(TabViewExtension, IndexOfSelectedItemFollowsTheSelection)
{
    NSTabView tabView(CGRectMake(0, 0, 300, 200));
    // With no items there is no selection, and that reads as nullopt rather than as a special
    // index.
    EXPECT_EQ(indexOfSelectedItem(tabView), std::nullopt);
    tabView.addTabViewItem(itemWithView("General", new NSView(CGRectZero)));
    tabView.addTabViewItem(itemWithView("Export", new NSView(CGRectZero)));
    tabView.addTabViewItem(itemWithView("Sound", new NSView(CGRectZero)));

    // Each step acts on what the earlier steps left, so the rows cannot be reordered on their own.
    struct Step {
        std::function<void()> change;
        std::optional<NSInteger> index;
    };
    // The removals in numbers: with index 1 of three selected, removing it moves Sound from 2 down
    // to 1, so the index stays 1 though the item is another one. Removing that leaves General
    // alone at 0, and removing General leaves no selection.
    const std::vector<Step> steps = {
        {[] {}, 0}, // the first item added is selected
        {[&] { tabView.selectTabViewItemAtIndex(2); }, 2},
        {[&] { tabView.selectTabViewItemAtIndex(7); }, 2}, // out of range: no change
        {[&] { tabView.qTabBar()->setCurrentIndex(1); }, 1}, // the user's click on a tab
        {[&] { tabView.removeTabViewItem(tabView.tabViewItemAtIndex(1)); }, 1}, // its successor
        {[&] { tabView.removeTabViewItem(tabView.tabViewItemAtIndex(1)); }, 0},
        {[&] { tabView.removeTabViewItem(tabView.tabViewItemAtIndex(0)); }, std::nullopt},
    };
    // The changes are lambdas and cannot be printed, so the step number is what identifies a
    // failure.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].change();
        EXPECT_EQ(indexOfSelectedItem(tabView), steps[i].index) << "step " << i;
    }
}

TEST(TabViewExtension, OnlyTheSelectedItemsViewShowsInTheContentRectangle)
{
    NSTabView tabView(CGRectMake(0, 0, 300, 200));
    auto* general = new NSView(CGRectZero);
    auto* sound = new NSView(CGRectZero);
    tabView.addTabViewItem(itemWithView("General", general));
    tabView.addTabViewItem(itemWithView("Sound", sound));
    const CGRect content = tabView.contentRect();
    // Below the tabs, which take the top of the view.
    EXPECT_EQ(content.origin.y, 0);
    // The tab view is 200 high. A content height strictly between 100 and 200 shows that the tabs
    // take some of it, whatever height the Qt style gives them.
    EXPECT_GT(content.size.height, 100);
    EXPECT_LT(content.size.height, 200);
    // Both views were made with an empty rectangle, so a frame equal to the content rectangle must
    // have come from the tab view.
    EXPECT_EQ(general->frame(), content);
    EXPECT_FALSE(general->isHidden());
    EXPECT_TRUE(sound->isHidden());
    tabView.selectTabViewItemAtIndex(1);
    EXPECT_TRUE(general->isHidden());
    EXPECT_FALSE(sound->isHidden());
    EXPECT_EQ(tabView.qTabBar()->tabText(1), "Sound");
}

TEST(TabViewExtension, ReplacingAnItemsViewKeepsItsPlace)
{
    NSTabView tabView(CGRectMake(0, 0, 300, 200));
    auto* first = new NSView(CGRectZero);
    auto* second = new NSView(CGRectZero);
    tabView.addTabViewItem(itemWithView("General", first));
    tabView.addTabViewItem(itemWithView("Sound", second));
    // A place of the caller's own for the second item's view.
    second->setFrame(CGRectMake(10, 20, 120, 90));
    // Frame and mask are set after the item was added, so they override what adding gave the view.
    // The replacement must take over these values and not the content rectangle.
    second->setAutoresizingMask(NSViewMinXMargin | NSViewMaxYMargin);
    // A QPointer turns null when its object is destroyed, so the old view's end can be seen
    // without touching freed memory.
    QPointer<NSView> replaced(second);

    struct Case {
        NSInteger index;
        CGRect frame;
        NSAutoresizingMaskOptions mask;
        bool hidden;
    };
    // Index 1 is not selected, so its new view must take the custom place and also be hidden.
    // Index 0 is selected, so its view must show, fill the content rectangle and stretch with it.
    const std::vector<Case> cases = {
        {1, CGRectMake(10, 20, 120, 90), NSViewMinXMargin | NSViewMaxYMargin, true},
        {0, tabView.contentRect(), NSViewWidthSizable | NSViewHeightSizable, false},
    };
    for (const Case& c : cases) {
        // This starting frame differs from both expected ones, so a view that merely kept its own
        // would fail.
        auto* view = new NSView(CGRectMake(1, 2, 3, 4));
        replaceViewOfItemAtIndex(tabView, c.index, view);
        EXPECT_EQ(tabView.tabViewItemAtIndex(c.index)->view(), view) << c.index;
        EXPECT_EQ(view->frame(), c.frame) << c.index;
        EXPECT_EQ(view->autoresizingMask(), c.mask) << c.index;
        EXPECT_EQ(view->superview(), &tabView) << c.index;
        EXPECT_EQ(view->isHidden(), c.hidden) << c.index;
    }
    // The views they replaced are released; an index without item changes nothing.
    EXPECT_TRUE(OrbelTest::runEventLoopUntil([&] { return replaced.isNull(); }, 5000));
    // There are two items, so index 5 has none. The stray view is not taken over, and the test
    // must delete it itself.
    auto* stray = new NSView(CGRectMake(1, 2, 3, 4));
    replaceViewOfItemAtIndex(tabView, 5, stray);
    EXPECT_EQ(stray->frame(), CGRectMake(1, 2, 3, 4));
    delete stray;

    // An item whose view is none: the new view keeps its own frame.
    tabView.addTabViewItem(std::make_shared<NSTabViewItem>("Empty"));
    // The added item has index 2 and no old view to pass on a frame or mask.
    auto* own = new NSView(CGRectMake(5, 6, 7, 8));
    replaceViewOfItemAtIndex(tabView, 2, own);
    EXPECT_EQ(own->frame(), CGRectMake(5, 6, 7, 8));
    EXPECT_EQ(tabView.tabViewItemAtIndex(2)->view(), own);
}

TEST(FontExtension, ControlSizeFontsAreTheSystemFontAtThePlatformsSizes)
{
    struct Case {
        NSFontRef font;
        NSControlSize size;
        CGFloat points;
    };
    const std::vector<Case> cases = {
        {NSFontSystemFontForRegularControlSize(), NSControlSize::Regular, 13},
        {NSFontSystemFontForSmallControlSize(), NSControlSize::Small, 11},
        {NSFontSystemFontForMiniControlSize(), NSControlSize::Mini, 9},
    };
    // Each size is checked twice, against the literal points and against the lookup by control
    // size, so the named fonts and the lookup cannot drift apart.
    for (const Case& c : cases) {
        ASSERT_TRUE(c.font);
        EXPECT_EQ(c.font->name(), NSSystemFontName);
        EXPECT_EQ(c.font->size(), c.points);
        EXPECT_EQ(c.font->size(), NSFontSystemFontSizeForControlSize(c.size));
    }
}

TEST(TextFieldExtension, ALabelMadeWithAFrameIsNeitherEditableNorSelectable)
{
    // Two ways to a label must give the same result: the factory, whose new field the caller owns
    // and so holds in a unique_ptr, and makeLabel, which turns an existing editable field into
    // one.
    std::unique_ptr<NSTextField> label(NSTextFieldMakeLabel(CGRectMake(4, 5, 72, 18)));
    NSTextField field(CGRectMake(4, 5, 72, 18));
    struct Case {
        NSTextField* field;
        bool label;
    };
    makeLabel(field);
    for (const Case& c : {Case{label.get(), true}, Case{&field, true}}) {
        EXPECT_EQ(c.field->frame(), CGRectMake(4, 5, 72, 18));
        EXPECT_FALSE(c.field->isBezeled());
        EXPECT_FALSE(c.field->drawsBackground());
        EXPECT_FALSE(c.field->isEditable());
        EXPECT_FALSE(c.field->isSelectable());
        EXPECT_EQ(c.field->isEditable(), !c.label);
    }
    // A plain field is all of those.
    NSTextField plain(CGRectMake(0, 0, 10, 10));
    EXPECT_TRUE(plain.isBezeled() && plain.drawsBackground() && plain.isEditable() && plain.isSelectable());
}

TEST(ViewExtension, ViewAppearancesByName)
{
    NSView view(CGRectMake(0, 0, 10, 10));
    struct Case {
        void (*set)(NSView&);
        std::shared_ptr<NSAppearance> expected;
        bool dark;
    };
    // The dark appearance comes first and last with two light ones between, so the view must be
    // able to change back and not just accept its first setting.
    const std::vector<Case> cases = {
        {setVibrantDarkAppearance, NSAppearanceVibrantDark(), true},
        {setAquaAppearance, NSAppearanceAqua(), false},
        {setVibrantLightAppearance, NSAppearanceVibrantLight(), false},
        {setVibrantDarkAppearance, NSAppearanceVibrantDark(), true},
    };
    for (const Case& c : cases) {
        c.set(view);
        ASSERT_TRUE(view.appearance());
        // Names are compared, so the view need not hold the very object the expected value points
        // to.
        EXPECT_EQ(view.appearance()->name(), c.expected->name());
        EXPECT_EQ(view.effectiveAppearanceIsDark(), c.dark);
    }
}

TEST(ShareMenuPlacement, EachEdgeOfTheViewsCoordinatesWhateverTheirDirection)
{
    // A menu of 100 x 60 beside the rectangle (10, 20, 50, 30): its top-left corner.
    const CGRect rect = CGRectMake(10, 20, 50, 30);
    const CGSize menu = CGSizeMake(100, 60);
    struct Case {
        NSRectEdge edge;
        bool flipped;
        CGPoint corner;
    };
    // Unflipped, y grows upwards and the corner is the menu's top: at maximum y it is 20 + 30 + 60
    // = 110, which puts the menu's bottom on the rectangle's top at 50. At the sides x is 10 - 100
    // = -90 or 10 + 50 = 60, with the tops level. Flipped, y grows downwards: maximum y starts the
    // menu at 20 + 30 = 50, and minimum y at 20 - 60 = -40, so that it ends at 20.
    const std::vector<Case> cases = {
        // Unflipped: maximum y is the visual top, the menu stands above the rectangle.
        {NSMaxYEdge, false, CGPointMake(10, 110)},
        {NSMinYEdge, false, CGPointMake(10, 20)},
        {NSMinXEdge, false, CGPointMake(-90, 50)},
        {NSMaxXEdge, false, CGPointMake(60, 50)},
        // Flipped: maximum y is the visual bottom, and the sharing picker does not look at that.
        {NSMaxYEdge, true, CGPointMake(10, 50)},
        {NSMinYEdge, true, CGPointMake(10, -40)},
        {NSMinXEdge, true, CGPointMake(-90, 20)},
        {NSMaxXEdge, true, CGPointMake(60, 20)},
    };
    for (const Case& c : cases) {
        const CGPoint corner = menuLocationBesideRect(rect, menu, c.flipped, c.edge);
        EXPECT_EQ(corner, c.corner) << int(c.edge) << (c.flipped ? " flipped" : "");
    }
}

TEST(ShareMenuPlacement, AtTheTopOfAViewTheMenuStandsOnItsTopEdge)
{
    NSWindow window(CGRectMake(200, 200, 300, 300), NSWindowStyleMaskTitled);
    // The two anchors share one frame and differ in the direction of their coordinates, so a
    // difference in placement comes from that alone.
    auto* plainAnchor = new NSView(CGRectMake(100, 100, 50, 20));
    auto* flippedAnchor = new FlippedView(CGRectMake(100, 100, 50, 20));
    window.contentView()->addSubview(plainAnchor);
    window.contentView()->addSubview(flippedAnchor);
    // The window is shown first because the anchors' places on the screen are compared with the
    // menu's geometry.
    window.makeKeyAndOrderFront(nullptr);
    NSMenu menu("Share");
    addItemWithTitle(menu, "Open in Image Viewer", "share:");
    addItemWithTitle(menu, "Copy", "share:");
    // Unflipped: the menu's bottom on the view's top edge. Flipped: the maximum-y edge is the
    // view's bottom, where the menu then starts.
    struct Case {
        NSView* anchor;
        std::function<bool(const QRect& menu, const QRect& anchor)> placed;
    };
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the comparisons
    // leave a pixel of play: the menu may end one row below the anchor's top row, or start one row
    // above its bottom row. The left edges must match exactly.
    const std::vector<Case> cases = {
        {plainAnchor, [](const QRect& m, const QRect& a) { return m.bottom() < a.top() + 2 && m.left() == a.left(); }},
        {flippedAnchor,
         [](const QRect& m, const QRect& a) { return m.top() >= a.bottom() - 1 && m.left() == a.left(); }},
    };
    for (const Case& c : cases) {
        showAtTopOfView(menu, c.anchor);
        // The geometry is read only once the menu is visible, since before that it need not be the
        // final one.
        ASSERT_TRUE(OrbelTest::runEventLoopUntil([&] { return menu.qMenu()->isVisible(); }, 5000));
        const QRect anchorRect(c.anchor->mapToGlobal(QPoint(0, 0)), c.anchor->size());
        EXPECT_TRUE(c.placed(menu.qMenu()->geometry(), anchorRect))
            << "menu at " << menu.qMenu()->geometry().top() << ".." << menu.qMenu()->geometry().bottom() << ", anchor "
            << anchorRect.top() << ".." << anchorRect.bottom();
        // One menu serves both anchors. Left open, it would satisfy the next wait at once with its
        // old place.
        menu.qMenu()->hide();
    }
}
