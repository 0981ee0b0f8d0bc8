#pragma once

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "Platform/AppKit/NSEvent.h"
#include "tests/Support/Fixtures.h"

#include <memory>

class NSView;
class NSWindow;

// Movies on the fixture files, ready to play, and the events the views are sent.
namespace MovieViewsTest {

// A movie of the fixture whose player's item has loaded (checked).
MovieRef readyMovie(OrbelTest::FixtureMovie fixture);
// A movie whose file does not exist: not playable.
MovieRef missingMovie();

// Mouse and key events at a point of a view (in its window when it has one).
NSEvent mouseEvent(NSEventType type, const NSView& view, CGPoint pointInView, NSInteger clickCount = 1);
NSEvent keyEvent(std::uint16_t keyCode, const std::string& characters = "");

// Waits until the player has carried out its seeks and reports the time asked for.
bool waitForTime(Movie& movie, const CMTime& time);

} // namespace MovieViewsTest
