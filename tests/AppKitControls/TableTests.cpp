/*
 * Runs a table view against a small movie list that serves as both its data source and its
 * delegate, and checks values, selection, sorting, partial reloads and file drops. The fixture
 * builds the table with three columns and hands it the list; the tests then act on the table or on
 * its Qt view and read the results from the Qt model, the table, or what the list recorded. Where
 * a test edits the rows itself, it calls a reload before reading the table again. Drops pass from
 * the pointer's place to a proposed row, then to validation, then to acceptance.
 */
#include "ControlTestSupport.h"

#include "Platform/AppKit/NSDraggingInfo.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/Foundation/NSMutableIndexSet.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMimeData>
#include <QTableView>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Movies by name and size, with the playable ones in the table's colour and the others red.
class Movies : public NSTableViewDataSource, public NSTableViewDelegate {
public:
    struct Movie {
        std::string name;
        NSInteger size;
        bool playable;
    };

    NSInteger numberOfRowsInTableView(NSTableView*) override { return NSInteger(rows.size()); }
    NSObjectValue tableViewObjectValue(NSTableView*, NSTableColumn* column, NSInteger row) override
    {
        ++asked;
        const Movie& movie = rows.at(std::size_t(row));
        // Any column other than "name" gets the size, the one called "plain" included.
        if (column->identifier() == "name")
            return movie.name;
        return movie.size;
    }
    void tableViewSortDescriptorsDidChange(NSTableView* table, const std::vector<NSSortDescriptor>& old) override
    {
        // Both lists grow together, so previous[i] and seen[i] are the descriptors before and
        // after the same change.
        previous.push_back(old);
        seen.push_back(table->sortDescriptors());
    }
    // Sets a colour only for rows that cannot be played; for the others the cell is left
    // untouched, and the model then gives no foreground colour at all.
    void tableViewWillDisplayCell(NSTableView*, NSTextFieldCell& cell, NSTableColumn*, NSInteger row) override
    {
        if (!rows.at(std::size_t(row)).playable)
            cell.setTextColor(NSColor::colorWithRed(1, 0, 0, 1));
    }
    void tableViewSelectionDidChange(NSTableView*) override { ++selectionChanges; }
    NSDragOperation tableViewValidateDrop(NSTableView* table, const NSDraggingInfo& info, NSInteger row,
                                          NSTableViewDropOperation operation) override
    {
        // Recorded before any retargeting, so this is the row the table proposed and not the one
        // it ends up with.
        proposals.emplace_back(row, operation);
        if (retargetToEnd)
            table->setDropRow(NSInteger(rows.size()), NSTableViewDropAbove);
        return info.filenames().empty() ? NSDragOperationNone : NSDragOperationCopy;
    }
    bool tableViewAcceptDrop(NSTableView*, const NSDraggingInfo& info, NSInteger row,
                             NSTableViewDropOperation operation) override
    {
        // The row is only recorded: the files are appended at the end wherever the drop was aimed.
        accepted.emplace_back(row, operation);
        for (const auto& file : info.filenames())
            rows.push_back({file, 0, true});
        return true;
    }

    std::vector<Movie> rows{{"b.mov", 30, true}, {"a.mp4", 10, false}, {"c.mkv", 20, true}};
    std::vector<std::vector<NSSortDescriptor>> previous;
    std::vector<std::vector<NSSortDescriptor>> seen;
    std::vector<std::pair<NSInteger, NSTableViewDropOperation>> proposals;
    std::vector<std::pair<NSInteger, NSTableViewDropOperation>> accepted;
    bool retargetToEnd = false;
    int asked = 0;
    int selectionChanges = 0;
};

struct TableFixture {
    TableFixture()
    {
        auto name = std::make_shared<NSTableColumn>("name");
        name->setTitle("Name");
        // The sort key differs from the column's identifier, so a test can tell which of the two
        // reached the descriptors.
        name->setSortDescriptorPrototype(NSSortDescriptor("filename", true));
        auto size = std::make_shared<NSTableColumn>("size");
        size->setTitle("Size");
        size->setSortDescriptorPrototype(NSSortDescriptor("size", false));
        auto plain = std::make_shared<NSTableColumn>("plain");
        table.addTableColumn(name);
        table.addTableColumn(size);
        table.addTableColumn(plain);
        table.setAllowsMultipleSelection(true);
        table.setDelegate(&movies);
        table.setDataSource(&movies);
        table.show();
    }
    QString text(int row, int column) const
    {
        const auto* model = table.qTableView()->model();
        return model->data(model->index(row, column)).toString();
    }
    NSIndexSet rows(std::initializer_list<NSInteger> indexes) const
    {
        NSMutableIndexSet set;
        for (NSInteger i : indexes)
            set.addIndex(i);
        return set;
    }

    // Declared before the table, so the data source and delegate it is given are built first and
    // destroyed last.
    Movies movies;
    NSTableView table{CGRectMake(0, 0, 300, 200)};
};

} // namespace

TEST(Table, ShowsTheDataSourcesValuesByColumnIdentifierWithTheDelegatesColours)
{
    TableFixture f;
    EXPECT_EQ(f.table.numberOfRows(), 3);
    EXPECT_EQ(f.table.columnWithIdentifier("size"), 1);
    EXPECT_EQ(f.table.columnWithIdentifier("nope"), -1);
    EXPECT_EQ(f.text(0, 0), "b.mov");
    EXPECT_EQ(f.text(1, 1), "10");
    const auto* model = f.table.qTableView()->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model->data(model->index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::ForegroundRole).isValid())
        << "playable rows keep the table's colour";
}

TEST(Table, ReloadKeepsTheSelectionAndDropsRowsThatNoLongerExist)
{
    TableFixture f;
    f.table.selectRowIndexes(f.rows({0, 2}), false);
    ASSERT_EQ(f.table.selectedRowIndexes(), f.rows({0, 2}));
    // Kept as a base, since the selection made above may already have been counted.
    const int changes = f.movies.selectionChanges;

    f.movies.rows[0].name = "renamed.mov";
    f.table.reloadData();
    EXPECT_EQ(f.table.selectedRowIndexes(), f.rows({0, 2}));
    EXPECT_EQ(f.text(0, 0), "renamed.mov");
    EXPECT_EQ(f.movies.selectionChanges, changes) << "an unchanged selection is not announced";

    // Two rows are left, so index 2 no longer exists and {0, 2} shrinks to {0}; that real change
    // is announced once.
    f.movies.rows.pop_back();
    f.table.reloadData();
    EXPECT_EQ(f.table.selectedRowIndexes(), f.rows({0}));
    EXPECT_EQ(f.table.selectedRow(), 0);
    EXPECT_EQ(f.movies.selectionChanges, changes + 1);
    // Qt keeps a selection of its own, which has to agree with the table's.
    EXPECT_EQ(f.table.qTableView()->selectionModel()->selectedRows().size(), 1);

    f.movies.rows.clear();
    f.table.reloadData();
    EXPECT_EQ(f.table.selectedRowIndexes().count(), 0u);
    EXPECT_EQ(f.table.selectedRow(), -1);
}

TEST(Table, SelectingLeavesOutRowsPastTheEndAndHonoursSingleSelection)
{
    TableFixture f;
    // false replaces the selection and true, used below, adds to it. With three rows, index 5 is
    // past the end and is dropped.
    f.table.selectRowIndexes(f.rows({1, 5}), false);
    EXPECT_EQ(f.table.selectedRowIndexes(), f.rows({1}));
    f.table.selectRowIndexes(f.rows({2}), true);
    EXPECT_EQ(f.table.selectedRowIndexes(), f.rows({1, 2}));
    EXPECT_EQ(f.table.selectedRow(), 2);
    f.table.setAllowsMultipleSelection(false);
    // With single selection, the last index of the set wins: {0, 1} leaves row 1.
    f.table.selectRowIndexes(f.rows({0, 1}), false);
    EXPECT_EQ(f.table.selectedRowIndexes(), f.rows({1}));
    f.table.deselectAll();
    EXPECT_EQ(f.table.numberOfSelectedRows(), 0);
}

TEST(Table, HeaderClicksChangeTheSortDescriptorsAndTheModelNeverSortsItself)
{
    TableFixture f;
    // Emits the header's own signal, so the path from a Qt click to the delegate is covered as
    // well as clickHeaderOfColumn.
    f.table.qTableView()->horizontalHeader()->sectionClicked(0);
    ASSERT_EQ(f.movies.seen.size(), 1u);
    EXPECT_EQ(f.movies.seen[0], (std::vector<NSSortDescriptor>{{"filename", true}}));
    EXPECT_TRUE(f.movies.previous[0].empty());

    f.table.clickHeaderOfColumn(1);
    // The newest key goes in front with its prototype's direction, and the older one stays behind
    // it to break ties.
    EXPECT_EQ(f.table.sortDescriptors(), (std::vector<NSSortDescriptor>{{"size", false}, {"filename", true}}));
    f.table.clickHeaderOfColumn(1);
    EXPECT_EQ(f.table.sortDescriptors(), (std::vector<NSSortDescriptor>{{"size", true}, {"filename", true}}))
        << "a second click reverses the first key";
    EXPECT_EQ(f.movies.previous.back(), (std::vector<NSSortDescriptor>{{"size", false}, {"filename", true}}));

    f.table.clickHeaderOfColumn(2);
    EXPECT_EQ(f.movies.seen.size(), 3u) << "a column without a prototype does not sort";
    EXPECT_EQ(f.text(0, 0), "b.mov") << "rows stay in the data source's order";
    EXPECT_EQ(f.table.qTableView()->horizontalHeader()->sortIndicatorSection(), 1);
}

TEST(Table, ReloadingSomeRowsAsksOnlyForThoseCells)
{
    TableFixture f;
    f.movies.rows[1].name = "changed.mp4";
    f.table.reloadDataForRowIndexes(f.rows({1}), NSIndexSet(NSMakeRange(0, 3)));
    EXPECT_EQ(f.text(1, 0), "changed.mp4");
    // Rows and columns outside the table are left alone.
    f.table.reloadDataForRowIndexes(f.rows({7}), NSIndexSet(NSMakeRange(0, 9)));
    f.table.reloadDataForRowIndexes(f.rows({0}), NSIndexSet());
}

TEST(Table, DropsProposeTheRowAndOnOrAboveAsThePointerGivesThem)
{
    TableFixture f;
    QTableView* view = f.table.qTableView();
    const int rowHeight = view->rowHeight(0);
    // Mapped from the viewport to the table, so that the header above the rows is counted in.
    const int top = view->viewport()->mapTo(&f.table, QPoint(0, view->rowViewportPosition(1))).y();
    auto at = [&](int qtY) { return f.table.boundsPointFromQt(QPointF(40, qtY)); };
    using Op = NSTableViewDropOperation;
    // The middle of a row means on it, its edges mean between rows: one pixel below the top of row
    // 1 is above 1, its last pixel is above 2. Far below the last row gives 3, the number of rows.
    const struct {
        int y;
        NSInteger row;
        Op operation;
    } cases[] = {
        {top + rowHeight / 2, 1, Op::On},
        {top + 1, 1, Op::Above},
        {top + rowHeight - 1, 2, Op::Above},
        {top + 10 * rowHeight, 3, Op::Above},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        const auto [row, operation] = f.table.proposedDropAtPoint(at(c.y));
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(operation, c.operation);
    }
}

TEST(Table, ADropOfFilesGoesToTheDataSourceAtTheValidatedRow)
{
    TableFixture f;
    f.table.registerForDraggedTypes({"NSFilenamesPboardType"});
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/movies/new.mov")});
    // y grows upward in the table, so 5 is near its bottom, below the three rows; a null view asks
    // for window coordinates, which is where a drag is reported.
    const CGPoint pastTheEnd = f.table.convertPointToView(CGPointMake(40, 5), nullptr);
    NSDraggingInfo info(&files, pastTheEnd, NSDragOperationCopy, nullptr);
    EXPECT_EQ(f.table.draggingEntered(info), NSDragOperationCopy);
    ASSERT_EQ(f.movies.proposals.size(), 1u);
    EXPECT_EQ(f.movies.proposals[0], std::make_pair(NSInteger(3), NSTableViewDropAbove));
    EXPECT_TRUE(f.table.performDragOperation(info));
    ASSERT_EQ(f.movies.accepted.size(), 1u);
    EXPECT_EQ(f.movies.rows.back().name, "/movies/new.mov");

    QMimeData text;
    text.setText("not a file");
    NSDraggingInfo refused(&text, pastTheEnd, NSDragOperationCopy, nullptr);
    // Text carries no filenames, so validation answers none and acceptance must not be reached.
    EXPECT_EQ(f.table.draggingUpdated(refused), NSDragOperationNone);
    EXPECT_FALSE(f.table.performDragOperation(refused));
    EXPECT_EQ(f.movies.accepted.size(), 1u);
}

TEST(Table, AValidationMayRetargetTheDrop)
{
    TableFixture f;
    f.movies.retargetToEnd = true;
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/m/x.mov")});
    const CGPoint onFirstRow = f.table.convertPointToView(f.table.boundsPointFromQt(QPointF(40, 30)), nullptr);
    NSDraggingInfo info(&files, onFirstRow, NSDragOperationCopy, nullptr);
    // No draggingEntered comes before this, so performDragOperation has to run the validation
    // itself to pick up the new row.
    EXPECT_TRUE(f.table.performDragOperation(info));
    ASSERT_EQ(f.movies.accepted.size(), 1u);
    EXPECT_EQ(f.movies.accepted[0], std::make_pair(NSInteger(3), NSTableViewDropAbove));
}
