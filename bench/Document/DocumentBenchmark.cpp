// Measures the grab document in an offscreen window on movies it makes itself (1920x1080 and
// 3840x2160 H.264 at 30 fps, a keyframe every 250 frames, as x264 makes by default):
//   1. a grab by hand of a paused 1080p frame: from the press to its cell in the strip, against
//      `ffmpeg -ss` writing that one frame as PNG (medians of --runs, and the slowest);
//      the target: the cell within 100 ms;
//   2. the longest stall of the main queue (a 2 ms heartbeat on it) during 100 automatic grabs
//      of the 1080p movie, against the same heartbeat while the document is idle;
//      the target: never more than 20 ms;
//   3. the resident size of a document holding 500 grabs of the 4K movie, against the size
//      before its grabs; the target: below 400 MB (only thumbnails are kept);
//   4. playing the 4K movie for 4 s: pictures shown and dropped, the resident size meanwhile and
//      once paused.
//
//   scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -- bench_document
//   build/release/bench/Document/bench_document [--runs N] [--work DIR] [--only idle|memory|hand|play|auto]
//
// `--only` runs one part: "idle" opens the 4K movie, waits and quits (for heap profilers).

#include "Kadrix/Core/Sources/Document/Document.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Dispatch/DispatchQt.h"
#include "bench/BenchSupport.h"

#include <QApplication>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Bench;

namespace {

std::optional<fs::path> makeMovie(const fs::path& work, const std::string& size, int seconds)
{
    fs::create_directories(work);
    const fs::path movie = work / ("movie-" + size + "-" + std::to_string(seconds) + "s.mp4");
    const bool made = makeOnce(movie, [&](const fs::path& part) -> std::vector<std::string> {
        return {"ffmpeg",       "-v",
                "error",        "-y",
                "-f",           "lavfi",
                "-i",           "testsrc2=size=" + size + ":rate=30",
                "-t",           std::to_string(seconds),
                "-c:v",         "libx264",
                "-preset",      "veryfast",
                "-pix_fmt",     "yuv420p",
                "-x264-params", "keyint=250:min-keyint=250:scenecut=0:bframes=3",
                part.string()};
    });
    return made ? std::optional<fs::path>(movie) : std::nullopt;
}

bool runUntil(const std::function<bool()>& predicate, double seconds = 600)
{
    return dispatch_main_queue_run_until(predicate, seconds);
}

std::unique_ptr<Document> openDocument(const fs::path& movie)
{
    auto document = std::make_unique<Document>();
    if (!document->initWithContentsOfURL(NSURL::fileURLWithPath(movie.string()), "public.movie"))
        return nullptr;
    document->makeWindowControllers();
    document->showWindows();
    return document;
}

// Pauses on the frame at `seconds` and waits until it is on screen, as a user sees it before
// pressing the grab button.
bool seekExactly(Document& document, double seconds)
{
    const CMTime time = CMTimeMakeWithSeconds(seconds, 600);
    document.movie()->player()->pause();
    bool finished = false;
    bool done = false;
    document.movie()->avplayer()->seekToTime(time, kCMTimeZero, kCMTimeZero, [&](bool completed) {
        finished = completed;
        done = true;
    });
    return runUntil([&] { return done; }, 30) && finished
        && CMTimeCompare(document.movie()->player()->currentTime(), time) == 0;
}

// The resident size now, in megabytes.
double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A heartbeat on the main queue every 2 ms; the longest gap between two beats is the longest
// time the main thread was kept from the queue.
class Heartbeat {
public:
    void start()
    {
        m_running = true;
        m_last = Clock::now();
        beat();
    }
    void stop() { m_running = false; }
    double longestGapMilliseconds() const { return m_longest * 1000.0; }

private:
    void beat()
    {
        if (!m_running)
            return;
        const auto now = Clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double>(now - m_last).count());
        m_last = now;
        GCDBlock::after(GCDQueue::Main(), 0.002, [this] { beat(); });
    }

    bool m_running = false;
    Clock::time_point m_last;
    double m_longest = 0;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    dispatchInstallQtMainQueueIntegration();
    const RunOptions options = runOptionsFrom(argc, argv, 5, "kadrix-document-bench");
    std::string only;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--only")
            only = argv[i + 1];
    const auto runs = [&](const char* part) { return only.empty() || only == part; };
    const auto hd = makeMovie(options.work, "1920x1080", 10);
    const auto uhd = makeMovie(options.work, "3840x2160", 5);
    if (!hd || !uhd) {
        std::fprintf(stderr, "ffmpeg could not make the movies\n");
        return 1;
    }

    if (only == "idle") {
        auto document = openDocument(*uhd);
        if (!document)
            return 1;
        runUntil([] { return false; }, 2.0);
        const auto threads = std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
        std::printf("an idle document of the 4K movie: resident %.0f MB, %ld threads\n", residentMegabytes(),
                    static_cast<long>(threads));
        // Without closing: a heap profiler lists what the document holds as left at exit.
        std::fflush(stdout);
        std::exit(0);
    }

    // --- 3. 500 grabs of a 4K movie, first, while the process holds nothing else.
    if (runs("memory")) {
        auto document = openDocument(*uhd);
        if (!document)
            return 1;
        runUntil([] { return false; }, 0.5);
        const double before = residentMegabytes();
        GeneratePopoverController& popover = document->generatePopoverController();
        popover.setTimeRange(CMTimeRangeFromTimeToTime(kCMTimeZero, CMTimeMakeWithSeconds(5, 600)));
        popover.setFramesCount(500);
        const auto start = Clock::now();
        document->generateAutoGrabs(nullptr);
        runUntil([&] { return !document->isProcessing(); });
        runUntil([] { return false; }, 1.5);
        const double after = residentMegabytes();
        // What the allocator keeps of memory freed by the decoding threads is not the document's.
        const auto trimStart = Clock::now();
        malloc_trim(0);
        const double trimSeconds = secondsSince(trimStart);
        const double trimmed = residentMegabytes();
        std::printf("500 grabs of the 4K movie: %.1f s; resident %.0f MB (%.0f MB once the allocator returns what "
                    "is free; before the grabs %.0f MB, peak %.0f MB)\n",
                    secondsSince(start), after, trimmed, before, double(peakKilobytes()) / 1024.0);
        std::printf("(trimming the allocator's free memory took %.1f ms)\n", trimSeconds * 1000);
        std::printf("target: below 400 MB %s\n", after < 400 ? "met" : "NOT met");
        if (only == "memory") {
            // Without closing: a heap profiler lists what the document holds as left at exit.
            std::fflush(stdout);
            std::exit(0);
        }
        document->close();
    }
    // --- 1. A grab by hand.
    std::vector<double> ours;
    std::vector<double> theirs;
    if (runs("hand")) {
        auto document = openDocument(*hd);
        if (!document)
            return 1;
        for (int run = 0; run < options.runs; ++run) {
            const double at = 1.0 + std::fmod(run * 1.7, 8.0); // inside the 10 s movie, whatever --runs
            if (!seekExactly(*document, at)) {
                std::fprintf(stderr, "the player did not reach %.2f s\n", at);
                return 1;
            }
            const std::size_t before = document->grabsView()->cells().size();
            auto start = Clock::now();
            document->grabImage(nullptr);
            runUntil([&] { return document->grabsView()->cells().size() > before; });
            ours.push_back(secondsSince(start));

            const fs::path png = options.work / "ffmpeg-frame.png";
            start = Clock::now();
            Bench::run({"ffmpeg", "-v", "error", "-y", "-ss", std::to_string(at), "-i", hd->string(), "-frames:v", "1",
                        png.string()});
            theirs.push_back(secondsSince(start));
        }
        document->close();
        const double slowest = *std::max_element(ours.begin(), ours.end());
        std::printf("grab by hand of a paused 1080p frame, press to cell: %.1f ms median, %.1f ms slowest (%d runs)\n",
                    median(ours) * 1000, slowest * 1000, options.runs);
        std::printf("ffmpeg writing that frame as PNG:                    %.1f ms median\n", median(theirs) * 1000);
        std::printf("target: the cell within 100 ms %s\n", slowest <= 0.1 ? "met" : "NOT met");
    }

    // --- 4. Playing the 4K movie: what bounding its decoder's threads must not cost.
    if (runs("play")) {
        auto document = openDocument(*uhd);
        if (!document)
            return 1;
        runUntil(
            [&] { return document->movie()->avplayer()->currentItem()->status() == AVPlayerItemStatus::ReadyToPlay; },
            30);
        const auto player = document->movie()->avplayer();
        const AVPlayerPlaybackStatistics before = player->playbackStatistics();
        const auto start = Clock::now();
        player->play();
        runUntil([] { return false; }, 4.0);
        player->pause();
        const double played = secondsSince(start);
        const AVPlayerPlaybackStatistics after = player->playbackStatistics();
        const double rss = residentMegabytes();
        runUntil([] { return false; }, 2.5); // the player lets its scratch pictures go when stopped
        std::printf("playing the 4K movie %.1f s: %lld pictures shown, %lld dropped; resident %.0f MB while "
                    "playing, %.0f MB paused\n",
                    played, static_cast<long long>(after.picturesPresented - before.picturesPresented),
                    static_cast<long long>(after.picturesDropped - before.picturesDropped), rss, residentMegabytes());
        document->close();
        runUntil([] { return false; }, 0.2);
    }

    // --- 2. The main queue during 100 automatic grabs.
    if (runs("auto")) {
        double idleGap = 0;
        double busyGap = 0;
        double generation = 0;
        auto document = openDocument(*hd);
        if (!document)
            return 1;
        Heartbeat idle;
        idle.start();
        runUntil([] { return false; }, 2.0);
        idle.stop();
        idleGap = idle.longestGapMilliseconds();

        GeneratePopoverController& popover = document->generatePopoverController();
        popover.setTimeRange(CMTimeRangeFromTimeToTime(kCMTimeZero, CMTimeMakeWithSeconds(10, 600)));
        popover.setFramesCount(100);
        Heartbeat busy;
        busy.start();
        const auto start = Clock::now();
        document->generateAutoGrabs(nullptr);
        runUntil([&] { return !document->isProcessing(); });
        runUntil([] { return false; }, 1.2); // the cells' animations
        generation = secondsSince(start);
        busy.stop();
        busyGap = busy.longestGapMilliseconds();
        if (document->grabsManager()->items().size() != 100) {
            std::fprintf(stderr, "the generation made %zu grabs\n", document->grabsManager()->items().size());
            return 1;
        }
        document->close();
        runUntil([] { return false; }, 0.2);
        std::printf("100 automatic grabs of the 1080p movie: %.2f s; longest main-queue stall %.1f ms\n", generation,
                    busyGap);
        std::printf("the same heartbeat while idle:          longest stall %.1f ms\n", idleGap);
        std::printf("target: never more than 20 ms %s\n", busyGap <= 20 ? "met" : "NOT met");
    }

    return 0;
}
