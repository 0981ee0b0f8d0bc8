/*
 * Checks the life of a task against its rules: which operation moves it from which state to which,
 * what it reports on the way, and what it leaves on disk. A table runs the four operations from
 * the six states, and separate tests take up errors, logs, output names, races between the caller
 * and the worker, and members a subclass must supply. A FakeTask works in units held back by its
 * gate, so a test picks the moment at which stop() or cancel() lands. Reports reach the manager
 * and delegate later than the call that causes them, so tests drain them with settle() or
 * runUntil() before comparing.
 */
#include "tests/Support/FileTestSupport.h"
#include "tests/Tasks/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <sys/stat.h>

using namespace TaskTest;
namespace fs = std::filesystem;

namespace {

enum class Operation { Launch, Stop, Resume, Cancel };

std::ostream& operator<<(std::ostream& os, Operation op)
{
    // Indexed by the enumerator's value, so the order must follow Operation: Resume is 2 and gives
    // "Resume". An enumerator added without a name here would read past the end.
    const char* names[] = {"Launch", "Stop", "Resume", "Cancel"};
    return os << names[static_cast<int>(op)];
}

// A fake task brought into `state`, reporting to `manager`, with its reports so far drained.
std::shared_ptr<FakeTask> taskInState(TaskState state, const std::shared_ptr<RecordingManager>& manager)
{
    // The last argument tells whether the settings check will pass. False only for Failed, where
    // the failed check is what ends the task.
    auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 3, state != TaskState::Failed);
    task->setManager(manager);
    switch (state) {
    case TaskState::Pending: break;
    case TaskState::Processing:
        task->launch();
        // The gate is still closed, so once the worker has arrived there the task stays Processing
        // until the test lets it go on.
        EXPECT_TRUE(task->gate.waitForArrival());
        break;
    case TaskState::Stopped: task->stop(); break;
    case TaskState::Cancelled: task->cancel(); break;
    case TaskState::Failed:
    case TaskState::Succeeded:
        // Failed and Succeeded share these steps: with the gate open the task runs straight to its
        // end, and the settings flag given above decides which end that is.
        task->gate.open();
        task->launch();
        EXPECT_TRUE(runUntil([&] { return task->isFinished(); }));
        break;
    }
    // Drained before the clear below, or a late report of the setup would be counted as one of the
    // operation under test.
    settle();
    EXPECT_EQ(task->state(), state);
    manager->reports.clear();
    return task;
}

void apply(FakeTask& task, Operation op)
{
    switch (op) {
    case Operation::Launch: task.launch(); break;
    case Operation::Stop: task.stop(); break;
    case Operation::Resume: task.resume(); break;
    case Operation::Cancel: task.cancel(); break;
    }
}

// One row of the table: `reports` holds the state changes the manager must hear of, in order, and
// is empty when the operation has no effect.
struct TransitionCase {
    TaskState from;
    Operation op;
    TaskState to;
    std::vector<Report> reports;
};

// GoogleTest finds this by its name and uses it to print the parameter in failure messages, for
// example "Pending Launch", instead of the bytes of the struct.
void PrintTo(const TransitionCase& c, std::ostream* os)
{
    *os << name(c.from) << " " << c.op;
}

class TransitionTable : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(TransitionTable, EveryStateByEveryOperation)
{
    const auto& c = GetParam();
    const auto manager = std::make_shared<RecordingManager>();
    const auto task = taskInState(c.from, manager);
    apply(*task, c.op);
    // Read before anything is drained: the state must have changed by the time the operation
    // returns, while the reports are compared only after settle().
    EXPECT_EQ(task->state(), c.to);
    settle();
    EXPECT_EQ(manager->reports, c.reports);
    // Many rows leave the task Processing or Stopped, so it is brought to its end here rather than
    // left unfinished behind the next case.
    EXPECT_TRUE(finishAndRelease(task));
}

using S = TaskState;
using O = Operation;
// Twelve rows for the unfinished states are written out. Stopping a Pending task starts it first,
// hence its two reports, Pending to Processing and Processing to Stopped. Resume acts on a Stopped
// task alone, and Launch on a Pending one alone.
const std::vector<TransitionCase> transitionCases = [] {
    std::vector<TransitionCase> cases = {
        {S::Pending, O::Launch, S::Processing, {{S::Pending, S::Processing}}},
        {S::Pending, O::Stop, S::Stopped, {{S::Pending, S::Processing}, {S::Processing, S::Stopped}}},
        {S::Pending, O::Resume, S::Pending, {}},
        {S::Pending, O::Cancel, S::Cancelled, {{S::Pending, S::Cancelled}}},
        {S::Processing, O::Launch, S::Processing, {}},
        {S::Processing, O::Stop, S::Stopped, {{S::Processing, S::Stopped}}},
        {S::Processing, O::Resume, S::Processing, {}},
        {S::Processing, O::Cancel, S::Cancelled, {{S::Processing, S::Cancelled}}},
        {S::Stopped, O::Launch, S::Stopped, {}},
        {S::Stopped, O::Stop, S::Stopped, {}},
        {S::Stopped, O::Resume, S::Processing, {{S::Stopped, S::Processing}}},
        {S::Stopped, O::Cancel, S::Cancelled, {{S::Stopped, S::Cancelled}}},
    };
    // A finished state is final: no operation changes it or causes a report. Three states by four
    // operations add 12 rows, which makes 24, six states by four operations.
    for (const S finished : {S::Cancelled, S::Failed, S::Succeeded})
        for (const O op : {O::Launch, O::Stop, O::Resume, O::Cancel})
            cases.push_back({finished, op, finished, {}});
    return cases;
}();

INSTANTIATE_TEST_SUITE_P(States, TransitionTable, ::testing::ValuesIn(transitionCases),
                         [](const ::testing::TestParamInfo<TransitionCase>& info) {
                             // Gives names such as "PendingLaunch". GoogleTest needs them unique
                             // and free of spaces, so the two words are joined without the space
                             // that PrintTo() puts between them.
                             std::ostringstream os;
                             os << name(info.param.from) << info.param.op;
                             return os.str();
                         });

TEST(AbstractTask, NewTaskDefaults)
{
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 1);
    EXPECT_EQ(task->state(), TaskState::Pending);
    EXPECT_EQ(task->progress(), 0);
    EXPECT_FALSE(task->didFailled());
    EXPECT_EQ(task->errorLog(), "");
    EXPECT_TRUE(task->useAlternativeName());
    EXPECT_FALSE(task->exportURL().has_value());
    EXPECT_FALSE(task->errorLogURL().has_value());
}

TEST(AbstractTask, StateNamesAndRawValues)
{
    // 6 and -1 lie just outside the valid raw values, 0 to 5.
    EXPECT_FALSE(taskStateFromRawValue(6).has_value());
    EXPECT_FALSE(taskStateFromRawValue(-1).has_value());
    const char* names[] = {"Pending", "Processing", "Stopped", "Cancelled", "Failed", "Succeeded"};
    for (int raw = 0; raw <= 5; ++raw) {
        const auto state = taskStateFromRawValue(raw);
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(rawValue(*state), raw);
        EXPECT_EQ(name(*state), names[raw]);
        EXPECT_EQ(description(*state), names[raw]);
        EXPECT_EQ(localizedName(*state), names[raw]); // the library's English texts
        // Rests on the order of the states: the three finished ones come last, with Cancelled at
        // 3, Failed at 4 and Succeeded at 5.
        EXPECT_EQ(isFinished(*state), raw >= 3);
    }
}

TEST(AbstractTask, TaskInfoHasTheNameAndTheLowerCaseState)
{
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 1);
    EXPECT_EQ(task->taskInfo(), "Fake (pending)");
}

TEST(AbstractTask, ErrorsAreLoggedInOrderOnePerLine)
{
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 1);
    // An error without a text marks the task as failed but adds no line, so an empty log does not
    // mean that nothing went wrong.
    task->declareError();
    EXPECT_TRUE(task->didFailled());
    EXPECT_EQ(task->errorLog(), "");
    task->declareError("a");
    task->declareError("b");
    EXPECT_EQ(task->errorLog(), "a\nb\n");
}

TEST(AbstractTask, SuccessfulWorkReportsProgressThenTheEnd)
{
    const auto manager = std::make_shared<RecordingManager>();
    const auto delegate = std::make_shared<RecordingDelegate>();
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 2);
    task->setManager(manager);
    task->setDelegate(delegate);
    task->gate.open();
    task->launch();
    ASSERT_TRUE(runUntil([&] { return manager->reports.size() == 2; }));
    EXPECT_EQ(manager->reports, (std::vector<Report>{{S::Pending, S::Processing}, {S::Processing, S::Succeeded}}));
    // The change to Processing, two progress reports for a task of two units, and the change to
    // Succeeded. Nothing is drained between the wait and this check, so the delegate must have its
    // last event by the time the manager has its second report.
    ASSERT_EQ(delegate->events.size(), 4u);
    EXPECT_FALSE(delegate->events[0].isProgress);
    EXPECT_TRUE(delegate->events[1].isProgress);
    EXPECT_TRUE(delegate->events[2].isProgress);
    EXPECT_FALSE(delegate->events[3].isProgress);
    EXPECT_EQ(delegate->events[3].state, S::Succeeded);
    EXPECT_DOUBLE_EQ(task->progress(), 1.0);

    // Finished: progress is neither stored nor reported.
    task->updateProgress(0.25);
    // Gives an event sent by mistake the time to arrive; without it the count below could pass too
    // early.
    settle();
    EXPECT_DOUBLE_EQ(task->progress(), 1.0);
    EXPECT_EQ(delegate->events.size(), 4u);
}

TEST(AbstractTask, FailedSettingsEndFailedWithoutWorkAndWriteAnEmptyLog)
{
    const fs::path logs = OrbelTest::freshFolder("logs");
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 2, false);
    task->setErrorLogURL(OrbelTest::fileURL(logs));
    task->launch();
    ASSERT_TRUE(runUntil([&] { return task->isFinished(); }));
    EXPECT_EQ(task->state(), S::Failed);
    EXPECT_TRUE(task->didFailled());
    // The failed check must end the task before its work is entered, not after a first unit.
    EXPECT_EQ(task->workRuns.load(), 0);
    EXPECT_EQ(OrbelTest::fileNames(logs), std::vector<std::string>{"Holiday-Fake-log.txt"});
    // No error text was declared, so the log is written with nothing in it.
    EXPECT_EQ(OrbelTest::readFile(logs / "Holiday-Fake-log.txt"), "");
}

TEST(AbstractTask, DeclaredErrorsFailTheTaskAndFillTheLog)
{
    const fs::path logs = OrbelTest::freshFolder("logs");
    OrbelTest::writeFile(logs / "Holiday-Fake-log.txt", "an older log");
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 3);
    // Units 0 and 2 of the three fail. The log below has a line for both, so a failing unit does
    // not keep the later ones from running.
    task->failingUnits = {0, 2};
    task->setErrorLogURL(OrbelTest::fileURL(logs));
    // Without alternative names a log replaces the file of its name (with them it takes another).
    task->setUseAlternativeName(false);
    task->gate.open();
    task->launch();
    ASSERT_TRUE(runUntil([&] { return task->isFinished(); }));
    EXPECT_EQ(task->state(), S::Failed);
    // Replaced, whole, with no temporary file left beside it.
    EXPECT_EQ(OrbelTest::fileNames(logs), std::vector<std::string>{"Holiday-Fake-log.txt"});
    EXPECT_EQ(OrbelTest::readFile(logs / "Holiday-Fake-log.txt"), "unit 0 failed\nunit 2 failed\n");
}

TEST(AbstractTask, ALogThatCannotBeWrittenCostsOneLine)
{
    // The test never creates `inside`, so the log has no folder to go into.
    const fs::path logs = OrbelTest::freshFolder("missing") / "inside";
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 1, false);
    task->setErrorLogURL(OrbelTest::fileURL(logs));
    const std::string printed = OrbelTest::printedBy([&] {
        task->launch();
        // A failed ASSERT inside the lambda returns from the lambda only; the checks after
        // printedBy() still run.
        ASSERT_TRUE(runUntil([&] { return task->isFinished(); }));
    });
    EXPECT_EQ(task->state(), S::Failed);
    // Compared whole, so a second line, or anything else printed meanwhile, fails the test.
    EXPECT_EQ(printed, "Cannot write error log at URL " + task->errorLogFileURL()->absoluteString() + "\n");
}

TEST(AbstractTask, TheLogNameStaysInItsFolderAndWithinTheNameLimit)
{
    const fs::path logs = OrbelTest::freshFolder("logs");
    // With the 13 characters of "-Fake-log.txt" this would make a name of 313, over the usual
    // limit of 255. The title has to be shortened and the ending kept.
    const std::string longTitle(300, 'x');
    for (const std::string& title : {std::string("a\\b..c"), longTitle}) {
        const auto task = std::make_shared<FakeTask>(movieNamed(title + ".mov"), 1);
        task->setErrorLogURL(OrbelTest::fileURL(logs));
        const auto url = task->errorLogFileURL();
        ASSERT_TRUE(url.has_value());
        // The backslash and the two dots of the first title must stay part of the name and not
        // lead to another folder. The task is never launched: only the URL is looked at.
        EXPECT_EQ(url->URLByDeletingLastPathComponent().path(), logs.string());
        EXPECT_LE(url->lastPathComponent().size(), 255u);
        EXPECT_TRUE(url->lastPathComponent().ends_with("-Fake-log.txt")) << url->lastPathComponent();
    }
}

TEST(AbstractTask, ACancelledTaskWritesNoLogWhateverWasDeclared)
{
    const fs::path logs = OrbelTest::freshFolder("logs");
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 3);
    task->failingUnits = {0};
    task->setErrorLogURL(OrbelTest::fileURL(logs));
    // Lets unit 0 through, which is set to fail, and holds the worker before the next one, so the
    // cancel comes after an error but before the end.
    task->gate.allow(1);
    task->launch();
    // Both conditions are needed: the unit may be counted as passed a moment before its error is
    // declared.
    ASSERT_TRUE(runUntil([&] { return task->gate.passed() == 1 && task->didFailled(); }));
    task->cancel();
    // The worker must be done before the folder is looked at, or a log written late would be
    // missed.
    EXPECT_TRUE(finishAndRelease(task));
    EXPECT_EQ(task->state(), S::Cancelled);
    EXPECT_TRUE(OrbelTest::fileNames(logs).empty());
}

// The worker may pass its settings check before the stop lands, but does no unit of work.
TEST(AbstractTask, AStoppedPendingTaskWaitsAndResumes)
{
    const auto delegate = std::make_shared<RecordingDelegate>();
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 1);
    task->setDelegate(delegate);
    task->stop();
    settle(0.2);
    EXPECT_EQ(task->state(), S::Stopped);
    EXPECT_EQ(task->gate.passed(), 0);
    task->gate.open();
    task->resume();
    ASSERT_TRUE(runUntil([&] { return task->isFinished(); }));
    EXPECT_EQ(task->state(), S::Succeeded);
    // One check for the whole life of the task: resume() carries on the run that stop() began and
    // does not start another.
    EXPECT_EQ(task->settingsChecks.load(), 1);
}

TEST(AbstractTask, ResumeBeforeTheWorkerWaitsIsNotLost)
{
    // Stop and resume many times while the worker runs: whatever the interleaving, it never
    // stays waiting once the task is Processing again.
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 200);
    task->gate.open();
    task->launch();
    // With the gate open, a stop can land at any point of the worker's 200 units. The task may
    // finish in the middle of a round, which is harmless, as stop and resume do nothing to a
    // finished task.
    for (int i = 0; i < 200 && !task->isFinished(); ++i) {
        task->stop();
        task->resume();
    }
    // A lost resume would leave the worker waiting for good and show up here as a timeout.
    ASSERT_TRUE(runUntil([&] { return task->isFinished(); }));
    EXPECT_EQ(task->state(), S::Succeeded);
}

TEST(AbstractTask, WorkEndingWhileStoppedStillSucceeds)
{
    const auto manager = std::make_shared<RecordingManager>();
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 1);
    task->setManager(manager);
    task->launch();
    // The worker is now inside its only unit, past its look at the state, so the stop below comes
    // too late to hold it.
    ASSERT_TRUE(task->gate.waitForArrival());
    task->stop();
    task->gate.open(); // the last unit ends; no further check of the state
    ASSERT_TRUE(runUntil([&] { return task->isFinished(); }));
    EXPECT_EQ(task->state(), S::Succeeded);
    settle();
    // The task goes from Stopped to Succeeded directly, with no report of Processing in between,
    // since nobody resumed it.
    EXPECT_EQ(
        manager->reports,
        (std::vector<Report>{{S::Pending, S::Processing}, {S::Processing, S::Stopped}, {S::Stopped, S::Succeeded}}));
}

// Cancel races the end of the work: the task ends Cancelled or Succeeded, never both, and is
// never left unfinished.
TEST(AbstractTask, CancelRacingTheEndNeverGivesTwoEnds)
{
    for (int round = 0; round < 200; ++round) {
        const auto manager = std::make_shared<RecordingManager>();
        const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 1);
        task->setManager(manager);
        task->launch();
        ASSERT_TRUE(task->gate.waitForArrival());
        // Opening the gate right before the cancel lets the worker's end and the cancel run
        // against each other; over the rounds either may come first.
        task->gate.open();
        task->cancel();
        // Waits for the test to hold the only reference rather than for isFinished(): while
        // something else still holds the task, a second end could yet be reported.
        ASSERT_TRUE(runUntil([&] { return task.use_count() == 1; }));
        int ends = 0;
        for (const auto& [from, to] : manager->reports) {
            EXPECT_FALSE(isFinished(from)) << "a report after the end, round " << round;
            // Adds 1 for a report that enters a finished state and 0 for another.
            ends += isFinished(to);
        }
        EXPECT_EQ(ends, 1) << "round " << round;
    }
}

TEST(AbstractTask, OutputNamesWithoutAlternativesReplace)
{
    const fs::path folder = OrbelTest::freshFolder("out");
    OrbelTest::writeFile(folder / "a.png", "x");
    const auto task = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 1);
    task->setExportURL(OrbelTest::fileURL(folder));
    task->setUseAlternativeName(false);
    EXPECT_EQ(task->outputURLForName("a.png")->path(), (folder / "a.png").string());
    task->setUseAlternativeName(true);
    // The first free name at the time of asking: nothing is created for it.
    EXPECT_EQ(task->outputURLForName("a.png")->path(), (folder / "a (0).png").string());
    EXPECT_EQ(task->outputURLForName("a.png")->path(), (folder / "a (0).png").string());
    // Once this name is taken as well, the number goes up to the next free one, "a (1).png".
    OrbelTest::writeFile(folder / "a (0).png", "y");
    EXPECT_EQ(task->outputURLForName("a.png")->path(), (folder / "a (1).png").string());
    EXPECT_EQ(task->outputURLForName("b.png")->path(), (folder / "b.png").string());
    // ".." would name the folder above the export folder, so it gives no URL at all.
    EXPECT_FALSE(task->outputURLForName("..").has_value());
    // Only the two files written by the test itself: asking for names left nothing behind.
    EXPECT_EQ(OrbelTest::fileNames(folder), (std::vector<std::string>{"a (0).png", "a.png"}));
}

// A worker waiting in a stopped task holds a thread: the pool grows, so a task launched after
// twenty stopped ones still runs.
TEST(AbstractTask, TwentyStoppedTasksLeaveRoomForAnother)
{
    std::vector<std::shared_ptr<FakeTask>> stopped;
    for (int i = 0; i < 20; ++i) {
        stopped.push_back(std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 1));
        // Stopping a Pending task starts its worker, so each of these takes up a thread without
        // having been launched.
        stopped.back()->stop();
    }
    // Time for the twenty workers to reach their wait, so that the next task really meets a pool
    // with its threads held.
    settle(0.3);
    const auto last = std::make_shared<FakeTask>(movieNamed("Holiday.mov"), 1);
    last->gate.open();
    last->launch();
    ASSERT_TRUE(runUntil([&] { return last->isFinished(); }));
    EXPECT_EQ(last->state(), S::Succeeded);
    for (const auto& task : stopped) {
        EXPECT_EQ(task->state(), S::Stopped);
        EXPECT_EQ(task->gate.passed(), 0);
    }
    // Their workers would otherwise still be waiting, and holding threads, when later tests run.
    for (const auto& task : stopped)
        EXPECT_TRUE(finishAndRelease(task));
}

TEST(AbstractTaskDeathTest, AbstractMembersStopTheProgram)
{
    // Overrides nothing and only makes the constructor and two members callable from here, so the
    // calls below reach the base class's own versions. The suite's name ends in "DeathTest" so
    // that GoogleTest runs it ahead of the others, before they start threads.
    class Bare : public AbstractTask {
    public:
        using AbstractTask::AbstractTask;
        using AbstractTask::checkSettings;
        using AbstractTask::performTask;
    };
    const auto task = std::make_shared<Bare>(movieNamed("Holiday.mov"));
    EXPECT_DEATH(task->taskName(), "name should be overriden by concrete subclasse");
    // The expected text is a regular expression, hence the escaped parentheses. The statement runs
    // in a child process, so `task` can still be used after each death.
    EXPECT_DEATH(task->checkSettings(), "checkSettings\\(\\) should be overriden by concrete subclasses");
    EXPECT_DEATH(task->performTask(), "performTask\\(\\) should be overriden by concrete subclasses");
    // A new task has no export URL, and asking for an output name without one ends the program
    // instead of returning an empty result.
    EXPECT_DEATH(task->outputURLForName("a.png"), "exportURL");
}

} // namespace
