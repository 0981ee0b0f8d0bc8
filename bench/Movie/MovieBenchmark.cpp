// Measures the movie model on a movie it makes itself (1920x1080 H.264 at 30 fps, 10 s, AAC):
//  1. opening the movie and showing its first picture (the asset read, the player made, its
//     first picture delivered to the main thread), against what `ffprobe` of the file plus one
//     `ffmpeg -frames:v 1` decode take, measured in the same run, medians of --runs;
//  2. --cycles times: a movie opened, its player observed, played a moment, paused and let go;
//     the threads, open files and resident memory of the process before and after.
// There is no Qt application: no sound device, the main queue is run here.
//
//   scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -- bench_movie
//   build/release/bench/Movie/bench_movie [--runs N] [--cycles N] [--work DIR]

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "bench/BenchSupport.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Bench;

namespace {

std::size_t entriesIn(const char* folder)
{
    std::error_code error;
    std::size_t count = 0;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

std::size_t threadCount()
{
    return entriesIn("/proc/self/task");
}
std::size_t openFileCount()
{
    return entriesIn("/proc/self/fd");
}

// After handing freed memory back to the system: what the allocator keeps for later is not
// what the cycles left behind.
double residentMegabytes()
{
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

void runMainQueueFor(double seconds)
{
    const auto start = Clock::now();
    dispatch_main_queue_run_until([&] { return secondsSince(start) >= seconds; }, seconds + 1);
}

// Opens the movie the way the document does and waits until its first picture is on screen.
bool openAndShow(const fs::path& path, double* seconds)
{
    const auto start = Clock::now();
    const MovieRef movie = Movie::movieWithFileURL(NSURL::fileURLWithPath(path.string()));
    if (!movie->playable() || movie->resolution().width == 0)
        return false;
    const auto player = movie->player();
    bool shown = false;
    const auto token =
        player->addPictureHandler([&](const AVPlayerPicture& picture) { shown = picture.image != nullptr; });
    dispatch_main_queue_run_until([&] { return shown || player->currentPicture().image != nullptr; }, 60);
    *seconds = secondsSince(start);
    player->removePictureHandler(token);
    return shown || player->currentPicture().image != nullptr;
}

class TimeCounter : public MoviePlayerObserver {
public:
    int times = 0;
    void moviePlayerTimeDidChange(MoviePlayer&, const CMTime&) override { ++times; }
};

bool cycle(const fs::path& path, std::weak_ptr<Movie>* gone = nullptr)
{
    MovieRef movie = Movie::movieWithFileURL(NSURL::fileURLWithPath(path.string()));
    if (gone)
        *gone = movie;
    auto player = movie->player();
    TimeCounter counter;
    player->addObserver(&counter, MoviePlayerOptions::Time | MoviePlayerOptions::Rate);
    player->play();
    const bool played = dispatch_main_queue_run_until([&] { return counter.times >= 3; }, 30);
    player->pause();
    player->removeObserver(&counter, MoviePlayerOptions::Time | MoviePlayerOptions::Rate);
    player.reset();
    movie.reset();
    return played;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    int cycles = 100;
    fs::path work = fs::temp_directory_path() / "kadrix-movie-bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--cycles")
            cycles = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--work")
            work = argv[i + 1];
    }
    dispatch_main_queue_set_main_thread();

    fs::create_directories(work);
    const fs::path movie = work / "movie-1080p30-10s.mp4";
    const bool made = makeOnce(movie, [](const fs::path& part) -> std::vector<std::string> {
        return {"ffmpeg",       "-v",
                "error",        "-y",
                "-f",           "lavfi",
                "-i",           "testsrc2=size=1920x1080:rate=30",
                "-f",           "lavfi",
                "-i",           "sine=frequency=440:sample_rate=48000",
                "-t",           "10",
                "-c:v",         "libx264",
                "-preset",      "veryfast",
                "-pix_fmt",     "yuv420p",
                "-x264-params", "keyint=250:min-keyint=250:scenecut=0:bframes=3",
                "-c:a",         "aac",
                "-shortest",    part.string()};
    });
    if (!made) {
        std::fprintf(stderr, "ffmpeg could not make the movie\n");
        return 1;
    }

    // 1. Opening and the first picture, runs interleaved so that both see the same machine.
    std::vector<double> ours, reference;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const bool probed = run({"ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "compact", "-o",
                                 "/dev/null", movie.string()});
        const bool decoded = run({"ffmpeg", "-v", "error", "-i", movie.string(), "-frames:v", "1", "-f", "null", "-"});
        if (!probed || !decoded) {
            std::fprintf(stderr, "the ffmpeg reference failed\n");
            return 1;
        }
        reference.push_back(secondsSince(start));
        double seconds = 0;
        if (!openAndShow(movie, &seconds)) {
            std::fprintf(stderr, "the movie showed no picture\n");
            return 1;
        }
        ours.push_back(seconds);
    }
    const double ratio = median(ours) / median(reference);
    std::printf("open and show the first picture: %.1f ms (median of %d)\n", median(ours) * 1000, runs);
    std::printf("ffprobe + ffmpeg -frames:v 1:     %.1f ms (median of %d)\n", median(reference) * 1000, runs);
    std::printf("ratio: %.2f (goal: at most 1.5) %s\n", ratio, ratio <= 1.5 ? "met" : "NOT MET");

    // 2. What open, play and close cycles leave behind. One cycle first, so that the shared
    // workers and the libraries' own state exist before counting.
    cycle(movie);
    runMainQueueFor(1.0);
    const std::size_t threadsBefore = threadCount(), filesBefore = openFileCount();
    const double memoryBefore = residentMegabytes();
    int played = 0;
    std::vector<std::weak_ptr<Movie>> movies(static_cast<std::size_t>(cycles));
    for (int i = 0; i < cycles; ++i)
        played += cycle(movie, &movies[std::size_t(i)]) ? 1 : 0;
    runMainQueueFor(2.0);
    const auto alive = std::count_if(movies.begin(), movies.end(), [](const auto& m) { return !m.expired(); });
    const std::size_t threadsAfter = threadCount(), filesAfter = openFileCount();
    const double memoryAfter = residentMegabytes();
    std::printf("%d open/play/close cycles (%d played):\n", cycles, played);
    std::printf("  threads:    %zu before, %zu after\n", threadsBefore, threadsAfter);
    std::printf("  open files: %zu before, %zu after\n", filesBefore, filesAfter);
    std::printf("  resident:   %.1f MB before, %.1f MB after\n", memoryBefore, memoryAfter);
    std::printf("  movies (with their players and decoders) still alive: %ld\n", long(alive));
    const bool clean = threadsAfter <= threadsBefore && filesAfter <= filesBefore && alive == 0;
    std::printf("nothing left behind: %s\n", clean ? "yes" : "NO");
    return ratio <= 1.5 && clean ? 0 : 2;
}
