// Batch extraction, as the batch window runs it: eight 1920x1080 60 s H.264 movies of different
// content, 100 evenly spread exact frames of each written as PNG by grab tasks under the task
// manager at its default concurrency. Measured in the same run against:
//  1. ffmpeg's select filter on the eight movies, eight processes at once;
//  2. 800 separate "ffmpeg -ss T -i movie -frames:v 1" runs, 8 at a time;
// and, for our batch: the peak memory of the whole batch (run in a child process), and the
// processor time while every task is stopped (from 0.5 s after the stop), then whether the
// resumed batch still writes each frame once.

#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/TimeSplitter.h"
#include "OrbelMovieKit/Core/Sources/Task/GrabsTask.h"
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "bench/BenchSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace Bench;

namespace {

// Times the same frame extraction done three ways, with one set of constants sizing the movies and
// the frame list. The process starts its own binary again for each batch of grab tasks, so that
// memory and processor time are counted in a process that does nothing else; that child hands its
// figures back as one line of text on standard output. The ffmpeg sides are outside processes
// started from a small pool of threads. The movies must exist before any side runs, and the sides
// run one after another so that they do not share the cores.
constexpr int movieCount = 8;
// Sets both the splitter's number of grabs and the length of spreadFrames(). The printed texts
// spell out 100 and 800 themselves, so they must be changed along with it.
constexpr int framesPerMovie = 100;
// The entries of sources carry rate=30 as text; the two must agree, or frame numbers and times no
// longer match.
constexpr int fps = 30;
constexpr int seconds = 60;

// Eight kinds of picture, with a light grain so that no two frames are alike.
const char* const sources[movieCount] = {
    "testsrc2=size=1920x1080:rate=30",
    "testsrc=size=1920x1080:rate=30",
    "smptehdbars=size=1920x1080:rate=30",
    "rgbtestsrc=size=1920x1080:rate=30",
    "cellauto=size=1920x1080:rate=30:rule=110",
    "life=size=1920x1080:rate=30:mold=10:ratio=0.2:life_color=#00ff88:death_color=#202040",
    "smptebars=size=1920x1080:rate=30",
    "yuvtestsrc=size=1920x1080:rate=30",
};

fs::path moviePath(const fs::path& work, int i)
{
    return work / ("movie" + std::to_string(i) + ".mp4");
}

void makeMovies(const fs::path& work)
{
    fs::create_directories(work);
    for (int i = 0; i < movieCount; ++i) {
        const fs::path target = moviePath(work, i);
        // ffmpeg has to write to the path handed in as part, not to target. With keyint equal to
        // min-keyint and no scene cuts, keyframes fall at frames 0, 250, 500 up to 1750, whatever
        // the content, so reaching a frame costs alike in all the movies.
        const bool made = makeOnce(target, [&](const fs::path& part) -> std::vector<std::string> {
            return {"ffmpeg",       "-v",
                    "error",        "-y",
                    "-f",           "lavfi",
                    "-i",           std::string(sources[i]) + ",noise=alls=4:allf=t,format=yuv420p",
                    "-t",           std::to_string(seconds),
                    "-c:v",         "libx264",
                    "-preset",      "veryfast",
                    "-pix_fmt",     "yuv420p",
                    "-x264-params", "keyint=250:min-keyint=250:scenecut=0:bframes=3:b-adapt=0",
                    part.string()};
        });
        if (!made) {
            std::fprintf(stderr, "ffmpeg failed to make %s\n", target.c_str());
            std::exit(1);
        }
    }
}

// The frame numbers our splitter's times fall in: the middles of 100 equal parts.
std::vector<int> spreadFrames()
{
    std::vector<int> out;
    // With 1800 frames a movie this is 9 * (2j + 1): 9, 27, 45 and so on up to 1791, numbered from
    // 0.
    for (int j = 0; j < framesPerMovie; ++j)
        out.push_back(static_cast<int>((2 * j + 1) * static_cast<long>(fps * seconds) / (2 * framesPerMovie)));
    return out;
}

std::size_t fileCount(const fs::path& folder)
{
    // With the error_code constructor a folder that cannot be opened gives an empty range, so the
    // answer is 0 and not an exception. Subfolders are neither entered nor counted.
    std::error_code error;
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder, error))
        n += entry.is_regular_file();
    return n;
}

// Runs `argvs`, `parallel` at a time; the wall-clock seconds, or a negative number on failure.
double runAllTimed(const std::vector<std::vector<std::string>>& argvs, int parallel)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    const auto start = Clock::now();
    std::vector<std::thread> runners;
    for (int i = 0; i < parallel; ++i)
        runners.emplace_back([&] {
            // Taking the index and raising it is one atomic step, so no command is run twice or
            // skipped. Each thread stops at its first index past the end: 800 commands on 8
            // threads leave next at 808. A failed command does not stop the others; it only turns
            // the result negative.
            for (std::size_t c = next++; c < argvs.size(); c = next++)
                if (!run(argvs[c]))
                    ok = false;
        });
    // The threads use the locals of this function by reference, so they must end before it
    // returns; the time taken is that of the last one to finish.
    for (auto& runner : runners)
        runner.join();
    const double elapsed = secondsSince(start);
    return ok ? elapsed : -1;
}

double ffmpegSelect(const fs::path& work)
{
    // Builds eq(n\,9)+eq(n\,27)+..., which is nonzero just on the wanted frames; select counts n
    // from 0, as spreadFrames() does. The comma is escaped because the filter parser would take it
    // as a separator.
    std::string expression;
    for (const int f : spreadFrames())
        expression += (expression.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(f) + ")";
    std::vector<std::vector<std::string>> commands;
    for (int i = 0; i < movieCount; ++i) {
        // Each movie gets a folder of its own, because every process numbers its pictures from 001
        // and would overwrite the others' files.
        const fs::path out = work / "out" / "select" / std::to_string(i);
        fs::remove_all(out);
        fs::create_directories(out);
        // "-vsync 0" passes the chosen frames on as they are; at a constant output rate ffmpeg
        // would fill the gaps between them with duplicates.
        commands.push_back({"ffmpeg", "-v", "error", "-y", "-i", moviePath(work, i).string(), "-vf",
                            "select='" + expression + "'", "-vsync", "0", (out / "%03d.png").string()});
    }
    return runAllTimed(commands, movieCount);
}

double ffmpegSeparate(const fs::path& work)
{
    const fs::path out = work / "out" / "separate";
    fs::remove_all(out);
    fs::create_directories(out);
    std::vector<std::vector<std::string>> commands;
    const auto frames = spreadFrames();
    for (int i = 0; i < movieCount; ++i)
        for (std::size_t j = 0; j < frames.size(); ++j) {
            // For frame 9 the time is 8.75 / 30 = 0.291667 s: after frame 8 starts (0.266667) and
            // before frame 9 does (0.3).
            char seek[32];
            // ffmpeg answers the first frame that starts at or after the time: a little before it.
            std::snprintf(seek, sizeof seek, "%.6f", (frames[j] - 0.25) / fps);
            // All 800 pictures share one folder, so the movie's number is part of the name:
            // 0-001.png to 7-100.png.
            char name[32];
            std::snprintf(name, sizeof name, "%d-%03zu.png", i, j + 1);
            commands.push_back({"ffmpeg", "-v", "error", "-y", "-ss", seek, "-i", moviePath(work, i).string(),
                                "-frames:v", "1", (out / name).string()});
        }
    return runAllTimed(commands, 8);
}

// --- Our batch, in a child process of its own

struct BatchFigures {
    // The figures start at -1, meaning not measured. batchChild() prints them and runBatchChild()
    // reads them back in the same order, so a new field has to be added in both places.
    double seconds = -1;
    long peakKilobytes = -1;
    // This and stopToIdle stay at -1 in a run without --pause.
    double cpuWhileStopped = -1;
    double stopToIdle = -1;
    std::size_t files = 0;
};

// The whole life of the child process. Nothing else may be printed to standard output before the
// figures, since the parent reads them from its first word on.
int batchChild(const fs::path& work, bool pause)
{
    dispatch_main_queue_set_main_thread();
    const fs::path out = work / "out" / (pause ? "paused" : "ours");
    fs::remove_all(out);
    fs::create_directories(out);

    const auto manager = std::make_shared<TasksManager>();
    std::vector<AbstractTaskRef> tasks;
    for (int i = 0; i < movieCount; ++i) {
        const auto movie = Movie::movieWithFileURL(NSURL::fileURLWithPath(moviePath(work, i).string()));
        auto task = std::make_shared<GrabsTask>(movie);
        TimeSplitter splitter;
        splitter.setGrabsNumber(framesPerMovie);
        splitter.setTimeRange(movie->timeRange());
        task->setSplitter(splitter);
        // All eight tasks export into the same folder, so the file count reaches 800 only if no
        // two grabs end up under one name.
        task->setExportURL(NSURL::fileURLWithPath(out.string()));
        tasks.push_back(task);
    }

    const auto start = Clock::now();
    manager->addTasksToQueue(tasks);
    const auto allFinished = [&] { return manager->finishedTasksCount() == movieCount; };
    BatchFigures figures;
    if (pause) {
        // The condition is never true, so this simply keeps the main queue running for 3 s while
        // the tasks work.
        dispatch_main_queue_run_until([] { return false; }, 3.0);
        for (const auto& task : tasks)
            task->stop();
        const auto stopped = Clock::now();
        // When the processor time stops growing: sampled every 20 ms.
        double last = cpuSeconds();
        // Only growth above 2 ms in a sample counts as work, so the cost of sampling itself is
        // ignored. If no sample exceeds that, stopToIdle stays near 0; a value near 0.5 means that
        // work was still seen when the window closed, not that it ended there.
        auto lastChange = Clock::now();
        while (secondsSince(stopped) < 0.5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const double now = cpuSeconds();
            if (now - last > 0.002)
                lastChange = Clock::now();
            last = now;
        }
        figures.stopToIdle = std::chrono::duration<double>(lastChange - stopped).count();
        const double before = cpuSeconds();
        // The main thread sleeps here instead of running the main queue, so blocks waiting on that
        // queue do not run until after the resume.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        figures.cpuWhileStopped = cpuSeconds() - before;
        for (const auto& task : tasks)
            task->resume();
    }
    // After an hour the wait gives up; tasks that are not in the Succeeded state by then make the
    // child answer 1.
    dispatch_main_queue_run_until(allFinished, 3600);
    figures.seconds = secondsSince(start);
    figures.peakKilobytes = Bench::peakKilobytes();
    figures.files = fileCount(out);
    bool allSucceeded = true;
    for (const auto& task : tasks)
        allSucceeded = allSucceeded && task->state() == TaskState::Succeeded;
    std::printf("%f %ld %f %f %zu %d\n", figures.seconds, figures.peakKilobytes, figures.cpuWhileStopped,
                figures.stopToIdle, figures.files, allSucceeded ? 1 : 0);
    return allSucceeded ? 0 : 1;
}

// Answers nothing if the child fails or its line does not hold all six values, and then shows what
// it printed. The path must follow --batch-child directly and --pause must come right after it,
// because main() looks for them in those places.
std::optional<BatchFigures> runBatchChild(const char* self, const fs::path& work, bool pause)
{
    std::vector<std::string> argv = {self, "--batch-child", work.string()};
    if (pause)
        argv.push_back("--pause");
    OrbelTest::ProcessOptions options;
    options.timeout = std::chrono::hours(1);
    const auto result = OrbelTest::runProcess(argv, options);
    BatchFigures f;
    int succeeded = 0;
    std::istringstream in(result.standardOutput);
    if (!result.succeeded()
        || !(in >> f.seconds >> f.peakKilobytes >> f.cpuWhileStopped >> f.stopToIdle >> f.files >> succeeded)) {
        std::fprintf(stderr, "our batch failed:\n%s%s\n", result.standardOutput.c_str(), result.standardError.c_str());
        return std::nullopt;
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path work = ORBEL_BENCH_WORK_DIR;
    bool separateRuns = true;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The child leaves here, before makeMovies(): it relies on the movies its parent has made.
        if (arg == "--batch-child" && i + 1 < argc)
            return batchChild(argv[i + 1], i + 2 < argc && std::strcmp(argv[i + 2], "--pause") == 0);
        // Unknown arguments are passed over. A count of rounds that is not a number reads as 0 and
        // is raised to 1, so the medians and the lowest and highest ratio have at least one value.
        if (arg == "--skip-separate-runs")
            separateRuns = false;
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--work" && i + 1 < argc)
            work = argv[++i];
    }
    makeMovies(work);

    std::printf("8 movies 1920x1080 60 s H.264, 100 exact frames each as PNG (800 files); %d rounds\n", rounds);
    std::vector<double> ours, select, ratios;
    long peak = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto batch = runBatchChild(argv[0], work, false);
        const double theirs = ffmpegSelect(work);
        if (!batch || theirs < 0)
            return 1;
        ours.push_back(batch->seconds);
        select.push_back(theirs);
        // Each ratio pairs two runs made one after the other, so a machine that slows down over
        // time affects both. The median of the ratios can differ from the ratio of the medians:
        // 10, 12, 20 s against 20, 30, 25 s give 0.50 and 0.48.
        ratios.push_back(batch->seconds / theirs);
        peak = std::max(peak, batch->peakKilobytes);
        std::printf(
            "  round %d: task manager %6.2f s (%zu files, peak %ld MB)   ffmpeg select x8 %6.2f s   ratio %.2f\n",
            round + 1, batch->seconds, batch->files, batch->peakKilobytes / 1024, theirs, batch->seconds / theirs);
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("task manager (default concurrency): median %6.2f s\n", median(ours));
    std::printf("ffmpeg select filter, 8 at once:    median %6.2f s\n", median(select));
    std::printf("ratio ours/select: median %.2f (from %.2f to %.2f); goal at most 0.50\n", median(ratios),
                ratios.front(), ratios.back());
    std::printf("peak memory of the whole batch: %ld MB; goal below 1536 MB\n", peak / 1024);

    // A batch apart from the rounds: its stop would lengthen the times, so it enters neither the
    // medians nor the peak.
    const auto paused = runBatchChild(argv[0], work, true);
    if (!paused)
        return 1;
    std::printf("stopping every task 3 s in: processor time idle %.2f s after the stop, %.3f s of processor time "
                "in the following second; goal idle within 0.50 s\n",
                paused->stopToIdle, paused->cpuWhileStopped);
    std::printf("resumed batch: %zu files (each frame written once: %s), %.2f s including the 1.5 s stop\n",
                paused->files, paused->files == movieCount * framesPerMovie ? "yes" : "NO", paused->seconds);

    // Last: on a loaded machine the 800 runs take many minutes.
    if (separateRuns) {
        const double separate = ffmpegSeparate(work);
        std::printf("800 separate ffmpeg -ss runs, 8 at a time: %6.2f s (ours/that %.2f)\n", separate,
                    median(ours) / separate);
    }

    // A missed goal is only printed and does not change the exit status.
    return 0;
}
