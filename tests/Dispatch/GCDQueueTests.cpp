/*
 * Checks the queue wrapper, the conversion from seconds to a dispatch time, and the block handle
 * that the submitting calls return. Queues are tested for identity, for the context they report
 * and for what their verbs run. Many checks rest on the handle's wait, which answers zero once the
 * block has finished and nonzero when time runs out. Blocks on the main queue, or on a queue
 * targeting it, run when the test drains the main queue, while latches hold pool blocks in a known
 * unfinished state.
 */
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDDispatchTimeFromNowForSeconds.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "Platform/Foundation/NSDate.h"
#include "tests/Dispatch/DispatchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace DispatchTest;

TEST(GCDQueue, EqualityIsTheCaseOrTheVeryQueue)
{
    const GCDQueue serial = GCDQueue::createSerial("same");
    const GCDQueue sameLabel = GCDQueue::createSerial("same");
    const GCDQueue concurrent = GCDQueue::createConcurrent("same");
    const GCDQueue copy = serial; // NOLINT: a copy shares the queue
    // Built-in queues compare by their case and custom ones by the underlying queue. A label plays
    // no part, and a Custom wrapper around the main queue is not equal to Main even though both
    // lead to the same dispatch queue.
    const struct {
        const char* name;
        GCDQueue a;
        GCDQueue b;
        bool equal;
    } cases[] = {
        {"Main, Main", GCDQueue::Main(), GCDQueue::Main(), true},
        {"Utility, Utility", GCDQueue::Utility(), GCDQueue::Utility(), true},
        {"Utility, Background", GCDQueue::Utility(), GCDQueue::Background(), false},
        {"UserInteractive, UserInitiated", GCDQueue::UserInteractive(), GCDQueue::UserInitiated(), false},
        {"Default, Main", GCDQueue::Default(), GCDQueue::Main(), false},
        {"Custom, its copy", serial, copy, true},
        {"Custom(q), Custom(q)", GCDQueue::Custom(serial.dispatchQueue()), GCDQueue::Custom(serial.dispatchQueue()),
         true},
        {"two queues with one label", serial, sameLabel, false},
        {"serial, concurrent", serial, concurrent, false},
        {"Custom(main queue), Main", GCDQueue::Custom(dispatch_get_main_queue()), GCDQueue::Main(), false},
        {"Custom(utility queue), Utility", GCDQueue::Custom(GCDQueue::Utility().dispatchQueue()), GCDQueue::Utility(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Equality must hold in both directions, which matters for the rows that compare a custom
        // queue with a built-in one.
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(GCDQueue, CasesNameTheirPlatformQueues)
{
    const struct {
        GCDQueue queue;
        GCDQueue::Case kind;
        dispatch_queue_t expected;
    } cases[] = {
        {GCDQueue::Main(), GCDQueue::Case::Main, dispatch_get_main_queue()},
        {GCDQueue::UserInteractive(), GCDQueue::Case::UserInteractive, dispatch_get_global_queue(0x21, 0)},
        {GCDQueue::UserInitiated(), GCDQueue::Case::UserInitiated, dispatch_get_global_queue(0x19, 0)},
        {GCDQueue::Default(), GCDQueue::Case::Default, dispatch_get_global_queue(0x15, 0)},
        {GCDQueue::Utility(), GCDQueue::Case::Utility, dispatch_get_global_queue(0x11, 0)},
        {GCDQueue::Background(), GCDQueue::Case::Background, dispatch_get_global_queue(0x09, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(dispatch_queue_get_label(c.expected));
        EXPECT_EQ(c.queue.kind(), c.kind);
        // The platform returns the same object for each request of a global queue, so handles can
        // be compared directly.
        EXPECT_EQ(c.queue.dispatchQueue(), c.expected);
    }
    const GCDQueue custom = GCDQueue::createConcurrent("com.example.tasks");
    EXPECT_EQ(custom.kind(), GCDQueue::Case::Custom);
    EXPECT_STREQ(dispatch_queue_get_label(custom.dispatchQueue()), "com.example.tasks");
}

TEST(GCDQueue, SerialQueueTargetingMainRunsOnTheMainThread)
{
    // A serial queue that targets the main queue passes its blocks on to it, so they wait for the
    // main thread although a pool thread submits them.
    const GCDQueue queue = GCDQueue::createSerial("ui", GCDQueue::Main());
    std::atomic<int> ran{0};
    std::atomic<int> onMain{0};
    // Submitted from a pool thread: only the main thread's drain may run them.
    GCDBlock::async(GCDQueue::Utility(), [&] {
        for (int i = 0; i < 5; ++i) {
            queue.async([&] {
                // onMain is raised before ran, so once the drain has seen ran reach 5 the
                // main-thread count is complete too.
                if (dispatch_is_main_thread())
                    ++onMain;
                ++ran;
            });
        }
    });
    // Sleeping does not drain the main queue, so the blocks have time to be submitted but must
    // still be waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ran.load(), 0) << "nothing runs before the main thread drains";
    EXPECT_TRUE(dispatch_main_queue_run_until([&] { return ran.load() == 5; }, patienceSeconds));
    EXPECT_EQ(onMain.load(), 5);
    EXPECT_TRUE(dispatch_is_main_thread());
}

TEST(GCDQueue, IsCurrentExecutionContextFollowsTheRunningQueue)
{
    const GCDQueue outer = GCDQueue::createSerial("outer");
    // inner targets outer, so a block on inner executes in the context of both queues.
    const GCDQueue inner = GCDQueue::createConcurrent("inner", outer);
    const GCDQueue other = GCDQueue::createSerial("other");

    EXPECT_TRUE(GCDQueue::Main().isCurrentExecutionContext()) << "the main thread outside blocks";
    EXPECT_FALSE(outer.isCurrentExecutionContext());

    // A snapshot taken inside a block. It is copied out and checked on the test's thread after the
    // block has finished.
    struct Seen {
        bool outer, inner, other, main, utility;
    };
    const auto look = [&] {
        return Seen{outer.isCurrentExecutionContext(), inner.isCurrentExecutionContext(),
                    other.isCurrentExecutionContext(), GCDQueue::Main().isCurrentExecutionContext(),
                    GCDQueue::Utility().isCurrentExecutionContext()};
    };
    Seen inInner{};
    Seen inOuter{};
    Seen onUtility{};
    inner.sync([&] { inInner = look(); });
    // Waiting for the returned handle makes sure the snapshot is written before it is read below;
    // the sync call above needs no such wait.
    outer.async([&] { inOuter = look(); }).wait();
    GCDBlock::async(GCDQueue::Utility(), [&] { onUtility = look(); }).wait();

    EXPECT_TRUE(inInner.inner);
    EXPECT_TRUE(inInner.outer) << "inner runs on outer";
    EXPECT_FALSE(inInner.other);
    EXPECT_TRUE(inOuter.outer);
    // The relation goes one way: work on inner counts as being on outer, but work submitted
    // straight to outer is not on inner.
    EXPECT_FALSE(inOuter.inner);
    // Main is ruled out for the two blocks submitted asynchronously; a sync block may be run by
    // the calling thread, which here is the main thread.
    EXPECT_FALSE(inOuter.main);
    EXPECT_TRUE(onUtility.utility);
    EXPECT_FALSE(onUtility.outer);
    EXPECT_FALSE(onUtility.main);
}

TEST(GCDQueue, VerbsAnswerTheBlockTheySubmitted)
{
    const GCDQueue queue = GCDQueue::createConcurrent("verbs");
    std::atomic<int> ran{0};
    const auto count = [&] { ++ran; };

    const GCDBlock async = queue.async(count);
    const GCDBlock after = queue.after(0.01, count);
    // A barrier on a concurrent queue waits for the blocks submitted before it and holds back
    // later ones, so the sync call below also has to wait until it has run.
    const GCDBlock barrierAsync = queue.barrierAsync(count);
    const GCDBlock sync = queue.sync(count);
    EXPECT_EQ(sync.wait(0.0), 0) << "sync has already run its block";
    const GCDBlock barrierSync = queue.barrierSync(count);
    EXPECT_EQ(barrierSync.wait(0.0), 0);
    for (const GCDBlock& block : {async, after, barrierAsync})
        EXPECT_EQ(block.wait(patienceSeconds), 0);
    // async, after, barrierAsync, sync and barrierSync ran the closure once each, which makes 5.
    EXPECT_EQ(ran.load(), 5);

    // The block forms submit and answer the very block given.
    const GCDBlock given(count);
    // Handles compare by the block they refer to, so this shows that the given block was submitted
    // itself and not wrapped in a new one.
    EXPECT_EQ(queue.async(given), given);
    EXPECT_EQ(given.wait(patienceSeconds), 0);
    EXPECT_EQ(ran.load(), 6);

    // The static verbs are the closure forms on the queue given first.
    const GCDBlock viaStatic = GCDBlock::barrierSync(queue, count);
    EXPECT_EQ(viaStatic.wait(0.0), 0);
    // A negative delay counts as already over, so this untimed wait returns soon.
    GCDBlock::after(queue, -1, count).wait();
    GCDBlock::sync(queue, count);
    GCDBlock::barrierAsync(queue, count).wait();
    // Four runs on top of the 6 so far: barrierSync, after, sync and barrierAsync.
    EXPECT_EQ(ran.load(), 10);
}

TEST(GCDQueue, ApplyCallsEachIterationOnceForEveryUnsignedType)
{
    const GCDQueue queues[] = {GCDQueue::Utility(), GCDQueue::createSerial("s"), GCDQueue::createConcurrent("c")};
    for (const GCDQueue& queue : queues) {
        for (const unsigned count : {0u, 1u, 100u}) {
            SCOPED_TRACE(count);
            // Iterations may run at the same time on several threads, hence the atomics. With a
            // count of 0 the vector is empty and a stray iteration would have no slot to write to.
            std::vector<std::atomic<int>> calls(count);
            // The largest count, 100, fits the 8-bit type, so the four calls cover the same range
            // and the casts lose nothing.
            queue.apply(static_cast<std::uint8_t>(count), [&](std::uint8_t iteration) { ++calls[iteration]; });
            queue.apply(static_cast<std::uint16_t>(count), [&](std::uint16_t iteration) { ++calls[iteration]; });
            queue.apply(static_cast<std::uint32_t>(count), [&](std::uint32_t iteration) { ++calls[iteration]; });
            queue.apply(static_cast<std::uint64_t>(count), [&](std::uint64_t iteration) { ++calls[iteration]; });
            // Four apply calls, one for each integer width, visit each index once, so each slot
            // must hold exactly 4.
            for (unsigned i = 0; i < count; ++i)
                ASSERT_EQ(calls[i].load(), 4) << "iteration " << i;
        }
    }
}

TEST(GCDQueue, ApplyCutsCountsBeyondTheSignedRange)
{
    // The largest count that still fits a signed 64-bit integer. One more is cut back to it, while
    // smaller counts pass unchanged.
    constexpr std::uint64_t signedMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const struct {
        std::uint64_t count;
        std::uint64_t expected;
    } cases[] = {
        {0, 0},
        {7, 7},
        {signedMax, signedMax},
        {signedMax + 1, signedMax},
        {std::numeric_limits<std::uint64_t>::max(), signedMax},
    };
    // The count calculation is checked on its own, since running anything near this many
    // iterations is not feasible.
    for (const auto& c : cases)
        EXPECT_EQ(GCDQueue::applyIterationCount(c.count), c.expected) << c.count;
}

TEST(GCDDispatchTimeFromNowForSeconds, ConvertsAndClampsSeconds)
{
    // Offsets are whole nanoseconds in a signed 64-bit integer, which ends near 9.22e18. So 9.3e9
    // s, or 9.3e18 ns, becomes forever, and 1.0000000009 s, or 1000000000.9 ns, is cut to
    // 1000000000. Far negative values and NaN become now, while -2 stays two seconds in the past.
    const struct {
        const char* name;
        double seconds;
        double expectedFromNow; // seconds; NAN: forever
    } cases[] = {
        {"zero", 0, 0},
        {"one and a half", 1.5, 1.5},
        {"a nanosecond fraction dropped", 1.0000000009, 1.0},
        {"negative", -2, -2},
        {"beyond the range", 1e300, NAN},
        {"infinity", INFINITY, NAN},
        {"just beyond the range", 9.3e9, NAN},
        {"far negative", -1e300, 0},
        {"negative infinity", -INFINITY, 0},
        {"not a number", NAN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock moves on between calls, so the result is bracketed: it must lie between the
        // offset applied to a reading taken before the call and one taken after it.
        const dispatch_time_t before = dispatch_time(DISPATCH_TIME_NOW, 0);
        const std::uint64_t time = GCDDispatchTimeFromNowForSeconds(c.seconds);
        const dispatch_time_t after = dispatch_time(DISPATCH_TIME_NOW, 0);
        // NaN marks the rows that expect forever. It does not compare equal even to itself, so it
        // has to be tested with isnan.
        if (std::isnan(c.expectedFromNow)) {
            EXPECT_EQ(time, DISPATCH_TIME_FOREVER);
            continue;
        }
        ASSERT_NE(time, DISPATCH_TIME_FOREVER);
        const std::int64_t offset = static_cast<std::int64_t>(c.expectedFromNow * 1e9);
        EXPECT_GE(time, dispatch_time(before, offset));
        EXPECT_LE(time, dispatch_time(after, offset));
    }
}

TEST(GCDDispatchTimeFromNowForSeconds, HugeWaitsNeitherOverflowNorHang)
{
    Latch release;
    const GCDBlock finished = GCDBlock::async(GCDQueue::Default(), [] {});
    finished.wait();
    // A finished block answers zero for any limit, including those that convert to forever or to
    // now.
    EXPECT_EQ(finished.wait(1e300), 0);
    EXPECT_EQ(finished.wait(-1e300), 0);
    EXPECT_EQ(finished.wait(NAN), 0);
    const GCDBlock pending = GCDBlock::async(GCDQueue::Default(), [&] { release.waitOpen(); });
    // These limits convert to now, so on a block held by the latch they must time out at once and
    // not block.
    EXPECT_NE(pending.wait(-1e300), 0);
    EXPECT_NE(pending.wait(-INFINITY), 0);
    EXPECT_NE(pending.wait(NAN), 0);
    EXPECT_NE(pending.wait(NSDate::distantPast()), 0);
    // Opened before the far-future wait, which would otherwise last until the latch inside the
    // block gave up.
    release.open();
    EXPECT_EQ(pending.wait(NSDate::distantFuture()), 0);

    // A delay beyond the range never comes; a delay far in the past runs at once.
    std::atomic<bool> late{false};
    Latch early;
    GCDBlock::after(GCDQueue::Default(), 1e300, [&] { late = true; });
    GCDBlock::after(GCDQueue::Default(), -1e300, [&] { early.open(); });
    EXPECT_TRUE(early.waitOpen());
    EXPECT_FALSE(late.load());
}

TEST(GCDBlock, CancelBeforeStartPreventsTheRun)
{
    const GCDQueue queue = GCDQueue::createSerial("q");
    Latch hold;
    // This block occupies the serial queue, so the next one cannot start before it is cancelled.
    queue.async([&] { hold.waitOpen(); });
    std::atomic<bool> ran{false};
    const GCDBlock block = queue.async([&] { ran = true; });
    const GCDBlock copy = block; // NOLINT: copies act on the one block
    copy.cancel();
    hold.open();
    // Cancelling skips the closure, but the block still completes when its turn comes, so the wait
    // answers zero and does not time out.
    EXPECT_EQ(block.wait(patienceSeconds), 0);
    EXPECT_FALSE(ran.load());

    // perform of a cancelled block does nothing either.
    block.perform();
    EXPECT_FALSE(ran.load());
}

TEST(GCDBlock, WaitWithZeroSecondsOnAnUnfinishedBlockAnswersAtOnce)
{
    Latch release;
    const GCDBlock block = GCDBlock::async(GCDQueue::Utility(), [&] { release.waitOpen(); });
    EXPECT_NE(block.wait(0.0), 0);
    // A date of now has passed by the time it is checked, so it acts like a limit of zero seconds.
    EXPECT_NE(block.wait(NSDate::date()), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(block.wait(0.1), 0);
    EXPECT_GE(secondsSince(start), 0.1);
    release.open();
    block.wait();
    EXPECT_EQ(block.wait(0.0), 0);
    // A deadline ten seconds in the past still gives zero, because a finished block counts as done
    // whatever the limit.
    EXPECT_EQ(block.wait(NSDate::dateWithTimeIntervalSinceNow(-10)), 0);
}

TEST(GCDBlock, NotifyChainsRunInOrderAndAfterFinishAtOnce)
{
    std::mutex mutex;
    std::vector<int> order;
    // The three steps run on different queues and may use different threads, so the shared vector
    // is guarded.
    const auto log = [&](int step) {
        std::lock_guard lock(mutex);
        order.push_back(step);
    };
    Latch done;
    // notify answers the newly registered block, so the second notify hangs on step 2 and not on
    // step 1. That chaining fixes the order as 1, 2, 3.
    GCDBlock::async(GCDQueue::Utility(), [&] {
        log(1);
    }).notify(GCDQueue::Default(), [&] {
          log(2);
      }).notify(GCDQueue::createSerial("s"), [&] {
        log(3);
        done.open();
    });
    ASSERT_TRUE(done.waitOpen());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    }

    // After the block has finished, notify submits at once (still asynchronously).
    const GCDBlock finished = GCDBlock::sync(GCDQueue::Default(), [] {});
    bool notified = false;
    const GCDBlock next = finished.notify(GCDQueue::Main(), [&] { notified = true; });
    EXPECT_FALSE(notified);
    EXPECT_TRUE(dispatch_main_queue_run_until([&] { return notified; }, patienceSeconds));
    // The handle from notify stands for the notification block itself, which the drain has just
    // run.
    EXPECT_EQ(next.wait(0.0), 0);
}

TEST(GCDBlock, AfterWithoutDelayNeverRunsBeforeItReturns)
{
    for (const double delay : {0.0, -1.0, -1e300}) {
        SCOPED_TRACE(delay);
        bool ran = false;
        // Even with no delay left the block goes through the main queue, so it cannot run until
        // the drain below; that is also why a plain bool is enough.
        GCDBlock::after(GCDQueue::Main(), delay, [&] { ran = true; });
        EXPECT_FALSE(ran);
        EXPECT_TRUE(dispatch_main_queue_run_until([&] { return ran; }, patienceSeconds));
    }
}

TEST(GCDBlock, PerformRunsNowOnTheCallingThread)
{
    std::thread::id ranOn;
    const GCDBlock block([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_NE(block.wait(0.0), 0) << "made, not submitted";
    // perform runs the closure directly, without a queue, and marks the block as finished, so the
    // wait that timed out before now answers zero.
    block.perform();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(block.wait(0.0), 0);
}
