/*
 * Checks the state and count a tracking slider keeps during a drag, then the plain slider's own
 * mapping from pointer to value. The slider's cell does the tracking, and a tracking cell also
 * keeps its slider informed as a drag starts, goes on and stops. The fixture writes down state,
 * count and value at the moment of each action, because the order of those updates is what
 * matters: state and count are final before the last action goes out.
 */
#include "ControlTestSupport.h"

#include "OrbelAppKit/Core/Sources/Components/TrackingSlider/TrackingSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using ControlTest::ActionRecorder;
using State = TrackingSlider::TrackingState;

namespace {

const char* name(State state)
{
    switch (state) {
    case State::WillStart: return "WillStart";
    case State::Continue: return "Continue";
    case State::DidStop: return "DidStop";
    }
    return "?";
}

// A 200 x 20 slider from 0 to 100 whose actions record the state and count they see.
struct SliderFixture {
    SliderFixture()
    {
        slider.setMinValue(0);
        slider.setMaxValue(100);
        slider.setTarget(&owner);
        slider.setAction("slideCurrentTime:");
        owner.handle("slideCurrentTime:", [this](NSObject*) {
            seen.push_back(std::string(name(slider.trackingState())) + "/" + std::to_string(slider.trackingCount()));
            values.push_back(slider.doubleValue());
        });
    }
    TrackingSlider slider{CGRectMake(0, 0, 200, 20)};
    ActionRecorder owner;
    std::vector<std::string> seen;
    std::vector<double> values;
};

// A cell that reads its slider from inside the platform's stop step.
class PeekingCell : public TrackingSliderCell {
public:
    void stopTracking(CGPoint last, CGPoint stop, NSView* view, bool mouseIsUp) override
    {
        // The base stop step first reaches NSSliderCell; what the slider reads there is what
        // a reader inside that step sees.
        if (TrackingSlider* slider = trackingSlider()) {
            seenDuringStop = slider->trackingState();
            countDuringStop = slider->trackingCount();
        }
        // Called after the reading: once the base step returns, the slider may already count the
        // drag as over.
        TrackingSliderCell::stopTracking(last, stop, view, mouseIsUp);
    }
    // Empty until the stop step runs, so a step that never came is not mistaken for a state; -1
    // does the same for the count.
    std::optional<State> seenDuringStop;
    std::int64_t countDuringStop = -1;
};

} // namespace

TEST(TrackingSlider, ANewSliderHasStoppedAndCountedNothing)
{
    TrackingSlider byCode(CGRectMake(0, 0, 100, 20));
    TrackingSlider fromForm(nullptr);
    for (TrackingSlider* slider : {&byCode, &fromForm}) {
        EXPECT_EQ(slider->trackingState(), State::DidStop);
        EXPECT_EQ(slider->trackingCount(), 0);
    }
    EXPECT_TRUE(dynamic_cast<TrackingSliderCell*>(byCode.cell())) << "made in code, the slider installs its cell";
    EXPECT_FALSE(dynamic_cast<TrackingSliderCell*>(fromForm.cell())) << "from a form, the form's cell stays";
}

TEST(TrackingSlider, ADragSendsItsPhasesAndTheLastActionSeesItStopped)
{
    SliderFixture f;
    ControlTest::press(f.slider, {50, 10});
    ControlTest::drag(f.slider, {100, 10});
    ControlTest::drag(f.slider, {150, 10});
    ControlTest::release(f.slider, {150, 10});
    // The count rises before the last action is sent, so that action already sees 1 while the
    // earlier ones see 0.
    EXPECT_EQ(f.seen, (std::vector<std::string>{"WillStart/0", "Continue/0", "Continue/0", "DidStop/1"}));
    EXPECT_EQ(f.slider.trackingState(), State::DidStop);
    EXPECT_EQ(f.slider.trackingCount(), 1);
    // Each step moved the knob under the pointer (a press jumps there), left to right.
    ASSERT_EQ(f.values.size(), 4u);
    EXPECT_GT(f.values[1], f.values[0]);
    EXPECT_GT(f.values[2], f.values[1]);
    // The release is at the last drag's point, so the value does not move again.
    EXPECT_DOUBLE_EQ(f.values[3], f.values[2]);
}

TEST(TrackingSlider, AClickWithoutMovementStillCountsADrag)
{
    SliderFixture f;
    for (int click = 1; click <= 2; ++click) {
        ControlTest::press(f.slider, {20, 10});
        ControlTest::release(f.slider, {20, 10});
        EXPECT_EQ(f.slider.trackingCount(), click);
    }
    // Without a drag there is no Continue, and the second press starts from the count the first
    // click left.
    EXPECT_EQ(f.seen, (std::vector<std::string>{"WillStart/0", "DidStop/1", "WillStart/1", "DidStop/2"}));
}

TEST(TrackingSlider, InsideThePlatformStopStepTheDragIsNotOverYet)
{
    SliderFixture f;
    auto cell = std::make_shared<PeekingCell>();
    PeekingCell* peeking = cell.get();
    f.slider.setCell(cell);
    ControlTest::press(f.slider, {20, 10});
    ControlTest::drag(f.slider, {40, 10});
    ControlTest::release(f.slider, {40, 10});
    ASSERT_TRUE(peeking->seenDuringStop);
    // The stop step runs before the state turns to DidStop and before the count rises, so it still
    // reads the values of the drag.
    EXPECT_EQ(*peeking->seenDuringStop, State::Continue);
    EXPECT_EQ(peeking->countDuringStop, 0);
    EXPECT_EQ(f.slider.trackingCount(), 1);
}

TEST(TrackingSlider, ASliderWithAPlainCellNeverLeavesDidStop)
{
    TrackingSlider fromForm(nullptr);
    fromForm.setFrame(CGRectMake(0, 0, 200, 20));
    ControlTest::press(fromForm, {20, 10});
    ControlTest::drag(fromForm, {60, 10});
    ControlTest::release(fromForm, {60, 10});
    EXPECT_EQ(fromForm.trackingState(), State::DidStop);
    EXPECT_EQ(fromForm.trackingCount(), 0);
    EXPECT_GT(fromForm.doubleValue(), 0) << "it still slides";
}

TEST(TrackingSlider, ATrackingCellInAPlainSliderTracksAndRecordsNothing)
{
    NSSlider plain(CGRectMake(0, 0, 200, 20));
    plain.setCell(std::make_shared<TrackingSliderCell>());
    ControlTest::press(plain, {20, 10});
    ControlTest::drag(plain, {180, 10});
    ControlTest::release(plain, {180, 10});
    // x 180 of 200 would be 0.9 over the full width, which the tolerance rejects; the value passes
    // from 0.92 up because the knob's travel is shorter than the frame.
    EXPECT_NEAR(plain.doubleValue(), 1.0, 0.08);
}

TEST(TrackingSlider, TheCountIsAKeyAFormMaySet)
{
    TrackingSlider slider(CGRectMake(0, 0, 100, 20));
    EXPECT_TRUE(slider.setValueForKey(NSObjectValue(7), "trackingCount"));
    EXPECT_EQ(slider.trackingCount(), 7);
    EXPECT_EQ(slider.valueForKey("trackingCount"), NSObjectValue(7));
}

TEST(Slider, APressJumpsToThePointAndTheEndsReachTheLimits)
{
    NSSlider slider(CGRectMake(0, 0, 200, 20));
    slider.setMinValue(-1);
    slider.setMaxValue(3);
    // x 100 is halfway: -1 + 0.5 * 4 = 1, with some tolerance. The ends must be exact, and points
    // outside the slider, -50 and 400, hold at the nearest limit.
    const struct {
        CGFloat x;
        double expected;
        double tolerance;
    } cases[] = {{0, -1, 0}, {200, 3, 0}, {100, 1, 0.02}, {-50, -1, 0}, {400, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        ControlTest::press(slider, {c.x, 10});
        ControlTest::release(slider, {c.x, 10});
        EXPECT_NEAR(slider.doubleValue(), c.expected, c.tolerance);
    }
}

TEST(Slider, AVerticalSliderGrowsUpward)
{
    // Taller than wide makes a slider vertical. y grows upward, so 190 is near the top and gives a
    // high value.
    NSSlider slider(CGRectMake(0, 0, 20, 200));
    ASSERT_TRUE(slider.isVertical());
    ControlTest::press(slider, {10, 190});
    ControlTest::release(slider, {10, 190});
    EXPECT_GT(slider.doubleValue(), 0.9);
    ControlTest::press(slider, {10, 10});
    ControlTest::release(slider, {10, 10});
    EXPECT_LT(slider.doubleValue(), 0.1);
}

TEST(Slider, ValuesAreClampedAndADisabledSliderIgnoresTheMouse)
{
    NSSlider slider(CGRectMake(0, 0, 200, 20));
    // No limits are set, so the range is the default 0 to 1.
    slider.setDoubleValue(5);
    EXPECT_EQ(slider.doubleValue(), 1);
    // NaN compares false with both limits, so plain comparisons would let it through; it has to
    // become the minimum, 0.
    slider.setDoubleValue(std::nan(""));
    EXPECT_EQ(slider.doubleValue(), 0);
    slider.setEnabled(false);
    ControlTest::press(slider, {180, 10});
    ControlTest::release(slider, {180, 10});
    EXPECT_EQ(slider.doubleValue(), 0);
}

TEST(Slider, ANonContinuousSliderActsOnlyAtTheRelease)
{
    NSSlider slider(CGRectMake(0, 0, 200, 20));
    ActionRecorder owner;
    owner.handle("moved:");
    slider.setTarget(&owner);
    slider.setAction("moved:");
    slider.setContinuous(false);
    ControlTest::press(slider, {20, 10});
    ControlTest::drag(slider, {60, 10});
    EXPECT_EQ(owner.count("moved:"), 0u);
    ControlTest::release(slider, {60, 10});
    EXPECT_EQ(owner.count("moved:"), 1u);
    EXPECT_EQ(owner.calls.front().sender, &slider);
}

TEST(Slider, TickMarkValuesOnlySnapsToTheClosestMark)
{
    NSSlider slider(CGRectMake(0, 0, 200, 20));
    slider.setMaxValue(10);
    // Three marks over 0 to 10 lie at 0, 5 and 10: 3.9 is closer to 5, 2.4 is closer to 0, and the
    // turning point is 2.5.
    slider.setNumberOfTickMarks(3);
    slider.setAllowsTickMarkValuesOnly(true);
    EXPECT_EQ(slider.closestTickMarkValueToValue(3.9), 5);
    EXPECT_EQ(slider.closestTickMarkValueToValue(2.4), 0);
    // x 140 of 200 is about 7 on the free scale, closer to 5 than to 10.
    ControlTest::press(slider, {140, 10});
    ControlTest::release(slider, {140, 10});
    EXPECT_EQ(slider.doubleValue(), 5);
}
