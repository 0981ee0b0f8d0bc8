/*
 * Widens a reload to the whole of the other axis: in a table of 4 columns, the given rows reload
 * in columns 0 to 3.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSTableView+Extension.h"

void reloadDataForRowIndexes(NSTableView& table, const NSIndexSet& rows)
{
    table.reloadDataForRowIndexes(rows, NSIndexSet(NSMakeRange(0, NSUInteger(table.numberOfColumns()))));
}

void reloadDataForColumnsIndexes(NSTableView& table, const NSIndexSet& columns)
{
    table.reloadDataForRowIndexes(NSIndexSet(NSMakeRange(0, NSUInteger(table.numberOfRows()))), columns);
}
