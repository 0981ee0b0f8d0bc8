/*
 * Maps string keys to the grid's typed getters and setters, so that a caller holding only a name
 * and a boxed value can read or change a setting. One table, shared by all grids, pairs each key
 * with a getter and, where the setting may be written, a setter. Both entry points ask this table
 * first and turn to NSView only when it gives no answer. Writes run through the grid's ordinary
 * setters, so a selection set by name meets the same delegate veto and sends the same
 * notifications as one set in code.
 */
#include "OrbelAppKit/Core/Sources/Grid/GridView.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSObjectValue+Extension.h"
#include "Platform/AppKit/NSClipView.h"
#include "Platform/AppKit/NSScrollView.h"

#include "OrbelFoundation/Core/Sources/KVO/KeyValuePropertyTable.h"
#include "Platform/Foundation/NSNumber.h"

// The settings that interface files and bindings reach by name. Numbers and flags are numbers;
// sizes, rectangles, colours and index sets are boxed values; the scroll view, the clip view,
// the data source and the delegate, which the grid does not keep alive, are weak references
// (a data source or delegate given by name must adopt its protocol).

namespace {

using GridViewProperties = KeyValuePropertyTable<GridView>;

// The table is a function-local static: it is built on the first call, and later calls return the
// same object. Since it serves every grid, its functions capture nothing and work only on the grid
// passed to them.
const GridViewProperties& gridProperties()
{
    // An entry with one function can only be read; a second function makes it writable. Row and
    // column counts are worked out at each read: 10 cells in 3 columns give 4 rows. The data
    // source and delegate are cast to NSObject before wrapping, and the cast gives null for one
    // that is not an NSObject. Some writes reach further than their own key: turning
    // allowsMultipleSelection off with cells 2 and 5 selected also asks for a selection of 2
    // alone.
    static const GridViewProperties properties = {
        {"flipped", [](const GridView& g) { return g.isFlipped(); }},
        {"scrollView", [](const GridView& g) { return weakObjectValue(g.scrollView()); }},
        {"clipView", [](const GridView& g) { return weakObjectValue(g.clipView()); }},
        {"datasource", [](const GridView& g) { return weakObjectValue(dynamic_cast<NSObject*>(g.datasource())); },
         weakObjectSetter<GridView, GridViewDataSource>(
             [](GridView& g, GridViewDataSource* source) { g.setDatasource(source); })},
        {"delegate", [](const GridView& g) { return weakObjectValue(dynamic_cast<NSObject*>(g.delegate())); },
         weakObjectSetter<GridView, GridViewDelegate>([](GridView& g, GridViewDelegate* d) { g.setDelegate(d); })},
        {"clippedRect", [](const GridView& g) { return NSObjectValue::box(g.clippedRect()); }},
        {"numberOfCols", [](const GridView& g) { return g.numberOfCols(); }},
        {"numberOfRows", [](const GridView& g) { return g.numberOfRows(); }},
        {"numberOfVisibleRows", [](const GridView& g) { return g.numberOfVisibleRows(); }},
        {"numberOfVisibleCells", [](const GridView& g) { return g.numberOfVisibleCells(); }},
        {"mouseDownCanMoveWindow", [](const GridView& g) { return g.mouseDownCanMoveWindow(); }},
        {"canBecomeKeyView", [](const GridView& g) { return g.canBecomeKeyView(); }},
        {"acceptsFirstResponder", [](const GridView& g) { return const_cast<GridView&>(g).acceptsFirstResponder(); }},
        {"refreshInLiveResize", [](const GridView& g) { return g.refreshInLiveResize(); },
         GridViewProperties::number([](GridView& g, const NSNumber& n) { g.setRefreshInLiveResize(n.boolValue()); })},
        {"backgroundColor", [](const GridView& g) { return NSObjectValue::box(g.backgroundColor()); },
         GridViewProperties::boxed<NSColorRef>(
             [](GridView& g, const NSColorRef& color) { g.setBackgroundColor(color); })},
        {"spacingSize", [](const GridView& g) { return NSObjectValue::box(g.spacingSize()); },
         GridViewProperties::boxed<CGSize>([](GridView& g, const CGSize& size) { g.setSpacingSize(size); })},
        {"cellSize", [](const GridView& g) { return NSObjectValue::box(g.cellSize()); },
         GridViewProperties::boxed<CGSize>([](GridView& g, const CGSize& size) { g.setCellSize(size); })},
        {"zoomFactor", [](const GridView& g) { return g.zoomFactor(); },
         GridViewProperties::number([](GridView& g, const NSNumber& n) { g.setZoomFactor(n.doubleValue()); })},
        {"zoomMin", [](const GridView& g) { return g.zoomMin(); },
         GridViewProperties::number([](GridView& g, const NSNumber& n) { g.setZoomMin(n.doubleValue()); })},
        {"zoomMax", [](const GridView& g) { return g.zoomMax(); },
         GridViewProperties::number([](GridView& g, const NSNumber& n) { g.setZoomMax(n.doubleValue()); })},
        {"zoomStep", [](const GridView& g) { return g.zoomStep(); },
         GridViewProperties::number([](GridView& g, const NSNumber& n) { g.setZoomStep(n.doubleValue()); })},
        {"numberOfCells", [](const GridView& g) { return g.numberOfCells(); },
         GridViewProperties::number([](GridView& g, const NSNumber& n) { g.setNumberOfCells(n.integerValue()); })},
        {"selection", [](const GridView& g) { return NSObjectValue::box(g.selection()); },
         GridViewProperties::boxed<NSIndexSet>([](GridView& g, const NSIndexSet& set) { g.setSelection(set); })},
        {"allowsEmptySelection", [](const GridView& g) { return g.allowsEmptySelection(); },
         GridViewProperties::number([](GridView& g, const NSNumber& n) { g.setAllowsEmptySelection(n.boolValue()); })},
        {"allowsMultipleSelection", [](const GridView& g) { return g.allowsMultipleSelection(); },
         GridViewProperties::number(
             [](GridView& g, const NSNumber& n) { g.setAllowsMultipleSelection(n.boolValue()); })},
    };
    return properties;
}

} // namespace

NSObjectValue GridView::valueForKey(const std::string& key) const
{
    // The test asks whether the table answered, not what the value is, so a flag that reads as
    // false or a count of 0 is still returned from here.
    if (const auto value = gridProperties().value(*this, key))
        return *value;
    return NSView::valueForKey(key);
}

bool GridView::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    // Two answers are nested here: the outer one says whether the table dealt with the key, the
    // inner one is the result for the caller. A false inside a present answer is returned as it
    // is, and NSView is not tried after it.
    if (const auto taken = gridProperties().setValue(*this, value, key))
        return *taken;
    return NSView::setValueForKey(value, key);
}
