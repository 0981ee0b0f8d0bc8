// What the grab task does to the files of a folder it writes in when things go wrong: a folder
// that runs out of inodes, titles too long for the file system, a process killed in the middle
// of a write.

#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Task/GrabsTask.h"
#include "Platform/ImageIO/CGImageSource.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Tasks/GrabsTaskTestSupport.h"
#include "tests/Tasks/KilledChildProcess.h"
#include "tests/Tasks/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace TaskTest;
namespace fs = std::filesystem;
using OrbelTest::FixtureMovie;

namespace {

using S = TaskState;

bool isHidden(const std::string& name)
{
    return name.starts_with(".");
}

std::vector<std::string> visibleNames(const fs::path& folder)
{
    auto names = OrbelTest::fileNames(folder);
    std::erase_if(names, isHidden);
    return names;
}

bool isReadableImage(const fs::path& file)
{
    return CGImageSourceCreateImageAtIndex(CGImageSourceCreateWithURL(OrbelTest::fileURL(file)), 0) != nullptr;
}

std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The time part every frame name of the task carries: "-00-00-01-250".
std::vector<std::string> timeMarks(const GrabsTask& task)
{
    std::vector<std::string> marks;
    for (NSInteger i = 0; i < task.splitter().timesCount(); ++i)
        marks.push_back("-" + hhmmssmsName(*task.splitter().timeForIndex(i)));
    return marks;
}

bool isWholeUTF8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// A title that fills the file system's name limit, with the time and extension still to come.
struct LongTitleCase {
    const char* label;
    std::string title;
    bool alternatives;
};

TEST(GrabsTaskFiles, LongTitlesKeepTheTimeAndTheExtension)
{
    std::string accented;
    for (int i = 0; i < 123; ++i)
        accented += "\xC3\xA9"; // "é": 246 bytes, 123 characters
    const std::vector<LongTitleCase> cases = {
        {"ascii, replacing", std::string(246, 'T'), false},
        {"ascii, alternatives", std::string(246, 'T'), true},
        {"accented, replacing", accented, false},
        {"accented, alternatives", accented, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path sources = OrbelTest::freshFolder("sources");
        const fs::path out = OrbelTest::freshFolder("out");
        const auto movie = fixtureMovieNamed(FixtureMovie::Index25, sources, c.title + ".mp4");
        ASSERT_EQ(movie->title(), c.title);
        // Twice with alternatives: the second run's names carry a mark besides the time.
        const int runs = c.alternatives ? 2 : 1;
        std::vector<std::string> marks;
        for (int run = 0; run < runs; ++run) {
            const auto task = grabsTask(movie, out, 10);
            task->setUseAlternativeName(c.alternatives);
            marks = timeMarks(*task);
            ASSERT_TRUE(runToTheEnd(task));
            EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
        }
        const auto names = OrbelTest::fileNames(out);
        ASSERT_EQ(names.size(), marks.size() * static_cast<std::size_t>(runs));
        std::multiset<std::string> found;
        for (const auto& name : names) {
            EXPECT_LE(name.size(), 255u) << name;
            EXPECT_TRUE(name.ends_with(".png")) << name;
            EXPECT_TRUE(isWholeUTF8(name)) << name;
            EXPECT_TRUE(isReadableImage(out / name)) << name;
            const auto mark = std::find_if(marks.begin(), marks.end(),
                                           [&](const std::string& m) { return name.find(m) != std::string::npos; });
            ASSERT_NE(mark, marks.end()) << name;
            found.insert(*mark);
            // What stands before the time is the start of the title.
            const std::string before = name.substr(0, name.find(*mark));
            EXPECT_FALSE(before.empty());
            EXPECT_TRUE(c.title.starts_with(before)) << name;
        }
        for (const auto& mark : marks)
            EXPECT_EQ(found.count(mark), static_cast<std::size_t>(runs)) << mark;
    }
}

TEST(GrabsTaskFiles, TwoFramesOfOneTaskUnderOneNameFailTheTaskWhenReplacing)
{
    const auto movie = OrbelTest::fixturePath(FixtureMovie::Index25);
    for (const bool alternatives : {false, true}) {
        SCOPED_TRACE(alternatives ? "alternatives" : "replacing");
        const fs::path out = OrbelTest::freshFolder("out");
        const auto task = grabsTask(Movie::movieWithFileURL(OrbelTest::fileURL(movie)), out, 4);
        task->setNameKeys({"frame", "-", "<time_sec>", ".", "<image_extension>"});
        task->setSplitter([&] {
            TimeSplitter splitter;
            splitter.setGrabsNumber(4);
            splitter.setTimeRange(CMTimeRangeMake(CMTimeMake(0, 1), CMTimeMake(2, 1)));
            return splitter;
        }());
        task->setUseAlternativeName(alternatives);
        // Whole seconds, rounded: some of the four frames share a name.
        std::vector<std::string> names;
        for (NSInteger i = 0; i < 4; ++i)
            names.push_back(task->imageNameForIndex(i, *task->splitter().timeForIndex(i)));
        const std::set<std::string> distinct(names.begin(), names.end());
        ASSERT_LT(distinct.size(), names.size());
        ASSERT_TRUE(runToTheEnd(task));
        if (alternatives) {
            EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
            EXPECT_EQ(OrbelTest::fileNames(out).size(), names.size());
        } else {
            EXPECT_EQ(task->state(), S::Failed);
            EXPECT_EQ(lineCount(task->errorLog()), names.size() - distinct.size()) << task->errorLog();
            EXPECT_EQ(OrbelTest::fileNames(out), std::vector<std::string>(distinct.begin(), distinct.end()));
        }
    }
}

// A tmpfs mounted for the test and unmounted whatever happens; not mounted when the system
// does not let this process mount.
class ScratchMount {
public:
    ScratchMount(const fs::path& folder, const std::string& options) : m_folder(folder)
    {
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    fs::path m_folder;
    bool m_mounted = false;
};

std::string userContents(std::size_t i)
{
    return "the user's own file " + std::to_string(i);
}

// Six tasks on movies of one title write into a folder that holds the user's files under the
// names they make first, on a file system left with a few free inodes: most frames cannot be
// written at all. None may land on a user's file, each frame is either a whole new file or a
// line of its task's log.
TEST(GrabsTaskFiles, AFolderOutOfInodesKeepsTheUsersFiles)
{
    const fs::path out = OrbelTest::freshFolder("starved");
    constexpr std::size_t frames = 30;
    constexpr std::size_t freeInodes = 12;
    // The root folder and the user's files take their inodes first.
    const ScratchMount mount(out, "size=64m,mode=0755,nr_inodes=" + std::to_string(1 + frames + freeInodes));
    if (!mount.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";

    const fs::path sources = OrbelTest::freshFolder("sources");
    const fs::path logs = OrbelTest::freshFolder("logs");
    std::vector<AbstractTaskRef> tasks;
    std::vector<std::string> userNames;
    for (int t = 0; t < 6; ++t) {
        const auto movie = fixtureMovieNamed(FixtureMovie::Index25, sources / std::to_string(t), "Trip.mp4");
        const auto task = grabsTask(movie, out, frames);
        task->setErrorLogURL(OrbelTest::fileURL(logs / std::to_string(t)));
        fs::create_directories(logs / std::to_string(t));
        if (userNames.empty())
            for (const auto& mark : timeMarks(*task))
                userNames.push_back("Trip" + mark + ".png");
        tasks.push_back(task);
    }
    for (std::size_t i = 0; i < userNames.size(); ++i)
        OrbelTest::writeFile(out / userNames[i], userContents(i));

    const auto manager = std::make_shared<TasksManager>();
    manager->addTasksToQueue(tasks);
    ASSERT_TRUE(runUntil([&] { return manager->finishedTasksCount() == static_cast<NSInteger>(tasks.size()); }, 600));

    for (std::size_t i = 0; i < userNames.size(); ++i)
        EXPECT_TRUE(OrbelTest::readFile(out / userNames[i]) == userContents(i)) << userNames[i] << " was replaced";
    const std::set<std::string> users(userNames.begin(), userNames.end());
    std::size_t written = 0;
    for (const auto& name : OrbelTest::fileNames(out)) {
        if (users.contains(name))
            continue;
        EXPECT_FALSE(isHidden(name)) << name;
        EXPECT_TRUE(isReadableImage(out / name)) << name;
        ++written;
    }
    std::size_t failures = 0;
    for (const auto& task : tasks) {
        failures += lineCount(task->errorLog());
        EXPECT_EQ(task->state(), task->errorLog().empty() ? S::Succeeded : S::Failed);
    }
    EXPECT_GT(failures, 0u);
    EXPECT_EQ(written + failures, tasks.size() * frames);
}

// The same refusals on any file system, made by the file layer itself: whatever the reason a
// new name cannot be made, the frame fails and no name that exists is used instead.
TEST(GrabsTaskFiles, AFrameThatCannotClaimANameFailsWhateverTheReason)
{
    struct Reset {
        ~Reset() { ReplacingFileWriter::setClaimFaultForTesting({}); }
    } reset;
    const auto movie = Movie::movieWithFileURL(OrbelTest::fileURL(OrbelTest::fixturePath(FixtureMovie::Index25)));
    for (const int refusal : {ENOSPC, EDQUOT, EMFILE, ENFILE, EACCES, EPERM, EROFS}) {
        SCOPED_TRACE(std::strerror(refusal));
        const fs::path out = OrbelTest::freshFolder("refused");
        const auto task = grabsTask(movie, out, 3);
        std::vector<std::string> userNames;
        for (const auto& mark : timeMarks(*task))
            userNames.push_back(movie->title() + mark + ".png");
        for (std::size_t i = 0; i < userNames.size(); ++i)
            OrbelTest::writeFile(out / userNames[i], userContents(i));
        // The user's names are there; every other one is refused.
        ReplacingFileWriter::setClaimFaultForTesting(
            [&](const fs::path& location) { return fs::exists(fs::symlink_status(location)) ? EEXIST : refusal; });
        ASSERT_TRUE(runToTheEnd(task));
        ReplacingFileWriter::setClaimFaultForTesting({});
        EXPECT_EQ(task->state(), S::Failed);
        EXPECT_EQ(lineCount(task->errorLog()), userNames.size()) << task->errorLog();
        auto sorted = userNames;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(OrbelTest::fileNames(out), sorted);
        for (std::size_t i = 0; i < userNames.size(); ++i)
            EXPECT_TRUE(OrbelTest::readFile(out / userNames[i]) == userContents(i)) << userNames[i] << " was replaced";
    }
}

// --- A writer killed in the middle of a frame

constexpr char killedFolderVariable[] = "ORBEL_TEST_KILLED_WRITER_FOLDER";

// Run as a child process by the test below: writes frames into the folder it is given, and at
// the first write tells the parent and waits to be killed.
TEST(GrabsTaskFilesChild, WritesUntilKilled)
{
    const char* folder = std::getenv(killedFolderVariable);
    if (!folder || !KilledChild::isChild())
        GTEST_SKIP() << "run by AKilledWriterLeavesNoFileUnderAnOutputName only";
    ReplacingFileWriter::setWriteHookForTesting([](const fs::path&) { KilledChild::reachedThePoint(); });
    const auto task = grabsTask(
        Movie::movieWithFileURL(OrbelTest::fileURL(OrbelTest::fixturePath(FixtureMovie::Index25))), folder, 3);
    runToTheEnd(task);
    ADD_FAILURE() << "the writer was not stopped";
}

TEST(GrabsTaskFiles, AKilledWriterLeavesNoFileUnderAnOutputName)
{
    const fs::path out = OrbelTest::freshFolder("killed");
    // The user's file under the first name the task makes: the frames take other names.
    const auto movie = Movie::movieWithFileURL(OrbelTest::fileURL(OrbelTest::fixturePath(FixtureMovie::Index25)));
    const auto probe = grabsTask(movie, out, 3);
    const std::string userName = movie->title() + timeMarks(*probe).front() + ".png";
    OrbelTest::writeFile(out / userName, "the user's own file");

    ASSERT_TRUE(KilledChild::runAndKill("GrabsTaskFilesChild.WritesUntilKilled", {{killedFolderVariable, out.string()}},
                                        OrbelTest::freshFolder("child-tmp")))
        << "the child never reached its first write";

    // Killed in the middle of a frame: whatever it left is hidden, and no name is taken.
    EXPECT_EQ(visibleNames(out), std::vector<std::string>{userName});
    EXPECT_EQ(OrbelTest::readFile(out / userName), "the user's own file");

    // The next run in the folder removes what the killed one left.
    const auto next = grabsTask(movie, out, 3);
    ASSERT_TRUE(runToTheEnd(next));
    EXPECT_EQ(next->state(), S::Succeeded) << next->errorLog();
    const auto names = OrbelTest::fileNames(out);
    EXPECT_EQ(names.size(), 4u);
    for (const auto& name : names) {
        EXPECT_FALSE(isHidden(name)) << name;
        EXPECT_TRUE(name == userName || isReadableImage(out / name)) << name;
    }
    EXPECT_EQ(OrbelTest::readFile(out / userName), "the user's own file");
}

} // namespace
