#include "OrbelAppKit/Core/Sources/Grid/GridView.h"

#include "Platform/Foundation/NSNumber.h"

// The settings that interface files and bindings reach by name. Numbers and flags are numbers;
// sizes, rectangles, colours and index sets are boxed values.

NSObjectValue GridView::valueForKey(const std::string& key) const
{
    if (key == "flipped")
        return isFlipped();
    if (key == "clippedRect")
        return NSObjectValue::box(clippedRect());
    if (key == "numberOfCols")
        return numberOfCols();
    if (key == "numberOfRows")
        return numberOfRows();
    if (key == "numberOfVisibleRows")
        return numberOfVisibleRows();
    if (key == "numberOfVisibleCells")
        return numberOfVisibleCells();
    if (key == "mouseDownCanMoveWindow")
        return mouseDownCanMoveWindow();
    if (key == "canBecomeKeyView")
        return canBecomeKeyView();
    if (key == "acceptsFirstResponder")
        return const_cast<GridView*>(this)->acceptsFirstResponder();
    if (key == "refreshInLiveResize")
        return refreshInLiveResize();
    if (key == "backgroundColor")
        return NSObjectValue::box(backgroundColor());
    if (key == "spacingSize")
        return NSObjectValue::box(spacingSize());
    if (key == "cellSize")
        return NSObjectValue::box(cellSize());
    if (key == "zoomFactor")
        return zoomFactor();
    if (key == "zoomMin")
        return zoomMin();
    if (key == "zoomMax")
        return zoomMax();
    if (key == "zoomStep")
        return zoomStep();
    if (key == "numberOfCells")
        return numberOfCells();
    if (key == "selection")
        return NSObjectValue::box(selection());
    if (key == "allowsEmptySelection")
        return allowsEmptySelection();
    if (key == "allowsMultipleSelection")
        return allowsMultipleSelection();
    return NSView::valueForKey(key);
}

bool GridView::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    const NSNumber* number = value.number();
    auto setNumber = [&](auto setter) {
        if (!number)
            return false;
        setter(number);
        return true;
    };
    auto setBoxed = [&]<class T>(std::type_identity<T>, auto setter) {
        const T* boxed = value.boxedValue<T>();
        if (!boxed)
            return false;
        setter(*boxed);
        return true;
    };
    if (key == "refreshInLiveResize")
        return setNumber([&](const NSNumber* n) { setRefreshInLiveResize(n->boolValue()); });
    if (key == "zoomFactor")
        return setNumber([&](const NSNumber* n) { setZoomFactor(n->doubleValue()); });
    if (key == "zoomMin")
        return setNumber([&](const NSNumber* n) { setZoomMin(n->doubleValue()); });
    if (key == "zoomMax")
        return setNumber([&](const NSNumber* n) { setZoomMax(n->doubleValue()); });
    if (key == "zoomStep")
        return setNumber([&](const NSNumber* n) { setZoomStep(n->doubleValue()); });
    if (key == "numberOfCells")
        return setNumber([&](const NSNumber* n) { setNumberOfCells(n->integerValue()); });
    if (key == "allowsEmptySelection")
        return setNumber([&](const NSNumber* n) { setAllowsEmptySelection(n->boolValue()); });
    if (key == "allowsMultipleSelection")
        return setNumber([&](const NSNumber* n) { setAllowsMultipleSelection(n->boolValue()); });
    if (key == "spacingSize")
        return setBoxed(std::type_identity<CGSize>(), [&](CGSize size) { setSpacingSize(size); });
    if (key == "cellSize")
        return setBoxed(std::type_identity<CGSize>(), [&](CGSize size) { setCellSize(size); });
    if (key == "selection")
        return setBoxed(std::type_identity<NSIndexSet>(), [&](const NSIndexSet& set) { setSelection(set); });
    if (key == "backgroundColor")
        return setBoxed(std::type_identity<NSColorRef>(), [&](const NSColorRef& color) { setBackgroundColor(color); });
    return NSView::setValueForKey(value, key);
}
