/*
 * Stores a column's title, width and hidden flag, then has the table holding it, if there is one,
 * apply them to its Qt view.
 */
#include "Platform/AppKit/NSTableColumn.h"

#include "Platform/AppKit/NSTableView.h"

#include <cmath>

void NSTableColumn::setTitle(const std::string& title)
{
    m_title = title;
    if (m_tableView)
        m_tableView->columnDidChange(this);
}

void NSTableColumn::setWidth(CGFloat width)
{
    // A negative, NaN or infinite width becomes 0.
    m_width = std::isfinite(width) && width > 0 ? width : 0;
    if (m_tableView)
        m_tableView->columnDidChange(this);
}

void NSTableColumn::setHidden(bool hidden)
{
    m_hidden = hidden;
    if (m_tableView)
        m_tableView->columnDidChange(this);
}
