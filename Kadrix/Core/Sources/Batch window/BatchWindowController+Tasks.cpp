// The batch window's tasks: launching them from the selected movies and the settings, acting on
// the selected ones, following them as their delegate, the end-of-batch alert, and the guard
// on closing the window.

#include "Kadrix/Core/Sources/Batch window/BatchWindowController.h"

#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "Kadrix/Core/Sources/Document/NSBundle+Application.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSControl+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSWindow+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelMovieKit/Core/Sources/Task/GrabsTask.h"
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSUserNotificationCenter.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/Foundation/NSMutableIndexSet.h"

#include <QPushButton>

// An index that matches no format gives PNG, and a missing pop-up is read as index 0.
ImageFormat BatchWindowController::selectedImageFormat() const
{
    // The pop-up lists exactly the formats in raw-value order.
    return enumFromRawValue(std::type_identity<ImageFormat>(), m_formatPopUp ? m_formatPopUp->indexOfSelectedItem() : 0)
        .value_or(ImageFormat::PNG);
}

std::shared_ptr<GrabsTask> BatchWindowController::makeGrabsTask(const MovieRef& movie)
{
    return std::make_shared<GrabsTask>(movie);
}

void BatchWindowController::launchGrabTasks(NSObject*)
{
    // Launching needs a window, a finished edit and an export folder. Ending the edit comes before
    // the settings are read, so that a number still being typed counts.
    NSWindow* window = this->window();
    if (!window || !endEditing(*window) || !m_exportFolderURL) {
        NSApp()->beep();
        return;
    }

    // Tasks gather here and reach the manager together at the end: one movie with too many frames
    // stops the launch with none queued, even for the movies before it.
    std::vector<AbstractTaskRef> tasks;
    for (const NSInteger index : movieSelection()) {
        // The selection is walked in ascending order, so the first index past the list means that
        // the rest are past it too.
        if (index >= NSInteger(m_movies.size()))
            break;
        const MovieRef& movie = m_movies[std::size_t(index)];
        // Every control is read anew for every task.
        const TimeSplitter splitter = settingsSplitterForMovie(*movie);
        if (splitter.timesCount() > maximumFramesPerMovie) {
            // An interval of a billionth of a second must not plan billions of frames.
            NSAlert alert;
            alert.messageText = local(MB, "BatchWC.TooManyFramesAlert.MessageText", movie->filename());
            alert.informativeText = local(MB, "BatchWC.TooManyFramesAlert.InformativeText", maximumFramesPerMovie);
            alert.addButtonWithTitle(local(MB, "BatchWC.TooManyFramesAlert.FirstButton"));
            alert.beginSheetModalForWindow(window, [](NSModalResponse) {});
            return;
        }
        auto task = makeGrabsTask(movie);
        task->setMaxSize(m_maxSizeField ? CGFloatValue(*m_maxSizeField) : 0);
        task->setSplitter(splitter);
        task->setFormat(selectedImageFormat());
        task->setExportURL(m_exportFolderURL);
        // Index 1 is the pop-up's "Write a log into the export folder"; without it the task gets
        // no log folder.
        task->setErrorLogURL(m_logFileErrorPopUp && m_logFileErrorPopUp->indexOfSelectedItem() == 1 ? m_exportFolderURL
                                                                                                    : std::nullopt);
        task->setUseAlternativeName(m_outputErrorPopUp && m_outputErrorPopUp->indexOfSelectedItem() == 1);
        // lock() gives null instead of throwing when no shared_ptr owns the controller; the task
        // then has no delegate to report to.
        task->setDelegate(weak_from_this().lock());
        tasks.push_back(std::move(task));
    }
    // A closing sets this flag to silence the end-of-batch alert; a new launch lifts that before
    // the tasks are queued and begin to report.
    m_batchEndedByClosing = false;
    // Also when empty: the manager announces it and the table reloads.
    TasksManager::sharedManager()->addTasksToQueue(tasks);
}

NSIndexSet BatchWindowController::selectedTaskIndexes() const
{
    if (!m_tasksTableView)
        return {};
    // The table drops selected rows past its row count at every reload; a task removed since
    // the last reload must still not be asked for.
    const auto count = NSInteger(TasksManager::sharedManager()->tasks().size());
    NSMutableIndexSet indexes;
    for (const NSInteger index : m_tasksTableView->selectedRowIndexes())
        if (index < count)
            indexes.addIndex(index);
    return indexes;
}

void BatchWindowController::stopSelectedTasks(NSObject*)
{
    // A copy of the list: stop() may lead back into this controller or change the manager's own
    // list, and the indexes must go on meaning the same tasks throughout the loop.
    const auto tasks = TasksManager::sharedManager()->tasks();
    for (const NSInteger index : selectedTaskIndexes())
        tasks[std::size_t(index)]->stop();
}

void BatchWindowController::resumeSelectedTasks(NSObject*)
{
    const auto tasks = TasksManager::sharedManager()->tasks();
    for (const NSInteger index : selectedTaskIndexes())
        tasks[std::size_t(index)]->resume();
}

void BatchWindowController::cancelSelectedTasks(NSObject*)
{
    const auto tasks = TasksManager::sharedManager()->tasks();
    for (const NSInteger index : selectedTaskIndexes())
        tasks[std::size_t(index)]->cancel();
}

void BatchWindowController::openSelectedTasks(NSObject*)
{
    const auto& tasks = TasksManager::sharedManager()->tasks();
    std::vector<NSURL> urls;
    for (const NSInteger index : selectedTaskIndexes())
        if (const auto& url = tasks[std::size_t(index)]->exportURL())
            urls.push_back(*url);
    if (!urls.empty())
        NSWorkspace::sharedWorkspace().activateFileViewerSelectingURLs(urls);
}

void BatchWindowController::removeFinishedTasks(NSObject*)
{
    TasksManager::sharedManager()->removeAllFinishedTasks();
}

// --- Following the tasks

void BatchWindowController::reloadTasksTable()
{
    // The reload comes before the buttons, since it can drop selected rows and the buttons follow
    // the selection.
    if (m_tasksTableView)
        m_tasksTableView->reloadData();
    validateButtons();
}

// Called on the controller as the tasks' delegate. When the manager counts its tasks complete the
// user is told, except when a closing window has cancelled them: those endings are not a finished
// batch.
void BatchWindowController::taskDidChangeState(AbstractTask&)
{
    reloadTasksTable();
    if (TasksManager::sharedManager()->tasksAreComplete() && !m_batchEndedByClosing)
        endOfBatchAlert();
}

void BatchWindowController::taskDidUpdateProgress(AbstractTask&)
{
    // Progress changes cells only, not what a button may do, so the buttons are left alone here.
    if (m_tasksTableView)
        m_tasksTableView->reloadData();
}

void BatchWindowController::tasksManagerDidAddTasks(const NSNotification&)
{
    reloadTasksTable();
}

void BatchWindowController::tasksManagerDidRemoveTasks(const NSNotification&)
{
    reloadTasksTable();
}

void BatchWindowController::endOfBatchAlert()
{
    // A setting that is missing or not a number counts as 0, which, like values other than 1 and
    // 2, tells the user nothing.
    switch (Defaults[BatchAlertUserType].intValue().value_or(0)) {
    case 1: {
        auto notification = std::make_shared<NSUserNotification>();
        notification->title = local(MB, "BatchWC.UserNotification.Title");
        notification->informativeText = local(MB, "BatchWC.UserNotification.InformativeText");
        NSUserNotificationCenter::defaultUserNotificationCenter().deliverNotification(notification);
        break;
    }
    case 2: NSApp()->requestUserAttention(NSRequestUserAttentionType::InformationalRequest); break;
    default: break;
    }
}

// --- Closing the window

bool BatchWindowController::windowShouldClose(NSWindow*)
{
    const NSInteger processing = processingTasksCount();
    if (processing == 0)
        return true;
    NSAlert alert;
    alert.messageText = localizedCountText(MB, "BatchWC.CloseProcessAlert.MessageText", processing,
                                           "%ld tasks are still running", "%ld task is still running");
    alert.informativeText = local(MB, "BatchWC.CloseProcessAlert.InformativeText");
    alert.addButtonWithTitle(local(MB, "BatchWC.CloseProcessAlert.FirstButton"));
    alert.addButtonWithTitle(local(MB, "BatchWC.CloseProcessAlert.SecondButton"));
    // The first button keeps the window open; another answer lets it close, and windowWillClose
    // then cancels the tasks.
    return alert.runModal() != NSAlertFirstButtonReturn;
}

void BatchWindowController::windowWillClose(NSWindow*)
{
    // Loadings still under way compare this count with the one they started from, and deliver
    // nothing once it has moved on.
    ++m_closings;
    // Set before the cancelling, for a cancelled task may report its change of state at once and
    // would otherwise bring up the end-of-batch alert.
    m_batchEndedByClosing = true;
    const auto& manager = TasksManager::sharedManager();
    manager->cancelAllTasks();
    manager->removeAllFinishedTasks();
    m_movies.clear();
    m_previewedMovies.clear();
    setExportFolderURL(std::nullopt);
    // Both tables reload after their lists are emptied, so neither goes on showing a row that is
    // gone.
    if (m_moviesTableView)
        m_moviesTableView->reloadData();
    reloadTasksTable();
}
