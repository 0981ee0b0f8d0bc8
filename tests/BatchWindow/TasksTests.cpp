// The batch window's tasks: launching grab tasks from the selected movies and the settings,
// stopping, resuming and cancelling the selected ones, the end-of-batch alert by its setting,
// and the guard on closing the window while tasks run.

#include "tests/BatchWindow/BatchWindowTestSupport.h"

#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"
#include "Platform/AppKit/DialogSeam.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMatrix.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSUserNotificationCenter.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/Foundation/NSMutableIndexSet.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/PrivateSessionBus.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QTableView>
#include <QPushButton>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace fs = std::filesystem;
using namespace BatchTest;

// The desktop's notification service, on a private bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // These hold the texts of the latest call only; the count tells how many there were.
    QString summary, body;
    int calls = 0;
public slots:
    // The parameter types and their order have to match the Notify method of the notification
    // interface, as Qt finds the slot for a D-Bus call by its signature. Only the summary and the
    // body are kept.
    uint Notify(const QString&, uint, const QString&, const QString& s, const QString& b, const QStringList&,
                const QVariantMap&, int)
    {
        ++calls;
        summary = s;
        body = b;
        return 1;
    }
};

namespace {

// There is one manager for the whole process, so the controllers and the tests here work on the
// same task list.
const std::shared_ptr<TasksManager>& manager()
{
    return TasksManager::sharedManager();
}

// The extension is given with its dot and compared exactly, so ".jpg" does not count a file ending
// in ".JPG".
std::size_t filesWithExtension(const fs::path& folder, const std::string& extension)
{
    const auto names = OrbelTest::fileNames(folder);
    return std::size_t(std::count_if(names.begin(), names.end(),
                                     [&](const std::string& name) { return fs::path(name).extension() == extension; }));
}

// How many grab tasks work at once, and the most that did. Each task is held at the start of
// its work until `together` of them work (then none is held any more): when the manager lets
// that many run, they all do at one moment, however quick their work or late the reports.
class Concurrency {
public:
    explicit Concurrency(int together) : m_together(together) {}
    // With three together, the first two tasks wait here and the third sets the flag and wakes
    // them. The wait has a time limit, so a manager that runs fewer at once makes the test fail on
    // the count and not hang.
    void enter()
    {
        std::unique_lock lock(m_mutex);
        // The maximum is taken in the same locked step as the increment, so no peak is missed
        // between the two.
        m_most = std::max(m_most, ++m_working);
        // Once set, the flag stays set. Of five tasks the last two would otherwise wait for a
        // third companion that never comes.
        m_reached = m_reached || m_working >= m_together;
        m_condition.notify_all();
        m_condition.wait_for(lock, std::chrono::duration<double>(OrbelTest::patienceSeconds),
                             [this] { return m_reached; });
    }
    void leave()
    {
        std::lock_guard lock(m_mutex);
        --m_working;
    }
    // Takes the lock as well, because tasks change the value from the threads they work on.
    int most()
    {
        std::lock_guard lock(m_mutex);
        return m_most;
    }

private:
    const int m_together;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_working = 0;
    int m_most = 0;
    bool m_reached = false;
};

class CountedGrabsTask : public GrabsTask {
public:
    CountedGrabsTask(MovieRef movie, std::shared_ptr<Concurrency> concurrency)
        : GrabsTask(std::move(movie)), m_concurrency(std::move(concurrency))
    {
    }

protected:
    // The hold comes before the real work, so a quick task cannot finish before the others have
    // started. Leaving comes after it, so the whole of the work counts as time spent working.
    void performTask() override
    {
        m_concurrency->enter();
        GrabsTask::performTask();
        m_concurrency->leave();
    }

private:
    // Shared with the controller and the other tasks, so the counter lasts as long as the last of
    // them.
    std::shared_ptr<Concurrency> m_concurrency;
};

// A batch window whose grab tasks are counted.
class CountingController : public BatchWindowController {
public:
    // Three is the number of tasks the test lets the manager run. If the two numbers differ,
    // either the hold runs into its time limit or it ends before the full number is at work.
    const std::shared_ptr<Concurrency> concurrency = std::make_shared<Concurrency>(3);

protected:
    // The controller calls this to make the task for a movie, so overriding it is enough to put
    // counted tasks behind an ordinary launch.
    std::shared_ptr<GrabsTask> makeGrabsTask(const MovieRef& movie) override
    {
        return std::make_shared<CountedGrabsTask>(movie, concurrency);
    }
};

// A window with `count` movies loaded, all of them selected, an export folder, and the given
// number of frames per movie.
struct Batch {
    std::shared_ptr<BatchWindowController> controller;
    fs::path exports = OrbelTest::freshFolder("exports");

    // The default controller is made anew for each batch. A controller passed in must have its
    // window loaded already, because the body goes straight to its tables and fields.
    Batch(std::vector<std::string> names, NSInteger frames,
          std::shared_ptr<BatchWindowController> madeController = makeController())
        : controller(std::move(madeController))
    {
        const fs::path folder = moviesFolder("movies", names);
        std::vector<fs::path> paths;
        for (const auto& name : names)
            paths.push_back(folder / name);
        // The paths follow the order of the names, so row i holds names[i].
        loadAndWait(*controller, paths);
        // Selecting comes after the loading, when the rows exist.
        controller->moviesTableView()->selectAll();
        // Row 1 is the mode that goes by the number of frames, so the value set next is the one
        // that counts.
        controller->grabsRadioButton()->selectCellAtRow(1, 0);
        controller->framesField()->setIntegerValue(frames);
        controller->setExportFolderURL(NSURL::fileURLWithPath(exports.string()));
    }

    // Finished does not mean succeeded: a failed task counts too. With an empty list this is true
    // at once, so a caller has to know that the tasks were added before waiting on it.
    bool allFinished() const
    {
        return std::all_of(manager()->tasks().begin(), manager()->tasks().end(),
                           [](const AbstractTaskRef& task) { return task->isFinished(); });
    }
};

} // namespace

TEST(BatchWindowLaunch, WithoutAnExportFolderItBeepsAndMakesNothing)
{
    Batch batch({"a.mp4"}, 3);
    // The constructor has chosen a folder; this takes it away again and leaves the selection as
    // the only thing ready.
    batch.controller->clearExportFolder(nullptr);
    int beeps = 0;
    // The handler refers to a local variable, so it is taken off again before the test ends.
    NSApp()->setBeepHandler([&] { ++beeps; });
    int added = 0;
    // Listens to the manager as well as reading its list, so an addition of nothing would also be
    // noticed.
    const auto token = NC->addObserverForName(std::string(TasksManagerDidAddTasksNotification), manager().get(),
                                              nullptr, [&](const NSNotification&) { ++added; });
    batch.controller->launchGrabTasks(nullptr);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(manager()->tasks().empty());
    // The notification centre is shared and the observer writes to a local variable, so it must
    // not outlive this test.
    NC->removeObserver(token.get());
    NSApp()->setBeepHandler(nullptr);
}

TEST(BatchWindowLaunch, WithoutASelectionTheManagerStillAnnouncesAnEmptyAddition)
{
    Batch batch({"a.mp4"}, 3);
    batch.controller->moviesTableView()->deselectAll();
    std::vector<NSUInteger> added;
    const auto token = NC->addObserverForName(std::string(TasksManagerDidAddTasksNotification), manager().get(),
                                              nullptr, [&](const NSNotification& n) {
                                                  const auto* rows = n.userInfo->at("Indexes").boxedValue<NSIndexSet>();
                                                  // 99 stands for a notification without a proper
                                                  // index set, which keeps it apart from a set that is
                                                  // there but empty and counts 0.
                                                  added.push_back(rows ? rows->count() : 99);
                                              });
    batch.controller->launchGrabTasks(nullptr);
    // One entry with the value 0: the addition is announced exactly once and names no rows.
    EXPECT_EQ(added, std::vector<NSUInteger>{0});
    EXPECT_TRUE(manager()->tasks().empty());
    EXPECT_EQ(batch.controller->tasksTableView()->numberOfRows(), 0);
    NC->removeObserver(token.get());
}

TEST(BatchWindowLaunch, FiveMoviesMakeFiveTasksInRowOrderRunThreeAtATime)
{
    // Set before the launch, and equal to the number the counting controller holds its tasks for.
    Defaults[TasksManagerConcurrentTasksCountKey] = 3;
    const auto counting = std::make_shared<CountingController>();
    // Asking for the window makes the controller build it, which has to happen before the batch
    // uses its tables and fields.
    ASSERT_TRUE(counting->window());
    Batch batch({"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"}, 30, counting);
    // The launch hands the settings to the tasks it makes, so they are in place before it. Index 1
    // of the formats is JPG, index 1 of the output choices asks for alternative names, and index 0
    // of the log choices means no log.
    batch.controller->maxSizeField()->setIntegerValue(100);
    batch.controller->formatPopUp()->selectItemAtIndex(1);
    batch.controller->outputErrorPopUp()->selectItemAtIndex(1);
    batch.controller->logFileErrorPopUp()->selectItemAtIndex(0);
    batch.controller->launchGrabTasks(nullptr);

    const auto& tasks = manager()->tasks();
    ASSERT_EQ(tasks.size(), 5u);
    EXPECT_EQ(batch.controller->tasksTableView()->numberOfRows(), 5);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        // The list holds tasks by their abstract type; movie, size, format and splitter belong to
        // the grab task.
        const auto* task = dynamic_cast<const GrabsTask*>(tasks[i].get());
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->movie(), batch.controller->movies()[i]);
        EXPECT_EQ(task->maxSize(), 100);
        EXPECT_EQ(task->format(), ImageFormat::JPG);
        EXPECT_EQ(task->splitter().timesCount(), 30);
        EXPECT_EQ(task->exportURL()->path(), batch.exports.string());
        EXPECT_FALSE(task->errorLogURL());
        EXPECT_TRUE(task->useAlternativeName());
        // The controller is converted to its delegate base before comparing, so both sides point
        // to the same part of the object.
        EXPECT_EQ(task->delegate().get(), static_cast<TaskDelegate*>(batch.controller.get()));
    }
    ASSERT_TRUE(waitFor([&] { return batch.allFinished(); }));
    // The check works both ways: fewer than three would mean the limit was not used, and more that
    // it was not kept.
    EXPECT_EQ(counting->concurrency->most(), 3);
    for (const auto& task : tasks)
        EXPECT_EQ(task->state(), TaskState::Succeeded);
    // Five movies of 30 frames each give 150 files, so no two frames shared a name.
    EXPECT_EQ(filesWithExtension(batch.exports, ".jpg"), 150u);
}

TEST(BatchWindowLaunch, EachTaskReadsTheControlsAndTheLogAndNameChoices)
{
    Batch batch({"a.mp4"}, 2);
    const fs::path broken = unplayableMovie(OrbelTest::freshFolder("broken"), "broken.mov");
    // The second loading adds to the list, so the unplayable movie becomes row 1 and its task
    // tasks()[1].
    loadAndWait(*batch.controller, {broken});
    // The selection made by the batch covered the first movie only, so all rows are selected
    // again.
    batch.controller->moviesTableView()->selectAll();
    // Index 1 of the log choices sends the log to the export folder. The other controls are set
    // differently from the test before, so a value that was fixed would show.
    batch.controller->logFileErrorPopUp()->selectItemAtIndex(1);
    batch.controller->outputErrorPopUp()->selectItemAtIndex(0);
    batch.controller->formatPopUp()->selectItemAtIndex(2);
    batch.controller->launchGrabTasks(nullptr);
    ASSERT_EQ(manager()->tasks().size(), 2u);
    for (const auto& task : manager()->tasks()) {
        EXPECT_EQ(task->errorLogURL()->path(), batch.exports.string());
        EXPECT_FALSE(task->useAlternativeName());
        EXPECT_EQ(dynamic_cast<const GrabsTask&>(*task).format(), ImageFormat::TIFF);
    }
    ASSERT_TRUE(waitFor([&] { return batch.allFinished(); }));
    // The unplayable movie gets its task all the same; it fails and logs why.
    EXPECT_EQ(manager()->tasks()[0]->state(), TaskState::Succeeded);
    // A failed task is a finished one, which is why the wait above comes to an end.
    EXPECT_EQ(manager()->tasks()[1]->state(), TaskState::Failed);
    EXPECT_TRUE(manager()->tasks()[1]->didFailled());
    // Both files come from a.mp4, which was asked for two frames.
    EXPECT_EQ(filesWithExtension(batch.exports, ".tiff"), 2u);
    // The log file's URL is a different one from the errorLogURL checked above, which names the
    // folder.
    EXPECT_TRUE(fs::exists(manager()->tasks()[1]->errorLogFileURL()->path()));
}

// A tiny interval would plan billions of frames: the launch is refused with a message.
TEST(BatchWindowLaunch, APlanOfTooManyFramesIsRefusedWithAMessage)
{
    // Both movies would go over the limit, so the case also shows which of them the message names.
    Batch batch({"a.mp4", "b.mp4"}, 3);
    struct Case {
        NSInteger mode;
        double every;
        NSInteger frames;
    };
    // Each case puts the excess in the field its mode reads and a modest value in the other: mode
    // 0 goes by the interval, mode 1 by the number of frames.
    for (const Case& c : {Case{0, 1e-9, 3}, Case{1, 1, 200000}}) {
        batch.controller->grabsRadioButton()->selectCellAtRow(c.mode, 0);
        batch.controller->everyField()->setDoubleValue(c.every);
        batch.controller->framesField()->setIntegerValue(c.frames);
        // A new script for each round, so its list of requests starts empty and a size of 1 means
        // one message for this launch.
        DialogScript script;
        // The answer is prepared before the launch, so it is there when the dialog asks for it.
        script.answerButton(0);
        batch.controller->launchGrabTasks(nullptr);
        ASSERT_TRUE(waitFor([&] { return script.requests().size() == 1; }));
        // The first movie over the limit stops the launch; the second gets no message of its own.
        EXPECT_EQ(script.requests()[0].messageText, "Too many frames for \u201ca.mp4\u201d");
        EXPECT_NE(script.requests()[0].informativeText.find("100000"), std::string::npos);
        // The launch is refused as a whole, so no movie is left with a task.
        EXPECT_TRUE(manager()->tasks().empty());
    }
}

// Stopping a task while the others run: the stopped one waits, the batch counts as complete
// without it (the alert comes), the selection stays on it through every reload, and it goes on
// when resumed.
TEST(BatchWindowTaskActions, StopAndResumeOneTaskWhileTheOthersRun)
{
    // The value 2 stands for the request for attention, which the handler below counts.
    Defaults[BatchAlertUserType] = 2;
    int attention = 0;
    NSApp()->setUserAttentionHandler([&](NSRequestUserAttentionType type) {
        EXPECT_EQ(type, NSRequestUserAttentionType::InformationalRequest);
        ++attention;
    });
    Batch batch({"a.mp4", "b.mp4", "c.mp4"}, 40);
    batch.controller->launchGrabTasks(nullptr);
    const auto& tasks = manager()->tasks();
    ASSERT_EQ(tasks.size(), 3u);
    NSTableView* table = batch.controller->tasksTableView();
    // Row 1 of the tasks table is tasks[1], the middle one, so a task runs on each side of the
    // stopped one.
    table->selectRowIndexes(NSIndexSet(1), false);
    batch.controller->stopSelectedTasks(nullptr);
    // Read straight after the call: the state changes at once, whatever the task had got to.
    EXPECT_EQ(tasks[1]->state(), TaskState::Stopped);

    ASSERT_TRUE(waitFor([&] { return tasks[0]->isFinished() && tasks[2]->isFinished(); }));
    // A condition that is never met makes this a plain pause. It gives a late or second alert the
    // time to arrive before the count is checked.
    waitFor([] { return false; }, 0.3);
    EXPECT_EQ(tasks[0]->state(), TaskState::Succeeded);
    EXPECT_EQ(tasks[2]->state(), TaskState::Succeeded);
    EXPECT_EQ(tasks[1]->state(), TaskState::Stopped);
    EXPECT_LT(tasks[1]->progress(), 1.0);
    // The stopped task is neither pending nor processing, so the end of the other two completes
    // the batch.
    EXPECT_EQ(attention, 1);
    EXPECT_EQ(table->selectedRowIndexes(), NSIndexSet(1));

    batch.controller->resumeSelectedTasks(nullptr);
    ASSERT_TRUE(waitFor([&] { return tasks[1]->isFinished(); }));
    EXPECT_EQ(tasks[1]->state(), TaskState::Succeeded);
    waitFor([] { return false; }, 0.2);
    // The resumed task completes the batch a second time, and that is announced again.
    EXPECT_EQ(attention, 2);
    // Three movies of 40 frames: the stopped task has made up what it was missing after the
    // resume.
    EXPECT_EQ(filesWithExtension(batch.exports, ".png"), 120u);
    NSApp()->setUserAttentionHandler(nullptr);
}

TEST(BatchWindowTaskActions, CancellingEveryTaskThenRemovingTheFinishedOnes)
{
    Batch batch({"a.mp4", "b.mp4", "c.mp4", "d.mp4"}, 100);
    batch.controller->launchGrabTasks(nullptr);
    ASSERT_EQ(manager()->tasks().size(), 4u);
    batch.controller->tasksTableView()->selectAll();
    // Cancelling works on the selected rows, hence the selection of all of them just before.
    batch.controller->cancelSelectedTasks(nullptr);
    for (const auto& task : manager()->tasks())
        EXPECT_EQ(task->state(), TaskState::Cancelled);
    // The state reads Cancelled at once, but the manager counts a task as finished only later.
    // Removing before that could leave some of them in the list.
    ASSERT_TRUE(waitFor([&] { return manager()->finishedTasksCount() == 4; }));
    batch.controller->removeFinishedTasks(nullptr);
    EXPECT_TRUE(manager()->tasks().empty());
    EXPECT_EQ(batch.controller->tasksTableView()->numberOfRows(), 0);
    // The selection has to go with the rows, or it would still point at tasks that are gone.
    EXPECT_EQ(batch.controller->tasksTableView()->numberOfSelectedRows(), 0);
    // Nothing selected names a task any more: the actions do nothing.
    batch.controller->stopSelectedTasks(nullptr);
    batch.controller->openSelectedTasks(nullptr);
}

// The export folders of the selected tasks are shown selected in the file manager (here none
// answers, so the folder holding the first of them opens).
TEST(BatchWindowTaskActions, ShowingTheSelectedTasksFolders)
{
    std::vector<std::string> opened;
    // The opener takes the place of the desktop's own, so nothing really opens and the URL can be
    // checked. It refers to a local list and is taken off at the end.
    NSWorkspace::setOpenerForTesting([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // No service answers to this name, which sends the call down the path that opens a folder.
    NSWorkspace::setFileManagerServiceForTesting("org.example.NoSuchFileManager");
    const auto controller = makeController();
    const fs::path first = OrbelTest::freshFolder("a/first");
    const fs::path second = OrbelTest::freshFolder("b/second");
    std::vector<AbstractTaskRef> tasks;
    // The first folder is used twice, at rows 0 and 2, so the selection below can hold it without
    // holding row 0.
    for (const fs::path& folder : {first, second, first}) {
        auto task = std::make_shared<HeldTask>(Movie::movieWithFileURL(NSURL::fileURLWithPath("/none.mov")));
        task->setExportURL(NSURL::fileURLWithPath(folder.string()));
        tasks.push_back(task);
    }
    manager()->addTasksToQueue(tasks);
    // Rows 1 and 2 are selected, so the first selected folder is b/second. Going by the first row
    // of the table would open the folder "a" and fail the check.
    NSMutableIndexSet selection;
    selection.addIndex(1);
    selection.addIndex(2);
    controller->tasksTableView()->selectRowIndexes(selection, false);
    controller->openSelectedTasks(nullptr);
    // The wait is longer than usual, because the folder opens only after the file manager has
    // failed to answer.
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }, 20));
    // What opens is the parent, "b", written with a closing slash as a folder's URL.
    EXPECT_EQ(opened[0], NSURL::fileURLWithPath(second.parent_path().string() + "/").absoluteString());
    manager()->cancelAllTasks();
    ASSERT_TRUE(waitFor([&] { return manager()->tasksAreComplete(); }));
    NSWorkspace::setOpenerForTesting(nullptr);
}

namespace {

// The fake notification service on a session bus of the test's own.
class PrivateNotificationBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These are assertions, so when the bus or the service cannot be set up the test body does
        // not run.
        ASSERT_TRUE(m_bus.start()) << "dbus-daemon (Debian's dbus package) is needed";
        ASSERT_TRUE(m_bus.provide("org.freedesktop.Notifications", "/org/freedesktop/Notifications", &service));
    }

    // Declared before the bus and therefore destroyed after it: the object is still there while
    // the bus that offers it shuts down.
    FakeNotifications service;

private:
    OrbelTest::PrivateSessionBus m_bus;
};

using BatchWindowEndAlert = PrivateNotificationBus;

} // namespace

TEST_F(BatchWindowEndAlert, EachSettingGivesItsAlertWhenTheBatchIsComplete)
{
    const auto controller = makeController();
    int attention = 0;
    NSApp()->setUserAttentionHandler([&](NSRequestUserAttentionType) { ++attention; });
    struct Case {
        // Empty means that the setting is removed, which is a different case from a number without
        // an alert.
        std::optional<NSObjectValue> setting;
        int notifications;
        int attentions;
    };
    // The value 1 asks for a notification and 2 for attention; 3 and a missing setting give
    // neither. The text "1" gives nothing either, so a setting is not converted from a string.
    const Case cases[] = {
        {std::nullopt, 0, 0},
        {NSObjectValue(NSInteger(1)), 1, 0},
        {NSObjectValue(NSInteger(2)), 0, 1},
        {NSObjectValue(NSInteger(3)), 0, 0},
        {NSObjectValue(std::string("1")), 0, 0},
    };
    for (const Case& c : cases) {
        // Both counters start again for each case, so the expected numbers are per case and do not
        // add up.
        service.calls = 0;
        attention = 0;
        if (c.setting)
            Defaults[BatchAlertUserType] = *c.setting;
        else
            Defaults[BatchAlertUserType] = std::nullopt;
        // No task pending or processing: the state change that got there completes the batch.
        HeldTask task(Movie::movieWithFileURL(NSURL::fileURLWithPath("/none.mov")));
        // The task was never queued, so the manager has nothing at work, and the report is made by
        // hand in place of a real ending.
        controller->taskDidChangeState(task);
        // An expected notification gets up to ten seconds to cross the bus. Where none is expected
        // there is nothing to wait for, and 0.3 seconds is the time given for a wrong one to show
        // up.
        waitFor([&] { return service.calls > 0; }, c.notifications ? 10 : 0.3);
        EXPECT_EQ(service.calls, c.notifications);
        EXPECT_EQ(attention, c.attentions);
    }
    // Only the case with the setting 1 sent anything, so the texts are still the ones it left.
    EXPECT_EQ(service.summary, "Batch complete");
    EXPECT_EQ(service.body, "Every movie of the batch has been processed.");
    NSApp()->setUserAttentionHandler(nullptr);
}

TEST_F(BatchWindowEndAlert, ARealBatchEndsWithOneNotification)
{
    Defaults[BatchAlertUserType] = 1;
    Batch batch({"a.mp4", "b.mp4"}, 2);
    batch.controller->launchGrabTasks(nullptr);
    ASSERT_TRUE(waitFor([&] { return batch.allFinished(); }));
    ASSERT_TRUE(waitFor([&] { return service.calls >= 1; }, 10));
    // The wait above ends with the first notification. The pause leaves room for a second one,
    // which would show that the two tasks had been announced separately.
    waitFor([] { return false; }, 0.3);
    EXPECT_EQ(service.calls, 1);
}

TEST(BatchWindowEndAlertWhileRunning, NoAlertWhileATaskIsStillPendingOrProcessing)
{
    Defaults[BatchAlertUserType] = 2;
    int attention = 0;
    NSApp()->setUserAttentionHandler([&](NSRequestUserAttentionType) { ++attention; });
    const auto controller = makeController();
    auto held = std::make_shared<HeldTask>(Movie::movieWithFileURL(NSURL::fileURLWithPath("/none.mov")));
    manager()->addTasksToQueue({held});
    // The point of the test is a task at work, so the report below is not made before it has
    // really started.
    ASSERT_TRUE(waitFor([&] { return held->state() == TaskState::Processing; }));
    // The same call as in the completed case, made by hand; the queued task is the difference that
    // keeps the alert away.
    controller->taskDidChangeState(*held);
    EXPECT_EQ(attention, 0);
    // A held task does not end by itself, so it is cancelled to let the manager come to rest.
    held->cancel();
    ASSERT_TRUE(waitFor([&] { return manager()->tasksAreComplete(); }));
    NSApp()->setUserAttentionHandler(nullptr);
}

// Closing while tasks run asks first; closing cancels every task, then removes the finished
// ones, then empties the movies and the export folder.
TEST(BatchWindowClosing, TheGuardAsksAndClosingEndsTheBatchInItsOrder)
{
    NSBundle::setPreferredLanguages({"en"});
    // Three held tasks have to be at work together before one of them is stopped, so the limit
    // must allow three.
    Defaults[TasksManagerConcurrentTasksCountKey] = 3;
    Defaults[BatchAlertUserType] = 2;
    int attention = 0;
    NSApp()->setUserAttentionHandler([&](NSRequestUserAttentionType) { ++attention; });
    const auto controller = makeController();
    const fs::path folder = moviesFolder("close", {"a.mp4"});
    loadAndWait(*controller, {folder / "a.mp4"});
    controller->setExportFolderURL(NSURL::fileURLWithPath(folder.string()));
    NSWindow* window = controller->window();
    window->makeKeyAndOrderFront();

    // One task already finished (failed), two processing and one stopped.
    auto failed = std::make_shared<GrabsTask>(controller->movies()[0]);
    manager()->addTasksToQueue({failed});
    // This task has to be finished before the window closes: the tasks are removed at the close
    // only when one is, as WithNothingFinishedBeforeTheCancelledTasksStayListed shows.
    ASSERT_TRUE(waitFor([&] { return manager()->finishedTasksCount() == 1; }));
    std::vector<std::shared_ptr<HeldTask>> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(std::make_shared<HeldTask>(controller->movies()[0], 0.25, 4));
    manager()->addTasksToQueue({held[0], held[1], held[2]});
    ASSERT_TRUE(waitFor([&] { return manager()->processingTasksCount() == 3; }));
    // A stopped task does not count as processing, so the question below speaks of 2 tasks
    // although three are unfinished.
    held[2]->stop();
    ASSERT_TRUE(waitFor([&] { return manager()->processingTasksCount() == 2; }));

    {
        // The block ends this script before the next one begins, so the second close gets its own
        // answer and list of requests.
        DialogScript script;
        // Button 0 is Cancel, the first in the list checked below.
        script.answerButton(0);
        window->performClose();
        ASSERT_EQ(script.requests().size(), 1u);
        const DialogRequest& alert = script.requests()[0];
        EXPECT_FALSE(alert.sheet);
        EXPECT_EQ(alert.messageText, "2 tasks are still running");
        EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Cancel", "Close"}));
        // After Cancel everything has to be as it was: window, tasks and movies.
        EXPECT_FALSE(window->isClosed());
        EXPECT_EQ(held[0]->state(), TaskState::Processing);
        EXPECT_EQ(controller->movies().size(), 1u);
    }
    DialogScript script;
    // Button 1 is Close.
    script.answerButton(1);
    window->performClose();
    EXPECT_TRUE(window->isClosed());
    // This includes held[2], which was stopped and not counted in the question.
    for (const auto& task : held)
        EXPECT_EQ(task->state(), TaskState::Cancelled);
    // Cancelled before the removal: the finished tasks went, the cancelled ones with them.
    EXPECT_TRUE(manager()->tasks().empty());
    EXPECT_TRUE(controller->movies().empty());
    EXPECT_FALSE(controller->exportFolderURL());
    EXPECT_EQ(controller->exportFolderField()->stringValue(), "");
    EXPECT_EQ(controller->moviesTableView()->numberOfRows(), 0);
    EXPECT_EQ(controller->tasksTableView()->numberOfRows(), 0);
    // The list is empty already, but the tasks' work may still be ending; the alert is checked
    // only after that.
    ASSERT_TRUE(waitFor([&] { return manager()->tasksAreComplete(); }));
    // A batch ended by closing the window is not announced as complete.
    waitFor([] { return false; }, 0.3);
    // The setting asks for attention, so a count of 0 means that the closing itself kept the alert
    // away.
    EXPECT_EQ(attention, 0);
    NSApp()->setUserAttentionHandler(nullptr);
}

TEST(BatchWindowClosing, MoviesStillLoadingWhenTheWindowClosesAreDropped)
{
    const auto controller = makeController();
    const fs::path folder = moviesFolder("late", {"a.mp4", "b.mp4", "c.mp4"});
    controller->window()->makeKeyAndOrderFront();
    // The folder is given and the window closed straight after, with no wait between, so the
    // loading is still going on when the list is emptied.
    controller->loadMovies({NSURL::fileURLWithPath(folder.string())});
    controller->window()->close();
    // The loadings are still counted down after the close. Only at zero is it certain that no late
    // movie is added to the list.
    ASSERT_TRUE(waitFor([&] { return controller->loadingsInProgress() == 0; }));
    EXPECT_TRUE(controller->movies().empty());
    // A loading started after the closing fills the list again.
    loadAndWait(*controller, {folder / "a.mp4"});
    // The closing drops the loadings of its own time only, so the controller can be used again.
    EXPECT_EQ(controller->movies().size(), 1u);
}

TEST(BatchWindowClosing, WithNothingFinishedBeforeTheCancelledTasksStayListed)
{
    NSBundle::setPreferredLanguages({"en"});
    const auto controller = makeController();
    NSWindow* window = controller->window();
    window->makeKeyAndOrderFront();
    auto held = std::make_shared<HeldTask>(Movie::movieWithFileURL(NSURL::fileURLWithPath("/none.mov")));
    manager()->addTasksToQueue({held});
    ASSERT_TRUE(waitFor([&] { return manager()->processingTasksCount() == 1; }));
    DialogScript script;
    script.answerButton(1);
    window->performClose();
    ASSERT_EQ(script.requests().size(), 1u);
    // With a count of one both the noun and the verb change, unlike the "2 tasks are" of the
    // guard's test.
    EXPECT_EQ(script.requests()[0].messageText, "1 task is still running") << "one task, in the singular";
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(held->state(), TaskState::Cancelled);
    // The cancelled task is not counted as finished at the moment of closing, and with no other
    // finished task nothing is removed.
    ASSERT_EQ(manager()->tasks().size(), 1u);
    // It becomes finished a little later and stays in the table, where the row count below still
    // finds it.
    ASSERT_TRUE(waitFor([&] { return manager()->finishedTasksCount() == 1; }));
    EXPECT_EQ(controller->tasksTableView()->numberOfRows(), 1);
}

TEST(BatchWindowClosing, WithNoTaskProcessingTheWindowClosesWithoutAsking)
{
    const auto controller = makeController();
    NSWindow* window = controller->window();
    window->makeKeyAndOrderFront();
    // The script is given no answer, as no question is expected; it is there to record one if it
    // came.
    DialogScript script;
    window->performClose();
    EXPECT_TRUE(script.requests().empty());
    EXPECT_TRUE(window->isClosed());
}

// Each button is enabled only while it can act on what is selected and chosen; Extract Frames
// says in its tool tip what it still needs.
TEST(BatchWindowButtons, EachIsEnabledOnlyWhenItCanAct)
{
    NSBundle::setPreferredLanguages({"en"});
    const auto controller = makeController();
    const fs::path folder = moviesFolder("buttons", {"a.mp4", "b.mp4"});
    loadAndWait(*controller, {folder / "a.mp4", folder / "b.mp4"});
    BatchWindowController& c = *controller;
    // Gives one digit for each button in the order of the list, 1 for enabled, so one comparison
    // covers all eight and shows which one differs.
    const auto enabled = [&] {
        std::string flags;
        for (QPushButton* button :
             {c.launchButton(), c.removeMoviesButton(), c.clearExportFolderButton(), c.stopTasksButton(),
              c.resumeTasksButton(), c.cancelTasksButton(), c.openTasksButton(), c.removeFinishedTasksButton()}) {
            // A text that matches no expected value makes the check fail where a null pointer
            // would end the run.
            if (!button)
                return std::string("missing button");
            flags += button->isEnabled() ? '1' : '0';
        }
        return flags;
    };
    // Launch, remove, clear | stop, resume, cancel, show in folder, remove finished.
    EXPECT_EQ(enabled(), "00000000");
    // The tool tip names one missing thing at a time: first the selection, then, when that is
    // made, the folder.
    EXPECT_EQ(c.launchButton()->toolTip().toStdString(), "Select the movies to extract frames from");
    selectMovies(c, NSIndexSet(1));
    EXPECT_EQ(enabled(), "01000000");
    EXPECT_EQ(c.launchButton()->toolTip().toStdString(), "Choose the folder the frames go to");
    c.setExportFolderURL(NSURL::fileURLWithPath(folder.string()));
    // With both in place the launch is enabled and has nothing more to ask for, so its tool tip is
    // empty.
    EXPECT_EQ(enabled(), "11100000");
    EXPECT_TRUE(c.launchButton()->toolTip().isEmpty());
    c.moviesTableView()->deselectAll();
    // Clearing the folder needs no selection, while launching and removing movies do.
    EXPECT_EQ(enabled(), "00100000");
    c.clearExportFolder(nullptr);
    EXPECT_EQ(enabled(), "00000000");

    // Two tasks at work; the buttons follow the selected one's state.
    std::vector<std::shared_ptr<HeldTask>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(std::make_shared<HeldTask>(c.movies()[0], 0.25, 4));
        held.back()->setExportURL(NSURL::fileURLWithPath(folder.string()));
        held.back()->setDelegate(controller);
    }
    manager()->addTasksToQueue({held[0], held[1]});
    ASSERT_TRUE(waitFor([&] { return manager()->processingTasksCount() == 2; }));
    EXPECT_EQ(enabled(), "00000000") << "no task selected";
    c.tasksTableView()->selectRowIndexes(NSIndexSet(0), false);
    // A task at work can be stopped, cancelled and shown in its folder, the fourth, sixth and
    // seventh digits.
    EXPECT_EQ(enabled(), "00010110");
    held[0]->stop();
    // Once stopped, the task can be resumed instead of stopped: digit four goes and digit five
    // comes. The wait is there because the buttons may follow the state a little later.
    ASSERT_TRUE(waitFor([&] { return enabled() == "00001110"; })) << enabled();
    held[0]->cancel();
    // After cancelling, only showing the folder and removing finished tasks are left. The last
    // digit does not depend on the selection, but on there being a finished task.
    ASSERT_TRUE(waitFor([&] { return enabled() == "00000011"; })) << enabled();
    c.removeFinishedTasks(nullptr);
    ASSERT_TRUE(waitFor([&] { return manager()->tasks().size() == 1u; }));
    // The selected row now stands for the other task, which is at work.
    EXPECT_EQ(enabled(), "00010110");
    held[1]->finish();
    ASSERT_TRUE(waitFor([&] { return manager()->tasksAreComplete(); }));
    // A task that ends normally leaves the same two buttons as a cancelled one.
    EXPECT_EQ(enabled(), "00000011");
}

// The window shows no alert for a failed task: the row's tool tip tells what its log holds, cut
// after a dozen lines, and a task without messages has none.
TEST(BatchWindowTaskLog, ARowsToolTipTellsWhatItsTaskCouldNotDo)
{
    const auto controller = makeController();
    const fs::path folder = moviesFolder("log", {"a.mp4"});
    loadAndWait(*controller, {folder / "a.mp4"});
    BatchWindowController& c = *controller;
    std::vector<std::shared_ptr<HeldTask>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_shared<HeldTask>(c.movies()[0], 0.5, 4));
        held.back()->setExportURL(NSURL::fileURLWithPath(folder.string()));
        held.back()->setDelegate(controller);
    }
    // The messages are put in before the tasks are queued. Task 0 gets none, task 1 gets one and
    // task 2 gets more than a tool tip shows.
    held[1]->declareError("a-00-00-01-000.png: the folder is not there any more");
    for (int line = 0; line < 20; ++line)
        held[2]->declareError("line " + std::to_string(line));
    manager()->addTasksToQueue({held[0], held[1], held[2]});
    for (const auto& task : held)
        task->finish();
    ASSERT_TRUE(waitFor([&] { return manager()->tasksAreComplete(); }));
    // The tool tips are read through the Qt model, the way the view gets them, and so need no
    // mouse.
    const QAbstractItemModel* model = c.tasksTableView()->qTableView()->model();
    const auto tip = [&](int row, int column) {
        return model->data(model->index(row, column), Qt::ToolTipRole).toString().toStdString();
    };
    ASSERT_EQ(model->rowCount(), 3);
    // The tool tip belongs to the row, so it has to be the same in each column.
    for (int column = 0; column < model->columnCount(); ++column) {
        EXPECT_EQ(tip(0, column), "");
        EXPECT_EQ(tip(1, column), "a-00-00-01-000.png: the folder is not there any more");
    }
    std::string twelve;
    for (int line = 0; line < 12; ++line)
        twelve += "line " + std::to_string(line) + "\n";
    EXPECT_EQ(tip(2, 0), twelve + "\u2026");
}

#include "TasksTests.moc"
