#pragma once

#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSTableColumn.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSSortDescriptor.h"

#include <memory>
#include <string>
#include <vector>

class NSTableView;
class QTableView;

enum class NSTableViewDropOperation : NSUInteger {
    On = 0,
    Above = 1,
};
inline constexpr NSTableViewDropOperation NSTableViewDropOn = NSTableViewDropOperation::On;
inline constexpr NSTableViewDropOperation NSTableViewDropAbove = NSTableViewDropOperation::Above;

// Where the table's rows come from (cell-based: a value per column and row).
class NSTableViewDataSource {
public:
    virtual ~NSTableViewDataSource() = default;
    virtual NSInteger numberOfRowsInTableView(NSTableView* tableView) = 0;
    virtual NSObjectValue tableViewObjectValue(NSTableView* tableView, NSTableColumn* column, NSInteger row) = 0;
    // An edited value.
    virtual void tableViewSetObjectValue(NSTableView*, const NSObjectValue&, NSTableColumn*, NSInteger) {}
    // The user clicked a sortable header: the table's sortDescriptors have changed; sorting
    // the rows (and reloading) is the data source's business.
    virtual void tableViewSortDescriptorsDidChange(NSTableView*, const std::vector<NSSortDescriptor>& oldDescriptors)
    {
        (void)oldDescriptors;
    }
    // A drag over the table, at a row and on it or above it: answers what the drop would do
    // (none refuses). setDropRow may retarget it.
    virtual NSDragOperation tableViewValidateDrop(NSTableView*, const NSDraggingInfo&, NSInteger row,
                                                  NSTableViewDropOperation operation)
    {
        (void)row;
        (void)operation;
        return NSDragOperationNone;
    }
    virtual bool tableViewAcceptDrop(NSTableView*, const NSDraggingInfo&, NSInteger row,
                                     NSTableViewDropOperation operation)
    {
        (void)row;
        (void)operation;
        return false;
    }
};

class NSTableViewDelegate {
public:
    virtual ~NSTableViewDelegate() = default;
    // Before a cell is drawn: the delegate may change its text colour.
    virtual void tableViewWillDisplayCell(NSTableView*, NSTextFieldCell&, NSTableColumn*, NSInteger) {}
    // The text shown while the pointer rests on a cell; empty for none.
    virtual std::string tableViewToolTip(NSTableView*, NSTableColumn*, NSInteger) { return {}; }
    virtual bool tableViewShouldSelectRow(NSTableView*, NSInteger) { return true; }
    virtual void tableViewSelectionDidChange(NSTableView*) {}
};

// A cell-based table over QTableView. Columns are found by identifier; each cell's value
// comes from the data source and is shown as text (numbers plainly, null as nothing), its
// colour from the delegate's willDisplayCell.
//
// The table never sorts: a click on the header of a column with a sort descriptor prototype
// changes sortDescriptors (the prototype first, reversed on a second click) and tells the data
// source, which sorts and reloads. reloadData asks the data source again and keeps the
// selection, dropping the indexes at or past the new row count. Drops ask the data source with
// the row and on/above as the pointer gives them: on a row in its middle half, above a row
// near its top edge, above the next one near its bottom edge, above the row count past the
// last row.
class NSTableView : public NSControl {
public:
    explicit NSTableView(QWidget* parent = nullptr);
    explicit NSTableView(CGRect frame);
    ~NSTableView() override;

    std::string className() const override { return "NSTableView"; }

    NSTableViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(NSTableViewDataSource* dataSource);
    NSTableViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(NSTableViewDelegate* delegate);

    // --- Columns
    const std::vector<std::shared_ptr<NSTableColumn>>& tableColumns() const { return m_columns; }
    void addTableColumn(std::shared_ptr<NSTableColumn> column);
    void removeTableColumn(NSTableColumn* column);
    NSTableColumn* tableColumnWithIdentifier(const std::string& identifier) const;
    // -1 when absent.
    NSInteger columnWithIdentifier(const std::string& identifier) const;
    NSInteger numberOfColumns() const { return NSInteger(m_columns.size()); }

    // --- Rows
    // The row count of the last reload.
    NSInteger numberOfRows() const { return m_rowCount; }
    void reloadData();
    void reloadDataForRowIndexes(const NSIndexSet& rows, const NSIndexSet& columns);
    // -1 outside the rows.
    NSInteger rowAtPoint(CGPoint point) const;
    NSInteger columnAtPoint(CGPoint point) const;
    void scrollRowToVisible(NSInteger row);

    // --- Selection
    NSIndexSet selectedRowIndexes() const { return m_selection; }
    // The last selected row; -1 for none.
    NSInteger selectedRow() const;
    NSInteger numberOfSelectedRows() const { return NSInteger(m_selection.count()); }
    bool isRowSelected(NSInteger row) const { return m_selection.containsIndex(row); }
    // Indexes outside the rows are left out.
    void selectRowIndexes(const NSIndexSet& indexes, bool byExtendingSelection);
    void deselectRow(NSInteger row);
    void deselectAll(NSObject* sender = nullptr);
    void selectAll(NSObject* sender = nullptr);
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows);
    bool allowsEmptySelection() const { return m_allowsEmptySelection; }
    void setAllowsEmptySelection(bool allows) { m_allowsEmptySelection = allows; }

    // --- Sorting
    const std::vector<NSSortDescriptor>& sortDescriptors() const { return m_sortDescriptors; }
    // Tells the data source when they change.
    void setSortDescriptors(std::vector<NSSortDescriptor> descriptors);
    // What a click on the column's header does.
    void clickHeaderOfColumn(NSInteger column);

    // --- Clicks
    std::string doubleAction() const { return m_doubleAction; }
    void setDoubleAction(const std::string& action) { m_doubleAction = action; }
    // The row and column of the click whose action is being sent; -1 otherwise.
    NSInteger clickedRow() const { return m_clickedRow; }
    NSInteger clickedColumn() const { return m_clickedColumn; }

    bool usesAlternatingRowBackgroundColors() const;
    void setUsesAlternatingRowBackgroundColors(bool uses);

    // --- Drops
    // During validation: the row and operation the drop will use instead of the proposed ones.
    void setDropRow(NSInteger row, NSTableViewDropOperation operation);
    // The row and operation a drag at this point of the table's coordinates proposes.
    std::pair<NSInteger, NSTableViewDropOperation> proposedDropAtPoint(CGPoint point) const;
    NSDragOperation draggingEntered(const NSDraggingInfo& info) override;
    NSDragOperation draggingUpdated(const NSDraggingInfo& info) override;
    bool performDragOperation(const NSDraggingInfo& info) override;

    QTableView* qTableView() const { return m_qTableView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class NSTableColumn;
    class Model;
    void columnDidChange(NSTableColumn* column);
    void setUp();
    NSDragOperation validateDrop(const NSDraggingInfo& info);
    void selectionChangedInQt();
    void showSelectionInQt();
    void showSortIndicator();
    QPointF qtViewportPoint(CGPoint point) const;

    NSTableViewDataSource* m_dataSource = nullptr;
    NSTableViewDelegate* m_delegate = nullptr;
    std::vector<std::shared_ptr<NSTableColumn>> m_columns;
    NSInteger m_rowCount = 0;
    NSIndexSet m_selection;
    NSInteger m_lastSelected = -1;
    bool m_allowsMultipleSelection = false;
    bool m_allowsEmptySelection = true;
    std::vector<NSSortDescriptor> m_sortDescriptors;
    std::string m_doubleAction;
    NSInteger m_clickedRow = -1;
    NSInteger m_clickedColumn = -1;
    NSInteger m_dropRow = -1;
    NSTableViewDropOperation m_dropOperation = NSTableViewDropOn;
    bool m_syncingSelection = false;
    QTableView* m_qTableView = nullptr;
    Model* m_model = nullptr;
};
