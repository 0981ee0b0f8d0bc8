// Two of the library's tasks on a 1920x1080 60 s H.264 movie of noisy footage, each against a
// peer in the same run:
//  1. the contact sheet (12 exact frames, 4 by 3 cells of 320x200) against ffmpeg's select,
//     scale and tile filters making the same sheet;
//  2. the time-lapse GIF (100 exact frames at 480 pixels wide, 0.2 s each) against gifski at
//     its default quality (ffmpeg's palettegen and paletteuse when gifski is missing). The
//     source frames are extracted once by ffmpeg (select, area scale) as PNG: gifski encodes
//     them, our writer encodes them too (encoder against encoder), and our whole task goes from
//     the movie to the GIF (against extraction plus gifski). The colour quality of each GIF is
//     the PSNR of its decoded frames against those source frames.

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/TimeSplitter.h"
#include "OrbelMovieKit/Core/Sources/Task/ThumbnailsTask.h"
#include "OrbelMovieKit/Core/Sources/Task/TimeLapseTask.h"
#include "OrbelGraphics/Writers/GIFImageWriter.h"
#include "Platform/ImageIO/CGImageSource.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "bench/BenchSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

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
    const bool made = makeOnce(target, [&](const fs::path& part) -> std::vector<std::string> {
        return {"ffmpeg",
                "-v",
                "error",
                "-y",
                "-f",
                "lavfi",
                "-i",
                "testsrc2=size=1920x1080:rate=30,noise=alls=12:allf=t,format=yuv420p",
                "-t",
                std::to_string(seconds),
                "-c:v",
                "libx264",
                "-preset",
                "veryfast",
                "-colorspace",
                "bt709",
                "-color_primaries",
                "bt709",
                "-color_trc",
                "bt709",
                "-x264-params",
                "keyint=250:min-keyint=250:scenecut=0:bframes=3:b-adapt=0",
                part.string()};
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
    if (!run({"ffmpeg", "-v", "error", "-y", "-i", gif.string(), "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "rgb24",
              raw.string()}))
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

// Processor time of the child processes waited for so far.
double childCPUSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The gifski binary: the one given, else the first in PATH, else where `npm install --prefix
// /tmp/gifski-peer gifski` puts it.
std::optional<fs::path> findGifski(const std::string& given)
{
    const auto executable = [](const fs::path& path) {
        return ::access(path.c_str(), X_OK) == 0 && !fs::is_directory(path);
    };
    if (!given.empty())
        return executable(given) ? std::optional<fs::path>(given) : std::nullopt;
    if (const char* path = std::getenv("PATH")) {
        std::string folders = path;
        for (std::size_t start = 0; start <= folders.size();) {
            const std::size_t end = std::min(folders.find(':', start), folders.size());
            const fs::path candidate = fs::path(folders.substr(start, end - start)) / "gifski";
            if (end > start && executable(candidate))
                return candidate;
            start = end + 1;
        }
    }
    const fs::path npm = "/tmp/gifski-peer/node_modules/gifski/bin/debian/gifski";
    return executable(npm) ? std::optional<fs::path>(npm) : std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    dispatch_main_queue_set_main_thread();
    fs::path work = ORBEL_BENCH_WORK_DIR;
    int rounds = 3;
    std::string only; // "sheet", "gif" or "gif-encoders" (the GIF without the task): that part alone
    std::string gifskiOption; // the peer's binary; empty: looked for
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (arg == "--gifski" && i + 1 < argc)
            gifskiOption = argv[++i];
    }
    const fs::path moviePath = makeMovie(work);
    const fs::path out = work / "out";
    fs::create_directories(out);
    const auto movie = Movie::movieWithFileURL(NSURL::fileURLWithPath(moviePath.string()));

    // 1. The contact sheet.
    if (only != "gif" && only != "gif-encoders") {
        std::printf("contact sheet of a 1920x1080 60 s movie, 12 exact frames in 4x3 cells of 320x200; %d rounds\n",
                    rounds);
        std::vector<double> sheetOurs, sheetTheirs, sheetRatios;
        for (int round = 0; round < rounds; ++round) {
            auto task = std::make_shared<ThumbnailsTask>(movie, NSURL::fileURLWithPath((out / "sheet.jpg").string()));
            task->setClipRange(movie->timeRange());
            const double ours = runTask(task);
            const double theirs =
                timed({"ffmpeg", "-v", "error", "-y", "-i", moviePath.string(), "-vf",
                       "select='" + selectExpression(sheetFrames) + "',scale=320:200,tile=4x3:padding=2:margin=2",
                       "-frames:v", "1", "-q:v", "2", (out / "sheet-ffmpeg.jpg").string()});
            if (ours < 0 || theirs < 0)
                return 1;
            sheetOurs.push_back(ours);
            sheetTheirs.push_back(theirs);
            sheetRatios.push_back(ours / theirs);
            std::printf("  round %d: ThumbnailsTask %6.2f s   ffmpeg select,scale,tile %6.2f s   ratio %.2f\n",
                        round + 1, ours, theirs, ours / theirs);
            std::fflush(stdout);
        }
        std::printf("contact sheet: ours median %.2f s, ffmpeg median %.2f s, ratio median %.2f; goal at most 0.50\n\n",
                    median(sheetOurs), median(sheetTheirs), median(sheetRatios));
    }
    if (only == "sheet")
        return 0;

    // 2. The time-lapse GIF. The frames every encoder is measured against: the task's frames
    // (the splitter's times) scaled by ffmpeg's area filter, written as PNG for the peer. With
    // its chroma interpolated on the way to RGB: without, ffmpeg's area frames are a level and
    // three quarters too green on average against the full-size RGB frames averaged (35.7 dB),
    // and any encoder fed them starts from that loss.
    const fs::path framesFolder = out / "frames";
    fs::remove_all(framesFolder);
    fs::create_directories(framesFolder);
    const std::string scaling = "scale=" + std::to_string(gifWidth) + ":" + std::to_string(gifHeight) + ":flags=area";
    const double childCPUBefore = childCPUSeconds();
    const double extraction = timed({"ffmpeg", "-v", "error", "-y", "-i", moviePath.string(), "-vf",
                                     "select='" + selectExpression(gifFrames) + "'," + scaling + "+full_chroma_int",
                                     "-vsync", "0", (framesFolder / "f%03d.png").string()});
    const double extractionCPU = childCPUSeconds() - childCPUBefore;
    const fs::path referencePath = out / "reference.rgb";
    if (extraction < 0
        || !run({"ffmpeg", "-v", "error", "-y", "-i", (framesFolder / "f%03d.png").string(), "-f", "rawvideo",
                 "-pix_fmt", "rgb24", referencePath.string()}))
        return 1;
    const auto reference = readAll(referencePath);
    std::vector<fs::path> framePaths;
    for (int j = 1; j <= gifFrames; ++j) {
        char name[32];
        std::snprintf(name, sizeof name, "f%03d.png", j);
        framePaths.push_back(framesFolder / name);
    }
    if (reference.size() != std::size_t(gifFrames) * gifWidth * gifHeight * 3) {
        std::fprintf(stderr, "ffmpeg did not extract %d frames of %dx%d\n", gifFrames, gifWidth, gifHeight);
        return 1;
    }

    // For comparison with earlier figures: ffmpeg's area scaling with its default chroma.
    const fs::path plainReferencePath = out / "reference-plain-area.rgb";
    if (!run({"ffmpeg", "-v", "error", "-y", "-i", moviePath.string(), "-vf",
              "select='" + selectExpression(gifFrames) + "'," + scaling, "-vsync", "0", "-f", "rawvideo", "-pix_fmt",
              "rgb24", plainReferencePath.string()}))
        return 1;
    const auto plainReference = readAll(plainReferencePath);

    const std::optional<fs::path> gifski = findGifski(gifskiOption);
    std::printf("time-lapse GIF of %d frames of noisy 1920x1080 footage at %d pixels wide; %d rounds\n", gifFrames,
                gifWidth, rounds);
    std::printf("source frames: ffmpeg select + area scale to %dx%d PNG in %.2f s (%.2f s processor)\n", gifWidth,
                gifHeight, extraction, extractionCPU);
    std::string peerName = "gifski";
    if (gifski) {
        std::printf("peer: %s at its default quality (90), --fps 5\n", gifski->c_str());
    } else {
        peerName = "ffmpeg";
        std::printf(
            "peer: gifski NOT FOUND (give --gifski PATH, put it in PATH, or run\n"
            "  npm install --prefix /tmp/gifski-peer gifski); falling back to ffmpeg's palettegen/paletteuse\n");
    }
    std::fflush(stdout);
    // "gif-encoders": our writer and the peer alone, without the task.
    const bool encodersOnly = only == "gif-encoders";
    const fs::path taskGIF = out / "lapse.gif", writerGIF = out / "lapse-writer.gif", peerGIF = out / "lapse-peer.gif";
    std::vector<double> taskTimes, taskCPUs, writerTimes, writerCPUs, peerTimes, peerCPUs;
    for (int round = 0; round < rounds; ++round) {
        // Our whole task: movie to GIF, decoding and scaling the exact frames itself.
        auto task = std::make_shared<TimeLapseTask>(movie, NSURL::fileURLWithPath(taskGIF.string()));
        TimeSplitter splitter;
        splitter.setTimeRange(movie->timeRange());
        splitter.setGrabsNumber(gifFrames);
        task->setSplitter(splitter);
        task->setMaxSize(gifWidth);
        const double taskCPUBefore = cpuSeconds();
        const double ours = encodersOnly ? 0 : runTask(task);
        const double oursCPU = cpuSeconds() - taskCPUBefore;
        // Our writer on the peer's PNG frames, reading them included.
        const double cpuBefore = cpuSeconds();
        const auto writerStart = Clock::now();
        {
            GIFImageWriter writer(gifFrames);
            if (!writer.startWritingAtFileURL(NSURL::fileURLWithPath(writerGIF.string())))
                return 1;
            for (const fs::path& frame : framePaths) {
                const CGImageRef image = CGImageSourceCreateImageAtIndex(
                    CGImageSourceCreateWithURL(NSURL::fileURLWithPath(frame.string())), 0);
                if (!image || !writer.addImage(image, 0.2))
                    return 1;
            }
            if (!writer.finishWriting())
                return 1;
        }
        const double writerTime = secondsSince(writerStart);
        const double writerCPU = cpuSeconds() - cpuBefore;
        // The peer on the same PNG frames.
        const double peerCPUBefore = childCPUSeconds();
        std::vector<std::string> peer;
        if (gifski) {
            peer = {gifski->string(), "--quiet", "-o", peerGIF.string(), "--fps", "5", "-W", std::to_string(gifWidth)};
            for (const fs::path& frame : framePaths)
                peer.push_back(frame.string());
        } else {
            peer = {"ffmpeg",
                    "-v",
                    "error",
                    "-y",
                    "-framerate",
                    "5",
                    "-i",
                    (framesFolder / "f%03d.png").string(),
                    "-filter_complex",
                    "split[a][b];[a]palettegen[p];[b][p]paletteuse",
                    peerGIF.string()};
        }
        const double theirs = timed(peer);
        const double theirsCPU = childCPUSeconds() - peerCPUBefore;
        if (ours < 0 || theirs < 0)
            return 1;
        taskTimes.push_back(ours);
        taskCPUs.push_back(oursCPU);
        writerTimes.push_back(writerTime);
        writerCPUs.push_back(writerCPU);
        peerTimes.push_back(theirs);
        peerCPUs.push_back(theirsCPU);
        char taskFigures[64] = "not run";
        if (!encodersOnly)
            std::snprintf(taskFigures, sizeof taskFigures, "%6.2f s (%.2f s processor)", ours, oursCPU);
        std::printf("  round %d: TimeLapseTask %s | our writer on the PNG frames %6.2f s (%.2f s processor) | "
                    "%s %6.2f s (%.2f s processor)\n",
                    round + 1, taskFigures, writerTime, writerCPU, peerName.c_str(), theirs, theirsCPU);
        std::fflush(stdout);
    }

    if (encodersOnly)
        fs::copy_file(writerGIF, taskGIF, fs::copy_options::overwrite_existing);
    const double taskSize = double(fs::file_size(taskGIF)) / 1e6;
    const double writerSize = double(fs::file_size(writerGIF)) / 1e6;
    const double peerSize = double(fs::file_size(peerGIF)) / 1e6;
    const double taskQuality = psnr(taskGIF, reference, out);
    const double writerQuality = psnr(writerGIF, reference, out);
    const double peerQuality = psnr(peerGIF, reference, out);
    const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    std::printf("\nPSNR of each GIF's frames against the area-scaled source frames, and file sizes:\n");
    std::printf("  TimeLapseTask (movie to GIF)     %5.2f dB  %5.2f MB\n", taskQuality, taskSize);
    std::printf("  our writer on the PNG frames     %5.2f dB  %5.2f MB\n", writerQuality, writerSize);
    std::printf("  %-32s %5.2f dB  %5.2f MB\n", (peerName + " on the PNG frames").c_str(), peerQuality, peerSize);
    std::printf("  (against ffmpeg's area frames with its default chroma: task %.2f dB, writer %.2f dB, %s %.2f dB)\n",
                psnr(taskGIF, plainReference, out), psnr(writerGIF, plainReference, out), peerName.c_str(),
                psnr(peerGIF, plainReference, out));
    const double taskTime = median(taskTimes), writerTime = median(writerTimes), peerTime = median(peerTimes);
    std::printf("time medians: TimeLapseTask %.2f s (%.2f s processor); our writer %.2f s (%.2f s processor); %s %.2f "
                "s (%.2f s "
                "processor); extraction + %s %.2f s\n",
                taskTime, median(taskCPUs), writerTime, median(writerCPUs), peerName.c_str(), peerTime,
                median(peerCPUs), peerName.c_str(), extraction + peerTime);
    std::printf("goal PSNR no lower than %s's: task %.2f dB vs %.2f dB (writer %.2f dB): %s\n", peerName.c_str(),
                taskQuality, peerQuality, writerQuality,
                verdict(taskQuality >= peerQuality && writerQuality >= peerQuality));
    std::printf("goal file at most 1.5 times %s's: task %.2f, writer %.2f times: %s\n", peerName.c_str(),
                taskSize / peerSize, writerSize / peerSize,
                verdict(taskSize <= 1.5 * peerSize && writerSize <= 1.5 * peerSize));
    std::printf("goal no more time, encoding the same frames: our writer %.2f s vs %s %.2f s (ratio %.2f): %s\n",
                writerTime, peerName.c_str(), peerTime, writerTime / peerTime, verdict(writerTime <= peerTime));
    if (!encodersOnly)
        std::printf(
            "goal no more time, movie to GIF: TimeLapseTask %.2f s vs extraction + %s %.2f s (ratio %.2f): %s\n",
            taskTime, peerName.c_str(), extraction + peerTime, taskTime / (extraction + peerTime),
            verdict(taskTime <= extraction + peerTime));
    return 0;
}
