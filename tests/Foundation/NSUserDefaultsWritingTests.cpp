#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "tests/Foundation/FoundationTestSupport.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace FoundationTest;
using namespace OrbelTest;
namespace fs = std::filesystem;

namespace {

// Runs the main queue until the store has written its file `count` times.
bool waitForWrites(const NSUserDefaults& defaults, std::uint64_t count)
{
    return dispatch_main_queue_run_until([&] { return defaults.fileWriteCount() >= count; }, 30);
}

// The file as the next launch reads it, without salvaging anything: none when it would be set aside.
std::optional<NSDictionary> strictlyReadSettings(const std::filesystem::path& file)
{
    const std::string text = readFile(file);
    const auto list = NSPropertyListSerialization::propertyListWithData(NSData(text.begin(), text.end()));
    if (!list || !list->dictionary())
        return std::nullopt;
    return *list->dictionary();
}

NSDictionary savedSettings(const std::filesystem::path& file)
{
    return strictlyReadSettings(file).value_or(NSDictionary{});
}

} // namespace

TEST(NSUserDefaultsWriting, TheChangesOfATurnAreWrittenOnceInTheNext)
{
    const auto folder = freshFolder("turns");
    const auto file = folder / "UserDefaults.plist";
    NSUserDefaults defaults(file);
    for (int i = 0; i < 50; ++i) {
        defaults.setInteger(i, "counter");
        defaults.setObject("text " + std::to_string(i), "text " + std::to_string(i % 5));
        // What was set is what is read, whether the file has it yet or not.
        EXPECT_EQ(defaults.integerForKey("counter"), i);
    }
    defaults.removeObjectForKey("text 4");
    EXPECT_EQ(defaults.fileWriteCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file));

    ASSERT_TRUE(waitForWrites(defaults, 1));
    EXPECT_EQ(savedSettings(file).at("counter"), 49);
    EXPECT_FALSE(savedSettings(file).contains("text 4"));
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"UserDefaults.plist"});
    // Nothing is left to write: the turns that follow write nothing more.
    dispatch_main_queue_run_until([] { return false; }, 0.05);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.fileWriteCount(), 1u);

    // A change that changes nothing is no change.
    defaults.setInteger(49, "counter");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.fileWriteCount(), 1u);

    // The next turn's changes make one more write.
    defaults.setBool(true, "later");
    defaults.setBool(false, "later");
    ASSERT_TRUE(waitForWrites(defaults, 2));
    EXPECT_EQ(savedSettings(file).at("later"), false);
}

TEST(NSUserDefaultsWriting, NothingPendingIsLostWhenTheStoreEnds)
{
    const auto file = freshFolder("ending") / "UserDefaults.plist";
    {
        NSUserDefaults defaults(file);
        defaults.setInteger(1, "a");
        ASSERT_TRUE(waitForWrites(defaults, 1));
        defaults.setInteger(2, "a"); // the main queue never turns again
    }
    EXPECT_EQ(NSUserDefaults(file).integerForKey("a"), 2);
}

TEST(NSUserDefaultsWriting, TheStandardStoreWritesWhatIsPendingWhenTheProcessExits)
{
    // The standard store lives until the process exits.
    const auto file = freshFolder("exit") / "UserDefaults.plist";
    const int exitCode = inChildProcess([&] {
        NSUserDefaults::setStandardStoreLocation(file);
        NSUserDefaults::standardUserDefaults()->setObject("at exit", "pending");
        std::exit(NSUserDefaults::standardUserDefaults()->fileWriteCount() == 0 ? 0 : 1);
        return 2;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(NSUserDefaults(file).stringForKey("pending"), "at exit");
}

TEST(NSUserDefaultsWriting, SettingUpTheDefaultsAtLaunchWritesNothingThen)
{
    const auto file = freshFolder("launch") / "UserDefaults.plist";
    NSDictionary preferences;
    for (int i = 0; i < 40; ++i)
        preferences.emplace("Preference" + std::to_string(i), i);
    const auto bundle = makeBundle("bundle",
                                   {.version = "2.0",
                                    .preferences = plistText(preferences),
                                    .updater = plistText(NSDictionary{{"Preference3", 1}})});
    // The first launch and an update, then a launch of the same version.
    for (const int launch : {1, 2}) {
        SCOPED_TRACE(launch);
        const auto defaults = std::make_shared<NSUserDefaults>(file);
        const std::string before = readFile(file);
        setup(defaults, *bundle);
        EXPECT_EQ(defaults->fileWriteCount(), 0u);
        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(launchesCount(defaults), launch);
        EXPECT_EQ(defaults->integerForKey("Preference39"), 39);
        // All of it in one write, in the next turn.
        ASSERT_TRUE(waitForWrites(*defaults, 1));
        EXPECT_TRUE(defaults->synchronize());
        EXPECT_EQ(defaults->fileWriteCount(), 1u);
        EXPECT_EQ(savedSettings(file).at("LaunchesCount"), launch);
        EXPECT_EQ(savedSettings(file).size(), defaults->dictionaryRepresentation().size());
    }
}

TEST(NSUserDefaultsWriting, AFileLargerThanSettingsCanBeIsSetAsideUnread)
{
    const auto folder = freshFolder("large");
    const auto file = folder / "UserDefaults.plist";
    // Well formed, and read when it is within the limit.
    const auto settingsOfSize = [](std::uintmax_t size) {
        const std::string empty = plistText(NSDictionary{{"blob", NSData{}}, {"kept", 1}});
        const std::size_t base64 = (size - empty.size()) / 4 * 4;
        return plistText(NSDictionary{{"blob", NSData(base64 / 4 * 3)}, {"kept", 1}});
    };
    const std::string within = settingsOfSize(NSUserDefaults::maximumFileSize);
    ASSERT_LE(within.size(), NSUserDefaults::maximumFileSize);
    writeFile(file, within);
    EXPECT_EQ(NSUserDefaults(file).integerForKey("kept"), 1);

    const std::string beyond = settingsOfSize(NSUserDefaults::maximumFileSize + 64);
    ASSERT_GT(beyond.size(), NSUserDefaults::maximumFileSize);
    writeFile(file, beyond);
    std::unique_ptr<NSUserDefaults> defaults;
    const auto lines = printedLines([&] { defaults = std::make_unique<NSUserDefaults>(file); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "The settings file " + file.string() + " is larger than settings can be; it is kept as " + file.string()
                  + ".damaged and the settings start empty.");
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    EXPECT_EQ(std::filesystem::file_size(folder / "UserDefaults.plist.damaged"), beyond.size());
    defaults->setInteger(2, "kept");
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(NSUserDefaults(file).integerForKey("kept"), 2);
    EXPECT_EQ(std::filesystem::file_size(folder / "UserDefaults.plist.damaged"), beyond.size());
}

TEST(NSUserDefaultsWriting, AValueTheFileCannotCarryIsNotKept)
{
    const auto file = freshFolder("carry") / "UserDefaults.plist";
    NSUserDefaults defaults(file);
    defaults.setObject("caf\xe9", "latin-1");
    defaults.setObject(NSArray{"ok", "bell\x07"}, "control");
    defaults.setObject(NSDictionary{{"\xff", 1}}, "key");
    defaults.setObject("café", "text");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(NSUserDefaults(file).dictionaryRepresentation(), (NSDictionary{{"text", "café"}}));
}

namespace {

// Holds every ReplacingFileWriter::write of this process at its start until released, for tests
// that need a write to be under way: the first write waits, and those after it go on.
class HeldFirstWrite {
public:
    HeldFirstWrite()
    {
        ReplacingFileWriter::setWriteHookForTesting([this](const fs::path&) {
            std::unique_lock lock(m_mutex);
            if (m_writes++ > 0)
                return;
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        });
    }
    ~HeldFirstWrite()
    {
        release();
        ReplacingFileWriter::setWriteHookForTesting({});
    }
    bool isHeld()
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_writes = 0;
    bool m_held = false;
    bool m_released = false;
};

// Runs the main queue until what was submitted to it so far has run: the end of the turn.
void finishTurn()
{
    bool ended = false;
    dispatch_async(dispatch_get_main_queue(), [&ended] { ended = true; });
    ASSERT_TRUE(dispatch_main_queue_run_until([&ended] { return ended; }, 30));
}

} // namespace

TEST(NSUserDefaultsWriting, AFileHoldsAllOfATurnsChangesOrNone)
{
    const auto file = freshFolder("whole-turns") / "UserDefaults.plist";
    NSUserDefaults defaults(file);
    HeldFirstWrite held;
    // A turn sets two values together; its save takes them where it ends, and its write is held.
    defaults.setInteger(1, "a");
    defaults.setInteger(1, "b");
    ASSERT_TRUE(dispatch_main_queue_run_until([&] { return held.isHeld(); }, 30));
    // The next turn, whole; its write waits for the first.
    defaults.setInteger(2, "a");
    defaults.setInteger(2, "b");
    finishTurn();
    // A turn changes one value, and the writes end while it has not changed the other yet.
    defaults.setInteger(3, "a");
    held.release();
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         defaults.fileWriteCount() < 2 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(defaults.fileWriteCount(), 2u);
    EXPECT_EQ(savedSettings(file).at("a"), savedSettings(file).at("b"));
    EXPECT_EQ(savedSettings(file).at("a"), 2);
    defaults.setInteger(3, "b");
    finishTurn();
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(savedSettings(file).at("b"), 3);
}

namespace {

constexpr std::size_t killedBlobSize = 16 * 1024;

// What a killed writer of settings left in their folder: our temporary files, the file itself.
std::vector<std::string> settingsTemporaries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& name : fileNames(folder))
        if (name != "UserDefaults.plist")
            names.push_back(name);
    return names;
}

// In a child process: saves the settings turn after turn, two values and a block of data that
// all tell the turn, until killed. Writes a byte on `report` at the start of every write ('w')
// and after every turn saved ('s'); when `holdInWrite`, stays in its first write.
[[noreturn]] void saveUntilKilled(const fs::path& file, int report, bool holdInWrite)
{
    ReplacingFileWriter::setWriteHookForTesting([report, holdInWrite](const fs::path&) {
        const char byte = 'w';
        (void)!::write(report, &byte, 1);
        while (holdInWrite)
            ::pause();
    });
    NSUserDefaults defaults(file);
    for (NSInteger turn = defaults.integerForKey("a") + 1;; ++turn) {
        defaults.setInteger(turn, "a");
        defaults.setObject(NSData(killedBlobSize, static_cast<std::uint8_t>(turn)), "blob");
        defaults.setInteger(turn, "b");
        const auto written = defaults.fileWriteCount();
        dispatch_main_queue_run_until([&] { return defaults.fileWriteCount() > written; }, 60);
        const char byte = 's';
        (void)!::write(report, &byte, 1);
    }
}

struct KilledWriter {
    pid_t pid = -1;
    int report = -1;
};

KilledWriter startWriter(const fs::path& file, bool holdInWrite)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        saveUntilKilled(file, ends[1], holdInWrite);
    }
    ::close(ends[1]);
    return {pid, ends[0]};
}

// Waits for `count` reports of the writer (the first 'w' when `untilWrite`); false when it
// stopped reporting, or never reported what was awaited.
bool awaitReports(const KilledWriter& writer, int count, bool untilWrite)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (count > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{writer.report, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1)
            return false;
        char byte = 0;
        if (::read(writer.report, &byte, 1) != 1)
            return false;
        if (!untilWrite || byte == 'w')
            --count;
    }
    return true;
}

bool killWriter(KilledWriter& writer)
{
    ::kill(writer.pid, SIGKILL);
    int status = 0;
    ::waitpid(writer.pid, &status, 0); // reaped: its process is gone, not only dead
    ::close(writer.report);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

TEST(NSUserDefaultsWriting, AWriterKilledAtAnyMomentLeavesAReadableFileAndTheNextSaveClearsUp)
{
    const auto folder = freshFolder("killed");
    const auto file = folder / "UserDefaults.plist";
    int leftBehind = 0;
    for (int round = 0; round < 9; ++round) {
        SCOPED_TRACE(round);
        // Every third writer is killed in the middle of a write; the others at whatever moment
        // their report reaches us: between two turns, while writing, while renaming.
        const bool inWrite = round % 3 == 0;
        KilledWriter writer = startWriter(file, inWrite);
        ASSERT_GT(writer.pid, 0);
        const bool reported = awaitReports(writer, inWrite ? 1 : 1 + round % 5, inWrite);
        ASSERT_TRUE(killWriter(writer) && reported) << "the writer stopped before it was killed";
        leftBehind = std::max(leftBehind, int(settingsTemporaries(folder).size()));

        // The file is whole, and holds one turn.
        if (fs::exists(file)) {
            const auto saved = strictlyReadSettings(file);
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->at("a"), saved->at("b"));
            EXPECT_EQ(saved->at("blob"),
                      NSObjectValue(
                          NSData(killedBlobSize, static_cast<std::uint8_t>(saved->at("a").number()->integerValue()))));
        }
    }
    EXPECT_GT(leftBehind, 0); // killed writers left temporary files of theirs

    // A writer that is alive keeps its temporary file; those of the killed ones go.
    KilledWriter alive = startWriter(file, true);
    ASSERT_TRUE(awaitReports(alive, 1, true));
    const auto aliveTemporaries = [&] {
        std::vector<std::string> names;
        for (const auto& name : settingsTemporaries(folder))
            if (name.find(".orb" + std::to_string(alive.pid) + "-") != std::string::npos)
                names.push_back(name);
        return names;
    }();
    ASSERT_EQ(aliveTemporaries.size(), 1u);
    {
        std::unique_ptr<NSUserDefaults> defaults;
        EXPECT_TRUE(printedLines([&] { defaults = std::make_unique<NSUserDefaults>(file); }).empty());
        defaults->setInteger(-1, "a");
        EXPECT_TRUE(defaults->synchronize());
        EXPECT_EQ(settingsTemporaries(folder), aliveTemporaries);
    }
    ASSERT_TRUE(killWriter(alive));
    NSUserDefaults defaults(file);
    defaults.setInteger(-2, "a");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"UserDefaults.plist"});
    EXPECT_EQ(savedSettings(file).at("a"), -2);
}

TEST(NSUserDefaultsWriting, TemporaryFilesOfTheEarlierWayOfWritingAreClearedWhenOld)
{
    const auto folder = freshFolder("earlier");
    const auto file = folder / "UserDefaults.plist";
    const std::vector<std::string> old = {".UserDefaults.plist.a1B2c3", ".UserDefaults.plist.ZZZZZZ"};
    const std::vector<std::string> kept = {".UserDefaults.plist.fresh1", ".UserDefaults.plist.toolong", "other.a1B2c3"};
    for (const auto& name : old) {
        writeFile(folder / name, "half a settings file");
        const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
        fs::last_write_time(folder / name, longAgo);
    }
    for (const auto& name : kept)
        writeFile(folder / name, "someone's");
    NSUserDefaults defaults(file);
    defaults.setInteger(1, "a");
    EXPECT_TRUE(defaults.synchronize());
    std::vector<std::string> expected = kept;
    expected.push_back("UserDefaults.plist");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fileNames(folder), expected);
}
