/*
 * Tests what a bundle reads from its folder: the entries and version in Info.plist, the string
 * tables of its language folders, and resource files found by name. Small helpers write a bundle
 * to disk and open it, and the tests query it through NSBundle or through free functions that take
 * the bundle. The preferred languages belong to the NSBundle class and not to one bundle, so the
 * tests of lookups that depend on them set them before opening theirs.
 */
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "Platform/Foundation/NSData.h"
#include "tests/Foundation/FoundationTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace FoundationTest;
using namespace OrbelTest;

namespace {

std::shared_ptr<NSBundle> bundleWithInfo(const std::string& name, const NSDictionary& info)
{
    const auto folder = freshFolder(name);
    writeFile(folder / "Info.plist", plistText(info));
    return NSBundle::bundleWithPath(folder.string());
}

std::shared_ptr<NSBundle> bundleWithVersion(const std::string& version)
{
    return bundleWithInfo("versioned", {{"CFBundleName", "Versioned"}, {"CFBundleVersion", version}});
}

// A bundle with string tables in English and French.
std::shared_ptr<NSBundle> localizedBundle()
{
    const auto folder = freshFolder("localized");
    writeFile(folder / "Info.plist", plistText(NSDictionary{{"CFBundleName", "Localized"}}));
    writeFile(folder / "en.lproj" / "Localizable.strings", R"(
        /* English */
        "Greeting" = "Hello";
        "OnlyInEnglish" = "English only";
        "Count" = "%ld grabs";
        "Pair" = "%@ then %@";
        "Swapped" = "%2$@ before %1$@";
        "TooMany" = "%@ %@ %d";
        "Rate" = "%.1f %%";
    )");
    // French has only two of the English keys, so the others show the fallback to English.
    writeFile(folder / "fr.lproj" / "Localizable.strings", R"(
        "Greeting" = "Bonjour";
        "Count" = "%ld captures";
    )");
    // The same key with a different text tells a lookup in this table from one in Localizable.
    writeFile(folder / "fr.lproj" / "Other.strings", "\"Greeting\" = \"Salut\";");
    // The missing semicolon makes the whole table unreadable, although its single entry is
    // otherwise complete.
    writeFile(folder / "de.lproj" / "Localizable.strings", "\"Greeting\" = \"Hallo\" /* no semicolon */");
    return NSBundle::bundleWithPath(folder.string());
}

} // namespace

TEST(NSBundleInformation, VersionNumberWeighsEachComponent)
{
    struct Case {
        const char* text;
        double expected;
    };
    const double k = 1000;
    // Each component weighs a thousandth of the one before it, so 1.2.3 is 1 + 0.002 + 0.000003. A
    // component that is empty or not wholly a number counts 0 but keeps its place: 1.a.3 is 1 +
    // 0.000003. A blank spoils its component too, so "1.2 " is 1 and " 1" is 0.
    const Case cases[] = {
        {"2", 2.0},
        {"1.0", 1.0},
        {"1.2.3", 1 + 2 / k + 3 / (k * k)},
        {"1.2.3.4", 1 + 2 / k + 3 / (k * k) + 4 / (k * k * k)},
        {"1..2", 1 + 2 / (k * k)},
        {"1.a.3", 1 + 3 / (k * k)},
        {"1.2 ", 1.0},
        {" 1", 0.0},
        {"1.\xC3\xA9", 1.0},
        {"abc", 0.0},
        {"", 0.0},
        {".", 0.0},
        {"1.10", 1 + 10 / k},
        {"1.1000", 2.0},
        {"1.5e1", 1 + 50 / k}, // "5e1" is a number to strtod
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // This comparison tolerates the last few bits, because the fractions may be summed in a
        // different order than in the table.
        EXPECT_DOUBLE_EQ(versionNumber(*bundleWithVersion(c.text)), c.expected);
    }
    // Components compare as numbers and not as text, so 1.010 is above 1.009. A component of 1000
    // carries into the place before it: 1 + 1000/1000 = 2, the same as version 2.
    EXPECT_GT(versionNumber(*bundleWithVersion("1.10")), versionNumber(*bundleWithVersion("1.9")));
    EXPECT_EQ(versionNumber(*bundleWithVersion("1.1000")), versionNumber(*bundleWithVersion("2")));
}

TEST(NSBundleInformation, ABundleWithoutNameOrVersionStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto nameless = bundleWithInfo("nameless", {{"CFBundleVersion", "1.0"}});
    // The pattern skips the first part of the source path, which depends on where the code was
    // built.
    EXPECT_DEATH(name(*nameless), "Fatal error: Bundle should have a name: file .*Core/Sources/Application/NSBundle");
    const auto versionless = bundleWithInfo("versionless", {{"CFBundleName", "X"}});
    EXPECT_DEATH(versionString(*versionless), "Bundle should have a version with format XXX.XXX.XXX");
    EXPECT_DEATH(versionNumber(*versionless), "Bundle should have a version with format XXX.XXX.XXX");
    // An entry of the wrong kind stops the program just like an absent one; the number 1 is not
    // turned into the text "1".
    const auto numbered = bundleWithInfo("numbered", {{"CFBundleName", 3}, {"CFBundleVersion", 1}});
    EXPECT_DEATH(name(*numbered), "Bundle should have a name");
    EXPECT_DEATH(versionString(*numbered), "Bundle should have a version");
}

TEST(NSBundleInformation, OptionalEntriesAnswerNoneForAnythingElse)
{
    const auto bundle = bundleWithInfo("entries",
                                       {
                                           {"CFBundleName", "Entries"},
                                           {"AppStore", "macappstore://itunes.apple.com/app/id1"},
                                           {"Website", ""},
                                           {"CompagnyAppStore", 12},
                                           {"CompagnyWebsite", "not an address"},
                                           {"SupportMail", ""},
                                           {"Autosave", true},
                                           {"Zero", 0},
                                           {"Word", "YES"},
                                       });
    EXPECT_EQ(appStoreURL(*bundle)->absoluteString(), "macappstore://itunes.apple.com/app/id1");
    EXPECT_FALSE(websiteURL(*bundle)); // empty
    EXPECT_FALSE(compagnyAppStoreURL(*bundle)); // not a string
    EXPECT_FALSE(compagnyWebsiteURL(*bundle)); // not an address
    EXPECT_EQ(supportMail(*bundle), ""); // an empty text is answered as it is
    EXPECT_FALSE(compagnyMail(*bundle)); // absent
    EXPECT_EQ(autosaveIsEnable(*bundle), true);
    // The answer is optional, so this tells a stored 0, which reads as false, from the word YES
    // below, which reads as no answer.
    EXPECT_EQ(boolForInfoDictionaryKey(*bundle, "Zero"), false);
    EXPECT_FALSE(boolForInfoDictionaryKey(*bundle, "Word"));
    EXPECT_EQ(numberForInfoDictionaryKey(*bundle, "Zero"), NSNumber(0));
    EXPECT_FALSE(stringForInfoDictionaryKey(*bundle, "Zero"));
    EXPECT_EQ(name(*bundle), "Entries");

    // A folder without Info.plist still opens as a bundle and has an empty dictionary.
    const auto empty = NSBundle::bundleWithPath((freshFolder("no-info")).string());
    EXPECT_TRUE(empty->infoDictionary().empty());
    EXPECT_FALSE(appStoreURL(*empty));
}

TEST(NSBundleInformation, AnUnreadableInformationDictionarySaysSoOnce)
{
    const auto folder = freshFolder("bad-info");
    // The text breaks off inside the dictionary, so the file exists but cannot be parsed.
    writeFile(folder / "Info.plist", "<plist><dict><key>x</key>");
    const auto bundle = NSBundle::bundleWithPath(folder.string());
    const auto lines = printedLines([&] {
        // Asked twice, because the failure must be printed at the first reading only.
        bundle->infoDictionary();
        bundle->infoDictionary();
    });
    EXPECT_EQ(
        lines,
        std::vector<std::string>{"The information dictionary of the bundle " + folder.string() + " cannot be read."});
}

TEST(NSBundleLocal, LooksUpTheTableOfThePreferredLanguage)
{
    struct Case {
        std::vector<std::string> languages;
        const char* greeting;
        const char* englishOnly;
    };
    // The region is ignored when a folder is chosen, so fr_FR and fr-CA both use fr. The first
    // language that has a folder wins: es has none, so es followed by fr gives French.
    const Case cases[] = {
        {{"fr_FR"}, "Bonjour", "English only"}, // a key the French table lacks falls back to English
        {{"fr-CA", "en"}, "Bonjour", "English only"},
        {{"fr"}, "Bonjour", "English only"},
        {{"es", "fr"}, "Bonjour", "English only"},
        {{"es"}, "Hello", "English only"}, // no Spanish: English
        {{}, "Hello", "English only"},
        {{"de"}, "Hello", "English only"}, // a broken German table is skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages.empty() ? "environment" : c.languages.front());
        NSBundle::setPreferredLanguages(c.languages);
        const auto bundle = localizedBundle();
        // Catches the report about the broken German table; the expectations inside still count
        // for the test.
        printedLines([&] {
            EXPECT_EQ(local(*bundle, "Greeting"), c.greeting);
            EXPECT_EQ(local(*bundle, "OnlyInEnglish"), c.englishOnly);
            EXPECT_EQ(local(*bundle, "Missing.Key"), "Missing.Key");
        });
        // The table Other exists in French only and has no English version to fall back to, so the
        // other languages get the key itself.
        EXPECT_EQ(bundle->localizedStringForKey("Greeting", "", "Other"),
                  bundle->preferredLocalizations().front() == "fr" ? "Salut" : "Greeting");
        EXPECT_EQ(bundle->localizedStringForKey("Missing", "Value", std::nullopt), "Value");
    }
    // An empty list leaves the choice to the environment again, which the test of the locale
    // variables depends on.
    NSBundle::setPreferredLanguages({});
}

TEST(NSBundleLocal, ABrokenTableIsReportedOnce)
{
    NSBundle::setPreferredLanguages({"de"});
    const auto bundle = localizedBundle();
    const auto lines = printedLines([&] {
        local(*bundle, "Greeting");
        local(*bundle, "Greeting");
    });
    ASSERT_EQ(lines.size(), 1u);
    // Only the end of the path is compared, since the folder before it depends on the machine.
    EXPECT_NE(lines[0].find("de.lproj/Localizable.strings cannot be read: Line 1"), std::string::npos);
    NSBundle::setPreferredLanguages({});
}

TEST(NSBundleLocal, TheLanguageComesFromTheLocaleEnvironment)
{
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lang;
        std::vector<std::string> expected;
    };
    // Encoding and modifier are cut off, so pt_BR.UTF-8@latin becomes pt_BR. LC_ALL goes before
    // LANG, and the colon-separated languages of LANGUAGE come before the one of the locale. The
    // locale C names no language and also switches LANGUAGE off.
    const Case cases[] = {
        {"", "", "fr_FR.UTF-8", {"fr_FR"}},
        {"de:fr", "", "fr_FR.UTF-8", {"de", "fr", "fr_FR"}},
        {"de", "", "C", {}}, // LANGUAGE only counts with a locale
        {"", "pt_BR.UTF-8@latin", "fr_FR", {"pt_BR"}},
        {"", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "|" + c.lcAll + "|" + c.lang);
        ::setenv("LANGUAGE", c.language, 1);
        ::setenv("LC_ALL", c.lcAll, 1);
        ::setenv("LANG", c.lang, 1);
        ::unsetenv("LC_MESSAGES");
        // LC_MESSAGES is removed above because a value from outside would otherwise rank between
        // LC_ALL and LANG.
        EXPECT_EQ(NSBundle::preferredLanguages(), c.expected);
    }
}

TEST(NSBundleLocal, FormatsWithOneOrTwoArguments)
{
    NSBundle::setPreferredLanguages({"en"});
    const auto bundle = localizedBundle();
    EXPECT_EQ(local(*bundle, "Count", 3), "3 grabs");
    EXPECT_EQ(local(*bundle, "Pair", "first", "second"), "first then second");
    // The numbers in the placeholders pick the arguments, so a translation can change their order
    // without a change in the calling code.
    EXPECT_EQ(local(*bundle, "Swapped", "first", "second"), "second before first");
    // The doubled percent sign prints one and takes no argument.
    EXPECT_EQ(local(*bundle, "Rate", 99.5f), "99.5 %");
    // A missing key is its own format.
    EXPECT_EQ(local(*bundle, "Missing %@", "value"), "Missing value");
    // A translation asking for more than it is given never reads further.
    EXPECT_EQ(local(*bundle, "TooMany", "a"), "a %@ %d");
    // Arguments fill the placeholders from the left, and those left over stay in the text: the 2
    // goes to the second %@ and %d remains.
    EXPECT_EQ(local(*bundle, "TooMany", "a", 2), "a 2 %d");
    // The argument's own type decides how it is printed, so a text given for %ld appears as text.
    EXPECT_EQ(local(*bundle, "Count", "three"), "three grabs");
}

TEST(NSBundleResources, FindsResourcesByNameAndFolder)
{
    const auto folder = freshFolder("resources");
    writeFile(folder / "Info.plist", plistText(NSDictionary{{"CFBundleName", "R"}}));
    // The contents play no part, as only the location of the files is looked up.
    writeFile(folder / "DefaultsPreferences.plist", "<plist/>");
    writeFile(folder / "WelcomeHTML" / "index.html", "<html/>");
    writeFile(folder / "en.lproj" / "Only.html", "<html/>");
    NSBundle::setPreferredLanguages({"en"});
    const auto bundle = NSBundle::bundleWithPath(folder.string());

    EXPECT_EQ(URLForPLISTResource(*bundle, "DefaultsPreferences")->path(),
              (folder / "DefaultsPreferences.plist").string());
    // This list was never written to the folder, so there is no URL.
    EXPECT_FALSE(URLForPLISTResource(*bundle, "DefaultsUpdater"));
    EXPECT_EQ(URLForHTMLResource(*bundle, "index", "WelcomeHTML")->path(),
              (folder / "WelcomeHTML" / "index.html").string());
    EXPECT_FALSE(URLForHTMLResource(*bundle, "index")); // the top folder only
    // The file exists only in en.lproj and is found there because English was set as the preferred
    // language above.
    EXPECT_TRUE(URLForHTMLResource(*bundle, "Only")); // localized resources are found too
    EXPECT_FALSE(bundle->URLForResource("WelcomeHTML", "")); // a folder is no resource
    // WelcomeHTML is a folder too, but only those ending in .lproj count as languages.
    EXPECT_EQ(bundle->localizations(), std::vector<std::string>{"en"});
    NSBundle::setPreferredLanguages({});
}
