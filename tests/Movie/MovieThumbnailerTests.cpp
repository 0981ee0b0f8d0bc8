// The thumbnailer: the exact frame by the index drawn in it, quick pictures, upright pictures of
// turned movies with the user's edition after, the maximum size, failures, and the movie's own
// thumbnail.

#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "tests/Movie/MovieTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace OrbelTest;
using namespace MovieTest;

namespace {

// The time stays a fraction, so frame k falls exactly on its boundary even at rates that seconds
// cannot express exactly. At 25 frames a second, frame 87 is 87/25, or 3.48 seconds.
CMTime frameTime(FixtureMovie movie, std::int64_t k)
{
    const FixtureFacts facts = fixtureFacts(movie);
    return CMTimeMake(k * facts.fpsDen, facts.fpsNum);
}

// A null image gives the zero size, so a failed request shows up as a wrong size and not as a
// crash.
CGSize size(const CGImageRef& image)
{
    return image ? CGSizeMake(CGFloat(image->width()), CGFloat(image->height())) : CGSizeZero;
}

bool samePixels(const CGImageRef& a, const CGImageRef& b)
{
    // A null image matches nothing, not even another null: two failed grabs must not pass as
    // equal. The sizes have to agree before the bytes are compared.
    if (!a || !b || a->width() != b->width() || a->height() != b->height())
        return false;
    return std::memcmp(a->pixels(), b->pixels(), a->bytesPerRow() * a->height()) == 0;
}

} // namespace

TEST(MovieThumbnailer, TheExactFrameIsTheOneAskedFor)
{
    for (FixtureMovie fixture : {FixtureMovie::Index25, FixtureMovie::Index2997}) {
        const MovieRef movie = makeMovie(fixture);
        MovieThumbnailer thumbnailer(*movie);
        // 49, 50 and 51 lie on both sides of the keyframe at 50, where an error of one frame or a
        // jump to the keyframe would show. One thumbnailer serves the whole list.
        for (int k : {0, 1, 49, 50, 51, 87, 124}) {
            const CGImageRef image = thumbnailer.imageAtAccurateTime(frameTime(fixture, k));
            ASSERT_TRUE(image) << k;
            EXPECT_EQ(size(image), CGSizeMake(320, 240));
            EXPECT_EQ(frameIndexFromPixels(image), k) << fixtureName(fixture);
        }
    }
}

TEST(MovieThumbnailer, EachRequestUsesItsOwnTolerance)
{
    const MovieRef movie = makeMovie(FixtureMovie::Index25);
    MovieThumbnailer thumbnailer(*movie);
    const CMTime time = frameTime(FixtureMovie::Index25, 87);
    // Asked for 87, the quick request may answer with the keyframe before it or the one after it.
    const int quick = frameIndexFromPixels(thumbnailer.imageAtInaccurateTime(time));
    EXPECT_TRUE(quick == 50 || quick == 100) << quick; // a keyframe
    // Comes after the quick request on the same thumbnailer, so a tolerance left over from that
    // one would give 50 or 100 here.
    EXPECT_EQ(frameIndexFromPixels(thumbnailer.imageAtAccurateTime(time)), 87);
    // 0.05 seconds is little more than one frame of 0.04. The keyframes 50 and 100 are 1.48 and
    // 0.52 seconds away, out of reach, so the frame itself must come.
    EXPECT_EQ(frameIndexFromPixels(thumbnailer.imageAtTime(time, makeTime(0.05))), 87);
}

TEST(MovieThumbnailer, TurnedMoviesComeUprightAndTheEditionTurnsAfter)
{
    struct Case {
        FixtureMovie fixture;
        std::optional<MovieEdition> edition;
        CGSize size;
        int clockwiseDegrees; // of the stored picture, as the result shows it
    };
    const MovieEdition right(Orientation::Right, false, false);
    const MovieEdition left(Orientation::Left, false, false);
    // The file's turn comes first and the edition's is added to it: Rotated90 with left is 90 - 90
    // = 0, Rotated270 with right is 270 + 90 = 360, which is 0 again. Down with both flips is a
    // half turn undone by the two mirrorings, so that picture reads at 0. The uneven sides of
    // OddSize, 161x91, show whether the swap is exact.
    for (const Case& c :
         {Case{FixtureMovie::Index25, std::nullopt, {320, 240}, 0},
          Case{FixtureMovie::Index25, MovieEdition::identity, {320, 240}, 0},
          Case{FixtureMovie::Index25, right, {240, 320}, 90},
          Case{FixtureMovie::Rotated90, std::nullopt, {240, 320}, 90},
          Case{FixtureMovie::Rotated90, left, {320, 240}, 0}, Case{FixtureMovie::Rotated90, right, {320, 240}, 180},
          Case{FixtureMovie::Rotated180, std::nullopt, {320, 240}, 180},
          Case{FixtureMovie::Rotated270, std::nullopt, {240, 320}, 270},
          Case{FixtureMovie::Rotated270, right, {320, 240}, 0}, Case{FixtureMovie::OddSize, right, {91, 161}, 90},
          Case{FixtureMovie::OddSize, MovieEdition(Orientation::Down, true, true), {161, 91}, 0}}) {
        SCOPED_TRACE(fixtureName(c.fixture) + (c.edition ? " edited" : ""));
        const MovieRef movie = makeMovie(c.fixture);
        MovieThumbnailer thumbnailer(*movie);
        thumbnailer.setEdition(c.edition);
        const CGImageRef image = thumbnailer.imageAtAccurateTime(frameTime(c.fixture, 30));
        ASSERT_TRUE(image);
        EXPECT_EQ(size(image), c.size);
        // The reader is told how far the picture is turned, so a picture with the right size but
        // the wrong turn does not pass as frame 30.
        EXPECT_EQ(frameIndexFromPixels(image, c.clockwiseDegrees), 30);
        if (c.edition)
            movie->setImageEdition(*c.edition);
        // The thumbnailer's edition is its own, so the movie is given the same one first. The size
        // the movie predicts must then equal that of the picture made.
        EXPECT_EQ(movie->editedResolution(), c.size) << "the size a picture of the movie has";
    }
}

TEST(MovieThumbnailer, TheMaximumSizeBoundsTheUprightPicture)
{
    struct Case {
        FixtureMovie fixture;
        CGSize maximum;
        CGSize expected;
    };
    // The picture keeps its shape and fits inside the box: 320x240 in 300x300 is scaled by 300/320
    // = 0.9375 to 300x225. The box applies after the turn, so Rotated90, upright at 240x320,
    // becomes 225x300. A box of 0x0 sets no limit.
    for (const Case& c :
         {Case{FixtureMovie::Index25, {300, 300}, {300, 225}}, Case{FixtureMovie::Index25, {0, 0}, {320, 240}},
          Case{FixtureMovie::Index25, {160, 300}, {160, 120}}, Case{FixtureMovie::Rotated90, {300, 300}, {225, 300}}}) {
        const MovieRef movie = makeMovie(c.fixture);
        MovieThumbnailer thumbnailer(*movie);
        thumbnailer.setMaximumSize(c.maximum);
        EXPECT_EQ(thumbnailer.maximumSize(), c.maximum);
        const CGImageRef image = thumbnailer.imageAtAccurateTime(kCMTimeZero);
        EXPECT_EQ(size(image), c.expected)
            << fixtureName(c.fixture) << " in " << c.maximum.width << "x" << c.maximum.height;
        // -1 means that no index could be read, so this checks that the scaled picture still shows
        // its frame.
        EXPECT_NE(frameIndexInAnyOrientation(image).frameIndex, -1);
    }
}

TEST(MovieThumbnailer, FilesWithoutPicturesFailWithAnErrorAndKeepTheSettings)
{
    for (FixtureMovie fixture :
         {FixtureMovie::AudioOnly, FixtureMovie::CoverArt, FixtureMovie::TextAsMov, FixtureMovie::Empty}) {
        SCOPED_TRACE(fixtureName(fixture));
        const MovieRef movie = makeMovie(fixture);
        MovieThumbnailer thumbnailer(*movie);
        thumbnailer.setEdition(MovieEdition(Orientation::Down, true, false));
        thumbnailer.setMaximumSize(CGSizeMake(100, 50));
        for (bool accurate : {true, false}) {
            // A new error for each request, so that text left by the first failure cannot make the
            // second one pass.
            NSError error;
            const CGImageRef image = accurate ? thumbnailer.imageAtAccurateTime(kCMTimeZero, &error)
                                              : thumbnailer.imageAtInaccurateTime(makeTime(1.0), &error);
            EXPECT_EQ(image, nullptr);
            EXPECT_FALSE(error.localizedDescription.empty());
        }
        // The settings are read back after both failures: a failed request must not reset them for
        // the next one.
        EXPECT_EQ(thumbnailer.maximumSize(), CGSizeMake(100, 50));
        ASSERT_TRUE(thumbnailer.edition());
        EXPECT_EQ(thumbnailer.edition()->orientation, Orientation::Down);
    }
}

TEST(MovieThumbnailer, TheMoviesThumbnailIsMadeOnceUprightAndSmall)
{
    const MovieRef movie = makeMovie(FixtureMovie::Rotated90);
    // Had this edition been applied, the picture would be turned once more and measure 300x225
    // instead of the 225x300 checked below.
    movie->setImageEdition(MovieEdition(Orientation::Right, false, false)); // not applied
    EXPECT_EQ(movie->thumbnail(), nullptr);
    const CGImageRef first = movie->generateThumbnail();
    ASSERT_TRUE(first);
    // The same image object comes back, not a new one with equal pixels.
    EXPECT_EQ(movie->generateThumbnail(), first);
    EXPECT_EQ(movie->thumbnail(), first);
    EXPECT_LE(first->width(), 300u);
    EXPECT_LE(first->height(), 300u);
    EXPECT_EQ(size(first), CGSizeMake(225, 300));
    // Near the middle (2.5 s), from a keyframe or the frame itself.
    const FrameIndexReading reading = frameIndexInAnyOrientation(first);
    EXPECT_EQ(reading.clockwiseDegrees, 90);
    // 2.5 seconds at 25 frames a second is 62.5, which falls in frame 62; 50 and 100 are the
    // keyframes around it.
    EXPECT_TRUE(reading.frameIndex == 50 || reading.frameIndex == 62 || reading.frameIndex == 100)
        << reading.frameIndex;
}

// A grab of the paused picture and a grab decoded from the file give the same pixels, whatever
// the movie's turn, the edition and the box.
TEST(MovieThumbnailer, ThePausedPlayersPictureGivesTheDecodedPicturePixelForPixel)
{
    struct Case {
        FixtureMovie fixture;
        std::optional<MovieEdition> edition;
        CGSize maximum;
    };
    const MovieEdition right(Orientation::Right, false, false);
    const MovieEdition mirroredDown(Orientation::Down, true, false);
    for (const Case& c : {Case{FixtureMovie::Index25, std::nullopt, CGSizeZero},
                          Case{FixtureMovie::Index25, right, CGSizeMake(200, 200)},
                          Case{FixtureMovie::Rotated90, std::nullopt, CGSizeMake(200, 200)},
                          Case{FixtureMovie::Rotated90, mirroredDown, CGSizeZero},
                          Case{FixtureMovie::Rotated270, right, CGSizeMake(150, 40)},
                          Case{FixtureMovie::OddSize, mirroredDown, CGSizeMake(100, 100)}}) {
        SCOPED_TRACE(fixtureName(c.fixture) + (c.edition ? " edited" : ""));
        const MovieRef movie = makeMovie(c.fixture);
        const auto player = movie->player();
        ASSERT_TRUE(PlayerTest::waitUntilReady(*player->avplayer()));
        // A hundredth of a second past the start of the frame, so the time lies inside it and not
        // on the boundary to frame 36. In Index25 that is 1.48 + 0.01 = 1.49 seconds, still before
        // frame 38 at 1.52.
        const CMTime time = CMTimeAdd(frameTime(c.fixture, 37), CMTimeMake(1, 100));
        ASSERT_EQ(PlayerTest::seekAndWait(*player->avplayer(), time), true);
        const auto still = player->pausedPictureAtTime(time);
        ASSERT_TRUE(still);
        MovieThumbnailer thumbnailer(*movie);
        thumbnailer.setEdition(c.edition);
        thumbnailer.setMaximumSize(c.maximum);
        // Both pictures come from one thumbnailer with the same edition and maximum size, so a
        // difference can only come from the source of the picture or the way it is drawn.
        const CGImageRef fromPlayer = thumbnailer.imageFromStillPicture(*still);
        const CGImageRef decoded = thumbnailer.imageAtAccurateTime(time);
        ASSERT_TRUE(fromPlayer);
        // Checked apart from the pixels, so that a failure tells a wrong size from wrong content.
        EXPECT_EQ(size(fromPlayer), size(decoded));
        EXPECT_TRUE(samePixels(fromPlayer, decoded));
        // The frame index reads in turned pictures, not in mirrored ones.
        if (!c.edition || (!c.edition->horizontalFlipped && !c.edition->verticalFlipped)) {
            EXPECT_EQ(frameIndexInAnyOrientation(fromPlayer).frameIndex, 37);
        }
    }
}

TEST(MovieThumbnailer, APlayingPlayerOffersNoPausedPicture)
{
    const MovieRef movie = makeMovie(FixtureMovie::Index25);
    const auto player = movie->player();
    ASSERT_TRUE(PlayerTest::waitUntilReady(*player->avplayer()));
    // The paused player does offer a picture at zero, so the refusals below come from playing and
    // not from a missing picture.
    EXPECT_TRUE(player->pausedPictureAtTime(kCMTimeZero));
    player->play();
    EXPECT_FALSE(player->pausedPictureAtTime(kCMTimeZero));
    // Even the player's own current time is refused, which rules out a wrong time as the reason
    // for the refusal above.
    EXPECT_FALSE(player->pausedPictureAtTime(player->currentTime()));
    player->pause();
}
