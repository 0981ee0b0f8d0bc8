#pragma once

#include "Platform/AppKit/NSTableView.h"

// Reloads the given rows in every column, or the given columns in every row.
void reloadDataForRowIndexes(NSTableView& table, const NSIndexSet& rows);
void reloadDataForColumnsIndexes(NSTableView& table, const NSIndexSet& columns);
