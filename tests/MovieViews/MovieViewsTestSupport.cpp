/*
 * Gives the view tests their movies and hand-made input events, so a test can call a view's
 * handlers directly without waiting for the window system.
 */
#include "tests/MovieViews/MovieViewsTestSupport.h"

#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace MovieViewsTest {

MovieRef readyMovie(OrbelTest::FixtureMovie fixture)
{
    auto movie = Movie::movieWithFileURL(NSURL::fileURLWithPath(OrbelTest::fixturePath(fixture).string()));
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value:
    // after a time-out the test fails but still gets the movie.
    EXPECT_TRUE(PlayerTest::waitUntilReady(*movie->player()->avplayer()));
    return movie;
}

MovieRef missingMovie()
{
    const auto path = std::filesystem::temp_directory_path() / "no such folder" / "Holiday.mov";
    return Movie::movieWithFileURL(NSURL::fileURLWithPath(path.string()));
}

NSEvent mouseEvent(NSEventType type, const NSView& view, CGPoint pointInView, NSInteger clickCount)
{
    // A null view means the window's base coordinates, which is what a mouse event carries.
    const CGPoint inWindow = view.convertPointToView(pointInView, nullptr);
    NSWindow* window = view.window();
    return *NSEvent::mouseEventWithType(type, inWindow, {}, 0, window ? window->windowNumber() : 0, clickCount);
}

NSEvent keyEvent(std::uint16_t keyCode, const std::string& characters)
{
    return *NSEvent::keyEventWithType(NSEventType::KeyDown, CGPointZero, {}, 0, 0, characters, characters, false,
                                      keyCode);
}

bool waitForTime(Movie& movie, const CMTime& time)
{
    // Exact equality with no tolerance, so wait on a paused player.
    return PlayerTest::waitUntil([&] { return CMTimeCompare(movie.player()->currentTime(), time) == 0; });
}

} // namespace MovieViewsTest
