#include "tests/Document/DocumentTestSupport.h"

#include "Kadrix/Core/Sources/Document/GeneratePopoverController.h"
#include "OrbelGraphics/Media/CMTime+Media.h"

#include <QLineEdit>

#include <cmath>
#include <set>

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

// The count is held between 1 and the frames of the chosen range (Index25: 25 frames a second):
// a count the field refuses goes back to the count that will be used, in sight.
TEST(GeneratePopover, TheCountStaysWithinTheFramesOfTheRange)
{
    const MovieRef movie =
        Movie::movieWithFileURL(OrbelTest::fileURL(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25)));
    GeneratePopoverController popover;
    popover.setMovie(movie);
    NSTextField& field = *popover.framesTextField();
    ASSERT_NE(popover.framesLimitField(), nullptr);
    EXPECT_EQ(popover.framesLimit(), 125);
    EXPECT_EQ(popover.framesLimitField()->stringValue(), "at most 125 frames");
    EXPECT_EQ(popover.framesCount(), 10);

    for (const char* refused : {"0", "126", "5000", "-2"}) {
        EXPECT_FALSE(field.takeTypedText(refused, true)) << refused;
        EXPECT_EQ(field.stringValue(), "10") << refused;
        EXPECT_EQ(popover.framesCount(), 10) << refused;
    }
    EXPECT_TRUE(field.takeTypedText("125", true));
    EXPECT_EQ(popover.framesCount(), 125);

    // A shorter range brings the count shown down to its frames: 1 s to 1.2 s holds 5.
    popover.setTimeRange(CMTimeRangeFromTimeToTime(seconds(1), seconds(1.2)));
    EXPECT_EQ(popover.framesLimit(), 5);
    EXPECT_EQ(field.stringValue(), "5");
    std::set<int> frames;
    for (const CMTime& time : popover.generationTimes())
        frames.insert(int(std::floor(CMTimeGetSeconds(time) * 25 + 1e-9)));
    EXPECT_EQ(frames, (std::set<int>{25, 26, 27, 28, 29})) << "one grab a frame, none twice";
    // Less than a frame: one grab, said in the singular.
    popover.setTimeRange(CMTimeRangeFromTimeToTime(seconds(2), seconds(2.02)));
    EXPECT_EQ(field.stringValue(), "1");
    EXPECT_EQ(popover.framesLimitField()->stringValue(), "at most 1 frame");
    // Widening the range keeps the count the user has.
    popover.setTimeRange(CMTimeRangeFromTimeToTime(seconds(0), seconds(4)));
    EXPECT_EQ(popover.framesCount(), 1);
    EXPECT_EQ(popover.framesLimit(), 100);
}

// Generating with a count the field refuses sends nothing: the field shows the count that would
// be used and the popover stays as it is.
TEST(GeneratePopover, ARefusedCountTypedBeforeGeneratingGeneratesNothing)
{
    struct Target : NSResponder {
        Target()
        {
            registerAction("generateAutoGrabs:", [this](NSObject*) { ++generations; });
        }
        int generations = 0;
    };
    const MovieRef movie =
        Movie::movieWithFileURL(OrbelTest::fileURL(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25)));
    GeneratePopoverController popover;
    popover.setMovie(movie);
    Target target;
    popover.setTarget(&target);
    popover.setAction("generateAutoGrabs:");
    QLineEdit& typing = *popover.framesTextField()->qLineEdit();
    for (const char* refused : {"0", "5000"}) {
        typing.setText(refused);
        typing.setModified(true);
        popover.generateGrabs(nullptr);
        EXPECT_EQ(target.generations, 0) << refused;
        EXPECT_EQ(typing.text().toStdString(), "10") << refused;
    }
    typing.setText("7");
    typing.setModified(true);
    popover.generateGrabs(nullptr);
    EXPECT_EQ(target.generations, 1);
    EXPECT_EQ(popover.generationTimes().size(), 7u);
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
