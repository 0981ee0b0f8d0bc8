// The movie window: five keys sent as actions without a target, along the responder chain.

#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieViewController.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieWindow.h"
#include "Platform/AppKit/NSApplication.h"
#include "tests/MovieViews/MovieViewsTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

using namespace OrbelTest;
using namespace MovieViewsTest;

namespace {

// Records the actions it is sent, as a controller after the window would receive them.
class ActionRecorder : public NSResponder {
public:
    ActionRecorder()
    {
        for (const char* action :
             {"seekToPreviousFrame:", "seekToNextFrame:", "playPause:", "setClipStart:", "setClipEnd:"})
            registerAction(action, [this, action](NSObject*) { actions.push_back(action); });
    }
    void keyDown(const NSEvent& event) override { keys.push_back(event.keyCode()); }
    std::vector<std::string> actions;
    std::vector<std::uint16_t> keys;
};

// A shown key window whose next responder is `follower`, as the document arranges for its
// movie view controller.
void putAfterWindow(MovieWindow& window, NSResponder& follower)
{
    follower.setNextResponder(window.nextResponder());
    window.setNextResponder(&follower);
    window.makeKeyAndOrderFront();
}

} // namespace

TEST(MovieWindow, FiveKeysBecomeActionsForTheResponderChainAndOthersGoOn)
{
    MovieWindow window(CGRectMake(100, 100, 320, 200), NSWindowStyleMaskTitled);
    ActionRecorder recorder;
    putAfterWindow(window, recorder);

    window.keyDown(keyEvent(NSEventVirtualKey::LeftArrow));
    window.keyDown(keyEvent(NSEventVirtualKey::RightArrow));
    window.keyDown(keyEvent(NSEventVirtualKey::Space, " "));
    window.keyDown(keyEvent(NSEventVirtualKey::I, "I"));
    window.keyDown(keyEvent(NSEventVirtualKey::O, "o"));
    EXPECT_EQ(recorder.actions,
              (std::vector<std::string>{
                  "seekToPreviousFrame:", "seekToNextFrame:", "playPause:", "setClipStart:", "setClipEnd:"}));
    // Any other key takes the window's own way: along the chain as a key.
    window.keyDown(keyEvent(NSEventVirtualKey::A, "a"));
    EXPECT_EQ(recorder.keys, std::vector<std::uint16_t>{NSEventVirtualKey::A});
    EXPECT_EQ(recorder.actions.size(), 5u);
}

TEST(MovieWindow, TheLetterISetsTheClipStartThroughTheMovieViewController)
{
    MovieWindow window(CGRectMake(100, 100, 320, 200), NSWindowStyleMaskTitled);
    MovieViewController controller;
    putAfterWindow(window, controller);
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    controller.setMovie(movie);
    movie->player()->seekToAccurateTime(PlayerTest::seconds(1.5));
    ASSERT_TRUE(waitForTime(*movie, PlayerTest::seconds(1.5)));
    window.keyDown(keyEvent(NSEventVirtualKey::I, "i"));
    EXPECT_EQ(CMTimeCompare(movie->player()->clipStart(), PlayerTest::seconds(1.5)), 0);
    window.keyDown(keyEvent(NSEventVirtualKey::Space, " "));
    EXPECT_TRUE(movie->player()->playing());
    window.keyDown(keyEvent(NSEventVirtualKey::Space, " "));
    EXPECT_FALSE(movie->player()->playing());
}
