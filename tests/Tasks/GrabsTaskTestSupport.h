#pragma once

// Grab tasks over fixture movies, run to their end: what the grab task tests share.

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Task/GrabsTask.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"
#include "tests/Tasks/TaskTestSupport.h"

#include <filesystem>
#include <memory>
#include <string>

namespace TaskTest {

// A movie of the fixture's content under another name (a link in its own folder).
inline MovieRef fixtureMovieNamed(OrbelTest::FixtureMovie fixture, const std::filesystem::path& folder,
                                  const std::string& fileName)
{
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(OrbelTest::fixturePath(fixture), folder / fileName);
    return Movie::movieWithFileURL(OrbelTest::fileURL(folder / fileName));
}

inline TimeSplitter framesOver(const Movie& movie, NSInteger count)
{
    TimeSplitter splitter;
    splitter.setGrabsNumber(count);
    splitter.setTimeRange(movie.timeRange());
    return splitter;
}

inline std::shared_ptr<GrabsTask> grabsTask(MovieRef movie, const std::filesystem::path& folder, NSInteger frames)
{
    auto task = std::make_shared<GrabsTask>(movie);
    task->setSplitter(framesOver(*movie, frames));
    task->setExportURL(OrbelTest::fileURL(folder));
    return task;
}

inline bool runToTheEnd(const std::shared_ptr<GrabsTask>& task)
{
    task->launch();
    return runUntil([&] { return task->isFinished() && task.use_count() == 1; }, 120);
}

} // namespace TaskTest
