// The player area's controller: the buttons' images and enabling, the time text, the player's
// announcements, the player actions and menu validation.

#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlideBar.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlider.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieView.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieViewController.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSTextField.h"
#include "tests/MovieViews/MovieViewsTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace OrbelTest;
using namespace MovieViewsTest;
using PlayerTest::waitUntil;

namespace {

// The player area as the document's form makes it: views and buttons in one view, connected
// to the controller's outlets, then awakened.
struct PlayerArea {
    // The controller is wired by hand here: views and buttons are made first, then stored in its
    // outlets, and awakeFromNib runs last. The struct keeps plain pointers to the views and never
    // deletes them itself.
    PlayerArea() : root(CGRectMake(0, 0, 640, 480))
    {
        movieView = new MovieView(CGRectMake(0, 120, 640, 360));
        slider = new MovieSlider(CGRectMake(0, 90, 640, 20));
        slideBar = new MovieSlideBar(CGRectMake(0, 40, 640, 40));
        timeField = new NSTextField(CGRectMake(540, 8, 100, 22));
        for (NSView* view : std::vector<NSView*>{movieView, slider, slideBar, timeField})
            root.addSubview(view);
        // Binding by reference makes the assignment below land in the struct's own member. With a
        // list of plain pointers the new buttons would go into copies and the members would stay
        // uninitialised. The buttons share one frame, which does no harm because the tests call
        // the controller instead of clicking at a position.
        for (NSButton*& button : buttons()) {
            button = new NSButton(CGRectMake(0, 0, 30, 24));
            root.addSubview(button);
        }
        controller.setMovieView(movieView);
        controller.setMovieSlider(slider);
        controller.setMovieSlideBar(slideBar);
        controller.setTimeField(timeField);
        controller.setPlayPauseButton(playPause);
        controller.setBeginClipButton(beginClip);
        controller.setEndClipButton(endClip);
        controller.setNextFrameButton(nextFrame);
        controller.setPreviousFrameButton(previousFrame);
        controller.setVolumeButton(volume);
        controller.setRateButton(rate);
        controller.setSettingsButton(settings);
        // This has to follow the setters: outlets that are still null at this point are skipped,
        // so their buttons would not get their first images.
        controller.awakeFromNib();
    }
    // Gives references to the pointer members, so the constructor can fill them through this list
    // and the tests can later read them through it. A button added to the struct must be added
    // here too, or it is neither created nor covered by the enabling checks.
    std::vector<std::reference_wrapper<NSButton*>> buttons()
    {
        return {playPause, beginClip, endClip, nextFrame, previousFrame, volume, rate, settings};
    }

    // Members are destroyed in reverse order, so the controller, declared last, goes before the
    // root view.
    NSView root;
    MovieView* movieView;
    MovieSlider* slider;
    MovieSlideBar* slideBar;
    NSTextField* timeField;
    NSButton *playPause, *beginClip, *endClip, *nextFrame, *previousFrame, *volume, *rate, *settings;
    MovieViewController controller;
};

// Whether the button shows this image (as the controller draws images on buttons).
bool shows(NSButton* button, const NSImageRef& image)
{
    // Drawn as the button is: a disabled button's picture is in the grey of disabled text.
    NSButton reference(CGRectMake(0, 0, 30, 24));
    reference.setEnabled(button->isEnabled());
    // Going through the controller's own drawing function means finished pictures are compared,
    // not the template with its drawn form.
    MovieViewController::setButtonImage(&reference, image);
    const CGImageRef& a = button->image();
    const CGImageRef& b = reference.image();
    // A missing picture on either side counts as not shown. The sizes must match before the pixels
    // are read, because std::equal takes its length from the first picture alone and would run
    // past the end of a smaller second one.
    if (!a || !b || a->width() != b->width() || a->height() != b->height())
        return false;
    return std::equal(a->pixels(), a->pixels() + a->width() * a->height(), b->pixels());
}

// Asks the controller directly about a throwaway menu item that carries the action's name, so no
// menu has to exist.
bool validates(MovieViewController& controller, const std::string& action)
{
    NSMenuItem item("Item", action, "");
    return controller.validateMenuItem(item);
}

// Counts the time announcements it is given.
class CountingController : public MovieViewController {
public:
    void moviePlayerTimeDidChange(MoviePlayer& player, const CMTime& time) override
    {
        // Counted first and then passed on, so the controller still behaves as usual while it is
        // being counted.
        ++timeAnnouncements;
        MovieViewController::moviePlayerTimeDidChange(player, time);
    }
    int timeAnnouncements = 0;
};

} // namespace

TEST(MovieViewController, BeforeAnyMovieTheButtonsShowTheSetUpImagesAndTheActionsDoNothing)
{
    PlayerArea area;
    EXPECT_TRUE(shows(area.playPause, OrbKit::playTemplate()));
    EXPECT_TRUE(shows(area.volume, OrbKit::volume0Template()));
    EXPECT_TRUE(shows(area.rate, OrbKit::turtleTemplate()));
    EXPECT_TRUE(shows(area.settings, OrbKit::settingsTemplate()));
    EXPECT_TRUE(shows(area.beginClip, OrbKit::backwardTemplate()));
    EXPECT_TRUE(shows(area.endClip, OrbKit::forwardTemplate()));
    EXPECT_TRUE(shows(area.nextFrame, OrbKit::nextFrameTemplate()));
    EXPECT_TRUE(shows(area.previousFrame, OrbKit::previousFrameTemplate()));
    // The counterpart to the checks above: it shows that the comparison can tell two images apart.
    EXPECT_FALSE(shows(area.playPause, OrbKit::pauseTemplate()));

    for (const char* action : {"playPause:", "seekToPreviousFrame:", "seekToNextFrame:", "seekToStart:", "seekToEnd:",
                               "seekToClipStart:", "seekToClipEnd:", "setClipStart:", "setClipEnd:",
                               "showVolumePopover:", "showRatePopover:", "showEditionPopover:"}) {
        // The action must be reported as handled even though there is no movie for it to work on.
        EXPECT_TRUE(area.controller.performAction(action, area.playPause)) << action;
        // Only the nine actions without "Popover" in their name must be refused. For
        // "showRatePopover:" the find succeeds, the right side is false and the check passes
        // whatever the validation answers.
        EXPECT_FALSE(validates(area.controller, action) && std::string(action).find("Popover") == std::string::npos)
            << action;
    }
    // An action that is not one of the player's stays enabled without a movie.
    EXPECT_TRUE(validates(area.controller, "copy:"));
    EXPECT_TRUE(validates(area.controller, "showRatePopover:"));

    // Unconnected outlets are skipped.
    MovieViewController bare;
    bare.awakeFromNib();
    bare.setMovie(readyMovie(FixtureMovie::Index25));
    // The null sender shows that the action works without knowing which control sent it.
    bare.playPause(nullptr);
    EXPECT_TRUE(bare.movie()->player()->playing());
    bare.movie()->player()->pause();
}

TEST(MovieViewController, APlayableMovieEnablesTheBarAndShowsThePlayersState)
{
    PlayerArea area;
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    area.controller.setMovie(movie);
    for (NSButton* button : area.buttons())
        EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(shows(area.volume, OrbKit::volume3Template()));
    EXPECT_TRUE(shows(area.rate, OrbKit::turtleTemplate()));
    EXPECT_TRUE(shows(area.playPause, OrbKit::playTemplate()));
    EXPECT_EQ(area.timeField->stringValue(), "00:00:00:000");
    EXPECT_EQ(area.movieView->movie(), movie);
    EXPECT_EQ(area.slider->movie(), movie);
    EXPECT_EQ(area.slideBar->movie(), movie);
    EXPECT_TRUE(validates(area.controller, "playPause:"));
    EXPECT_TRUE(validates(area.controller, "setClipEnd:"));

    // The time text follows the player.
    movie->player()->seekToAccurateTime(PlayerTest::seconds(65.5 / 20));
    // 65.5 / 20 is 3.275 seconds, shown as hours, minutes, seconds and milliseconds. The seek
    // completes later, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return area.timeField->stringValue() == "00:00:03:275"; }));

    // Playing shows the pause image whatever rate the announcement carries.
    movie->player()->play();
    // There is no wait after play(), so the image must already have changed when the call returns.
    EXPECT_TRUE(shows(area.playPause, OrbKit::pauseTemplate()));
    area.controller.moviePlayerRateDidChange(*movie->player(), 0.0f);
    EXPECT_TRUE(shows(area.playPause, OrbKit::pauseTemplate()));
    movie->player()->pause();
    EXPECT_TRUE(shows(area.playPause, OrbKit::playTemplate()));
}

TEST(MovieViewController, TheVolumeAndRateImagesFollowTheirThresholds)
{
    PlayerArea area;
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    area.controller.setMovie(movie);
    // The pairs sit on and just below the steps: 0.5 already gives the second image, and 0.99
    // still gives it, so the third is not reached by rounding up.
    const struct {
        float volume;
        const NSImageRef& image;
    } volumes[] = {
        {0.0f, OrbKit::volume0Template()},  {0.25f, OrbKit::volume1Template()}, {0.5f, OrbKit::volume2Template()},
        {0.99f, OrbKit::volume2Template()}, {1.0f, OrbKit::volume3Template()},
    };
    for (const auto& v : volumes) {
        movie->player()->setUserVolume(v.volume);
        EXPECT_TRUE(shows(area.volume, v.image)) << v.volume;
    }
    // Here the announcement is called directly while the player's own volume is still 1.0 from the
    // last pair, so the image must come from the value passed in. A negative value gets the lowest
    // image that is not silence.
    area.controller.moviePlayerUserVolumeDidChange(*movie->player(), -0.5f);
    EXPECT_TRUE(shows(area.volume, OrbKit::volume1Template()));

    // The step lies above 1.0 and no higher than 1.2. The last pair checks that the image also
    // changes back.
    const struct {
        float rate;
        const NSImageRef& image;
    } rates[] = {{1.0f, OrbKit::turtleTemplate()}, {1.2f, OrbKit::rabbitTemplate()}, {0.5f, OrbKit::turtleTemplate()}};
    for (const auto& r : rates) {
        movie->player()->setUserRate(r.rate);
        EXPECT_TRUE(shows(area.rate, r.image)) << r.rate;
    }
}

TEST(MovieViewController, AnUnplayableMovieDisablesTheBarAndNoneLeavesThePlayer)
{
    PlayerArea area;
    const MovieRef unplayable = missingMovie();
    area.controller.setMovie(unplayable);
    for (NSButton* button : area.buttons())
        EXPECT_FALSE(button->isEnabled());
    // A movie that cannot be played is still handed to the views; only the buttons and the actions
    // are held back.
    EXPECT_EQ(area.movieView->movie(), unplayable);
    EXPECT_EQ(area.slideBar->movie(), unplayable);
    EXPECT_FALSE(validates(area.controller, "seekToStart:"));

    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    area.controller.setMovie(movie);
    area.controller.setMovie(nullptr);
    for (NSButton* button : area.buttons())
        EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(area.movieView->movie(), nullptr);
    EXPECT_EQ(area.slider->movie(), nullptr);
    EXPECT_EQ(area.slideBar->movie(), nullptr);
    EXPECT_EQ(area.timeField->stringValue(), "00:00:00:000");
    // The local reference keeps the player alive after the controller has let go of it. Had the
    // controller still been listening, volume 0 would have brought up the silent image.
    movie->player()->setUserVolume(0.0f);
    EXPECT_TRUE(shows(area.volume, OrbKit::volume3Template())); // no longer told
}

TEST(MovieViewController, SettingTheSameMovieTwiceKeepsOneRegistration)
{
    CountingController controller;
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    controller.setMovie(movie);
    controller.setMovie(movie);
    // Cleared after both calls, so announcements made while the movie was being set do not count.
    // A second registration would then show as 2 instead of 1.
    controller.timeAnnouncements = 0;
    movie->player()->triggerObserverWithOptions(MoviePlayerOptions::Time);
    EXPECT_EQ(controller.timeAnnouncements, 1);
}

TEST(MovieViewController, FrameActionsPauseFirstAndSeeksKeepTheRate)
{
    PlayerArea area;
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    area.controller.setMovie(movie);
    const auto player = movie->player();
    player->seekToAccurateTime(PlayerTest::frameTime(FixtureMovie::Index25, 20));
    ASSERT_TRUE(waitForTime(*movie, PlayerTest::frameTime(FixtureMovie::Index25, 20)));
    area.controller.seekToNextFrame(nullptr);
    EXPECT_FALSE(player->playing());
    EXPECT_TRUE(waitForTime(*movie, PlayerTest::frameTime(FixtureMovie::Index25, 21)));

    player->play();
    area.controller.seekToStart(nullptr);
    EXPECT_TRUE(player->playing());
    // Paused so that playback does not move the time during the exact seeks that follow.
    player->pause();

    // The clip's ends come from the current time, under the player's own rules.
    player->seekToAccurateTime(PlayerTest::seconds(2));
    ASSERT_TRUE(waitForTime(*movie, PlayerTest::seconds(2)));
    // The order matters: with the end at 2 s, a start at 3 s is refused and stays at zero, while 1
    // s is accepted, leaving a clip from 1 s to 2 s.
    area.controller.setClipEnd(nullptr);
    EXPECT_EQ(CMTimeCompare(player->clipEnd(), PlayerTest::seconds(2)), 0);
    player->seekToAccurateTime(PlayerTest::seconds(3));
    ASSERT_TRUE(waitForTime(*movie, PlayerTest::seconds(3)));
    area.controller.setClipStart(nullptr); // after the clip's end: refused
    EXPECT_EQ(CMTimeCompare(player->clipStart(), kCMTimeZero), 0);
    player->seekToAccurateTime(PlayerTest::seconds(1));
    ASSERT_TRUE(waitForTime(*movie, PlayerTest::seconds(1)));
    area.controller.setClipStart(nullptr);
    EXPECT_EQ(CMTimeCompare(player->clipStart(), PlayerTest::seconds(1)), 0);
    // The player stands at 1 s here, so reaching 2 s proves that the seek happened; the seek back
    // to 1 s is proved in the same way.
    area.controller.seekToClipEnd(nullptr);
    EXPECT_TRUE(waitForTime(*movie, PlayerTest::seconds(2)));
    area.controller.seekToClipStart(nullptr);
    EXPECT_TRUE(waitForTime(*movie, PlayerTest::seconds(1)));
}
