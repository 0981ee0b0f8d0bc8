// The movie picture: the player layer turned and mirrored by the natural orientation and the
// edition, its frame and the picture's rectangle, the same movie kept, edition changes followed,
// double clicks and keys.

#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieView.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "tests/MovieViews/MovieViewsTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace OrbelTest;
using namespace MovieViewsTest;
using PlayerTest::waitUntil;

namespace {

struct TransformCase {
    // Its natural orientation: Index25 Up, Rotated90 Left (a phone's portrait movie, shown turned
    // a quarter clockwise), Rotated180 Down, Rotated270 Right.
    FixtureMovie fixture;
    Orientation edition;
    bool horizontalFlipped;
    bool verticalFlipped;
    CGAffineTransform expected; // in a 400 by 200 view
};

void expectNear(const CGAffineTransform& t, const CGAffineTransform& u)
{
    EXPECT_NEAR(t.a, u.a, 1e-9);
    EXPECT_NEAR(t.b, u.b, 1e-9);
    EXPECT_NEAR(t.c, u.c, 1e-9);
    EXPECT_NEAR(t.d, u.d, 1e-9);
    EXPECT_NEAR(t.tx, u.tx, 1e-9);
    EXPECT_NEAR(t.ty, u.ty, 1e-9);
}

// A view that records the keys that reach it from its subviews.
class KeyRecorder : public NSView {
public:
    using NSView::NSView;
    void keyDown(const NSEvent& event) override { keys.push_back(event.keyCode()); }
    std::vector<std::uint16_t> keys;
};

} // namespace

TEST(MovieView, TheLayerTurnsByTheNaturalOrientationThenTheEditionThenMirrors)
{
    // Rotations by 3π/2 (a quarter clockwise on screen, y up) and π/2; a natural quarter turn
    // scales by width ÷ height (2), an edition's quarter turn by height ÷ width (0.5). Each
    // turn shows the picture as the thumbnailer makes it (checked by pixels elsewhere).
    const std::vector<TransformCase> cases = {
        {FixtureMovie::Index25, Orientation::Up, false, false, {1, 0, 0, 1, 0, 0}},
        {FixtureMovie::Index25, Orientation::Right, false, false, {0, -0.5, 0.5, 0, 0, 0}},
        {FixtureMovie::Index25, Orientation::Left, false, false, {0, 0.5, -0.5, 0, 0, 0}},
        {FixtureMovie::Index25, Orientation::Down, false, false, {-1, 0, 0, -1, 0, 0}},
        {FixtureMovie::Index25, Orientation::Up, true, false, {-1, 0, 0, 1, 0, 0}},
        {FixtureMovie::Index25, Orientation::Up, false, true, {1, 0, 0, -1, 0, 0}},
        {FixtureMovie::Rotated90, Orientation::Up, false, false, {0, -2, 2, 0, 0, 0}},
        // Natural Left, then the edition's Right: a half turn with a net scale of 1.
        {FixtureMovie::Rotated90, Orientation::Right, false, false, {-1, 0, 0, -1, 0, 0}},
        // On a picture stored on its side, a horizontal mirror is the stored picture's vertical one.
        {FixtureMovie::Rotated90, Orientation::Up, true, false, {0, -2, -2, 0, 0, 0}},
        {FixtureMovie::Rotated90, Orientation::Up, false, true, {0, 2, 2, 0, 0, 0}},
        {FixtureMovie::Rotated270, Orientation::Up, false, false, {0, 2, -2, 0, 0, 0}},
        {FixtureMovie::Rotated270, Orientation::Up, true, false, {0, 2, 2, 0, 0, 0}},
        {FixtureMovie::Rotated270, Orientation::Left, false, false, {-1, 0, 0, -1, 0, 0}},
        {FixtureMovie::Rotated180, Orientation::Up, false, false, {-1, 0, 0, -1, 0, 0}},
        {FixtureMovie::Rotated180, Orientation::Left, false, false, {0, -0.5, 0.5, 0, 0, 0}},
        {FixtureMovie::Rotated180, Orientation::Up, true, true, {1, 0, 0, 1, 0, 0}},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(fixtureName(c.fixture) + " edition " + std::to_string(int(c.edition))
                     + (c.horizontalFlipped ? " h" : "") + (c.verticalFlipped ? " v" : ""));
        MovieView view(CGRectMake(0, 0, 400, 200));
        const MovieRef movie = readyMovie(c.fixture);
        movie->setImageEdition(MovieEdition(c.edition, c.horizontalFlipped, c.verticalFlipped));
        view.setMovie(movie);
        ASSERT_NE(view.playerLayer(), nullptr);
        expectNear(view.playerLayer()->affineTransform(), c.expected);
        // The frame is set after the transform: the turned layer covers the view exactly.
        const CGRect frame = view.playerLayer()->frame();
        EXPECT_NEAR(frame.origin.x, 0, 1e-9);
        EXPECT_NEAR(frame.origin.y, 0, 1e-9);
        EXPECT_NEAR(frame.size.width, 400, 1e-9);
        EXPECT_NEAR(frame.size.height, 200, 1e-9);
    }
}

TEST(MovieView, AQuarterTurnedPictureFitsTheViewTurned)
{
    // A phone's portrait movie (stored 320 by 240, shown turned a quarter) in a 400 by 200
    // view: the layer's bounds are 100 by 200, the stored picture sits in them at 100 by 75, and
    // turned and scaled by 2 it shows 150 by 200, centred.
    MovieView view(CGRectMake(0, 0, 400, 200));
    const MovieRef movie = readyMovie(FixtureMovie::Rotated90);
    view.setMovie(movie);
    const CGRect bounds = view.playerLayer()->bounds();
    EXPECT_NEAR(bounds.size.width, 100, 1e-9);
    EXPECT_NEAR(bounds.size.height, 200, 1e-9);
    ASSERT_TRUE(waitUntil([&] { return view.playerLayer()->isReadyForDisplay(); }));
    const CGRect video = view.videoRect();
    EXPECT_NEAR(video.origin.x, 125, 1e-9);
    EXPECT_NEAR(video.origin.y, 0, 1e-9);
    EXPECT_NEAR(video.size.width, 150, 1e-9);
    EXPECT_NEAR(video.size.height, 200, 1e-9);

    // Upright in the same view: 4:3 fitted to the height, centred.
    view.setMovie(readyMovie(FixtureMovie::Index25));
    ASSERT_TRUE(waitUntil([&] { return view.playerLayer()->isReadyForDisplay(); }));
    const CGRect upright = view.videoRect();
    EXPECT_NEAR(upright.size.width, 200.0 * 4 / 3, 1e-9);
    EXPECT_NEAR(upright.size.height, 200, 1e-9);
    EXPECT_NEAR(upright.origin.x, (400 - 200.0 * 4 / 3) / 2, 1e-9);
}

TEST(MovieView, TheSameMovieKeepsItsLayerAndNoMovieShowsTheBounds)
{
    MovieView view(CGRectMake(0, 0, 320, 180));
    EXPECT_EQ(view.videoRect(), CGRectMake(0, 0, 320, 180));
    EXPECT_EQ(view.playerLayer(), nullptr);
    ASSERT_NE(view.layer(), nullptr);

    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    view.setMovie(movie);
    const auto layer = view.playerLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->superlayer(), view.layer().get());
    view.setMovie(movie);
    EXPECT_EQ(view.playerLayer(), layer);
    EXPECT_EQ(view.layer()->sublayers().size(), 1u);

    view.setMovie(nullptr);
    EXPECT_EQ(view.playerLayer(), nullptr);
    EXPECT_EQ(layer->superlayer(), nullptr);
    EXPECT_TRUE(view.layer()->sublayers().empty());
    EXPECT_EQ(view.videoRect(), CGRectMake(0, 0, 320, 180));
}

TEST(MovieView, APlayableMovieIsTurnedAgainAtEachEditionAndAnUnplayableOneIsNot)
{
    MovieView view(CGRectMake(0, 0, 400, 200));
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    view.setMovie(movie);
    movie->changeImageEdition([](MovieEdition& e) { e.rotateRightInPlace(); });
    expectNear(view.playerLayer()->affineTransform(), {0, -0.5, 0.5, 0, 0, 0});
    movie->changeImageEdition([](MovieEdition& e) { e.flipHorizontallyInPlace(); });
    expectNear(view.playerLayer()->affineTransform(), {0, 0.5, 0.5, 0, 0, 0});

    // Another movie: the old one's editions no longer reach the view.
    const MovieRef other = readyMovie(FixtureMovie::Index25);
    view.setMovie(other);
    movie->changeImageEdition([](MovieEdition& e) { e.rotateLeftInPlace(); });
    expectNear(view.playerLayer()->affineTransform(), {1, 0, 0, 1, 0, 0});

    const MovieRef unplayable = missingMovie();
    ASSERT_FALSE(unplayable->playable());
    view.setMovie(unplayable);
    ASSERT_NE(view.playerLayer(), nullptr); // a layer all the same, showing nothing
    unplayable->changeImageEdition([](MovieEdition& e) { e.rotateRightInPlace(); });
    expectNear(view.playerLayer()->affineTransform(), {1, 0, 0, 1, 0, 0});
}

TEST(MovieView, AResizeTurnsThePictureForTheNewShapeAtOnce)
{
    MovieView view(CGRectMake(0, 0, 400, 200));
    const MovieRef movie = readyMovie(FixtureMovie::Rotated90);
    view.setMovie(movie);
    view.setFrameSize(CGSizeMake(300, 300));
    expectNear(view.playerLayer()->affineTransform(), {0, -1, 1, 0, 0, 0});
    // No animation: the layer shows its new geometry now.
    EXPECT_TRUE(view.playerLayer()->animationKeys().empty());
    EXPECT_NEAR(view.playerLayer()->frame().size.width, 300, 1e-9);
}

TEST(MovieView, ADoubleClickPlaysOrPausesAndSingleClicksDoNothing)
{
    MovieView view(CGRectMake(0, 0, 200, 100));
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    view.setMovie(movie);
    const auto player = movie->player();
    view.mouseDown(mouseEvent(NSEventType::LeftMouseDown, view, {50, 50}, 1));
    view.mouseUp(mouseEvent(NSEventType::LeftMouseUp, view, {50, 50}, 1));
    view.mouseDown(mouseEvent(NSEventType::LeftMouseDown, view, {50, 50}, 1));
    view.mouseUp(mouseEvent(NSEventType::LeftMouseUp, view, {50, 50}, 1));
    EXPECT_FALSE(player->playing());
    view.mouseUp(mouseEvent(NSEventType::LeftMouseUp, view, {50, 50}, 2));
    EXPECT_TRUE(player->playing());
    view.mouseUp(mouseEvent(NSEventType::LeftMouseUp, view, {50, 50}, 3));
    EXPECT_TRUE(player->playing());
    view.mouseUp(mouseEvent(NSEventType::LeftMouseUp, view, {50, 50}, 2));
    EXPECT_FALSE(player->playing());
    EXPECT_FALSE(view.mouseDownCanMoveWindow());
}

TEST(MovieView, KeysDriveThePlayerAndWithoutAMovieAreSwallowed)
{
    KeyRecorder parent(CGRectMake(0, 0, 300, 200));
    auto* view = new MovieView(CGRectMake(0, 0, 200, 100));
    parent.addSubview(view);

    view->keyDown(keyEvent(NSEventVirtualKey::Space, " "));
    view->keyDown(keyEvent(NSEventVirtualKey::A, "a"));
    EXPECT_TRUE(parent.keys.empty());

    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    view->setMovie(movie);
    const auto player = movie->player();
    player->seekToAccurateTime(PlayerTest::frameTime(FixtureMovie::Index25, 10));
    ASSERT_TRUE(waitForTime(*movie, PlayerTest::frameTime(FixtureMovie::Index25, 10)));
    view->keyDown(keyEvent(NSEventVirtualKey::RightArrow));
    EXPECT_TRUE(waitForTime(*movie, PlayerTest::frameTime(FixtureMovie::Index25, 11)));
    view->keyDown(keyEvent(NSEventVirtualKey::LeftArrow));
    EXPECT_TRUE(waitForTime(*movie, PlayerTest::frameTime(FixtureMovie::Index25, 10)));
    view->keyDown(keyEvent(NSEventVirtualKey::Space, " "));
    EXPECT_TRUE(player->playing());
    view->keyDown(keyEvent(NSEventVirtualKey::Space, " "));
    EXPECT_FALSE(player->playing());
    view->keyDown(keyEvent(NSEventVirtualKey::A, "a"));
    EXPECT_EQ(parent.keys, std::vector<std::uint16_t>{NSEventVirtualKey::A});
}
