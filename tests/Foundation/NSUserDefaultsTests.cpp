/*
 * Checks a settings store kept in a property list file: what survives closing and reopening, how
 * typed reads convert, how a save succeeds or fails, and what becomes of a file that cannot be
 * read. Where saving matters, the tests read the file itself or open a second store on it, so
 * values held only in memory would not pass. The last two tests use the standard store that the
 * whole process shares.
 */
#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "tests/Foundation/FoundationTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace FoundationTest;
using namespace OrbelTest;
using namespace std::literals;

TEST(NSUserDefaults, ValuesSurviveARestartWithTheirKinds)
{
    const auto file = freshFolder("store") / "UserDefaults.plist";
    {
        NSUserDefaults defaults(file);
        defaults.setInteger(2, "integer");
        defaults.setDouble(2.0, "real");
        defaults.setBool(true, "bool");
        defaults.setObject("text", "string");
        defaults.setObject(NSArray{1, "a"}, "array");
        defaults.setObject(NSDictionary{{"k", NSData{7}}}, "dictionary");
        defaults.setObject(NSDate::dateWithTimeIntervalSinceReferenceDate(600000000), "date");
        defaults.setObject(NSObjectValue(), "null is not kept");
        // One element that the settings cannot keep makes the whole array be refused; it is not
        // stored without that element.
        defaults.setObject(NSArray{NSObjectValue::box(1)}, "nor are objects");
    }
    // The first store has ended by now without a call to synchronize, so whatever it still had to
    // write must have been written as it ended.
    NSUserDefaults reopened(file);
    EXPECT_TRUE(reopened.objectForKey("integer")->number()->isInteger());
    EXPECT_TRUE(reopened.objectForKey("real")->number()->isReal());
    EXPECT_TRUE(reopened.objectForKey("bool")->number()->isBoolean());
    EXPECT_EQ(reopened.stringForKey("string"), "text");
    EXPECT_EQ(reopened.arrayForKey("array"), (NSArray{1, "a"}));
    EXPECT_EQ(reopened.dictionaryForKey("dictionary"), (NSDictionary{{"k", NSData{7}}}));
    EXPECT_EQ(*reopened.objectForKey("date")->date(), NSDate::dateWithTimeIntervalSinceReferenceDate(600000000));
    EXPECT_FALSE(reopened.objectForKey("null is not kept"));
    EXPECT_FALSE(reopened.objectForKey("nor are objects"));
    // Nine values were set and two of them refused.
    EXPECT_EQ(reopened.dictionaryRepresentation().size(), 7u);
}

TEST(NSUserDefaults, TypedReadsOfTheStore)
{
    NSUserDefaults defaults("");
    defaults.setInteger(5, "five");
    defaults.setObject("12", "text");
    EXPECT_EQ(defaults.stringForKey("five"), "5");
    // Conversion goes one way: the number 5 reads as "5", but the text "12" is not parsed and
    // reads as 0. A missing key reads as 0 too, so only objectForKey tells the two apart.
    EXPECT_EQ(defaults.integerForKey("text"), 0);
    EXPECT_EQ(defaults.integerForKey("five"), 5);
    EXPECT_EQ(defaults.doubleForKey("missing"), 0.0);
    EXPECT_TRUE(defaults.boolForKey("five"));
    EXPECT_FALSE(defaults.arrayForKey("five"));
    defaults.removeObjectForKey("five");
    EXPECT_FALSE(defaults.objectForKey("five"));
}

TEST(NSUserDefaults, EveryChangeIsSavedAtomically)
{
    const auto folder = freshFolder("atomic");
    const auto file = folder / "UserDefaults.plist";
    NSUserDefaults defaults(file);
    EXPECT_FALSE(std::filesystem::exists(file)); // nothing to save yet
    for (int i = 0; i < 20; ++i)
        defaults.setInteger(i, "counter");
    EXPECT_TRUE(defaults.synchronize());
    // Only the final file may remain, so a temporary file left behind by a save would show here.
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"UserDefaults.plist"});
    const std::string text = readFile(file);
    const auto saved = NSPropertyListSerialization::propertyListWithData(NSData(text.begin(), text.end()));
    ASSERT_TRUE(saved && saved->dictionary());
    EXPECT_EQ(saved->dictionary()->at("counter"), 19);
    EXPECT_TRUE(defaults.synchronize());
}

TEST(NSUserDefaults, AFailedSaveKeepsTheSettingsAndSaysSoOnce)
{
    const auto folder = freshFolder("unwritable");
    // No folder can be made under a regular file, whoever runs the test; taking away write
    // permission would not stop root.
    writeFile(folder / "blocker", "a file where the store's folder should be");
    NSUserDefaults defaults(folder / "blocker" / "UserDefaults.plist");
    // Several saves are asked for in here and fail, yet one line is expected: the message is not
    // repeated for each attempt.
    const auto lines = printedLines([&] {
        defaults.setInteger(1, "a");
        defaults.synchronize();
        defaults.setInteger(2, "b");
        defaults.synchronize();
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("The settings cannot be saved to "), std::string::npos);
    EXPECT_EQ(defaults.integerForKey("b"), 2);
    // The result still tells of the failure after the message has been printed, so a caller can
    // rely on it at each call.
    EXPECT_FALSE(defaults.synchronize());
}

TEST(NSUserDefaults, AnUnreadableStoreIsKeptAsideAndTheSettingsStartEmpty)
{
    struct Case {
        const char* name;
        std::string contents;
    };
    // So many arrays opened inside each other would exhaust the stack of a reader that recursed
    // without a limit; this one has to give up instead.
    std::string deep = "<plist version=\"1.0\">";
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    // A well-formed list is not enough: the root must be a dictionary, so the array is refused. An
    // unknown element fails the whole file, not just its key.
    const Case cases[] = {
        {"garbage", "\x01\x02 not a property list \xff"},
        {"empty", ""},
        {"binary", "bplist00\xd0\x08\x00\x00\x00\x00\x00\x00\x01\x01"},
        {"array root", plistText(NSArray{1, 2})},
        {"truncated", plistText(NSDictionary{{"a", 1}, {"b", "long enough text"}}).substr(0, 120)},
        {"too deep", deep},
        {"an unknown element", "<plist version=\"1.0\"><dict><key>a</key><unknown/></dict></plist>"},
        {"a string at the root that cannot be read", "<plist version=\"1.0\"><string>&nbsp;</string></plist>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = freshFolder("corrupt");
        const auto file = folder / "UserDefaults.plist";
        writeFile(file, c.contents);
        std::unique_ptr<NSUserDefaults> defaults;
        // The constructor reads the file, so the message is printed there; the pointer lets the
        // store outlive the capture.
        const auto lines = printedLines([&] { defaults = std::make_unique<NSUserDefaults>(file); });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  "The settings file " + file.string() + " cannot be read; it is kept as " + file.string()
                      + ".damaged and the settings start empty.");
        EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
        EXPECT_EQ(readFile(folder / "UserDefaults.plist.damaged"), c.contents);

        defaults->setBool(true, "saved");
        EXPECT_TRUE(defaults->synchronize());
        EXPECT_EQ(NSUserDefaults(file).boolForKey("saved"), true);
        EXPECT_EQ(readFile(folder / "UserDefaults.plist.damaged"), c.contents);
    }
}

TEST(NSUserDefaults, AnEarlierUnreadableFileIsNotOverwritten)
{
    const auto folder = freshFolder("twice");
    const auto file = folder / "UserDefaults.plist";
    writeFile(file, "first bad file");
    printedLines([&] { NSUserDefaults first(file); });
    writeFile(file, "second bad file");
    // The first bad file already has the .damaged name, so this one must be given a numbered name.
    printedLines([&] { NSUserDefaults second(file); });
    EXPECT_EQ(readFile(folder / "UserDefaults.plist.damaged"), "first bad file");
    EXPECT_EQ(readFile(folder / "UserDefaults.plist.damaged-2"), "second bad file");
}

TEST(NSUserDefaults, TheStandardStoreFollowsTheXDGConfigFolder)
{
    // XDG_CONFIG_HOME must be set when the tests run, because a path cannot be made from the null
    // that getenv returns otherwise.
    const std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(NSUserDefaults::standardStoreLocation(), config / "Kadrix" / "UserDefaults.plist");
    NSUserDefaults::standardUserDefaults()->setInteger(3, "standard");
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->synchronize());
    EXPECT_EQ(NSUserDefaults(config / "Kadrix" / "UserDefaults.plist").integerForKey("standard"), 3);
    EXPECT_FALSE(NSUserDefaults::setStandardStoreLocation("/elsewhere")); // too late once made
    EXPECT_EQ(NSUserDefaults::standardUserDefaults(), NSUserDefaults::standardUserDefaults());
}

TEST(NSUserDefaults, TheStandardStoreCanBeRedirectedBeforeItsFirstUse)
{
    const auto file = freshFolder("redirected") / "Settings.plist";
    // Must come before anything in this process asks for the standard store, since its location is
    // fixed once it is made.
    EXPECT_TRUE(NSUserDefaults::setStandardStoreLocation(file));
    NSUserDefaults::standardUserDefaults()->setInteger(4, "redirected");
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->synchronize());
    EXPECT_EQ(NSUserDefaults(file).integerForKey("redirected"), 4);
}
