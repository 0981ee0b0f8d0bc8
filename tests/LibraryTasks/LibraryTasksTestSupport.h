#pragma once

// Running one of the library's tasks to its end on a fixture movie, and reading its outputs back
// with the outside tools (ffprobe, poppler).

#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/TimeSplitter.h"
#include "OrbelMovieKit/Core/Sources/Task/AbstractTask.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskDelegate.h"
#include "Platform/ImageIO/CGImageSource.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"
#include "tests/Support/Process.h"
#include "tests/Tasks/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace LibraryTasksTest {

namespace fs = std::filesystem;
using OrbelTest::FixtureMovie;

inline MovieRef fixtureMovie(FixtureMovie fixture)
{
    return Movie::movieWithFileURL(OrbelTest::fileURL(OrbelTest::fixturePath(fixture)));
}

// `count` frames at the middles of as many slices of the whole movie.
inline TimeSplitter framesOver(const Movie& movie, NSInteger count)
{
    TimeSplitter splitter;
    splitter.setTimeRange(movie.timeRange());
    splitter.setGrabsNumber(count);
    return splitter;
}

// A copy of the fixture the test may change, in its own folder.
inline fs::path copiedFixture(FixtureMovie fixture, const fs::path& folder, const std::string& fileName)
{
    fs::create_directories(folder);
    fs::copy_file(OrbelTest::fixturePath(fixture), folder / fileName, fs::copy_options::overwrite_existing);
    return folder / fileName;
}

// Launches the task and waits until it has finished and nothing but the test holds it.
// (A template: a converted pointer would be one more holder.)
template <typename Task>
bool runToTheEnd(const std::shared_ptr<Task>& task, double seconds = 180)
{
    task->launch();
    return TaskTest::runUntil([&] { return task->isFinished() && task.use_count() == 1; }, seconds);
}

inline CGImageRef readImage(const fs::path& file)
{
    return CGImageSourceCreateImageAtIndex(CGImageSourceCreateWithURL(OrbelTest::fileURL(file)), 0);
}

// A tool's standard output; empty when it fails.
inline std::string outputOf(const std::vector<std::string>& argv)
{
    const auto result = OrbelTest::runProcess(argv);
    EXPECT_TRUE(result.succeeded()) << argv[0] << ": " << result.standardError;
    return result.succeeded() ? result.standardOutput : std::string();
}

// One value of ffprobe's -show_entries for the file ("format=duration", "stream=width"...).
inline std::string probe(const fs::path& file, const std::string& entry, const std::string& streams = "")
{
    std::vector<std::string> argv = {OrbelTest::ffprobeExecutable().string(), "-v", "error"};
    if (!streams.empty())
        argv.insert(argv.end(), {"-select_streams", streams});
    argv.insert(argv.end(), {"-show_entries", entry, "-of", "default=noprint_wrappers=1:nokey=1", file.string()});
    std::string text = outputOf(argv);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

inline double probeSeconds(const fs::path& file)
{
    const std::string text = probe(file, "format=duration");
    return text.empty() ? -1 : std::stod(text);
}

inline int countedFrames(const fs::path& file)
{
    std::vector<std::string> argv = {OrbelTest::ffprobeExecutable().string(),
                                     "-v",
                                     "error",
                                     "-count_frames",
                                     "-select_streams",
                                     "v:0",
                                     "-show_entries",
                                     "stream=nb_read_frames",
                                     "-of",
                                     "csv=p=0",
                                     file.string()};
    const std::string text = outputOf(argv);
    return text.empty() ? -1 : std::stoi(text);
}

inline ino_t inodeOf(const fs::path& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Stops the task at its first progress step, once.
class StopAtFirstStep : public TaskDelegate {
public:
    void taskDidChangeState(AbstractTask&) override {}
    void taskDidUpdateProgress(AbstractTask& task) override
    {
        if (!stopped) {
            stopped = true;
            task.stop();
        }
    }
    bool stopped = false;
};

// Launches the task, lets it stop at its first progress step, cancels it while it waits, and
// waits until its worker has let it go: what a cancelled task leaves behind is then final.
template <class Task>
void cancelAtFirstStep(const std::shared_ptr<Task>& task)
{
    const auto delegate = std::make_shared<StopAtFirstStep>();
    task->setDelegate(delegate);
    task->launch();
    ASSERT_TRUE(TaskTest::runUntil([&] { return task->state() == TaskState::Stopped; }));
    task->cancel();
    ASSERT_TRUE(TaskTest::runUntil([&] { return task.use_count() == 1; }));
}

} // namespace LibraryTasksTest
