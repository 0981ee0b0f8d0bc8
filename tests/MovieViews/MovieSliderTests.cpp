// The time slider: the value follows the player except during a drag; a drag pauses, seeks
// exactly at the press and at each move, and resumes at the release.

#include "OrbelAppKit/Core/Sources/Components/TrackingSlider/TrackingSlider.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlider.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/MovieViews/MovieViewsTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

using namespace OrbelTest;
using namespace MovieViewsTest;
using PlayerTest::waitUntil;

namespace {

// A slider in a window, 200 points wide: the track's ends lie a knob's half inside.
struct SliderWindow {
    SliderWindow() : window(CGRectMake(0, 0, 240, 40), NSWindowStyleMaskTitled)
    {
        slider = new MovieSlider(CGRectMake(20, 10, 200, 20));
        window.contentView()->addSubview(slider);
    }
    // The point of the tracking slider whose value is `value`.
    CGPoint pointForValue(double value) const
    {
        TrackingSlider* track = slider->trackingSlider();
        for (CGFloat x = 0; x <= track->bounds().size.width; x += 0.25)
            if (track->valueForPoint(CGPointMake(x, 10)) >= value)
                return CGPointMake(x, 10);
        return CGPointMake(track->bounds().size.width, 10);
    }
    NSWindow window;
    MovieSlider* slider;
};

} // namespace

TEST(MovieSlider, ItFollowsTheMovieItIsGivenAndIsDisabledWithoutOne)
{
    SliderWindow w;
    TrackingSlider* track = w.slider->trackingSlider();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->minValue(), 0.0);
    EXPECT_EQ(track->maxValue(), 1.0);
    EXPECT_EQ(track->frame(), w.slider->bounds());
    const bool enabledAtFirst = track->isEnabled();
    w.slider->setMovie(nullptr); // none after none: untouched
    EXPECT_EQ(track->isEnabled(), enabledAtFirst);

    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    movie->player()->seekToAccurateTime(PlayerTest::seconds(1.25));
    ASSERT_TRUE(waitForTime(*movie, PlayerTest::seconds(1.25)));
    w.slider->setMovie(movie);
    EXPECT_TRUE(track->isEnabled());
    EXPECT_DOUBLE_EQ(track->doubleValue(), 0.25);

    // The player's time moves the knob.
    movie->player()->seekToAccurateTime(PlayerTest::seconds(2.5));
    EXPECT_TRUE(waitUntil([&] { return track->doubleValue() == 0.5; }));

    // The same movie again: no reset.
    track->setDoubleValue(0.9);
    w.slider->setMovie(movie);
    EXPECT_EQ(track->doubleValue(), 0.9);

    w.slider->setMovie(nullptr);
    EXPECT_FALSE(track->isEnabled());
    EXPECT_EQ(track->doubleValue(), 0.0);
    EXPECT_FALSE(movie->player()->hasPeriodicTimeObserver());
}

TEST(MovieSlider, ADragPausesSeeksExactlyAndResumesWhatWasPlaying)
{
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        SliderWindow w;
        const MovieRef movie = readyMovie(FixtureMovie::Index25);
        w.slider->setMovie(movie);
        const auto player = movie->player();
        if (playing)
            player->play();
        TrackingSlider* track = w.slider->trackingSlider();

        track->mouseDown(mouseEvent(NSEventType::LeftMouseDown, *track, w.pointForValue(0.2)));
        EXPECT_FALSE(player->playing());
        EXPECT_EQ(CMTimeCompare(player->currentTime(), track->doubleValue() * player->duration()), 0);
        // The player's time reports do not move the knob under the mouse.
        const double pressed = track->doubleValue();
        player->triggerObserverWithOptions(MoviePlayerOptions::Time);
        EXPECT_EQ(track->doubleValue(), pressed);

        track->mouseDragged(mouseEvent(NSEventType::LeftMouseDragged, *track, w.pointForValue(0.5)));
        const double moved = track->doubleValue();
        EXPECT_NEAR(moved, 0.5, 0.01);
        EXPECT_EQ(CMTimeCompare(player->currentTime(), moved * player->duration()), 0);
        track->mouseUp(mouseEvent(NSEventType::LeftMouseUp, *track, w.pointForValue(0.5)));
        EXPECT_EQ(player->playing(), playing);
        if (!playing) {
            // The release does not seek: the player stays where the last move put it.
            EXPECT_TRUE(waitForTime(*movie, moved * player->duration()));
        }
        player->pause();
    }
}
