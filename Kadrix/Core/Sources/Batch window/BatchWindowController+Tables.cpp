// The batch window's two tables: the movies and the manager's tasks, their cells and colours,
// the sorting of the movies by a header click, and drops of movie files and folders.

#include "Kadrix/Core/Sources/Batch window/BatchWindowController.h"

#include "OrbelFoundation/Core/Sources/Application/NSURL+Files.h"
#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Task/GrabsTask.h"
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSDraggingInfo.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/Foundation/Console.h"

#include <algorithm>
#include <cstdio>

namespace {

// A movie's property by key, as the sort descriptors name it.
NSObjectValue movieValueForKey(const Movie& movie, const std::string& key)
{
    // The two names asked for most directly come from the movie's own accessors; another key goes
    // to its general lookup. The filename column's sort uses the first.
    if (key == "filename")
        return movie.filename();
    if (key == "title")
        return movie.title();
    return movie.valueForKey(key);
}

// The platform's compare: texts by their characters, numbers by value; anything else is equal.
int compareValues(const NSObjectValue& a, const NSObjectValue& b)
{
    // std::string compares bytes, so capitals sort before small letters: "Zoo.mov" comes before
    // "alpha.mov", and "clip10.mov" before "clip2.mov".
    if (const std::string* x = a.string())
        if (const std::string* y = b.string())
            return x->compare(*y) < 0 ? -1 : (x->compare(*y) > 0 ? 1 : 0);
    if (const NSNumber* x = a.number())
        if (const NSNumber* y = b.number()) {
            const auto order = x->compare(*y);
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
    // A text against a number, or a missing value on either side, lands here and counts as a tie,
    // which leaves the decision to the next sort descriptor.
    return 0;
}

// Runs one double through a printf pattern, which must hold exactly one floating-point conversion:
// "%.0f%%" with 42.4 gives "42%". Longer results are cut to 63 characters by the buffer.
std::string format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The row must come from the current task list: the tasks table and the manager's list share their
// indexes. The reference returned points to a task that the manager holds, so it is meant for use
// at once, not for keeping.
const GrabsTask& grabsTaskAt(NSInteger row)
{
    const auto& tasks = TasksManager::sharedManager()->tasks();
    if (row < 0 || row >= NSInteger(tasks.size()))
        fatalError("A row past the batch window's tasks");
    const auto* task = dynamic_cast<const GrabsTask*>(tasks[std::size_t(row)].get());
    if (!task)
        fatalError("A task of the batch window that is not a grab task");
    return *task;
}

} // namespace

NSInteger BatchWindowController::numberOfRowsInTableView(NSTableView* tableView)
{
    // The same controller serves both tables, so each callback first tells them apart by pointer.
    // The null test comes first because an outlet without its table is null too and would
    // otherwise match.
    if (tableView && tableView == m_moviesTableView)
        return NSInteger(m_movies.size());
    if (tableView && tableView == m_tasksTableView)
        return NSInteger(TasksManager::sharedManager()->tasks().size());
    return 0;
}

NSObjectValue BatchWindowController::tableViewObjectValue(NSTableView* tableView, NSTableColumn* column, NSInteger row)
{
    if (!tableView || !column)
        return {};
    // Cells are chosen by the column's title, not its identifier: a title changed in loadWindow
    // without its match here leaves that column empty.
    const std::string& title = column->title();
    if (tableView == m_moviesTableView) {
        if (row < 0 || row >= NSInteger(m_movies.size()))
            fatalError("A row past the batch window's movies");
        const Movie& movie = *m_movies[std::size_t(row)];
        if (title == "Filename")
            return movie.filename();
        if (title == "Resolution") {
            // The size the frames come out in: a movie stored sideways shows upright.
            const CGSize size = movie.uprightResolution();
            return std::to_string(OrbelFoundation::roundInt(size.width)) + " x "
                + std::to_string(OrbelFoundation::roundInt(size.height)) + " ";
        }
        if (title == "Duration")
            return hhmmssmsDesc(movie.duration());
        return {};
    }
    if (tableView == m_tasksTableView) {
        const GrabsTask& task = grabsTaskAt(row);
        if (title == "Filename")
            return task.movie()->title();
        if (title == "State")
            return localizedName(task.state());
        if (title == "Failed")
            return NSObjectValue(task.didFailled());
        if (title == "Progress")
            return format("%.0f%%", task.progress() * 100);
        // The frame number is worked out from the progress, not counted: 0.5 of 12 planned frames
        // shows 6.
        if (title == "Frame")
            return format("%.0f", task.progress() * double(task.splitter().timesCount()));
        if (title == "Total")
            return std::to_string(task.splitter().timesCount());
        if (title == "Destination") {
            std::optional<std::string> path;
            if (task.exportURL())
                path = abbreviatedPath(*task.exportURL());
            return path.value_or("");
        }
        return {};
    }
    return {};
}

void BatchWindowController::tableViewWillDisplayCell(NSTableView* tableView, NSTextFieldCell& cell, NSTableColumn*,
                                                     NSInteger row)
{
    if (!tableView || tableView != m_moviesTableView || row < 0 || row >= NSInteger(m_movies.size()))
        return;
    cell.setTextColor(m_movies[std::size_t(row)]->playable() ? NSColor::blackColor()
                                                             : NSColor::colorWithRed(1, 0, 0, 1));
}

std::string BatchWindowController::tableViewToolTip(NSTableView* tableView, NSTableColumn*, NSInteger row)
{
    if (!tableView || tableView != m_tasksTableView || row < 0
        || row >= NSInteger(TasksManager::sharedManager()->tasks().size()))
        return {};
    // A long log is cut after a few lines: a tool tip taller than the screen shows none of it.
    constexpr std::size_t shownLines = 12;
    const std::string log = grabsTaskAt(row).errorLog();
    // This moves to the start of the line after the last one shown. With 15 lines it ends after
    // the twelfth newline; a log of 12 lines or fewer takes it to the log's end.
    std::size_t from = 0;
    for (std::size_t line = 0; line < shownLines && from < log.size(); ++line) {
        const std::size_t end = log.find('\n', from);
        from = end == std::string::npos ? log.size() : end + 1;
    }
    // Only a log with text left over gets the ellipsis, which then stands on a line of its own,
    // since the part kept ends with a newline.
    std::string shown = from < log.size() ? log.substr(0, from) + "\u2026" : log;
    while (!shown.empty() && shown.back() == '\n')
        shown.pop_back();
    return shown;
}

NSDragOperation BatchWindowController::tableViewValidateDrop(NSTableView* tableView, const NSDraggingInfo&, NSInteger,
                                                             NSTableViewDropOperation)
{
    return tableView && tableView == m_moviesTableView ? NSDragOperationEvery : NSDragOperationNone;
}

bool BatchWindowController::tableViewAcceptDrop(NSTableView* tableView, const NSDraggingInfo& info, NSInteger row,
                                                NSTableViewDropOperation)
{
    if (!tableView || tableView != m_moviesTableView)
        return false;
    const auto paths = info.draggingPasteboard().propertyListForType(NSFilenamesPboardType);
    if (!paths || paths->empty())
        return true;
    // Before the row, whether dropped on it or above it; a row outside the list is held to it.
    loadMovies(URLsFromPaths(*paths), std::clamp(row, NSInteger(0), NSInteger(m_movies.size())));
    return true;
}

void BatchWindowController::tableViewSortDescriptorsDidChange(NSTableView* tableView,
                                                              const std::vector<NSSortDescriptor>&)
{
    if (!tableView || tableView != m_moviesTableView)
        return;
    const std::vector<NSSortDescriptor> descriptors = tableView->sortDescriptors();
    // The first descriptor whose values differ decides. Descending asks for order > 0: "b.mov"
    // against "a.mov" gives 1, so b.mov goes first. The strict tests keep the comparison valid for
    // the sort, where equal movies must not come before each other.
    std::stable_sort(m_movies.begin(), m_movies.end(), [&](const MovieRef& a, const MovieRef& b) {
        for (const NSSortDescriptor& descriptor : descriptors) {
            const int order =
                compareValues(movieValueForKey(*a, descriptor.key()), movieValueForKey(*b, descriptor.key()));
            if (order != 0)
                return descriptor.ascending() ? order < 0 : order > 0;
        }
        // Movies equal under every descriptor, or with no descriptor at all, keep the order they
        // had, since the sort is stable.
        return false;
    });
    tableView->reloadData();
}

void BatchWindowController::tableViewSelectionDidChange(NSTableView* tableView)
{
    // The labels and the preview speak of movies only, so a selection in the tasks table leaves
    // them as they are.
    if (tableView && tableView == m_moviesTableView) {
        updateSelectionLabels();
        updateMovieInfo();
    }
    // Which buttons can act follows either selection.
    if (tableView && (tableView == m_moviesTableView || tableView == m_tasksTableView))
        validateButtons();
}
