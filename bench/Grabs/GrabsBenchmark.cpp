// Measures the grab exporter on a movie it makes itself (1920x1080 H.264 at 30 fps, 10 s, a
// keyframe every 250 frames, as x264 makes by default): 100 grabs, the middles of 100 equal
// parts of the movie (frames 1, 4, 7 ... 298), exported as PNG files, against
// `ffmpeg -vf select` writing the same 100 frames as PNG, medians of --runs, in the same run.
// The target: the export takes no more than 0.6 times what ffmpeg takes.
//
//   scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -- bench_grabs
//   build/release/bench/Grabs/bench_grabs [--runs N] [--work DIR]

#include "Kadrix/Core/Sources/Document/GrabsExporter.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "bench/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Bench;

namespace {

constexpr int grabCount = 100;

class FinishWatcher : public GrabsExporterDelegate {
public:
    bool finished = false;
    bool success = false;
    void grabsExporterDidStart(GrabsExporter&) override {}
    void grabsExporterDidUpdateProgress(GrabsExporter&, double) override {}
    void grabsExporterDidFinish(GrabsExporter&, bool ok) override
    {
        finished = true;
        success = ok;
    }
};

std::size_t filesIn(const fs::path& folder)
{
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().extension() == ".png";
    return count;
}

void freshFolder(const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
}

// The movie, made once in the work folder; none when ffmpeg cannot make it.
std::optional<fs::path> benchmarkMovie(const fs::path& work)
{
    fs::create_directories(work);
    const fs::path movie = work / "movie-1080p30-10s.mp4";
    const bool made = makeOnce(movie, [](const fs::path& part) -> std::vector<std::string> {
        return {"ffmpeg",       "-v",
                "error",        "-y",
                "-f",           "lavfi",
                "-i",           "testsrc2=size=1920x1080:rate=30",
                "-t",           "10",
                "-c:v",         "libx264",
                "-preset",      "veryfast",
                "-pix_fmt",     "yuv420p",
                "-x264-params", "keyint=250:min-keyint=250:scenecut=0:bframes=3",
                part.string()};
    });
    return made ? std::optional<fs::path>(movie) : std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    const RunOptions options = runOptionsFrom(argc, argv, 3, "kadrix-grabs-bench");
    const int runs = options.runs;
    const fs::path work = options.work;
    dispatch_main_queue_set_main_thread();
    const auto made = benchmarkMovie(work);
    if (!made) {
        std::fprintf(stderr, "ffmpeg could not make the movie\n");
        return 1;
    }
    const fs::path movie = *made;

    std::vector<GrabItemRef> items;
    for (int k = 0; k < grabCount; ++k) {
        // (k + 1/2) tenths of a second: frame 3k + 1 at 30 fps.
        items.push_back(
            std::make_shared<GrabItem>(CMTime{2 * k + 1, 20, kCMTimeFlags_Valid, 0}, MovieEdition::identity));
    }

    const fs::path oursFolder = work / "grabs";
    const fs::path theirsFolder = work / "ffmpeg";
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int run = 0; run < runs; ++run) {
        freshFolder(theirsFolder);
        auto start = Clock::now();
        const bool extracted =
            Bench::run({"ffmpeg", "-v", "error", "-y", "-i", movie.string(), "-vf", "select=not(mod(n-1\\,3))",
                        "-fps_mode", "passthrough", (theirsFolder / "frame-%03d.png").string()});
        theirs.push_back(secondsSince(start));
        if (!extracted || filesIn(theirsFolder) != grabCount) {
            std::fprintf(stderr, "the ffmpeg reference failed (%zu files)\n", filesIn(theirsFolder));
            return 1;
        }

        freshFolder(oursFolder);
        // A new movie and exporter each run: nothing decoded before is reused.
        const MovieRef fresh = Movie::movieWithFileURL(NSURL::fileURLWithPath(movie.string()));
        auto exporter = std::make_unique<GrabsExporter>(fresh);
        const auto watcher = std::make_shared<FinishWatcher>();
        exporter->setDelegate(watcher);
        start = Clock::now();
        exporter->exportItems(items, NSURL::fileURLWithPath(oursFolder.string()));
        dispatch_main_queue_run_until([&] { return watcher->finished; }, 600);
        ours.push_back(secondsSince(start));
        if (!watcher->success || filesIn(oursFolder) != grabCount) {
            std::fprintf(stderr, "the export failed (%zu files)\n", filesIn(oursFolder));
            return 1;
        }
    }

    const double ratio = median(ours) / median(theirs);
    std::printf("export of %d grabs as PNG:        %.2f s (median of %d)\n", grabCount, median(ours), runs);
    std::printf("ffmpeg select of the same frames: %.2f s (median of %d)\n", median(theirs), runs);
    std::printf("ratio %.2f (target: 0.6 at most) %s\n", ratio, ratio <= 0.6 ? "met" : "NOT met");
    return 0;
}
