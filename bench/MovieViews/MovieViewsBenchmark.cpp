// Measures the movie views on movies it makes itself (1920x1080 H.264 at 30 fps, a keyframe
// every 2 seconds, AAC sound), on the display Qt finds (Xvfb under xvfb-run), on the cores it is
// given (taskset -c 0,1 for the 2 cores of the goal):
//  1. playing at rate 1 in a 1280 by 720 movie view: pictures shown and dropped by the player,
//     and the main thread's time per shown picture: the view's painting of each new picture
//     (scaling it into the view and drawing it), and all the main thread's processor time
//     (painting, the picture hand-over, time reports, the event loop) over the pictures shown;
//  2. the timeline's picture strip of a 60-second movie in a 1280-point bar: the time from the
//     window showing to the last picture, against ffmpeg writing as many keyframe thumbnails of
//     the same height (-skip_frame nokey), measured in the same run.
//
//   taskset -c 0,1 xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/MovieViews/bench_movie_views
//       [--seconds N] [--work DIR]

#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlideBar.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieView.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieWindow.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/Dispatch/DispatchQt.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace Bench;

namespace {

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A movie view that times its painting of each new picture.
class TimedMovieView : public MovieView {
public:
    using MovieView::MovieView;
    std::vector<double> paintMilliseconds;
    std::vector<double> paintCpuMilliseconds; // the main thread's own share of it

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const auto start = Clock::now();
        const double cpuStart = threadCpuSeconds();
        MovieView::paintEvent(event);
        const double ms = secondsSince(start) * 1000;
        const double cpuMs = (threadCpuSeconds() - cpuStart) * 1000;
        const auto& layer = playerLayer();
        if (layer && layer->contents() && layer->contents() != m_lastPainted) {
            m_lastPainted = layer->contents();
            paintMilliseconds.push_back(ms);
            paintCpuMilliseconds.push_back(cpuMs);
        }
    }

private:
    CGImageRef m_lastPainted;
};

// Runs the event loop, sleeping while there is nothing to do, so that the main thread's
// processor time is the views' and the player's, not a waiting loop's.
void runFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

bool runUntil(const std::function<bool()>& done, double limit)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > qint64(limit * 1000))
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
}

fs::path makeMovie(const fs::path& work, int seconds)
{
    const fs::path movie = work / ("movie-1080p30-gop60-" + std::to_string(seconds) + "s.mp4");
    const bool made = makeOnce(movie, [&](const fs::path& part) -> std::vector<std::string> {
        return {"ffmpeg",       "-v",
                "error",        "-y",
                "-f",           "lavfi",
                "-i",           "testsrc2=size=1920x1080:rate=30",
                "-f",           "lavfi",
                "-i",           "sine=frequency=440:sample_rate=48000",
                "-t",           std::to_string(seconds),
                "-c:v",         "libx264",
                "-preset",      "veryfast",
                "-pix_fmt",     "yuv420p",
                "-x264-params", "keyint=60:min-keyint=60:scenecut=0:bframes=3",
                "-c:a",         "aac",
                "-shortest",    part.string()};
    });
    return made ? movie : fs::path();
}

} // namespace

int main(int argc, char** argv)
{
    double playSeconds = 20;
    fs::path work = fs::temp_directory_path() / "kadrix-movie-views-bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds")
            playSeconds = std::max(5.0, std::atof(argv[i + 1]));
        else if (option == "--work")
            work = argv[i + 1];
    }
    QApplication application(argc, argv);
    dispatchInstallQtMainQueueIntegration();
    std::printf("cores: %u usable\n", std::thread::hardware_concurrency());
    fs::create_directories(work);
    const fs::path path = makeMovie(work, 60);
    if (path.empty()) {
        std::fprintf(stderr, "ffmpeg could not make the movie\n");
        return 1;
    }

    // --- 1. Playback in a 1280 by 720 movie view.
    {
        MovieWindow window(CGRectMake(0, 0, 1280, 720), NSWindowStyleMaskTitled);
        auto* view = new TimedMovieView(CGRectMake(0, 0, 1280, 720));
        view->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
        window.contentView()->addSubview(view);
        window.makeKeyAndOrderFront();
        const MovieRef movie = Movie::movieWithFileURL(NSURL::fileURLWithPath(path.string()));
        view->setMovie(movie);
        const auto player = movie->player();
        if (!runUntil([&] { return view->playerLayer()->isReadyForDisplay(); }, 30)) {
            std::fprintf(stderr, "no picture\n");
            return 1;
        }
        runFor(0.5);
        view->paintMilliseconds.clear();
        view->paintCpuMilliseconds.clear();
        const auto before = player->avplayer()->playbackStatistics();
        const double cpuBefore = threadCpuSeconds();
        player->play();
        runFor(playSeconds);
        player->pause();
        const double mainCpu = threadCpuSeconds() - cpuBefore;
        const auto after = player->avplayer()->playbackStatistics();
        const auto presented = after.picturesPresented - before.picturesPresented;
        const auto dropped = after.picturesDropped - before.picturesDropped;
        std::printf("\nplaying %.0f s at rate 1 in a 1280x720 movie view:\n", playSeconds);
        std::printf("  pictures presented by the player: %lld, dropped: %lld (expected about %.0f)\n",
                    (long long)presented, (long long)dropped, playSeconds * 30);
        std::printf("  new pictures painted by the view: %zu\n", view->paintMilliseconds.size());
        std::printf("  painting a new picture: median %.2f ms, max %.2f ms\n", median(view->paintMilliseconds),
                    view->paintMilliseconds.empty()
                        ? 0.0
                        : *std::max_element(view->paintMilliseconds.begin(), view->paintMilliseconds.end()));
        std::printf("  of which the main thread's own processor time: median %.2f ms\n",
                    median(view->paintCpuMilliseconds));
        std::printf("  main thread's processor time per presented picture: %.2f ms\n",
                    presented > 0 ? mainCpu * 1000 / double(presented) : 0.0);
        const double paintMedian = median(view->paintMilliseconds);
        const bool smooth = presented > 0 && dropped == 0 && !view->paintMilliseconds.empty() && paintMedian <= 8.0;
        std::printf("verdict: playing at rate 1, no picture dropped and painting at most 8 ms at the median "
                    "(%lld dropped, %.2f ms): %s\n",
                    (long long)dropped, paintMedian, smooth ? "met" : "NOT met");
        view->setMovie(nullptr);
    }

    // --- 2. The timeline's strip of a 60-second movie in a 1280-point bar.
    {
        MovieWindow window(CGRectMake(0, 0, 1280, 40), NSWindowStyleMaskTitled);
        const MovieRef movie = Movie::movieWithFileURL(NSURL::fileURLWithPath(path.string()));
        movie->playable(); // the asset loads as it would while the document opens
        auto* bar = new MovieSlideBar(CGRectMake(0, 0, 1280, 40));
        bar->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
        window.contentView()->addSubview(bar);
        const auto start = Clock::now();
        window.makeKeyAndOrderFront();
        bar->setMovie(movie);
        const NSInteger count = bar->thumbnailsCount();
        const bool complete = runUntil([&] { return NSInteger(bar->thumbnails().size()) == count; }, 60);
        const double stripSeconds = secondsSince(start);
        const CGImageRef first = bar->thumbnails().empty() ? CGImageRef() : bar->thumbnails().front();
        const int height = first ? int(first->height()) : 30;

        const fs::path out = work / "thumbnails";
        fs::remove_all(out);
        fs::create_directories(out);
        const auto ffmpegStart = Clock::now();
        const bool ran = run({"ffmpeg", "-v", "error", "-y", "-skip_frame", "nokey", "-i", path.string(), "-vf",
                              "scale=-2:" + std::to_string(height), "-fps_mode", "passthrough", "-frames:v",
                              std::to_string(count), (out / "%03d.png").string()});
        const double ffmpegSeconds = secondsSince(ffmpegStart);
        std::size_t written = 0;
        for (const auto& entry : fs::directory_iterator(out))
            written += entry.is_regular_file();
        std::printf("\nthe timeline's strip of a 60 s 1080p movie in a 1280-point bar:\n");
        std::printf("  %lld pictures of %d pixels high, complete: %s, %.3f s from the window showing\n",
                    (long long)count, height, complete ? "yes" : "no", stripSeconds);
        std::printf("  ffmpeg writing %zu keyframe thumbnails (-skip_frame nokey, scaled): %.3f s%s\n", written,
                    ffmpegSeconds, ran ? "" : " (failed)");
        const bool quick = complete && stripSeconds <= 1.0;
        const bool beatsPeer = complete && ran && stripSeconds <= ffmpegSeconds;
        std::printf("verdict: the strip complete within 1 s of the window showing (%.3f s): %s\n", stripSeconds,
                    quick ? "met" : "NOT met");
        std::printf("verdict: the strip in no more time than ffmpeg (%.3f s against %.3f s): %s\n", stripSeconds,
                    ffmpegSeconds, beatsPeer ? "met" : "NOT met");
        bar->setMovie(nullptr);
    }
    return 0;
}
