#include "OrbelAppKit/Core/Sources/Grid/GridView.h"

#include <cmath>

// The pattern: a gap before every column and above every row (and one below the last row);
// the pitches are the zoomed cell size plus the gap. A pitch of zero or less (a caller's
// setting) gives one column and no row places instead of dividing by zero.

namespace {

NSInteger floorToInteger(CGFloat value)
{
    if (!std::isfinite(value))
        return value > 0 ? NSIntegerMax : NSIntegerMin;
    const CGFloat floored = std::floor(value);
    if (floored >= CGFloat(NSIntegerMax))
        return NSIntegerMax;
    if (floored <= CGFloat(NSIntegerMin))
        return NSIntegerMin;
    return NSInteger(floored);
}

} // namespace

CGSize GridView::zoomedCellSize() const
{
    const CGSize size = cellSize();
    const CGFloat zoom = zoomFactor();
    return {size.width * zoom, size.height * zoom};
}

NSInteger GridView::numberOfCols() const
{
    const CGFloat pitch = zoomedCellSize().width + spacingSize().width;
    if (!(pitch > 0))
        return 1;
    const CGFloat columns = std::trunc(bounds().size.width / pitch);
    if (!(columns >= 1))
        return 1;
    return columns >= CGFloat(NSIntegerMax) ? NSIntegerMax : NSInteger(columns);
}

NSInteger GridView::numberOfRows() const
{
    const NSInteger cells = numberOfCells();
    const CGSize zoomed = zoomedCellSize();
    const CGSize spacing = spacingSize();
    if (cells <= 0 || !(zoomed.width + spacing.width > 0) || !(zoomed.height + spacing.height > 0))
        return 0;
    const NSInteger cols = numberOfCols();
    return cells / cols + (cells % cols ? 1 : 0);
}

CGFloat GridView::contentHeight() const
{
    const NSInteger rows = numberOfRows();
    return CGFloat(rows) * zoomedCellSize().height + CGFloat(rows + 1) * spacingSize().height;
}

std::optional<GridPosition> GridView::positionInGridForIndex(NSInteger index) const
{
    // Only places of cells: indexes below 0 or at or past the count (the not-found marker of
    // an empty selection among them) have none.
    if (index < 0 || index >= numberOfCells())
        return std::nullopt;
    const NSInteger cols = numberOfCols();
    return GridPosition{index / cols, index % cols};
}

CGRect GridView::frameForCellAtPosition(NSInteger row, NSInteger col) const
{
    const CGSize zoomed = zoomedCellSize();
    const CGSize spacing = spacingSize();
    return CGRectMake(CGFloat(col) * zoomed.width + CGFloat(col + 1) * spacing.width,
                      CGFloat(row) * zoomed.height + CGFloat(row + 1) * spacing.height, zoomed.width, zoomed.height);
}

std::optional<CGRect> GridView::frameForCellInGridAtIndex(NSInteger index) const
{
    const auto position = positionInGridForIndex(index);
    if (!position)
        return std::nullopt;
    return frameForCellAtPosition(position->row, position->col);
}

std::optional<NSInteger> GridView::indexForCellInGridAtPosition(NSInteger row, NSInteger col) const
{
    const NSInteger cols = numberOfCols();
    if (row < 0 || row >= numberOfRows() || col < 0 || col >= cols)
        return std::nullopt;
    const NSInteger index = row * cols + col;
    if (index >= numberOfCells())
        return std::nullopt;
    return index;
}

namespace {

// The exact hit test of one axis: none in the gap before a cell, on its leading edge, at a
// negative location, or when the pitch is not positive.
std::optional<NSInteger> exactCell(CGFloat location, CGFloat cellLength, CGFloat gap)
{
    const CGFloat pitch = cellLength + gap;
    if (!(pitch > 0))
        return std::nullopt;
    const CGFloat remainder = std::fmod(location, pitch);
    if (!(remainder > gap))
        return std::nullopt;
    return floorToInteger(location / pitch);
}

NSInteger extendedCell(CGFloat location, CGFloat cellLength, CGFloat gap)
{
    const CGFloat pitch = cellLength + gap;
    if (!(pitch > 0))
        return 0;
    return floorToInteger((location - gap) / pitch);
}

} // namespace

std::optional<NSInteger> GridView::colForLocationX(CGFloat x) const
{
    return exactCell(x, zoomedCellSize().width, spacingSize().width);
}

std::optional<NSInteger> GridView::rowForLocationY(CGFloat y) const
{
    return exactCell(y, zoomedCellSize().height, spacingSize().height);
}

std::optional<GridPosition> GridView::positionForLocation(CGPoint point) const
{
    const auto col = colForLocationX(point.x);
    const auto row = rowForLocationY(point.y);
    if (!col || !row)
        return std::nullopt;
    return GridPosition{*row, *col};
}

std::optional<NSInteger> GridView::indexForCellInGridAtLocation(CGPoint point) const
{
    const auto position = positionForLocation(point);
    if (!position)
        return std::nullopt;
    return indexForCellInGridAtPosition(position->row, position->col);
}

NSInteger GridView::extendedColForLocationX(CGFloat x) const
{
    return extendedCell(x, zoomedCellSize().width, spacingSize().width);
}

NSInteger GridView::extendedRowForLocationY(CGFloat y) const
{
    return extendedCell(y, zoomedCellSize().height, spacingSize().height);
}

GridPosition GridView::extendedPositionForLocation(CGPoint point) const
{
    return {extendedRowForLocationY(point.y), extendedColForLocationX(point.x)};
}
