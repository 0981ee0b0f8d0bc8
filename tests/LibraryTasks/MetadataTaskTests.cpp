/*
 * Runs the tasks that write tags into a movie and that write a media report about it, and checks
 * their final state, log and progress and the files on disk. The tests that launch a task wait
 * with runToTheEnd before they read its results, so that nothing else still holds the task by
 * then. Where a run could change the movie, the test works on a copy in a fresh folder and
 * compares names, bytes or inode afterwards.
 */
#include "OrbelMovieKit/Core/Sources/Task/MediaInfoTask.h"
#include "OrbelMovieKit/Core/Sources/Task/MetadataTask.h"
#include "Platform/MP4MetadataKit/MP4Metadata.h"
#include "tests/LibraryTasks/LibraryTasksTestSupport.h"
#include "tests/Support/SkipUnlessInstalled.h"

using namespace LibraryTasksTest;
using namespace TaskTest;
using S = TaskState;

TEST(MetadataTask, WritesTheTagsIntoTheMovieFileWhateverTheExportURL)
{
    const fs::path folder = OrbelTest::freshFolder("movies");
    const fs::path file = copiedFixture(FixtureMovie::Index25, folder, "Trip.mp4");
    // Must be read before the run: afterwards the path names whichever file has replaced the
    // movie.
    const ino_t before = inodeOf(file);
    const auto movie = Movie::movieWithFileURL(OrbelTest::fileURL(file));
    // Guards the calls below, which go through this pointer. The tags are set on the movie's own
    // metadata and reach the task through the movie alone.
    ASSERT_TRUE(movie->metadata());
    movie->metadata()->setTag("title", "Holiday by the sea");
    movie->metadata()->setTag("comment", "written again");

    // The second argument names a file that must not appear. At the end exportURL() gives the
    // movie's own location instead.
    const auto task = std::make_shared<MetadataTask>(movie, OrbelTest::fileURL(folder / "elsewhere.mp4"));
    EXPECT_FALSE(task->isStoppable());
    EXPECT_FALSE(task->isCancellable());
    EXPECT_EQ(task->taskName(), "Metadata");
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
    EXPECT_EQ(task->progress(), 1.0);
    ASSERT_TRUE(task->exportURL());
    EXPECT_EQ(task->exportURL()->path(), file.string());

    EXPECT_EQ(probe(file, "format_tags=title"), "Holiday by the sea");
    EXPECT_EQ(probe(file, "format_tags=comment"), "written again");
    // ffprobe decodes the stream to count, so this also shows that the pictures survive the
    // rewrite: 5 s at 25 fps make 125 frames.
    EXPECT_EQ(countedFrames(file), 125);
    // Written beside the movie and renamed over it: the original was never written in place,
    // and nothing else is left in the folder.
    EXPECT_NE(inodeOf(file), before);
    EXPECT_EQ(OrbelTest::fileNames(folder), std::vector<std::string>{"Trip.mp4"});
}

TEST(MetadataTask, AMovieWithoutMetadataFailsWithItsMessage)
{
    const fs::path folder = OrbelTest::freshFolder("movies");
    const fs::path file = copiedFixture(FixtureMovie::TextAsMov, folder, "Notes.mov");
    // Kept for the comparison at the end: a failed run must leave the movie's bytes as they were.
    const std::string contents = OrbelTest::readFile(file);
    const auto movie = Movie::movieWithFileURL(OrbelTest::fileURL(file));
    const auto task = std::make_shared<MetadataTask>(movie);
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Failed);
    EXPECT_EQ(task->errorLog(), "Cannot extract metadata for movie at URL " + movie->fileURL().absoluteString() + "\n");
    EXPECT_EQ(OrbelTest::readFile(file), contents);
}

TEST(MediaInfoTask, WritesTheReportInTwoFormats)
{
    ORBEL_SKIP_UNLESS_INSTALLED(MIKMediaInfo::isAvailable(), "libmediainfo");
    const fs::path out = OrbelTest::freshFolder("out");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    struct Case {
        MIKExportFormat format;
        std::string fileName;
        std::string expected; // a piece of the report only that format has
    };
    // Both elements are spelled out as Case, since a loop over a braced list must be able to
    // deduce one element type.
    for (const Case& c : {Case{MIKExportFormat::Text, "report.txt", "Format                                   : AVC"},
                          Case{MIKExportFormat::JSON, "report.json", "\"@type\": \"Video\""}}) {
        // The older text holds neither expected piece, so the search below fails unless the report
        // has replaced it.
        OrbelTest::writeFile(out / c.fileName, "an older report");
        const auto task = std::make_shared<MediaInfoTask>(movie, OrbelTest::fileURL(out / c.fileName));
        // Checked before the format is set, so Text is the default, and the name report.json has
        // no say in it.
        EXPECT_EQ(task->exportFormat(), MIKExportFormat::Text);
        task->setExportFormat(c.format);
        const auto delegate = std::make_shared<RecordingDelegate>();
        task->setDelegate(delegate);
        ASSERT_TRUE(runToTheEnd(task));
        EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
        const std::string report = OrbelTest::readFile(out / c.fileName);
        EXPECT_NE(report.find(c.expected), std::string::npos) << report;
        std::vector<double> progress;
        for (const auto& event : delegate->events)
            if (event.isProgress)
                progress.push_back(event.progress);
        // The missing-folder case of the next test ends at 0.5, which puts that step before the
        // write.
        EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));
    }
    EXPECT_EQ(OrbelTest::fileNames(out), (std::vector<std::string>{"report.json", "report.txt"}));
}

TEST(MediaInfoTask, FailuresAndTheirMessages)
{
    ORBEL_SKIP_UNLESS_INSTALLED(MIKMediaInfo::isAvailable(), "libmediainfo");
    const fs::path out = OrbelTest::freshFolder("out");
    const fs::path movies = OrbelTest::freshFolder("movies");
    const fs::path movieFile = copiedFixture(FixtureMovie::Index25, movies, "Trip.mp4");
    const std::string movieBytes = OrbelTest::readFile(movieFile);
    const auto movie = Movie::movieWithFileURL(OrbelTest::fileURL(movieFile));
    const NSURL missingFolder = OrbelTest::fileURL(out / "missing" / "report.txt");
    struct Case {
        const char* what;
        std::optional<NSURL> exportURL;
        std::string log;
        double progress;
    };
    // The first two are refused before any step, so progress stays 0 and the log empty. The third
    // has passed the 0.5 step when its write fails and is logged.
    const std::vector<Case> cases = {
        {"no location", std::nullopt, "", 0},
        // The report would destroy the movie.
        {"the movie itself", movie->fileURL(), "", 0},
        {"a missing folder", missingFolder, "Cannot write media info at URL " + missingFolder.absoluteString() + "\n",
         0.5},
    };
    for (const Case& c : cases) {
        const auto task = std::make_shared<MediaInfoTask>(movie, c.exportURL);
        ASSERT_TRUE(runToTheEnd(task)) << c.what;
        EXPECT_EQ(task->state(), S::Failed) << c.what;
        EXPECT_EQ(task->errorLog(), c.log) << c.what;
        EXPECT_EQ(task->progress(), c.progress) << c.what;
    }
    // One movie serves all the cases, so a single comparison after the loop covers them.
    EXPECT_EQ(OrbelTest::readFile(movieFile), movieBytes);
    EXPECT_TRUE(OrbelTest::fileNames(out).empty());

    // A file the library cannot open gives no media information.
    const auto gone = movieNamed("Gone.mov");
    // The export folder exists here, so the failure comes from the movie's side.
    const auto task = std::make_shared<MediaInfoTask>(gone, OrbelTest::fileURL(out / "report.txt"));
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Failed);
    EXPECT_EQ(task->errorLog(),
              "Cannot extract media info correctly (try to rename the file with non ASCII characters)\n");
    EXPECT_TRUE(OrbelTest::fileNames(out).empty());
}

TEST(MediaInfoTask, NeitherTaskStopsNorCancels)
{
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    const auto task = std::make_shared<MediaInfoTask>(movie);
    EXPECT_EQ(task->taskName(), "Media information");
    // The task is never launched, so Pending is the state it was made in, and neither call may
    // move it.
    task->stop();
    task->cancel();
    settle();
    EXPECT_EQ(task->state(), S::Pending);
}
