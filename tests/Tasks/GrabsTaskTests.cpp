/*
 * Runs frame-grab tasks over small fixture movies and checks what they leave behind: file names,
 * pixels, state, progress and error log. Most tests take a fresh output folder, build a task with
 * grabsTask, wait in runToTheEnd and only then look at the folder. Pictures are read back from
 * disk, and the frame index drawn in their pixels shows which movie frame was saved. Output and
 * log folders are kept apart, so that listing one never counts files of the other. The cancelling
 * test puts a subclass in place of the plain task, and the last test runs two tasks through a
 * manager.
 */
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Task/GrabsTask.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/ImageIO/CGImageSource.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"
#include "tests/Support/FrameIndex.h"
#include "tests/Tasks/GrabsTaskTestSupport.h"
#include "tests/Tasks/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace TaskTest;
namespace fs = std::filesystem;
using OrbelTest::FixtureMovie;

namespace {

using S = TaskState;

MovieRef fixtureMovie(FixtureMovie fixture)
{
    return Movie::movieWithFileURL(OrbelTest::fileURL(OrbelTest::fixturePath(fixture)));
}

// Gives null when the file does not decode as an image, so callers assert the result before they
// touch its pixels.
CGImageRef readImage(const fs::path& file)
{
    return CGImageSourceCreateImageAtIndex(CGImageSourceCreateWithURL(OrbelTest::fileURL(file)), 0);
}

TEST(GrabsTask, Defaults)
{
    const auto task = std::make_shared<GrabsTask>(movieNamed("Trip.mov"));
    EXPECT_EQ(task->maxSize(), 0);
    EXPECT_EQ(task->splitter().timesCount(), 0);
    EXPECT_EQ(task->format(), ImageFormat::PNG);
    EXPECT_EQ(task->nameKeys(), GrabsTask::defaultOutputNameKeys());
    EXPECT_TRUE(task->edition().isIdentity());
    EXPECT_EQ(GrabsTask::allOutputNameKeys().size(), 9u);
    EXPECT_EQ(task->taskName(), "Frame extraction");
    EXPECT_EQ(task->state(), S::Pending);
}

// Calls the naming alone, without running a task. The name is the keys joined in order, with the
// known placeholders filled in and other text kept as it is.
TEST(GrabsTask, NamesFromTheKeys)
{
    struct Case {
        std::vector<std::string> keys;
        ImageFormat format;
        // Counted from zero, while the name counts from one: index 2 of 10 frames gives
        // "Trip-3-10".
        NSInteger index;
        double seconds;
        std::string expected;
    };
    // Seconds are rounded to the nearest whole number, so 2.4 gives "2" and 2.6 gives "3". An
    // unknown placeholder stays in the name literally, and an empty key list gives an empty name.
    const std::vector<Case> cases = {
        {GrabsTask::defaultOutputNameKeys(), ImageFormat::PNG, 0, 62.5, "Trip-00-01-02-500.png"},
        {{"<movie_name>", "-", "<current_frame>", "-", "<frames_count>", ".", "<image_extension>"},
         ImageFormat::JPG,
         2,
         1,
         "Trip-3-10.jpg"},
        {{"frame", "<current_frame>", ".", "<image_extension>"}, ImageFormat::TIFF, 0, 1, "frame1.tiff"},
        {{"<time_sec>"}, ImageFormat::PNG, 0, 2.4, "2"},
        {{"<time_sec>"}, ImageFormat::PNG, 0, 2.6, "3"},
        {{"<movie_extension>", "|", "<unknown>"}, ImageFormat::PNG, 0, 0, "mov|<unknown>"},
        {{}, ImageFormat::PNG, 0, 0, ""},
    };
    const auto movie = movieNamed("Trip.mov");
    for (const auto& c : cases) {
        GrabsTask task(movie);
        TimeSplitter splitter(CMTimeRangeMake(kCMTimeZero, makeTime(10.0)));
        // This count is what the frames count placeholder prints; the time in the name comes from
        // the argument of imageNameForIndex, not from the splitter.
        splitter.setGrabsNumber(10);
        task.setSplitter(splitter);
        task.setNameKeys(c.keys);
        task.setFormat(c.format);
        EXPECT_EQ(task.imageNameForIndex(c.index, makeTime(c.seconds)), c.expected);
    }
    // A movie file without an extension contributes an empty string for that key, not a stray dot
    // or the placeholder itself.
    GrabsTask bare(movieNamed("Trip"));
    bare.setNameKeys({"<movie_extension>", "<movie_name>"});
    EXPECT_EQ(bare.imageNameForIndex(0, kCMTimeZero), "Trip");
}

// An empty list of times counts as finished work, not as an error.
TEST(GrabsTask, NoTimesSucceedsWithoutWriting)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto task = grabsTask(fixtureMovie(FixtureMovie::Index25), out, 0);
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Succeeded);
    EXPECT_TRUE(OrbelTest::fileNames(out).empty());
}

TEST(GrabsTask, WritesTheExactFramesNamedByTime)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    const auto task = grabsTask(movie, out, 5); // 5 s: middles at 0.5, 1.5 ... 4.5 s
    const auto delegate = std::make_shared<RecordingDelegate>();
    task->setDelegate(delegate);
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
    std::vector<std::string> expected;
    for (const char* time : {"00-00-00-500", "00-00-01-500", "00-00-02-500", "00-00-03-500", "00-00-04-500"})
        expected.push_back(movie->title() + "-" + time + ".png");
    EXPECT_EQ(OrbelTest::fileNames(out), expected);
    for (int i = 0; i < 5; ++i) {
        const auto image = readImage(out / expected[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), 320u);
        // At 25 frames per second the first middle, 0.5 s, falls at 12.5, which is inside frame
        // 12. Each later middle is one second, or 25 frames, further: 37, 62, 87, 112.
        EXPECT_EQ(
            OrbelTest::frameIndexFromPixels(image->pixels(), image->width(), image->height(), image->bytesPerRow()),
            12 + 25 * i);
    }
    std::vector<double> progress;
    for (const auto& e : delegate->events)
        if (e.isProgress)
            progress.push_back(e.progress);
    // Compared exactly, without a tolerance. Each value has to equal the division of frames done
    // by 5; a running sum of 0.2 would give 0.6000000000000001 at the third frame and fail here.
    EXPECT_EQ(progress, (std::vector<double>{0.2, 0.4, 0.6, 0.8, 1.0}));
}

TEST(GrabsTask, FormatsAndMaximumSize)
{
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    for (const ImageFormat format : {ImageFormat::PNG, ImageFormat::JPG, ImageFormat::TIFF}) {
        const fs::path out = OrbelTest::freshFolder("out");
        const auto task = grabsTask(movie, out, 1);
        task->setFormat(format);
        task->setMaxSize(200);
        ASSERT_TRUE(runToTheEnd(task));
        const auto names = OrbelTest::fileNames(out);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(fs::path(names[0]).extension().string(), "." + fileExtension(format));
        const auto image = readImage(out / names[0]);
        ASSERT_TRUE(image);
        // The limit applies to the longer side and the shape is kept: 320 wide becomes 200, a
        // factor of 0.625, and the height follows to 150.
        EXPECT_EQ(image->width(), 200u);
        EXPECT_EQ(image->height(), 150u);
    }
}

TEST(GrabsTask, AnUnplayableMovieFailsSayingWhyInItsLog)
{
    const fs::path sources = OrbelTest::freshFolder("sources");
    // Writing a file inside it makes "folder.mov" a directory, which gives the case of a movie
    // path that is not a regular file.
    OrbelTest::writeFile(sources / "folder.mov" / "inside", "");
    struct Case {
        const char* label;
        MovieRef movie;
    };
    const std::vector<Case> cases = {
        {"text", fixtureMovie(FixtureMovie::TextAsMov)},
        {"empty", fixtureMovie(FixtureMovie::Empty)},
        {"missing", Movie::movieWithFileURL(OrbelTest::fileURL(sources / "missing.mov"))},
        {"folder", Movie::movieWithFileURL(OrbelTest::fileURL(sources / "folder.mov"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path out = OrbelTest::freshFolder("out");
        const fs::path logs = OrbelTest::freshFolder("logs");
        const auto task = grabsTask(c.movie, out, 3);
        task->setErrorLogURL(OrbelTest::fileURL(logs));
        ASSERT_TRUE(runToTheEnd(task));
        EXPECT_EQ(task->state(), S::Failed);
        EXPECT_TRUE(task->didFailled());
        EXPECT_TRUE(OrbelTest::fileNames(out).empty());
        const std::string logName = c.movie->title() + "-Frame extraction-log.txt";
        EXPECT_EQ(OrbelTest::fileNames(logs), std::vector<std::string>{logName});
        // The movie layer's own reason, one line.
        const auto reason = c.movie->avasset()->loadError();
        ASSERT_TRUE(reason.has_value());
        EXPECT_FALSE(reason->localizedDescription.empty());
        // Three frames were asked for, yet the log holds a single line: a movie that cannot be
        // loaded fails the task once, not once per frame.
        EXPECT_EQ(OrbelTest::readFile(logs / logName), reason->localizedDescription + "\n");
    }
}

// The export URL is left unset on purpose, which is why the task is built by hand and not with
// grabsTask.
TEST(GrabsTask, NoExportFolderFails)
{
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    const auto task = std::make_shared<GrabsTask>(movie);
    task->setSplitter(framesOver(*movie, 2));
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Failed);
}

TEST(GrabsTask, AnUnwritableFolderFailsEveryFrameWithALogLine)
{
    fs::path out = OrbelTest::freshFolder("readonly");
    ::chmod(out.c_str(), 0555);
    if (::access(out.c_str(), W_OK) == 0)
        out = "/proc/self"; // permissions do not hold back this user: a folder no one writes in
    const fs::path logs = OrbelTest::freshFolder("logs");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    const auto task = grabsTask(movie, out, 2);
    task->setErrorLogURL(OrbelTest::fileURL(logs));
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Failed);
    // Frames that fail still count as done, so progress reaches the end even though nothing was
    // written.
    EXPECT_DOUBLE_EQ(task->progress(), 1.0);
    const std::string log = OrbelTest::readFile(logs / (movie->title() + "-Frame extraction-log.txt"));
    // Reads `out` when called, so the expected path is right for whichever folder was chosen
    // above.
    const auto line = [&](const char* time) {
        return "Cannot write image at URL : "
            + OrbelTest::fileURL(out / (movie->title() + "-" + time + ".png")).absoluteString() + "\n";
    };
    // Two frames over 5 s are taken at the middles of the halves, 1.25 s and 3.75 s. The log is
    // expected in frame order.
    const std::string first = line("00-00-01-250");
    const std::string second = line("00-00-03-750");
    EXPECT_EQ(log, first + second);
}

// Stopped and cancelled from the work itself, right after a frame, so that the place is exact.
class CancellingGrabsTask : public GrabsTask {
public:
    using GrabsTask::GrabsTask;
    double cancelAt = 0.4;

protected:
    // The base class runs first, so the progress of the finished frame is recorded before the
    // cancel. The small tolerance keeps a rounding error in the fraction from delaying the cancel
    // by one frame.
    void updateProgress(double progress) override
    {
        GrabsTask::updateProgress(progress);
        if (progress >= cancelAt - 1e-9)
            cancel();
    }
};

TEST(GrabsTask, CancelAfterTheFourthOfTenFramesKeepsFourFiles)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const fs::path logs = OrbelTest::freshFolder("logs");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    const auto task = std::make_shared<CancellingGrabsTask>(movie);
    task->setSplitter(framesOver(*movie, 10));
    task->setExportURL(OrbelTest::fileURL(out));
    task->setErrorLogURL(OrbelTest::fileURL(logs));
    task->launch();
    // The wait is written out here because runToTheEnd takes a pointer to the base class. Passing
    // this pointer would create a converted temporary that holds a second reference, so its
    // use_count() == 1 condition would not come true before the timeout.
    ASSERT_TRUE(runUntil([&] { return task->isFinished() && task.use_count() == 1; }, 120));
    EXPECT_EQ(task->state(), S::Cancelled);
    EXPECT_DOUBLE_EQ(task->progress(), 0.4);
    EXPECT_EQ(OrbelTest::fileNames(out).size(), 4u);
    // Cancelling is not a failure and leaves no log file.
    EXPECT_TRUE(OrbelTest::fileNames(logs).empty());
}

TEST(GrabsTask, HostileAndLongNamesStayInTheFolder)
{
    const fs::path root = OrbelTest::freshFolder("root");
    const fs::path out = root / "out";
    fs::create_directories(out);
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    const std::string longTitle(300, 'L');
    // The first list joins to "../../escaped.png". The slashes are dropped and the dots stay,
    // which gives "....escaped.png" inside the folder. Both frames get that same name, since no
    // key in it depends on the frame.
    for (const auto& keys :
         std::vector<std::vector<std::string>>{{"../", "..", "/", "escaped", ".", "<image_extension>"},
                                               {longTitle, "-", "<current_frame>", ".", "<image_extension>"},
                                               {".."}}) {
        const auto task = grabsTask(movie, out, 2);
        task->setNameKeys(keys);
        // Only the end of the run is asserted, not its state, because the name ".." yields no
        // file.
        ASSERT_TRUE(runToTheEnd(task));
    }
    EXPECT_EQ(OrbelTest::fileNames(root), std::vector<std::string>{"out"});
    const auto names = OrbelTest::fileNames(out);

    // "....escaped.png" twice (the second an alternative), two long names, nothing for "..".
    ASSERT_EQ(names.size(), 4u);
    for (const auto& name : names) {
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(name.ends_with(".png")) << name;
    }
    EXPECT_TRUE(std::count(names.begin(), names.end(), "....escaped.png"));
}

TEST(GrabsTask, WithoutAlternativesASecondRunReplacesTheFirst)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    for (int run = 0; run < 2; ++run) {
        const auto task = grabsTask(movie, out, 3);
        // With alternative names on, the second run would keep the first run's files and add three
        // of its own.
        task->setUseAlternativeName(false);
        ASSERT_TRUE(runToTheEnd(task));
    }
    EXPECT_EQ(OrbelTest::fileNames(out).size(), 3u);
}

TEST(GrabsTask, TwoTasksOnSameTitledMoviesLoseNoFile)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const fs::path sources = OrbelTest::freshFolder("sources");
    const auto a = fixtureMovieNamed(FixtureMovie::Index25, sources / "a", "Trip.mp4");
    const auto b = fixtureMovieNamed(FixtureMovie::Index2997, sources / "b", "Trip.mp4");
    const auto manager = std::make_shared<TasksManager>();
    // The list keeps the tasks alive after the manager is done with them, so their states and logs
    // can still be read below.
    std::vector<AbstractTaskRef> tasks = {grabsTask(a, out, 8), grabsTask(b, out, 8)};
    manager->addTasksToQueue(tasks);
    ASSERT_TRUE(runUntil([&] { return manager->finishedTasksCount() == 2; }, 120));
    for (const auto& task : tasks)
        EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
    const auto names = OrbelTest::fileNames(out);
    // Eight frames from each task: fewer files would mean that one task had overwritten a picture
    // of the other under a shared "Trip" name.
    EXPECT_EQ(names.size(), 16u);
    // Each file holds a whole picture of one of the two movies.
    std::multiset<int> frames;
    for (const auto& name : names) {
        const auto image = readImage(out / name);
        ASSERT_TRUE(image) << name;
        frames.insert(
            OrbelTest::frameIndexFromPixels(image->pixels(), image->width(), image->height(), image->bytesPerRow()));
    }
    // An index of -1 stands for a picture in which no frame number could be read, as a mixed or
    // half-written one might be.
    EXPECT_EQ(frames.count(-1), 0u);
}

} // namespace
