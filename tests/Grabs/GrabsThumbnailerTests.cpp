/*
 * Runs the thumbnailer on fixture movies and checks the thumbnails left on the items and the calls
 * made to a recording delegate or a completion block. Batches report to the delegate, while single
 * requests report to their own completion. Results arrive later, so a test waits with runUntil for
 * a finish or a completion before it reads anything, and settles where a late extra call would
 * matter.
 */
#include "tests/Grabs/GrabsTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <atomic>

using namespace GrabsTest;
using OrbelTest::FixtureMovie;

namespace {

TEST(GrabsThumbnailer, ARunTellsStartProgressAndEndWithTheThumbnailsSet)
{
    GrabsThumbnailer thumbnailer(fixtureMovie(FixtureMovie::Index25));
    const auto delegate = std::make_shared<RecordingThumbnailerDelegate>();
    thumbnailer.setDelegate(delegate);
    const std::vector<GrabItemRef> items{grabAt(frameTime(10)), grabAt(frameTime(60)), grabAt(frameTime(111))};
    thumbnailer.generateThumbnails(items);
    ASSERT_TRUE(runUntil([&] { return delegate->finishes > 0; }));
    // Leaves time for a stray call after the finish, which the exact list below would then show.
    settle();

    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"start", "progress", "progress", "progress", "finish"}));
    ASSERT_EQ(delegate->progress.size(), 3u);
    // Progress is items done over items asked for: 1/3, 2/3, then 3/3.
    EXPECT_DOUBLE_EQ(delegate->progress[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(delegate->progress[1], 2.0 / 3);
    EXPECT_DOUBLE_EQ(delegate->progress[2], 1.0);
    // An item's thumbnail is already set when its progress is told, so the counts run 1, 2, 3 and
    // not 0, 1, 2.
    EXPECT_EQ(delegate->thumbnailsAtProgress, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(delegate->started, items);
    EXPECT_EQ(delegate->finishedItems, items);
    EXPECT_TRUE(delegate->allOnMainThread);
    // Exact times, at most 200 points of a scale-1 screen: the 320x240 pictures fit in 200x150.
    const int frames[] = {10, 60, 111};
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto image = items[i]->thumbnail();
        ASSERT_TRUE(image);
        // 320x240 shrinks by 200/320 = 0.625, which gives 200 by 150.
        EXPECT_EQ(image->width(), 200u);
        EXPECT_EQ(image->height(), 150u);
        EXPECT_EQ(OrbelTest::frameIndexFromPixels(image), frames[i]);
    }
}

// With nothing to render there is no progress call, but the finish still comes, so a caller
// waiting for it is released.
TEST(GrabsThumbnailer, AnEmptyRunTellsStartAndEndOnly)
{
    GrabsThumbnailer thumbnailer(fixtureMovie(FixtureMovie::Index25));
    const auto delegate = std::make_shared<RecordingThumbnailerDelegate>();
    thumbnailer.setDelegate(delegate);
    thumbnailer.generateThumbnails({});
    ASSERT_TRUE(runUntil([&] { return delegate->finishes > 0; }));
    settle();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(delegate->finishedItems.empty());
}

TEST(GrabsThumbnailer, TheScreenScaleSetsTheBoxOnceAndTheEditionTurnsThePicture)
{
    // Atomic, so the count holds whichever thread the scale block is called on.
    std::atomic<int> asked{0};
    GrabsThumbnailer thumbnailer(fixtureMovie(FixtureMovie::Index25), [&] {
        ++asked;
        return 0.5;
    });
    const auto turned = grabAt(frameTime(30), MovieEdition(Orientation::Right, false, false));
    const auto plain = grabAt(frameTime(40));
    int completions = 0;
    thumbnailer.generateThumbnail(turned, [&] { ++completions; });
    thumbnailer.generateThumbnail(plain, [&] { ++completions; });
    ASSERT_TRUE(runUntil([&] { return completions == 2; }));

    // Two requests but one question: the first answer serves the second request too.
    EXPECT_EQ(asked.load(), 1);
    ASSERT_TRUE(turned->thumbnail() && plain->thumbnail());
    // The box is 200 x 0.5 = 100 pixels, so 320x240 becomes 100x75, and the turned picture has its
    // sides swapped to 75x100.
    EXPECT_EQ(plain->thumbnail()->width(), 100u);
    EXPECT_EQ(plain->thumbnail()->height(), 75u);
    EXPECT_EQ(turned->thumbnail()->width(), 75u);
    EXPECT_EQ(turned->thumbnail()->height(), 100u);
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(plain->thumbnail()), 40);
}

TEST(GrabsThumbnailer, AGrabThatCannotBeRenderedHasNoThumbnailButIsCounted)
{
    GrabsThumbnailer thumbnailer(fixtureMovie(FixtureMovie::TextAsMov));
    const auto delegate = std::make_shared<RecordingThumbnailerDelegate>();
    thumbnailer.setDelegate(delegate);
    const auto single = grabAt(frameTime(5));
    bool completed = false;
    thumbnailer.generateThumbnail(single, [&] { completed = true; });
    const std::vector<GrabItemRef> items{grabAt(frameTime(1)), grabAt(frameTime(2))};
    thumbnailer.generateThumbnails(items);
    // The single request and the batch end separately, so both are awaited.
    ASSERT_TRUE(runUntil([&] { return completed && delegate->finishes > 0; }));
    EXPECT_FALSE(single->thumbnail());
    // Two and not three: the single request adds no progress, and an item that failed still counts
    // as done.
    EXPECT_EQ(delegate->progress.size(), 2u);
    EXPECT_EQ(delegate->finishedItems, items);
    for (const auto& item : items)
        EXPECT_FALSE(item->thumbnail());
}

TEST(GrabsThumbnailer, AThumbnailerThatGoesEarlyLeavesItsRunToFinishQuietly)
{
    // The delegate and the item outlive the inner block because they are read after the
    // thumbnailer is gone.
    const auto delegate = std::make_shared<RecordingThumbnailerDelegate>();
    const auto item = grabAt(frameTime(20));
    bool completed = false;
    {
        GrabsThumbnailer thumbnailer(fixtureMovie(FixtureMovie::Index25));
        thumbnailer.setDelegate(delegate);
        thumbnailer.generateThumbnails({grabAt(frameTime(3))});
        thumbnailer.generateThumbnail(item, [&] { completed = true; });
    }
    ASSERT_TRUE(runUntil([&] { return completed; }));
    settle(0.3);
    EXPECT_TRUE(item->thumbnail());
    // The work already started still fills the item and calls its completion, but the batch's
    // finish is no longer told to the delegate.
    EXPECT_EQ(delegate->finishes, 0);
}

} // namespace
