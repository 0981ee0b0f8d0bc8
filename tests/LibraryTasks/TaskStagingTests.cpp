// The hidden staging folder in which the movie writer and the export session make their file
// beside the output: what a run killed in the middle leaves, and who clears it out.

#include "OrbelMovieKit/Core/Sources/Task/TimeLapseTask.h"
#include "tests/LibraryTasks/LibraryTasksTestSupport.h"
#include "tests/Tasks/KilledChildProcess.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace LibraryTasksTest;
using namespace TaskTest;

namespace TaskStagingTest {
namespace {

constexpr char killedOutputVariable[] = "ORBEL_TEST_KILLED_STAGING_OUTPUT";

std::shared_ptr<TimeLapseTask> stagedLapse(const fs::path& output, TimeLapseFormat format)
{
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    auto task = std::make_shared<TimeLapseTask>(movie, OrbelTest::fileURL(output));
    task->setSplitter(framesOver(*movie, 6));
    task->setFormat(format);
    return task;
}

// Run as a child by the test below: writes a time-lapse movie, and once its first frame is in
// the staging folder stops it there and is killed.
TEST(TaskStagingChild, WritesAMovieUntilKilled)
{
    if (!KilledChild::isChild())
        GTEST_SKIP() << "run by AStagingFolderLeftByAKilledRunIsClearedOutByTheNextWriter only";
    const auto task = stagedLapse(std::getenv(killedOutputVariable), TimeLapseFormat::M4V);
    const auto delegate = std::make_shared<StopAtFirstStep>();
    task->setDelegate(delegate);
    task->launch();
    ASSERT_TRUE(runUntil([&] { return task->state() == TaskState::Stopped; }, 120));
    KilledChild::reachedThePoint();
}

TEST(TaskStaging, AStagingFolderLeftByAKilledRunIsClearedOutByTheNextWriter)
{
    for (const TimeLapseFormat next : {TimeLapseFormat::M4V, TimeLapseFormat::GIF}) {
        SCOPED_TRACE(next == TimeLapseFormat::M4V ? "then a movie" : "then a GIF");
        const fs::path out = OrbelTest::freshFolder("out");
        OrbelTest::writeFile(out / "lapse.m4v", "the user's older movie");
        ASSERT_TRUE(KilledChild::runAndKill("TaskStagingChild.WritesAMovieUntilKilled",
                                            {{killedOutputVariable, (out / "lapse.m4v").string()}},
                                            OrbelTest::freshFolder("child-tmp")));
        // Killed with its movie half made: the output is the user's still, the rest is hidden.
        EXPECT_EQ(OrbelTest::readFile(out / "lapse.m4v"), "the user's older movie");
        EXPECT_GT(OrbelTest::fileNames(out).size(), 1u);

        const fs::path output = out / (next == TimeLapseFormat::M4V ? "lapse.m4v" : "lapse.gif");
        const auto task = stagedLapse(output, next);
        ASSERT_TRUE(runToTheEnd(task));
        EXPECT_EQ(task->state(), TaskState::Succeeded) << task->errorLog();
        auto expected = std::vector<std::string>{"lapse.m4v"};
        if (next == TimeLapseFormat::GIF)
            expected.insert(expected.begin(), "lapse.gif");
        EXPECT_EQ(OrbelTest::fileNames(out), expected);
    }
}

} // namespace
} // namespace TaskStagingTest
