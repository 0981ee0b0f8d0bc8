// The batch window's numbers, each against its peer in the same run:
//  1. 200 small movies in one folder, loaded as a drop of the folder: when the first of them
//     appears in the table, in how many steps they arrive, the longest stall of the main thread
//     (a 5 ms timer of the event loop; goal under 50 ms), and the time until all are listed
//     against ffprobe run on them one after another (goal at most twice as long);
//  2. the tasks benchmark's batch (eight 1920x1080 60 s H.264 movies, 100 frames of each as
//     PNG) launched from the window, against the same tasks handed to a task manager directly
//     (goal within 10 %).
// Run on the offscreen platform unless told otherwise; settings are not written.

#include "Kadrix/Core/Sources/Batch window/BatchWindowController.h"
#include "OrbelMovieKit/Core/Sources/Task/GrabsTask.h"
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"
#include "Platform/AppKit/NSMatrix.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Dispatch/DispatchQt.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Bench;

namespace {

constexpr int smallMovieCount = 200;
// Also sizes the table of picture sources in makeBatchMovies. A larger count needs as many new
// entries there, since the slots left over would hold null pointers.
constexpr int batchMovieCount = 8;
constexpr int framesPerMovie = 100;

fs::path smallMovie(const fs::path& folder, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "clip%03d.mp4", i);
    return folder / name;
}

// Two seconds of a small picture, copied 200 times: each copy is a file of its own to open.
bool makeSmallMovies(const fs::path& folder)
{
    fs::create_directories(folder);
    // The original lies beside the folder and not in it: the whole folder is dropped on the
    // window, and one more movie there would make 201 listed and fail the check in main.
    const fs::path original = folder.parent_path() / "small-original.mp4";
    // makeOnce leaves a file that is already there alone, so new encoder options take effect only
    // once the old original and its copies are deleted.
    const bool made = makeOnce(original, [](const fs::path& part) -> std::vector<std::string> {
        return {
            "ffmpeg",     "-v", "error", "-y",      "-f",      "lavfi",    "-i",       "testsrc2=size=320x180:rate=25",
            "-t",         "2",  "-c:v",  "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
            part.string()};
    });
    if (!made)
        return false;
    for (int i = 0; i < smallMovieCount; ++i)
        if (!fs::exists(smallMovie(folder, i)))
            fs::copy_file(original, smallMovie(folder, i));
    return true;
}

// The yardstick for the loading: one ffprobe process per movie, each waited for before the next
// starts, so the time includes the 200 process starts. Returns -1 as soon as one fails.
double ffprobeOneAfterAnother(const fs::path& folder)
{
    const auto start = Clock::now();
    for (int i = 0; i < smallMovieCount; ++i)
        if (!run({"ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "compact",
                  smallMovie(folder, i).string()}))
            return -1;
    return secondsSince(start);
}

struct LoadingFigures {
    double firstAppearance = -1;
    double allListed = -1;
    int steps = 0;
    double longestStall = 0;
    std::size_t listed = 0;
};

LoadingFigures loadFolder(const fs::path& folder)
{
    const auto controller = std::make_shared<BatchWindowController>();
    // Shown, so that every step of the loading repaints the table as a user would see it.
    controller->showWindow();
    LoadingFigures figures;
    // The main thread's responsiveness: the longest gap between two ticks of a 5 ms timer.
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The gap contains the timer's own interval: an idle loop shows about 5 ms, and a block of
        // 40 ms shows between 40 and 45 ms.
        figures.longestStall = std::max(figures.longestStall, sinceTick.nsecsElapsed() / 1e9);
        sinceTick.restart();
    });
    const auto start = Clock::now();
    // Started before loadMovies, so that work the call does on the main thread before it returns
    // counts in the first gap.
    sinceTick.start();
    ticker.start();
    controller->loadMovies({NSURL::fileURLWithPath(folder.string())});
    std::size_t lastCount = 0;
    // The wait runs the main loop, which the ticker needs to fire. Its condition also does the
    // counting, so movies that arrive between two checks make one step: counts seen as 0, 40, 40,
    // 200 are two steps.
    dispatch_main_queue_run_until(
        [&] {
            // Counted before the test for the end, so that movies arriving together with the end
            // of the last loading still make a step.
            const std::size_t count = controller->movies().size();
            if (count != lastCount) {
                if (lastCount == 0)
                    figures.firstAppearance = secondsSince(start);
                ++figures.steps;
                lastCount = count;
            }
            return controller->loadingsInProgress() == 0;
        },
        600);
    figures.allListed = secondsSince(start);
    ticker.stop();
    figures.listed = controller->movies().size();
    return figures;
}

// --- The batch

fs::path batchMovie(const fs::path& work, int i)
{
    return work / ("movie" + std::to_string(i) + ".mp4");
}

bool makeBatchMovies(const fs::path& work)
{
    static const char* const pictures[batchMovieCount] = {"testsrc2",   "testsrc",           "smptehdbars",
                                                          "rgbtestsrc", "cellauto=rule=110", "life=mold=10:ratio=0.2",
                                                          "smptebars",  "yuvtestsrc"};
    fs::create_directories(work);
    for (int i = 0; i < batchMovieCount; ++i) {
        std::string source = pictures[i];
        // The first option of a lavfi source follows "=", later ones ":". So testsrc2 becomes
        // testsrc2=size=1920x1080:rate=30, and cellauto=rule=110 becomes
        // cellauto=rule=110:size=1920x1080:rate=30.
        source += (source.find('=') == std::string::npos ? "=" : ":") + std::string("size=1920x1080:rate=30");
        if (!makeOnce(batchMovie(work, i), [&](const fs::path& part) -> std::vector<std::string> {
                // 60 s at 30 frames a second are 1800 frames. Equal keyint and min-keyint without
                // scene cuts put a keyframe at every 250th, so each movie has 8, at frames 0 to
                // 1750, whatever its picture shows.
                return {"ffmpeg",       "-v",
                        "error",        "-y",
                        "-f",           "lavfi",
                        "-i",           source + ",noise=alls=4:allf=t,format=yuv420p",
                        "-t",           "60",
                        "-c:v",         "libx264",
                        "-preset",      "veryfast",
                        "-x264-params", "keyint=250:min-keyint=250:scenecut=0:bframes=3:b-adapt=0",
                        part.string()};
            }))
            return false;
    }
    return true;
}

// True for an empty list too, so the tasks must be in it before a wait on this begins.
bool allFinished(const std::vector<AbstractTaskRef>& tasks)
{
    return std::all_of(tasks.begin(), tasks.end(), [](const AbstractTaskRef& task) { return task->isFinished(); });
}

fs::path freshOutput(const fs::path& work, const char* name)
{
    const fs::path out = work / "out" / name;
    // Emptied for each round, so that the grabs of one round never meet those of the round before.
    fs::remove_all(out);
    fs::create_directories(out);
    return out;
}

double batchThroughManager(const fs::path& work)
{
    const fs::path out = freshOutput(work, "manager");
    const auto manager = std::make_shared<TasksManager>();
    std::vector<AbstractTaskRef> tasks;
    for (int i = 0; i < batchMovieCount; ++i) {
        // Movies are opened and tasks built before the clock starts; only queueing and running
        // them is timed.
        const auto movie = Movie::movieWithFileURL(NSURL::fileURLWithPath(batchMovie(work, i).string()));
        TimeSplitter splitter(movie->timeRange());
        splitter.setGrabsNumber(framesPerMovie);
        auto task = std::make_shared<GrabsTask>(movie, NSURL::fileURLWithPath(out.string()));
        task->setSplitter(splitter);
        task->setUseAlternativeName(false);
        tasks.push_back(std::move(task));
    }
    const auto start = Clock::now();
    manager->addTasksToQueue(tasks);
    dispatch_main_queue_run_until([&] { return allFinished(tasks); }, 3600);
    return secondsSince(start);
}

double batchThroughWindow(const fs::path& work)
{
    const fs::path out = freshOutput(work, "window");
    const auto controller = std::make_shared<BatchWindowController>();
    controller->window();
    std::vector<NSURL> urls;
    for (int i = 0; i < batchMovieCount; ++i)
        urls.push_back(NSURL::fileURLWithPath(batchMovie(work, i).string()));
    controller->loadMovies(urls);
    // Loading stays out of the measured time, as opening the movies does in batchThroughManager.
    // It must end before selectAll, which can only select rows already there.
    dispatch_main_queue_run_until([&] { return controller->loadingsInProgress() == 0; }, 600);
    controller->moviesTableView()->selectAll();
    // The controls take the place of the setters in batchThroughManager; framesPerMovie goes to
    // both, so that the two times are for the same number of grabs.
    controller->grabsRadioButton()->selectCellAtRow(1, 0);
    controller->framesField()->setIntegerValue(framesPerMovie);
    controller->outputErrorPopUp()->selectItemAtIndex(0);
    controller->setExportFolderURL(NSURL::fileURLWithPath(out.string()));
    const auto manager = TasksManager::sharedManager();
    // Whatever launchGrabTasks does to turn the selection and the controls into tasks falls inside
    // this time: it is the window's own cost, which the ratio is to show.
    const auto start = Clock::now();
    controller->launchGrabTasks(nullptr);
    dispatch_main_queue_run_until([&] { return allFinished(manager->tasks()); }, 3600);
    const double seconds = secondsSince(start);
    // The shared manager outlives this call and the next round waits on its whole list, so
    // finished tasks are cleared, once the time is taken.
    manager->removeAllFinishedTasks();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path work = ORBEL_BENCH_WORK_DIR;
    int rounds = 3;
    bool batch = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A --rounds without a value after it is ignored. atoi gives 0 for text that is no number,
        // and max turns that into 1 round.
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (arg == "--skip-batch")
            batch = false;
    }
    // QApplication picks its platform when constructed, so the variable must be set before that. A
    // value given by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    dispatchInstallQtMainQueueIntegration();

    const fs::path small = work / "small";
    if (!makeSmallMovies(small)) {
        std::fprintf(stderr, "ffmpeg failed to make the small movies\n");
        return 1;
    }
    std::printf("%d small movies (320x180, 2 s, H.264) in one folder, loaded as a drop; %d rounds\n", smallMovieCount,
                rounds);
    std::vector<double> ours, probes, ratios, stalls, firsts;
    for (int round = 0; round < rounds; ++round) {
        const LoadingFigures figures = loadFolder(small);
        const double probe = ffprobeOneAfterAnother(small);
        // An incomplete loading would flatter the ratio, so such a round ends the run instead of
        // joining the medians.
        if (probe < 0 || figures.listed != std::size_t(smallMovieCount)) {
            std::fprintf(stderr, "the loading listed %zu movies, ffprobe %s\n", figures.listed,
                         probe < 0 ? "failed" : "succeeded");
            return 1;
        }
        ours.push_back(figures.allListed);
        probes.push_back(probe);
        // The median is taken over the ratios of the rounds, which can differ from the ratio of
        // the medians: 2, 3, 4 s against 1, 3, 2 s give ratios 2, 1, 2 with median 2, while the
        // medians 3 and 2 would give 1.5.
        ratios.push_back(figures.allListed / probe);
        stalls.push_back(figures.longestStall);
        firsts.push_back(figures.firstAppearance);
        std::printf("  round %d: all listed %6.2f s in %d steps (first at %.2f s), longest main-thread stall %.1f ms;"
                    "   ffprobe one after another %6.2f s   ratio %.2f\n",
                    round + 1, figures.allListed, figures.steps, figures.firstAppearance, figures.longestStall * 1000,
                    probe, figures.allListed / probe);
        std::fflush(stdout);
    }
    std::printf("listing: median %.2f s against ffprobe %.2f s, ratio %.2f; goal at most 2.00\n", median(ours),
                median(probes), median(ratios));
    std::printf("first movies listed after %.2f s (median); longest main-thread stall %.1f ms (median of the rounds), "
                "%.1f ms (worst round); goal under 50 ms\n",
                median(firsts), median(stalls) * 1000, *std::max_element(stalls.begin(), stalls.end()) * 1000);

    if (!batch)
        return 0;
    const fs::path batchWork = work / "batch";
    std::printf("making the batch's movies if needed...\n");
    std::fflush(stdout);
    if (!makeBatchMovies(batchWork)) {
        std::fprintf(stderr, "ffmpeg failed to make the batch's movies\n");
        return 1;
    }
    // The 8 and the 100 are written out in this text, so it must follow batchMovieCount and
    // framesPerMovie when they change.
    std::printf("8 movies 1920x1080 60 s H.264, 100 frames each as PNG; %d rounds, alternating which goes first\n",
                rounds);
    std::vector<double> window, direct, batchRatios;
    for (int round = 0; round < rounds; ++round) {
        double throughWindow, throughManager;
        // The second to go may gain from files the first has brought into the system's cache, so
        // the order changes every round. With the default 3 rounds the manager goes first in two
        // of them.
        if (round % 2 == 0) {
            throughManager = batchThroughManager(batchWork);
            throughWindow = batchThroughWindow(batchWork);
        } else {
            throughWindow = batchThroughWindow(batchWork);
            throughManager = batchThroughManager(batchWork);
        }
        window.push_back(throughWindow);
        direct.push_back(throughManager);
        batchRatios.push_back(throughWindow / throughManager);
        std::printf("  round %d: window %6.2f s   manager directly %6.2f s   ratio %.3f\n", round + 1, throughWindow,
                    throughManager, throughWindow / throughManager);
        std::fflush(stdout);
    }
    std::printf("batch from the window: median %.2f s against %.2f s directly, ratio %.3f; goal at most 1.10\n",
                median(window), median(direct), median(batchRatios));
    // Missed goals are only printed; they do not change the exit code.
    return 0;
}
