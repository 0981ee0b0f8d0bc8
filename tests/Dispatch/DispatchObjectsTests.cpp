/*
 * Checks dispatch times, blocks, groups, semaphores and timer sources, mostly through their return
 * values: a wait answers 0 when it succeeded and something else when it timed out. Latches hold
 * work at a known point, so that a test can act before, during or after it without guessing at the
 * timing. Where the claim is that nothing happens, a test reads a counter, sleeps and compares
 * again. Many handlers refer to locals of the test, so tests wait for the work or cancel the
 * source before they return.
 */
#include "tests/Dispatch/DispatchTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace DispatchTest;

namespace {

// Gives a time relative to now in nanoseconds: in(0.1) is 100,000,000 ns ahead, and in(-1) has
// already passed.
dispatch_time_t in(double seconds)
{
    return dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(seconds * 1e9));
}

} // namespace

// --- Times ------------------------------------------------------------------------------------

TEST(DispatchTime, SaturatesInsteadOfOverflowing)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // Results are held between 1 and the largest signed value, and anything above becomes forever.
    // 100 - 100 would be 0, which means "now", so it gives 1. From max - 10, adding 10 still gives
    // max, while adding 11 gives forever.
    const struct {
        const char* name;
        dispatch_time_t when;
        std::int64_t delta;
        dispatch_time_t expected;
    } cases[] = {
        {"plain sum", 100, 50, 150},
        {"plain difference", 100, -50, 50},
        {"before the origin", 100, -100, 1},
        {"far before the origin", 100, min, 1},
        {"largest finite", static_cast<dispatch_time_t>(max) - 10, 10, static_cast<dispatch_time_t>(max)},
        {"beyond the largest finite", static_cast<dispatch_time_t>(max) - 10, 11, DISPATCH_TIME_FOREVER},
        {"largest delta", 1000, max, DISPATCH_TIME_FOREVER},
        {"forever stays forever", DISPATCH_TIME_FOREVER, -5, DISPATCH_TIME_FOREVER},
        {"beyond the clock's range", static_cast<dispatch_time_t>(max) + 5, 0, DISPATCH_TIME_FOREVER},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure message, since all cases share one line of checks.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dispatch_time(c.when, c.delta), c.expected);
    }

    const dispatch_time_t before = dispatch_time(DISPATCH_TIME_NOW, 0);
    const dispatch_time_t soon = dispatch_time(DISPATCH_TIME_NOW, 1000);
    EXPECT_GT(before, DISPATCH_TIME_NOW);
    // The second call reads the clock later, so the difference is at least the 1000 ns asked for
    // and may be more.
    EXPECT_GE(soon, before + 1000);
    EXPECT_EQ(dispatch_time(DISPATCH_TIME_NOW, max), DISPATCH_TIME_FOREVER);
    EXPECT_EQ(dispatch_time(DISPATCH_TIME_NOW, min), 1u);
}

TEST(DispatchTime, WallTimeIsConvertedToTheMonotonicClock)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Wall time and monotonic time have different origins. Comparing against a monotonic reading
    // taken at about the same moment shows whether the offset between them was applied.
    const dispatch_time_t monotonicNow = dispatch_time(DISPATCH_TIME_NOW, 0);
    const dispatch_time_t inTenSeconds = dispatch_walltime(&now, 10 * static_cast<std::int64_t>(NSEC_PER_SEC));
    // Generous: only the conversion is checked, not the speed of the machine.
    EXPECT_GT(inTenSeconds, monotonicNow + 9 * NSEC_PER_SEC);
    EXPECT_LT(inTenSeconds, monotonicNow + 11 * NSEC_PER_SEC);
    // A null time stands for the present moment.
    const dispatch_time_t fromNull = dispatch_walltime(nullptr, 0);
    EXPECT_GE(fromNull, monotonicNow);
    EXPECT_LT(fromNull, monotonicNow + 10 * NSEC_PER_SEC);

    // The seconds of a far date saturate at the 64-bit nanosecond range (about 292 years after
    // 1970); adding still more reaches forever.
    timespec farFuture{std::numeric_limits<time_t>::max(), 999999999};
    // About 6.3e18 ns, below the signed 64-bit limit of about 9.2e18, so this comparison value
    // does not itself saturate.
    constexpr std::int64_t twoCenturies = 200LL * 365 * 24 * 3600 * static_cast<std::int64_t>(NSEC_PER_SEC);
    EXPECT_GT(dispatch_walltime(&farFuture, 0), dispatch_time(DISPATCH_TIME_NOW, twoCenturies));
    EXPECT_LT(dispatch_walltime(&farFuture, 0), DISPATCH_TIME_FOREVER);
    EXPECT_EQ(dispatch_walltime(&farFuture, std::numeric_limits<std::int64_t>::max()), DISPATCH_TIME_FOREVER);
    timespec farPast{std::numeric_limits<time_t>::min(), 0};
    // A date before the monotonic clock's origin becomes 1, the earliest finite time, and not 0,
    // which would mean "now".
    EXPECT_EQ(dispatch_walltime(&farPast, 0), 1u);
}

// --- Blocks -----------------------------------------------------------------------------------

TEST(DispatchBlock, CancelledBeforeStartNeverRunsButStillFinishes)
{
    const dispatch_queue_t queue = dispatch_queue_create("q", DISPATCH_QUEUE_SERIAL);
    Latch hold;
    // Occupies the serial queue, so the block submitted next is certain to be still waiting when
    // it is cancelled.
    dispatch_async(queue, [&] { hold.waitOpen(); });
    std::atomic<bool> ran{false};
    const dispatch_block_t block = dispatch_block_create(DISPATCH_BLOCK_INHERIT_QOS_CLASS, [&] { ran = true; });
    Latch notified;
    // Registered before the block is submitted, so the notification depends on the block finishing
    // and not on a state already reached.
    dispatch_block_notify(block, dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), [&] { notified.open(); });
    dispatch_async(queue, block);
    dispatch_block_cancel(block);
    EXPECT_NE(dispatch_block_testcancel(block), 0);
    hold.open();
    // A cancelled block counts as finished once its turn in the queue has come, although its body
    // was skipped; otherwise waiters would hang.
    EXPECT_EQ(dispatch_block_wait(block, patience()), 0);
    EXPECT_TRUE(notified.waitOpen());
    EXPECT_FALSE(ran.load());
}

TEST(DispatchBlock, CancelDoesNotInterruptARunningBlock)
{
    Latch inside;
    Latch proceed;
    std::atomic<bool> finished{false};
    const dispatch_block_t block = dispatch_block_create(0, [&] {
        inside.open();
        proceed.waitOpen();
        finished = true;
    });
    dispatch_async(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), block);
    // Makes sure the body has begun before the cancel; a cancel any earlier would skip it, which
    // is the case of the test before.
    ASSERT_TRUE(inside.waitOpen());
    dispatch_block_cancel(block);
    proceed.open();
    EXPECT_EQ(dispatch_block_wait(block, patience()), 0);
    EXPECT_TRUE(finished.load());
}

TEST(DispatchBlock, WaitAnswersWhetherTheBlockFinishedInTime)
{
    Latch release;
    // Stays unfinished until the latch opens, so the waits below cannot succeed by a lucky timing.
    const dispatch_block_t slow = dispatch_block_create(0, [&] { release.waitOpen(); });
    const dispatch_block_t neverSubmitted = dispatch_block_create(0, [] {});
    dispatch_async(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), slow);

    // Now, a zero delay and a time already past all ask without waiting, and the answer is
    // non-zero while the block runs.
    EXPECT_NE(dispatch_block_wait(slow, DISPATCH_TIME_NOW), 0);
    EXPECT_NE(dispatch_block_wait(slow, in(0)), 0);
    EXPECT_NE(dispatch_block_wait(slow, in(-1)), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(dispatch_block_wait(slow, in(0.1)), 0);
    EXPECT_GE(secondsSince(start), 0.1);
    // A block that was never submitted cannot finish, so the wait has to end by its timeout.
    EXPECT_NE(dispatch_block_wait(neverSubmitted, in(0.01)), 0);

    release.open();
    EXPECT_EQ(dispatch_block_wait(slow, DISPATCH_TIME_FOREVER), 0);
    // Finished: every wait answers 0 at once, even one whose time has passed.
    EXPECT_EQ(dispatch_block_wait(slow, DISPATCH_TIME_NOW), 0);
    EXPECT_EQ(dispatch_block_wait(slow, in(-1)), 0);
}

TEST(DispatchBlock, NotifyAfterFinishSubmitsAtOnceAndChainsInOrder)
{
    std::mutex mutex;
    std::vector<std::string> events;
    // The blocks run on different queues, so the list is guarded by a mutex.
    const auto log = [&](const char* event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
    };
    const dispatch_block_t first = dispatch_block_create(0, [&] { log("first"); });
    // Returns after the block has run, so the notify on it below meets a finished block and
    // submits at once.
    dispatch_sync(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), first);
    Latch done;
    const dispatch_block_t second = dispatch_block_create(0, [&] { log("second"); });
    const dispatch_block_t third = dispatch_block_create(0, [&] {
        log("third");
        done.open();
    });
    // The chain is built from its end: third is attached to second before second can start, and
    // the next line then sets it going.
    dispatch_block_notify(second, dispatch_queue_create("q", DISPATCH_QUEUE_SERIAL), third);
    dispatch_block_notify(first, dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), second);
    ASSERT_TRUE(done.waitOpen());
    std::lock_guard lock(mutex);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(DispatchBlock, PerformRunsOnTheCallingThreadUnlessCancelled)
{
    std::thread::id ranOn;
    int runs = 0;
    const dispatch_block_t block = dispatch_block_create(0, [&] {
        ranOn = std::this_thread::get_id();
        ++runs;
    });
    // Calling the block directly runs it here without a queue, and it still counts as finished for
    // the wait below.
    block();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(dispatch_block_wait(block, DISPATCH_TIME_NOW), 0);
    block(); // a block may run again; it stays finished
    EXPECT_EQ(runs, 2);

    // Cancelling after two runs does not undo them but stops further ones, so the count stays at
    // 2.
    dispatch_block_cancel(block);
    block();
    EXPECT_EQ(runs, 2);

    int performed = 0;
    // Runs the function before returning, which is why a plain int is enough for the count.
    dispatch_block_perform(0, [&] { ++performed; });
    EXPECT_EQ(performed, 1);

    // Null blocks: nothing happens.
    const dispatch_block_t none;
    none();
    dispatch_block_cancel(none);
    EXPECT_EQ(dispatch_block_testcancel(none), 0);
    // An empty function gives a null block, not a block that fails when called.
    EXPECT_FALSE(dispatch_block_create(0, std::function<void()>()));
}

// --- Groups -----------------------------------------------------------------------------------

TEST(DispatchGroup, WaitAndNotifyFollowTheOutstandingWork)
{
    const dispatch_group_t group = dispatch_group_create();
    EXPECT_EQ(dispatch_group_wait(group, DISPATCH_TIME_NOW), 0) << "an empty group is done";

    Latch release;
    std::atomic<int> ran{0};
    // The five blocks all wait on the latch, so the group is certain to be busy during the first
    // timed wait.
    for (int i = 0; i < 5; ++i) {
        dispatch_group_async(group, dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), [&] {
            release.waitOpen();
            ++ran;
        });
    }
    // Adds a sixth outstanding item without a block, which keeps the group busy after the five
    // blocks have ended.
    dispatch_group_enter(group);
    Latch notified;
    std::atomic<int> ranWhenNotified{-1};
    dispatch_group_notify(group, dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), [&] {
        ranWhenNotified = ran.load();
        notified.open();
    });
    // Non-zero because the latch is still closed. After it opens, the next wait times out as well,
    // this time because of the manual enter.
    EXPECT_NE(dispatch_group_wait(group, in(0.05)), 0);
    release.open();
    EXPECT_NE(dispatch_group_wait(group, in(0.05)), 0) << "the manual enter is still outstanding";
    EXPECT_FALSE(notified.isOpen());
    dispatch_group_leave(group);
    EXPECT_EQ(dispatch_group_wait(group, DISPATCH_TIME_FOREVER), 0);
    ASSERT_TRUE(notified.waitOpen());
    // The notification copied the count when it ran, so 5 proves that it came after all the
    // blocks.
    EXPECT_EQ(ranWhenNotified.load(), 5);

    // Unbalanced leave is ignored; notify on an empty group submits at once.
    dispatch_group_leave(group);
    Latch immediate;
    dispatch_group_notify(group, dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), [&] { immediate.open(); });
    EXPECT_TRUE(immediate.waitOpen());
    // Had the extra leave brought the count to -1, this enter would make it 0 and the wait below
    // would succeed.
    dispatch_group_enter(group);
    EXPECT_NE(dispatch_group_wait(group, DISPATCH_TIME_NOW), 0) << "the ignored leave did not count";
    dispatch_group_leave(group);
}

// --- Semaphores -------------------------------------------------------------------------------

TEST(DispatchSemaphore, CountsAndTimesOut)
{
    // A negative count gives null, not a semaphore.
    EXPECT_FALSE(dispatch_semaphore_create(-1));

    const dispatch_semaphore_t semaphore = dispatch_semaphore_create(2);
    // The count of 2 allows two waits without blocking; the third finds 0 and is refused at once.
    EXPECT_EQ(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW), 0);
    EXPECT_EQ(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW), 0);
    EXPECT_NE(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(dispatch_semaphore_wait(semaphore, in(0.1)), 0);
    EXPECT_GE(secondsSince(start), 0.1);

    EXPECT_EQ(dispatch_semaphore_signal(semaphore), 0) << "nobody was waiting";
    // The signal above left a count of 1, so this wait takes it and returns despite having no time
    // limit.
    EXPECT_EQ(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_FOREVER), 0);

    // A signal with a thread waiting wakes it and says so. The waiter may not be inside its
    // wait yet when the signal comes; then the signal is taken back and tried again (and when
    // the waiter took it first, the round starts over with a new waiter).
    long woke = 0;
    for (int round = 0; round < 100 && woke == 0; ++round) {
        // Starts at -1, a value that the check for 0 below cannot mistake for success.
        std::atomic<long> waited{-1};
        std::thread waiter([&] { waited = dispatch_semaphore_wait(semaphore, patience()); });
        for (int attempt = 0; attempt < 3000; ++attempt) {
            woke = dispatch_semaphore_signal(semaphore);
            // Ends the attempts when the signal woke the waiter, or when it cannot be taken back
            // because the waiter has already used it. In both cases the waiter has its signal and
            // the join below returns.
            if (woke != 0 || dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW) != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        waiter.join();
        EXPECT_EQ(waited.load(), 0);
    }
    EXPECT_NE(woke, 0);
}

TEST(DispatchSemaphore, SignalSaturatesAtTheLargestCount)
{
    const dispatch_semaphore_t semaphore = dispatch_semaphore_create(std::numeric_limits<long>::max());
    // One more would overflow a signed long. The count stays at its limit, and the semaphore still
    // works for the wait that follows.
    EXPECT_EQ(dispatch_semaphore_signal(semaphore), 0);
    EXPECT_EQ(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW), 0);
}

// --- Timer sources ----------------------------------------------------------------------------

TEST(DispatchSource, TimerStartsSuspendedFiresRepeatedlyAndStops)
{
    const dispatch_queue_t queue = dispatch_queue_create("timer", DISPATCH_QUEUE_SERIAL);
    // A timer needs a queue to run its handler on, so a null queue gives no source.
    EXPECT_FALSE(dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, nullptr));
    const dispatch_source_t source = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, queue);
    ASSERT_TRUE(source);
    Counter fired;
    dispatch_source_set_event_handler(source, [&] { fired.add(); });
    // Due from now on, every 10 ms. The sleep of 100 ms below would cover about ten firings if the
    // source were running.
    dispatch_source_set_timer(source, DISPATCH_TIME_NOW, 10 * NSEC_PER_MSEC, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fired.value(), 0) << "a new source is suspended";

    dispatch_resume(source);
    dispatch_resume(source); // beyond the suspensions: ignored
    EXPECT_TRUE(fired.waitFor(3));

    dispatch_suspend(source);
    // The queue is serial, so this empty block runs after any handler queued before it. The count
    // read next is then final.
    dispatch_sync(queue, [] {}); // a delivery already queued has run
    const int whenSuspended = fired.value();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fired.value(), whenSuspended);

    // Firings missed while suspended make one event on resume, then the timer goes on.
    dispatch_resume(source);
    EXPECT_TRUE(fired.waitFor(whenSuspended + 3));

    dispatch_source_cancel(source);
    EXPECT_NE(dispatch_source_testcancel(source), 0);
    // A cancel, like a suspend, does not take back a handler already queued, so the queue is
    // flushed again before the count is read.
    dispatch_sync(queue, [] {});
    const int whenCancelled = fired.value();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fired.value(), whenCancelled);
}

TEST(DispatchSource, OneShotAndNeverFiringTimers)
{
    const dispatch_queue_t queue = dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0);
    const dispatch_source_t once = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, queue);
    const dispatch_source_t never = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, queue);
    Counter onceFired;
    std::atomic<int> neverFired{0};
    dispatch_source_set_event_handler(once, [&] { onceFired.add(); });
    dispatch_source_set_event_handler(never, [&] { ++neverFired; });
    const auto start = std::chrono::steady_clock::now();
    // An interval of forever makes the timer fire once, after 50 ms. The timer on the next line
    // has a start of forever, so its 10 ms interval never comes into play.
    dispatch_source_set_timer(once, in(0.05), DISPATCH_TIME_FOREVER, 0);
    dispatch_source_set_timer(never, DISPATCH_TIME_FOREVER, 10 * NSEC_PER_MSEC, 0);
    dispatch_resume(once);
    dispatch_resume(never);
    ASSERT_TRUE(onceFired.waitFor(1));
    EXPECT_GE(secondsSince(start), 0.05);
    // Three times the first delay, long enough for a wrongly repeated firing to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(onceFired.value(), 1);
    EXPECT_EQ(neverFired.load(), 0);
    dispatch_source_cancel(once);
    dispatch_source_cancel(never);
}

TEST(DispatchSource, HandlerRunsNeverConcurrentlyWithItself)
{
    // On a concurrent queue, a slow handler of a fast timer still runs one at a time.
    const dispatch_queue_t queue = dispatch_queue_create("c", DISPATCH_QUEUE_CONCURRENT);
    const dispatch_source_t source = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, queue);
    Overlap overlap;
    Counter fired;
    // The handler takes 5 ms and the timer is due every 1 ms, so firings fall due while it is
    // still running. On a concurrent queue nothing but the source itself keeps them apart.
    dispatch_source_set_event_handler(source, [&] {
        overlap.enter();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        overlap.leave();
        fired.add();
    });
    dispatch_source_set_timer(source, DISPATCH_TIME_NOW, NSEC_PER_MSEC, 0);
    dispatch_resume(source);
    EXPECT_TRUE(fired.waitFor(10));
    dispatch_source_cancel(source);
    // The barrier waits for blocks submitted to the queue before it, so a handler still running
    // leaves before the largest overlap is read.
    dispatch_barrier_sync(queue, [] {});
    EXPECT_EQ(overlap.largest(), 1);
}

TEST(DispatchSource, ReleasingTheLastReferenceStopsTheTimer)
{
    Counter fired;
    // Watches the source without keeping it alive, so its expiry shows when the last reference is
    // gone.
    std::weak_ptr<dispatch_source_s> weak;
    {
        const dispatch_source_t source =
            dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0));
        weak = source;
        // The handler does not capture the source; if it did, the source would hold itself and
        // never be released.
        dispatch_source_set_event_handler(source, [&] { fired.add(); });
        dispatch_source_set_timer(source, DISPATCH_TIME_NOW, 5 * NSEC_PER_MSEC, 0);
        dispatch_resume(source);
        ASSERT_TRUE(fired.waitFor(1));
    }
    // A delivery in flight may hold it a moment longer; then it is gone and fires no more.
    for (int i = 0; i < 3000 && !weak.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(weak.expired());
    // Read after the source has expired, so no handler of it can still raise the count.
    const int whenGone = fired.value();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fired.value(), whenGone);
}
