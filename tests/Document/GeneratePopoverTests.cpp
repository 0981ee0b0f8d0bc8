#include "tests/Document/DocumentTestSupport.h"

#include "Kadrix/Core/Sources/Document/GeneratePopoverController.h"
#include "OrbelGraphics/Media/CMTime+Media.h"

using namespace DocumentTest;

namespace {

std::vector<double> inSeconds(const std::vector<CMTime>& times)
{
    std::vector<double> values;
    for (const CMTime& time : times)
        values.push_back(CMTimeGetSeconds(time));
    return values;
}

TEST(GeneratePopover, TimesAreTheMiddlesOfEqualParts)
{
    GeneratePopoverController popover;
    ASSERT_NE(popover.framesTextField(), nullptr);
    const struct {
        double start;
        double end;
        NSInteger count;
        std::vector<double> times;
    } cases[] = {
        {2, 10, 4, {3, 5, 7, 9}}, {0, 10, 1, {5}}, {0, 10, 0, {}}, {0, 10, -3, {}}, {0, 0, 3, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        popover.setTimeRange(CMTimeRangeFromTimeToTime(seconds(c.start), seconds(c.end)));
        popover.setFramesCount(c.count);
        EXPECT_EQ(inSeconds(popover.generationTimes()), c.times) << c.start << " " << c.end << " " << c.count;
    }
    // A count typed beyond what the field accepts is held to its maximum, not a billion grabs.
    // What the user types: a count, then one far beyond the field's maximum, which it refuses.
    EXPECT_TRUE(popover.framesTextField()->takeTypedText("12", true));
    EXPECT_EQ(popover.framesCount(), 12);
    popover.framesTextField()->takeTypedText("1000000000", true);
    EXPECT_EQ(popover.framesCount(), 12);
    popover.framesTextField()->takeTypedText("many", true);
    EXPECT_EQ(popover.framesCount(), 12);
    popover.setFramesCount(1000000000);
    EXPECT_EQ(popover.framesCount(), GeneratePopoverController::maximumFramesCount);
}

TEST(GeneratePopover, AMovieResetsTheRangeAndTheBoundsStayOrdered)
{
    const MovieRef movie =
        Movie::movieWithFileURL(OrbelTest::fileURL(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25)));
    GeneratePopoverController popover;
    popover.setMovie(movie);
    EXPECT_EQ(popover.startTextField()->stringValue(), "00:00:00:000");
    EXPECT_EQ(popover.endTextField()->stringValue(), "00:00:05:000");
    popover.setMovie(nullptr);
    EXPECT_EQ(popover.endTextField()->stringValue(), "00:00:00:000");
    popover.setMovie(movie);

    movie->player()->pause();
    movie->player()->seekToAccurateTime(seconds(1));
    ASSERT_TRUE(runUntil([&] { return CMTimeCompare(movie->player()->currentTime(), seconds(1)) == 0; }));
    popover.setStart(nullptr);
    EXPECT_EQ(popover.startTextField()->stringValue(), "00:00:01:000");
    popover.setEnd(nullptr); // equal to the start: refused
    EXPECT_EQ(popover.endTextField()->stringValue(), "00:00:05:000");
    popover.setEndTime(seconds(3));
    movie->player()->seekToAccurateTime(seconds(3));
    ASSERT_TRUE(runUntil([&] { return CMTimeCompare(movie->player()->currentTime(), seconds(3)) == 0; }));
    popover.setStart(nullptr); // equal to the end: refused
    EXPECT_EQ(popover.startTextField()->stringValue(), "00:00:01:000");
    popover.resetTimes(nullptr);
    EXPECT_EQ(popover.startTextField()->stringValue(), "00:00:00:000");
    EXPECT_EQ(popover.endTextField()->stringValue(), "00:00:05:000");
}

TEST(GeneratePopover, GeneratingSendsTheActionToTheTarget)
{
    struct Target : NSResponder {
        Target()
        {
            registerAction("generateAutoGrabs:", [this](NSObject* sender) { senders.push_back(sender); });
        }
        std::vector<NSObject*> senders;
    };
    GeneratePopoverController popover;
    popover.generateGrabs(nullptr); // no target: nothing
    Target target;
    popover.setTarget(&target);
    popover.setAction("generateAutoGrabs:");
    popover.generateGrabs(nullptr);
    EXPECT_EQ(target.senders, std::vector<NSObject*>{&popover});
}

} // namespace
