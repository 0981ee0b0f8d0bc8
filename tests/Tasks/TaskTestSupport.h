#pragma once

// A task whose work the test paces, a manager that only records, a delegate that records, and
// draining the main queue, for the tests of the task machinery.

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Task/AbstractTask.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskDelegate.h"
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"
#include "tests/Support/EventLoop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace TaskTest {

using OrbelTest::patienceSeconds;

// Drains the main queue until the predicate holds (false when it never did in time).
inline bool runUntil(const std::function<bool()>& predicate, double seconds = patienceSeconds)
{
    return OrbelTest::waitUntil(predicate, seconds);
}

// Drains the main queue for a short while, whatever happens.
inline void settle(double seconds = 0.05)
{
    OrbelTest::runFor(seconds);
}

// Runs the reports already submitted to the main queue, and what they lead to on the main
// thread (the manager's launches and their reports), until the queue is empty. With every
// worker held at its gate nothing else can change afterwards.
inline void runReports()
{
    OrbelTest::drainMainQueueUntilEmpty();
}

inline MovieRef movieNamed(const std::string& fileName)
{
    return Movie::movieWithFileURL(NSURL::fileURLWithPath("/nonexistent/" + fileName));
}

// Lets the work go one unit at a time: the worker waits at the gate before each unit until the
// test allows more units (or opens it for good).
class Gate {
public:
    void allow(int units)
    {
        std::lock_guard lock(m_mutex);
        m_allowed += units;
        m_condition.notify_all();
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_condition.notify_all();
        m_condition.wait(lock, [this] { return m_open || m_allowed > 0; });
        if (!m_open)
            --m_allowed;
        --m_waiting;
        ++m_passed;
        m_condition.notify_all();
    }
    // Whether a worker stands at the gate.
    bool waitForArrival(double seconds = patienceSeconds)
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_waiting > 0; });
    }
    int passed()
    {
        std::lock_guard lock(m_mutex);
        return m_passed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
    int m_allowed = 0;
    int m_waiting = 0;
    int m_passed = 0;
};

// Work of `units` units, each behind the gate; a unit in `failingUnits` declares an error.
class FakeTask : public AbstractTask {
public:
    FakeTask(MovieRef movie, int units, bool settingsAreValid = true)
        : AbstractTask(std::move(movie)), m_units(units), m_settingsAreValid(settingsAreValid)
    {
    }

    static std::string name() { return "Fake"; }
    std::string taskName() const override { return name(); }

    Gate gate;
    std::vector<int> failingUnits;
    std::atomic<int> settingsChecks{0};
    std::atomic<int> workRuns{0};
    std::atomic<bool> workReturned{false};

    using AbstractTask::updateProgress;
    using AbstractTask::updateState;

protected:
    bool checkSettings() override
    {
        ++settingsChecks;
        return m_settingsAreValid;
    }
    void performTask() override
    {
        ++workRuns;
        for (int i = 0; i < m_units; ++i) {
            if (!canContinue())
                break;
            gate.pass();
            for (const int failing : failingUnits)
                if (failing == i)
                    declareError("unit " + std::to_string(i) + " failed");
            updateProgress(double(i + 1) / m_units);
        }
        workReturned = true;
    }

private:
    int m_units;
    bool m_settingsAreValid;
};

using Report = std::pair<TaskState, TaskState>;

// Records the state reports it is given, and does nothing else.
class RecordingManager : public TasksManager {
public:
    std::vector<Report> reports;
    void taskChangedState(AbstractTask&, TaskState from, TaskState to) override { reports.emplace_back(from, to); }
};

class RecordingDelegate : public TaskDelegate {
public:
    struct Event {
        bool isProgress;
        TaskState state;
        double progress;
    };
    std::vector<Event> events;
    // What the manager counted when the delegate was told (the manager is told first).
    std::vector<NSInteger> finishedCountsSeen;
    std::shared_ptr<TasksManager> watchedManager;

    void taskDidChangeState(AbstractTask& task) override
    {
        events.push_back({false, task.state(), task.progress()});
        if (watchedManager)
            finishedCountsSeen.push_back(watchedManager->finishedTasksCount());
    }
    void taskDidUpdateProgress(AbstractTask& task) override { events.push_back({true, task.state(), task.progress()}); }
};

// Ends the task's work and waits until nothing but the test holds it any more (its worker and
// its reports have all run).
inline bool finishAndRelease(const std::shared_ptr<FakeTask>& task)
{
    task->cancel();
    task->gate.open();
    return runUntil([&] { return task.use_count() == 1; });
}

} // namespace TaskTest
