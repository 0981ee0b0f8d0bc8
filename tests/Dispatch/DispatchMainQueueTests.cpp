/*
 * Checks the queue that the main thread empties itself, by a single drain or by running it until a
 * predicate holds. Blocks are submitted from the main thread and from helpers, and the tests
 * compare the order of the runs, the count each drain returns and the thread that ran them. The
 * queue, its wakeup hook and the choice of main thread belong to the whole process, so tests leave
 * the queue empty, remove their hook and give the role back.
 */
#include "tests/Dispatch/DispatchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace DispatchTest;

TEST(DispatchMainQueue, DrainRunsWaitingBlocksInOrderOnTheMainThreadOnly)
{
    ASSERT_TRUE(dispatch_is_main_thread()) << "the initial thread is the main thread";
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        dispatch_async(dispatch_get_main_queue(), [&order, i] { order.push_back(i); });

    // Off the main thread a drain does nothing.
    std::size_t drainedElsewhere = 99;
    // Starts as true, and drainedElsewhere as 99, so that the values expected below can only come
    // from the calls on the helper thread.
    bool runUntilElsewhere = true;
    std::thread other([&] {
        drainedElsewhere = dispatch_main_queue_drain();
        runUntilElsewhere = dispatch_main_queue_run_until([] { return true; }, 1);
    });
    other.join();
    EXPECT_EQ(drainedElsewhere, 0u);
    // False although the predicate is true at once: off the main thread the call does not succeed.
    EXPECT_FALSE(runUntilElsewhere);
    EXPECT_TRUE(order.empty());

    EXPECT_EQ(dispatch_main_queue_drain(), 5u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(dispatch_main_queue_drain(), 0u);
}

TEST(DispatchMainQueue, BlocksSubmittedDuringADrainWaitForTheNextOne)
{
    // A block that submits itself again runs once per drain: the event loop is never starved.
    int runs = 0;
    // The lambda refers to the variable that holds it, so it needs a named type and must stay
    // alive until the last drain. Its three runs take three drains, and the fourth finds nothing.
    std::function<void()> again = [&] {
        ++runs;
        if (runs < 3)
            dispatch_async(dispatch_get_main_queue(), again);
    };
    dispatch_async(dispatch_get_main_queue(), again);
    EXPECT_EQ(dispatch_main_queue_drain(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dispatch_main_queue_drain(), 1u);
    EXPECT_EQ(dispatch_main_queue_drain(), 1u);
    EXPECT_EQ(dispatch_main_queue_drain(), 0u);
    EXPECT_EQ(runs, 3);
}

TEST(DispatchMainQueue, NestedDrainsKeepTheOrder)
{
    std::vector<std::string> order;
    dispatch_async(dispatch_get_main_queue(), [&] {
        order.push_back("outer");
        // "second" is already queued at this point, so "nested" goes behind it. The inner wait
        // runs both, and the order is outer, second, nested.
        dispatch_async(dispatch_get_main_queue(), [&] { order.push_back("nested"); });
        // A block that waits for main-queue work drains the queue itself.
        EXPECT_TRUE(dispatch_main_queue_run_until([&] { return order.size() == 3; }, patienceSeconds));
    });
    dispatch_async(dispatch_get_main_queue(), [&] { order.push_back("second"); });
    // The wait inside the first block has already run the other two, so this predicate holds as
    // soon as that block returns.
    dispatch_main_queue_run_until([&] { return order.size() == 3; }, patienceSeconds);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "second", "nested"}));
}

TEST(DispatchMainQueue, RunUntilChecksThePredicateAndTimesOut)
{
    // Work of other threads that never touches the main queue still ends the wait.
    std::atomic<bool> flag{false};
    // The flag changes without a block being queued, so the waiting call has to look at the
    // predicate again by itself.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        flag = true;
    });
    EXPECT_TRUE(dispatch_main_queue_run_until([&] { return flag.load(); }, patienceSeconds));
    setter.join();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(dispatch_main_queue_run_until([] { return false; }, 0.1));
    EXPECT_GE(secondsSince(start), 0.1);
    // None of these may turn into an endless wait. NaN needs care because every ordered comparison
    // with it is false.
    for (const double timeout : {0.0, -5.0, static_cast<double>(NAN)})
        EXPECT_FALSE(dispatch_main_queue_run_until([] { return false; }, timeout)) << timeout;
    EXPECT_FALSE(dispatch_main_queue_run_until(nullptr, 0));
}

TEST(DispatchMainQueue, WakeupHookIsCalledOncePerDrainRequest)
{
    std::atomic<int> wakeups{0};
    // Empties what earlier tests may have left, since a hook installed over waiting work is called
    // at once.
    dispatch_main_queue_drain();
    dispatch_main_queue_set_wakeup_hook([&] { ++wakeups; });
    EXPECT_EQ(wakeups.load(), 0) << "nothing was waiting";

    // Three submissions make one wakeup: after the first, a drain is already asked for. The drain
    // below takes all three, and the next submission asks again, bringing the count to 2.
    std::thread producer([] {
        for (int i = 0; i < 3; ++i)
            dispatch_async(dispatch_get_main_queue(), [] {});
    });
    producer.join();
    EXPECT_EQ(wakeups.load(), 1) << "one request until the queue is drained";
    EXPECT_EQ(dispatch_main_queue_drain(), 3u);
    dispatch_async(dispatch_get_main_queue(), [] {});
    EXPECT_EQ(wakeups.load(), 2);

    // Installing a hook while work waits asks for a drain at once.
    dispatch_main_queue_set_wakeup_hook(nullptr);
    std::atomic<int> lateWakeups{0};
    dispatch_main_queue_set_wakeup_hook([&] { ++lateWakeups; });
    EXPECT_EQ(lateWakeups.load(), 1);
    // The hook refers to a local counter, so it is removed before the test ends; the drain below
    // takes the block still waiting.
    dispatch_main_queue_set_wakeup_hook(nullptr);
    EXPECT_EQ(dispatch_main_queue_drain(), 1u);
}

TEST(DispatchMainQueue, AnotherThreadCanBeNamedMain)
{
    // Named main, a helper thread runs the main queue; the initial thread no longer does.
    bool ran = false;
    std::thread::id ranOn;
    dispatch_async(dispatch_get_main_queue(), [&] {
        ran = true;
        ranOn = std::this_thread::get_id();
    });
    std::thread::id helperId;
    std::thread helper([&] {
        // Must come before the run below, which would return false on a thread that is not the
        // main one.
        dispatch_main_queue_set_main_thread();
        helperId = std::this_thread::get_id();
        dispatch_main_queue_run_until([&] { return ran; }, patienceSeconds);
    });
    helper.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, helperId);
    EXPECT_FALSE(dispatch_is_main_thread());
    EXPECT_EQ(dispatch_main_queue_drain(), 0u);
    // Gives the role back to the initial thread, which later tests rely on.
    dispatch_main_queue_set_main_thread();
    EXPECT_TRUE(dispatch_is_main_thread());
}
