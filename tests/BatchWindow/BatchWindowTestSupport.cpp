/*
 * Helpers for the batch window's tests: they build folders of movies, make a controller with its
 * window, load files and wait for them, and supply a grab task that holds still. Loading goes on
 * after loadMovies returns, so loadAndWait runs the event loop until no loading is left. Failures
 * while setting up throw, which ends the test at the cause.
 */
#include "tests/BatchWindow/BatchWindowTestSupport.h"

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/Support/EventLoop.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace BatchTest {

bool waitFor(const std::function<bool()>& condition, double seconds)
{
    return OrbelTest::waitUntil(condition, seconds);
}

fs::path moviesFolder(const std::string& name, const std::vector<std::string>& names)
{
    const fs::path folder = OrbelTest::freshFolder(name);
    const fs::path movie = OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25);
    for (const auto& file : names) {
        // A name may hold folders, as in "one/b.mov", and a link needs its parent folder to exist.
        fs::create_directories((folder / file).parent_path());
        fs::create_symlink(movie, folder / file);
    }
    return folder;
}

fs::path unplayableMovie(const fs::path& folder, const std::string& name)
{
    fs::create_symlink(OrbelTest::fixturePath(OrbelTest::FixtureMovie::TextAsMov), folder / name);
    return folder / name;
}

std::shared_ptr<BatchWindowController> makeController()
{
    auto controller = std::make_shared<BatchWindowController>();
    // Asking for the window loads the form, so the outlets are set once this has passed.
    if (!controller->window())
        throw std::runtime_error("the batch window did not load");
    return controller;
}

void loadAndWait(BatchWindowController& controller, const std::vector<fs::path>& paths, std::optional<NSInteger> row)
{
    std::vector<NSURL> urls;
    for (const auto& path : paths)
        urls.push_back(NSURL::fileURLWithPath(path.string()));
    controller.loadMovies(urls, row);
    if (!waitFor([&] { return controller.loadingsInProgress() == 0; }))
        throw std::runtime_error("the movies did not load");
}

std::vector<std::string> filenames(const BatchWindowController& controller)
{
    std::vector<std::string> names;
    for (const auto& movie : controller.movies())
        names.push_back(movie->filename());
    return names;
}

void selectMovies(BatchWindowController& controller, const NSIndexSet& rows)
{
    controller.moviesTableView()->selectRowIndexes(rows, false);
}

HeldTask::HeldTask(std::shared_ptr<Movie> movie, double progress, NSInteger frames)
    : GrabsTask(std::move(movie)), m_progress(progress)
{
    TimeSplitter splitter;
    splitter.setGrabsNumber(frames);
    // The parameter was moved into the base class and is null by now, so the range comes from the
    // stored movie.
    splitter.setTimeRange(this->movie()->timeRange());
    setSplitter(splitter);
}

void HeldTask::performTask()
{
    updateProgress(m_progress);
    // Polls every 5 ms, so finish() or a cancellation ends the task shortly after. m_finish is
    // atomic because another thread sets it.
    while (!m_finish && canContinue())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace BatchTest
