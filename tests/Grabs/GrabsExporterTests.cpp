/*
 * Checks what GrabsExporter writes and what it reports, by running real exports of fixture movies
 * into fresh folders and reading the files back. Most tests go through runExport, which sets a
 * recording delegate, starts an export, a drop or a GIF, and waits for the end while collecting
 * the printed lines. The pictures carry their frame number in their pixels, so a test can tell
 * which grab a file holds even when names were numbered. The tests that set hooks in
 * ReplacingFileWriter or change the defaults affect the whole process and must put them back.
 */
#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"
#include "tests/Grabs/GrabFilesReading.h"
#include "tests/Grabs/GrabsTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

using namespace GrabsTest;
using OrbelTest::FixtureMovie;

namespace {

// Made anew for each run, so the calls of an earlier export by the same exporter do not mix with
// those under test.
struct ExportRun {
    std::shared_ptr<RecordingExporterDelegate> delegate = std::make_shared<RecordingExporterDelegate>();
    std::string printed;
};

// Runs `start` with a fresh recording delegate and waits for the end, keeping what was printed.
ExportRun runExport(GrabsExporter& exporter, const std::function<void()>& start)
{
    ExportRun run;
    // Must come before the start, since a drop tells its delegate of the start before dropItems
    // returns.
    exporter.setDelegate(run.delegate);
    run.printed = OrbelTest::printedBy([&] {
        start();
        // The wait is inside the capture because the export prints its lines while it works, after
        // the starting call has returned. If the end never comes the test fails here, but the run
        // is still answered.
        EXPECT_TRUE(runUntil([&] { return run.delegate->finished(); }));
        // Leaves time after the end for a second finish or a late line, which the comparisons of
        // calls and output would then show.
        settle();
    });
    return run;
}

// The names are made from the movie's address and the grab's time alone: no movie file is written
// into this folder.
TEST(GrabsExporter, FileNamesAreTitleTimeAndExtension)
{
    const fs::path folder = OrbelTest::freshFolder("movies");
    const struct {
        const char* file;
        ImageFormat format;
        // Value and timescale: 655/10 is 65.5 s, named 00-01-05-500, and 3723004/1000 is 3723.004
        // s, named 01-02-03-004. Of the title only the last extension goes, so "clip.final" stays
        // whole, and ".mov" counts as a name without one.
        CMTime time;
        const char* name;
    } cases[] = {
        {"Holiday.mov", ImageFormat::PNG, CMTime{655, 10, kCMTimeFlags_Valid, 0}, "Holiday-00-01-05-500.png"},
        {"clip.final.mp4", ImageFormat::JPG, kCMTimeZero, "clip.final-00-00-00-000.jpg"},
        {"Night", ImageFormat::TIFF, CMTime{3723004, 1000, kCMTimeFlags_Valid, 0}, "Night-01-02-03-004.tiff"},
        {".mov", ImageFormat::PNG, CMTime{1, 1, kCMTimeFlags_Valid, 0}, ".mov-00-00-01-000.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        GrabsExporter exporter(Movie::movieWithFileURL(OrbelTest::fileURL(folder / c.file)));
        // Read before the format is set, to pin the default of a new exporter.
        EXPECT_EQ(exporter.format(), ImageFormat::PNG);
        exporter.setFormat(c.format);
        EXPECT_EQ(exporter.fileNameForItem(*grabAt(c.time)), c.name);
    }
}

TEST(GrabsExporter, EachFormatWritesTheExactFramesAtFullSize)
{
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    const std::string title = movie->title();
    const struct {
        ImageFormat format;
        const char* extension;
        // Says whether the pixels of the file can be expected to equal the rendered ones; for JPEG
        // only size and frame number are compared.
        bool lossless;
    } cases[] = {
        {ImageFormat::PNG, ".png", true}, {ImageFormat::JPG, ".jpg", false}, {ImageFormat::TIFF, ".tiff", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const fs::path folder = OrbelTest::freshFolder("export");
        GrabsExporter exporter(movie);
        exporter.setFormat(c.format);
        // At 25 fps the frames 25, 50 and 101 lie at 1, 2 and 4.04 s, which gives the times in the
        // names below. The second grab is turned to show that its edition goes into the file.
        const std::vector<GrabItemRef> items{grabAt(frameTime(25)),
                                             grabAt(frameTime(50), MovieEdition(Orientation::Right, false, false)),
                                             grabAt(frameTime(101))};
        const auto run = runExport(exporter, [&] { exporter.exportItems(items, OrbelTest::fileURL(folder)); });
        EXPECT_TRUE(run.delegate->success);
        EXPECT_EQ(run.delegate->calls,
                  (std::vector<std::string>{"start", "progress", "progress", "progress", "finish true"}));
        ASSERT_EQ(run.delegate->progress.size(), 3u);
        // The progress is the share of grabs dealt with, counting the one just finished, so it
        // begins at a third and ends at exactly 1.
        EXPECT_DOUBLE_EQ(run.delegate->progress[0], 1.0 / 3);
        EXPECT_DOUBLE_EQ(run.delegate->progress[1], 2.0 / 3);
        EXPECT_DOUBLE_EQ(run.delegate->progress[2], 1.0);
        EXPECT_TRUE(run.delegate->allOnMainThread);

        const std::string names[] = {title + "-00-00-01-000" + c.extension, title + "-00-00-02-000" + c.extension,
                                     title + "-00-00-04-040" + c.extension};
        // The listing is sorted by name, and with equal titles that is also the order of the
        // times.
        EXPECT_EQ(OrbelTest::fileNames(folder), (std::vector<std::string>{names[0], names[1], names[2]}));
        const auto first = readImage(folder / names[0]);
        const auto turned = readImage(folder / names[1]);
        const auto last = readImage(folder / names[2]);
        ASSERT_TRUE(first && turned && last);
        EXPECT_EQ(first->width(), 320u);
        EXPECT_EQ(first->height(), 240u);
        // A quarter turn swaps the sides, so the 320 by 240 frame becomes 240 by 320; the frame
        // number is then read with the angle given.
        EXPECT_EQ(turned->width(), 240u);
        EXPECT_EQ(turned->height(), 320u);
        EXPECT_EQ(OrbelTest::frameIndexFromPixels(first), 25);
        EXPECT_EQ(OrbelTest::frameIndexFromPixels(turned, 90), 50);
        EXPECT_EQ(OrbelTest::frameIndexFromPixels(last), 101);

        if (c.lossless) {
            // The file holds the very pixels of the rendered grab.
            CGImageRef rendered;
            exporter.imageForItem(items[0], [&](CGImageRef image) { rendered = image; });
            // The picture is delivered through the callback, so it is waited for. A null answer
            // would look like no answer yet and fail the wait.
            ASSERT_TRUE(runUntil([&] { return rendered != nullptr; }));
            ASSERT_EQ(rendered->width(), first->width());
            EXPECT_TRUE(std::equal(rendered->pixels(), rendered->pixels() + 320 * 240, first->pixels()));
        }
        if (c.format == ImageFormat::TIFF) {
            // LZW loses nothing, so this compression agrees with the exact comparison of pixels
            // above.
            EXPECT_EQ(tiffCompression(folder / names[0]), COMPRESSION_LZW);
        }
    }
}

TEST(GrabsExporter, AnEmptyExportStartsAndSucceedsWritingNothing)
{
    const fs::path folder = OrbelTest::freshFolder("empty");
    GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
    const auto run = runExport(exporter, [&] { exporter.exportItems({}, OrbelTest::fileURL(folder)); });
    // Without grabs there is no progress call, yet the start and the end still come, so a delegate
    // that shows a busy state is released.
    EXPECT_EQ(run.delegate->calls, (std::vector<std::string>{"start", "finish true"}));
    EXPECT_TRUE(OrbelTest::fileNames(folder).empty());

    // Filled beforehand, so that an empty list afterwards can only come from the answer of
    // dropItems.
    std::vector<std::string> names{"not empty"};
    const auto drop = runExport(exporter, [&] { names = exporter.dropItems({}, OrbelTest::fileURL(folder)); });
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(drop.delegate->calls, (std::vector<std::string>{"start", "finish true"}));
}

TEST(GrabsExporter, AnExportReplacesAFileOfTheSameNameAndADropLeavesItAlone)
{
    const fs::path folder = OrbelTest::freshFolder("existing");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    GrabsExporter exporter(movie);
    const auto item = grabAt(frameTime(50));
    const std::string name = exporter.fileNameForItem(*item);
    const std::string stem = movie->title() + "-00-00-02-000";
    // Both the plain name and the first numbered one are taken, so the drop has to go on to "
    // (1)".
    OrbelTest::writeFile(folder / name, "old");
    OrbelTest::writeFile(folder / (stem + " (0).png"), "older");

    std::vector<std::string> names;
    bool startedBeforeReturn = false;
    const auto drop = runExport(exporter, [&] {
        names = exporter.dropItems({item}, OrbelTest::fileURL(folder));
        // Looked at right after dropItems returns and before any waiting, which shows that the
        // start is reported within the call.
        startedBeforeReturn = exporter.delegate()
            && std::static_pointer_cast<RecordingExporterDelegate>(exporter.delegate())->starts == 1;
    });
    EXPECT_TRUE(startedBeforeReturn);
    EXPECT_TRUE(drop.delegate->success);
    EXPECT_EQ(names, (std::vector<std::string>{stem + " (1).png"}));
    EXPECT_EQ(OrbelTest::readFile(folder / name), "old");
    EXPECT_EQ(OrbelTest::readFile(folder / (stem + " (0).png")), "older");
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(folder / names[0])), 50);

    // The same grab is exported with all three names in use: it takes the plain one and replaces
    // "old", where the drop went round it.
    const auto run = runExport(exporter, [&] { exporter.exportItems({item}, OrbelTest::fileURL(folder)); });
    EXPECT_TRUE(run.delegate->success);
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(folder / name)), 50);
    // The plain file and the two numbered ones: the export added no fourth file.
    EXPECT_EQ(OrbelTest::fileNames(folder).size(), 3u);
}

TEST(GrabsExporter, ADropIntoAnEmptyFolderTakesThePlainNames)
{
    const fs::path folder = OrbelTest::freshFolder("drop");
    GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
    exporter.setFormat(ImageFormat::JPG);
    const std::vector<GrabItemRef> items{grabAt(frameTime(5)), grabAt(frameTime(75))};
    std::vector<std::string> names;
    const auto run = runExport(exporter, [&] { names = exporter.dropItems(items, OrbelTest::fileURL(folder)); });
    const std::string title = exporter.movie()->title();
    // Frames 5 and 75 are 0.2 s and 3 s. In an empty folder neither name gets a number, and they
    // are answered in the order of the grabs.
    EXPECT_EQ(names, (std::vector<std::string>{title + "-00-00-00-200.jpg", title + "-00-00-03-000.jpg"}));
    EXPECT_EQ(run.delegate->calls, (std::vector<std::string>{"start", "progress", "progress", "finish true"}));
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(folder / names[1])), 75);
}

TEST(GrabsExporter, GrabsOfTheSameMillisecondGetTheirOwnFiles)
{
    const fs::path folder = OrbelTest::freshFolder("same-time");
    GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
    // Three grabs at 1.2 s, of which the middle one is upside down, so its file can be recognised
    // whatever its name.
    const std::vector<GrabItemRef> items{grabAt(frameTime(30)),
                                         grabAt(frameTime(30), MovieEdition(Orientation::Down, false, false)),
                                         grabAt(frameTime(30))};
    const std::string stem = exporter.movie()->title() + "-00-00-01-200";
    const auto run = runExport(exporter, [&] { exporter.exportItems(items, OrbelTest::fileURL(folder)); });
    EXPECT_TRUE(run.delegate->success);
    // The first grab has the plain name and the later ones (0) and (1). The listing shows the
    // numbered ones first because a space sorts before a dot.
    EXPECT_EQ(OrbelTest::fileNames(folder),
              (std::vector<std::string>{stem + " (0).png", stem + " (1).png", stem + ".png"}));
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(folder / (stem + " (0).png")), 180), 30);

    // A new folder, so the numbers come from the grabs of this drop alone and not from the files
    // exported above.
    const fs::path dropFolder = OrbelTest::freshFolder("same-time-drop");
    std::vector<std::string> names;
    runExport(exporter, [&] { names = exporter.dropItems(items, OrbelTest::fileURL(dropFolder)); });
    // Unlike the listing, the answer follows the grabs: entry i is the name given to grab i.
    EXPECT_EQ(names, (std::vector<std::string>{stem + ".png", stem + " (0).png", stem + " (1).png"}));
    EXPECT_EQ(OrbelTest::fileNames(dropFolder).size(), 3u);
}

TEST(GrabsExporter, AGrabThatCannotBeRenderedIsSkippedWithItsConsoleLine)
{
    const fs::path folder = OrbelTest::freshFolder("broken");
    GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
    // The invalid time in the middle cannot be rendered; the grabs around it show that the export
    // goes on after a failure.
    const std::vector<GrabItemRef> items{grabAt(frameTime(10)), grabAt(kCMTimeInvalid), grabAt(frameTime(20))};
    const auto run = runExport(exporter, [&] { exporter.exportItems(items, OrbelTest::fileURL(folder)); });
    EXPECT_FALSE(run.delegate->success);
    // The failed grab counts towards the progress as well, so the progress still reaches its end
    // although only two files are written.
    EXPECT_EQ(run.delegate->progress.size(), 3u);
    EXPECT_EQ(run.delegate->finishes, 1);
    EXPECT_EQ(OrbelTest::fileNames(folder).size(), 2u);
    // Compared whole, so any further line would fail the test too.
    EXPECT_EQ(run.printed,
              "Couldn't write item " + items[1]->description() + " to dest URL "
                  + OrbelTest::fileURL(folder).absoluteString() + "\n");

    GrabsExporter broken(fixtureMovie(FixtureMovie::TextAsMov));
    const auto item = grabAt(CMTime{2, 1, kCMTimeFlags_Valid, 0});
    const auto failed = runExport(broken, [&] { broken.exportItems({item}, OrbelTest::fileURL(folder)); });
    EXPECT_FALSE(failed.delegate->success);
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // beginning; the address after it is left open.
    EXPECT_EQ(failed.printed.rfind("Couldn't write item GrabItem<time: 00:00:02:000> to dest URL ", 0), 0u);

    std::vector<std::string> names;
    const auto drop = runExport(broken, [&] { names = broken.dropItems({item}, OrbelTest::fileURL(folder)); });
    EXPECT_FALSE(drop.delegate->success);
    EXPECT_EQ(drop.printed,
              "Couldn't drop item GrabItem<time: 00:00:02:000> to file URL "
                  + OrbelTest::fileURL(folder / names.at(0)).absoluteString() + "\n");

    // Starts as a real picture, so the null at the end proves that the callback delivered null.
    // The separate flag is needed for the wait, as the picture itself cannot tell an empty answer
    // from none.
    CGImageRef image = CGImage::create(1, 1, {0u});
    bool answered = false;
    broken.imageForItem(item, [&](CGImageRef result) {
        image = result;
        answered = true;
    });
    ASSERT_TRUE(runUntil([&] { return answered; }));
    EXPECT_FALSE(image);
}

TEST(GrabsExporter, AFolderThatCannotBeWrittenFailsTheExportOnce)
{
    const fs::path folder = unwritableFolder();
    GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
    const auto item = grabAt(frameTime(25));
    const auto run = runExport(exporter, [&] { exporter.exportItems({item}, OrbelTest::fileURL(folder)); });
    // The grab is counted as done before the export ends in failure, and the end is reported once.
    EXPECT_EQ(run.delegate->calls, (std::vector<std::string>{"start", "progress", "finish false"}));
    const std::string target = OrbelTest::fileURL(folder / exporter.fileNameForItem(*item)).absoluteString();
    // The line names the full location of the file and not just the folder, and it is the only
    // line printed.
    EXPECT_EQ(run.printed, "CGImageDestinationCreateWithURL cannot create dest at URL " + target + "\n");

    const auto drop = runExport(exporter, [&] { exporter.dropItems({item}, OrbelTest::fileURL(folder)); });
    EXPECT_EQ(drop.delegate->calls, (std::vector<std::string>{"start", "progress", "finish false"}));
}

TEST(GrabsExporter, NamesFromOddTitlesStayInTheFolderAndFitTheFileSystem)
{
    const fs::path movies = OrbelTest::freshFolder("odd-titles");
    const struct {
        const char* what;
        std::string fileName; // of the movie
    } cases[] = {
        {"control characters", std::string("a\x01\tb\nc.mov")},
        {"dots", std::string("...mov")},
        {"backslashes", std::string("..\\..\\up.mov")},
        {"longer than a name may be", std::string(250, 'y') + ".mov"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = OrbelTest::freshFolder("odd-out");
        // The distance from the first element is the index of the case, so each movie gets a
        // folder of its own.
        const auto movie = fixtureMovieNamed(FixtureMovie::Index25, movies / std::to_string(&c - cases), c.fileName);
        GrabsExporter exporter(movie);
        // The same grab twice, so the number that sets the second name apart has to find room
        // within the limit as well.
        const std::vector<GrabItemRef> items{grabAt(frameTime(25)), grabAt(frameTime(25))};
        const auto run = runExport(exporter, [&] { exporter.exportItems(items, OrbelTest::fileURL(out)); });
        EXPECT_TRUE(run.delegate->success);
        const auto names = OrbelTest::fileNames(out);
        // Both files being listed here shows that neither dots nor backslashes in the title led
        // out of the folder.
        ASSERT_EQ(names.size(), 2u);
        for (const auto& name : names) {
            EXPECT_TRUE(name.ends_with(".png")) << name;
            EXPECT_LE(name.size(), 255u);
            EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(out / name)), 25);
        }
        EXPECT_NE(names[0], names[1]);
    }
}

TEST(GrabsExporter, AGIFHoldsTheFramesInOrderLoopingWithTheDefaultDelayAtFullSize)
{
    const fs::path folder = OrbelTest::freshFolder("gif");
    GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
    // Not in the order of time, so that an exporter sorting its frames would be caught.
    const std::vector<GrabItemRef> items{grabAt(frameTime(90)), grabAt(frameTime(10)), grabAt(frameTime(50))};
    const fs::path file = folder / "anim.gif";
    const auto run = runExport(exporter, [&] { exporter.exportItemsAsGIF(items, OrbelTest::fileURL(file)); });
    EXPECT_TRUE(run.delegate->success);
    EXPECT_EQ(run.delegate->calls,
              (std::vector<std::string>{"start", "progress", "progress", "progress", "finish true"}));
    const auto gif = readGIF(file);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->width, 320);
    EXPECT_EQ(gif->height, 240);
    // In a GIF a loop count of 0 means repeating without end, and the delays count hundredths of a
    // second, so 10 is 0.1 s.
    EXPECT_EQ(gif->loop, 0);
    EXPECT_EQ(gif->delays, (std::vector<int>{10, 10, 10}));
    ASSERT_EQ(gif->frames.size(), 3u);
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(gif->frames[0]), 90);
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(gif->frames[1]), 10);
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(gif->frames[2]), 50);
}

TEST(GrabsExporter, AGIFFollowsTheIntervalAndMaximumSideSettings)
{
    const struct {
        const char* what;
        // Run before the exporter is made; the values are stored in the process-wide defaults and
        // stay until the next case changes them.
        std::function<void()> settings;
        // The interval in hundredths of a second: 0.5 s gives 50 and 0.25 s gives 25. The limit
        // applies to the longer side, so 320 by 240 with a limit of 100 becomes 100 by 75.
        int delay;
        int width;
        int height;
    } cases[] = {
        {"interval and side",
         [] {
             Defaults[TimeLapseInterval] = 0.5;
             Defaults[TimeLapseMaxSizeKey] = 100.0;
         },
         50, 100, 75},
        {"side 0 is full size",
         [] {
             Defaults[TimeLapseInterval] = 0.25;
             Defaults[TimeLapseMaxSizeKey] = 0;
         },
         25, 320, 240},
        {"an interval as text reads as unset",
         [] {
             // Text that is no number leaves the delay at its default of 10, just as if nothing
             // were stored.
             Defaults[TimeLapseInterval] = "fast";
             Defaults[TimeLapseMaxSizeKey] = std::nullopt;
         },
         10, 320, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.settings();
        const fs::path folder = OrbelTest::freshFolder("gif-settings");
        GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
        const fs::path file = folder / "anim.gif";
        const auto run = runExport(exporter, [&] {
            exporter.exportItemsAsGIF({grabAt(frameTime(20)), grabAt(frameTime(40))}, OrbelTest::fileURL(file));
        });
        EXPECT_TRUE(run.delegate->success);
        const auto gif = readGIF(file);
        ASSERT_TRUE(gif);
        EXPECT_EQ(gif->delays, (std::vector<int>{c.delay, c.delay}));
        EXPECT_EQ(gif->width, c.width);
        EXPECT_EQ(gif->height, c.height);
    }
    // Only the interval needs removing here, since the last case has already removed the maximum
    // side.
    Defaults[TimeLapseInterval] = std::nullopt;
}

TEST(GrabsExporter, AGIFWithAGrabThatCannotBeRenderedKeepsTheOthersInOrder)
{
    const fs::path folder = OrbelTest::freshFolder("gif-broken");
    GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
    // The second of four grabs fails. The GIF closes the gap and holds frames 5, 60 and 100, but
    // the export as a whole counts as failed.
    const std::vector<GrabItemRef> items{grabAt(frameTime(5)), grabAt(kCMTimeInvalid), grabAt(frameTime(60)),
                                         grabAt(frameTime(100))};
    const fs::path file = folder / "anim.gif";
    const auto run = runExport(exporter, [&] { exporter.exportItemsAsGIF(items, OrbelTest::fileURL(file)); });
    EXPECT_FALSE(run.delegate->success);
    // Four steps for four grabs, although only three frames reach the file.
    EXPECT_EQ(run.delegate->progress.size(), 4u);
    EXPECT_EQ(run.printed, "Couldn't generate GIF image for item " + items[1]->description() + "\n");
    const auto gif = readGIF(file);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->frames.size(), 3u);
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(gif->frames[0]), 5);
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(gif->frames[1]), 60);
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(gif->frames[2]), 100);
}

TEST(GrabsExporter, AGIFThatCannotBeWrittenFailsAndLeavesNoFile)
{
    const fs::path folder = unwritableFolder();
    GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
    const fs::path file = folder / "anim.gif";
    const auto run =
        runExport(exporter, [&] { exporter.exportItemsAsGIF({grabAt(frameTime(5))}, OrbelTest::fileURL(file)); });
    // The frame itself can be rendered here, so the progress is reported; it is the writing of the
    // file that fails.
    EXPECT_EQ(run.delegate->calls, (std::vector<std::string>{"start", "progress", "finish false"}));
    EXPECT_FALSE(fs::exists(file));

    // Every frame failing leaves the user's earlier file as it was.
    const fs::path writable = OrbelTest::freshFolder("gif-kept");
    OrbelTest::writeFile(writable / "anim.gif", "earlier");
    const auto none = runExport(exporter, [&] {
        exporter.exportItemsAsGIF({grabAt(kCMTimeInvalid)}, OrbelTest::fileURL(writable / "anim.gif"));
    });
    EXPECT_FALSE(none.delegate->success);
    EXPECT_EQ(OrbelTest::readFile(writable / "anim.gif"), "earlier");
    // The listing includes names that begin with a dot, so this also rules out a temporary file
    // left beside the old one.
    EXPECT_EQ(OrbelTest::fileNames(writable), (std::vector<std::string>{"anim.gif"}));
}

TEST(GrabsExporter, ADropSaysOnceWhenItsFilesAreCompleteAfterTheEndEvenWithoutItsExporter)
{
    struct Case {
        const char* name;
        std::vector<GrabItemRef> items;
        // Destroys the exporter right after the drop has been started.
        bool exporterGoes;
        // The number of readable pictures expected when the callback comes; a grab that cannot be
        // rendered gives none.
        std::size_t files;
    };
    const Case cases[] = {
        {"two grabs", {grabAt(frameTime(12)), grabAt(frameTime(64))}, false, 2},
        {"a grab that cannot be rendered", {grabAt(frameTime(3)), grabAt(kCMTimeInvalid)}, false, 1},
        {"nothing", {}, false, 0},
        {"the exporter gone", {grabAt(frameTime(40))}, true, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const fs::path folder = OrbelTest::freshFolder("drop-written");
        // Set up by hand instead of with runExport, because the exporter may be gone before the
        // end and the wait is for the callback, not for the delegate.
        const auto delegate = std::make_shared<RecordingExporterDelegate>();
        auto exporter = std::make_unique<GrabsExporter>(fixtureMovie(FixtureMovie::Index25));
        exporter->setDelegate(delegate);
        int written = 0;
        std::vector<std::string> complete;
        std::size_t callsWhenWritten = 0;
        // The printed text is not examined; capturing it keeps the line about the broken grab out
        // of the test output.
        OrbelTest::printedBy([&] {
            const auto names = exporter->dropItems(test.items, OrbelTest::fileURL(folder), [&] {
                ++written;
                // Kept to be compared with the final number of calls: if they are equal, the
                // delegate heard nothing after the callback, so the end had come before it.
                callsWhenWritten = delegate->calls.size();
                // Read inside the callback, since a check made later would also pass for files
                // finished after they were declared complete.
                for (const std::string& name : OrbelTest::fileNames(folder))
                    if (readImage(folder / name))
                        complete.push_back(name);
            });
            // Every grab is given a name at once, including one that turns out to have no picture.
            EXPECT_EQ(names.size(), test.items.size());
            if (test.exporterGoes)
                exporter.reset();
            ASSERT_TRUE(runUntil([&] { return written > 0; }));
            // Waits on after the first callback, so that a second one would be counted.
            settle(0.2);
        });
        EXPECT_EQ(written, 1);
        EXPECT_EQ(complete.size(), test.files) << "every file is complete when it is said";
        // Once the exporter is gone nothing is expected of the delegate, so its calls are compared
        // only in the other cases.
        if (!test.exporterGoes) {
            EXPECT_EQ(callsWhenWritten, delegate->calls.size()) << "after the delegate heard the end";
            EXPECT_EQ(delegate->finishes, 1);
        }
    }
}

TEST(GrabsExporter, AnExporterThatGoesEarlyLetsItsExportEndQuietly)
{
    const fs::path folder = OrbelTest::freshFolder("gone");
    const auto delegate = std::make_shared<RecordingExporterDelegate>();
    {
        GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
        exporter.setDelegate(delegate);
        // The exporter is destroyed at the end of this block, before the test waits for anything,
        // so the files have to be completed without it.
        exporter.exportItems({grabAt(frameTime(5)), grabAt(frameTime(6))}, OrbelTest::fileURL(folder));
    }
    ASSERT_TRUE(runUntil([&] { return OrbelTest::fileNames(folder).size() == 2; }));
    settle(0.3);
    // Not even the start is heard: an export reports it only after exportItems has returned,
    // unlike a drop, and by then the exporter is gone.
    EXPECT_TRUE(delegate->calls.empty());
}

TEST(GrabsExporter, ADropNeverReplacesAFileThatAppearsBeforeItsOwnIsInPlace)
{
    const fs::path folder = OrbelTest::freshFolder("appearing");
    GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
    // Both grabs have the same time and so want the same name, but the second is upside down; that
    // tells later which picture went into which file.
    const auto upright = grabAt(frameTime(50));
    const auto turned = grabAt(frameTime(50), MovieEdition(Orientation::Down, false, false));
    const std::string plain = exporter.fileNameForItem(*upright);
    const std::string stem = exporter.movie()->title() + "-00-00-02-000";
    // Someone else makes a file under the first grab's name while its picture is being written.
    std::atomic<int> appeared = 0;
    ReplacingFileWriter::setWriteHookForTesting([&](const fs::path& temporary) {
        // The temporary file is named with a dot, the final name and another dot, so the hook acts
        // only while the first grab is being written. At that moment its name has been given out
        // but its file is not yet in place.
        if (temporary.filename().string().starts_with("." + plain + ".")) {
            OrbelTest::writeFile(folder / plain, "appeared");
            ++appeared;
        }
    });
    std::vector<std::string> names;
    const auto drop = runExport(exporter, [&] {
        names = exporter.dropItems({upright, turned}, OrbelTest::fileURL(folder));
    });
    // Removed before the checks, since the hook refers to variables of this test and would go on
    // acting in later ones.
    ReplacingFileWriter::setWriteHookForTesting({});
    EXPECT_EQ(appeared, 1);
    EXPECT_TRUE(drop.delegate->success);
    // These names were answered before the other file appeared, so the first is still the plain
    // one although its grab ends up elsewhere.
    EXPECT_EQ(names, (std::vector<std::string>{plain, stem + " (0).png"}));
    EXPECT_TRUE(OrbelTest::readFile(folder / plain) == "appeared") << "the other file stays as it was";
    // The displaced grab takes the next free name that no other grab of the drop was given.
    EXPECT_EQ(OrbelTest::fileNames(folder), (std::vector<std::string>{stem + " (0).png", stem + " (1).png", plain}));
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(folder / (stem + " (0).png")), 180), 50);
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(folder / (stem + " (1).png"))), 50);
}

TEST(GrabsExporter, ALongTitleGivesWayToEachGrabsTimeInExportsAndDrops)
{
    // 250 bytes, the end in three-byte characters: the title is cut inside them.
    std::string title(10, 'y');
    for (int i = 0; i < 80; ++i)
        title += "\u20ac";
    ASSERT_EQ(title.size(), 250u);
    const auto movie = fixtureMovieNamed(FixtureMovie::Index25, OrbelTest::freshFolder("long-title"), title + ".mov");
    ASSERT_EQ(movie->title(), title);
    const std::vector<GrabItemRef> items{grabAt(frameTime(25)), grabAt(frameTime(50)), grabAt(frameTime(50)),
                                         grabAt(frameTime(101))};
    // Already in sorted order, with the doubled time twice, so the list can be compared directly
    // with the times found in the names.
    const std::vector<std::string> times{"-00-00-01-000", "-00-00-02-000", "-00-00-02-000", "-00-00-04-040"};
    const std::vector<int> frames{25, 50, 50, 101};
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "exported");
        const fs::path out = OrbelTest::freshFolder("long-title-out");
        GrabsExporter exporter(movie);
        std::vector<std::string> answered;
        const auto run = runExport(exporter, [&] {
            if (dropped)
                answered = exporter.dropItems(items, OrbelTest::fileURL(out));
            else
                exporter.exportItems(items, OrbelTest::fileURL(out));
        });
        EXPECT_TRUE(run.delegate->success);
        const auto names = OrbelTest::fileNames(out);
        ASSERT_EQ(names.size(), items.size()) << "one file per grab";
        std::vector<std::string> found;
        for (const std::string& name : names) {
            EXPECT_LE(name.size(), 255u);
            EXPECT_TRUE(name.ends_with(".png")) << name;
            // The title holds no hyphen, so the first match is where the time begins and also the
            // length of the title that was kept. With 17 bytes for "-00-00-01-000.png" at most 238
            // are left for it.
            const auto cut = name.find("-00-00-");
            ASSERT_NE(cut, std::string::npos) << name;
            EXPECT_LT(cut, title.size());
            EXPECT_EQ(name.substr(0, cut), title.substr(0, cut)) << "the title, shortened";
            // In UTF-8 the bytes inside a character have 10 as their top two bits. If the first
            // byte left out is not such a byte, the cut fell between two characters.
            EXPECT_NE(static_cast<unsigned char>(title[cut]) & 0xC0, 0x80) << "at a character boundary";
            const std::string time = name.substr(cut, times[0].size());
            found.push_back(time);
            // Finds the first entry for a time that occurs twice, which does no harm because both
            // entries stand for frame 50.
            const auto index = std::find(times.begin(), times.end(), time) - times.begin();
            ASSERT_LT(std::size_t(index), times.size()) << name;
            EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(out / name)), frames[std::size_t(index)]);
        }
        std::sort(found.begin(), found.end());
        // Equal lists mean that no time was cut short and that both grabs at 2 s got a file.
        EXPECT_EQ(found, times) << "every grab's time whole";
        if (dropped) {
            ASSERT_EQ(answered.size(), items.size());
            // The answered names are followed to their files one by one, so a shortened name given
            // to the wrong grab would show.
            for (std::size_t i = 0; i < items.size(); ++i) {
                EXPECT_NE(answered[i].find(times[i]), std::string::npos) << answered[i];
                EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(out / answered[i])), frames[i]);
            }
        }
    }
}

TEST(GrabsExporter, ADropWhoseNameCannotBeClaimedFailsThatGrabWithItsCause)
{
    const struct {
        const char* what;
        // The error number reported when the writer tries to claim the file name, and below it the
        // cause that the exporter should give for it.
        int error;
        GrabsExportFailure failure;
    } cases[] = {
        {"a full disk", ENOSPC, GrabsExportFailure::DiskFull},
        {"a full quota", EDQUOT, GrabsExportFailure::DiskFull},
        {"no permission", EACCES, GrabsExportFailure::FolderNotWritable},
        {"too many open files", EMFILE, GrabsExportFailure::WriteFailed},
        {"a name taken meanwhile", EEXIST, GrabsExportFailure::None},
    };
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = OrbelTest::freshFolder("claim-fault");
        GrabsExporter exporter(movie);
        const auto kept = grabAt(frameTime(12));
        const auto refused = grabAt(frameTime(64));
        const std::string refusedName = exporter.fileNameForItem(*refused);
        const int error = c.error;
        ReplacingFileWriter::setClaimFaultForTesting(
            [&, error](const fs::path& location) { return location.filename() == refusedName ? error : 0; });
        std::vector<std::string> names;
        const auto drop = runExport(exporter, [&] {
            names = exporter.dropItems({kept, refused}, OrbelTest::fileURL(folder));
        });
        // Taken away before the checks, as it refers to variables of this round.
        ReplacingFileWriter::setClaimFaultForTesting({});
        // A name that is merely taken is no failure: the grab moves on to another name and the
        // drop still succeeds.
        EXPECT_EQ(drop.delegate->success, c.failure == GrabsExportFailure::None);
        EXPECT_EQ(exporter.failure(), c.failure);
        // The first grab is written in each of the cases, so the trouble with one name does not
        // stop the rest of the drop.
        EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(folder / exporter.fileNameForItem(*kept))), 12);
        // Frame 64 at 25 fps is 2.56 s, and with its plain name refused as taken the file gets "
        // (0)" after the time.
        const std::string stem = movie->title() + "-00-00-02-560";
        if (c.failure == GrabsExportFailure::None) {
            EXPECT_EQ(OrbelTest::fileNames(folder).size(), 2u);
            EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(folder / (stem + " (0).png"))), 64);
        } else {
            // Nothing else is tried, nothing is left behind.
            EXPECT_EQ(OrbelTest::fileNames(folder), (std::vector<std::string>{exporter.fileNameForItem(*kept)}));
        }
    }
}

} // namespace
