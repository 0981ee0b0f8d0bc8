/*
 * Runs time-lapse exports of fixture movies and checks the final state, the error log and the
 * files left on disk. Most tests build a task with lapseTask, adjust it, drive it with runToTheEnd
 * and then probe the output with FFmpeg tools or read its bytes. Settings go in before the run
 * starts. Several tests put an older file at the output path first, which shows whether a run
 * replaced it or left it alone.
 */
#include "OrbelMovieKit/Core/Sources/Task/TimeLapseTask.h"
#include "tests/LibraryTasks/LibraryTasksTestSupport.h"
#include "tests/Support/FfmpegTools.h"
#include "tests/Support/FrameIndex.h"

using namespace LibraryTasksTest;
using namespace TaskTest;
using S = TaskState;

namespace {

// A caller that needs other times passes 0 frames and replaces the splitter afterwards; one that
// needs another destination passes an empty path and calls setExportURL. Both must happen before
// the task runs.
std::shared_ptr<TimeLapseTask> lapseTask(const MovieRef& movie, const fs::path& output, NSInteger frames,
                                         TimeLapseFormat format)
{
    auto task = std::make_shared<TimeLapseTask>(movie, OrbelTest::fileURL(output));
    task->setSplitter(framesOver(*movie, frames));
    task->setFormat(format);
    return task;
}

// 0 s, 1 s and 2 s read; the truncated movie's pictures end before 3 s.
TimeSplitter framesPastTheEnd()
{
    TimeSplitter splitter;
    splitter.setTimeRange(CMTimeRangeMake(kCMTimeZero, makeTime(3.0)));
    splitter.setGrabFirstFrame(true);
    splitter.setGrabsInterval(1.0);
    // The range's end supplies the fourth time, 3 s, which is the one that fails; the 1 s steps
    // give only 0, 1 and 2 s.
    splitter.setGrabLastFrame(true);
    return splitter;
}

// Only text closed by a newline counts as a line: "a\nb" gives one entry and an empty log gives
// none. A size of 1 therefore also shows that the log entry ends with its newline.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

} // namespace

TEST(TimeLapseTask, Defaults)
{
    const auto task = std::make_shared<TimeLapseTask>(fixtureMovie(FixtureMovie::Index25));
    EXPECT_EQ(task->format(), TimeLapseFormat::GIF);
    EXPECT_EQ(task->interval(), 0.2);
    EXPECT_EQ(task->splitter().timesCount(), 0);
    // Zero means no limit: the full-size GIF test leaves this default and gets 320 x 240 frames.
    EXPECT_EQ(task->maxSize(), 0);
    EXPECT_TRUE(task->edition().isIdentity());
    EXPECT_EQ(task->taskName(), "Time-lapse");
}

TEST(TimeLapseTask, AGIFOfFullSizeFramesLoopingForEver)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    const auto task = lapseTask(movie, out / "lapse.gif", 10, TimeLapseFormat::GIF);
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
    const fs::path gif = out / "lapse.gif";
    EXPECT_EQ(countedFrames(gif), 10);
    EXPECT_EQ(probe(gif, "stream=width"), "320");
    EXPECT_EQ(probe(gif, "stream=height"), "240");
    // Ten frames at the default interval of 0.2 s last 2.0 s.
    EXPECT_NEAR(probeSeconds(gif), 2.0, 0.05);
    // The application block with a loop count of 0.
    const std::string bytes = OrbelTest::readFile(gif);
    // The length is explicit because the text holds zero bytes, at which a plain C string would
    // end. The 16 bytes are 11 letters, 4 data bytes and the literal's own closing zero, which
    // matches the block's terminator.
    EXPECT_NE(bytes.find(std::string("NETSCAPE2.0\x03\x01\x00\x00", 16)), std::string::npos);
    // Each frame is the one at its time.
    const auto decoded = OrbelTest::decodeFrames(gif, {.width = 320, .height = 240});
    // The loop below indexes ten frames, so a shorter result has to end the test here.
    ASSERT_EQ(decoded.frames.size(), 10u) << decoded.error;
    // The expected index is the middle of the i-th of ten equal parts of 125 frames, rounded down:
    // frame 0 gives 125 / 20 = 6 and frame 9 gives 2375 / 20 = 118.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(OrbelTest::frameIndexFromPixels(decoded.frames[std::size_t(i)].data(), 320, 240, 320 * 4),
                  (2 * i + 1) * 125 / 20)
            << "frame " << i;
}

TEST(TimeLapseTask, FramesFitTheMaximumSize)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto task = lapseTask(fixtureMovie(FixtureMovie::Index25), out / "small.gif", 3, TimeLapseFormat::GIF);
    // The limit binds the longer side and the shape is kept: 320 becomes 120, and 240 becomes 240
    // * 120 / 320 = 90.
    task->setMaxSize(120);
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
    EXPECT_EQ(probe(out / "small.gif", "stream=width"), "120");
    EXPECT_EQ(probe(out / "small.gif", "stream=height"), "90");
}

TEST(TimeLapseTask, AnM4VOfTheEditedUprightSize)
{
    const fs::path out = OrbelTest::freshFolder("out");
    struct Case {
        FixtureMovie fixture;
        MovieEdition edition;
        const char* width;
        const char* height;
    };
    const std::vector<Case> cases = {
        {FixtureMovie::Index25, MovieEdition::identity, "320", "240"},
        {FixtureMovie::Index25, MovieEdition(Orientation::Left, false, false), "240", "320"},
        // Upright as shown: the portrait phone movie makes a portrait movie.
        {FixtureMovie::Rotated90, MovieEdition::identity, "240", "320"},
    };
    for (const Case& c : cases) {
        // Rewritten for every case, so each run has a file in its way and must replace it.
        OrbelTest::writeFile(out / "lapse.m4v", "an older movie");
        const auto task = lapseTask(fixtureMovie(c.fixture), out / "lapse.m4v", 10, TimeLapseFormat::M4V);
        task->setEdition(c.edition);
        ASSERT_TRUE(runToTheEnd(task));
        EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
        const fs::path movie = out / "lapse.m4v";
        EXPECT_EQ(countedFrames(movie), 10);
        EXPECT_EQ(probe(movie, "stream=width", "v:0"), c.width);
        EXPECT_EQ(probe(movie, "stream=height", "v:0"), c.height);
        EXPECT_EQ(probe(movie, "stream=codec_name", "v:0"), "h264");
        // Frame i at (i + 1) spacings: the last one at 2.0 s.
        EXPECT_NEAR(probeSeconds(movie), 2.2, 0.25);
        // The exact list also shows that no temporary file stays beside the movie.
        EXPECT_EQ(OrbelTest::fileNames(out), std::vector<std::string>{"lapse.m4v"});
    }
}

TEST(TimeLapseTask, AnUnreadableFrameIsLeftOutOfTheGIFAndStopsTheMovie)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto movie = fixtureMovie(FixtureMovie::Truncated);

    const auto gif = lapseTask(movie, out / "lapse.gif", 0, TimeLapseFormat::GIF);
    gif->setSplitter(framesPastTheEnd());
    // Reaching the end is not success: a task that fails gets there too, so the state is checked
    // separately.
    ASSERT_TRUE(runToTheEnd(gif));
    EXPECT_EQ(gif->state(), S::Failed);
    ASSERT_EQ(lines(gif->errorLog()).size(), 1u) << gif->errorLog();
    // A result of 0 from rfind with start 0 means the log begins with this text; the reason after
    // the colon is left open.
    EXPECT_EQ(gif->errorLog().rfind("Cannot extract image at time 00:00:03:000 : ", 0), 0u) << gif->errorLog();
    EXPECT_EQ(countedFrames(out / "lapse.gif"), 3);

    OrbelTest::writeFile(out / "lapse.m4v", "an older movie");
    const auto m4v = lapseTask(movie, out / "lapse.m4v", 0, TimeLapseFormat::M4V);
    m4v->setSplitter(framesPastTheEnd());
    ASSERT_TRUE(runToTheEnd(m4v));
    EXPECT_EQ(m4v->state(), S::Failed);
    ASSERT_EQ(lines(m4v->errorLog()).size(), 1u) << m4v->errorLog();
    EXPECT_EQ(m4v->errorLog().rfind("Cannot extract image at time 00:00:03:000 : ", 0), 0u);
    // The unfinished movie never takes the place of the older one.
    EXPECT_EQ(OrbelTest::readFile(out / "lapse.m4v"), "an older movie");
    // The GIF is still here from the first half, since both exports share the folder.
    EXPECT_EQ(OrbelTest::fileNames(out), (std::vector<std::string>{"lapse.gif", "lapse.m4v"}));
}

TEST(TimeLapseTask, ACancelInTheMiddleWritesNothing)
{
    const fs::path out = OrbelTest::freshFolder("out");
    for (const auto format : {TimeLapseFormat::GIF, TimeLapseFormat::M4V}) {
        const fs::path output = out / ("lapse." + fileExtension(format));
        OrbelTest::writeFile(output, "an older file");
        // Sixty frames leave work to do when the first progress shows, so the stop lands in the
        // middle.
        const auto task = lapseTask(fixtureMovie(FixtureMovie::Index25), output, 60, format);
        task->launch();
        ASSERT_TRUE(runUntil([&] { return task->progress() > 0; }));
        task->stop();
        ASSERT_TRUE(runUntil([&] { return task->state() == S::Stopped; }));
        task->cancel();
        // A count of 1 means that only this test still holds the task. Waiting for it keeps the
        // checks below from running while something else still owns the task.
        ASSERT_TRUE(runUntil([&] { return task.use_count() == 1; }));
        EXPECT_EQ(task->state(), S::Cancelled);
        EXPECT_EQ(OrbelTest::readFile(output), "an older file");
    }
    EXPECT_EQ(OrbelTest::fileNames(out), (std::vector<std::string>{"lapse.gif", "lapse.m4v"}));
}

TEST(TimeLapseTask, RefusedSettingsAndEmptySplitters)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    for (const auto format : {TimeLapseFormat::GIF, TimeLapseFormat::M4V}) {
        const auto own = lapseTask(movie, "", 3, format);
        // Exporting onto the source movie itself is refused, with nothing logged.
        own->setExportURL(movie->fileURL());
        ASSERT_TRUE(runToTheEnd(own));
        EXPECT_EQ(own->state(), S::Failed);
        EXPECT_EQ(own->errorLog(), "");
        const auto none = lapseTask(movie, "", 3, format);
        none->setExportURL(std::nullopt);
        ASSERT_TRUE(runToTheEnd(none));
        EXPECT_EQ(none->state(), S::Failed);
    }
    // No frame makes no GIF, and says so.
    const auto empty = lapseTask(movie, out / "empty.gif", 0, TimeLapseFormat::GIF);
    ASSERT_TRUE(runToTheEnd(empty));
    EXPECT_EQ(empty->state(), S::Failed);
    EXPECT_EQ(empty->errorLog(),
              "Cannot finish writing at URL " + OrbelTest::fileURL(out / "empty.gif").absoluteString() + "\n");
    // A missing folder: the movie cannot start.
    const NSURL nowhere = OrbelTest::fileURL(out / "missing" / "lapse.m4v");
    const auto missing = lapseTask(movie, "", 3, TimeLapseFormat::M4V);
    missing->setExportURL(nowhere);
    ASSERT_TRUE(runToTheEnd(missing));
    EXPECT_EQ(missing->errorLog(), "Cannot start writing at URL " + nowhere.absoluteString() + "\n");
    // Neither the empty GIF nor the missing folder was created.
    EXPECT_TRUE(OrbelTest::fileNames(out).empty());
}
