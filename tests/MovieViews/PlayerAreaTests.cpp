// The whole player area in a window, written as a picture; and the library's template images.

#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/AppKit/NSBundle+Images.h"
#include "Platform/Foundation/NSBundle.h"
#include "tests/MovieViews/MovieViewsTestSupport.h"
#include "tests/MovieViews/PlayerAreaWindow.h"
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace OrbelTest;
using namespace MovieViewsTest;
using PlayerTest::waitUntil;

// Goes through a PNG on disk and reads it back, so the checks see the pixels of the whole window
// rather than the state of single views.
TEST(PlayerArea, AWindowShowsThePictureTheTimelineAndTheTransportBar)
{
    PlayerAreaWindow area(CGSizeMake(480, 360));
    const MovieRef movie = readyMovie(FixtureMovie::Index25);
    area.window->makeKeyAndOrderFront();
    area.controller.setMovie(movie);
    MovieSlideBar* bar = area.controller.movieSlideBar();
    ASSERT_TRUE(waitUntil([&] { return area.controller.movieView()->playerLayer()->isReadyForDisplay(); }));
    // Thumbnails arrive over time. Without both waits the screenshot could be taken before the
    // picture or the strip is there, and the pixel checks below would fail by chance.
    ASSERT_TRUE(waitUntil([&] { return NSInteger(bar->thumbnails().size()) == bar->thumbnailsCount(); }));

    const auto png = sandboxDirectory() / "shots" / "player-area.png";
    ASSERT_TRUE(saveWindowScreenshot(*area.window, png));
    const QImage picture(QString::fromStdString(png.string()));
    ASSERT_FALSE(picture.isNull());
    // The stored frame's top-left cell is white: the picture's top-left shows it (4:3 in 4:3).
    EXPECT_GT(qGray(picture.pixel(20, 20)), 200);
    // The timeline's strip shows frames: white cells inside its black bar.
    const int barTop = picture.height() - int(bar->frame().origin.y + bar->frame().size.height);
    // The bar's frame counts y upwards and the picture's rows count downwards, so barTop is the
    // height less the bar's upper edge: a bar at y 30 and 50 high in a picture of 360 rows starts
    // at row 280. The loop samples one row, 20 below that, leaving out 40 columns at either end.
    int light = 0;
    for (int x = 40; x < picture.width() - 40; ++x)
        light += qGray(picture.pixel(x, barTop + 20)) > 200;
    EXPECT_GT(light, 20);
}

// The paths start with ":/", Qt's prefix for resources built into the program, so the images don't
// depend on files beside it.
TEST(OrbKit, TheTemplateImagesComeFromTheLibrarysBundleOnceEach)
{
    EXPECT_EQ(OrbKit::bundle().bundlePath(), ":/OrbelMovieKit");
    EXPECT_NE(OrbKit::bundle().bundlePath(), NSBundle::mainBundle()->bundlePath());
#define ORBKIT_EXPECT_IMAGE(member, resource)                                                                          \
    {                                                                                                                  \
        const NSImageRef& image = OrbKit::member();                                                                    \
        ASSERT_TRUE(image) << resource;                                                                                \
        EXPECT_TRUE(image->isValid()) << resource;                                                                     \
        EXPECT_TRUE(image->isTemplate()) << resource;                                                                  \
        EXPECT_EQ(image->name(), resource);                                                                            \
        EXPECT_EQ(&OrbKit::member(), &image);                                                                          \
    }
    // The list macro expands the check for its entries, so an image added there is tested without
    // a change here. Comparing addresses shows that a second call returns the same reference and
    // not a newly loaded image.
    ORBKIT_TEMPLATE_IMAGES(ORBKIT_EXPECT_IMAGE)
#undef ORBKIT_EXPECT_IMAGE
}

TEST(OrbKit, AnImageTheBundleDoesNotHoldIsNotFound)
{
    EXPECT_EQ(imageForResource(OrbKit::bundle(), "NoSuchTemplate"), nullptr);
    // Joined to the bundle's path this would lead back to an image that exists, as the next line
    // shows, so null here means that a resource name isn't followed as a path.
    EXPECT_EQ(imageForResource(OrbKit::bundle(), "../OrbelMovieKit/PlayTemplate"), nullptr);
    EXPECT_NE(imageForResource(OrbKit::bundle(), "PlayTemplate"), nullptr);
}
