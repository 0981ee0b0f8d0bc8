/*
 * Queues tasks and keeps as many running as the defaults allow. Adding tasks starts at most one;
 * each later state report goes through taskChangedState(), which moves one count between the
 * counters, announces an end and tries the next launch. The list holds tasks of every state until
 * the finished ones are removed, so launching searches for the first Pending one. Launch decisions
 * rest on the counters, which follow the reports and not the tasks' current states.
 */
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"

#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NSObjectValue.h"

namespace {

constexpr bool defaultAllowConcurrency = true;
constexpr NSInteger defaultConcurrentTasksCount = 3;

} // namespace

const std::shared_ptr<TasksManager>& TasksManager::sharedManager()
{
    // Kept for the whole run: reports may still arrive while the process exits.
    static const auto* const manager = new std::shared_ptr<TasksManager>(std::make_shared<TasksManager>());
    return *manager;
}

NSInteger TasksManager::allowedConcurrentTasksCount() const
{
    const bool allow = Defaults[TasksManagerAllowConcurrencyKey].boolValue().value_or(defaultAllowConcurrency);
    const NSInteger count =
        Defaults[TasksManagerConcurrentTasksCountKey].intValue().value_or(defaultConcurrentTasksCount);
    // With concurrency off the stored count is ignored.
    return allow ? count : 1;
}

void TasksManager::launchFirstTaskIfNeeded()
{
    if (m_processingTasksCount >= allowedConcurrentTasksCount())
        return;
    for (const auto& task : m_tasks) {
        if (task->state() != TaskState::Pending)
            continue;
        task->setManager(shared_from_this());
        postsWillLaunchTask(task);
        task->launch();
        // One launch per call. The report that this task is processing calls the method again, so
        // with a limit of 3 and enough pending tasks the slots fill one after another.
        return;
    }
}

void TasksManager::addTasksToQueue(const std::vector<AbstractTaskRef>& tasks)
{
    // Taken before the tasks are appended, so it names their future rows: two tasks added to a
    // list of four get rows 4 and 5.
    const NSIndexSet rows = indexSetWithLocation(tasksCount(), static_cast<NSInteger>(tasks.size()));
    for (const auto& task : tasks) {
        // Adopted now, not at launch: whatever happens to the task from here is reported.
        task->setManager(shared_from_this());
        m_tasks.push_back(task);
    }
    // Counts each new task as Pending without asking it. A task already reported as processing
    // elsewhere would make its next report lower a counter that never included it.
    m_pendingTasksCount += static_cast<NSInteger>(tasks.size());
    // Posted before the launch, so observers learn of the new rows before they hear that one of
    // them is starting.
    postsDidAddTasksAtIndexes(rows);
    launchFirstTaskIfNeeded();
}

void TasksManager::cancelAllTasks()
{
    // A copy: a cancel may report at once when the main queue is drained inside it.
    const auto tasks = m_tasks;
    for (const auto& task : tasks)
        task->cancel();
}

void TasksManager::cancelTasksAtIndexes(const NSIndexSet& indexes)
{
    // The rows refer to the list as it stands at the call, even if a cancel changes it on the way.
    const auto tasks = m_tasks;
    for (const NSInteger row : indexes) {
        if (row < 0 || row >= static_cast<NSInteger>(tasks.size()))
            fatalError("Index out of range");
        tasks[static_cast<std::size_t>(row)]->cancel();
    }
}

void TasksManager::removeAllFinishedTasks()
{
    if (m_finishedTasksCount <= 0)
        return;
    NSMutableIndexSet removed;
    // Goes from the last row up, so an erase does not shift the rows still to be checked and the
    // collected indexes are those before the removal. With rows 1 and 3 finished, 3 goes first and
    // both numbers stay right.
    for (NSInteger row = tasksCount() - 1; row >= 0; --row) {
        if (m_tasks[static_cast<std::size_t>(row)]->isFinished()) {
            m_tasks.erase(m_tasks.begin() + row);
            removed.addIndex(row);
        }
    }
    m_finishedTasksCount = 0;
    postsDidRemoveTasksAtIndexes(removed);
}

// Returns a reference so that the caller can change the counter in place. The three finished
// states share one, so a move between them leaves it as it was.
NSInteger& TasksManager::counterOf(TaskState state)
{
    switch (state) {
    case TaskState::Pending: return m_pendingTasksCount;
    case TaskState::Processing: return m_processingTasksCount;
    case TaskState::Stopped: return m_stoppedTasksCount;
    case TaskState::Cancelled:
    case TaskState::Failed:
    case TaskState::Succeeded: return m_finishedTasksCount;
    }
    return m_finishedTasksCount;
}

void TasksManager::taskChangedState(AbstractTask& task, TaskState from, TaskState to)
{
    --counterOf(from);
    ++counterOf(to);
    // Several reports may come after the task finished (a stop, then the end of the work):
    // its end is announced once.
    if (task.isFinished() && !task.m_finishAnnounced) {
        // Set before posting, so a further report arriving while observers run cannot announce the
        // end again.
        task.m_finishAnnounced = true;
        postsDidFinishTask(task.shared_from_this());
    }
    // Tried after every report, since a start may leave another slot open and an end frees one.
    launchFirstTaskIfNeeded();
}

void TasksManager::postsDidAddTasksAtIndexes(const NSIndexSet& indexes)
{
    NC->postNotificationName(TasksManagerDidAddTasksNotification, this,
                             NSDictionary{{IndexesKey, NSObjectValue::box(indexes)}});
}

void TasksManager::postsDidRemoveTasksAtIndexes(const NSIndexSet& indexes)
{
    NC->postNotificationName(TasksManagerDidRemoveTasksNotification, this,
                             NSDictionary{{IndexesKey, NSObjectValue::box(indexes)}});
}

// Called just before launch(), when the task already has this manager.
void TasksManager::postsWillLaunchTask(const AbstractTaskRef& task)
{
    NC->postNotificationName(TasksManagerWillLaunchTaskNotification, this,
                             NSDictionary{{TaskKey, NSObjectValue(task)}});
}

void TasksManager::postsDidFinishTask(const AbstractTaskRef& task)
{
    NC->postNotificationName(TasksManagerDidFinishTaskNotification, this, NSDictionary{{TaskKey, NSObjectValue(task)}});
}
