// The movie read by task threads while the main thread changes it: the lazily made members, the
// image edition, the clip range and the thumbnail. Also run under ThreadSanitizer.

#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "tests/Movie/MovieTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace OrbelTest;
using namespace MovieTest;

namespace {

// Also the length of the result vectors in the tests below, where thread i writes element i and no
// other.
constexpr int kThreads = 6;

// Runs `work` on kThreads threads at once, each with its index.
template <class F>
void onThreads(F work)
{
    // A std::jthread joins when it is destroyed, so the end of this function waits for all the
    // threads. That is why the lambdas may hold `work` by reference, and why a caller can read the
    // results without a lock once this returns.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&work, i] { work(i); });
}

} // namespace

TEST(MovieConcurrency, ThreadsAskingAtOnceGetTheSameObjects)
{
    const MovieRef movie = makeMovie(FixtureMovie::Index25);
    std::vector<const void*> assets(kThreads), players(kThreads), avplayers(kThreads), infos(kThreads);
    std::vector<CGSize> sizes(kThreads);
    onThreads([&](int i) {
        assets[i] = movie->avasset().get();
        players[i] = movie->player().get();
        avplayers[i] = movie->avplayer().get();
        sizes[i] = movie->editedResolution();
        infos[i] = movie->metadata().get();
        // The result is not compared: it can be null where libmediainfo is not installed. The call
        // still puts this member's first use in the race.
        movie->mediaInfo();
    });
    for (int i = 1; i < kThreads; ++i) {
        EXPECT_EQ(assets[i], assets[0]);
        EXPECT_EQ(players[i], players[0]);
        EXPECT_EQ(avplayers[i], avplayers[0]);
        EXPECT_EQ(infos[i], infos[0]);
        EXPECT_EQ(sizes[i], CGSizeMake(320, 240));
    }
}

TEST(MovieConcurrency, TasksReadWholeEditionsAndClipsWhileTheyChange)
{
    const MovieRef movie = makeMovie(FixtureMovie::Index25);
    const auto player = movie->player();
    // The two editions differ in all three fields, so a read that mixes them, such as Up with one
    // flip, matches neither.
    const MovieEdition a(Orientation::Up, false, false), b(Orientation::Left, true, true);
    // In each range the start equals the duration, 1 s with 1 s or 2 s with 2 s. A mix of the two
    // breaks that equality, which is what the readers test.
    const CMTimeRange first = CMTimeRangeMake(makeTime(1.0), makeTime(1.0));
    const CMTimeRange second = CMTimeRangeMake(makeTime(2.0), makeTime(2.0));
    // Readers start at once: give them a clip of the checked shape before the writer runs.
    player->setClipRange(first);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::jthread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            movie->setImageEdition(i % 2 ? a : b);
            // The two turns cancel, so the change must show as one step. A reader that saw the
            // middle would get Left without flips from a, or Down with both flips from b, and
            // neither counts as whole.
            movie->changeImageEdition([](MovieEdition& e) {
                e.rotateLeftInPlace();
                e.rotateRightInPlace();
            });
            player->setClipRange(i % 2 ? first : second);
        }
        done = true;
    });
    onThreads([&](int) {
        while (!done) {
            // A read made before the writer's first step is judged too, so the movie has to start
            // with an edition of one of the two accepted shapes.
            const MovieEdition e = movie->imageEdition();
            const bool whole = (e.orientation == Orientation::Up && !e.horizontalFlipped && !e.verticalFlipped)
                || (e.orientation == Orientation::Left && e.horizontalFlipped && e.verticalFlipped);
            const CMTimeRange clip = player->clipRange();
            const bool wholeClip = CMTimeGetSeconds(clip.start) == CMTimeGetSeconds(clip.duration);
            // The end and the start are two separate calls, and the writer may change the range
            // between them. The chosen ranges, 1 to 2 s and 2 to 4 s, allow for this: even the end
            // of the first with the start of the second gives 2 < 2, which is false.
            if (!whole || !wholeClip || player->clipEnd() < player->clipStart())
                ++torn;
        }
    });
    EXPECT_EQ(torn.load(), 0);
}

TEST(MovieConcurrency, ThumbnailsAskedAtOnceAreOneImage)
{
    const MovieRef movie = makeMovie(FixtureMovie::Index25);
    std::vector<const void*> images(kThreads);
    onThreads([&](int i) { images[i] = movie->generateThumbnail().get(); });
    // Checked first, because a run in which no thread got an image would otherwise pass as all
    // equal.
    ASSERT_NE(images[0], nullptr);
    for (int i = 1; i < kThreads; ++i)
        EXPECT_EQ(images[i], images[0]);
    // The generated image must also be the one the movie keeps.
    EXPECT_EQ(movie->thumbnail().get(), images[0]);
}
