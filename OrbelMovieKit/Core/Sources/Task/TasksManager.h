#pragma once

#include "OrbelMovieKit/Core/Sources/Task/AbstractTask.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSObject.h"

#include <memory>
#include <vector>

inline constexpr char TasksManagerAllowConcurrencyKey[] = "TasksManagerAllowConcurrency";
inline constexpr char TasksManagerConcurrentTasksCountKey[] = "TasksManagerConcurrentTasksCount";
inline constexpr char TasksManagerDidAddTasksNotification[] = "TasksManagerDidAddTasksNotification";
inline constexpr char TasksManagerDidRemoveTasksNotification[] = "TasksManagerDidRemoveTasksNotification";
inline constexpr char TasksManagerWillLaunchTaskNotification[] = "TasksManagerWillLaunchTaskNotification";
inline constexpr char TasksManagerDidFinishTaskNotification[] = "TasksManagerDidFinishTaskNotification";
// User-info key of the launch and finish notifications: the task concerned.
inline constexpr char TaskKey[] = "Task";

// The program's one list of background tasks. It launches Pending tasks in list order while
// fewer than its limit are processing; the limit comes from the user defaults
// "TasksManagerAllowConcurrency" (absent: true) and "TasksManagerConcurrentTasksCount" (absent:
// 3; 1 when concurrency is off), read anew at every decision. Its counters change only with
// the tasks' state reports and with adding and removing.
//
// A task belongs to the manager from the moment it is added, so a task stopped or cancelled
// while still Pending is counted, announced as finished, and lets the batch end.
//
// Main thread only; it takes no lock. Notifications are posted on the default centre with the
// manager as object: added and removed tasks with "Indexes" (an NSIndexSet of rows, boxed),
// a launch about to happen and a task's end (once per task) with "Task".
class TasksManager : public NSObject, public std::enable_shared_from_this<TasksManager> {
public:
    static const std::shared_ptr<TasksManager>& sharedManager();

    // A manager of one's own (tests): hold it in a shared pointer.
    TasksManager() = default;

    const std::vector<AbstractTaskRef>& tasks() const { return m_tasks; }
    NSInteger pendingTasksCount() const { return m_pendingTasksCount; }
    NSInteger stoppedTasksCount() const { return m_stoppedTasksCount; }
    NSInteger processingTasksCount() const { return m_processingTasksCount; }
    NSInteger finishedTasksCount() const { return m_finishedTasksCount; }
    NSInteger tasksCount() const { return static_cast<NSInteger>(m_tasks.size()); }
    // No task pending and none processing (stopped and finished ones do not count).
    bool tasksAreComplete() const { return m_pendingTasksCount == 0 && m_processingTasksCount == 0; }

    virtual void addTasksToQueue(const std::vector<AbstractTaskRef>& tasks);
    virtual void cancelAllTasks();
    // Every index must name a row; one beyond the list stops the program.
    virtual void cancelTasksAtIndexes(const NSIndexSet& indexes);
    // Does nothing while finishedTasksCount is 0.
    virtual void removeAllFinishedTasks();

    // A task's state report, from the main queue.
    virtual void taskChangedState(AbstractTask& task, TaskState from, TaskState to);

    std::string className() const override { return "TasksManager"; }

private:
    NSInteger allowedConcurrentTasksCount() const;
    void launchFirstTaskIfNeeded();
    NSInteger& counterOf(TaskState state);
    void postsDidAddTasksAtIndexes(const NSIndexSet& indexes);
    void postsDidRemoveTasksAtIndexes(const NSIndexSet& indexes);
    void postsWillLaunchTask(const AbstractTaskRef& task);
    void postsDidFinishTask(const AbstractTaskRef& task);

    std::vector<AbstractTaskRef> m_tasks;
    NSInteger m_pendingTasksCount = 0;
    NSInteger m_stoppedTasksCount = 0;
    NSInteger m_processingTasksCount = 0;
    NSInteger m_finishedTasksCount = 0;
};
