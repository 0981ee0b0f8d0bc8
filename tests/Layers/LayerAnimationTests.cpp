/*
 * Checks how layer changes turn into animations over time: implicit ones from property changes,
 * explicit ones added under a key, groups, transitions and the repaint requests they cause. A test
 * changes a layer in the fixture's tree, usually inside a transaction that sets duration, timing
 * or completion, then advances the manual clock and compares the presentation value or the
 * rendered pixels. The model value changes at once while the presentation value lags behind, and
 * most checks rest on that difference. The layer has to hang below the root before it is changed,
 * since a loose layer does not animate.
 */
#include "Platform/QuartzCore/CATextLayer.h"
#include "tests/Layers/LayerTestSupport.h"

#include <string>
#include <vector>

using namespace LayerTest;

namespace {

// Four equal pixels written as 0xAARRGGBB, so 0xffff0000 gives a plain opaque red picture.
CGImageRef solid(std::uint32_t pixel)
{
    return CGImage::create(2, 2, std::vector<std::uint32_t>(4, pixel));
}

// Sets the contents at once, without their transition.
void showAtOnce(CALayer& layer, std::uint32_t pixel)
{
    CATransaction::begin();
    // Set between begin and commit so that the switch ends with this transaction and later changes
    // animate again.
    CATransaction::setDisableActions(true);
    layer.setContents(solid(pixel));
    CATransaction::commit();
}

// Reads the presentation value, not the model. std::get throws if the key path yields something
// other than a double.
double opacityShown(const CALayer& layer)
{
    return std::get<double>(layer.presentationValueForKeyPath("opacity"));
}

// Logs delegate calls in order, so a test can compare whole sequences and tell an animation that
// ran out from one that was cut short.
struct Recorder : CAAnimationDelegate {
    std::vector<std::string> events;
    void animationDidStart(CAAnimation&) override { events.push_back("start"); }
    void animationDidStop(CAAnimation&, bool finished) override { events.push_back(finished ? "finished" : "stopped"); }
};

} // namespace

using LayerAnimations = ClockFixture;

TEST_F(LayerAnimations, ChangesAnimateImplicitlyOverTheDefaultDuration)
{
    const auto layer = CALayer::layer();
    root->addSublayer(layer);
    layer->setOpacity(0);
    EXPECT_EQ(layer->opacity(), 0.0f); // the model value changes at once
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"opacity"});
    // No time has passed, so the screen still shows the old 1.0 although the model already holds
    // 0.
    EXPECT_DOUBLE_EQ(opacityShown(*layer), 1.0);
    CAAnimationClock::advance(0.125);
    const double halfway = opacityShown(*layer);
    // Only the bounds are checked, which leaves the default timing curve open.
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);
    CAAnimationClock::advance(0.125);
    // Two steps of 0.125 make 0.25 seconds, enough for the default duration; the ended animation
    // has removed itself.
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_DOUBLE_EQ(opacityShown(*layer), 0.0);
    EXPECT_FALSE(CAAnimationClock::hasRunningAnimations());
}

// The same kind of change as on an attached layer, but without a superlayer: the presentation
// value follows the model immediately.
TEST_F(LayerAnimations, ALayerNoHostShowsDoesNotAnimate)
{
    const auto loose = CALayer::layer();
    loose->setOpacity(0.5);
    loose->setPosition(CGPointMake(3, 4));
    EXPECT_TRUE(loose->animationKeys().empty());
    EXPECT_DOUBLE_EQ(opacityShown(*loose), 0.5);
}

TEST_F(LayerAnimations, TransactionsDisableActionsOrSetTheDuration)
{
    const auto layer = CALayer::layer();
    root->addSublayer(layer);

    CATransaction::begin();
    CATransaction::setDisableActions(true);
    layer->setPosition(CGPointMake(50, 50));
    layer->setOpacity(0.2f);
    CATransaction::commit();
    EXPECT_TRUE(layer->animationKeys().empty());
    // The tolerance covers the float: 0.2f widened to double is not exactly 0.2.
    EXPECT_NEAR(opacityShown(*layer), 0.2, 1e-6);

    CATransaction::begin();
    CATransaction::setAnimationDuration(1.0);
    layer->setPosition(CGPointMake(150, 50));
    CATransaction::commit();
    CAAnimationClock::advance(0.5);
    const CGPoint middle = std::get<CGPoint>(layer->presentationValueForKeyPath("position"));
    // The move runs from x 50 to x 150. Halfway in time it has to be strictly between the two,
    // whatever the timing curve.
    EXPECT_GT(middle.x, 50);
    EXPECT_LT(middle.x, 150);
    CAAnimationClock::advance(0.5);
    EXPECT_EQ(std::get<CGPoint>(layer->presentationValueForKeyPath("position")), CGPointMake(150, 50));

    // A duration of 0 applies at once.
    CATransaction::begin();
    CATransaction::setAnimationDuration(0);
    layer->setOpacity(1);
    CATransaction::commit();
    EXPECT_TRUE(layer->animationKeys().empty());

    // The same value again is no change and starts nothing.
    layer->setOpacity(1);
    EXPECT_TRUE(layer->animationKeys().empty());
}

// Interrupts a fade halfway and reverses it. Starting the second fade from the model value 0 would
// make the layer jump from 0.5 to 0.
TEST_F(LayerAnimations, ANewChangeStartsFromWhatIsOnScreen)
{
    const auto layer = CALayer::layer();
    root->addSublayer(layer);
    CATransaction::begin();
    CATransaction::setAnimationDuration(1.0);
    CATransaction::setAnimationTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
    layer->setOpacity(0);
    CATransaction::commit();
    CAAnimationClock::advance(0.5);
    EXPECT_NEAR(opacityShown(*layer), 0.5, 1e-9);
    CATransaction::begin();
    CATransaction::setAnimationDuration(1.0);
    CATransaction::setAnimationTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
    layer->setOpacity(1);
    CATransaction::commit();
    EXPECT_NEAR(opacityShown(*layer), 0.5, 1e-9); // no jump
    CAAnimationClock::advance(0.5);
    // The second fade runs from 0.5 to 1 over one second, so half a second covers half of the
    // remaining 0.5: 0.75.
    EXPECT_NEAR(opacityShown(*layer), 0.75, 1e-9);
}

// Nests two transactions to show that each completion block waits for the animations of its own
// transaction, not for the order of the commits.
TEST_F(LayerAnimations, CompletionBlocksWaitForTheirAnimations)
{
    const auto layer = CALayer::layer();
    root->addSublayer(layer);
    std::vector<std::string> order;
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { order.push_back("outer"); });
    CATransaction::setAnimationDuration(0.5);
    layer->setOpacity(0);
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { order.push_back("inner"); });
    // The inner duration holds for the position only; the opacity changed before it keeps the
    // outer 0.5 seconds.
    CATransaction::setAnimationDuration(0.2);
    layer->setPosition(CGPointMake(10, 10));
    CATransaction::commit();
    CATransaction::commit();
    EXPECT_TRUE(order.empty());
    // At 0.25 seconds the 0.2 second move has ended and the 0.5 second fade has not.
    CAAnimationClock::advance(0.25);
    EXPECT_EQ(order, std::vector<std::string>{"inner"});
    CAAnimationClock::advance(0.25);
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer"}));

    // Without animations the completion runs at the commit; a removed animation counts as ended.
    bool done = false;
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { done = true; });
    layer->setOpacity(1);
    CATransaction::commit();
    // The fade back to 1 has just started, so the block is still pending.
    EXPECT_FALSE(done);
    layer->removeAllAnimations();
    // Neither the clock nor the main queue has moved since, so the block ran inside the removal.
    EXPECT_TRUE(done);
}

// Follows one explicit animation through its life: copied when added, shown without touching the
// model, reported to its delegate and dropped at its end.
TEST_F(LayerAnimations, ExplicitAnimationsReportTheirStartAndStop)
{
    const auto layer = CALayer::layer();
    root->addSublayer(layer);
    const auto recorder = std::make_shared<Recorder>();
    auto move = CABasicAnimation::animationWithKeyPath("position.x");
    move->setFromValue(0.0);
    move->setToValue(100.0);
    move->setDuration(1);
    move->setDelegate(recorder);
    // A weak pointer, because the layer holds its animation: a shared pointer back to the layer
    // would keep both alive.
    move->setValue("targetLayer", std::weak_ptr<CALayer>(layer));
    layer->addAnimation(move, "move");
    move->setToValue(5.0); // the layer keeps its own copy
    EXPECT_EQ(layer->position().x, 0); // the model is not changed
    CAAnimationClock::advance(0.25);
    // A quarter of the way from 0 to 100. Had the later end value 5 reached the running copy, this
    // would be 1.25.
    EXPECT_NEAR(std::get<double>(layer->presentationValueForKeyPath("position.x")), 25, 1e-9);
    EXPECT_EQ(recorder->events, std::vector<std::string>{"start"});
    // The copy carries the custom value along. any_cast needs the exact stored type, weak pointer
    // included, and throws otherwise.
    const auto stored =
        std::any_cast<std::weak_ptr<CALayer>>(layer->animationForKey("move")->valueForKey("targetLayer"));
    EXPECT_EQ(stored.lock(), layer);
    // The total is now 1.25 seconds, past the duration of 1. The animation is removed and the
    // model's 0 shows again.
    CAAnimationClock::advance(1);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finished"}));
    EXPECT_EQ(std::get<double>(layer->presentationValueForKeyPath("position.x")), 0);

    // Replaced under the same key, or removed: the animation stops unfinished.
    recorder->events.clear();
    layer->addAnimation(move, "move");
    layer->addAnimation(move, "move");
    layer->removeAllAnimations();
    // The second add stops the first animation before starting its own, so starts and stops
    // alternate even though no time passes.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "stopped", "start", "stopped"}));
}

TEST_F(LayerAnimations, KeptAnimationsHoldTheirEndAndGroupsShareATimeline)
{
    const auto layer = CALayer::layer();
    root->addSublayer(layer);
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    // Without a start value the fade begins at the layer's current opacity, 1.
    fade->setToValue(0.0);
    fade->setDuration(0.5);
    fade->setFillMode(kCAFillModeForwards);
    // Goes with the forwards fill mode: the animation has to stay on the layer for its end value
    // to go on showing.
    fade->setRemovedOnCompletion(false);
    layer->addAnimation(fade, "fade");
    CAAnimationClock::advance(1);
    EXPECT_EQ(opacityShown(*layer), 0.0);
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"fade"});
    // A held animation no longer changes, so it stays under its key without keeping the clock
    // busy.
    EXPECT_FALSE(CAAnimationClock::hasRunningAnimations());
    layer->removeAnimationForKey("fade");
    EXPECT_EQ(opacityShown(*layer), 1.0);

    auto grow = CABasicAnimation::animationWithKeyPath("bounds.size.width");
    grow->setFromValue(0.0);
    grow->setToValue(10.0);
    auto steps = CAKeyframeAnimation::animationWithKeyPath("position.y");
    steps->setValues({0.0, 100.0, 0.0});
    auto group = CAAnimationGroup::animation();
    // Neither child sets a duration, so both stretch over the group's 2 seconds. After 1 second
    // the width is half of 10, and the three evenly spaced keyframes stand at the middle one, 100.
    group->setAnimations({grow, steps});
    group->setDuration(2);
    layer->addAnimation(group, "");
    CAAnimationClock::advance(1);
    EXPECT_NEAR(std::get<double>(layer->presentationValueForKeyPath("bounds.size.width")), 5, 1e-9);
    EXPECT_NEAR(std::get<double>(layer->presentationValueForKeyPath("position.y")), 100, 1e-9);
    EXPECT_EQ(layer->presentationLayer()->bounds().size.width, 5);
}

// Counts repaint requests. A request stays open until the tree is rendered, and further changes
// add nothing to it, so the tests render before they reset the counter.
TEST_F(LayerAnimations, TheHostHearsOnceUntilItRepaints)
{
    const auto layer = CALayer::layer();
    root->addSublayer(layer);
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    // Closes the request left by adding the layer; otherwise the moves below would not be counted.
    render(*root, 10, 10);
    repaints = 0;
    for (int i = 0; i < 10; ++i)
        layer->setPosition(CGPointMake(i, i));
    CATransaction::commit();
    EXPECT_EQ(repaints, 1);
    render(*root, 10, 10);
    layer->setHidden(true);
    EXPECT_EQ(repaints, 2);

    // Each step of an animation asks again once the host has drawn the previous one.
    layer->setHidden(false);
    layer->setOpacity(0);
    render(*root, 10, 10);
    repaints = 0;
    // Five frames of 1/60 second take about 0.083 seconds, well inside the 0.25 second fade, so
    // there is something new to show at each step.
    for (int frame = 0; frame < 5; ++frame) {
        render(*root, 10, 10);
        CAAnimationClock::advance(1.0 / 60);
    }
    EXPECT_EQ(repaints, 5);

    // A layer given to another tree no longer reaches this host; a removed handler is not called.
    const auto other = CALayer::layer();
    other->addSublayer(layer);
    // Rendered first so that no request is left open; an open one would keep the count at 0 and
    // prove nothing.
    render(*root, 10, 10);
    repaints = 0;
    layer->setPosition(CGPointMake(1, 1));
    EXPECT_EQ(repaints, 0);
    root->setHostNeedsDisplayHandler(nullptr);
    root->setOpacity(0.5);
    EXPECT_EQ(repaints, 0);
}

TEST_F(LayerAnimations, ContentsCrossFade)
{
    const auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(0, 0, 10, 10));
    root->addSublayer(layer);
    showAtOnce(*layer, 0xffff0000);
    CATransaction::begin();
    CATransaction::setAnimationDuration(1);
    CATransaction::setAnimationTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
    layer->setContents(solid(0xff0000ff));
    CATransaction::commit();
    CAAnimationClock::advance(0.5);
    const std::uint32_t middle = at(render(*root, 10, 10), 5, 5);
    // Halfway, each picture contributes about half of 255 to its own channel. The tolerance leaves
    // room for rounding and blending.
    EXPECT_NEAR(int(redOf(middle)), 128, 20);
    EXPECT_NEAR(int(blueOf(middle)), 128, 20);
    CAAnimationClock::advance(0.5);
    EXPECT_EQ(at(render(*root, 10, 10), 5, 5), 0xff0000ffu);

    // A delegate may refuse the action (as views do for their own layer).
    struct Refuser : CALayerDelegate {
        // The optional is filled but holds a null animation, which means that no action is wanted.
        // That is a different answer from an empty optional.
        std::optional<CAAnimationRef> actionForLayer(CALayer&, const std::string&) override { return CAAnimationRef(); }
    };
    const auto refuser = std::make_shared<Refuser>();
    layer->setDelegate(refuser);
    layer->setContents(solid(0xff00ff00));
    EXPECT_TRUE(layer->animationKeys().empty());
}

// Checks that a child animation starts over with each cycle of its group, and that a reversing
// group plays its children backwards.
TEST_F(LayerAnimations, RepeatingGroupsAnimateInEveryCycle)
{
    const auto layer = CALayer::layer();
    root->addSublayer(layer);
    const auto widthShown = [&] { return std::get<double>(layer->presentationValueForKeyPath("bounds.size.width")); };
    auto grow = CABasicAnimation::animationWithKeyPath("bounds.size.width");
    grow->setFromValue(0.0);
    grow->setToValue(10.0);
    auto group = CAAnimationGroup::animation();
    group->setAnimations({grow});
    group->setDuration(1);
    group->setRepeatCount(3);
    layer->addAnimation(group, "grow");
    CAAnimationClock::advance(1.5);
    // 1.5 seconds is the middle of the second cycle, so the width is half of 10.
    EXPECT_NEAR(widthShown(), 5, 1e-9);
    CAAnimationClock::advance(1.25);
    // 2.75 seconds is three quarters into the third and last cycle: 7.5.
    EXPECT_NEAR(widthShown(), 7.5, 1e-9);

    // copy() returns the general animation type, hence the cast. Working on a copy leaves the
    // first group's settings alone.
    auto reversing = std::static_pointer_cast<CAAnimationGroup>(group->copy());
    reversing->setAutoreverses(true);
    reversing->setRepeatCount(0);
    layer->addAnimation(reversing, "grow");
    // With a repeat count of 0 the group plays once, 1 second forward and 1 second back. At 1.25
    // the width has come down from 10 by 2.5.
    CAAnimationClock::advance(1.25); // a quarter of the way back
    EXPECT_NEAR(widthShown(), 7.5, 1e-9);
    // 2.25 seconds is past the 2 seconds of one forward and backward run, so the animation is
    // gone.
    CAAnimationClock::advance(1);
    EXPECT_TRUE(layer->animationKeys().empty());
}

// Pushes red out with blue and samples both halves midway. The exact colours show that the
// pictures slide without fading.
TEST_F(LayerAnimations, PushTransitionsSlideTheNewContentsIn)
{
    const auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(0, 0, 20, 10));
    root->addSublayer(layer);
    showAtOnce(*layer, 0xffff0000);
    auto push = CATransition::animation();
    push->setType(kCATransitionPush);
    push->setSubtype(kCATransitionFromRight);
    push->setDuration(1);
    layer->addAnimation(push, "push"); // the old look is the contents now
    // Has to come after the transition is added, which captures the old look. Disabling actions
    // keeps a cross-fade from running on top of the push.
    showAtOnce(*layer, 0xff0000ff);
    // Half of the 20 point width has gone by, so the seam stands at x 10, between the sampled
    // points 4 and 15.
    CAAnimationClock::advance(0.5);
    const CGImageRef middle = render(*root, 20, 10);
    EXPECT_EQ(at(middle, 4, 5), 0xffff0000u); // the old half, pushed left
    EXPECT_EQ(at(middle, 15, 5), 0xff0000ffu); // the new half, come in from the right
    CAAnimationClock::advance(0.5);
    EXPECT_EQ(at(render(*root, 20, 10), 4, 5), 0xff0000ffu);
}
