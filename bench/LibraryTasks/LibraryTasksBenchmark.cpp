// Two of the library's tasks on a 1920x1080 60 s H.264 movie of noisy footage, each against the
// ffmpeg command-line tool in the same run:
//  1. the contact sheet (12 exact frames, 4 by 3 cells of 320x200) against ffmpeg's select,
//     scale and tile filters making the same sheet;
//  2. the time-lapse GIF (100 exact frames at 480 pixels wide, 0.2 s each) against ffmpeg's
//     palettegen and paletteuse filters on the same frames: time, file size, and the colour
//     quality of each GIF (PSNR of its decoded frames against the source frames at 480x270,
//     scaled by ffmpeg's area filter).

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "OrbelMovieKit/Core/Sources/Movie/TimeSplitter.h"
#include "OrbelMovieKit/Core/Sources/Task/ThumbnailsTask.h"
#include "OrbelMovieKit/Core/Sources/Task/TimeLapseTask.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "bench/BenchSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Bench;

namespace {

constexpr int fps = 30;
constexpr int seconds = 60;
constexpr int sheetFrames = 12;
constexpr int gifFrames = 100;
constexpr int gifWidth = 480;
constexpr int gifHeight = 270;

fs::path makeMovie(const fs::path& work)
{
    fs::create_directories(work);
    // Labelled BT.709, as HD footage is: ffmpeg's filters and our pictures then read its colours
    // alike (unlabelled, ffmpeg would take BT.601 and players BT.709).
    const fs::path target = work / "noisy1080-bt709.mp4";
    if (!fs::exists(target))
        std::printf("making %s...\n", target.c_str());
    std::fflush(stdout);
    const bool made = makeOnce(target, [&](const fs::path& part) -> std::vector<std::string> {
        return {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            "testsrc2=size=1920x1080:rate=30,noise=alls=12:allf=t,format=yuv420p", "-t", std::to_string(seconds),
            "-c:v", "libx264", "-preset", "veryfast", "-colorspace", "bt709", "-color_primaries", "bt709",
            "-color_trc", "bt709", "-x264-params",
            "keyint=250:min-keyint=250:scenecut=0:bframes=3:b-adapt=0", part.string()};
    });
    if (!made) {
        std::fprintf(stderr, "ffmpeg failed to make %s\n", target.c_str());
        std::exit(1);
    }
    return target;
}

// The frame numbers the splitter's times fall in: the middles of `count` equal slices.
std::string selectExpression(int count)
{
    std::string expression;
    for (int j = 0; j < count; ++j) {
        const long frame = (2L * j + 1) * fps * seconds / (2L * count);
        expression += (expression.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(frame) + ")";
    }
    return expression;
}

// Runs the task to its end on the main queue; the wall-clock seconds, negative when it failed.
double runTask(const std::shared_ptr<AbstractTask>& task)
{
    const auto start = Clock::now();
    task->launch();
    dispatch_main_queue_run_until([&] { return task->isFinished(); }, 3600);
    const double elapsed = secondsSince(start);
    if (task->state() != TaskState::Succeeded) {
        std::fprintf(stderr, "task failed: %s\n", task->errorLog().c_str());
        return -1;
    }
    return elapsed;
}

double timed(const std::vector<std::string>& argv)
{
    const auto start = Clock::now();
    return run(argv) ? secondsSince(start) : -1;
}

std::vector<unsigned char> readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The decoded frames of a GIF (composed as a viewer shows them) against the reference, as one
// PSNR over every pixel of every frame; NaN when the frame counts differ.
double psnr(const fs::path& gif, const std::vector<unsigned char>& reference, const fs::path& scratch)
{
    const fs::path raw = scratch / "decoded.rgb";
    if (!run({"ffmpeg", "-v", "error", "-y", "-i", gif.string(), "-vsync", "0", "-f", "rawvideo", "-pix_fmt",
            "rgb24", raw.string()}))
        return NAN;
    const auto decoded = readAll(raw);
    if (decoded.size() != reference.size())
        return NAN;
    double squared = 0;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const double d = double(decoded[i]) - double(reference[i]);
        squared += d * d;
    }
    const double mse = squared / double(decoded.size());
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

int main(int argc, char** argv)
{
    dispatch_main_queue_set_main_thread();
    fs::path work = ORBEL_BENCH_WORK_DIR;
    int rounds = 3;
    std::string only; // "sheet" or "gif": that part alone
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--work" && i + 1 < argc)
            work = argv[++i];
    }
    const fs::path moviePath = makeMovie(work);
    const fs::path out = work / "out";
    fs::create_directories(out);
    const auto movie = Movie::movieWithFileURL(NSURL::fileURLWithPath(moviePath.string()));

    // 1. The contact sheet.
    if (only != "gif") {
        std::printf("contact sheet of a 1920x1080 60 s movie, 12 exact frames in 4x3 cells of 320x200; %d rounds\n", rounds);
    std::vector<double> sheetOurs, sheetTheirs, sheetRatios;
    for (int round = 0; round < rounds; ++round) {
        auto task = std::make_shared<ThumbnailsTask>(movie, NSURL::fileURLWithPath((out / "sheet.jpg").string()));
        task->setClipRange(movie->timeRange());
        const double ours = runTask(task);
        const double theirs = timed({"ffmpeg", "-v", "error", "-y", "-i", moviePath.string(), "-vf",
            "select='" + selectExpression(sheetFrames) + "',scale=320:200,tile=4x3:padding=2:margin=2", "-frames:v",
            "1", "-q:v", "2", (out / "sheet-ffmpeg.jpg").string()});
        if (ours < 0 || theirs < 0)
            return 1;
        sheetOurs.push_back(ours);
        sheetTheirs.push_back(theirs);
        sheetRatios.push_back(ours / theirs);
        std::printf("  round %d: ThumbnailsTask %6.2f s   ffmpeg select,scale,tile %6.2f s   ratio %.2f\n", round + 1,
            ours, theirs, ours / theirs);
        std::fflush(stdout);
    }
    std::printf("contact sheet: ours median %.2f s, ffmpeg median %.2f s, ratio median %.2f; goal at most 0.50\n\n",
        median(sheetOurs), median(sheetTheirs), median(sheetRatios));
    }
    if (only == "sheet")
        return 0;

    // 2. The time-lapse GIF. The reference: the same frames scaled by the area filter.
    const fs::path referencePath = out / "reference.rgb";
    if (!run({"ffmpeg", "-v", "error", "-y", "-i", moviePath.string(), "-vf",
            "select='" + selectExpression(gifFrames) + "',scale=" + std::to_string(gifWidth) + ":" +
                std::to_string(gifHeight) + ":flags=area",
            "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "rgb24", referencePath.string()}))
        return 1;
    const auto reference = readAll(referencePath);
    std::printf("time-lapse GIF of %d frames of noisy 1920x1080 footage at %d pixels wide; %d rounds\n", gifFrames,
        gifWidth, rounds);
    std::printf("(gifski is not available here: the peer is ffmpeg's palettegen/paletteuse GIF)\n");
    std::vector<double> gifOurs, gifTheirs;
    for (int round = 0; round < rounds; ++round) {
        auto task = std::make_shared<TimeLapseTask>(movie, NSURL::fileURLWithPath((out / "lapse.gif").string()));
        TimeSplitter splitter;
        splitter.setTimeRange(movie->timeRange());
        splitter.setGrabsNumber(gifFrames);
        task->setSplitter(splitter);
        task->setMaxSize(gifWidth);
        const double ours = runTask(task);
        const double theirs = timed({"ffmpeg", "-v", "error", "-y", "-i", moviePath.string(), "-filter_complex",
            "select='" + selectExpression(gifFrames) + "',setpts=N/5/TB,scale=" + std::to_string(gifWidth) +
                ":-2,split[a][b];[a]palettegen[p];[b][p]paletteuse",
            "-r", "5", (out / "lapse-ffmpeg.gif").string()});
        if (ours < 0 || theirs < 0)
            return 1;
        gifOurs.push_back(ours);
        gifTheirs.push_back(theirs);
        std::printf("  round %d: TimeLapseTask %6.2f s   ffmpeg palettegen/paletteuse %6.2f s   ratio %.2f\n",
            round + 1, ours, theirs, ours / theirs);
        std::fflush(stdout);
    }
    // The frames each encoder was given.
    const fs::path oursFramesPath = out / "ours-frames.rgb";
    {
        std::ofstream frames(oursFramesPath, std::ios::binary);
        MovieThumbnailer thumbnailer(*movie);
        thumbnailer.setMaximumSize(CGSizeMake(gifWidth, gifWidth));
        TimeSplitter splitter;
        splitter.setTimeRange(movie->timeRange());
        splitter.setGrabsNumber(gifFrames);
        for (NSInteger j = 0; j < gifFrames; ++j) {
            const CGImageRef image = thumbnailer.imageAtAccurateTime(*splitter.timeForIndex(j));
            if (!image || image->width() != std::size_t(gifWidth) || image->height() != std::size_t(gifHeight))
                return 1;
            for (std::size_t i = 0; i < std::size_t(gifWidth) * gifHeight; ++i) {
                const std::uint32_t p = image->pixels()[i];
                const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
                frames.write(rgb, 3);
            }
        }
    }
    const fs::path theirFramesPath = out / "ffmpeg-frames.rgb";
    if (!run({"ffmpeg", "-v", "error", "-y", "-i", moviePath.string(), "-vf",
            "select='" + selectExpression(gifFrames) + "',scale=" + std::to_string(gifWidth) + ":-2", "-vsync", "0",
            "-f", "rawvideo", "-pix_fmt", "rgb24", theirFramesPath.string()}))
        return 1;
    const double oursOwn = psnr(out / "lapse.gif", readAll(oursFramesPath), out);
    const double theirsOwn = psnr(out / "lapse-ffmpeg.gif", readAll(theirFramesPath), out);

    const double oursSize = double(fs::file_size(out / "lapse.gif")) / 1e6;
    const double theirsSize = double(fs::file_size(out / "lapse-ffmpeg.gif")) / 1e6;
    const double oursQuality = psnr(out / "lapse.gif", reference, out);
    const double theirsQuality = psnr(out / "lapse-ffmpeg.gif", reference, out);
    std::printf("time-lapse GIF: ours median %.2f s, %.2f MB; ffmpeg median %.2f s, %.2f MB\n", median(gifOurs),
        oursSize, median(gifTheirs), theirsSize);
    std::printf("PSNR against the frames each encoder was given: ours %.1f dB, ffmpeg %.1f dB\n", oursOwn, theirsOwn);
    std::printf("PSNR against the area-scaled source frames: ours %.1f dB, ffmpeg %.1f dB\n", oursQuality,
        theirsQuality);
    std::printf("ratios ours/ffmpeg: time %.2f, size %.2f; PSNR difference %+.1f dB (given frames); goals: time at "
                "most 1, size at most 1.5, PSNR no lower\n",
        median(gifOurs) / median(gifTheirs), oursSize / theirsSize, oursOwn - theirsOwn);
    return 0;
}
