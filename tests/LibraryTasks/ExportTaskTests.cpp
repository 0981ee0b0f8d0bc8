/*
 * Runs ExportTask on real movie files and judges it by what is then on disk (length, picture size,
 * frame count, folder listing) as well as by the task's state and error log. A test builds a task,
 * sets preset and file type where the defaults do not suit, then runs it to its end or launches it
 * and cancels midway. Output paths often hold an older file beforehand, which tells a replaced
 * output from a kept one. Where the source's bytes are compared, the source is a copy in a fresh
 * folder.
 */
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Task/ExportTask.h"
#include "Platform/AVFoundation/AVAssetExportSession.h"
#include "tests/LibraryTasks/LibraryTasksTestSupport.h"

using namespace LibraryTasksTest;
using namespace TaskTest;
using S = TaskState;

namespace {

// Leaves preset and file type at the task's defaults; a caller that wants a re-encode sets both
// before the run.
std::shared_ptr<ExportTask> exportTask(const MovieRef& movie, const fs::path& output)
{
    return std::make_shared<ExportTask>(movie, OrbelTest::fileURL(output));
}

} // namespace

TEST(ExportTask, DefaultsArePassThroughIntoAQuickTimeMovie)
{
    // The task is built but not run, so nothing is written to this path.
    const auto task = exportTask(fixtureMovie(FixtureMovie::Index25), "/tmp/never.mov");
    EXPECT_EQ(task->preset(), AVAssetExportPresetPassthrough);
    EXPECT_EQ(task->fileType(), AVFileTypeQuickTimeMovie);
    EXPECT_FALSE(task->optimizeForNetworkUse());
    EXPECT_FALSE(task->exportSession());
    EXPECT_FALSE(task->isStoppable());
    EXPECT_TRUE(task->isCancellable());
    EXPECT_EQ(task->taskName(), "Movie export");
}

TEST(ExportTask, TheClipIsExportedAndTheSourceUntouched)
{
    const fs::path movies = OrbelTest::freshFolder("movies");
    const fs::path out = OrbelTest::freshFolder("out");
    const fs::path source = copiedFixture(FixtureMovie::Index25, movies, "Trip.mp4");
    const std::string sourceBytes = OrbelTest::readFile(source);
    struct Case {
        const char* preset;
        const char* fileType;
        const char* fileName;
        const char* width;
        const char* height;
    };
    // Pass-through keeps the source's 320 by 240, while the low quality preset re-encodes to 224
    // by 168, 0.7 of each side. The sizes therefore show which preset took effect.
    for (const Case& c : {Case{AVAssetExportPresetPassthrough, AVFileTypeQuickTimeMovie, "clip.mov", "320", "240"},
                          Case{AVAssetExportPresetLowQuality, AVFileTypeMPEG4, "clip.mp4", "224", "168"}}) {
        const auto movie = Movie::movieWithFileURL(OrbelTest::fileURL(source));
        // The range is a start and a duration: 2 s, from 1.0 to 3.0. Taken as start and end it
        // would give 1 s, well outside the 2.0 ± 0.1 expected below.
        movie->player()->setClipRange(CMTimeRangeMake(makeTime(1.0), makeTime(2.0)));
        // An older output is replaced only by the complete new one.
        OrbelTest::writeFile(out / c.fileName, "an older movie");
        const auto task = exportTask(movie, out / c.fileName);
        task->setPreset(c.preset);
        task->setFileType(c.fileType);
        // Failed tasks pass this check too, so success has to be read from the state.
        ASSERT_TRUE(runToTheEnd(task));
        EXPECT_EQ(task->state(), S::Succeeded) << c.preset << ": " << task->errorLog();
        EXPECT_EQ(task->progress(), 1.0);
        ASSERT_TRUE(task->exportSession());
        EXPECT_NEAR(probeSeconds(out / c.fileName), 2.0, 0.1) << c.preset;
        EXPECT_EQ(probe(out / c.fileName, "stream=width", "v:0"), c.width) << c.preset;
        EXPECT_EQ(probe(out / c.fileName, "stream=height", "v:0"), c.height) << c.preset;
    }
    EXPECT_EQ(OrbelTest::readFile(source), sourceBytes);
    // The list is exact, so a temporary file left beside the outputs fails the test.
    EXPECT_EQ(OrbelTest::fileNames(out), (std::vector<std::string>{"clip.mov", "clip.mp4"}));
    EXPECT_EQ(OrbelTest::fileNames(movies), std::vector<std::string>{"Trip.mp4"});
}

TEST(ExportTask, WithoutAPlayerTheWholeMovieIsExported)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto task = exportTask(fixtureMovie(FixtureMovie::Index25), out / "whole.mov");
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
    // All 125 frames of the 5 s at 25 a second: a count notices even one frame lost at either end,
    // which a duration with a tolerance would not.
    EXPECT_EQ(countedFrames(out / "whole.mov"), 125);
}

TEST(ExportTask, FailuresLeaveTheOldOutputInPlace)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    struct Case {
        const char* what;
        std::string preset;
        std::string fileType;
        std::string log;
    };
    // The expected log has a no-break space (U+00A0) before the preset's name and a newline at its
    // end; a plain space would not compare equal.
    const std::vector<Case> cases = {
        {"an unknown preset", "NoSuchPreset", AVFileTypeQuickTimeMovie,
         "Cannot create export session with preset\u00A0NoSuchPreset\n"},
        // The session fails; its own error is not reported.
        {"a file type the preset cannot write", AVAssetExportPresetPassthrough, AVFileTypeAppleM4A, ""},
    };
    for (const Case& c : cases) {
        // Written again for each case, so one case cannot pass or fail on what the one before it
        // left.
        OrbelTest::writeFile(out / "clip.mov", "an older movie");
        const auto task = exportTask(movie, out / "clip.mov");
        task->setPreset(c.preset);
        task->setFileType(c.fileType);
        ASSERT_TRUE(runToTheEnd(task)) << c.what;
        EXPECT_EQ(task->state(), S::Failed) << c.what;
        EXPECT_EQ(task->errorLog(), c.log) << c.what;
        EXPECT_EQ(OrbelTest::readFile(out / "clip.mov"), "an older movie") << c.what;
        EXPECT_EQ(OrbelTest::fileNames(out), std::vector<std::string>{"clip.mov"}) << c.what;
    }
    // Over the movie itself: refused before anything is made.
    const fs::path movies = OrbelTest::freshFolder("movies");
    // A copy, because the task is pointed at its own source: if the refusal broke, the shared
    // fixture would be overwritten.
    const fs::path source = copiedFixture(FixtureMovie::Index25, movies, "Trip.mov");
    const std::string sourceBytes = OrbelTest::readFile(source);
    const auto own = exportTask(Movie::movieWithFileURL(OrbelTest::fileURL(source)), source);
    ASSERT_TRUE(runToTheEnd(own));
    EXPECT_EQ(own->state(), S::Failed);
    EXPECT_EQ(own->errorLog(), "");
    // No session shows that the refusal comes before the export is set up, not from the export
    // failing.
    EXPECT_FALSE(own->exportSession());
    EXPECT_EQ(OrbelTest::readFile(source), sourceBytes);
    // Not playable.
    const auto text = exportTask(fixtureMovie(FixtureMovie::TextAsMov), out / "text.mov");
    ASSERT_TRUE(runToTheEnd(text));
    EXPECT_EQ(text->state(), S::Failed);
}

TEST(ExportTask, ACancelEndsTheExportPromptlyAndLeavesNothing)
{
    // A movie long enough that re-encoding it takes seconds.
    const fs::path movies = OrbelTest::freshFolder("movies");
    const fs::path source = movies / "long.mp4";
    // The noise changes from frame to frame, which leaves the encoder little to reuse across the
    // 1200 frames (40 s at 30 a second).
    ASSERT_TRUE(OrbelTest::runProcess({OrbelTest::ffmpegExecutable().string(), "-v", "error", "-f", "lavfi", "-i",
                                       "testsrc2=size=640x360:rate=30,noise=alls=20:allf=t", "-t", "40", "-c:v",
                                       "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", source.string()})
                    .succeeded());
    const fs::path out = OrbelTest::freshFolder("out");
    OrbelTest::writeFile(out / "clip.mp4", "an older movie");
    const auto task = exportTask(Movie::movieWithFileURL(OrbelTest::fileURL(source)), out / "clip.mp4");
    // A preset that re-encodes: pass-through only copies packets and could be done before the
    // cancel arrives.
    task->setPreset(AVAssetExportPresetHighestQuality);
    task->setFileType(AVFileTypeMPEG4);
    task->launch();
    // Past 2 %, about 0.8 s of the movie, the session exists and is at work, so the cancel lands
    // in the middle of the export.
    ASSERT_TRUE(runUntil([&] { return task->progress() > 0.02; }));
    task->stop(); // not stoppable: nothing happens
    settle();
    EXPECT_EQ(task->state(), S::Processing);
    ASSERT_FALSE(task->isFinished());
    // Fetched before the cancel, to read its status and progress once the task is over.
    const auto session = task->exportSession();
    ASSERT_TRUE(session);
    task->cancel();
    const float progressWhenCancelled = session->progress();
    EXPECT_EQ(task->state(), S::Cancelled);
    // The test's own reference being the last one means the running export has let go of the task;
    // only then is the session's outcome looked at.
    ASSERT_TRUE(runUntil([&] { return task.use_count() == 1; }));
    // The session stopped where it was told to, not at the end of the movie: after the cancel
    // it finished at most the packet it had in hand (a few hundredths of a second of the 40),
    // however fast or slow this machine is.
    EXPECT_EQ(session->status(), AVAssetExportSessionStatusCancelled);
    EXPECT_LT(session->progress() - progressWhenCancelled, 0.01f);
    // Checked a second time because the session's late end must not turn the cancelled state into
    // a failure or a success.
    EXPECT_EQ(task->state(), S::Cancelled);
    EXPECT_EQ(OrbelTest::readFile(out / "clip.mp4"), "an older movie");
    EXPECT_EQ(OrbelTest::fileNames(out), std::vector<std::string>{"clip.mp4"});
}
