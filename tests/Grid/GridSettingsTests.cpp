/*
 * Tests the grid's settings, its zoom and its set-up, first through typed methods and then by key
 * through valueForKey and setValueForKey. Most tests assign a setting and read the result back;
 * CountingGrid also counts the layout passes that an assignment causes. Some effects come later
 * than the call that asks for them, so settle() runs before they are read. The animation test
 * swaps the shared clock for one it moves by hand and puts the system clock back at its end.
 */
#include "tests/Grid/GridTestSupport.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSObjectValue+Extension.h"
#include "Platform/AppKit/NSClipView.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/Foundation/NSNumber.h"
#include "Platform/QuartzCore/CAAnimationClock.h"
#include "Platform/CoreGraphics/CGContext.h"

#include <gtest/gtest.h>

using namespace GridTest;

namespace {

// Counts the relayout requests, so that a test sees which settings ask for one.
class CountingGrid : public GridView {
public:
    // The count after creation comes from set-up. A virtual call made inside GridView's
    // constructor would not reach the override below, so that pass has to run after construction.
    int refreshes = 0;
    std::vector<bool> initialCalls;

protected:
    // GridView::create builds the object, and the constructor is protected, so GridView itself
    // needs access.
    friend class GridView;
    explicit CountingGrid(CGRect frame) : GridView(frame) {}
    void refreshGridAnimated(bool animated, bool initialCall) override
    {
        ++refreshes;
        initialCalls.push_back(initialCall);
        GridView::refreshGridAnimated(animated, initialCall);
    }
};

TEST(GridSettings, NewGridDefaults)
{
    GridFixture f(0);
    GridView& grid = *f.grid;
    EXPECT_EQ(grid.cellSize(), CGSizeMake(100, 100));
    EXPECT_EQ(grid.spacingSize(), CGSizeMake(10, 10)) << "set by the fixture";
    EXPECT_DOUBLE_EQ(grid.zoomFactor(), 1.0);
    EXPECT_DOUBLE_EQ(grid.zoomMin(), 0.4);
    EXPECT_DOUBLE_EQ(grid.zoomMax(), 4.0);
    EXPECT_DOUBLE_EQ(grid.zoomStep(), 0.2);
    EXPECT_TRUE(grid.allowsEmptySelection());
    EXPECT_TRUE(grid.allowsMultipleSelection());
    EXPECT_TRUE(grid.refreshInLiveResize());
    EXPECT_FALSE(grid.backgroundColor());
    EXPECT_TRUE(grid.isFlipped());
    EXPECT_TRUE(grid.acceptsFirstResponder());
    EXPECT_TRUE(grid.canBecomeKeyView());
    EXPECT_FALSE(grid.mouseDownCanMoveWindow());
    EXPECT_EQ(grid.backView()->superview(), f.scroll.get());
    EXPECT_EQ(f.scroll->subviews().front(), grid.backView()) << "behind the clip view";
    EXPECT_EQ(grid.backView()->frame(), f.scroll->bounds());
    EXPECT_EQ(GridView::defaultCellIdentifier, "_GridViewDefaultIdentifier");

    GridView* plain = GridView::create(CGRectMake(0, 0, 200, 200));
    std::unique_ptr<NSScrollView> scroll(plain->scrollView());
    EXPECT_EQ(plain->spacingSize(), CGSizeMake(0, 0));
}

TEST(GridSettings, EverySettingActsOnEachAssignment)
{
    auto* grid = GridView::create<CountingGrid>(CGRectMake(0, 0, 430, 300));
    std::unique_ptr<NSScrollView> scroll(grid->scrollView());
    EXPECT_EQ(grid->refreshes, 1) << "set-up";
    grid->setCellSize(grid->cellSize());
    grid->setSpacingSize(grid->spacingSize());
    grid->setZoomFactor(grid->zoomFactor());
    // One pass from set-up plus one for each of the three setters makes 4; setters that skipped
    // equal values would leave it at 1.
    EXPECT_EQ(grid->refreshes, 4) << "the same value again still acts";
    EXPECT_EQ(grid->initialCalls, (std::vector<bool>{true, true, true, true}));
    // Puts the minimum above the current factor of 1.0 on purpose: the factor is not pulled up and
    // no pass runs.
    grid->setZoomMin(1.5);
    grid->setZoomMax(3);
    grid->setZoomStep(0.5);
    EXPECT_EQ(grid->refreshes, 4);
    EXPECT_DOUBLE_EQ(grid->zoomFactor(), 1.0) << "limits act at the next zoom action";
    grid->refreshViewFrame();
    EXPECT_EQ(grid->initialCalls.back(), false);
    settle();
}

TEST(GridSettings, ZoomActionsStepWithinTheLimits)
{
    struct Case {
        const char* name;
        CGFloat start;
        CGFloat min;
        CGFloat max;
        void (GridView::*action)(NSObject*);
        CGFloat expected;
    };
    // The step is the default 0.2. From 3.9 one step in gives 4.1, held to 4.0; from 0.5 one step
    // out gives 0.3, held to 0.4. Where the minimum of 2.0 lies above the maximum of 1.0 the
    // minimum wins, so 1.2 and 0.8 both end at 2.0.
    const Case cases[] = {
        {"in_from_3_9_clamps", 3.9, 0.4, 4.0, &GridView::zoomIn, 4.0},
        {"out_from_0_5_clamps", 0.5, 0.4, 4.0, &GridView::zoomOut, 0.4},
        {"in_one_step", 1.0, 0.4, 4.0, &GridView::zoomIn, 1.2},
        {"to_max", 1.3, 0.4, 4.0, &GridView::zoomToMax, 4.0},
        {"to_min", 1.3, 0.4, 4.0, &GridView::zoomToMin, 0.4},
        {"out_from_a_direct_8", 8.0, 0.4, 4.0, &GridView::zoomOut, 4.0},
        {"min_above_max_gives_min", 1.0, 2.0, 1.0, &GridView::zoomIn, 2.0},
        {"min_above_max_out", 1.0, 2.0, 1.0, &GridView::zoomOut, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture f(10);
        // The setter does not apply the limits, which lets one case start at 8.0. Held to 4.0
        // here, that case would end at 3.8 after the step out.
        f.grid->setZoomFactor(c.start);
        f.grid->setZoomMin(c.min);
        f.grid->setZoomMax(c.max);
        (f.grid->*c.action)(nullptr);
        EXPECT_NEAR(f.grid->zoomFactor(), c.expected, 1e-12);
    }
}

TEST(GridSettings, ZoomAtItsLimitSchedulesNothingAndSliderValuesAreHeld)
{
    auto* grid = GridView::create<CountingGrid>(CGRectMake(0, 0, 430, 300));
    std::unique_ptr<NSScrollView> scroll(grid->scrollView());
    grid->setZoomFactor(4.0);
    // Taken after setZoomFactor, which causes a pass of its own. An action that leaves the factor
    // at 4.0 must add none, although assigning the same factor again would.
    const int refreshes = grid->refreshes;
    grid->zoomIn(nullptr);
    grid->zoomToMax(nullptr);
    EXPECT_EQ(grid->refreshes, refreshes);

    NSSlider slider(CGRectMake(0, 0, 100, 20));
    slider.setMinValue(0);
    // The slider's range is wider than the zoom limits, so 10 and 0 get through it and it is
    // zoomSliding that holds them to 4.0 and 0.4.
    slider.setMaxValue(20);
    const struct {
        double value;
        CGFloat zoom;
    } values[] = {{10, 4.0}, {0, 0.4}, {1.5, 1.5}};
    for (const auto& v : values) {
        slider.setDoubleValue(v.value);
        grid->zoomSliding(&slider);
        EXPECT_DOUBLE_EQ(grid->zoomFactor(), v.zoom) << v.value;
    }
    settle();
}

TEST(GridSettings, ZoomRelaysTheCellsOutAtTheirNewSize)
{
    // Switched before the grid exists, so that its animations run on this clock. Time then stands
    // still until advance() is called.
    CAAnimationClock::useManualTime();
    GridFixture f(30);
    // Kept to show that the zoom moves this very cell and does not replace it.
    GridCellView* cell = f.grid->visibleCellAtIndex(5);
    ASSERT_TRUE(cell);
    f.grid->zoomOut(nullptr); // 0.8: 80-point cells, 4 columns in 430
    settle();
    EXPECT_EQ(f.grid->numberOfCols(), 4);
    // With three columns cell 5 is the last of row 1: x = 10 + 2 * 110 = 230 and y = 120. It still
    // has that frame because the clock has not moved.
    EXPECT_EQ(cell->frame(), CGRectMake(230, 120, 100, 100)) << "the plain pass after the zoom lets the move run";
    // Lands partway through the move, with the width between 100 and 80; the second 0.2 reaches
    // its end.
    CAAnimationClock::advance(0.2);
    EXPECT_LT(cell->frame().size.width, 100);
    EXPECT_GT(cell->frame().size.width, 80);
    CAAnimationClock::advance(0.2);
    EXPECT_EQ(cell, f.grid->visibleCellAtIndex(5));
    // The gaps stay at 10, so 80-point cells repeat every 90. Cell 5 is now in column 1 of row 1,
    // and both coordinates are 10 + 90 = 100.
    EXPECT_EQ(cell->frame(), CGRectMake(100, 100, 80, 80));
    // Rows start at 10, 100, 190 and 280, so the fourth shows its top 20 points in a height of
    // 300: 4 rows of 4 cells.
    EXPECT_EQ(f.shownIndexes().size(), 16u) << "three rows and part of a fourth";
    // The clock is shared, so later tests would find their animations frozen without this.
    CAAnimationClock::useSystemTime();
}

TEST(GridSettings, FitCellWidthAndHeightFollowTheScrollView)
{
    GridFixture f(3, CGRectMake(0, 0, 420, 300));
    // Takes the width between the two outer gaps, 420 - 2 * 10 = 400, and leaves the height alone.
    // fitCellHeight does the same with the height: 300 - 2 * 10 = 280.
    f.grid->fitCellWidth();
    EXPECT_EQ(f.grid->cellSize(), CGSizeMake(400, 100));
    EXPECT_DOUBLE_EQ(f.grid->frame().size.width, 420);
    f.grid->fitCellHeight();
    EXPECT_EQ(f.grid->cellSize(), CGSizeMake(400, 280));
    EXPECT_DOUBLE_EQ(f.grid->frame().size.height, 300);
}

TEST(GridSettings, BackgroundIsPaintedOnlyWithAColour)
{
    GridFixture f(3);
    // Sixteen bytes a row are 4 pixels of 4 bytes. No buffer is passed in, so the context supplies
    // its own.
    const CGContextRef context =
        CGBitmapContextCreate(nullptr, 4, 4, 8, 16, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedFirst);
    ASSERT_TRUE(context);
    // The four bytes of the first pixel, added up: 0 while nothing is painted, 510 for opaque red.
    auto pixel = [&] {
        const auto* bytes = static_cast<const std::uint8_t*>(CGBitmapContextGetData(context));
        return int(bytes[0]) + bytes[1] + bytes[2] + bytes[3];
    };
    f.grid->drawBackgroundInContext(*context, CGRectMake(0, 0, 4, 4));
    EXPECT_EQ(pixel(), 0) << "no colour paints nothing";
    f.grid->setBackgroundColor(NSColor::colorWithRed(1, 0, 0, 1));
    f.grid->drawBackgroundInContext(*context, CGRectMake(0, 0, 4, 4));
    EXPECT_EQ(pixel(), 510);
}

TEST(GridSettings, InterfaceFileGridIsSetUpByAwakeFromNib)
{
    // Declared before the scroll view so that it outlives the grid that points at it.
    RecordingDataSource source;
    source.count = 5;
    std::unique_ptr<NSScrollView> scroll(new NSScrollView(CGRectMake(0, 0, 430, 300)));
    // This constructor does no set-up, so the frame and the scroll view are given first and
    // awakeFromNib finds them in place.
    auto* grid = new GridView(static_cast<QWidget*>(nullptr));
    grid->setFrame(CGRectMake(0, 0, 430, 300));
    scroll->setDocumentView(grid);
    grid->setDatasource(&source);
    EXPECT_EQ(grid->backView()->superview(), nullptr) << "nothing until awakeFromNib";
    grid->awakeFromNib();
    EXPECT_EQ(grid->backView()->superview(), scroll.get());
    EXPECT_TRUE(grid->clipView()->isFlipped()) << "a flipped clip view takes the plain one's place";
    grid->reloadData();
    settle();
    EXPECT_EQ(grid->numberOfVisibleCells(), 5);
    EXPECT_DOUBLE_EQ(grid->clippedRect().origin.y, 0) << "the first row shows";
    // Destroyed by hand so that the last settle() runs with the views gone and the data source
    // still there.
    scroll.reset();
    settle();
}

TEST(GridSettings, CellsFindTheirGridThroughPlainViewsOnly)
{
    GridFixture f(3);
    auto* container = new NSView(CGRectMake(0, 0, 50, 50));
    f.grid->addSubview(container);
    auto* inner = new GridCellView(CGRectMake(0, 0, 10, 10));
    container->addSubview(inner);
    EXPECT_EQ(inner->gridView(), f.grid);

    // This scroll view also sits inside the grid, so a search through all superviews would reach
    // f.grid. The search has to end before that, or a cell would take a grid outside its own
    // scroll view for its own.
    auto* nestedScroll = new NSScrollView(CGRectMake(0, 0, 40, 40));
    container->addSubview(nestedScroll);
    auto* nested = new NSView(CGRectMake(0, 0, 40, 40));
    nestedScroll->setDocumentView(nested);
    auto* deep = new GridCellView(CGRectMake(0, 0, 10, 10));
    nested->addSubview(deep);
    EXPECT_EQ(deep->gridView(), nullptr);

    GridCellView alone(CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(alone.gridView(), nullptr);
}

} // namespace

namespace {

TEST(GridSettings, SettingsAreReachableByName)
{
    GridFixture f(10);
    EXPECT_TRUE(f.grid->setValueForKey(NSObjectValue(1.4), "zoomFactor"));
    EXPECT_DOUBLE_EQ(f.grid->zoomFactor(), 1.4);
    EXPECT_TRUE(f.grid->setValueForKey(NSObjectValue::box(CGSizeMake(60, 40)), "cellSize"));
    EXPECT_EQ(f.grid->cellSize(), CGSizeMake(60, 40));
    EXPECT_TRUE(f.grid->setValueForKey(NSObjectValue(false), "allowsMultipleSelection"));
    EXPECT_FALSE(f.grid->allowsMultipleSelection());
    EXPECT_TRUE(f.grid->setValueForKey(NSObjectValue::box(indexes({2})), "selection"));
    EXPECT_EQ(f.grid->selection(), indexes({2}));
    EXPECT_FALSE(f.grid->setValueForKey(NSObjectValue("wide"), "cellSize")) << "a value of the wrong kind";
    EXPECT_FALSE(f.grid->setValueForKey(NSObjectValue(3), "numberOfCols")) << "read only";
    EXPECT_EQ(f.grid->valueForKey("numberOfCols").number()->integerValue(), f.grid->numberOfCols());
    EXPECT_TRUE(f.grid->valueForKey("flipped").number()->boolValue());
    EXPECT_EQ(*f.grid->valueForKey("spacingSize").boxedValue<CGSize>(), CGSizeMake(10, 10));
    settle();
}

} // namespace

namespace {

// The views the grid sits in, its data source and its delegate by name: weak references, the
// first two read only, the others taking only an object that adopts their protocol.
TEST(GridSettings, ItsScrollViewClipViewDataSourceAndDelegateAreReachableByName)
{
    struct ObjectSource : NSObject, RecordingDataSource {};
    struct ObjectDelegate : NSObject, RecordingDelegate {};
    GridFixture f(3);
    GridView& grid = *f.grid;
    EXPECT_EQ(referencedObjectOfClass<NSScrollView>(grid.valueForKey("scrollView")), grid.scrollView());
    EXPECT_EQ(referencedObjectOfClass<NSClipView>(grid.valueForKey("clipView")), grid.clipView());
    ASSERT_NE(grid.clipView(), nullptr);
    EXPECT_FALSE(grid.setValueForKey(weakObjectValue(grid.scrollView()), "scrollView")) << "read only";
    EXPECT_FALSE(grid.setValueForKey(weakObjectValue(grid.clipView()), "clipView")) << "read only";

    // On the heap so that it can be destroyed midway, while the grid still refers to it.
    auto source = std::make_unique<ObjectSource>();
    ObjectDelegate delegate;
    EXPECT_TRUE(grid.setValueForKey(weakObjectValue(source.get()), "datasource"));
    EXPECT_EQ(grid.datasource(), source.get());
    EXPECT_EQ(referencedObjectOfClass<ObjectSource>(grid.valueForKey("datasource")), source.get());
    EXPECT_TRUE(grid.setValueForKey(weakObjectValue(&delegate), "delegate"));
    EXPECT_EQ(grid.delegate(), &delegate);
    EXPECT_EQ(referencedObjectOfClass<ObjectDelegate>(grid.valueForKey("delegate")), &delegate);

    // An object that adopts no protocol, or a value of another kind, is refused.
    NSObject plain;
    EXPECT_FALSE(grid.setValueForKey(weakObjectValue(&plain), "datasource"));
    EXPECT_FALSE(grid.setValueForKey(NSObjectValue(3), "delegate"));
    EXPECT_EQ(grid.datasource(), source.get());
    EXPECT_EQ(grid.delegate(), &delegate);
    // Held weakly: the data source goes with its object; none is given as null.
    source.reset();
    EXPECT_EQ(grid.datasource(), nullptr);
    EXPECT_TRUE(grid.valueForKey("datasource").isNull());
    // Null is accepted for this key and clears the delegate, although the number 3 was refused
    // above.
    EXPECT_TRUE(grid.setValueForKey(NSObjectValue(), "delegate"));
    EXPECT_EQ(grid.delegate(), nullptr);
    grid.setDatasource(&f.source);
    grid.setDelegate(&f.delegate);
    settle();
}

// Every setting an interface file or binding reaches by name, read back as it was set; a value of
// another kind is refused and a read-only setting is left to the view, which refuses it.
TEST(GridSettings, EveryNamedSettingReadsBackAndRefusesAValueOfAnotherKind)
{
    GridFixture f(10);
    GridView& grid = *f.grid;
    struct Case {
        const char* key;
        NSObjectValue value;
        NSObjectValue otherKind;
    };
    // The values differ from the current ones, so a setter that did nothing would fail the
    // read-back. The two selection rules come before selection, whose single index satisfies both.
    // Some wrong kinds are close ones, such as the text "1.5" for a number or a rectangle for a
    // size, to show that nothing is converted.
    const std::vector<Case> settable = {
        {"refreshInLiveResize", NSObjectValue(false), NSObjectValue("no")},
        {"zoomMin", NSObjectValue(0.5), NSObjectValue::box(CGSizeMake(1, 1))},
        {"zoomMax", NSObjectValue(3.0), NSObjectValue("3")},
        {"zoomStep", NSObjectValue(0.25), NSObjectValue()},
        {"zoomFactor", NSObjectValue(1.5), NSObjectValue("1.5")},
        {"numberOfCells", NSObjectValue(7), NSObjectValue::box(CGSizeMake(7, 7))},
        {"allowsEmptySelection", NSObjectValue(false), NSObjectValue("false")},
        {"allowsMultipleSelection", NSObjectValue(false), NSObjectValue()},
        {"spacingSize", NSObjectValue::box(CGSizeMake(4, 6)), NSObjectValue(4.0)},
        {"cellSize", NSObjectValue::box(CGSizeMake(60, 40)), NSObjectValue::box(CGRectMake(0, 0, 60, 40))},
        {"selection", NSObjectValue::box(indexes({2})), NSObjectValue(2)},
        {"backgroundColor", NSObjectValue::box(NSColor::colorWithRed(1, 0, 0, 1)), NSObjectValue("red")},
    };
    for (const Case& c : settable) {
        const NSObjectValue before = grid.valueForKey(c.key);
        EXPECT_FALSE(grid.setValueForKey(c.otherKind, c.key)) << c.key;
        EXPECT_EQ(grid.valueForKey(c.key), before) << c.key;
        EXPECT_TRUE(grid.setValueForKey(c.value, c.key)) << c.key;
        EXPECT_EQ(grid.valueForKey(c.key), c.value) << c.key;
    }
    // Read through the typed methods as well, since a value could come back by key without having
    // reached the setting itself.
    EXPECT_FALSE(grid.refreshInLiveResize());
    EXPECT_DOUBLE_EQ(grid.zoomFactor(), 1.5);
    EXPECT_EQ(grid.numberOfCells(), 7);
    EXPECT_EQ(grid.spacingSize(), CGSizeMake(4, 6));
    EXPECT_EQ(grid.selection(), indexes({2}));

    // Built after the loop above, because the new cell size, spacing, zoom and count can change
    // the rows and columns.
    const std::vector<std::pair<const char*, NSObjectValue>> readOnly = {
        {"flipped", NSObjectValue(grid.isFlipped())},
        {"clippedRect", NSObjectValue::box(grid.clippedRect())},
        {"numberOfCols", NSObjectValue(grid.numberOfCols())},
        {"numberOfRows", NSObjectValue(grid.numberOfRows())},
        {"numberOfVisibleRows", NSObjectValue(grid.numberOfVisibleRows())},
        {"numberOfVisibleCells", NSObjectValue(grid.numberOfVisibleCells())},
        {"mouseDownCanMoveWindow", NSObjectValue(false)},
        {"canBecomeKeyView", NSObjectValue(true)},
        {"acceptsFirstResponder", NSObjectValue(true)},
    };
    for (const auto& [key, expected] : readOnly) {
        EXPECT_EQ(grid.valueForKey(key), expected) << key;
        // Offers the value the key already has, so the refusal is due to the key and not to the
        // kind of value.
        EXPECT_FALSE(grid.setValueForKey(expected, key)) << key;
        EXPECT_EQ(grid.valueForKey(key), expected) << key;
    }
    EXPECT_TRUE(grid.valueForKey("noSuchSetting").isNull());
    EXPECT_FALSE(grid.setValueForKey(NSObjectValue(1), "noSuchSetting"));
    settle();
}

} // namespace
