/*
 * Checks that a progress indicator, once started, keeps animating for at least its minimal delay.
 * A fake queue and clock replace real time: a factory gives the indicator fake timed blocks, whose
 * start and end actions wait in the queue until a test moves the clock. A test therefore has to
 * turn or advance the loop after startAnimation or stopAnimation before it can see the effect. The
 * cases cover early and late stops, repeated stops, a changed delay and a restart.
 */
#include "OrbelAppKit/Core/Sources/Components/ProgressIndicator/ProgressIndicator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A main queue and a clock of the test's own: blocks run when the test turns the queue, timed
// ones once the clock has reached their time.
struct FakeLoop {
    struct Entry {
        double due;
        std::function<void()> work;
        std::shared_ptr<bool> cancelled;
    };
    double now = 0;
    std::vector<Entry> entries;

    // The default gives each entry a flag of its own, so advance can read the flag without a null
    // check.
    void submit(double due, std::function<void()> work, std::shared_ptr<bool> cancelled = std::make_shared<bool>(false))
    {
        entries.push_back({due, std::move(work), std::move(cancelled)});
    }
    // Runs what is due, in order of time then of submission.
    void advance(double to)
    {
        for (;;) {
            // Searched afresh in each round, because work may submit more. Among equal times
            // min_element returns the first, which keeps the order of submission.
            auto next = std::min_element(entries.begin(), entries.end(),
                                         [](const Entry& a, const Entry& b) { return a.due < b.due; });
            if (next == entries.end() || next->due > to)
                break;
            // Taken out of the list before it runs: work that submits an entry can make the vector
            // move its contents, and a reference into it would then dangle.
            Entry entry = std::move(*next);
            entries.erase(next);
            // An entry that was due earlier must not turn the clock back.
            now = std::max(now, entry.due);
            if (!*entry.cancelled)
                entry.work();
        }
        now = to;
    }
    void turn() { advance(now); }
};

// The timed block of the real thing, on the fake loop: start runs on the next turn, end once
// `delay` has passed since the start, cancel drops the end action held.
class FakeTimedBlock : public GCDTimedBlock {
public:
    FakeTimedBlock(double delay, FakeLoop& loop) : GCDTimedBlock(delay), m_loop(loop) {}
    // True until end is called, false from then on, and true again if that end action is
    // cancelled.
    bool pending() const override { return !m_cancelled || *m_cancelled; }
    void start(std::function<void()> closure) override
    {
        m_started = m_loop.now;
        m_loop.submit(m_loop.now, std::move(closure));
    }
    void end(std::function<void()> closure) override
    {
        m_cancelled = std::make_shared<bool>(false);
        // Started at 0 with a delay of 1.5, an end asked at 0.2 is due at 1.5, while one asked at
        // 2 is due at once.
        const double due = std::max(m_loop.now, m_started + delay());
        // Keeps this block alive while its end action waits in the queue. It needs the block to be
        // owned by a shared_ptr, as the factory in Fixture provides.
        auto self = shared_from_this();
        m_loop.submit(
            due, [self, closure = std::move(closure)] { closure(); }, m_cancelled);
    }
    void cancel() override
    {
        if (m_cancelled)
            *m_cancelled = true;
    }

private:
    FakeLoop& m_loop;
    double m_started = 0;
    std::shared_ptr<bool> m_cancelled;
};

// The factory holds the fixture's address, so a fixture must not be copied or moved. The loop is
// declared before the indicator and so outlives it and the blocks that refer to it.
struct Fixture {
    Fixture(double delay)
    {
        indicator.setMinimalDelay(delay);
        indicator.setTimedBlockFactory(
            [this](double d) -> std::shared_ptr<GCDTimedBlock> { return std::make_shared<FakeTimedBlock>(d, loop); });
    }
    FakeLoop loop;
    ProgressIndicator indicator{CGRectMake(0, 0, 16, 16)};
};

} // namespace

TEST(ProgressIndicator, StopWaitsForTheRestOfTheMinimalTime)
{
    struct Case {
        double delay;
        double stopAt;
        double stoppedBy;
    };
    const std::vector<Case> cases = {{0, 0, 0}, {1.5, 0.2, 1.5}, {1.5, 2, 2}};
    for (const Case& c : cases) {
        Fixture f(c.delay);
        f.indicator.startAnimation();
        EXPECT_FALSE(f.indicator.isAnimating()); // queued, not inside the call
        f.loop.turn();
        EXPECT_TRUE(f.indicator.isAnimating());
        f.loop.advance(c.stopAt);
        f.indicator.stopAnimation();
        if (c.stoppedBy > c.stopAt) {
            // Just before the time is up the animation must still run.
            f.loop.advance(c.stoppedBy - 0.01);
            EXPECT_TRUE(f.indicator.isAnimating()) << c.delay << " " << c.stopAt;
        }
        f.loop.advance(c.stoppedBy);
        EXPECT_FALSE(f.indicator.isAnimating()) << c.delay << " " << c.stopAt;
        EXPECT_FALSE(f.indicator.timedBlock());
    }
}

TEST(ProgressIndicator, StopWithoutStartDoesNothing)
{
    Fixture f(1);
    f.indicator.stopAnimation();
    f.loop.advance(5);
    EXPECT_TRUE(f.loop.entries.empty());
    EXPECT_FALSE(f.indicator.isAnimating());
}

TEST(ProgressIndicator, TwoStopsEndIdle)
{
    Fixture f(1);
    f.indicator.startAnimation();
    f.loop.advance(0.1);
    f.indicator.stopAnimation();
    f.indicator.stopAnimation();
    f.loop.advance(1);
    EXPECT_FALSE(f.indicator.isAnimating());
    EXPECT_FALSE(f.indicator.timedBlock());
}

TEST(ProgressIndicator, NewDelayCancelsAWaitingStop)
{
    Fixture f(1);
    f.indicator.startAnimation();
    f.loop.advance(0.2);
    f.indicator.stopAnimation();
    f.indicator.setMinimalDelay(5);
    f.loop.advance(3);
    // The cancelled stop was due at 1, so at 3 the animation would have ended had it stayed in the
    // queue.
    EXPECT_TRUE(f.indicator.isAnimating());
    // The next stop waits for the delay of the start, not the new one.
    f.indicator.stopAnimation();
    // The block was made with a delay of 1, which has passed by 3, so the stop is due now. With
    // the new delay of 5 it would wait until 5.
    f.loop.turn();
    EXPECT_FALSE(f.indicator.isAnimating());
}

TEST(ProgressIndicator, RestartBeforeTheStopLeavesTheFirstStopInCharge)
{
    Fixture f(1);
    f.indicator.startAnimation();
    f.loop.advance(0.1);
    f.indicator.stopAnimation();
    f.loop.advance(0.3);
    // The stop asked at 0.1 is already due at 1, and this start neither cancels nor postpones it.
    f.indicator.startAnimation();
    f.loop.turn();
    f.loop.advance(1);
    EXPECT_FALSE(f.indicator.isAnimating());
    EXPECT_FALSE(f.indicator.timedBlock());
    f.indicator.stopAnimation();
    f.loop.advance(3);
    EXPECT_FALSE(f.indicator.isAnimating());
}

TEST(ProgressIndicator, InterfaceFilesSetTheDelay)
{
    ProgressIndicator indicator(CGRectMake(0, 0, 16, 16));
    EXPECT_TRUE(indicator.setValueForKey(NSObjectValue(0.75), "minimalDelay"));
    EXPECT_DOUBLE_EQ(indicator.minimalDelay(), 0.75);
}
