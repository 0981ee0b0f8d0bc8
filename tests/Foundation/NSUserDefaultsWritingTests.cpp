#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "tests/Foundation/FoundationTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace FoundationTest;
using namespace OrbelTest;

namespace {

// Runs the main queue until the store has written its file `count` times.
bool waitForWrites(const NSUserDefaults& defaults, std::uint64_t count)
{
    return dispatch_main_queue_run_until([&] { return defaults.fileWriteCount() >= count; }, 30);
}

NSDictionary savedSettings(const std::filesystem::path& file)
{
    const std::string text = readFile(file);
    const auto list = NSPropertyListSerialization::propertyListWithData(NSData(text.begin(), text.end()));
    return list && list->dictionary() ? *list->dictionary() : NSDictionary{};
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
