// The edition, rate and volume popovers: the edits and their notifications, the 0.2 steps
// clamped to the slider's range, the label, the attachment to the last window's movie, and the
// toggling from the player area's controls.

#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Views/EditionPopoverController.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieViewController.h"
#include "OrbelMovieKit/Core/Sources/Views/RatePopoverController.h"
#include "OrbelMovieKit/Core/Sources/Views/VolumePopoverController.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSPopover.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/MovieViews/MovieViewsTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace OrbelTest;
using namespace MovieViewsTest;

namespace {

// Turns an edition into a short text so that a failed comparison is readable: a right turn with a
// horizontal flip gives "Right H". The names are indexed by the orientation's integer value, so
// their order must follow the enumeration's.
std::string text(const MovieEdition& e)
{
    static const char* names[] = {"Up", "Down", "Right", "Left"};
    return std::string(names[int(e.orientation)]) + (e.horizontalFlipped ? " H" : "") + (e.verticalFlipped ? " V" : "");
}

// Counts the edition notifications of one movie.
class EditionPosts : public NSObject {
public:
    explicit EditionPosts(Movie& movie)
    {
        // Passing the movie as the object limits the count to its own posts; edits of another
        // movie in the same test are not counted.
        NC->addObserver(
            this, [this](const NSNotification&) { ++count; }, std::string(MovieDidChangeEditionNotification), &movie);
    }
    // The observer's lambda holds `this`, so it must be removed before the counter goes, or a
    // later post would write to a dead object.
    ~EditionPosts() override { NC->removeObserver(this); }
    int count = 0;
};

// A shown window with a button to anchor popovers to.
struct AnchorWindow {
    AnchorWindow() : window(CGRectMake(200, 200, 300, 120), NSWindowStyleMaskTitled)
    {
        // The button is created after the window because it goes into the window's content view.
        // The window is then shown, so that a popover has a visible anchor.
        button = new NSButton(CGRectMake(20, 20, 40, 24));
        window.contentView()->addSubview(button);
        window.makeKeyAndOrderFront();
    }
    NSWindow window;
    NSButton* button;
};

} // namespace

TEST(EditionPopover, EachPressEditsTheMoviesEditionOnceAndWithoutAMovieNothing)
{
    EditionPopoverController* popover = EditionPopoverController::sharedController();
    EXPECT_EQ(EditionPopoverController::sharedController(), popover);
    // Only has to return without harm. The popover is shared by the whole process, but it holds
    // its movie weakly, so a movie released by an earlier test does not linger here.
    popover->rotateLeft(nullptr); // no movie yet

    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    EditionPosts posts(*movie);
    popover->setMovie(movie);
    popover->rotateLeft(nullptr);
    EXPECT_EQ(text(movie->imageEdition()), "Left");
    // The first right turn undoes the left one, the second goes on to "Right". Both are needed to
    // show that turns add to the current orientation and do not set a fixed one.
    popover->rotateRight(nullptr);
    popover->rotateRight(nullptr);
    EXPECT_EQ(text(movie->imageEdition()), "Right");
    popover->flipHorizontally(nullptr);
    EXPECT_EQ(text(movie->imageEdition()), "Right H");
    popover->flipHorizontally(nullptr);
    popover->flipVertically(nullptr);
    EXPECT_EQ(text(movie->imageEdition()), "Right V");
    // One left turn, two right turns and three flips make six posts: a flip that undoes an earlier
    // one counts as well.
    EXPECT_EQ(posts.count, 6);

    // The form's buttons send the four actions to the popover.
    ASSERT_NE(popover->view(), nullptr);
    // Looks the buttons up by object name. The cast gives null both for a missing widget and for
    // one of another type, and the assertion stops the test before the click.
    for (const char* name :
         {"rotateLeftButton", "rotateRightButton", "flipHorizontallyButton", "flipVerticallyButton"}) {
        auto* button = dynamic_cast<NSButton*>(popover->view()->findChild<QWidget*>(name));
        ASSERT_NE(button, nullptr) << name;
        button->performClick();
    }
    // The turn buttons show their pictures alone, the flips their arrows.
    const std::pair<const char*, const char*> shown[] = {{"rotateLeftButton", ""},
                                                         {"rotateRightButton", ""},
                                                         {"flipHorizontallyButton", "\u21C6"},
                                                         {"flipVerticallyButton", "\u21C5"}};
    // Inside this loop `text` is the expected title and hides the helper function of the same
    // name.
    for (const auto& [name, text] : shown) {
        auto* button = dynamic_cast<NSButton*>(popover->view()->findChild<QWidget*>(name));
        EXPECT_EQ(button->qButton()->text().toStdString(), text) << name;
    }
    // The four clicks add four posts to the earlier six; reading the titles adds none.
    EXPECT_EQ(posts.count, 10);

    // The movie goes away: the popover holds it weakly and does nothing.
    const MovieRef other = readyMovie(FixtureMovie::Index25);
    popover->setMovie(other);
    popover->rotateLeft(nullptr);
    // The clicks started from "Right V": left and right cancel out, the horizontal flip is added
    // and the vertical one is undone, which leaves "Right H". The turn after the switch must reach
    // the other movie alone.
    EXPECT_EQ(text(movie->imageEdition()), "Right H");
    EXPECT_EQ(text(other->imageEdition()), "Left");
    // A movie that has gone away leaves the popover without one.
    popover->setMovie(readyMovie(FixtureMovie::Index25));
    // The movie was passed as a temporary, so its reference ended with that statement and the weak
    // one now reads as null. The press that follows must cope with this.
    EXPECT_EQ(popover->movie(), nullptr);
    popover->rotateLeft(nullptr);
}

TEST(RatePopover, StepsOfAFifthStayWithinTheSlidersRangeAndTheLabelShowsPercent)
{
    RatePopoverController* popover = RatePopoverController::sharedController();
    // Asking for the view comes first, so that the form is there before its slider and label are
    // read.
    popover->view();
    ASSERT_NE(popover->rateSlider(), nullptr);
    ASSERT_NE(popover->rateLabel(), nullptr);
    EXPECT_EQ(popover->rateSlider()->minValue(), 0.5);
    EXPECT_EQ(popover->rateSlider()->maxValue(), 2.0);

    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    popover->setMovie(movie);
    const auto player = movie->player();
    player->setUserRate(1.0f);
    popover->increaseRate(nullptr);
    // The expected value is written as the same float sum, so the comparison can be exact. The
    // slider and the label must follow the player: 1.2 is shown as "120 %".
    EXPECT_EQ(player->userRate(), 1.0f + 0.2f);
    EXPECT_EQ(popover->rateSlider()->floatValue(), 1.2f);
    EXPECT_EQ(popover->rateLabel()->stringValue(), "120 %");

    // 1.9 + 0.2 would be 2.1 and is clamped to 2.0; a second step at the limit stays there. At the
    // low end 0.6 - 0.2 would be 0.4 and gives 0.5.
    player->setUserRate(1.9f);
    popover->increaseRate(nullptr);
    EXPECT_EQ(player->userRate(), 2.0f);
    popover->increaseRate(nullptr);
    EXPECT_EQ(player->userRate(), 2.0f);
    player->setUserRate(0.6f);
    popover->decreaseRate(nullptr);
    EXPECT_EQ(player->userRate(), 0.5f);
    EXPECT_EQ(popover->rateLabel()->stringValue(), "50 %");

    // The test sets the slider and then calls the action itself; `slideRate` takes the new rate
    // from the slider, not from its sender.
    popover->rateSlider()->setDoubleValue(1.5);
    popover->slideRate(nullptr);
    EXPECT_EQ(player->userRate(), 1.5f);
    EXPECT_EQ(popover->rateLabel()->stringValue(), "150 %");
}

TEST(VolumePopover, ADecreaseAtATenthGivesSilenceAndNoMovieChangesNothing)
{
    VolumePopoverController* popover = VolumePopoverController::sharedController();
    popover->view();
    EXPECT_EQ(popover->volumeSlider()->minValue(), 0.0);
    EXPECT_EQ(popover->volumeSlider()->maxValue(), 1.0);
    popover->volumeSlider()->setDoubleValue(0.5);
    popover->decreaseVolume(nullptr); // no movie: the label is not touched
    EXPECT_EQ(popover->volumeLabel()->stringValue(), "");

    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    popover->setMovie(movie);
    // 0.1 - 0.2 would be negative, so this checks the clamp at the slider's minimum: the player,
    // the slider and the label must all show zero.
    movie->player()->setUserVolume(0.1f);
    popover->decreaseVolume(nullptr);
    EXPECT_EQ(movie->player()->userVolume(), 0.0f);
    EXPECT_EQ(popover->volumeSlider()->floatValue(), 0.0f);
    EXPECT_EQ(popover->volumeLabel()->stringValue(), "0 %");
}

TEST(RatePopover, TheFormsControlsOfEachValuePopoverSendThatValuesActions)
{
    // One row for each popover. The member pointers let the same loop read and write either the
    // rate or the volume of a player.
    struct Case {
        PlayerValuePopoverController* popover;
        const char* value;
        float (MoviePlayer::*get)() const;
        void (MoviePlayer::*set)(float);
        float start;
        // 1.5 and 0.25 are exact in binary, so the loop can compare them exactly and cut `slid *
        // 100` to a whole percentage without losing one.
        float slid;
    };
    const Case cases[] = {
        {RatePopoverController::sharedController(), "Rate", &MoviePlayer::userRate, &MoviePlayer::setUserRate, 1.0f,
         1.5f},
        {VolumePopoverController::sharedController(), "Volume", &MoviePlayer::userVolume, &MoviePlayer::setUserVolume,
         0.5f, 0.25f},
    };
    for (const Case& c : cases) {
        const std::string value = c.value;
        // Action names are put together from the verb, the value and a colon, as in
        // "decreaseRate:" or "slideVolume:".
        for (const char* action : {"decrease", "increase", "slide"})
            EXPECT_TRUE(c.popover->respondsToAction(action + value + ":")) << action << value;
        // The form first: the steps start from what its slider shows.
        NSView* form = c.popover->view();
        const MovieRef movie = readyMovie(FixtureMovie::Index25);
        c.popover->setMovie(movie);
        MoviePlayer& player = *movie->player();
        (player.*c.set)(c.start);
        auto* decrease = dynamic_cast<NSButton*>(form->findChild<QWidget*>("decreaseButton"));
        auto* increase = dynamic_cast<NSButton*>(form->findChild<QWidget*>("increaseButton"));
        ASSERT_NE(decrease, nullptr) << value;
        ASSERT_NE(increase, nullptr) << value;
        EXPECT_EQ(decrease->action(), "decrease" + value + ":");
        EXPECT_EQ(increase->action(), "increase" + value + ":");
        EXPECT_EQ(c.popover->slider()->action(), "slide" + value + ":");

        increase->performClick();
        // A step up and a step down take the rate from 1.0 to 1.2 and back, the volume from 0.5 to
        // 0.7 and back. The tolerance allows for float rounding in the two steps.
        EXPECT_NEAR((player.*c.get)(), c.start + 0.2f, 1e-6) << value;
        decrease->performClick();
        EXPECT_NEAR((player.*c.get)(), c.start, 1e-6) << value;
        c.popover->slider()->setDoubleValue(c.slid);
        // Sends the slider's action by name, so the lookup is tested along with the method; true
        // means that the popover handled it.
        EXPECT_TRUE(c.popover->performAction("slide" + value + ":", nullptr));
        EXPECT_EQ((player.*c.get)(), c.slid) << value;
        EXPECT_EQ(c.popover->label()->stringValue(), std::to_string(int(c.slid * 100)) + " %") << value;
    }
}

TEST(RatePopover, ShownForAnotherWindowItShowsThatMoviesRateAndKeepsFollowingAfterClosing)
{
    AnchorWindow first, second;
    MovieViewController firstController, secondController;
    const MovieRef firstMovie = readyMovie(FixtureMovie::Index25);
    const MovieRef secondMovie = readyMovie(FixtureMovie::Index25);
    firstController.setMovie(firstMovie);
    secondController.setMovie(secondMovie);
    // The rates are set before the popover is shown, so the slider can be right only if the
    // popover reads the player when it is attached, not just on later changes.
    firstMovie->player()->setUserRate(1.4f);
    secondMovie->player()->setUserRate(0.8f);
    RatePopoverController* popover = RatePopoverController::sharedController();

    firstController.showRatePopover(first.button);
    ASSERT_TRUE(popover->popoverIsShown());
    EXPECT_EQ(popover->rateSlider()->floatValue(), 1.4f);
    firstController.showRatePopover(first.button); // the same control toggles it closed
    EXPECT_FALSE(popover->popoverIsShown());

    secondController.showRatePopover(second.button);
    ASSERT_TRUE(popover->popoverIsShown());
    EXPECT_EQ(popover->movie(), secondMovie);
    EXPECT_EQ(popover->rateSlider()->floatValue(), 0.8f);
    EXPECT_EQ(popover->rateLabel()->stringValue(), "80 %");
    // 0.8 - 0.2 gives 0.6 for the second movie. The first must keep its 1.4, which shows that the
    // shared popover edits only the movie it was last shown for.
    popover->decreaseRate(nullptr);
    EXPECT_NEAR(secondMovie->player()->userRate(), 0.6f, 1e-6);
    EXPECT_EQ(firstMovie->player()->userRate(), 1.4f);

    // Closed, it still follows the last movie; the first one no longer reaches it.
    popover->closePopover();
    secondMovie->player()->setUserRate(1.6f);
    EXPECT_EQ(popover->rateSlider()->floatValue(), 1.6f);
    // The slider must stay at 1.6: a move to 1.0 would mean that the popover was still observing
    // the first movie's player.
    firstMovie->player()->setUserRate(1.0f);
    EXPECT_EQ(popover->rateSlider()->floatValue(), 1.6f);
}

TEST(MovieViewController, ThePopoverButtonsToggleTheirPopoversOnlyForAPlayableMovie)
{
    AnchorWindow w;
    MovieViewController controller;
    controller.showVolumePopover(w.button); // no movie
    EXPECT_FALSE(VolumePopoverController::sharedController()->popoverIsShown());
    // A movie is set this time, but one that cannot be played, so the button must still show
    // nothing.
    controller.setMovie(missingMovie());
    controller.showEditionPopover(w.button);
    EXPECT_FALSE(EditionPopoverController::sharedController()->popoverIsShown());

    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    controller.setMovie(movie);
    controller.showVolumePopover(w.button);
    EXPECT_TRUE(VolumePopoverController::sharedController()->popoverIsShown());
    // No volume was set in this test, so 1.0 is what a new player starts with.
    EXPECT_EQ(VolumePopoverController::sharedController()->volumeSlider()->floatValue(), 1.0f);
    controller.showVolumePopover(w.button);
    EXPECT_FALSE(VolumePopoverController::sharedController()->popoverIsShown());

    controller.showEditionPopover(w.button);
    EXPECT_TRUE(EditionPopoverController::sharedController()->popoverIsShown());
    EXPECT_EQ(EditionPopoverController::sharedController()->movie(), movie);
    // Closes the popover again before the test ends: it is shared and would otherwise outlive the
    // window and the button it is anchored to.
    controller.showEditionPopover(w.button);
    EXPECT_FALSE(EditionPopoverController::sharedController()->popoverIsShown());
}
