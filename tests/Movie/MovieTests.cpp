// The movie: names from the location, the lazily made members (once, also under threads), the
// picture's geometry upright and edited, the edition notification, and files that cannot play.

#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "tests/Movie/MovieTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OrbelTest;
using namespace MovieTest;

TEST(Movie, NamesComeFromTheLocationAlone)
{
    struct Case {
        const char* path;
        const char* filename;
        const char* title;
    };
    // The title is the filename up to its last dot, so "clip.final.mov" gives "clip.final", and a
    // name without a dot is its own title. The names are taken without opening a file.
    for (const Case& c :
         {Case{"/nowhere/Holiday.mov", "Holiday.mov", "Holiday"},
          Case{"/nowhere/clip.final.mov", "clip.final.mov", "clip.final"}, Case{"/nowhere/README", "README", "README"},
          Case{"/nowhere/Été à Paris.mp4", "Été à Paris.mp4", "Été à Paris"}}) {
        const MovieRef movie = makeMovie(c.path);
        EXPECT_EQ(movie->fileURL().path(), c.path);
        EXPECT_EQ(movie->filename(), c.filename);
        EXPECT_EQ(movie->title(), c.title);
        EXPECT_TRUE(movie->imageEdition().isIdentity());
        // Asking for the thumbnail does not make one; it stays null until generateThumbnail has
        // succeeded.
        EXPECT_EQ(movie->thumbnail(), nullptr);
    }
}

TEST(Movie, FilesThatCannotPlayMakeQuietMovies)
{
    // Three ways to fail: no file, a file that is not a movie, and an empty one. The missing movie
    // must stay first, because the mediaInfo check below picks it out by its position.
    const std::vector<MovieRef> movies = {missingMovie(), makeMovie(FixtureMovie::TextAsMov),
                                          makeMovie(FixtureMovie::Empty)};
    for (const MovieRef& movie : movies) {
        SCOPED_TRACE(movie->filename());
        EXPECT_FALSE(movie->playable());
        // The media-information library describes any file it can read (a text file's size and
        // kind); the tags need a container.
        if (movie == movies.front()) {
            EXPECT_EQ(movie->mediaInfo(), nullptr);
        }
        EXPECT_EQ(movie->metadata(), nullptr);
        EXPECT_EQ(movie->resolution(), CGSizeZero);
        EXPECT_EQ(movie->editedResolution(), CGSizeZero);
        EXPECT_EQ(movie->orientation(), Orientation::Up);
        // The asset and the platform player exist even here, so callers may use them without
        // asking playable first.
        EXPECT_TRUE(movie->avasset());
        EXPECT_TRUE(movie->avplayer());
        EXPECT_EQ(movie->generateThumbnail(), nullptr);
        // Asked a second time on purpose: a failed attempt must lead to the same null again.
        EXPECT_EQ(movie->generateThumbnail(), nullptr);
        // The player answers and does nothing harmful.
        const auto player = movie->player();
        player->play();
        player->seekToNextFrame();
        player->seekToEnd();
        player->setClipEnd(makeTime(1.0));
        // There is no duration to divide by, and the progress must still be 0 and not the NaN that
        // 0/0 would give.
        EXPECT_EQ(player->currentProgress(), 0.0);
        player->pause();
        EXPECT_FALSE(player->playing());
    }
}

TEST(Movie, LazyMembersAreMadeOnceAndKept)
{
    const MovieRef movie = makeMovie(FixtureMovie::Index25);
    // These comparisons are between pointers, so they hold when both calls return the same object,
    // not just an equal one.
    EXPECT_EQ(movie->avasset(), movie->avasset());
    EXPECT_EQ(movie->avplayer(), movie->avplayer());
    EXPECT_EQ(movie->player(), movie->player());
    EXPECT_EQ(movie->player()->movie(), movie);
    EXPECT_EQ(movie->player()->avplayer(), movie->avplayer());
    EXPECT_EQ(movie->avplayer()->volume(), 1.0f);
    // The chain has to end at the movie's own asset; a player built on a second asset would pass
    // the checks above and fail here.
    EXPECT_EQ(movie->avplayer()->currentItem()->asset(), movie->avasset());
    EXPECT_EQ(movie->mediaInfo(), movie->mediaInfo());
    EXPECT_EQ(movie->metadata(), movie->metadata());
}

TEST(Movie, TheTimeRangeStartsAtZeroAndLastsTheDuration)
{
    const MovieRef movie = makeMovie(FixtureMovie::Index2997);
    EXPECT_TRUE(movie->playable());
    // The tolerance is for the conversion to a floating-point number. The checks after it compare
    // CMTime values and need none.
    EXPECT_NEAR(CMTimeGetSeconds(movie->duration()), 5.005, 1e-6);
    EXPECT_EQ(movie->timeRange().start, kCMTimeZero);
    EXPECT_EQ(movie->timeRange().duration, movie->duration());
    EXPECT_EQ(movie->player()->clipRange().duration, movie->duration());
}

TEST(Movie, ThePictureIsSizedUprightThenByTheEdition)
{
    struct Case {
        FixtureMovie fixture;
        Orientation orientation;
        CGSize upright;
    };
    for (const Case& c : {Case{FixtureMovie::Index25, Orientation::Up, {320, 240}},
                          Case{FixtureMovie::Rotated90, Orientation::Left, {240, 320}},
                          Case{FixtureMovie::Rotated180, Orientation::Down, {320, 240}},
                          Case{FixtureMovie::Rotated270, Orientation::Right, {240, 320}}}) {
        SCOPED_TRACE(fixtureName(c.fixture));
        const MovieRef movie = makeMovie(c.fixture);
        // The resolution is the stored size and stays 320x240 for every fixture here, however the
        // file is turned. The turn shows in the upright size: a quarter turn swaps the sides, a
        // half turn keeps them.
        EXPECT_EQ(movie->resolution(), CGSizeMake(320, 240));
        EXPECT_EQ(movie->orientation(), c.orientation);
        EXPECT_EQ(movie->uprightResolution(), c.upright);
        EXPECT_EQ(movie->editedResolution(), c.upright);
        // A quarter turn by the user swaps the upright sides, not the stored ones: Rotated90 is
        // 240x320 upright, so it becomes 320x240. The flip does not affect the size.
        movie->setImageEdition(MovieEdition(Orientation::Right, true, false));
        EXPECT_EQ(movie->editedResolution(), CGSizeMake(c.upright.height, c.upright.width));
        movie->setImageEdition(MovieEdition(Orientation::Down, true, true));
        EXPECT_EQ(movie->editedResolution(), c.upright);
    }
    EXPECT_EQ(makeMovie(FixtureMovie::AudioOnly)->resolution(), CGSizeZero);
}

TEST(Movie, EveryEditionAssignmentPostsOnceAfterStoring)
{
    const MovieRef movie = makeMovie(FixtureMovie::Index25);
    NotificationCounter posts(MovieDidChangeEditionNotification, *movie);
    // The edition is already the identity, and the assignment still posts: there is no check for
    // an equal value.
    movie->setImageEdition(MovieEdition::identity);
    EXPECT_EQ(posts.count, 1);
    movie->changeImageEdition([](MovieEdition& e) { e.rotateLeftInPlace(); });
    EXPECT_EQ(posts.count, 2);
    // The counter reads the edition inside its handler. Left here means the new value was stored
    // before the post; with the order reversed it would still be Up.
    EXPECT_EQ(posts.editionAtLastPost.orientation, Orientation::Left);
    // Flipping gives a new edition that keeps the turn, so Left survives and is checked at the
    // end.
    movie->setImageEdition(movie->imageEdition().flipVertically());
    EXPECT_EQ(posts.count, 3);
    EXPECT_TRUE(posts.editionAtLastPost.verticalFlipped);
    EXPECT_EQ(movie->imageEdition().orientation, Orientation::Left);
}

TEST(Movie, ListsOfMoviesAndLocationsRoundTrip)
{
    EXPECT_TRUE(Movie::moviesFromURLs({}).empty());
    // The first location appears twice: two separate movies must come of it, and the way back must
    // keep both the repeat and the order.
    const std::vector<NSURL> urls = {NSURL::fileURLWithPath("/a/b.mov"), NSURL::fileURLWithPath("/c/d.mp4"),
                                     NSURL::fileURLWithPath("/a/b.mov")};
    const auto movies = Movie::moviesFromURLs(urls);
    ASSERT_EQ(movies.size(), 3u);
    EXPECT_NE(movies[0], movies[2]);
    EXPECT_EQ(Movie::URLsFromMovies(movies), urls);
}

TEST(Movie, AMovieAndItsPlayerGoTogetherWhenTheLastHolderLetsGo)
{
    std::weak_ptr<Movie> weakMovie;
    std::weak_ptr<AVPlayer> weakAVPlayer;
    std::shared_ptr<MoviePlayer> player;
    {
        // When this block ends, the test's own hold on the movie is gone and the player is the
        // last holder.
        const MovieRef movie = makeMovie(FixtureMovie::Index25);
        weakMovie = movie;
        weakAVPlayer = movie->avplayer();
        player = movie->player();
    }
    // The player keeps its movie.
    ASSERT_FALSE(weakMovie.expired());
    EXPECT_EQ(player->movie(), weakMovie.lock());
    player.reset();
    // If the movie and its player each held the other strongly, neither would ever go and both
    // checks would fail.
    EXPECT_TRUE(weakMovie.expired());
    EXPECT_TRUE(weakAVPlayer.expired());
}
