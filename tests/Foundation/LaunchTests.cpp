/*
 * Tests what an application does with its user defaults at launch: it counts launches, records the
 * version and dates, and merges a bundle's default preferences into the store under the per-key
 * flags of an updater list. The launch helper builds a bundle on disk and runs setup on it, so
 * repeated calls on one store play successive runs of a program. The tests then look at the store
 * directly or through the reader functions. The last tests run the same setup on the application's
 * own lists and on settings files with unusual contents.
 */
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "tests/Foundation/FoundationTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

using namespace FoundationTest;

namespace {

// The lists of the fixture bundles: one key per updater rule.
const NSDictionary preferences{
    {"FlagZero", "default zero"},
    {"NoFlag", "default none"},
    {"FlagOne", "default one"},
    {"FlagTwo", "default two"},
    {"RealFlag", 3},
    {"BoolFlag", false},
};
// NoFlag has no entry here, which makes it the case of a preference without a flag. RealFlag and
// BoolFlag show how numbers of other kinds are read as flags.
const NSDictionary updater{
    {"FlagZero", 0}, {"FlagOne", 1}, {"FlagTwo", 2}, {"RealFlag", 1.9}, {"BoolFlag", true},
};

class Launches : public ::testing::Test {
protected:
    // Kept across the launches of one test, which is how a second launch sees what the first one
    // left.
    std::shared_ptr<NSUserDefaults> store = std::make_shared<NSUserDefaults>("");

    // One launch of a bundle of that version; answers what it printed.
    std::vector<std::string> launch(const std::string& version, BundleFixture fixture = {})
    {
        fixture.version = version;
        // Only absent lists are filled in, so a test may pass its own. It also means that this
        // helper cannot launch a bundle that lacks a list; tests of that case call makeBundle
        // themselves.
        if (!fixture.preferences)
            fixture.preferences = plistText(preferences);
        if (!fixture.updater)
            fixture.updater = plistText(updater);
        // The counter gives each launch within a test a bundle name of its own.
        const auto bundle = makeBundle("bundle-" + std::to_string(++m_launches), fixture);
        return printedLines([&] { setup(store, *bundle); });
    }

    std::optional<NSObjectValue> stored(const std::string& key) const { return store->objectForKey(key); }
    void setEveryPreference(const NSObjectValue& value)
    {
        // Overwrites all the listed keys, so a default value found in the store afterwards can
        // only come from a later setup.
        for (const auto& [key, ignored] : preferences)
            store->setObject(value, key);
    }

private:
    int m_launches = 0;
};

} // namespace

TEST_F(Launches, FirstLaunchCountsAsAnUpdateAndFillsTheDefaults)
{
    // The stored dates must lie between these two, which avoids the need for a fixed clock.
    const NSDate before = NSDate::date();
    EXPECT_TRUE(launch("1.0").empty());
    const NSDate after = NSDate::date();

    EXPECT_EQ(*stored("VersionNumber"), 1.0);
    // Numbers of different kinds compare equal by value, so the kind has to be checked separately
    // from the comparison with 1.0.
    EXPECT_TRUE(stored("VersionNumber")->number()->isReal());
    EXPECT_EQ(*stored("LaunchesCount"), 1);
    EXPECT_TRUE(stored("LaunchesCount")->number()->isInteger());
    EXPECT_TRUE(stored("DidUpdatedVersion")->number()->isBoolean());
    EXPECT_TRUE(didUpdateVersion(store));
    for (const auto* key : {"FirstLaunchDate", "UpdateLaunchDate"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(stored(key) && stored(key)->date());
        EXPECT_GE(*stored(key)->date(), before);
        EXPECT_LE(*stored(key)->date(), after);
    }
    for (const auto& [key, value] : preferences)
        EXPECT_EQ(stored(key), value) << key;
    EXPECT_EQ(launchesCount(store), 1);
}

TEST_F(Launches, TheSameVersionKeepsTheUserValuesAndRefillsRemovedOnes)
{
    launch("1.0");
    const auto firstDate = firstLaunchDate(store);
    const auto updateDate = updateLaunchDate(store);
    store->setObject("user", "FlagZero");
    // FlagOne has the flag 1, but this is not an update, so its default comes back only because
    // the key holds nothing.
    store->removeObjectForKey("FlagOne");

    EXPECT_TRUE(launch("1.0").empty());
    EXPECT_EQ(launchesCount(store), 2);
    EXPECT_FALSE(didUpdateVersion(store));
    EXPECT_EQ(firstLaunchDate(store), firstDate);
    EXPECT_EQ(updateLaunchDate(store), updateDate);
    EXPECT_EQ(*stored("FlagZero"), "user");
    EXPECT_EQ(*stored("FlagOne"), "default one");
}

TEST_F(Launches, AnUpdateAppliesTheUpdaterFlagsKeyByKey)
{
    struct Case {
        const char* key;
        bool replaced; // the default replaces the user's value
    };
    // Only a flag that comes to exactly 1 lets the default replace the user's value. A flag of 0
    // or 2 keeps that value, and so does a missing flag.
    const Case cases[] = {
        {"FlagZero", false}, {"NoFlag", false},  {"FlagTwo", false},
        {"FlagOne", true},   {"RealFlag", true}, // 1.9 is cut toward zero: 1
        {"BoolFlag", true}, // true counts 1
    };
    launch("1.0");
    setEveryPreference("user");
    const auto updateDate = updateLaunchDate(store);
    // The version number goes from 1 to 1 + 1/1000 = 1.001, which is higher and therefore an
    // update.
    EXPECT_TRUE(launch("1.1").empty());
    EXPECT_TRUE(didUpdateVersion(store));
    EXPECT_NE(updateLaunchDate(store), updateDate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(*stored(c.key), c.replaced ? preferences.at(c.key) : NSObjectValue("user"));
    }

    // Whatever the flag, a key that holds nothing gets its default at an update.
    for (const auto& c : cases)
        store->removeObjectForKey(c.key);
    launch("1.2");
    for (const auto& c : cases)
        EXPECT_EQ(stored(c.key), preferences.at(c.key)) << c.key;
}

TEST_F(Launches, ADowngradeIsNoUpdateButTheNextUpgradeIs)
{
    launch("1.1");
    const auto updateDate = updateLaunchDate(store);
    // The lower number is stored even though this is no update. The next launch of 1.1 then
    // compares 1.001 with 1.0 and counts as one; if the highest version seen were kept instead, it
    // would not.
    launch("1.0");
    EXPECT_FALSE(didUpdateVersion(store));
    EXPECT_EQ(*stored("VersionNumber"), 1.0);
    EXPECT_EQ(updateLaunchDate(store), updateDate);
    launch("1.1");
    EXPECT_TRUE(didUpdateVersion(store));
    EXPECT_EQ(launchesCount(store), 3);
}

TEST_F(Launches, AVersionWorthZeroIsNoUpdateButStillFillsTheDefaults)
{
    // All three texts give the version number 0, which is not above the 0 that a store without a
    // version counts as. The update date is therefore never written, while the first launch date
    // is.
    for (const char* version : {"0", "abc", ""}) {
        SCOPED_TRACE(version);
        // A new store makes each version a first launch, so no date or preference is left from the
        // previous pass.
        store = std::make_shared<NSUserDefaults>("");
        launch(version);
        EXPECT_FALSE(didUpdateVersion(store));
        EXPECT_EQ(*stored("VersionNumber"), 0.0);
        EXPECT_FALSE(updateLaunchDate(store));
        EXPECT_TRUE(firstLaunchDate(store));
        for (const auto& [key, value] : preferences)
            EXPECT_EQ(stored(key), value) << key;
    }
}

TEST_F(Launches, MissingOrCorruptListsAreReportedAndTheLaunchGoesOn)
{
    // A marker for a list that is to be left out. It is turned into an absent value before
    // makeBundle is called and is never written as a file.
    const std::string missing = "<missing>";
    struct Case {
        const char* name;
        std::string preferencesText;
        std::string updaterText;
        bool update;
        std::vector<std::string> lines;
        bool userValuesKept; // no key replaced
    };
    // The flag is the text "1" and not a number, which makes the whole updater count as corrupt,
    // so not even FlagOne is replaced.
    const std::string stringFlag = plistText(NSDictionary{{"FlagOne", "1"}});
    // An unreadable preferences list is reported twice at an update and once otherwise. A missing
    // updater is reported only at an update, since the flags play no part when the version stays
    // the same.
    const Case cases[] = {
        {"an updater value that is a string",
         plistText(preferences),
         stringFlag,
         true,
         {"DefaultsUpdater.plist is corrupted and cannot be loaded"},
         true},
        {"no updater", plistText(preferences), missing, true, {"DefaultsUpdater.plist cannot be found"}, true},
        {"no updater, same version", plistText(preferences), missing, false, {}, true},
        {"no preferences at an update",
         missing,
         plistText(updater),
         true,
         {"DefaultsPreferences.plist cannot be found", "DefaultsPreferences.plist cannot be found"},
         true},
        {"no preferences, same version",
         missing,
         plistText(updater),
         false,
         {"DefaultsPreferences.plist cannot be found"},
         true},
        {"preferences that are no property list",
         "garbage",
         plistText(updater),
         true,
         {"DefaultsPreferences.plist is corrupted and cannot be loaded",
          "DefaultsPreferences.plist is corrupted and cannot be loaded"},
         true},
        {"preferences whose root is an array",
         plistText(NSArray{1}),
         plistText(updater),
         false,
         {"DefaultsPreferences.plist is corrupted and cannot be loaded"},
         true},
        {"an updater whose root is an array",
         plistText(preferences),
         plistText(NSArray{1}),
         true,
         {"DefaultsUpdater.plist is corrupted and cannot be loaded"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with one good launch of version 1.0, so the launch under test is the
        // second one.
        store = std::make_shared<NSUserDefaults>("");
        launch("1.0");
        setEveryPreference("user");
        // An empty key shows whether the preferences were read: it gets its default if they were
        // and stays empty if not.
        store->removeObjectForKey("FlagTwo");

        BundleFixture fixture;
        fixture.preferences = c.preferencesText;
        fixture.updater = c.updaterText;
        // The store holds 1.0, so 2.0 is an update and 1.0 is the same version.
        const std::string version = c.update ? "2.0" : "1.0";
        const auto bundle = makeBundle("lists",
                                       {version, c.preferencesText == missing ? std::nullopt : fixture.preferences,
                                        c.updaterText == missing ? std::nullopt : fixture.updater});
        const auto lines = printedLines([&] { setup(store, *bundle); });
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(launchesCount(store), 2); // the bookkeeping is written in any case
        EXPECT_EQ(didUpdateVersion(store), c.update);
        if (c.userValuesKept) {
            // FlagOne is the key to watch, because its flag of 1 would replace it at an update
            // with two readable lists.
            EXPECT_EQ(*stored("FlagOne"), "user");
        }
        // Only the good text counts as readable; the marker, the garbage and the array do not.
        const bool preferencesReadable = c.preferencesText == plistText(preferences);
        EXPECT_EQ(stored("FlagTwo").has_value(), preferencesReadable); // guarded when the list reads
    }
}

TEST_F(Launches, StoredBookkeepingOfAnotherKindCountsZero)
{
    // The text version counts as 0, which makes 1.0 an update. The text count also counts as 0, so
    // this launch becomes number 1, and the text date gives way to a real one.
    store->setObject("not a number", "VersionNumber");
    store->setObject("many", "LaunchesCount");
    store->setObject("not a date", "FirstLaunchDate");
    launch("1.0");
    EXPECT_TRUE(didUpdateVersion(store));
    EXPECT_EQ(launchesCount(store), 1);
    EXPECT_TRUE(firstLaunchDate(store));
}

TEST_F(Launches, RestoringReplacesOnlyTheListedSettings)
{
    launch("1.0");
    setEveryPreference("user");
    // Not in the preferences list, so restoring must leave it alone.
    store->setObject("mine", "Unlisted");
    const auto bundle = makeBundle("restore", {"1.0", plistText(preferences), plistText(updater)});
    restorePreferences(store, *bundle);
    for (const auto& [key, value] : preferences)
        EXPECT_EQ(stored(key), value) << key;
    EXPECT_EQ(*stored("Unlisted"), "mine");
    // Restoring is not a launch, so the count stays at 1.
    EXPECT_EQ(launchesCount(store), 1);
}

TEST_F(Launches, ReadersOfEmptyDefaults)
{
    EXPECT_EQ(launchesCount(store), 0);
    EXPECT_FALSE(didUpdateVersion(store));
    EXPECT_FALSE(firstLaunchDate(store));
    EXPECT_FALSE(updateLaunchDate(store));
}

TEST_F(Launches, ABundleWithoutVersionStopsTheProgram)
{
    // In this style the child process runs the test again from its start up to the death
    // statement, so the bundle is built there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BundleFixture fixture;
    fixture.version = std::nullopt;
    const auto bundle = makeBundle("versionless", fixture);
    // The expected text is a regular expression, in which each dot matches one character of any
    // kind.
    EXPECT_DEATH(setup(store, *bundle), "Bundle should have a version with format XXX.XXX.XXX");
}

TEST(ShippedDefaults, TheApplicationListsHoldEverySettingAndReadCleanly)
{
    // The macro must expand to a string literal, since it is joined to the path at compile time.
    // The test reads the application's own lists from the source tree.
    const auto bundle = NSBundle::bundleWithPath(ORBEL_SOURCE_DIR "/Kadrix/Resources");
    const auto store = std::make_shared<NSUserDefaults>("");
    EXPECT_TRUE(printedLines([&] { setup(store, *bundle); }).empty());
    EXPECT_TRUE(didUpdateVersion(store));

    struct Setting {
        const char* key;
        NSNumber::Kind kind;
    };
    // The kind is part of what is checked: a real rewritten as an integer in the list fails here
    // even if its value stays the same. A new setting needs a row here to be covered.
    const Setting settings[] = {
        {"EnableFlashAnimation", NSNumber::Kind::Boolean},
        {"EnableFlashSound", NSNumber::Kind::Boolean},
        {"PreferredImageFormat", NSNumber::Kind::Integer},
        {"AutoGrabsCount", NSNumber::Kind::Integer},
        {"TimeLapseInterval", NSNumber::Kind::Real},
        {"TimeLapseMaxSizeKey", NSNumber::Kind::Real},
        {"BatchGrabsMode", NSNumber::Kind::Integer},
        {"BatchGrabsEvery", NSNumber::Kind::Integer},
        {"BatchGrabsFrames", NSNumber::Kind::Integer},
        {"BatchMaxSize", NSNumber::Kind::Integer},
        {"BatchImageFormat", NSNumber::Kind::Integer},
        {"BatchFileErrorHandler", NSNumber::Kind::Boolean},
        {"BatchGrabErrorHandler", NSNumber::Kind::Boolean},
        {"BatchShowsNotification", NSNumber::Kind::Boolean},
        {"BatchAlertUserType", NSNumber::Kind::Integer},
        {"TasksManagerAllowConcurrency", NSNumber::Kind::Boolean},
        {"TasksManagerConcurrentTasksCount", NSNumber::Kind::Integer},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(s.key);
        const auto value = store->objectForKey(s.key);
        // Stops the test before a missing or non-numeric value would be dereferenced below.
        ASSERT_TRUE(value && value->number());
        EXPECT_EQ(value->number()->kind(), s.kind);
    }
    EXPECT_EQ(NSUserDefaultsProxy(store, "PreferredImageFormat").intValue(), 0);
    // The comparison is exact, so the stored value has to be the double nearest to 0.1; one
    // rounded to float would differ.
    EXPECT_EQ(NSUserDefaultsProxy(store, "TimeLapseInterval").doubleValue(), 0.1);
    EXPECT_EQ(NSUserDefaultsProxy(store, "TasksManagerConcurrentTasksCount").intValue(), 3);
    // Settings whose absence means something are left out of the list.
    for (const auto* key : {"RaterWakeUpDateKey", "RaterVersionWasRated", "PreferencesWindowFrameAutosaveName"})
        EXPECT_FALSE(store->objectForKey(key)) << key;
}

TEST(ShippedDefaults, SetupThroughTheShortcutsUsesTheMainBundle)
{
    // This has to come first, because setup(Defaults) is given no bundle and takes its lists from
    // the main one.
    ASSERT_TRUE(NSBundle::setMainBundlePath(ORBEL_SOURCE_DIR "/Kadrix/Resources"));
    setup(Defaults);
    // A count of 1 needs shared defaults that hold no earlier launch.
    EXPECT_EQ(launchesCount(Defaults), 1);
    EXPECT_EQ(Defaults["VersionNumber"].doubleValue(), versionNumber(MB));
    EXPECT_EQ(Defaults["BatchAlertUserType"].intValue(), 1);
}

TEST(LaunchesFromAFile, TheLaunchCountAndDatesMoveAtEveryLaunchWhateverTheFileHeld)
{
    // Settings files found in the field: each was read, and then never saved again.
    const char* entries[] = {
        "<key>Name</key><string>caf\xe9</string>",
        "<key>caf\xe9</key><integer>1</integer>",
        "<key>Name</key><string>a&#1;b</string>",
        "<key>Name</key><string>a&#xFFFE;b</string>",
    };
    const auto bundle = makeBundle("bundle",
                                   {.version = "1.0",
                                    .preferences = plistText(NSDictionary{{"Preference", 1}}),
                                    .updater = plistText(NSDictionary{})});
    // Each entry holds something that XML 1.0 in UTF-8 does not permit: a lone byte E9, in a value
    // and then in a key, and references to the characters 1 and FFFE.
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        const auto file = OrbelTest::freshFolder("field") / "UserDefaults.plist";
        OrbelTest::writeFile(file,
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                             "<key>LaunchesCount</key><integer>5</integer>"
                                 + std::string(entry) + "</dict></plist>\n");
        // The file starts at 5, so the two launches must save 6 and 7. The second one reads what
        // the first one saved, which also shows that the new file can be read again.
        for (const NSInteger launch : {6, 7}) {
            auto defaults = std::make_shared<NSUserDefaults>(file);
            // The printed lines are caught and dropped, as only the saved file matters here.
            printedLines([&] { setup(defaults, *bundle); });
            defaults.reset(); // the program ends
            const std::string text = OrbelTest::readFile(file);
            const auto saved = NSPropertyListSerialization::propertyListWithData(NSData(text.begin(), text.end()));
            ASSERT_TRUE(saved && saved->dictionary());
            EXPECT_EQ(saved->dictionary()->at("LaunchesCount"), launch);
            // The file holds no version at first, so launch 6 is an update; launch 7 finds 1.0
            // stored and is not.
            EXPECT_EQ(saved->dictionary()->at("DidUpdatedVersion"), launch == 6);
            EXPECT_TRUE(saved->dictionary()->at("UpdateLaunchDate").date());
            EXPECT_EQ(saved->dictionary()->at("Preference"), 1);
        }
    }
}
