/*
 * Checks how TasksManager launches, counts, announces and removes tasks. A Batch gives each test
 * its own manager, gated fake tasks and a log of what that manager posts. Task states change at
 * once, but the manager's counters follow only when the reports on the main queue have run, so
 * tests drain that queue with runReports or runUntil before reading them. Closed gates hold the
 * workers still, which makes the states between those steps predictable.
 */
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "Platform/Foundation/NSObjectValue.h"
#include "tests/Tasks/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace TaskTest;

namespace {

// What the manager posted, in order: the name, and for launches and ends the task's index.
class NotificationLog : public NSObject {
public:
    // One posted notification, copied out while it is being delivered.
    struct Entry {
        std::string name;
        std::vector<NSInteger> indexes;
        // Not an owner, and used only to compare identity: a shared pointer here would keep the
        // use count above 1 and make the wait in ~Batch time out.
        AbstractTask* task = nullptr;
        // Taken during the post, because a launch changes the state right afterwards.
        TaskState taskStateWhenPosted = TaskState::Pending;
    };
    std::vector<Entry> entries;

    // No name is given, so every notification of this one manager is recorded, and those of other
    // managers are not.
    explicit NotificationLog(const std::shared_ptr<TasksManager>& manager)
    {
        NC->addObserver(
            this, [this](const NSNotification& n) { record(n); }, std::nullopt, manager.get());
    }
    // The observer block captures this, so it must not outlive the log.
    ~NotificationLog() override { NC->removeObserver(this); }

    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& e : entries)
            n += e.name == name;
        return n;
    }

private:
    // The user info and both of its keys are optional: an entry without them keeps an empty index
    // list and a null task.
    void record(const NSNotification& n)
    {
        Entry entry{n.name, {}, nullptr, TaskState::Pending};
        if (n.userInfo) {
            if (const auto it = n.userInfo->find(IndexesKey); it != n.userInfo->end())
                if (const auto* set = it->second.boxedValue<NSIndexSet>())
                    for (const NSInteger i : *set)
                        entry.indexes.push_back(i);
            if (const auto it = n.userInfo->find(TaskKey); it != n.userInfo->end())
                if (const auto task = it->second.objectOfClass<AbstractTask>()) {
                    entry.task = task.get();
                    entry.taskStateWhenPosted = task->state();
                }
        }
        entries.push_back(entry);
    }
};

// The manager is declared before the log because the log's constructor needs it.
struct Batch {
    std::shared_ptr<TasksManager> manager = std::make_shared<TasksManager>();
    std::vector<std::shared_ptr<FakeTask>> tasks;
    NotificationLog log{manager};

    explicit Batch(int count, int units = 1)
    {
        for (int i = 0; i < count; ++i)
            tasks.push_back(std::make_shared<FakeTask>(movieNamed("movie" + std::to_string(i) + ".mov"), units));
    }
    // Each call returns new shared references; passed as a temporary, they are gone again after
    // the statement.
    std::vector<AbstractTaskRef> refs() const { return {tasks.begin(), tasks.end()}; }
    // Reads the tasks themselves, so it can run ahead of the manager's counters.
    std::vector<TaskState> states() const
    {
        std::vector<TaskState> s;
        for (const auto& t : tasks)
            s.push_back(t->state());
        return s;
    }
    // finishAndRelease waits until the batch holds the only reference to a task, so the manager
    // has to go first. Tasks still at a closed gate are cancelled and let through here, which is
    // why tests may end with work unfinished.
    ~Batch()
    {
        manager.reset(); // its list holds the tasks too
        for (const auto& task : tasks)
            EXPECT_TRUE(finishAndRelease(task));
    }
};

using S = TaskState;

TEST(TasksManager, FillsUpToThreeTasksByDefaultInListOrder)
{
    Batch batch(5);
    batch.manager->addTasksToQueue(batch.refs());
    // The first is launched at once, its launch announced before it happened.
    EXPECT_EQ(batch.tasks[0]->state(), S::Processing);
    // ASSERT stops the test before the entries below are read from a log that is too short.
    ASSERT_GE(batch.log.entries.size(), 2u);
    EXPECT_EQ(batch.log.entries[0].name, TasksManagerDidAddTasksNotification);
    EXPECT_EQ(batch.log.entries[0].indexes, (std::vector<NSInteger>{0, 1, 2, 3, 4}));
    EXPECT_EQ(batch.log.entries[1].name, TasksManagerWillLaunchTaskNotification);
    EXPECT_EQ(batch.log.entries[1].task, batch.tasks[0].get());
    EXPECT_EQ(batch.log.entries[1].taskStateWhenPosted, S::Pending);

    ASSERT_TRUE(runUntil([&] { return batch.manager->processingTasksCount() == 3; }));
    // Runs whatever is still queued, so that a fourth launch would have happened before the states
    // are compared.
    runReports();
    EXPECT_EQ(batch.states(), (std::vector<S>{S::Processing, S::Processing, S::Processing, S::Pending, S::Pending}));
    EXPECT_EQ(batch.manager->pendingTasksCount(), 2);
    EXPECT_FALSE(batch.manager->tasksAreComplete());

    // Each end lets the next Pending task in list order start.
    batch.tasks[1]->gate.open();
    // Task 1 ends and frees one place: task 3 takes it, and task 4 has to go on waiting.
    ASSERT_TRUE(runUntil([&] { return batch.tasks[3]->state() == S::Processing; }));
    runReports();
    EXPECT_EQ(batch.tasks[4]->state(), S::Pending);
    EXPECT_EQ(batch.manager->finishedTasksCount(), 1);
    EXPECT_EQ(batch.log.count(TasksManagerDidFinishTaskNotification), 1);

    // An open gate stays open, so task 4, which has not been launched yet, will pass without
    // stopping when its turn comes.
    for (const auto& task : batch.tasks)
        task->gate.open();
    ASSERT_TRUE(runUntil([&] { return batch.manager->finishedTasksCount() == 5; }));
    EXPECT_TRUE(batch.manager->tasksAreComplete());
    EXPECT_EQ(batch.log.count(TasksManagerWillLaunchTaskNotification), 5);
    EXPECT_EQ(batch.log.count(TasksManagerDidFinishTaskNotification), 5);
}

// An empty optional leaves its setting unwritten, which is how the defaults are tested.
struct LimitCase {
    const char* name;
    std::optional<bool> allowConcurrency;
    std::optional<int> count;
    int expectedProcessing;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the bytes of the
// struct.
void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class TasksManagerLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TasksManagerLimit, LaunchesNoMoreThanTheSettingsAllow)
{
    const auto& c = GetParam();
    // Tests whether a value is present, not what it is: false, and a count of 0 below, are still
    // written.
    if (c.allowConcurrency)
        Defaults[TasksManagerAllowConcurrencyKey] = *c.allowConcurrency;
    if (c.count)
        Defaults[TasksManagerConcurrentTasksCountKey] = *c.count;
    Batch batch(5);
    batch.manager->addTasksToQueue(batch.refs());
    runReports();
    EXPECT_EQ(batch.manager->processingTasksCount(), c.expectedProcessing);
    // Counted from the tasks as well, so that the manager's counter is checked against what really
    // runs.
    int processing = 0;
    for (const auto& task : batch.tasks)
        processing += task->state() == S::Processing;
    EXPECT_EQ(processing, c.expectedProcessing);
}

// With concurrency off the count is ignored and one task runs, even for a count of 0. With it on,
// 0 or less launches nothing. A count of 4 without the other setting gives 4, so concurrency is on
// by default.
INSTANTIATE_TEST_SUITE_P(Settings, TasksManagerLimit,
                         ::testing::Values(LimitCase{"Absent", {}, {}, 3},
                                           LimitCase{"CountZeroLaunchesNothing", true, 0, 0},
                                           LimitCase{"NegativeCountLaunchesNothing", true, -2, 0},
                                           LimitCase{"CountFour", {}, 4, 4}, LimitCase{"ConcurrencyOff", false, 5, 1},
                                           LimitCase{"ConcurrencyOffCountZero", false, 0, 1}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// The limit governs launches by the manager, not resumes: with a limit of 1, resuming task 0 while
// task 1 runs gives two at work, and task 2 stays Pending.
TEST(TasksManager, AStopFreesAPlaceAndAResumeMayExceedTheLimit)
{
    Defaults[TasksManagerConcurrentTasksCountKey] = 1;
    Batch batch(3);
    batch.manager->addTasksToQueue(batch.refs());
    runReports();
    EXPECT_EQ(batch.states(), (std::vector<S>{S::Processing, S::Pending, S::Pending}));
    batch.tasks[0]->stop();
    ASSERT_TRUE(runUntil([&] { return batch.tasks[1]->state() == S::Processing; }));
    runReports();
    EXPECT_EQ(batch.manager->stoppedTasksCount(), 1);
    batch.tasks[0]->resume();
    runReports();
    EXPECT_EQ(batch.manager->processingTasksCount(), 2);
    EXPECT_EQ(batch.tasks[2]->state(), S::Pending);
}

// A limit of 0 keeps the task from being launched. A batch is complete when nothing is pending or
// processing, so a stopped task alone does not hold it open; cancelling that task later still
// moves it from stopped to finished and posts its end.
TEST(TasksManager, APendingTaskStoppedThenCancelledIsStillReported)
{
    Defaults[TasksManagerConcurrentTasksCountKey] = 0;
    Batch batch(1);
    batch.manager->addTasksToQueue(batch.refs());
    runReports();
    EXPECT_EQ(batch.manager->pendingTasksCount(), 1);
    EXPECT_FALSE(batch.manager->tasksAreComplete());

    batch.tasks[0]->stop();
    runReports();
    EXPECT_EQ(batch.manager->pendingTasksCount(), 0);
    EXPECT_EQ(batch.manager->stoppedTasksCount(), 1);
    EXPECT_TRUE(batch.manager->tasksAreComplete());

    batch.tasks[0]->cancel();
    ASSERT_TRUE(runUntil([&] { return batch.manager->finishedTasksCount() == 1; }));
    EXPECT_EQ(batch.manager->stoppedTasksCount(), 0);
    EXPECT_EQ(batch.log.count(TasksManagerDidFinishTaskNotification), 1);
    EXPECT_TRUE(batch.manager->tasksAreComplete());
}

TEST(TasksManager, APendingTaskCancelledIsCountedAndEndsTheBatch)
{
    Defaults[TasksManagerConcurrentTasksCountKey] = 0;
    Batch batch(2);
    batch.manager->addTasksToQueue(batch.refs());
    batch.manager->cancelAllTasks();
    ASSERT_TRUE(runUntil([&] { return batch.manager->finishedTasksCount() == 2; }));
    EXPECT_EQ(batch.manager->pendingTasksCount(), 0);
    EXPECT_TRUE(batch.manager->tasksAreComplete());
    EXPECT_EQ(batch.log.count(TasksManagerDidFinishTaskNotification), 2);
    // Cancelled before any launch, the tasks count as finished although their work never ran.
    for (const auto& task : batch.tasks)
        EXPECT_EQ(task->workRuns.load(), 0);
}

TEST(TasksManager, TheEndOfATaskIsAnnouncedOnce)
{
    Batch batch(1);
    batch.manager->addTasksToQueue(batch.refs());
    // Blocks without draining the main queue, which works because adding the tasks launches the
    // first one at once.
    ASSERT_TRUE(batch.tasks[0]->gate.waitForArrival());
    // Stopped in its last unit, then the work ends: two reports find the task finished.
    batch.tasks[0]->stop();
    // FakeTask asks whether it may continue only before the gate, so a worker already standing
    // there completes its single unit in spite of the stop, and the task succeeds.
    batch.tasks[0]->gate.open();
    ASSERT_TRUE(runUntil([&] { return batch.manager->finishedTasksCount() == 1; }));
    // The second report may still be queued when the counter reaches 1; it has to run before the
    // single announcement means anything.
    runReports();
    EXPECT_EQ(batch.tasks[0]->state(), S::Succeeded);
    EXPECT_EQ(batch.log.count(TasksManagerDidFinishTaskNotification), 1);
    EXPECT_EQ(batch.manager->stoppedTasksCount(), 0);
    EXPECT_EQ(batch.manager->processingTasksCount(), 0);
}

TEST(TasksManager, TheDelegateSeesTheCountersAlreadyUpdated)
{
    Batch batch(1);
    const auto delegate = std::make_shared<RecordingDelegate>();
    delegate->watchedManager = batch.manager;
    batch.tasks[0]->setDelegate(delegate);
    // Opened before the launch, so the task runs straight through.
    batch.tasks[0]->gate.open();
    batch.manager->addTasksToQueue(batch.refs());
    // The delegate is told of the launch and of the end.
    ASSERT_TRUE(runUntil([&] { return delegate->finishedCountsSeen.size() == 2; }));
    // No task is finished at the launch, and the one task is already counted when its end is
    // reported.
    EXPECT_EQ(delegate->finishedCountsSeen, (std::vector<NSInteger>{0, 1}));
}

TEST(TasksManager, RemovingFinishedTasks)
{
    Defaults[TasksManagerConcurrentTasksCountKey] = 0;
    Batch batch(3);
    batch.manager->addTasksToQueue(batch.refs());
    // Cancelled but not yet counted: nothing is removed and nothing posted.
    batch.tasks[0]->cancel();
    batch.tasks[2]->cancel();
    // Removal goes by what the manager has counted, and the reports of both cancellations are
    // still waiting in the queue.
    batch.manager->removeAllFinishedTasks();
    EXPECT_EQ(batch.manager->tasksCount(), 3);
    EXPECT_EQ(batch.log.count(TasksManagerDidRemoveTasksNotification), 0);

    runReports();
    EXPECT_EQ(batch.manager->finishedTasksCount(), 2);
    batch.manager->removeAllFinishedTasks();
    EXPECT_EQ(batch.manager->tasksCount(), 1);
    EXPECT_EQ(batch.manager->tasks()[0].get(), batch.tasks[1].get());
    EXPECT_EQ(batch.manager->finishedTasksCount(), 0);
    ASSERT_EQ(batch.log.count(TasksManagerDidRemoveTasksNotification), 1);
    // The indexes are positions in the list as it was before the removal.
    EXPECT_EQ(batch.log.entries.back().indexes, (std::vector<NSInteger>{0, 2}));
}

// An empty addition is still announced, and an empty list counts as complete.
TEST(TasksManager, AddingNothingPostsAnEmptySet)
{
    Batch batch(0);
    batch.manager->addTasksToQueue({});
    ASSERT_EQ(batch.log.entries.size(), 1u);
    EXPECT_EQ(batch.log.entries[0].name, TasksManagerDidAddTasksNotification);
    EXPECT_TRUE(batch.log.entries[0].indexes.empty());
    EXPECT_TRUE(batch.manager->tasksAreComplete());
}

TEST(TasksManager, CancelTasksAtIndexes)
{
    Defaults[TasksManagerConcurrentTasksCountKey] = 0;
    Batch batch(3);
    batch.manager->addTasksToQueue(batch.refs());
    // Location 1 and length 2 select indexes 1 and 2; their states change without waiting for the
    // queue.
    batch.manager->cancelTasksAtIndexes(indexSetWithLocation(1, 2));
    EXPECT_EQ(batch.states(), (std::vector<S>{S::Pending, S::Cancelled, S::Cancelled}));
}

TEST(TasksManager, TheSharedManagerIsOne)
{
    EXPECT_EQ(TasksManager::sharedManager().get(), TasksManager::sharedManager().get());
}

} // namespace
