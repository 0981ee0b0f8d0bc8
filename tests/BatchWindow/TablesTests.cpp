// The batch window's tables: cell texts of movies and tasks, the colour of unplayable movies,
// sorting by file name, and drops of files and folders on the movies table.

#include "tests/BatchWindow/BatchWindowTestSupport.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSDraggingInfo.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "OrbelAppKit/Core/Sources/Components/LayeredTextField/LayeredTextField.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "tests/Support/Fixtures.h"
#include "Platform/Foundation/NSMutableIndexSet.h"
#include "tests/Support/FileTestSupport.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace BatchTest;

namespace {

// Asks the controller for the value itself, so no drawn cell is involved. Strings come back
// unchanged, a null value becomes "(none)" so that a missing value cannot pass for an empty text,
// and other kinds are turned into their description.
std::string cellText(BatchWindowController& controller, NSTableView* table, const std::string& identifier,
                     NSInteger row)
{
    const NSObjectValue value =
        controller.tableViewObjectValue(table, table->tableColumnWithIdentifier(identifier), row);
    if (const std::string* text = value.string())
        return *text;
    return value.isNull() ? "(none)" : value.description();
}

// A drop of these files on the movies table, as the desktop hands it over.
struct FileDrop {
    // The dragging info is given the address of this member, so a FileDrop has to outlive the
    // infos made from it. A temporary passed straight to dropAndWait lives until that call
    // returns, which covers the accept and the wait.
    QMimeData data;
    explicit FileDrop(const std::vector<fs::path>& paths)
    {
        QList<QUrl> urls;
        for (const auto& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path.string())));
        data.setUrls(urls);
    }
    NSDraggingInfo info() const { return NSDraggingInfo(&data, CGPointZero, NSDragOperationCopy, nullptr); }
};

// Loading goes on after the drop has been accepted, so this waits until no loading is left before
// the caller looks at the list. The result is the controller's answer to the drop and says nothing
// of how many movies came in.
bool dropAndWait(BatchWindowController& controller, const FileDrop& drop, NSInteger row,
                 NSTableViewDropOperation operation = NSTableViewDropAbove)
{
    const bool accepted = controller.tableViewAcceptDrop(controller.moviesTableView(), drop.info(), row, operation);
    waitFor([&] { return controller.loadingsInProgress() == 0; });
    return accepted;
}

} // namespace

TEST(BatchWindowTables, MovieCellsAndTheirColours)
{
    const auto controller = makeController();
    const fs::path folder = moviesFolder("cells", {"Holiday.mp4"});
    // The symbolic links give the shared fixtures names of the test's choosing without copying
    // them.
    fs::create_symlink(OrbelTest::fixturePath(OrbelTest::FixtureMovie::OddSize), folder / "odd.mp4");
    fs::create_symlink(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Rotated90), folder / "phone.mp4");
    // The order of this list fixes the row numbers used below: 0 is Holiday.mp4, 1 is odd.mp4, 2
    // is broken.mov and 3 is phone.mp4.
    loadAndWait(
        *controller,
        {folder / "Holiday.mp4", folder / "odd.mp4", unplayableMovie(folder, "broken.mov"), folder / "phone.mp4"});
    NSTableView* movies = controller->moviesTableView();
    // Four rows for four paths: the unplayable movie is listed too. An assertion, because the
    // cells below are read by row.
    ASSERT_EQ(controller->numberOfRowsInTableView(movies), 4);

    struct Case {
        NSInteger row;
        const char* column;
        std::string text;
    };
    // The expected resolutions end in a space, which is part of the cell's text. A movie that
    // cannot be played still has a size, given as zeros and not as an empty cell.
    const Case cases[] = {
        {0, "filename", "Holiday.mp4"},
        {0, "resolution", "320 x 240 "},
        {0, "duration", "00:00:05:000"},
        {1, "resolution", "161 x 91 "},
        {1, "duration", "00:00:02:000"},
        {2, "filename", "broken.mov"},
        {2, "resolution", "0 x 0 "},
        // A movie stored sideways shows the upright size its frames come out in.
        {3, "resolution", "240 x 320 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellText(*controller, movies, c.column, c.row), c.text) << c.row << " " << c.column;

    // A column the window does not know, and no column at all, give nothing.
    auto other = std::make_shared<NSTableColumn>("other");
    other->setTitle("Other");
    // The two cases differ in what reaches the controller: a real column with an unknown
    // identifier, then a null pointer.
    EXPECT_TRUE(controller->tableViewObjectValue(movies, other.get(), 0).isNull());
    EXPECT_TRUE(controller->tableViewObjectValue(movies, nullptr, 0).isNull());

    // Unplayable rows are red in every column, playable ones black.
    for (const auto& column : movies->tableColumns())
        for (NSInteger row = 0; row < 3; ++row) {
            // A new cell for each row, so the colour found was set by this call and is not left
            // over from the row before.
            NSTextFieldCell cell;
            controller->tableViewWillDisplayCell(movies, cell, column.get(), row);
            ASSERT_TRUE(cell.textColor());
            const auto components = cell.textColor()->CGColor()->components();
            // Row 2 is broken.mov. The number of components is asserted before they are indexed,
            // and all three colour parts are checked, since a first part of 1 alone would also fit
            // white.
            if (row == 2) {
                ASSERT_EQ(components.size(), 4u);
                EXPECT_EQ(components[0], 1);
                EXPECT_EQ(components[1], 0);
                EXPECT_EQ(components[2], 0);
            } else {
                // A first component of 0 is enough to tell this colour from the red of row 2.
                EXPECT_EQ(components[0], 0) << row;
            }
        }
    // The tasks table's cells keep their own colours.
    NSTextFieldCell taskCell;
    controller->tableViewWillDisplayCell(controller->tasksTableView(), taskCell,
                                         controller->tasksTableView()->tableColumns()[0].get(), 0);
    // The cell started without a colour, so finding none shows that the call left it alone.
    EXPECT_FALSE(taskCell.textColor());
}

TEST(BatchWindowTables, TaskCellsAsTheTasksStand)
{
    // The state names compared below are English, so the language is fixed before the window is
    // made.
    NSBundle::setPreferredLanguages({"en"});
    const auto controller = makeController();
    const fs::path home = std::getenv("HOME");
    // The folder lies in the home folder so that the destination column has something to shorten:
    // the path is expected as "~/Grabs".
    const fs::path grabs = home / "Grabs";
    fs::create_directories(grabs);
    const fs::path folder = moviesFolder("tasks", {"Holiday.mp4"});
    const MovieRef movie = Movie::movieWithFileURL(NSURL::fileURLWithPath((folder / "Holiday.mp4").string()));

    struct Case {
        double progress;
        NSInteger frames;
        const char* percent;
        // The frame reached is the progress times the frame count, rounded: 0.5 of 3 is 1.5 and
        // shows 2, while 0.005 of 100 is 0.5 and shows 0. The percentages follow the same
        // rounding: 0.125 is 12.5 and shows 12%, 0.375 is 37.5 and shows 38%.
        const char* frame;
        const char* total;
    };
    // "%.0f" rounds halves to even, as printf does.
    const Case cases[] = {
        {0.5, 3, "50%", "2", "3"},  {0.125, 8, "12%", "1", "8"}, {0.375, 4, "38%", "2", "4"},
        {1.0, 0, "100%", "0", "0"}, {0.0, 12, "0%", "0", "12"},  {0.005, 100, "0%", "0", "100"},
    };
    std::vector<std::shared_ptr<HeldTask>> tasks;
    for (const Case& c : cases) {
        auto task = std::make_shared<HeldTask>(movie, c.progress, c.frames);
        task->setExportURL(NSURL::fileURLWithPath(grabs.string()));
        task->setDelegate(controller);
        tasks.push_back(task);
    }
    // Six tasks have to be at work at the same moment, so the limit is put above that number
    // before they are queued. With a lower limit some would still be waiting and would not read
    // "Processing".
    Defaults[TasksManagerConcurrentTasksCountKey] = 10;
    TasksManager::sharedManager()->addTasksToQueue({tasks.begin(), tasks.end()});
    // The progress is reported some time after queueing. Exact comparison of doubles is fine here,
    // because each task is expected to report the very value it was given.
    ASSERT_TRUE(waitFor([&] {
        for (std::size_t i = 0; i < tasks.size(); ++i)
            if (tasks[i]->progress() != cases[i].progress)
                return false;
        return true;
    }));
    NSTableView* table = controller->tasksTableView();
    ASSERT_EQ(controller->numberOfRowsInTableView(table), NSInteger(tasks.size()));
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const Case& c = cases[i];
        const auto row = NSInteger(i);
        // Names the case in a failure message, since the checks below are the same for each row.
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(cellText(*controller, table, "filename", row), "Holiday");
        EXPECT_EQ(cellText(*controller, table, "state", row), "Processing");
        // This column holds a boolean and not a text, so the value is compared directly.
        EXPECT_EQ(controller->tableViewObjectValue(table, table->tableColumnWithIdentifier("failed"), row),
                  NSObjectValue(false));
        EXPECT_EQ(cellText(*controller, table, "progress", row), c.percent);
        EXPECT_EQ(cellText(*controller, table, "frame", row), c.frame);
        EXPECT_EQ(cellText(*controller, table, "total", row), c.total);
        EXPECT_EQ(cellText(*controller, table, "destination", row), "~/Grabs");
    }
    // The new state is expected at once, with no wait between the call and the reading of the
    // cell; the same goes for the cancelling below.
    tasks[0]->stop();
    EXPECT_EQ(cellText(*controller, table, "state", 0), "Stopped");
    TasksManager::sharedManager()->cancelAllTasks();
    EXPECT_EQ(cellText(*controller, table, "state", 0), "Cancelled");
    // Cancelled tasks may still be winding down. The test ends only when the manager has none left
    // at work.
    ASSERT_TRUE(waitFor([&] { return TasksManager::sharedManager()->tasksAreComplete(); }));
}

TEST(BatchWindowTables, AHeaderClickSortsByFileNameAndASecondReversesIt)
{
    const auto controller = makeController();
    const fs::path folder = moviesFolder("sort", {"b.mp4", "a.mp4", "c.mp4", "B.mp4"});
    // Loaded in an order that is neither ascending nor descending, so both clicks have something
    // to change.
    loadAndWait(*controller, {folder / "b.mp4", folder / "a.mp4", folder / "c.mp4", folder / "B.mp4"});
    NSTableView* table = controller->moviesTableView();
    table->selectRowIndexes(NSIndexSet(0), false);
    const NSInteger column = table->columnWithIdentifier("filename");
    table->clickHeaderOfColumn(column);
    // Capitals come before small letters, as in plain character order: "B.mp4" precedes "a.mp4". A
    // sort that ignored case would put it beside "b.mp4".
    EXPECT_EQ(filenames(*controller), (std::vector<std::string>{"B.mp4", "a.mp4", "b.mp4", "c.mp4"}));
    // The selected rows stay where they were.
    EXPECT_EQ(table->selectedRowIndexes(), NSIndexSet(0));
    table->clickHeaderOfColumn(column);
    EXPECT_EQ(filenames(*controller), (std::vector<std::string>{"c.mp4", "b.mp4", "a.mp4", "B.mp4"}));
    // The other columns do not sort.
    table->clickHeaderOfColumn(table->columnWithIdentifier("duration"));
    EXPECT_EQ(filenames(*controller), (std::vector<std::string>{"c.mp4", "b.mp4", "a.mp4", "B.mp4"}));
}

TEST(BatchWindowDrops, DroppedMoviesGoBeforeTheRowAndFoldersAreWalked)
{
    const auto controller = makeController();
    const fs::path folder = moviesFolder(
        "drops", {"1.mp4", "2.mp4", "3.mp4", "new/x.mp4", "new/y.mp4", "deep/one/two/z.mov", "deep/.hidden/h.mp4"});
    loadAndWait(*controller, {folder / "1.mp4", folder / "2.mp4", folder / "3.mp4"});
    NSTableView* movies = controller->moviesTableView();

    // Every drag is welcome on the movies table, none on the tasks table.
    const FileDrop files({folder / "new" / "x.mp4", folder / "new" / "y.mp4"});
    // The proposed operation is a drop on row 1, which the controller takes as well as one between
    // rows.
    EXPECT_EQ(controller->tableViewValidateDrop(movies, files.info(), 1, NSTableViewDropOn), NSDragOperationEvery);
    EXPECT_EQ(controller->tableViewValidateDrop(controller->tasksTableView(), files.info(), 0, NSTableViewDropOn),
              NSDragOperationNone);
    EXPECT_FALSE(controller->tableViewAcceptDrop(controller->tasksTableView(), files.info(), 0, NSTableViewDropOn));

    // A drop on row 1 inserts in front of that row, so x and y land between 1.mp4 and 2.mp4 in the
    // order they were dragged.
    ASSERT_TRUE(dropAndWait(*controller, files, 1, NSTableViewDropOn));
    EXPECT_EQ(filenames(*controller), (std::vector<std::string>{"1.mp4", "x.mp4", "y.mp4", "2.mp4", "3.mp4"}));

    // A row past the end is held to the end; a folder gives the movies at every depth.
    ASSERT_TRUE(dropAndWait(*controller, FileDrop({folder / "deep"}), 99));
    // z.mov is found two folders down, while h.mp4 in the hidden folder beside it is left out.
    EXPECT_EQ(filenames(*controller), (std::vector<std::string>{"1.mp4", "x.mp4", "y.mp4", "2.mp4", "3.mp4", "z.mov"}));
    // A negative row is held to the start. The file is in the list already and is added a second
    // time, so duplicates are allowed.
    ASSERT_TRUE(dropAndWait(*controller, FileDrop({folder / "new" / "x.mp4"}), -4));
    EXPECT_EQ(filenames(*controller).front(), "x.mp4");
    // Three movies loaded at first, two from the first drop, z.mov and the second x.mp4 make
    // seven.
    EXPECT_EQ(movies->numberOfRows(), 7);

    // Files that are no movies, and a drag of no files at all, are accepted and add nothing.
    OrbelTest::writeFile(folder / "notes.txt", "text");
    EXPECT_TRUE(dropAndWait(*controller, FileDrop({folder / "notes.txt"}), 0));
    QMimeData text;
    text.setText("just text");
    EXPECT_TRUE(controller->tableViewAcceptDrop(
        movies, NSDraggingInfo(&text, CGPointZero, NSDragOperationCopy, nullptr), 0, NSTableViewDropAbove));
    // No wait comes before this check: a drag without files must not have started a loading at
    // all.
    EXPECT_EQ(controller->loadingsInProgress(), 0);
    EXPECT_EQ(controller->movies().size(), 7u);
}

TEST(BatchWindowDrops, ADropThroughTheTableItself)
{
    const auto controller = makeController();
    const fs::path folder = moviesFolder("tabledrop", {"a.mp4"});
    NSTableView* movies = controller->moviesTableView();
    const FileDrop drop({folder / "a.mp4"});
    // The point is chosen inside the table and converted out of its coordinates, because a
    // dragging info carries a location in the window.
    const NSDraggingInfo info(&drop.data, movies->convertPointToView(CGPointMake(40, 5), nullptr), NSDragOperationCopy,
                              nullptr);
    // Entering comes before performing, the order in which a real drag reaches the table.
    EXPECT_NE(movies->draggingEntered(info), NSDragOperationNone);
    EXPECT_TRUE(movies->performDragOperation(info));
    // Both conditions are needed: no loading in progress is also true before one has begun.
    ASSERT_TRUE(waitFor([&] { return controller->movies().size() == 1 && controller->loadingsInProgress() == 0; }));
    EXPECT_EQ(movies->numberOfRows(), 1);
}

TEST(BatchWindowTables, SelectingAMovieRefreshesTheLabelsAndSelectingATaskDoesNothingElse)
{
    NSBundle::setPreferredLanguages({"en"});
    const auto controller = makeController();
    const fs::path folder = moviesFolder("select", {"a.mp4"});
    loadAndWait(*controller, {folder / "a.mp4"});
    controller->moviesTableView()->selectRowIndexes(NSIndexSet(0), false);
    EXPECT_EQ(controller->selectedMoviesLabel()->stringValue(), "Selected movies: 1");
    EXPECT_EQ(controller->generatedFramesLabel()->stringValue(), "Frames to extract: 12");
    EXPECT_TRUE(controller->movieInfoField()->isHidden());
    // Called directly with the tasks table as sender. The movie selection has not changed, so its
    // label has to read the same.
    controller->tableViewSelectionDidChange(controller->tasksTableView());
    EXPECT_EQ(controller->selectedMoviesLabel()->stringValue(), "Selected movies: 1");
}
