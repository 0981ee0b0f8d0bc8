/*
 * Runs animation groups against a hand-driven clock and checks the progress they report, when
 * their completions run and how sequential groups follow one another. Each test starts its groups,
 * then alternates between moving the clock, which steps the animations, and draining the main
 * queue, which delivers completions and starts the next sequential group. Both are needed: time
 * alone ends an animation but does not run what was queued behind it.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSAnimationContext+Extension.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "tests/Layers/LayerTestSupport.h"

#include <string>
#include <vector>

using namespace LayerTest;

namespace {

// Moves the manual clock and lets the completions queued on the main queue run.
void pass(double seconds)
{
    CAAnimationClock::advance(seconds);
    dispatch_main_queue_drain();
    // The second drain gives a turn to blocks that were queued while the first one ran.
    dispatch_main_queue_drain();
}

} // namespace

using AnimationGroups = ClockFixture;

TEST_F(AnimationGroups, AGroupCompletesWhenItsAnimationsHaveEnded)
{
    std::vector<double> steps;
    bool completed = false;
    const auto layer = CALayer::layer();
    root->addSublayer(layer);
    NSAnimationContext::runAnimationGroup(
        [&](NSAnimationContext& context) {
            context.setDuration(0.5);
            context.setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
            NSAnimationContext::animate([&](double progress) { steps.push_back(progress); });
            layer->setOpacity(0); // layer changes take the group's duration
        },
        [&] { completed = true; });
    ASSERT_TRUE(layer->animationForKey("opacity"));
    EXPECT_EQ(layer->animationForKey("opacity")->duration(), 0.5);
    pass(0.25);
    EXPECT_FALSE(completed);
    // One step means that starting the group reported no progress of its own. The assertion also
    // guards back() against an empty vector.
    ASSERT_EQ(steps.size(), 1u);
    // Linear timing makes progress the plain share of time: 0.25 of 0.5 seconds is 0.5.
    EXPECT_NEAR(steps.back(), 0.5, 1e-9);
    pass(0.25);
    EXPECT_EQ(steps.back(), 1.0);
    EXPECT_TRUE(completed);
}

TEST_F(AnimationGroups, AGroupOfNoDurationAppliesAtOnceAndStillCompletes)
{
    std::vector<double> steps;
    bool completed = false;
    NSAnimationContext::runAnimationGroup(
        [&](NSAnimationContext& context) {
            context.setDuration(0);
            NSAnimationContext::animate([&](double progress) { steps.push_back(progress); });
        },
        [&] { completed = true; });
    EXPECT_EQ(steps, std::vector<double>{1.0});
    EXPECT_FALSE(completed); // never inside the call
    // The clock is not moved: with no duration the completion waits for the queue, not for time.
    dispatch_main_queue_drain();
    EXPECT_TRUE(completed);
}

TEST_F(AnimationGroups, SequentialGroupsRunOneAfterAnother)
{
    std::vector<std::string> log;
    const auto group = [&](std::string name, double duration) {
        // The name is copied into both closures because the inner one still runs after the call
        // that made it; the log is shared by reference.
        return [&log, name, duration](NSAnimationContext& context) {
            context.setDuration(duration);
            log.push_back(name + " starts");
            NSAnimationContext::animate([&log, name](double progress) {
                // Intermediate steps are ignored, so the log depends on the last step being
                // exactly 1.0.
                if (progress == 1.0)
                    log.push_back(name + " ends");
            });
        };
    };
    NSAnimationContexts::runSequentialGroups({group("first", 0.5), group("second", 0.5), group("third", 0.5)});
    EXPECT_EQ(log, std::vector<std::string>{"first starts"}); // the first runs inside the call
    pass(0.4);
    EXPECT_EQ(log.size(), 1u);
    pass(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"first starts", "first ends", "second starts"}));
    pass(0.25);
    EXPECT_EQ(log.back(), "second starts"); // the third waits for the second's animations
    pass(0.25);
    EXPECT_EQ(log,
              (std::vector<std::string>{"first starts", "first ends", "second starts", "second ends", "third starts"}));
    pass(0.5);
    EXPECT_EQ(log.back(), "third ends");
}

TEST_F(AnimationGroups, SequentialGroupsOfNoDurationKeepTheirOrder)
{
    std::vector<int> order;
    std::vector<NSAnimationContexts::Changes> groups;
    for (int i = 0; i < 3; ++i)
        groups.push_back([&order, i](NSAnimationContext& context) {
            context.setDuration(0);
            order.push_back(i);
        });
    NSAnimationContexts::runSequentialGroups(groups);
    // Even without durations, the second group waits for a turn of the main queue.
    EXPECT_EQ(order, std::vector<int>{0});
    // Two groups are left and four turns are given, so the number of turns per group is not fixed
    // here.
    for (int turn = 0; turn < 4; ++turn)
        dispatch_main_queue_drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    // An empty list does nothing; one group runs at once.
    NSAnimationContexts::runSequentialGroups({});
    NSAnimationContexts::runSequentialGroups({[&order](NSAnimationContext&) { order.push_back(9); }});
    EXPECT_EQ(order.back(), 9);
}
