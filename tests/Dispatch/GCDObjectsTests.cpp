/*
 * Checks timed blocks, semaphores, groups, timers, the timespec conversion and the object lock
 * against real queues and clocks. Blocks sent to the main queue run while the test drains it, so a
 * test can look at its state between submitting and running and can share plain variables with
 * those blocks. Work on pool queues is watched through latches, counters and atomics instead.
 * Where order matters, a marker block with its own delay on the same queue stands in for a
 * stopwatch; where elapsed time is measured, the checks use lower bounds, because a loaded machine
 * can run late but not early.
 */
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDGroup.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDObjcSync.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDSemaphore.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDTimeSpecForTimeInterval.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDTimedBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDTimer.h"
#include "Platform/Foundation/NSDate.h"
#include "tests/Dispatch/DispatchTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace DispatchTest;

namespace {

// Runs the main queue until `done`, failing the test when it takes unreasonably long.
void runMainUntil(const std::function<bool()>& done)
{
    // A fatal assertion returns from this helper and not from the test that called it, so after a
    // time-out the caller still goes on to its own checks.
    ASSERT_TRUE(dispatch_main_queue_run_until(done, patienceSeconds));
}

} // namespace

// --- GCDTimedBlock ----------------------------------------------------------------------------

TEST(GCDTimedBlock, EndRunsNoSoonerThanTheDelayAfterStart)
{
    const auto timed = GCDTimedBlock::create(0.5);
    // Mind the polarity: pending() is true while no end action is held, turns false when end()
    // stores one, and is true again after that action has run.
    EXPECT_TRUE(timed->pending()) << "a new timed block holds no end action";
    EXPECT_EQ(timed->queue(), GCDQueue::Main());
    EXPECT_EQ(timed->delay(), 0.5);

    // A plain vector is enough: the blocks that append to it run on this thread, inside the drain
    // below.
    std::vector<std::string> events;
    // A marker due a little before the delay is over, counted from before the start: an end
    // action that waits the delay comes after it, however late anything here runs.
    GCDBlock::after(GCDQueue::Main(), 0.4, [&] { events.push_back("marker"); });
    timed->start([&] { events.push_back("start"); });
    EXPECT_TRUE(events.empty()) << "the start action never runs inside start";
    timed->end([&] { events.push_back("end"); });
    EXPECT_FALSE(timed->pending());
    // The drain should run start first, the marker 0.4 s after its submission, and end no sooner
    // than 0.5 s after start.
    runMainUntil([&] { return events.size() == 3; });
    EXPECT_EQ(events, (std::vector<std::string>{"start", "marker", "end"}));
    EXPECT_TRUE(timed->pending()) << "the end action has run";
}

TEST(GCDTimedBlock, EndAfterTheDelayOrWithoutStartRunsAsSoonAsPossible)
{
    for (const bool withStart : {true, false}) {
        SCOPED_TRACE(withStart ? "started long ago" : "never started");
        const auto timed = GCDTimedBlock::create(0.3);
        if (withStart) {
            // Started, then the delay passes: a block due after it has run.
            timed->start([] {});
            bool delayOver = false;
            // Submitted after start and due 0.05 s beyond the 0.3 s delay, so when this flag is
            // set the delay counted from start is already over.
            GCDBlock::after(GCDQueue::Main(), 0.35, [&] { delayOver = true; });
            runMainUntil([&] { return delayOver; });
        }
        // A marker due in half a second: an end action that waited the delay (or more) would
        // come after it.
        std::vector<std::string> events;
        GCDBlock::after(GCDQueue::Main(), 0.5, [&] { events.push_back("marker"); });
        timed->end([&] { events.push_back("end"); });
        EXPECT_TRUE(events.empty()) << "asynchronously";
        runMainUntil([&] { return events.size() == 2; });
        EXPECT_EQ(events, (std::vector<std::string>{"end", "marker"}));
    }
}

TEST(GCDTimedBlock, TwoEndsBothRunAndTheFirstToRunClearsTheHeldBlock)
{
    const auto timed = GCDTimedBlock::create(0.2);
    timed->start([] {});
    // Each action records pending() as seen from inside its own run. Like the events above, this
    // stays on the main thread.
    std::vector<bool> pendingInside;
    timed->end([&] { pendingInside.push_back(timed->pending()); });
    // The second end takes the held place but does not cancel the first action; the drain can
    // reach a size of 2 only if both run.
    timed->end([&] { pendingInside.push_back(timed->pending()); });
    runMainUntil([&] { return pendingInside.size() == 2; });
    // The first action to run still sees a held block; it clears it, so the second sees none.
    EXPECT_EQ(pendingInside, (std::vector<bool>{false, true}));
    EXPECT_TRUE(timed->pending());
}

TEST(GCDTimedBlock, CancelPreventsTheEndActionWhichStaysHeld)
{
    const auto timed = GCDTimedBlock::create(0.2);
    timed->start([] {});
    bool ended = false;
    timed->end([&] { ended = true; });
    timed->cancel();
    bool marker = false;
    // The end action would be due 0.2 s after start, so a marker at 0.5 s leaves it ample time to
    // run if the cancel had no effect.
    GCDBlock::after(GCDQueue::Main(), 0.5, [&] { marker = true; });
    runMainUntil([&] { return marker; });
    EXPECT_FALSE(ended);
    // The held block is cleared when an end action runs. A cancelled one does not run, so
    // pending() stays false until a later end has replaced it and finished.
    EXPECT_FALSE(timed->pending()) << "the cancelled action is still held";

    // A later end replaces it and runs.
    timed->end([&] { ended = true; });
    runMainUntil([&] { return ended; });
    EXPECT_TRUE(timed->pending());
}

TEST(GCDTimedBlock, WorksOnABackgroundQueueAndKeepsItselfAliveUntilTheEnd)
{
    Latch ended;
    // A weak pointer watches the object's lifetime without prolonging it.
    std::weak_ptr<GCDTimedBlock> weak;
    {
        // The test's own strong reference ends with this scope, before the action is due, so the
        // submitted end action has to keep the object alive by itself.
        const auto timed = GCDTimedBlock::create(0.1, GCDQueue::Utility());
        weak = timed;
        timed->start([] {});
        timed->end([&] { ended.open(); });
    }
    ASSERT_TRUE(ended.waitOpen());
    // Released once its action has run (the release is itself submitted to the queue).
    for (int i = 0; i < 3000 && !weak.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The poll above gives up after 3000 sleeps of 10 ms, about 30 s, so a leaked object shows up
    // as a failure here and not as a hang.
    EXPECT_TRUE(weak.expired());

    // A cancelled action does not keep it alive forever.
    {
        const auto timed = GCDTimedBlock::create(0.05, GCDQueue::Utility());
        weak = timed;
        // No start is needed for this part: it is about what the held, cancelled action still
        // owns.
        timed->end([] {});
        timed->cancel();
    }
    for (int i = 0; i < 3000 && !weak.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(weak.expired());
}

// --- GCDSemaphore -----------------------------------------------------------------------------

TEST(GCDSemaphore, WaitsForeverForSecondsOrUntilADate)
{
    const GCDSemaphore semaphore;
    const auto start = std::chrono::steady_clock::now();
    // A wait returns zero when it took a signal and nonzero when its time ran out. Nothing has
    // signalled yet, so the three timed waits here must all time out.
    EXPECT_NE(semaphore.wait(0.1), 0);
    EXPECT_GE(secondsSince(start), 0.1);
    EXPECT_NE(semaphore.wait(NSDate::dateWithTimeIntervalSinceNow(0.05)), 0);
    EXPECT_NE(semaphore.wait(NSDate::distantPast()), 0);

    // Signals with nobody waiting are stored in the count. Each one from here on is matched by one
    // wait, so the count is back at zero before the pool block parks.
    semaphore.signal();
    EXPECT_EQ(semaphore.wait(0.0), 0) << "a signal is taken at once";
    semaphore.signal();
    EXPECT_EQ(semaphore.wait(NSDate::distantFuture()), 0);
    semaphore.signal();
    // This form has no time limit, so it would hang the test without the signal just before it.
    semaphore.wait();

    // A pool block parked on the semaphore resumes on signal.
    Latch resumed;
    GCDBlock::async(GCDQueue::Utility(), [&] {
        semaphore.wait();
        resumed.open();
    });
    EXPECT_FALSE(resumed.waitOpen(0.05));
    semaphore.signal();
    EXPECT_TRUE(resumed.waitOpen());
}

TEST(GCDSemaphore, InitialValuesAreClamped)
{
    // Signed and unsigned arguments are both covered, because each can leave the accepted range in
    // its own way: -5 becomes 0, and the largest unsigned value does not fit a signed count.
    const struct {
        const char* name;
        GCDSemaphore semaphore;
        int available; // waits that succeed at once (checked up to 3)
    } cases[] = {
        {"default", GCDSemaphore(), 0},
        {"int 2", GCDSemaphore(2), 2},
        {"negative", GCDSemaphore(-5), 0},
        {"unsigned 1", GCDSemaphore(1u), 1},
        {"largest unsigned", GCDSemaphore(std::numeric_limits<std::uint64_t>::max()), 3},
        {"largest signed", GCDSemaphore(std::numeric_limits<std::int64_t>::max()), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the Dispatch API, creating a semaphore with a negative value yields null, so a handle
        // for the -5 row shows that the value was clamped before creation.
        ASSERT_TRUE(c.semaphore.dispatchSemaphore());
        int obtained = 0;
        // Each successful zero-second wait uses up one count. For "int 2" two succeed and the
        // third times out, giving 2; the cap of 3 keeps the huge values from looping practically
        // forever.
        while (obtained < 3 && c.semaphore.wait(0.0) == 0)
            ++obtained;
        EXPECT_EQ(obtained, c.available);
    }
}

TEST(GCDSemaphore, SignalAnswersWhetherAWaiterWasWoken)
{
    const GCDSemaphore semaphore;
    // With no waiter, signal answers 0 and raises the count; the next wait takes that count back
    // so the rounds start from zero.
    EXPECT_EQ(semaphore.signal(), 0);
    EXPECT_EQ(semaphore.wait(0.0), 0);
    long woke = 0;
    // A round can end without an answer when the waiter gets the signal by another way than being
    // woken, so further rounds are allowed until one signal reports a wake.
    for (int round = 0; round < 100 && woke == 0; ++round) {
        std::atomic<long> waited{-1};
        std::thread waiter([&] { waited = semaphore.wait(patienceSeconds); });
        // Until the waiter is inside its wait, a signal finds nobody: take it back and retry.
        for (int attempt = 0; attempt < 3000; ++attempt) {
            woke = semaphore.signal();
            // Nonzero woke is the result sought. If woke is 0 and the count cannot be taken back
            // either, the waiter has already consumed it and will return, so this round is over;
            // otherwise the count is restored and the loop tries again.
            if (woke != 0 || semaphore.wait(0.0) != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The thread writes to locals of this round, so it must be joined before they go out of
        // scope.
        waiter.join();
        EXPECT_EQ(waited.load(), 0);
    }
    EXPECT_NE(woke, 0);
}

TEST(GCDSemaphore, CopiesShareTheSemaphore)
{
    const GCDSemaphore a;
    const GCDSemaphore copy = a; // NOLINT: a copy shares the semaphore
    const GCDSemaphore other;
    EXPECT_TRUE(a == copy);
    EXPECT_FALSE(a == other);
    // Signalling through the copy and waiting through the original works only if both refer to one
    // count.
    copy.signal();
    EXPECT_EQ(a.wait(0.0), 0);
    EXPECT_EQ(a.dispatchSemaphore(), copy.dispatchSemaphore());
}

// --- GCDGroup ---------------------------------------------------------------------------------

TEST(GCDGroup, NotifiesAndWaitsWhenAllWorkIsDone)
{
    const GCDGroup group;
    Latch release;
    std::atomic<int> ran{0};
    // This block stays inside the group until release opens, so the group cannot become empty
    // while the checks below run. The call answers the group itself.
    const GCDGroup same = group.async(GCDQueue::Utility(), [&] {
        release.waitOpen();
        ++ran;
    });
    EXPECT_TRUE(same == group);
    group.async(GCDQueue::createConcurrent("c"), [&] { ++ran; });
    // A manual enter counts as outstanding work just like a submitted block, so the group needs
    // the matching leave as well as both blocks before it is done.
    group.enter();
    std::atomic<int> ranWhenNotified{-1};
    Latch notified;
    // Registered while the group still has work. On an empty group the notification would be
    // submitted at once and could not show that it waits.
    group.notify(GCDQueue::Default(), [&] {
        ranWhenNotified = ran.load();
        notified.open();
    });
    // The first block and the manual enter are both outstanding, so a short wait and one with a
    // past deadline have to time out.
    EXPECT_NE(group.wait(0.05), 0);
    EXPECT_NE(group.wait(NSDate::distantPast()), 0);
    release.open();
    group.leave();
    EXPECT_EQ(group.wait(NSDate::distantFuture()), 0);
    group.wait();
    EXPECT_EQ(group.wait(0.0), 0);
    ASSERT_TRUE(notified.waitOpen());
    // Both increments come before their blocks leave the group, so the notification must read 2;
    // -1 would mean it never stored a value.
    EXPECT_EQ(ranWhenNotified.load(), 2);
    EXPECT_FALSE(group == GCDGroup());
}

// --- GCDTimer ---------------------------------------------------------------------------------

TEST(GCDTimer, SuspendedTimerNeverFiresUntilResumed)
{
    Counter fired;
    const auto timer = GCDTimer::createSuspended(GCDQueue::Utility(), 0.01, [&](GCDTimer&) { fired.add(); });
    EXPECT_FALSE(timer->isRunning());
    // This is ten intervals of 0.01 s, long enough for a running timer to have fired.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fired.value(), 0);
    timer->resume();
    EXPECT_TRUE(timer->isRunning());
    EXPECT_TRUE(fired.waitFor(3));
}

TEST(GCDTimer, SuspendAndResumeAreBalanced)
{
    const GCDQueue queue = GCDQueue::createSerial("timer");
    Counter fired;
    const auto timer = GCDTimer::createSuspended(queue, 0.01, [&](GCDTimer&) { fired.add(); });
    // The rows share one timer and run in order, so each starts in the state the previous one
    // left. Running is an on/off state and not a nesting count: in the first row the second resume
    // changes nothing and a single suspend stops the timer; the second row starts stopped, so its
    // two suspends change nothing and one resume starts it.
    const struct {
        const char* calls;
        std::vector<bool> resumes; // true: resume, false: suspend
        bool running;
    } cases[] = {
        {"resume, resume, suspend", {true, true, false}, false},
        {"suspend, suspend, resume", {false, false, true}, true},
        {"resume, suspend, suspend, resume", {true, false, false, true}, true},
        {"suspend", {false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        for (const bool resume : c.resumes) {
            if (resume)
                timer->resume();
            else
                timer->suspend();
        }
        EXPECT_EQ(timer->isRunning(), c.running);
        // The queue is serial, so this empty sync returns only after earlier deliveries, and the
        // count read next stays put if the timer is stopped.
        queue.sync([] {}); // a delivery queued before the last call has run
        const int before = fired.value();
        if (c.running) {
            // Two more firings are asked for, so a single late delivery is not taken for a running
            // timer.
            EXPECT_TRUE(fired.waitFor(before + 2));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            EXPECT_EQ(fired.value(), before);
        }
    }
}

TEST(GCDTimer, AutoStartFiresOnItsQueueWithItself)
{
    std::atomic<int> onMain{0};
    std::atomic<int> fired{0};
    GCDTimer* seen = nullptr;
    // The handler gets its timer as an argument, so it can suspend it without capturing a pointer
    // that would have to own it.
    const auto timer = GCDTimer::createAutoStart(GCDQueue::Main(), 0.01, [&](GCDTimer& t) {
        seen = &t;
        if (dispatch_is_main_thread())
            ++onMain;
        if (++fired == 3)
            t.suspend(); // from inside its own handler
    });
    // No resume was called: an auto-started timer is already running when the factory returns.
    EXPECT_TRUE(timer->isRunning());
    runMainUntil([&] { return fired.load() >= 3; });
    EXPECT_EQ(seen, timer.get());
    // onMain and fired are equal only if every delivery arrived on the main thread.
    EXPECT_EQ(onMain.load(), fired.load());
    EXPECT_FALSE(timer->isRunning());
}

TEST(GCDTimer, WallTimerFiresOneIntervalAfterTheStartDate)
{
    Counter fired;
    std::vector<double> firedAfter;
    std::mutex mutex;
    const auto start = std::chrono::steady_clock::now();
    const auto timer = GCDTimer::create(GCDQueue::Utility());
    timer->setEventHandler([&](GCDTimer&) {
        {
            // The time is stored before the counter is raised, so when waitFor(2) succeeds the
            // vector has at least two entries to index.
            std::lock_guard lock(mutex);
            firedAfter.push_back(secondsSince(start));
        }
        fired.add();
    });
    // Handler and schedule are set before resume. With a 0.3 s interval the firings are due about
    // 0.3 s and 0.6 s after the date; the bounds of 0.25 and 0.55 leave 0.05 s of tolerance.
    timer->setWallTimer(NSDate::date(), 0.3);
    timer->resume();
    ASSERT_TRUE(fired.waitFor(2));
    timer->suspend();
    // Suspending does not wait for a handler that is already running, so the vector still has to
    // be read under the lock.
    std::lock_guard lock(mutex);
    EXPECT_GE(firedAfter[0], 0.25);
    EXPECT_GE(firedAfter[1], 0.55);
}

TEST(GCDTimer, StopsWhenItsLastOwnerLetsItGo)
{
    Counter fired;
    auto timer = GCDTimer::createAutoStart(GCDQueue::Utility(), 0.005, [&](GCDTimer&) { fired.add(); });
    ASSERT_TRUE(fired.waitFor(1));
    const std::weak_ptr<GCDTimer> weak = timer;
    // Taken before the timer is released, so that the source's cancelled state can be asked for
    // afterwards.
    const dispatch_source_t source = timer->dispatchSource();
    timer.reset();
    // The handler does not own its timer: only a handler running right now holds it, until it
    // returns.
    for (int i = 0; i < 3000 && !weak.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(weak.expired());
    EXPECT_NE(dispatch_source_testcancel(source), 0);
    const int whenGone = fired.value();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fired.value(), whenGone);

    // A suspended timer can go too.
    auto suspended = GCDTimer::createSuspended(GCDQueue::Utility(), 0.001, [&](GCDTimer&) { fired.add(); });
    // In the Dispatch API, releasing a source that is still suspended is an error, so destroying a
    // timer that was never resumed is a path of its own.
    suspended.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fired.value(), whenGone);
}

TEST(GCDTimer, OutOfRangeIntervalsNeverFire)
{
    for (const double interval : {1e300, static_cast<double>(INFINITY)}) {
        std::atomic<int> fired{0};
        const auto timer = GCDTimer::createAutoStart(GCDQueue::Utility(), interval, [&](GCDTimer&) { ++fired; });
        // The interval is too long to fire within any test, so a firing in these 50 ms would point
        // to a conversion that wrapped or fell to a tiny value.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(fired.load(), 0) << interval;
    }
    // Zero, negative and not-a-number intervals fire (at most every millisecond).
    for (const double interval : {0.0, -1.0, static_cast<double>(NAN)}) {
        // Suspending does not wait for a handler already running: the handler keeps its counter.
        const auto fired = std::make_shared<Counter>();
        const auto timer =
            GCDTimer::createAutoStart(GCDQueue::Utility(), interval, [fired](GCDTimer&) { fired->add(); });
        EXPECT_TRUE(fired->waitFor(3)) << interval;
        timer->suspend();
    }
}

// --- Free functions ---------------------------------------------------------------------------

TEST(GCDTimeSpecForTimeInterval, SplitsSecondsTowardZero)
{
    // Both parts carry the sign: -1.5 gives -1 s and -500000000 ns, not -2 s and +500000000 ns. A
    // remainder below one nanosecond, as in 1e-10, is dropped; values outside time_t stop at its
    // limits with zero nanoseconds, and NaN gives zero.
    const struct {
        double seconds;
        time_t wholeSeconds;
        long nanoseconds;
    } cases[] = {
        {2.25, 2, 250000000},
        {-1.5, -1, -500000000},
        {0, 0, 0},
        {1e-10, 0, 0},
        {978307200.5, 978307200, 500000000},
        {NAN, 0, 0},
        {1e300, std::numeric_limits<time_t>::max(), 0},
        {-1e300, std::numeric_limits<time_t>::min(), 0},
        {INFINITY, std::numeric_limits<time_t>::max(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const timespec spec = GCDTimeSpecForTimeInterval(c.seconds);
        EXPECT_EQ(spec.tv_sec, c.wholeSeconds);
        EXPECT_EQ(spec.tv_nsec, c.nanoseconds);
    }
}

TEST(GCDObjcSync, AnswersTheResultNestsAndExcludes)
{
    // The lock is chosen by address, so these two integers serve as two separate locks and their
    // values do not matter.
    int object = 0;
    int other = 0;
    EXPECT_EQ(GCDObjcSync(&object, [] { return 42; }), 42);
    const std::string nested = GCDObjcSync(&object, [&] {
        // The same thread takes the lock of object a second time and then that of other. A lock
        // that is not recursive would deadlock here.
        return GCDObjcSync(&object, [&] { return GCDObjcSync(&other, [] { return std::string("deep"); }); });
    });
    EXPECT_EQ(nested, "deep");

    // Unsynchronised increments under the lock from many blocks: exact only with exclusion.
    long counter = 0;
    // apply returns after its 2000 iterations have finished, so the plain read below cannot
    // overlap an increment; a lost update would leave the counter short of 2000.
    GCDQueue::Default().apply(2000u, [&](unsigned) { GCDObjcSync(&object, [&] { ++counter; }); });
    EXPECT_EQ(counter, 2000);
}
