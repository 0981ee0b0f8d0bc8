// The folder a grab task writes in as the user may have it: names taken by files, folders and
// links, a file system that refuses characters (a FAT memory card), a folder renamed while the
// task writes.

#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Task/GrabsTask.h"
#include "Platform/ImageIO/CGImageSource.h"
#include "Platform/ImageIO/FileSystemTraits.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"
#include "tests/Tasks/GrabsTaskTestSupport.h"
#include "tests/Tasks/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

using namespace TaskTest;
namespace fs = std::filesystem;
using OrbelTest::FixtureMovie;

namespace GrabsTaskDestinationTest {
namespace {

using S = TaskState;

struct SeamReset {
    ~SeamReset()
    {
        FileSystemTraits::setForTesting({});
        ReplacingFileWriter::setWriteHookForTesting({});
    }
};

bool isReadableImage(const fs::path& file)
{
    return CGImageSourceCreateImageAtIndex(CGImageSourceCreateWithURL(OrbelTest::fileURL(file)), 0) != nullptr;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> found;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        found.push_back(text.substr(start, end - start));
    return found;
}

// What stands at a name the task would make first.
enum class Entry { File, Folder, DanglingLink };

struct EntryCase {
    const char* label;
    Entry entry;
};

const std::vector<EntryCase> entryCases = {
    {"a file", Entry::File}, {"a folder", Entry::Folder}, {"a dangling link", Entry::DanglingLink}};

void makeEntry(const fs::path& at, Entry entry)
{
    switch (entry) {
    case Entry::File: OrbelTest::writeFile(at, "the user's own"); break;
    case Entry::Folder: OrbelTest::writeFile(at / "inside", "the user's own"); break;
    case Entry::DanglingLink: fs::create_symlink(at.parent_path() / "nowhere", at); break;
    }
}

bool entryIsIntact(const fs::path& at, Entry entry)
{
    switch (entry) {
    case Entry::File: return OrbelTest::readFile(at) == "the user's own";
    case Entry::Folder: return OrbelTest::readFile(at / "inside") == "the user's own";
    case Entry::DanglingLink: return fs::is_symlink(fs::symlink_status(at)) && !fs::exists(at);
    }
    return false;
}

// With alternative names, a name a file, a folder or a link has is a taken name: the frame at
// that name takes the next free one.
TEST(GrabsTaskDestination, AFrameWhoseNameIsTakenTakesTheNextFreeOne)
{
    for (const auto& c : entryCases) {
        SCOPED_TRACE(c.label);
        const fs::path out = OrbelTest::freshFolder("out");
        const auto movie = fixtureMovieNamed(FixtureMovie::Index25, OrbelTest::freshFolder("sources"), "Trip.mp4");
        const auto task = grabsTask(movie, out, 3);
        const auto time = *task->splitter().timeForIndex(0);
        const std::string first = "Trip-" + hhmmssmsName(time) + ".png";
        makeEntry(out / first, c.entry);
        ASSERT_TRUE(runToTheEnd(task));
        EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
        EXPECT_TRUE(entryIsIntact(out / first, c.entry));
        const std::string alternative = "Trip-" + hhmmssmsName(time) + " (0).png";
        EXPECT_TRUE(isReadableImage(out / alternative)) << alternative;
        EXPECT_EQ(OrbelTest::fileNames(out).size(), 4u);
    }
}

// The error log is named and put in place as the frames are: with alternative names it never
// replaces what has its name; without, it replaces a file (as asked) but never a folder.
TEST(GrabsTaskDestination, TheErrorLogTakesTheNextFreeNameWithAlternativeNames)
{
    const fs::path sources = OrbelTest::freshFolder("sources");
    fs::copy_file(OrbelTest::fixturePath(FixtureMovie::TextAsMov), sources / "Broken.mov");
    const auto movie = Movie::movieWithFileURL(OrbelTest::fileURL(sources / "Broken.mov"));
    struct Case {
        EntryCase entry;
        bool alternatives;
        bool logWritten;
        const char* logName; // where the log goes
    };
    std::vector<Case> cases;
    for (const auto& entry : entryCases)
        cases.push_back({entry, true, true, " (0).txt"});
    cases.push_back({entryCases[0], false, true, ".txt"});
    cases.push_back({entryCases[1], false, false, ""});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry.label) + (c.alternatives ? ", alternatives" : ", replacing"));
        const fs::path logs = OrbelTest::freshFolder("logs");
        const auto task = grabsTask(movie, OrbelTest::freshFolder("out"), 3);
        task->setUseAlternativeName(c.alternatives);
        task->setErrorLogURL(OrbelTest::fileURL(logs));
        const std::string stem = "Broken-" + task->taskName() + "-log";
        makeEntry(logs / (stem + ".txt"), c.entry.entry);
        std::string printed;
        printed = OrbelTest::printedBy([&] { ASSERT_TRUE(runToTheEnd(task)); });
        EXPECT_EQ(task->state(), S::Failed);
        ASSERT_FALSE(task->errorLog().empty());
        if (!c.logWritten) {
            EXPECT_TRUE(entryIsIntact(logs / (stem + ".txt"), c.entry.entry));
            EXPECT_EQ(OrbelTest::fileNames(logs), std::vector<std::string>{stem + ".txt"});
            EXPECT_NE(printed.find("Cannot write error log at URL "), std::string::npos);
            continue;
        }
        const fs::path log = logs / (stem + c.logName);
        EXPECT_EQ(OrbelTest::readFile(log), task->errorLog());
        EXPECT_EQ(task->errorLogFileURL()->path(), log.string());
        if (c.alternatives) {
            EXPECT_TRUE(entryIsIntact(logs / (stem + ".txt"), c.entry.entry));
            EXPECT_EQ(OrbelTest::fileNames(logs).size(), 2u);
        } else {
            EXPECT_EQ(OrbelTest::fileNames(logs), std::vector<std::string>{stem + ".txt"});
        }
    }
}

// On a file system that refuses the characters Windows refuses (a FAT memory card), a title
// holding them still gives every frame and the log, under names with "_" in their place.
TEST(GrabsTaskDestination, TitlesWithCharactersTheFileSystemRefusesAreWrittenWithReplacements)
{
    const SeamReset reset;
    FileSystemTraits::setForTesting([](const fs::path&) {
        return FileSystemTraits{
            .refusesWindowsCharacters = true, .renamesWithoutReplacing = false, .hasHardLinks = false};
    });
    struct Case {
        std::string title;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"Trip: part 1?", "Trip_ part 1_"},
        {"a\\b*c\"d", "a_b_c_d"},
        {"<tag>|pipe", "_tag__pipe"},
    };
    for (const bool alternatives : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.title + (alternatives ? ", alternatives" : ", replacing"));
            const fs::path out = OrbelTest::freshFolder("out");
            const auto movie =
                fixtureMovieNamed(FixtureMovie::Index25, OrbelTest::freshFolder("sources"), c.title + ".mp4");
            const auto task = grabsTask(movie, out, 2);
            task->setUseAlternativeName(alternatives);
            ASSERT_TRUE(runToTheEnd(task));
            EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
            std::vector<std::string> expected;
            for (NSInteger i = 0; i < 2; ++i)
                expected.push_back(c.written + "-" + hhmmssmsName(*task->splitter().timeForIndex(i)) + ".png");
            EXPECT_EQ(OrbelTest::fileNames(out), expected);
            for (const auto& name : expected)
                EXPECT_TRUE(isReadableImage(out / name)) << name;
        }
    }

    // The log of a movie that cannot be played, under such a title.
    const fs::path sources = OrbelTest::freshFolder("sources");
    fs::copy_file(OrbelTest::fixturePath(FixtureMovie::TextAsMov), sources / "Broken: take 2?.mov");
    const fs::path logs = OrbelTest::freshFolder("logs");
    const auto task = grabsTask(Movie::movieWithFileURL(OrbelTest::fileURL(sources / "Broken: take 2?.mov")), logs, 2);
    task->setErrorLogURL(OrbelTest::fileURL(logs));
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Failed);
    const std::string logName = "Broken_ take 2_-" + task->taskName() + "-log.txt";
    EXPECT_EQ(OrbelTest::fileNames(logs), std::vector<std::string>{logName});
    EXPECT_EQ(OrbelTest::readFile(logs / logName), task->errorLog());
}

// The user renames the export folder while the task writes: what was written stays in the
// renamed folder, no hidden file of the task is left there, and the log, which the batch window
// asks for in the export folder, goes there too and says, frame by frame, that the images that
// could not be placed were not kept.
TEST(GrabsTaskDestination, AFolderRenamedWhileTheTaskWritesKeepsNothingHiddenAndTheLogTellsWhy)
{
    const SeamReset reset;
    for (const bool alternatives : {true, false}) {
        SCOPED_TRACE(alternatives ? "alternatives" : "replacing");
        const fs::path parent = OrbelTest::freshFolder("parent");
        const fs::path out = parent / "Exports";
        const fs::path renamed = parent / "Exports (renamed)";
        fs::create_directories(out);
        const auto movie = fixtureMovieNamed(FixtureMovie::Index25, OrbelTest::freshFolder("sources"), "Trip.mp4");
        const auto task = grabsTask(movie, out, 4);
        task->setUseAlternativeName(alternatives);
        task->setErrorLogURL(OrbelTest::fileURL(out));
        // Renamed while the second frame is being written.
        std::atomic<int> writes = 0;
        ReplacingFileWriter::setWriteHookForTesting([&](const fs::path&) {
            if (++writes == 2)
                fs::rename(out, renamed);
        });
        ASSERT_TRUE(runToTheEnd(task));
        ReplacingFileWriter::setWriteHookForTesting({});
        EXPECT_EQ(task->state(), S::Failed);
        EXPECT_FALSE(fs::exists(out));
        const std::string firstFrame = "Trip-" + hhmmssmsName(*task->splitter().timeForIndex(0)) + ".png";
        const std::string logName = "Trip-" + task->taskName() + "-log.txt";
        const auto names = OrbelTest::fileNames(renamed);
        auto expected = std::vector<std::string>{logName, firstFrame};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        EXPECT_TRUE(isReadableImage(renamed / firstFrame));
        EXPECT_EQ(task->errorLogFileURL()->path(), (renamed / logName).string());
        const auto logged = lines(OrbelTest::readFile(renamed / logName));
        ASSERT_EQ(logged.size(), 3u) << task->errorLog();
        for (NSInteger i = 1; i < 4; ++i) {
            const std::string line = logged[std::size_t(i - 1)];
            EXPECT_NE(line.find("Trip-" + hhmmssmsName(*task->splitter().timeForIndex(i)) + ".png"), std::string::npos)
                << line;
            EXPECT_NE(line.find("this image was not kept"), std::string::npos) << line;
        }
    }
}

} // namespace
} // namespace GrabsTaskDestinationTest
