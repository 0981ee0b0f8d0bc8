// What the movie view shows is what a grab gives: the view's pixels over the picture's
// rectangle against the thumbnailer's picture of the same frame with the same edition.

#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieView.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "tests/MovieViews/MovieViewsTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace OrbelTest;
using namespace MovieViewsTest;
using PlayerTest::waitUntil;

namespace {

// Mean difference of grey levels (0 to 255) of two pictures brought to one small size.
double meanDifference(const QImage& a, const QImage& b)
{
    const QSize size(48, 48);
    const QImage x =
        a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage y =
        b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < size.height(); ++row)
        for (int column = 0; column < size.width(); ++column)
            sum += std::abs(qGray(x.pixel(column, row)) - qGray(y.pixel(column, row)));
    return sum / (size.width() * size.height());
}

} // namespace

TEST(MovieViewPixels, TheViewShowsThePictureAsTheThumbnailerMakesIt)
{
    const FixtureMovie fixtures[] = {FixtureMovie::Index25, FixtureMovie::Rotated90, FixtureMovie::Rotated180,
                                     FixtureMovie::Rotated270};
    const MovieEdition editions[] = {
        MovieEdition(),
        MovieEdition(Orientation::Right, false, false),
        MovieEdition(Orientation::Left, true, false),
        MovieEdition(Orientation::Down, false, true),
        MovieEdition(Orientation::Up, true, true),
    };
    for (const FixtureMovie fixture : fixtures) {
        for (const MovieEdition& edition : editions) {
            SCOPED_TRACE(fixtureName(fixture) + " edition " + std::to_string(int(edition.orientation))
                         + (edition.horizontalFlipped ? " h" : "") + (edition.verticalFlipped ? " v" : ""));
            MovieView view(CGRectMake(0, 0, 400, 300));
            const MovieRef movie = readyMovie(fixture);
            movie->setImageEdition(edition);
            view.setMovie(movie);
            // The first picture is drawn as it comes; in a view smaller than the picture, the
            // next ones come from copies scaled to the size the view was drawn at: both look the
            // same.
            struct Step {
                int frame;
                CGSize viewSize;
            };
            for (const Step step : {Step{30, CGSizeMake(400, 300)}, Step{60, CGSizeMake(200, 150)}}) {
                const int frame = step.frame;
                SCOPED_TRACE("frame " + std::to_string(frame));
                view.setFrameSize(step.viewSize);
                (void)view.grab();
                const CMTime time = PlayerTest::frameTime(fixture, frame);
                movie->player()->seekToAccurateTime(time);
                ASSERT_TRUE(
                    waitUntil([&] { return PlayerTest::shownFrameIndex(*movie->player()->avplayer()) == frame; }));
                ASSERT_TRUE(waitUntil(
                    [&] { return view.playerLayer()->contents() == movie->player()->currentPicture().image; }));

                MovieThumbnailer thumbnailer(*movie);
                thumbnailer.setEdition(edition);
                const CGImageRef grab = thumbnailer.imageAtAccurateTime(time);
                ASSERT_TRUE(grab);

                const QImage shown = view.grab().toImage();
                const QRect picture = view.qtRectFromBounds(view.videoRect()).toAlignedRect();
                const QImage expected = QtBridge::toQImage(*grab);
                // The picture's rectangle has the grab's shape.
                EXPECT_NEAR(double(picture.width()) / picture.height(), double(grab->width()) / grab->height(), 0.02);
                const double same = meanDifference(shown.copy(picture), expected);
                EXPECT_LT(same, 12.0);
                // And it tells turns apart: the picture turned a half more does not match.
                const double turned = meanDifference(shown.copy(picture), expected.mirrored(true, true));
                EXPECT_GT(turned, 3 * same + 20);
            }
        }
    }
}
