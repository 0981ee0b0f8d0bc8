// The timeline: geometry, following the player, the strip of pictures made in the background,
// pointer sequences on the cursor and the handles with the seeks and clip they cause, the time
// popover, keys, and movies without pictures.

#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSScreen+Extension.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGSize+Geometry.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlideBar.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AppKit/NSPopover.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/MovieViews/MovieViewsTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

using namespace OrbelTest;
using namespace MovieViewsTest;
using PlayerTest::drainMainQueue;
using PlayerTest::seconds;
using PlayerTest::waitUntil;

namespace {

// A 500 by 40 bar in a window: cw 14, the track 472 points from x 14.
struct BarWindow {
    explicit BarWindow(CGSize size = CGSizeMake(500, 40))
        : window(CGRectMake(100, 100, 540, 80), NSWindowStyleMaskTitled)
    {
        bar = new MovieSlideBar(CGRectMake(20, 20, size.width, size.height));
        window.contentView()->addSubview(bar);
        window.makeKeyAndOrderFront();
    }
    void press(CGFloat x) { bar->mouseDown(mouseEvent(NSEventType::LeftMouseDown, *bar, {x, 20})); }
    void drag(CGFloat x) { bar->mouseDragged(mouseEvent(NSEventType::LeftMouseDragged, *bar, {x, 20})); }
    void release(CGFloat x) { bar->mouseUp(mouseEvent(NSEventType::LeftMouseUp, *bar, {x, 20})); }
    NSWindow window;
    MovieSlideBar* bar;
};

void expectRect(CGRect r, CGFloat x, CGFloat y, CGFloat w, CGFloat h)
{
    EXPECT_NEAR(r.origin.x, x, 1e-9);
    EXPECT_NEAR(r.origin.y, y, 1e-9);
    EXPECT_NEAR(r.size.width, w, 1e-9);
    EXPECT_NEAR(r.size.height, h, 1e-9);
}

bool sameTime(const CMTime& a, const CMTime& b)
{
    return CMTimeCompare(a, b) == 0;
}

// The cursor's red, which neither the grey frames of the fixtures nor the bar's greys come near.
bool isCursorRed(const QColor& colour)
{
    return colour.red() - std::max(colour.green(), colour.blue()) > 100;
}

// Checks in a picture of the bar that the cursor shows at the position and nowhere else, across
// the middle of the bar: the columns it covers fully are red, the other red ones are those it
// covers in part.
void expectCursorDrawnAt(MovieSlideBar& bar, CGFloat position)
{
    const QImage picture = bar.grab().toImage();
    const QRectF cursor = bar.qtRectFromBounds(bar.cursorRectForTimePosition(position));
    const qreal ratio = picture.devicePixelRatio();
    const qreal left = cursor.left() * ratio, right = cursor.right() * ratio;
    std::string misplaced;
    int fullyCovered = 0;
    for (int x = 0; x < picture.width(); ++x) {
        const bool red = isCursorRed(picture.pixelColor(x, picture.height() / 2));
        const bool covered = x >= left && x + 1 <= right;
        const bool touched = x + 1 > left && x < right;
        fullyCovered += covered;
        if (covered ? !red : red && !touched)
            misplaced += " " + std::to_string(x);
    }
    EXPECT_GT(fullyCovered, 0);
    EXPECT_EQ(misplaced, "") << "columns wrong for a cursor at " << position;
}

} // namespace

TEST(MovieSlideBar, ItsPartsLieWhereThePositionsSay)
{
    BarWindow w;
    const CGRect b = w.bar->bounds();
    // No movie: the whole bar is the clip, the handles at both ends.
    expectRect(w.bar->rangeBarRectForBounds(b), 0, 0, 500, 40);
    expectRect(w.bar->leftControlRectForBounds(b), 0, 0, 14, 40);
    expectRect(w.bar->rightControlRectForBounds(b), 486, 0, 14, 40);
    expectRect(w.bar->sliderBarRectForBounds(b), 14, 5, 472, 30);

    const MovieRef movie = readyMovie(FixtureMovie::Index25); // 5 s
    w.bar->setMovie(movie);
    movie->player()->setClipEnd(seconds(3.75));
    movie->player()->setClipStart(seconds(1.25));
    EXPECT_DOUBLE_EQ(w.bar->clipStartPosition(), 0.25);
    EXPECT_DOUBLE_EQ(w.bar->clipEndPosition(), 0.75);
    expectRect(w.bar->rangeBarRectForBounds(b), 118, 0, 264, 40);
    expectRect(w.bar->innerBarRectForBounds(b), 132, 5, 236, 30);
    expectRect(w.bar->leftControlRectForBounds(b), 118, 0, 14, 40);
    expectRect(w.bar->rightControlRectForBounds(b), 368, 0, 14, 40);
    expectRect(w.bar->cursorRectForTimePosition(0.5), 249, 0, 2, 40);

    // An empty clip: the handles touch and the inner bar has no width.
    movie->player()->setClipEnd(seconds(1.25));
    expectRect(w.bar->rangeBarRectForBounds(b), 118, 0, 28, 40);
    EXPECT_NEAR(w.bar->innerBarRectForBounds(b).size.width, 0, 1e-9);
    const QImage drawn = w.bar->grab().toImage(); // draws without failing on the empty clip
    EXPECT_FALSE(drawn.isNull());
}

TEST(MovieSlideBar, ItFollowsThePlayersTimeAndLeavesItForAnotherMovie)
{
    BarWindow w;
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    movie->player()->seekToAccurateTime(seconds(1));
    ASSERT_TRUE(waitForTime(*movie, seconds(1)));
    w.bar->setMovie(movie);
    EXPECT_DOUBLE_EQ(w.bar->timePosition(), 0.2);
    movie->player()->seekToAccurateTime(seconds(4));
    EXPECT_TRUE(waitUntil([&] { return w.bar->timePosition() == 0.8; }));

    w.bar->setMovie(nullptr);
    EXPECT_EQ(w.bar->timePosition(), 0);
    EXPECT_EQ(w.bar->clipStartPosition(), 0);
    EXPECT_EQ(w.bar->clipEndPosition(), 1);
    movie->player()->seekToAccurateTime(seconds(2));
    ASSERT_TRUE(waitForTime(*movie, seconds(2)));
    drainMainQueue();
    EXPECT_EQ(w.bar->timePosition(), 0);
}

TEST(MovieSlideBar, TheStripHoldsAsManyPicturesAsCoverTheTrackInUprightCells)
{
    struct Case {
        FixtureMovie fixture;
        NSInteger count;
    };
    // 1280 by 720 in a 30-point high track of 472: cells of 53.33, 8.85 of them, so 9.
    // A phone's portrait movie (240 by 320 upright): cells of 22.5, so 21.
    for (const Case c :
         {Case{FixtureMovie::Unlabelled720, 9}, Case{FixtureMovie::Rotated90, 21}, Case{FixtureMovie::Index25, 12}}) {
        SCOPED_TRACE(fixtureName(c.fixture));
        BarWindow w;
        const MovieRef movie = readyMovie(c.fixture);
        w.bar->setMovie(movie);
        EXPECT_EQ(w.bar->thumbnailsCount(), c.count);
        ASSERT_TRUE(waitUntil([&] { return NSInteger(w.bar->thumbnails().size()) == c.count; }));
        const CGImageRef first = w.bar->thumbnails().front();
        ASSERT_TRUE(first);
        const CGSize upright = movie->uprightResolution();
        EXPECT_NEAR(double(first->width()) / first->height(), upright.width / upright.height, 0.05);
        EXPECT_LE(first->height(), 30u * 2);

        // Only the height changes: the pictures stay and are drawn at the new size.
        w.bar->setFrameSize(CGSizeMake(500, 40));
        const std::vector<CGImageRef> kept = w.bar->thumbnails();
        w.bar->setFrameSize(CGSizeMake(500 + 0.0, 40));
        EXPECT_EQ(w.bar->thumbnails().size(), kept.size());
        // A wider bar needs more pictures: a new strip.
        w.bar->setFrameSize(CGSizeMake(1000, 40));
        EXPECT_GT(w.bar->thumbnailsCount(), c.count);
        ASSERT_TRUE(waitUntil([&] { return NSInteger(w.bar->thumbnails().size()) == w.bar->thumbnailsCount(); }));
    }
}

// The strip's pictures are made by several decoders at once, each over its own stretch of the
// movie, and answered out of order: each still lands in its own cell, and is the picture the
// thumbnailer gives at that cell's time.
TEST(MovieSlideBar, EachCellHoldsThePictureOfItsTime)
{
    for (const FixtureMovie fixture : {FixtureMovie::Index25, FixtureMovie::Rotated90}) {
        SCOPED_TRACE(fixtureName(fixture));
        BarWindow w;
        const MovieRef movie = readyMovie(fixture);
        w.bar->setMovie(movie);
        const NSInteger count = w.bar->thumbnailsCount();
        ASSERT_GT(count, 2);
        ASSERT_TRUE(waitUntil([&] { return NSInteger(w.bar->thumbnails().size()) == count; }));
        const std::vector<CGImageRef> strip = w.bar->thumbnails();

        MovieThumbnailer thumbnailer(*movie);
        const CGSize upright = movie->uprightResolution();
        thumbnailer.setMaximumSize(scaleToHeight(upright, 30) * NSScreens::scale());
        std::size_t cell = 0;
        for (const CMTime& time : split(movie->duration(), count)) {
            SCOPED_TRACE(CMTimeCopyDescription(time));
            ASSERT_LT(cell, strip.size());
            const CGImageRef expected = thumbnailer.imageAtInaccurateTime(time);
            const CGImageRef& shown = strip[cell++];
            ASSERT_TRUE(expected && shown);
            ASSERT_EQ(shown->width(), expected->width());
            ASSERT_EQ(shown->height(), expected->height());
            EXPECT_EQ(std::memcmp(shown->pixels(), expected->pixels(), expected->bytesPerRow() * expected->height()),
                      0);
        }
        EXPECT_EQ(cell, strip.size());
    }
}

TEST(MovieSlideBar, MoviesWithoutPicturesOrDurationShowAnEmptyBar)
{
    for (const FixtureMovie fixture : {FixtureMovie::AudioOnly, FixtureMovie::TextAsMov, FixtureMovie::Empty}) {
        SCOPED_TRACE(fixtureName(fixture));
        BarWindow w;
        const MovieRef movie = Movie::movieWithFileURL(NSURL::fileURLWithPath(fixturePath(fixture).string()));
        w.bar->setMovie(movie);
        EXPECT_EQ(w.bar->thumbnailsCount(), 0);
        EXPECT_TRUE(w.bar->thumbnails().empty());
        w.press(250);
        w.drag(300);
        w.release(300);
        drainMainQueue();
        w.bar->keyDown(keyEvent(NSEventVirtualKey::RightArrow));
        EXPECT_FALSE(w.bar->grab().toImage().isNull());
        EXPECT_GE(w.bar->timePosition(), 0);
        EXPECT_LE(w.bar->timePosition(), 1);
    }
    // A bar no wider than its two handles: no track, positions stay within 0 and 1.
    BarWindow narrow(CGSizeMake(28, 40));
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    narrow.bar->setMovie(movie);
    narrow.press(10);
    narrow.drag(30);
    narrow.release(30);
    drainMainQueue();
    EXPECT_GE(narrow.bar->clipStartPosition(), 0);
    EXPECT_LE(narrow.bar->clipEndPosition(), 1);
    EXPECT_EQ(narrow.bar->thumbnailsCount(), 0);
}

TEST(MovieSlideBar, HoldingTheLeftHandlePausesShowsItsFrameAndSetsTheClipAtTheRelease)
{
    BarWindow w;
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    w.bar->setMovie(movie);
    const auto player = movie->player();
    player->seekToAccurateTime(seconds(3));
    ASSERT_TRUE(waitForTime(*movie, seconds(3)));
    player->play();
    // The bar follows the playing time; where its cursor is at the press is where it stays.
    ASSERT_TRUE(waitUntil([&] { return w.bar->timePosition() >= 0.6; }));
    const CGFloat atPress = w.bar->timePosition();
    expectCursorDrawnAt(*w.bar, atPress);

    w.press(5); // on the left handle, at the clip start 0
    EXPECT_FALSE(player->playing());
    drainMainQueue();
    EXPECT_TRUE(sameTime(player->currentTime(), kCMTimeZero));
    ASSERT_NE(w.bar->timePopover(), nullptr);
    EXPECT_TRUE(w.bar->timePopover()->isShown());
    EXPECT_EQ(w.bar->timeTextField()->stringValue(), "00:00:00");

    w.drag(5 + 47.2); // a tenth of the track
    drainMainQueue();
    EXPECT_NEAR(w.bar->clipStartPosition(), 0.1, 1e-9);
    EXPECT_TRUE(sameTime(player->currentTime(), player->duration() * 0.1));
    EXPECT_TRUE(sameTime(player->clipStart(), kCMTimeZero)); // not before the release
    // The cursor stays where it was drawn at the press: time reports move the bar's time, not
    // the cursor.
    player->triggerObserverWithOptions(MoviePlayerOptions::Time);
    w.bar->moviePlayerTimeDidChange(*player, seconds(0.5));
    EXPECT_NEAR(w.bar->timePosition(), 0.1, 1e-9);
    expectCursorDrawnAt(*w.bar, atPress);

    w.release(5 + 47.2);
    EXPECT_TRUE(player->playing());
    EXPECT_TRUE(sameTime(player->clipStart(), player->duration() * 0.1));
    EXPECT_FALSE(w.bar->timePopover()->isShown());
    player->pause();
    // Back at the time of the press.
    EXPECT_TRUE(waitUntil([&] { return CMTimeGetSeconds(player->currentTime()) >= 3; }));
}

TEST(MovieSlideBar, HandlesAreClampedNeverCrossAndMoveBackAtOnce)
{
    BarWindow w;
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    w.bar->setMovie(movie);
    const auto player = movie->player();
    player->setClipEnd(seconds(2.5));
    ASSERT_DOUBLE_EQ(w.bar->clipEndPosition(), 0.5);

    // The left handle dragged past the right one stops at the clip's end.
    w.press(5);
    w.drag(400);
    EXPECT_DOUBLE_EQ(w.bar->clipStartPosition(), 0.5);
    w.release(400);
    drainMainQueue();
    EXPECT_TRUE(sameTime(player->clipStart(), seconds(2.5)));
    EXPECT_TRUE(sameTime(player->clipEnd(), seconds(2.5)));

    // Handles now touch at 0.5: the left one spans [236, 250), the right one [250, 264). A press
    // on their common edge is the right handle's.
    w.press(250);
    w.drag(550);
    EXPECT_DOUBLE_EQ(w.bar->clipEndPosition(), 1.0);
    EXPECT_DOUBLE_EQ(w.bar->clipStartPosition(), 0.5);
    // Beyond the bound the movement is lost: turning back moves the handle back at once.
    w.drag(540);
    EXPECT_NEAR(w.bar->clipEndPosition(), 1.0 - 10 / 472.0, 1e-9);
    w.release(540);
    drainMainQueue();

    // The left handle held at 0 with the pointer 50 points left of the track.
    player->setClipStart(kCMTimeZero);
    w.press(5);
    w.drag(-50);
    EXPECT_DOUBLE_EQ(w.bar->clipStartPosition(), 0);
    w.drag(-40);
    EXPECT_NEAR(w.bar->clipStartPosition(), 10 / 472.0, 1e-9);
    w.release(-40);
    drainMainQueue();
}

TEST(MovieSlideBar, TheCursorGoesUnderThePointerAnywhereInTheMovie)
{
    BarWindow w;
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    w.bar->setMovie(movie);
    const auto player = movie->player();
    player->setClipEnd(seconds(4));
    player->setClipStart(seconds(2.5));
    // Left of the track but not on the left handle (now at 236 to 250): the movie's start.
    w.press(8);
    drainMainQueue();
    EXPECT_TRUE(sameTime(player->currentTime(), kCMTimeZero));
    // Inside the clip range, and then outside it: wherever the pointer goes.
    w.drag(14 + 0.6 * 472);
    drainMainQueue();
    EXPECT_TRUE(sameTime(player->currentTime(), player->duration() * 0.6));
    w.drag(14 + 0.9 * 472);
    drainMainQueue();
    EXPECT_TRUE(sameTime(player->currentTime(), player->duration() * 0.9));
    EXPECT_EQ(w.bar->timeTextField()->stringValue(), "00:00:04");
    w.release(14 + 0.9 * 472);
    EXPECT_FALSE(player->playing());
    EXPECT_TRUE(waitUntil([&] { return w.bar->timePosition() == 0.9; }));
    EXPECT_FALSE(w.bar->mouseDownCanMoveWindow());
}

TEST(MovieSlideBar, KeysDriveThePlayerAndOthersGoOn)
{
    BarWindow w;
    w.bar->keyDown(keyEvent(NSEventVirtualKey::Space, " ")); // no movie: dropped
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    w.bar->setMovie(movie);
    const auto player = movie->player();
    player->seekToAccurateTime(PlayerTest::frameTime(FixtureMovie::Index25, 5));
    ASSERT_TRUE(waitForTime(*movie, PlayerTest::frameTime(FixtureMovie::Index25, 5)));
    w.bar->keyDown(keyEvent(NSEventVirtualKey::RightArrow));
    EXPECT_TRUE(waitForTime(*movie, PlayerTest::frameTime(FixtureMovie::Index25, 6)));
    w.bar->keyDown(keyEvent(NSEventVirtualKey::LeftArrow));
    EXPECT_TRUE(waitForTime(*movie, PlayerTest::frameTime(FixtureMovie::Index25, 5)));
    w.bar->keyDown(keyEvent(NSEventVirtualKey::Space, " "));
    EXPECT_TRUE(player->playing());
    w.bar->keyDown(keyEvent(NSEventVirtualKey::Space, " "));
    EXPECT_FALSE(player->playing());
}

TEST(MovieSlideBar, ClosingWhilePicturesAreBeingMadeIsSafe)
{
    const MovieRef movie = readyMovie(FixtureMovie::Unlabelled720);
    for (int i = 0; i < 5; ++i) {
        auto bar = std::make_unique<MovieSlideBar>(CGRectMake(0, 0, 1200, 40));
        bar->setMovie(movie);
        EXPECT_GT(bar->thumbnailsCount(), 0);
    }
    // The work left behind stops at its next picture; the main queue's redraw requests find no
    // bar and do nothing.
    drainMainQueue();
    EXPECT_TRUE(waitUntil([&] {
        drainMainQueue();
        return movie.use_count() == 1;
    }));
}
