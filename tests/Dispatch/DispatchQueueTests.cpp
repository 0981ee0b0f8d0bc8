/*
 * Drives the dispatch C API from outside: each test creates or fetches queues, submits blocks, and
 * checks in what order, on which thread and with how much overlap they ran. Blocks mostly capture
 * the test's locals by reference, so a test waits on a Counter, Latch, semaphore or group for its
 * blocks to report before it reads results or leaves the scope. Where blocks write plain,
 * non-atomic locals, the queue's own ordering is what keeps those writes apart, so a broken queue
 * can also show up as a data race. Main-queue cases expect to be on the main thread and drain that
 * queue themselves.
 */
#include "tests/Dispatch/DispatchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace DispatchTest;

namespace {

// Holds a factory instead of a ready queue, so listing the cases creates nothing; the outer queue
// comes into being when its case runs.
struct TargetCase {
    const char* name;
    std::function<dispatch_queue_t()> make; // null: keep the default target
};

// The mix matters because several of these targets can run blocks in parallel. A serial queue must
// stay serial on top of them, so its ordering cannot come from the target.
std::vector<TargetCase> targetCases()
{
    return {
        {"default target", nullptr},
        {"utility queue", [] { return dispatch_get_global_queue(QOS_CLASS_UTILITY, 0); }},
        {"background queue", [] { return dispatch_get_global_queue(QOS_CLASS_BACKGROUND, 0); }},
        {"concurrent queue", [] { return dispatch_queue_create("outer", DISPATCH_QUEUE_CONCURRENT); }},
        {"serial queue", [] { return dispatch_queue_create("outer", DISPATCH_QUEUE_SERIAL); }},
    };
}

} // namespace

// Repeats the same 200 submissions for each target. The order vector has no lock: the serial queue
// under test is its sole protection.
TEST(DispatchQueue, SerialQueueRunsOneBlockAtATimeInSubmissionOrder)
{
    for (const auto& target : targetCases()) {
        SCOPED_TRACE(target.name);
        const dispatch_queue_t queue = dispatch_queue_create("serial", DISPATCH_QUEUE_SERIAL);
        if (target.make)
            dispatch_set_target_queue(queue, target.make());
        constexpr int count = 200;
        std::vector<int> order; // touched only by the queue's blocks
        Overlap overlap;
        Counter done;
        for (int i = 0; i < count; ++i) {
            // i is copied because the loop has moved on by the time the block runs; everything
            // else is shared by reference and has to outlive the wait below.
            dispatch_async(queue, [&, i] {
                overlap.enter();
                order.push_back(i);
                // Blocks 0, 50, 100 and 150 give up their time slice while inside, which gives a
                // wrongly parallel block a chance to enter and raise the overlap.
                if (i % 50 == 0)
                    std::this_thread::yield();
                overlap.leave();
                done.add();
            });
        }
        ASSERT_TRUE(done.waitFor(count));
        dispatch_sync(queue, [] {}); // the last block has returned
        // Exactly 1 proves two things: blocks did enter, and no two were inside together.
        EXPECT_EQ(overlap.largest(), 1);
        std::vector<int> expected(count);
        for (int i = 0; i < count; ++i)
            expected[i] = i;
        EXPECT_EQ(order, expected);
    }
}

// Proves parallelism by a meeting instead of by timing. On a queue that ran one block at a time,
// the first would wait with the count at 1, time out and leave sawAll below 4.
TEST(DispatchQueue, ConcurrentAndGlobalQueuesRunBlocksTogether)
{
    const std::vector<std::pair<const char*, dispatch_queue_t>> queues = {
        {"created concurrent", dispatch_queue_create("concurrent", DISPATCH_QUEUE_CONCURRENT)},
        {"user interactive", dispatch_get_global_queue(QOS_CLASS_USER_INTERACTIVE, 0)},
        {"user initiated", dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0)},
        {"default", dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0)},
        {"utility", dispatch_get_global_queue(QOS_CLASS_UTILITY, 0)},
        {"background", dispatch_get_global_queue(QOS_CLASS_BACKGROUND, 0)},
    };
    for (const auto& [name, queue] : queues) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(queue);
        // Each block waits until all four are inside: only a queue that really runs them
        // together lets them all finish.
        constexpr int width = 4;
        Counter inside;
        Counter finished;
        std::atomic<int> sawAll{0};
        for (int i = 0; i < width; ++i) {
            dispatch_async(queue, [&] {
                inside.add();
                if (inside.waitFor(width))
                    ++sawAll;
                finished.add();
            });
        }
        // The extra five seconds leave blocks whose own wait ran out time to report, so a queue
        // that fails to run them together is caught by the sawAll check.
        ASSERT_TRUE(finished.waitFor(width, patienceSeconds + 5));
        EXPECT_EQ(sawAll.load(), width);
    }
}

// Records start and end events in one list and then checks positions. With 6 earlier blocks
// logging two events each, those fill indexes 0 to 11, the barrier takes 12 and 13, and the 6
// later blocks take 14 to 19.
TEST(DispatchQueue, BarrierRunsAloneBetweenEarlierAndLaterBlocks)
{
    for (const bool syncBarrier : {false, true}) {
        SCOPED_TRACE(syncBarrier ? "barrier_sync" : "barrier_async");
        const dispatch_queue_t queue = dispatch_queue_create("barrier", DISPATCH_QUEUE_CONCURRENT);
        std::mutex mutex;
        std::vector<std::string> events;
        // Earlier blocks run at the same time as each other, so the shared list needs the lock.
        const auto log = [&](std::string event) {
            std::lock_guard lock(mutex);
            events.push_back(std::move(event));
        };
        Overlap overlap;
        Counter done;
        constexpr int before = 6;
        constexpr int after = 6;
        for (int i = 0; i < before; ++i) {
            dispatch_async(queue, [&] {
                overlap.enter();
                log("before-start");
                // Keeps the earlier blocks busy while the barrier is submitted, so the barrier
                // really has something to wait for.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                log("before-end");
                overlap.leave();
                done.add();
            });
        }
        std::atomic<int> overlapInBarrier{0};
        const auto barrier = [&] {
            overlap.enter();
            log("barrier-start");
            // Holds the barrier open long enough for a block that wrongly starts beside it to log
            // between barrier-start and barrier-end.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            overlapInBarrier = overlap.largest();
            log("barrier-end");
            overlap.leave();
            done.add();
        };
        if (syncBarrier)
            dispatch_barrier_sync(queue, barrier);
        else
            dispatch_barrier_async(queue, barrier);
        // With barrier_async these are submitted while the barrier may still be waiting or
        // running; with barrier_sync it has already finished, so the async round is the harder
        // test for later blocks.
        for (int i = 0; i < after; ++i) {
            dispatch_async(queue, [&] {
                log("after");
                done.add();
            });
        }
        ASSERT_TRUE(done.waitFor(before + 1 + after));

        std::lock_guard lock(mutex);
        // Gives the index of the first match, or events.size() when the event is missing.
        const auto position = [&](const std::string& event) {
            return std::find(events.begin(), events.end(), event) - events.begin();
        };
        const auto barrierStart = position("barrier-start");
        const auto barrierEnd = position("barrier-end");
        EXPECT_EQ(barrierEnd, barrierStart + 1) << "nothing runs while the barrier does";
        // All six ends, not just starts, must come before the barrier: a block that had begun but
        // not finished would leave this count below 6.
        EXPECT_EQ(std::count(events.begin(), events.begin() + barrierStart, "before-end"), before);
        EXPECT_EQ(std::count(events.begin(), events.begin() + barrierEnd, "after"), 0);
    }
}

// Exclusion has to come from the shared target, since the three inner queues know nothing of each
// other.
TEST(DispatchQueue, SerialQueuesSharingASerialTargetNeverOverlap)
{
    const dispatch_queue_t target = dispatch_queue_create("target", DISPATCH_QUEUE_SERIAL);
    std::vector<dispatch_queue_t> queues;
    for (int i = 0; i < 3; ++i) {
        // The third queue is concurrent on purpose: a serial target must hold even its blocks to
        // one at a time.
        queues.push_back(dispatch_queue_create("inner", i == 2 ? DISPATCH_QUEUE_CONCURRENT : DISPATCH_QUEUE_SERIAL));
        dispatch_set_target_queue(queues.back(), target);
    }
    Overlap overlap;
    Counter done;
    constexpr int perQueue = 40;
    // Submits to the queues in turn, so that all three have work pending at the same time: 40
    // rounds of 3 make 120 blocks.
    for (int i = 0; i < perQueue; ++i) {
        for (const auto& queue : queues) {
            dispatch_async(queue, [&] {
                overlap.enter();
                std::this_thread::yield();
                overlap.leave();
                done.add();
            });
        }
    }
    ASSERT_TRUE(done.waitFor(perQueue * 3));
    EXPECT_EQ(overlap.largest(), 1);
}

// The refused calls give back nothing to check, so the test shows instead that work still gets
// through the queues afterwards.
TEST(DispatchQueue, SetTargetQueueRefusesCyclesAndRootQueues)
{
    const dispatch_queue_t a = dispatch_queue_create("a", DISPATCH_QUEUE_SERIAL);
    const dispatch_queue_t b = dispatch_queue_create("b", DISPATCH_QUEUE_SERIAL);
    dispatch_set_target_queue(b, a);
    dispatch_set_target_queue(a, b); // would make a run on itself: ignored
    dispatch_set_target_queue(a, a);
    // Global and main queues are where target chains end, so giving them a target must have no
    // effect.
    dispatch_set_target_queue(dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), a);
    dispatch_set_target_queue(dispatch_get_main_queue(), a);

    Latch ran;
    // Goes through b and then a, so it would get stuck if either refused link had been accepted as
    // a loop.
    dispatch_async(b, [&] { ran.open(); });
    EXPECT_TRUE(ran.waitOpen());
    Latch global;
    dispatch_async(dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), [&] { global.open(); });
    EXPECT_TRUE(global.waitOpen());
}

// Covers three rules of sync: it waits for work already on the queue, it does not deadlock when
// called from that queue, and on a global queue it stays on the calling thread.
TEST(DispatchQueue, SyncRunsBeforeReturningAndRespectsTheQueue)
{
    const dispatch_queue_t queue = dispatch_queue_create("sync", DISPATCH_QUEUE_SERIAL);
    Latch blockerInside;
    Latch releaseBlocker;
    std::atomic<bool> blockerDone{false};
    dispatch_async(queue, [&] {
        blockerInside.open();
        releaseBlocker.waitOpen();
        blockerDone = true;
    });
    // Without this wait the sync below could reach the queue before the blocker had started, and
    // the order would prove little.
    ASSERT_TRUE(blockerInside.waitOpen());
    // A separate thread has to release the blocker, because the test thread is stuck inside
    // dispatch_sync by then. The 50 ms pause gives that sync time to start waiting.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        releaseBlocker.open();
    });
    bool ranAfterBlocker = false;
    dispatch_sync(queue, [&] { ranAfterBlocker = blockerDone.load(); });
    releaser.join();
    EXPECT_TRUE(ranAfterBlocker) << "sync waited for the running block";

    // A sync from inside the queue (directly, or through a queue running on it) runs at once
    // instead of waiting for itself.
    const dispatch_queue_t inner = dispatch_queue_create("inner", DISPATCH_QUEUE_SERIAL);
    dispatch_set_target_queue(inner, queue);
    int steps = 0;
    // The call goes inner, queue, inner, although both are already occupied by this very call
    // chain. The counter rises from the innermost block outwards: 1, 2, then 3.
    dispatch_sync(inner, [&] {
        dispatch_sync(queue, [&] {
            dispatch_sync(inner, [&] { ++steps; });
            ++steps;
        });
        ++steps;
    });
    EXPECT_EQ(steps, 3);

    // On a global queue, sync runs on the calling thread.
    std::thread::id ranOn;
    dispatch_sync(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), [&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Four threads mix sync, async and barrier calls on two shared queues, 200 rounds each. Violations
// are counted inside the blocks and checked at the end, so no particular interleaving is expected.
TEST(DispatchQueue, SyncAndAsyncFromManyThreadsKeepTheRules)
{
    // Serial queue: nothing overlaps. Concurrent queue: barriers (sync or not) overlap nothing.
    const dispatch_queue_t serial = dispatch_queue_create("serial", DISPATCH_QUEUE_SERIAL);
    const dispatch_queue_t concurrent = dispatch_queue_create("concurrent", DISPATCH_QUEUE_CONCURRENT);
    Overlap serialOverlap;
    std::atomic<int> concurrentInside{0};
    std::atomic<int> barrierSawOthers{0};
    std::atomic<int> plainSawBarrier{0};
    std::atomic<bool> barrierInside{false};
    const dispatch_group_t group = dispatch_group_create();
    const auto serialWork = [&] {
        serialOverlap.enter();
        std::this_thread::yield();
        serialOverlap.leave();
    };
    // Raises the inside count before looking at the barrier flag, while barrierWork sets its flag
    // before looking at the count. With that order, an overlap is seen by at least one side.
    const auto plainWork = [&] {
        ++concurrentInside;
        if (barrierInside.load())
            ++plainSawBarrier;
        std::this_thread::yield();
        --concurrentInside;
    };
    const auto barrierWork = [&] {
        barrierInside = true;
        if (concurrentInside.load() != 0)
            ++barrierSawOthers;
        // Yields between two looks at the count, so a plain block that slips in after the barrier
        // has begun is noticed too.
        std::this_thread::yield();
        if (concurrentInside.load() != 0)
            ++barrierSawOthers;
        barrierInside = false;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Adding t shifts the pattern per thread, so threads in the same round make
                // different calls. For i = 0, thread 0 runs a sync on the serial queue and a plain
                // sync on the concurrent one, while thread 1 uses group_async and then
                // barrier_sync.
                if ((i + t) % 3 == 0)
                    dispatch_sync(serial, serialWork);
                else
                    dispatch_group_async(group, serial, serialWork);
                switch ((i + t) % 4) {
                case 0: dispatch_sync(concurrent, plainWork); break;
                case 1: dispatch_barrier_sync(concurrent, barrierWork); break;
                case 2: dispatch_barrier_async(concurrent, barrierWork); break;
                default: dispatch_group_async(group, concurrent, plainWork); break;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The group covers just the group_async blocks. Sync calls were finished once their threads
    // were joined.
    ASSERT_EQ(dispatch_group_wait(group, patience()), 0);
    // Blocks sent with dispatch_barrier_async belong to no group. This empty barrier waits for
    // them, so the counters are final and the captured locals are no longer in use.
    dispatch_barrier_sync(concurrent, [] {});
    EXPECT_EQ(serialOverlap.largest(), 1);
    EXPECT_EQ(barrierSawOthers.load(), 0);
    EXPECT_EQ(plainSawBarrier.load(), 0);

    // A sync on a free queue needs no other thread.
    std::thread::id ranOn;
    dispatch_sync(dispatch_queue_create("free", DISPATCH_QUEUE_SERIAL), [&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Each nested call would deadlock if it queued behind the barrier it is called from. The count is
// 1 for the inner barrier, 1 for the sync and 3 for apply, and as steps is a plain int it also
// relies on those three iterations not overlapping.
TEST(DispatchQueue, BarrierSyncInsideItsOwnBarrierDoesNotWaitForItself)
{
    const dispatch_queue_t queue = dispatch_queue_create("c", DISPATCH_QUEUE_CONCURRENT);
    int steps = 0;
    dispatch_barrier_sync(queue, [&] {
        dispatch_barrier_sync(queue, [&] { ++steps; });
        dispatch_sync(queue, [&] { ++steps; });
        dispatch_apply(3, queue, [&](std::size_t) { ++steps; });
    });
    EXPECT_EQ(steps, 5);
}

TEST(DispatchQueue, AfterWithoutDelayStillRunsAsynchronously)
{
    // The offset is in nanoseconds, so this moment lies one second in the past.
    const dispatch_time_t past = dispatch_time(DISPATCH_TIME_NOW, -1000000000);
    for (const dispatch_time_t when : {DISPATCH_TIME_NOW, dispatch_time(DISPATCH_TIME_NOW, 0), past}) {
        // The main queue is drained only by this thread: a block run inside dispatch_after
        // would already have set the flag.
        bool ran = false;
        dispatch_after(when, dispatch_get_main_queue(), [&] { ran = true; });
        EXPECT_FALSE(ran);
        // Blocks of the main queue run on this thread inside the call, which is why a plain bool
        // is enough for the flag.
        EXPECT_TRUE(dispatch_main_queue_run_until([&] { return ran; }, patienceSeconds));

        // On a serial queue, the block must not run on the calling thread.
        const dispatch_queue_t queue = dispatch_queue_create("after", DISPATCH_QUEUE_SERIAL);
        std::thread::id ranOn;
        Latch done;
        dispatch_after(when, queue, [&] {
            // Must be stored before the latch opens, as the test thread reads it right after its
            // wait.
            ranOn = std::this_thread::get_id();
            done.open();
        });
        ASSERT_TRUE(done.waitOpen());
        EXPECT_NE(ranOn, std::this_thread::get_id());
    }
}

// Checks a lower bound only, since a busy machine may run the block late but must not run it
// early.
TEST(DispatchQueue, AfterWaitsForItsTime)
{
    // Read before the deadline is computed, so the measured time includes the whole delay of 200
    // ms.
    const auto start = std::chrono::steady_clock::now();
    Latch done;
    double elapsed = 0;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 200 * static_cast<std::int64_t>(NSEC_PER_MSEC)),
                   dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), [&] {
                       elapsed = secondsSince(start);
                       done.open();
                   });
    ASSERT_TRUE(done.waitOpen());
    EXPECT_GE(elapsed, 0.2);

    // FOREVER never comes.
    std::atomic<bool> never{false};
    // The block refers to a local of this test, which relies on a FOREVER block not being started
    // later either.
    dispatch_after(DISPATCH_TIME_FOREVER, dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), [&] { never = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(never.load());
}

// Runs each queue kind with 0, 1, 7 and 1000 iterations. Zero must return without a call, and the
// main queue case must not wait for the very thread that is calling.
TEST(DispatchQueue, ApplyCallsEveryIndexOnce)
{
    const std::vector<std::pair<const char*, std::function<dispatch_queue_t()>>> queues = {
        {"global", [] { return dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0); }},
        {"serial", [] { return dispatch_queue_create("s", DISPATCH_QUEUE_SERIAL); }},
        {"concurrent", [] { return dispatch_queue_create("c", DISPATCH_QUEUE_CONCURRENT); }},
        {"main (from the main thread)", [] { return dispatch_get_main_queue(); }},
    };
    for (const auto& [name, make] : queues) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
            SCOPED_TRACE(std::string(name) + " x" + std::to_string(count));
            // Sized once at construction, because atomics can be neither copied nor moved.
            std::vector<std::atomic<int>> calls(count);
            std::atomic<int> total{0};
            dispatch_apply(count, make(), [&](std::size_t i) {
                ++total;
                // An index out of range is still added to total but does not touch the vector.
                // With count 7, a stray index 7 would make total 8 and fail the check instead of
                // writing past the end.
                if (i < count)
                    ++calls[i];
            });
            EXPECT_EQ(total.load(), static_cast<int>(count));
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(calls[i].load(), 1) << "index " << i;
        }
    }
}

// Iterations append to an unlocked vector, which depends on the serial queue running them one by
// one. Sortedness and size are checked here; that each index comes exactly once is the job of
// ApplyCallsEveryIndexOnce.
TEST(DispatchQueue, ApplyOnASerialQueueRunsOneIterationAtATime)
{
    const dispatch_queue_t queue = dispatch_queue_create("s", DISPATCH_QUEUE_SERIAL);
    Overlap overlap;
    std::vector<std::size_t> order;
    dispatch_apply(50, queue, [&](std::size_t i) {
        overlap.enter();
        order.push_back(i);
        overlap.leave();
    });
    EXPECT_EQ(overlap.largest(), 1);
    ASSERT_EQ(order.size(), 50u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(DispatchQueue, SpecificDataIsFoundThroughTheTargetChain)
{
    // Keys are compared by address, so the two may hold the same value and still be different
    // keys.
    static const char key = 0;
    static const char otherKey = 0;
    int outerValue = 1;
    int innerValue = 2;
    int mainValue = 3;
    const dispatch_queue_t outer = dispatch_queue_create("outer", DISPATCH_QUEUE_SERIAL);
    const dispatch_queue_t inner = dispatch_queue_create("inner", DISPATCH_QUEUE_CONCURRENT);
    // Builds the chain inner to outer. Both set key, but outer alone sets otherKey, which
    // separates the nearest value winning from the fallback to the target.
    dispatch_set_target_queue(inner, outer);
    dispatch_queue_set_specific(outer, &key, &outerValue, nullptr);
    dispatch_queue_set_specific(outer, &otherKey, &outerValue, nullptr);
    dispatch_queue_set_specific(inner, &key, &innerValue, nullptr);
    dispatch_queue_set_specific(dispatch_get_main_queue(), &key, &mainValue, nullptr);

    EXPECT_EQ(dispatch_queue_get_specific(outer, &key), &outerValue);
    EXPECT_EQ(dispatch_get_specific(&key), &mainValue) << "the main thread outside blocks is on the main queue";

    void* seenInInner = nullptr;
    void* otherSeenInInner = nullptr;
    void* seenInOuter = nullptr;
    // From inside inner, key finds inner's own value, while otherKey is missing there and is found
    // one step further, on outer.
    dispatch_sync(inner, [&] {
        seenInInner = dispatch_get_specific(&key);
        otherSeenInInner = dispatch_get_specific(&otherKey);
    });
    dispatch_sync(outer, [&] { seenInOuter = dispatch_get_specific(&key); });
    EXPECT_EQ(seenInInner, &innerValue);
    EXPECT_EQ(otherSeenInInner, &outerValue);
    EXPECT_EQ(seenInOuter, &outerValue);

    // Starts non-null, so a null afterwards shows that the lookup ran and found nothing.
    void* seenOnPool = &mainValue;
    dispatch_sync(dispatch_get_global_queue(QOS_CLASS_UTILITY, 0),
                  [&] { seenOnPool = dispatch_get_specific(&otherKey); });
    EXPECT_EQ(seenOnPool, nullptr);
    // The main queue outlives this test, so its pointer to the local mainValue has to be removed
    // before that local goes away.
    dispatch_queue_set_specific(dispatch_get_main_queue(), &key, nullptr, nullptr);
}

// The destructor adds up the values it is given, so the sum tells which ones ran: 1 after the
// replacement, and 1 + 2 = 3 once the queue is gone.
TEST(DispatchQueue, SpecificDataDestructorsRunOnReplaceAndOnQueueDestruction)
{
    static const char key = 0;
    // Static because the destructor is passed as a plain function pointer and so cannot capture.
    // It is reset below for the case that the test runs more than once in a process.
    static std::atomic<int> destroyed{0};
    destroyed = 0;
    static int first = 1;
    static int second = 2;
    const auto destructor = [](void* context) { destroyed += *static_cast<int*>(context); };
    {
        dispatch_queue_t queue = dispatch_queue_create("q", DISPATCH_QUEUE_SERIAL);
        dispatch_queue_set_specific(queue, &key, &first, destructor);
        dispatch_queue_set_specific(queue, &key, &second, destructor);
        // Checked with no wait in between: the replaced value's destructor must have run by the
        // time the second set returns.
        EXPECT_EQ(destroyed, 1);
        Latch done;
        // Gives the queue real work, so a worker may still hold it after the test's handle has
        // left the scope.
        dispatch_async(queue, [&] { done.open(); });
        ASSERT_TRUE(done.waitOpen());
    }
    // The queue goes when its last block has let it go.
    for (int i = 0; i < 3000 && destroyed != 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above allows 3000 steps of 10 ms, about 30 seconds, because the last release may
    // happen on another thread.
    EXPECT_EQ(destroyed, 3);
}

// The test's handle is dropped while most of the 20 blocks are probably still waiting, so the
// pending work itself has to keep the queue alive. The counter sits outside the scope because the
// blocks still use it.
TEST(DispatchQueue, AQueueWithPendingWorkStaysAliveUntilItIsDone)
{
    Counter done;
    {
        const dispatch_queue_t queue = dispatch_queue_create("short-lived", DISPATCH_QUEUE_SERIAL);
        for (int i = 0; i < 20; ++i) {
            dispatch_async(queue, [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                done.add();
            });
        }
    }
    EXPECT_TRUE(done.waitFor(20));
}

TEST(DispatchQueue, PoolAddsThreadsWhileAllAreBlocked)
{
    // 64 blocks parked on a semaphore must not keep a 65th from running.
    const dispatch_queue_t queue = dispatch_get_global_queue(QOS_CLASS_BACKGROUND, 0);
    // Starts at zero, so each block that waits on it stays parked until the test signals.
    const dispatch_semaphore_t park = dispatch_semaphore_create(0);
    constexpr int parked = 64;
    Counter started;
    const dispatch_group_t group = dispatch_group_create();
    for (int i = 0; i < parked; ++i) {
        dispatch_group_async(group, queue, [&] {
            started.add();
            dispatch_semaphore_wait(park, DISPATCH_TIME_FOREVER);
        });
    }
    const dispatch_semaphore_t ranLast = dispatch_semaphore_create(0);
    dispatch_async(queue, [&] { dispatch_semaphore_signal(ranLast); });
    EXPECT_EQ(dispatch_semaphore_wait(ranLast, patience()), 0);
    // All 64 must have started while none has been released, which means that many blocks were in
    // progress at once.
    EXPECT_TRUE(started.waitFor(parked));
    // One signal wakes one waiter, hence as many signals as parked blocks.
    for (int i = 0; i < parked; ++i)
        dispatch_semaphore_signal(park);
    // The blocks use park and started by reference, so the test waits for them to finish before it
    // returns.
    EXPECT_EQ(dispatch_group_wait(group, patience()), 0);
}

TEST(DispatchQueue, PoolAddsThreadsWhenBlocksWaitOutsideDispatch)
{
    // Blocks that wait on something the pool cannot see (a plain condition variable) are
    // noticed because waiting work stops starting.
    const dispatch_queue_t queue = dispatch_get_global_queue(QOS_CLASS_UTILITY, 0);
    // Twice the core count, so that a pool with one thread per core would be used up: 16 blocks on
    // 8 cores. hardware_concurrency may return 0 when unknown, and max then makes it 4.
    const int parked = 2 * static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    Latch release;
    Counter finished;
    for (int i = 0; i < parked; ++i) {
        dispatch_async(queue, [&] {
            release.waitOpen();
            finished.add();
        });
    }
    Latch ranLast;
    dispatch_async(queue, [&] { ranLast.open(); });
    // Has to succeed before release is opened; otherwise the last block could simply use a thread
    // that a parked block had given back.
    EXPECT_TRUE(ranLast.waitOpen());
    release.open();
    EXPECT_TRUE(finished.waitFor(parked));
}

// Pins down which queue each class gives, including that the unspecified class shares the default
// queue's label.
TEST(DispatchQueue, GlobalQueuesByClass)
{
    const struct {
        long identifier;
        const char* label;
    } cases[] = {
        {QOS_CLASS_USER_INTERACTIVE, "global.user-interactive"},
        {QOS_CLASS_USER_INITIATED, "global.user-initiated"},
        {QOS_CLASS_DEFAULT, "global.default"},
        {QOS_CLASS_UTILITY, "global.utility"},
        {QOS_CLASS_BACKGROUND, "global.background"},
        {QOS_CLASS_UNSPECIFIED, "global.default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const dispatch_queue_t queue = dispatch_get_global_queue(c.identifier, 0);
        ASSERT_TRUE(queue);
        EXPECT_STREQ(dispatch_queue_get_label(queue), c.label);
        EXPECT_EQ(queue, dispatch_get_global_queue(c.identifier, 0)) << "always the same object";
    }
    // An identifier that is not a known class, or flags other than 0, gives a null handle and not
    // some fallback queue.
    EXPECT_FALSE(dispatch_get_global_queue(0x42, 0));
    EXPECT_FALSE(dispatch_get_global_queue(QOS_CLASS_UTILITY, 1));
    EXPECT_EQ(dispatch_get_main_queue(), dispatch_get_main_queue());
    EXPECT_STREQ(dispatch_queue_get_label(dispatch_get_main_queue()), "main-thread");
    EXPECT_STREQ(dispatch_queue_get_label(dispatch_queue_create("label", DISPATCH_QUEUE_SERIAL)), "label");
    // A null label reads back as an empty string, so callers can use the result without a null
    // check.
    EXPECT_STREQ(dispatch_queue_get_label(dispatch_queue_create(nullptr, DISPATCH_QUEUE_SERIAL)), "");
    // Labels are not identities: two queues created with the same one are still separate objects.
    EXPECT_NE(dispatch_queue_create("same", DISPATCH_QUEUE_SERIAL),
              dispatch_queue_create("same", DISPATCH_QUEUE_SERIAL));
}

// All calls share one flag, so any block that runs by mistake fails the test. A
// default-constructed handle serves as the null queue.
TEST(DispatchQueue, NullHandlesAndBlocksDoNothing)
{
    const dispatch_queue_t none;
    const dispatch_queue_t queue = dispatch_queue_create("q", DISPATCH_QUEUE_SERIAL);
    bool ran = false;
    const auto mark = [&] { ran = true; };
    dispatch_async(none, mark);
    dispatch_sync(none, mark);
    dispatch_barrier_async(none, mark);
    dispatch_barrier_sync(none, mark);
    dispatch_after(DISPATCH_TIME_NOW, none, mark);
    dispatch_apply(3, none, [&](std::size_t) { ran = true; });
    dispatch_async(queue, nullptr);
    dispatch_sync(queue, nullptr);
    // An empty std::function is tested besides nullptr, because calling one throws
    // std::bad_function_call.
    dispatch_sync(queue, std::function<void()>());
    dispatch_set_target_queue(none, queue);
    // The address of ran serves as both key and value here; nothing is stored, so the lookup below
    // must find null.
    dispatch_queue_set_specific(none, &ran, &ran, nullptr);
    EXPECT_EQ(dispatch_queue_get_specific(none, &ran), nullptr);
    EXPECT_STREQ(dispatch_queue_get_label(none), "");
    EXPECT_FALSE(ran);
}
