/*
 * Tests a text field that scrolls its text when the text is too wide. The tests move a manual
 * animation clock, so pauses of seconds pass at once and at exact times. Most of them set a text,
 * wait and then look at isScrolling, at the stops of the mask layer and at the two text layers,
 * the second of which is a copy that follows the first. The expected times rest on a pause of 2
 * seconds before the first run and 4 between runs, a rate of 20 points a second and a gap of 50.
 */
#include "OrbelAppKit/Core/Sources/Grid/ScrollingTextField.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/Foundation/NSNumber.h"
#include "Platform/QuartzCore/CAAnimationClock.h"
#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/QuartzCore/CATextLayer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::string wideText = "A title far too long to fit in a narrow field, so it scrolls";
// Stops of the mask's gradient. Two equal stops leave no room for a fade, so "still" has none,
// "resting" fades the last 5% at the right, and "moving" fades both ends. In a field 100 points
// wide each fade covers 5 points.
const std::vector<double> still = {0, 0, 1, 1};
const std::vector<double> resting = {0, 0, 0.95, 1};
const std::vector<double> moving = {0, 0.05, 0.95, 1};

class ScrollingField : public ::testing::Test {
protected:
    void SetUp() override { CAAnimationClock::useManualTime(); }
    // The clock is shared by the whole program, so later tests would stand still without this.
    void TearDown() override { CAAnimationClock::useSystemTime(); }

    // Moves the clock in small steps, as the animation timer would.
    static void wait(double seconds)
    {
        // Adding 0.5 rounds to the nearest step; plain truncation could lose one when the division
        // comes out just below a whole number. 1.9 seconds make 38 steps.
        const int steps = int(seconds / 0.05 + 0.5);
        for (int i = 0; i < steps; ++i)
            CAAnimationClock::advance(0.05);
    }
    static CGFloat firstX(ScrollingTextField& field)
    {
        // The presentation value includes the running animation, which the layer's own position
        // need not show. std::get throws if the value is not a point.
        return std::get<CGPoint>(field.firstLayer()->presentationValueForKeyPath("position")).x;
    }
};

TEST_F(ScrollingField, ShortTextStaysStill)
{
    ScrollingTextField field(CGRectMake(0, 0, 200, 20));
    field.setStringValue("Short");
    ASSERT_GT(field.stringWidth(), 0);
    ASSERT_LT(field.stringWidth(), 200);
    EXPECT_EQ(field.maskLayer()->locations(), still);
    EXPECT_TRUE(field.secondLayer()->isHidden());
    // Well past the 2 second pause, so a run scheduled by mistake would have shown itself.
    wait(10);
    EXPECT_FALSE(field.isScrolling());
    EXPECT_TRUE(field.firstLayer()->animationKeys().empty());
    EXPECT_EQ(field.firstLayer()->frame(), field.bounds());
}

TEST_F(ScrollingField, TextAsWideAsTheFieldStaysOnePointWiderScrolls)
{
    // The width depends on the font installed, so a first field measures the text and the cases
    // are built around the result.
    ScrollingTextField probe(CGRectMake(0, 0, 50, 20));
    probe.setStringValue("Exactly this wide");
    const CGFloat width = probe.stringWidth();
    const struct {
        CGFloat fieldWidth;
        bool scrolls;
    } cases[] = {{width, false}, {width + 1, false}, {width - 1, true}};
    for (const auto& c : cases) {
        ScrollingTextField field(CGRectMake(0, 0, c.fieldWidth, 20));
        field.setStringValue("Exactly this wide");
        // Just past the 2 second pause, when a text that is too wide has begun to move.
        wait(2.1);
        EXPECT_EQ(field.isScrolling(), c.scrolls) << c.fieldWidth << " for " << width;
    }
}

TEST_F(ScrollingField, WideTextRestsMovesAtTheRateAndLoops)
{
    ScrollingTextField field(CGRectMake(0, 0, 100, 20));
    field.setStringValue(wideText);
    const CGFloat width = field.stringWidth();
    ASSERT_GT(width, 100);
    EXPECT_EQ(field.maskLayer()->locations(), resting);
    EXPECT_FALSE(field.secondLayer()->isHidden());
    EXPECT_DOUBLE_EQ(field.secondLayer()->frame().origin.x, width + 50) << "the copy follows at the gap";
    const CGFloat startX = firstX(field);

    wait(1.9);
    EXPECT_FALSE(field.isScrolling()) << "rests 2 s first";
    wait(0.2);
    EXPECT_TRUE(field.isScrolling());
    EXPECT_EQ(field.maskLayer()->locations(), moving);
    wait(1.0); // the run began at 2.0 s: it has moved for 1.1 s
    // 1.1 s at 20 points a second is 22 points. The tolerance of 1.5 is a little more than the 1
    // point covered in one clock step.
    EXPECT_NEAR(startX - firstX(field), 20 * 1.1, 1.5) << "20 points a second";

    // The copy starts at width + 50, so after that distance it stands where the first layer began
    // and the jump back cannot be seen. A text of 350 points would take 400 / 20 = 20 seconds.
    const double run = (width + 50) / 20.0;
    // The clock stands at 3.1 s and the run ends at 2.0 + run, so this stops about 0.2 s after the
    // end.
    wait(run - 0.9);
    EXPECT_FALSE(field.isScrolling()) << "the run is over after (width + gap) / rate";
    EXPECT_EQ(field.maskLayer()->locations(), resting);
    EXPECT_DOUBLE_EQ(firstX(field), startX) << "back where it started, which looks the same";
    // The next run is due 4 s after the end of the last. This reaches about 3.9 s of that pause,
    // and the wait after it about 4.2 s.
    wait(3.7);
    EXPECT_FALSE(field.isScrolling()) << "rests 4 s between runs";
    wait(0.3);
    EXPECT_TRUE(field.isScrolling()) << "and goes again";
}

TEST_F(ScrollingField, ANewTextInterruptsTheRunAndResetsIt)
{
    ScrollingTextField field(CGRectMake(0, 0, 100, 20));
    field.setStringValue(wideText);
    // One second into the run, so the new text arrives while the layers are moving.
    wait(3);
    ASSERT_TRUE(field.isScrolling());
    field.setStringValue("Short");
    EXPECT_FALSE(field.isScrolling()) << "an interrupted run leaves no scrolling state behind";
    EXPECT_TRUE(field.secondLayer()->isHidden());
    field.setFrameSize(CGSizeMake(120, 20));
    EXPECT_EQ(field.firstLayer()->frame(), field.bounds()) << "a resize lays the short text out";
    wait(10);
    EXPECT_FALSE(field.isScrolling());

    // A wide text after a short one gets the full pause of 2 seconds again, so nothing left from
    // the first run may start it early.
    field.setStringValue(wideText + " and more");
    wait(1.9);
    EXPECT_FALSE(field.isScrolling());
    wait(0.2);
    EXPECT_TRUE(field.isScrolling());
}

TEST_F(ScrollingField, ARunScheduledForWideTextDoesNotStartAfterItBecameShort)
{
    ScrollingTextField field(CGRectMake(0, 0, 100, 20));
    field.setStringValue(wideText);
    wait(1);
    // The run is due at 2 s and the field becomes wide enough at 1 s. The wait then goes on to 6
    // s, well past the time it was due.
    field.setFrameSize(CGSizeMake(2000, 20));
    wait(5);
    EXPECT_FALSE(field.isScrolling());
    EXPECT_EQ(field.maskLayer()->locations(), still);
}

TEST_F(ScrollingField, ARateOfZeroOrLessKeepsTheTextStill)
{
    // A run lasts (width + gap) / rate, which has no usable value for a rate of zero or less. The
    // rate is set after the text, so the setter itself has to bring the field back to rest and
    // hide the copy.
    for (double rate : {0.0, -5.0}) {
        ScrollingTextField field(CGRectMake(0, 0, 100, 20));
        field.setStringValue(wideText);
        field.setScrollingRate(rate);
        wait(5);
        EXPECT_FALSE(field.isScrolling()) << rate;
        EXPECT_TRUE(field.secondLayer()->isHidden()) << rate;
    }
}

TEST_F(ScrollingField, AFieldDeletedWhileAPauseIsPendingIsNeverCalledBack)
{
    auto field = std::make_unique<ScrollingTextField>(CGRectMake(0, 0, 100, 20));
    field->setStringValue(wideText);
    wait(1);
    // Deleted at 1 s, inside the first pause; the clock then passes the 2 s mark at which the run
    // was due. Nothing is checked afterwards: the test passes if no callback touches the deleted
    // field.
    field.reset();
    wait(3);
    auto running = std::make_unique<ScrollingTextField>(CGRectMake(0, 0, 100, 20));
    running->setStringValue(wideText);
    wait(3);
    ASSERT_TRUE(running->isScrolling());
    running.reset();
    // The second field is deleted during its run. 40 s outlasts the run of a text up to 750 points
    // wide, (750 + 50) / 20, so the moment it would have ended passes too.
    wait(40);
}

TEST_F(ScrollingField, FontColourAlignmentAndEmptyText)
{
    ScrollingTextField field(CGRectMake(0, 0, 300, 20));
    field.setStringValue("Some text");
    const CGFloat small = field.stringWidth();
    field.setFont(NSSystemFontOfSize(40));
    EXPECT_GT(field.stringWidth(), 2 * small) << "a new font measures again";
    EXPECT_DOUBLE_EQ(field.firstLayer()->fontSize(), 40);

    // A null colour clears the layer's colour. The next check looks at the second layer, because
    // the copy has to take the colour as well.
    field.setTextColor(nullptr);
    EXPECT_FALSE(field.firstLayer()->foregroundColor());
    field.setTextColor(NSColor::colorWithRed(1, 0, 0, 1));
    EXPECT_TRUE(field.secondLayer()->foregroundColor());

    field.setAlignment(NSTextAlignment::Right);
    EXPECT_EQ(field.firstLayer()->alignmentMode(), kCAAlignmentRight);
    field.setStringValue("");
    // An empty text goes back to centred even though the alignment was set to right just before.
    EXPECT_EQ(field.firstLayer()->alignmentMode(), kCAAlignmentCenter);
    EXPECT_EQ(field.maskLayer()->locations(), still);
}

TEST_F(ScrollingField, FromAnArchiveNothingIsLaidOutBeforeAwakeFromNib)
{
    ScrollingTextField field(static_cast<QWidget*>(nullptr));
    // The width stays 0 until awakeFromNib has run and a text is set, so the frame is given first,
    // as for a view loaded from an archive.
    EXPECT_DOUBLE_EQ(field.stringWidth(), 0);
    field.setFrame(CGRectMake(0, 0, 100, 20));
    field.awakeFromNib();
    field.setStringValue(wideText);
    EXPECT_GT(field.stringWidth(), 100);
}

} // namespace

namespace {

// Reads and sets the two scrolling settings through their key names. The first two checks also fix
// the defaults, 20 and 50, on which the timings in the tests above rely.
TEST(ScrollingFieldSettings, RateAndOffsetAreReachableByName)
{
    ScrollingTextField field(CGRectMake(0, 0, 100, 20));
    EXPECT_DOUBLE_EQ(field.valueForKey("scrollingRate").number()->doubleValue(), 20);
    EXPECT_DOUBLE_EQ(field.valueForKey("scrollingOffset").number()->doubleValue(), 50);
    EXPECT_TRUE(field.setValueForKey(NSObjectValue(35.0), "scrollingRate"));
    // A whole number is accepted as well as a fraction.
    EXPECT_TRUE(field.setValueForKey(NSObjectValue(12), "scrollingOffset"));
    EXPECT_DOUBLE_EQ(field.scrollingRate(), 35);
    EXPECT_DOUBLE_EQ(field.scrollingOffset(), 12);
    // A value that is not a number, or no value, is refused with false and leaves the setting as
    // it was, which the two checks after it confirm.
    EXPECT_FALSE(field.setValueForKey(NSObjectValue("fast"), "scrollingRate"));
    EXPECT_FALSE(field.setValueForKey(NSObjectValue(), "scrollingOffset"));
    EXPECT_DOUBLE_EQ(field.scrollingRate(), 35);
    EXPECT_DOUBLE_EQ(field.scrollingOffset(), 12);
    // The field's own keys still reach it.
    EXPECT_TRUE(field.setValueForKey(NSObjectValue("moving"), "stringValue"));
    EXPECT_EQ(field.valueForKey("stringValue"), NSObjectValue("moving"));
    // An unknown key gives a null value when read and false when set.
    EXPECT_TRUE(field.valueForKey("noSuchKey").isNull());
    EXPECT_FALSE(field.setValueForKey(NSObjectValue(1), "noSuchKey"));
}

} // namespace
