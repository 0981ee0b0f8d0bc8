/*
 * Shows a table through a QTableView whose model reads the row count and columns kept here and
 * asks the data source for the cells. The table's own fields decide what is selected: changes made
 * in code go to Qt through showSelectionInQt, those made by the user come back through
 * selectionChangedInQt, and m_syncingSelection keeps the first from setting off the second. Rows
 * and columns change inside a model reset, which empties Qt's selection, so it is shown again
 * afterwards. Header clicks and drags become calls on the data source, which does the sorting and
 * the dropping.
 */
#include "Platform/AppKit/NSTableView.h"

#include "Platform/AppKit/NSDraggingInfo.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/Foundation/NSMutableIndexSet.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QResizeEvent>
#include <QTableView>

#include <algorithm>

// The data-source adapter: Qt asks it, it asks the data source and the delegate. It keeps
// nothing but the row count of the last reload, so the table shows what the data source
// answered at that reload and each cell as it is asked for.
class NSTableView::Model : public QAbstractTableModel {
public:
    explicit Model(NSTableView& table) : m_table(table) {}

    int rowCount(const QModelIndex& parent) const override
    {
        // A valid parent means Qt is asking for children of a cell, and a table has none. Qt
        // counts in int, so 3,000,000,000 rows would show as 2,147,483,647.
        return parent.isValid() ? 0 : int(std::clamp<NSInteger>(m_table.m_rowCount, 0, INT32_MAX));
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_table.m_columns.size());
    }

    // Qt asks for each role separately, so painting one cell fetches its value from the data
    // source several times, and a slow answer there slows drawing.
    QVariant data(const QModelIndex& index, int role) const override
    {
        NSTableViewDataSource* source = m_table.m_dataSource;
        if (!source || !index.isValid() || std::size_t(index.column()) >= m_table.m_columns.size())
            return {};
        NSTableColumn* column = m_table.m_columns[std::size_t(index.column())].get();
        // Tooltips come from the delegate alone and are answered before the cell's value is
        // fetched.
        if (role == Qt::ToolTipRole) {
            if (!m_table.m_delegate)
                return {};
            const std::string tip = m_table.m_delegate->tableViewToolTip(&m_table, column, index.row());
            return tip.empty() ? QVariant() : QVariant(QString::fromStdString(tip));
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ForegroundRole && role != Qt::CheckStateRole)
            return {};
        // The cell lives only for this call, so a colour the delegate sets on it can't carry over
        // to the next cell.
        NSTextFieldCell cell;
        cell.setObjectValue(source->tableViewObjectValue(&m_table, column, index.row()));
        // A boolean shows as a check box, as the platform's check-box cells show one.
        const NSNumber* boolean = cell.objectValue().number();
        // Only numbers of the Boolean kind count here: true gives a checked box, while an ordinary
        // number 1 gives the text "1".
        if (boolean && boolean->kind() != NSNumber::Kind::Boolean)
            boolean = nullptr;
        if (role == Qt::CheckStateRole)
            return boolean ? QVariant(boolean->boolValue() ? Qt::Checked : Qt::Unchecked) : QVariant();
        // The text is left empty so that the check box stands alone; the edit role still gets the
        // boolean as text further down.
        if (boolean && role == Qt::DisplayRole)
            return QString();
        // The delegate sees the cell with its value filled in, but only the text colour is read
        // back. Without a colour Qt uses its own.
        if (role == Qt::ForegroundRole) {
            if (m_table.m_delegate)
                m_table.m_delegate->tableViewWillDisplayCell(&m_table, cell, column, index.row());
            if (!cell.textColor())
                return {};
            return QtBridge::toQColor(*cell.textColor()->CGColor());
        }
        const NSObjectValue& value = cell.objectValue();
        if (value.isNull())
            return QString();
        if (const std::string* text = value.string())
            return QString::fromStdString(*text);
        if (const NSNumber* number = value.number())
            return QString::fromStdString(number->stringValue());
        return QString::fromStdString(value.description());
    }

    // Hands edited text to the data source as a string, so a typed 12 arrives as "12" and not as a
    // number; converting it is up to the data source. Other roles are refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // An invalid index has column -1, which turns into a huge std::size_t and fails the range
        // check too.
        if (role != Qt::EditRole || !m_table.m_dataSource || std::size_t(index.column()) >= m_table.m_columns.size())
            return false;
        m_table.m_dataSource->tableViewSetObjectValue(&m_table, NSObjectValue(value.toString().toStdString()),
                                                      m_table.m_columns[std::size_t(index.column())].get(),
                                                      index.row());
        // Makes the view ask for the cell again, so it shows what the data source kept, even if
        // that differs from what was typed.
        emit dataChanged(index, index);
        return true;
    }

    // All rows can be selected; whether a cell can be edited depends on its column alone, not on
    // its row.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (std::size_t(index.column()) < m_table.m_columns.size()
            && m_table.m_columns[std::size_t(index.column())]->isEditable())
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
            || std::size_t(section) >= m_table.m_columns.size())
            return {};
        return QString::fromStdString(m_table.m_columns[std::size_t(section)]->title());
    }

    // The change has to happen between the two calls, because rowCount and columnCount read the
    // table's fields directly and the view must not see new counts without a reset. Qt's selection
    // is lost on the way, so callers follow with showSelectionInQt.
    void reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // Both ends are included and must lie inside the table, since index() gives an invalid index
    // outside it; reloadDataForRowIndexes clips them first.
    void cellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn)
    {
        emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn));
    }
    // With no columns the last section would be -1, so it is held at 0.
    void headerChanged() { emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount({}) - 1)); }

private:
    NSTableView& m_table;
};

NSTableView::NSTableView(QWidget* parent) : NSControl(parent)
{
    setUp();
}

NSTableView::NSTableView(CGRect frame) : NSControl(frame)
{
    setUp();
}

NSTableView::~NSTableView()
{
    // Columns are shared and may outlive the table; without this their setters would call into a
    // destroyed one.
    for (const auto& column : m_columns)
        column->m_tableView = nullptr;
    // The Qt view goes before the model it shows.
    delete m_qTableView;
    // The model was created without a Qt parent, so nothing else deletes it.
    delete m_model;
}

void NSTableView::setUp()
{
    m_model = new Model(*this);
    m_qTableView = new QTableView(this);
    m_qTableView->setModel(m_model);
    m_qTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_qTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicks and keys open no cell editor, even in columns whose cells are flagged as editable.
    m_qTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt must not sort by itself: a header click goes to clickHeaderOfColumn and the data source
    // orders the rows.
    m_qTableView->setSortingEnabled(false);
    m_qTableView->setShowGrid(false);
    m_qTableView->setWordWrap(false);
    m_qTableView->verticalHeader()->hide();
    m_qTableView->verticalHeader()->setDefaultSectionSize(20);
    m_qTableView->horizontalHeader()->setSortIndicatorShown(false);
    m_qTableView->horizontalHeader()->setHighlightSections(false);
    // The last column fills the space left over, so it can be drawn wider than its own width says.
    m_qTableView->horizontalHeader()->setStretchLastSection(true);
    // Drags over the rows go to the table view itself (its registered types).
    m_qTableView->setAcceptDrops(false);
    m_qTableView->viewport()->setAcceptDrops(false);
    m_qTableView->setGeometry(rect());

    // setModel creates the selection model, so this connection has to come after it. The view is
    // the context object of these connections, which ends them when the destructor deletes it.
    QObject::connect(m_qTableView->selectionModel(), &QItemSelectionModel::selectionChanged, m_qTableView,
                     [this] { selectionChangedInQt(); });
    QObject::connect(m_qTableView->horizontalHeader(), &QHeaderView::sectionClicked, m_qTableView,
                     [this](int section) { clickHeaderOfColumn(section); });
    QObject::connect(m_qTableView, &QAbstractItemView::clicked, m_qTableView, [this](const QModelIndex& index) {
        // The clicked cell is set only while the action is sent, so that the target can ask for
        // it, and goes back to -1 afterwards.
        m_clickedRow = index.row();
        m_clickedColumn = index.column();
        sendAction(action(), target());
        m_clickedRow = m_clickedColumn = -1;
    });
    QObject::connect(m_qTableView, &QAbstractItemView::doubleClicked, m_qTableView, [this](const QModelIndex& index) {
        m_clickedRow = index.row();
        m_clickedColumn = index.column();
        // The first click of a double click has already sent the plain action by the time this one
        // goes out.
        sendAction(m_doubleAction, target());
        m_clickedRow = m_clickedColumn = -1;
    });
}

void NSTableView::resizeEvent(QResizeEvent* event)
{
    NSControl::resizeEvent(event);
    m_qTableView->setGeometry(rect());
}

void NSTableView::setDataSource(NSTableViewDataSource* dataSource)
{
    // The data source is not owned: it must stay alive while set here. Setting nullptr leaves the
    // table with zero rows and so with no selection.
    m_dataSource = dataSource;
    reloadData();
}

void NSTableView::setDelegate(NSTableViewDelegate* delegate)
{
    m_delegate = delegate;
    // The delegate affects colours, not the row count, so a repaint is enough. Rows already
    // selected are not put to the new delegate.
    m_qTableView->viewport()->update();
}

// Appends the column, taking it out of the table it was in. Adding one this table already has
// moves it to the end: A, B, C with A added again becomes B, C, A.
void NSTableView::addTableColumn(std::shared_ptr<NSTableColumn> column)
{
    if (!column)
        return;
    // The shared pointer held by this call keeps the column alive while the other table drops its
    // own.
    if (NSTableView* previous = column->tableView())
        previous->removeTableColumn(column.get());
    column->m_tableView = this;
    m_model->reset([&] { m_columns.push_back(std::move(column)); });
    // Qt keeps width and visibility by position, not by column, so they are applied again to every
    // column after the list changes.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        columnDidChange(m_columns[i].get());
    showSelectionInQt();
}

void NSTableView::removeTableColumn(NSTableColumn* column)
{
    const auto found =
        std::find_if(m_columns.begin(), m_columns.end(), [&](const auto& c) { return c.get() == column; });
    if (found == m_columns.end())
        return;
    (*found)->m_tableView = nullptr;
    // The list may have held the last reference, so the column can be destroyed here; its link to
    // the table is cleared before that, and the pointer passed in must not be used afterwards.
    m_model->reset([&] { m_columns.erase(found); });
    for (const auto& c : m_columns)
        columnDidChange(c.get());
    showSelectionInQt();
}

// Called by the column's setters and after columns are added or removed. It copies width and
// visibility to Qt, while the title is read again through headerData.
void NSTableView::columnDidChange(NSTableColumn* column)
{
    const NSInteger index = columnWithIdentifier(column->identifier());
    if (index < 0)
        return;
    m_qTableView->setColumnWidth(int(index), int(column->width()));
    m_qTableView->setColumnHidden(int(index), column->isHidden());
    m_model->headerChanged();
}

NSTableColumn* NSTableView::tableColumnWithIdentifier(const std::string& identifier) const
{
    const NSInteger index = columnWithIdentifier(identifier);
    return index < 0 ? nullptr : m_columns[std::size_t(index)].get();
}

NSInteger NSTableView::columnWithIdentifier(const std::string& identifier) const
{
    const auto found =
        std::find_if(m_columns.begin(), m_columns.end(), [&](const auto& c) { return c->identifier() == identifier; });
    return found == m_columns.end() ? -1 : NSInteger(found - m_columns.begin());
}

// Reads the row count anew and trims the selection to it. With rows {1, 4, 7} selected, 7 the last
// one, and a new count of 5, the selection becomes {1, 4} and the selected row 4.
void NSTableView::reloadData()
{
    // The data source is asked before the reset begins; a negative count is taken as 0.
    const NSInteger rows = m_dataSource ? std::max<NSInteger>(0, m_dataSource->numberOfRowsInTableView(this)) : 0;
    m_model->reset([&] { m_rowCount = rows; });
    const NSIndexSet before = m_selection;
    NSMutableIndexSet kept(m_selection);
    // The range runs from the new count up to NSNotFound, which covers every index that no longer
    // has a row.
    kept.removeIndexesInRange(NSMakeRange(NSUInteger(rows), NSUInteger(NSNotFound) - NSUInteger(rows)));
    m_selection = kept;
    if (!m_selection.containsIndex(m_lastSelected))
        m_lastSelected = m_selection.count() ? m_selection.lastIndex() : -1;
    showSelectionInQt();
    // The delegate hears of a reload only if it dropped selected rows, and by then the table and
    // Qt both hold the new selection.
    if (!(before == m_selection) && m_delegate)
        m_delegate->tableViewSelectionDidChange(this);
}

// The row count is not asked for again, so added or removed rows need reloadData.
void NSTableView::reloadDataForRowIndexes(const NSIndexSet& rows, const NSIndexSet& columns)
{
    // Each run of rows and columns asks the data source again for just those cells.
    rows.enumerateRangesUsingBlock([&](NSRange rowRange, bool*) {
        columns.enumerateRangesUsingBlock([&](NSRange columnRange, bool*) {
            // Ranges are clipped to the table and turned into inclusive ends: rows 3 to 9 in a
            // table of 5 become 3 to 4. A range starting past the end gives a last index below its
            // first and is skipped.
            const NSInteger lastRow =
                std::min<NSInteger>(NSInteger(rowRange.location + rowRange.length) - 1, m_rowCount - 1);
            const NSInteger lastColumn =
                std::min<NSInteger>(NSInteger(columnRange.location + columnRange.length) - 1, numberOfColumns() - 1);
            if (NSInteger(rowRange.location) <= lastRow && NSInteger(columnRange.location) <= lastColumn)
                m_model->cellsChanged(int(rowRange.location), int(lastRow), int(columnRange.location), int(lastColumn));
        });
    });
}

// Qt looks up rows and columns in viewport coordinates, which start below the header, so a point
// of the table has to be mapped before rowAt or columnAt can use it.
QPointF NSTableView::qtViewportPoint(CGPoint point) const
{
    return m_qTableView->viewport()->mapFrom(this, qtPointFromBounds(point));
}

NSInteger NSTableView::rowAtPoint(CGPoint point) const
{
    return m_qTableView->rowAt(int(qtViewportPoint(point).y()));
}

NSInteger NSTableView::columnAtPoint(CGPoint point) const
{
    return m_qTableView->columnAt(int(qtViewportPoint(point).x()));
}

void NSTableView::scrollRowToVisible(NSInteger row)
{
    // Qt scrolls to a cell, not to a row; without a column there is no valid index to give it.
    if (row >= 0 && row < m_rowCount && !m_columns.empty())
        m_qTableView->scrollTo(m_model->index(int(row), 0));
}

NSInteger NSTableView::selectedRow() const
{
    return m_selection.count() ? m_lastSelected : -1;
}

// Sets or extends the selection from code. Neither tableViewShouldSelectRow nor
// m_allowsEmptySelection is consulted; those limit only what the user does, in
// selectionChangedInQt.
void NSTableView::selectRowIndexes(const NSIndexSet& indexes, bool byExtendingSelection)
{
    NSMutableIndexSet selection(byExtendingSelection ? m_selection : NSIndexSet());
    indexes.enumerateIndexesUsingBlock([&](NSInteger row, bool*) {
        if (row < m_rowCount)
            selection.addIndex(row);
    });
    // With multiple selection off, the highest requested row wins: asking for {2, 4} selects 4,
    // and extending {1} by {3} leaves {3}.
    if (!m_allowsMultipleSelection && selection.count() > 1) {
        const NSInteger last = indexes.count() ? indexes.lastIndex() : selection.lastIndex();
        selection = NSMutableIndexSet(last);
    }
    const bool changed = !(selection == m_selection);
    m_selection = selection;
    // The selected row is the highest one just requested, not the highest selected: extending {5}
    // by {2} gives {2, 5} with 2 as the selected row. Otherwise the old one stays if it is still
    // selected.
    if (indexes.count() && indexes.lastIndex() < m_rowCount)
        m_lastSelected = indexes.lastIndex();
    else if (!m_selection.containsIndex(m_lastSelected))
        m_lastSelected = m_selection.count() ? m_selection.lastIndex() : -1;
    showSelectionInQt();
    // Called last, so the delegate can read the new selection, and skipped when the rows are the
    // same as before.
    if (changed && m_delegate)
        m_delegate->tableViewSelectionDidChange(this);
}

// Selects the remaining rows afresh, which also makes the highest of them the selected row: taking
// 1 out of {1, 4, 6} gives 6. A row that isn't selected changes nothing.
void NSTableView::deselectRow(NSInteger row)
{
    if (!m_selection.containsIndex(row))
        return;
    NSMutableIndexSet selection(m_selection);
    selection.removeIndex(row);
    selectRowIndexes(selection, false);
}

void NSTableView::deselectAll(NSObject*)
{
    selectRowIndexes(NSIndexSet(), false);
}

// Does nothing in single selection mode, where the request would otherwise shrink to the last row.
void NSTableView::selectAll(NSObject*)
{
    if (m_allowsMultipleSelection && m_rowCount > 0)
        selectRowIndexes(NSIndexSet(NSMakeRange(0, NSUInteger(m_rowCount))), false);
}

void NSTableView::setAllowsMultipleSelection(bool allows)
{
    m_allowsMultipleSelection = allows;
    // In Qt's extended mode a plain click still replaces the selection; Ctrl or Shift adds to it.
    m_qTableView->setSelectionMode(allows ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// Copies m_selection to Qt. Its rows must be below the row count, because they are turned into
// model indexes.
void NSTableView::showSelectionInQt()
{
    // Qt emits selectionChanged during select(); the flag stops selectionChangedInQt from taking
    // that for a user's change.
    m_syncingSelection = true;
    QItemSelection selection;
    const int lastColumn = std::max(0, int(m_columns.size()) - 1);
    if (!m_columns.empty())
        m_selection.enumerateRangesUsingBlock([&](NSRange range, bool*) {
            // One rectangle per run: {1, 2, 3, 7} gives two. Each spans all columns, since
            // selectedRows() later reports only rows that are selected in every column.
            selection.select(m_model->index(int(range.location), 0),
                             m_model->index(int(range.location + range.length - 1), lastColumn));
        });
    // An empty selection clears Qt's, which is how deselecting shows.
    m_qTableView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncingSelection = false;
}

// Takes over a selection the user made, after the delegate and the empty-selection rule have had
// their say.
void NSTableView::selectionChangedInQt()
{
    if (m_syncingSelection)
        return;
    NSMutableIndexSet rows;
    // Rows that were selected before stay without asking; the delegate decides on new ones only.
    for (const QModelIndex& index : m_qTableView->selectionModel()->selectedRows())
        if (m_selection.containsIndex(index.row()) || !m_delegate
            || m_delegate->tableViewShouldSelectRow(this, index.row()))
            rows.addIndex(index.row());
    // When empty is not allowed, the old rows are put back in Qt and the delegate isn't told, as
    // nothing has changed.
    if (rows.count() == 0 && !m_allowsEmptySelection && m_selection.count()) {
        showSelectionInQt();
        return;
    }
    const QModelIndex current = m_qTableView->selectionModel()->currentIndex();
    const bool changed = !(rows == m_selection);
    m_selection = rows;
    // Qt's current row becomes the selected row if it passed the filter, otherwise the highest row
    // left, or -1 for none.
    m_lastSelected = current.isValid() && rows.containsIndex(current.row()) ? current.row()
        : rows.count()                                                      ? rows.lastIndex()
                                                                            : -1;
    // Takes the highlight off rows the delegate refused, which Qt had already selected.
    showSelectionInQt();
    if (changed && m_delegate)
        m_delegate->tableViewSelectionDidChange(this);
}

void NSTableView::setSortDescriptors(std::vector<NSSortDescriptor> descriptors)
{
    // Equal descriptors end here, so a data source that sets the same ones again from its callback
    // doesn't cause a loop.
    if (descriptors == m_sortDescriptors)
        return;
    std::vector<NSSortDescriptor> old = std::move(m_sortDescriptors);
    m_sortDescriptors = std::move(descriptors);
    showSortIndicator();
    // The table already holds the new descriptors at this point; the old ones are passed along for
    // comparison.
    if (m_dataSource)
        m_dataSource->tableViewSortDescriptorsDidChange(this, old);
}

void NSTableView::clickHeaderOfColumn(NSInteger column)
{
    if (column < 0 || column >= numberOfColumns())
        return;
    // A column without a prototype isn't sortable, and a click on its header leaves the order
    // alone.
    const auto& prototype = m_columns[std::size_t(column)]->sortDescriptorPrototype();
    if (!prototype)
        return;
    // A second click on the column that sorts first reverses it; another column goes first
    // with its prototype, the others keep their order behind it.
    NSSortDescriptor first = *prototype;
    if (!m_sortDescriptors.empty() && m_sortDescriptors.front().key() == prototype->key())
        first = m_sortDescriptors.front().reversedSortDescriptor();
    // With name, size as the order, a click on size gives size, name and a second click gives size
    // reversed, name. Skipping the clicked key in the loop keeps it from appearing twice.
    std::vector<NSSortDescriptor> descriptors{first};
    for (const auto& d : m_sortDescriptors)
        if (d.key() != first.key())
            descriptors.push_back(d);
    setSortDescriptors(std::move(descriptors));
}

// Puts the arrow on the first column whose prototype has the key of the leading descriptor, and
// hides it if there is no such column or no descriptor. With Qt's sorting off, this only draws and
// reorders nothing.
void NSTableView::showSortIndicator()
{
    QHeaderView* header = m_qTableView->horizontalHeader();
    for (NSInteger i = 0; !m_sortDescriptors.empty() && i < numberOfColumns(); ++i) {
        const auto& prototype = m_columns[std::size_t(i)]->sortDescriptorPrototype();
        if (prototype && prototype->key() == m_sortDescriptors.front().key()) {
            header->setSortIndicatorShown(true);
            header->setSortIndicator(int(i),
                                     m_sortDescriptors.front().ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
            return;
        }
    }
    header->setSortIndicatorShown(false);
}

bool NSTableView::usesAlternatingRowBackgroundColors() const
{
    return m_qTableView->alternatingRowColors();
}

void NSTableView::setUsesAlternatingRowBackgroundColors(bool uses)
{
    m_qTableView->setAlternatingRowColors(uses);
}

std::pair<NSInteger, NSTableViewDropOperation> NSTableView::proposedDropAtPoint(CGPoint point) const
{
    const QPointF inViewport = qtViewportPoint(point);
    const int row = m_qTableView->rowAt(int(inViewport.y()));
    // Below the last row the drop goes to the end, which also covers a table without rows.
    if (row < 0)
        return {m_rowCount, NSTableViewDropAbove};
    const double top = m_qTableView->rowViewportPosition(row);
    const double height = std::max(1, m_qTableView->rowHeight(row));
    const double offset = inViewport.y() - top;
    // The quarters of a row 20 high: offsets below 5 mean above this row, 5 up to 15 on it, and 15
    // or more above the next one.
    if (offset < height / 4)
        return {row, NSTableViewDropAbove};
    if (offset >= height * 3 / 4)
        return {row + 1, NSTableViewDropAbove};
    return {row, NSTableViewDropOn};
}

// Counts only when called from within tableViewValidateDrop, since each validation first
// overwrites both fields with the proposed position.
void NSTableView::setDropRow(NSInteger row, NSTableViewDropOperation operation)
{
    m_dropRow = row;
    m_dropOperation = operation;
}

NSDragOperation NSTableView::validateDrop(const NSDraggingInfo& info)
{
    const auto [row, operation] = proposedDropAtPoint(convertPointFromView(info.draggingLocation(), nullptr));
    // Stored before the data source is asked, so that a setDropRow call made while it answers
    // replaces them.
    m_dropRow = row;
    m_dropOperation = operation;
    if (!m_dataSource)
        return NSDragOperationNone;
    return m_dataSource->tableViewValidateDrop(this, info, row, operation);
}

NSDragOperation NSTableView::draggingEntered(const NSDraggingInfo& info)
{
    return validateDrop(info);
}

NSDragOperation NSTableView::draggingUpdated(const NSDraggingInfo& info)
{
    return validateDrop(info);
}

bool NSTableView::performDragOperation(const NSDraggingInfo& info)
{
    // Validates once more at the drop point, so the row and operation passed on belong to this
    // position and include any change the data source makes.
    if (!m_dataSource || validateDrop(info) == NSDragOperationNone)
        return false;
    return m_dataSource->tableViewAcceptDrop(this, info, m_dropRow, m_dropOperation);
}
