/*
 * Takes NSUserDefaults through one launch after another on files in fresh folders: a store is
 * built from a file, changed, saved and destroyed, then built again. The lines it prints are
 * captured and compared, since a loss or a refusal must be reported and a good launch must be
 * silent. Saved files are also parsed apart from the store, so that a repair made while loading
 * cannot hide a bad save. The cases cover damaged input, refused values, limits of size and depth,
 * random values and symbolic links.
 */
#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "tests/Foundation/FoundationTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// The settings file: whatever the store reads it can save again, whatever it saves the next
// launch reads, and a link at the file stays a link.

using namespace FoundationTest;
using namespace OrbelTest;
using namespace std::literals;
namespace fs = std::filesystem;

namespace {

// A settings file as a hand or another program may leave it: the launch count and one more entry.
std::string settingsFileWith(std::string_view entry)
{
    // The entry goes in without escaping, so that broken bytes and markup reach the reader as
    // given. The count in front of it shows whether the rest of the file survives a bad entry.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>LaunchesCount</key>"
           "<integer>5</integer>"
        + std::string(entry) + "</dict></plist>\n";
}

NSData bytesOf(std::string_view text)
{
    return NSData(text.begin(), text.end());
}

// The file as the next launch reads it, without salvaging anything: none when it would be set aside.
std::optional<NSDictionary> strictlyRead(const fs::path& file)
{
    const std::string text = readFile(file);
    const auto list = NSPropertyListSerialization::propertyListWithData(bytesOf(text));
    // A file that parses can still be too large for the next launch, so the size is tested as well
    // as the contents.
    if (!list || !list->dictionary() || text.size() > NSUserDefaults::maximumFileSize)
        return std::nullopt;
    return *list->dictionary();
}

// The innermost empty array counts too, which is why the loop starts at 1: arraysAround(1) is an
// empty array, and arraysAround(3) is that array inside two others. At least one array is made,
// even for 0.
NSObjectValue arraysAround(int arrays)
{
    NSObjectValue value = NSArray{};
    for (int i = 1; i < arrays; ++i)
        value = NSArray{value};
    return value;
}

} // namespace

TEST(NSUserDefaultsFile, AFileThatIsReadIsSavedAgainAndKeepsWhatCouldBeRead)
{
    struct Case {
        const char* name;
        // A std::string and not a C string, because some rows hold a NUL and would be cut there.
        std::string entry;
        std::optional<NSObjectValue> nameHolds; // what "Name" holds once read
    };
    // A string that is not valid text is kept as NSData with its references already expanded:
    // "a&#1;b" becomes the three bytes a, 1, b, and &#xFFFE; becomes EF BF BE. A bad key or an
    // unreadable value leaves no entry, shown as nullopt. Of two equal keys the first wins, unlike
    // in a strings file. Each row holds just one bad value, since the expected line says "holds 1
    // value".
    const Case cases[] = {
        // The settings files found in the field, byte for byte.
        {"a Latin-1 byte in a value", "<key>Name</key><string>caf\xe9</string>", NSData{'c', 'a', 'f', 0xe9}},
        {"a Latin-1 byte in a key", "<key>caf\xe9</key><integer>1</integer>", std::nullopt},
        {"a reference to a control character", "<key>Name</key><string>a&#1;b</string>", NSData{'a', 1, 'b'}},
        {"a reference to U+FFFE", "<key>Name</key><string>a&#xFFFE;b</string>", NSData{'a', 0xef, 0xbf, 0xbe, 'b'}},
        // Their kin.
        {"a raw control character", "<key>Name</key><string>a\x1b</string>", NSData{'a', 0x1b}},
        {"a raw NUL", "<key>Name</key><string>a\0</string>"s, NSData{'a', 0}},
        {"a reference to NUL", "<key>Name</key><string>&#0;</string>", NSData{0}},
        {"a raw surrogate", "<key>Name</key><string>\xed\xb0\x80</string>", NSData{0xed, 0xb0, 0x80}},
        {"a reference to a surrogate", "<key>Name</key><string>&#xD800;</string>", NSData{0xed, 0xa0, 0x80}},
        {"raw U+FFFF", "<key>Name</key><string>\xef\xbf\xbf</string>", NSData{0xef, 0xbf, 0xbf}},
        {"a control character in a key", "<key>Name&#1;</key><true/>", std::nullopt},
        {"a NUL in a key", "<key>Name\0</key><true/>"s, std::nullopt},
        {"an unknown entity", "<key>Name</key><string>caf&eacute;</string>", std::nullopt},
        {"an integer beyond 64 bits", "<key>Name</key><integer>99999999999999999999</integer>", std::nullopt},
        {"an impossible date", "<key>Name</key><date>2023-02-30T00:00:00Z</date>", std::nullopt},
        {"invalid base64", "<key>Name</key><data>*</data>", std::nullopt},
        {"a key given twice", "<key>Name</key><true/><key>Name</key><false/>", NSObjectValue(true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = freshFolder("awkward");
        const auto file = folder / "UserDefaults.plist";
        const std::string contents = settingsFileWith(c.entry);
        writeFile(file, contents);

        // A pointer lets the constructor run inside printedLines while the store lives on after
        // the capture, and lets reset end this launch at a chosen point.
        std::unique_ptr<NSUserDefaults> defaults;
        const auto lines = printedLines([&] { defaults = std::make_unique<NSUserDefaults>(file); });
        // ASSERT rather than EXPECT, because lines[0] is read next and must exist.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  "The settings file " + file.string() + " holds 1 value that cannot be kept as written; it is kept as "
                      + file.string() + ".damaged and the settings go on with the others.");
        EXPECT_EQ(readFile(folder / "UserDefaults.plist.damaged"), contents);
        EXPECT_EQ(defaults->integerForKey("LaunchesCount"), 5);
        EXPECT_EQ(defaults->objectForKey("Name"), c.nameHolds);
        // What was kept is written back without waiting for a change.
        EXPECT_TRUE(defaults->synchronize());
        ASSERT_TRUE(strictlyRead(file));
        EXPECT_EQ(*strictlyRead(file), defaults->dictionaryRepresentation());

        // The next change reaches the disk, and the next launch reads the file as it stands.
        EXPECT_TRUE(printedLines([&] {
                        // The loss was reported at loading, so a later change and save must print
                        // nothing more.
                        defaults->setInteger(6, "LaunchesCount");
                        EXPECT_TRUE(defaults->synchronize());
                    }).empty());
        const auto saved = strictlyRead(file);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->at("LaunchesCount"), 6);
        EXPECT_EQ(*saved, defaults->dictionaryRepresentation());
        // The store is destroyed before another one opens the same file, as one launch ends before
        // the next begins.
        defaults.reset();
        EXPECT_TRUE(printedLines([&] { EXPECT_EQ(NSUserDefaults(file).integerForKey("LaunchesCount"), 6); }).empty());
        // The exact list also shows that no temporary file stays behind and that the later
        // launches set nothing more aside.
        EXPECT_EQ(fileNames(folder), (std::vector<std::string>{"UserDefaults.plist", "UserDefaults.plist.damaged"}));
    }
}

TEST(NSUserDefaultsFile, AValueThatWouldBreakTheFileIsRefusedWhereItIsSet)
{
    struct Case {
        const char* name;
        std::string key;
        NSObjectValue value;
        std::string printedKey;
        std::string why;
    };
    const std::string deep = "The value nests arrays and dictionaries deeper than a property list can (128 levels).";
    const std::string notText = "The value holds a string that a property list cannot carry as text (bytes that are "
                                "not UTF-8, or a character that XML cannot hold).";
    const std::string badName = "its name is not text that the settings file can hold.";
    // 4194304 is 4 * 1024 * 1024. A 5 MB value is beyond it even before its bytes are turned into
    // text.
    const std::string tooLarge = "the settings file would grow beyond the 4194304 bytes that are read back.";
    // The root dictionary takes a level of its own, so 128 arrays, which would pass alone, are one
    // too deep under a key. The long string has as many characters as the file may have bytes, and
    // the markup around it tips it over. Bytes that cannot be shown in a key are printed as
    // escapes, so 0xE9 appears as \xe9.
    const Case cases[] = {
        {"129 nested arrays", "Deep", arraysAround(129), "Deep", deep},
        {"128 nested arrays, under a key of the root", "Deep", arraysAround(128), "Deep", deep},
        {"a 5 MB data value", "Blob", NSData(5 * 1024 * 1024), "Blob", tooLarge},
        {"a string just too long for the file", "Text", std::string(NSUserDefaults::maximumFileSize, 'x'), "Text",
         tooLarge},
        {"a key holding a control character", "Key\x01", 1, "Key\\x01", badName},
        {"a key holding NUL", "Key\0"s, 1, "Key\\x00", badName},
        {"a key that is not UTF-8", "caf\xe9", 1, "caf\\xe9", badName},
        {"a string holding a control character", "Name", "a\x01", "Name", notText},
        {"a string that is not UTF-8", "Name", "caf\xe9", "Name", notText},
        {"a dictionary key holding U+FFFE", "Table", NSDictionary{{"\xef\xbf\xbe", 1}}, "Table", notText},
        {"a date that is no moment", "Date", NSDate::dateWithTimeIntervalSinceReferenceDate(std::nan("")), "Date",
         "The value holds a date that is not a finite moment."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = freshFolder("refused");
        const auto file = folder / "UserDefaults.plist";
        NSUserDefaults defaults(file);
        defaults.setInteger(7, "Kept");
        // A key that is not valid text could not take the earlier value either. "before" is
        // therefore stored only under valid keys, and the other rows expect to find nothing
        // afterwards.
        const bool keyIsText = NSPropertyListSerialization::isValidString(c.key);
        if (keyIsText) {
            EXPECT_TRUE(defaults.setObject("before", c.key));
        }
        // Starts as true, so that the check below passes only if setObject ran and returned false.
        bool kept = true;
        const auto lines = printedLines([&] { kept = defaults.setObject(c.value, c.key); });
        EXPECT_FALSE(kept);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "The setting \"" + c.printedKey + "\" is not kept: " + c.why);
        // What the key held stays, and every setting comes back at the next launch.
        const auto expected = keyIsText ? std::optional<NSObjectValue>("before") : std::nullopt;
        EXPECT_EQ(defaults.objectForKey(c.key), expected);
        EXPECT_TRUE(defaults.synchronize());
        const auto saved = strictlyRead(file);
        ASSERT_TRUE(saved);
        EXPECT_EQ(*saved, defaults.dictionaryRepresentation());
        EXPECT_TRUE(printedLines([&] {
                        const NSUserDefaults reopened(file);
                        EXPECT_EQ(reopened.integerForKey("Kept"), 7);
                        EXPECT_EQ(reopened.objectForKey(c.key), expected);
                    }).empty());
        // No .damaged copy may appear: a refusal happens before the file is touched by the bad
        // value, so the reopened store has nothing to set aside.
        EXPECT_EQ(fileNames(folder), std::vector<std::string>{"UserDefaults.plist"});
    }
}

TEST(NSUserDefaultsFile, ValuesUpToTheLimitsAreKept)
{
    const auto file = freshFolder("limits") / "UserDefaults.plist";
    NSUserDefaults defaults(file);
    // 127 arrays and the root dictionary make 128 levels, the deepest that is kept.
    EXPECT_TRUE(defaults.setObject(arraysAround(127), "Deep"));
    // An empty string is valid as a key, both at the root and in a nested dictionary.
    EXPECT_TRUE(defaults.setObject(NSDictionary{{"", NSDate::distantFuture()}}, ""));
    // The size of the whole file counts: two values that fit alone do not fit together, and a
    // value replaced or removed gives its room back. Data takes four bytes of text for three.
    const std::size_t half = NSUserDefaults::maximumFileSize / 2;
    // Half the limit is 2097152 bytes, about 2.8 million characters once encoded: one such value
    // fits in 4194304, two do not. Two values of a quarter take about 1.4 million each and fit
    // together. Once A is removed, B can grow to a half again.
    EXPECT_TRUE(defaults.setObject(NSData(half, 'a'), "A"));
    EXPECT_FALSE(printedLines([&] { EXPECT_FALSE(defaults.setObject(NSData(half, 'b'), "B")); }).empty());
    EXPECT_TRUE(defaults.setObject(NSData(half / 2, 'a'), "A"));
    EXPECT_TRUE(defaults.setObject(NSData(half / 2, 'b'), "B"));
    defaults.removeObjectForKey("A");
    EXPECT_TRUE(defaults.setObject(NSData(half, 'b'), "B"));
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_LE(fs::file_size(file), NSUserDefaults::maximumFileSize);
    EXPECT_TRUE(printedLines([&] {
                    EXPECT_EQ(NSUserDefaults(file).dictionaryRepresentation(), defaults.dictionaryRepresentation());
                }).empty());
}

TEST(NSUserDefaultsFile, AFileWithinTheLimitThatWouldGrowBeyondItKeepsWhatFits)
{
    // Without line breaks and indentation the file is small; written in the usual layout, a tab
    // per level before each of the values nested deep inside, it would be larger than the next
    // launch reads, and that launch would lose everything.
    const auto folder = freshFolder("packed");
    const auto file = folder / "UserDefaults.plist";
    std::string packed = "<plist version=\"1.0\"><dict><key>LaunchesCount</key><integer>5</integer><key>Packed</key>";
    // One level is left for the root dictionary, so that the depth is allowed and only the size
    // can be the reason for the loss.
    constexpr int depth = NSPropertyListSerialization::maximumDepth - 1;
    for (int i = 0; i < depth; ++i)
        packed += "<array>";
    // With a depth of 127 this makes 4194304 / 127 = 33026 leaves. Packed, they take 7 bytes each,
    // about 231 KB. Indented by 127 tabs each, the tabs alone come to 4194302 bytes, and the tags
    // push the file over the limit.
    for (std::size_t leaves = NSUserDefaults::maximumFileSize / depth; leaves > 0; --leaves)
        packed += "<true/>";
    for (int i = 0; i < depth; ++i)
        packed += "</array>";
    packed += "</dict></plist>";
    // Makes sure the input itself is far below the limit; otherwise the test would only show that
    // a file too large to read is refused.
    ASSERT_LE(packed.size(), NSUserDefaults::maximumFileSize / 10);
    writeFile(file, packed);
    std::unique_ptr<NSUserDefaults> defaults;
    const auto lines = printedLines([&] { defaults = std::make_unique<NSUserDefaults>(file); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" holds 1 value that cannot be kept as written; it is kept as "), std::string::npos);
    EXPECT_EQ(defaults->integerForKey("LaunchesCount"), 5);
    // The value that does not fit is dropped whole, not shortened, while the small entry beside it
    // stays.
    EXPECT_FALSE(defaults->objectForKey("Packed"));
    defaults->setInteger(6, "LaunchesCount");
    EXPECT_TRUE(defaults->synchronize());
    ASSERT_TRUE(strictlyRead(file));
    EXPECT_EQ(strictlyRead(file)->at("LaunchesCount"), 6);
}

TEST(NSUserDefaultsFile, RandomSettingsComeBackAtTheNextLaunchExactlyAsKept)
{
    // Awkward values drawn at random: each is kept or refused where it is set, and what is kept
    // comes back as it was, with no line at the next launch.
    const std::string pieces[] = {
        "a",    "\xc3\xa9",     "\xf0\x9f\x98\x80",   "\r\n",        "<&>", "]]>", "\t", "\x01",
        "\xe9", "\xef\xbf\xbe", std::string(1, '\0'), "\xed\xa0\x80"};
    // The fixed seed gives the same sequence of numbers on every run, so a failure can be repeated
    // with the same library.
    std::mt19937 random(42);
    // Gives an index from 0 to count - 1. The count must be at least 1, as 0 would wrap around to
    // the largest size.
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    // Joins up to three pieces. Empty texts and repeated keys therefore turn up, and so do pieces
    // that are valid alone next to ones that are not.
    const auto text = [&] {
        std::string made;
        for (std::size_t n = pick(4); n > 0; --n)
            made += pieces[pick(std::size(pieces))];
        return made;
    };
    // The draws fall on both sides of the limits. Nesting runs from 125 to 129 arrays, of which
    // 127 is the most that fits. The default case makes data of one or two fifths of the file
    // limit, which grows by a third as text, so a few such values fill the file and later ones are
    // refused. Dates are whole seconds, because the XML form has no place for a fraction.
    const auto value = [&]() -> NSObjectValue {
        switch (pick(8)) {
        case 0: return text();
        case 1: return NSArray{text(), static_cast<NSInteger>(random()), pick(2) == 0};
        case 2: return NSDictionary{{text(), std::ldexp(double(random()), -20)}};
        case 3: return NSDate::dateWithTimeIntervalSinceReferenceDate(std::floor(double(random()) - 2e9));
        case 4: return arraysAround(125 + static_cast<int>(pick(5)));
        case 5: return NSData(pick(64), static_cast<std::uint8_t>(random()));
        case 6: return std::numeric_limits<double>::quiet_NaN();
        default: return NSData(NSUserDefaults::maximumFileSize / 5 * (1 + pick(2)));
        }
    };
    // The file is chosen once, outside the loop: the first launch finds none, and each later one
    // reads what the launch before it left.
    const auto file = freshFolder("random") / "UserDefaults.plist";
    for (int launch = 0; launch < 4; ++launch) {
        SCOPED_TRACE(launch);
        std::unique_ptr<NSUserDefaults> defaults;
        EXPECT_TRUE(printedLines([&] { defaults = std::make_unique<NSUserDefaults>(file); }).empty());
        int kept = 0;
        // Refusals are expected here and their lines are dropped; only the lines printed while
        // loading must be absent.
        printedLines([&] {
            for (int change = 0; change < 25; ++change) {
                const std::string key = text();
                if (pick(6) == 0)
                    defaults->removeObjectForKey(key);
                else
                    kept += defaults->setObject(value(), key) ? 1 : 0;
            }
        });
        // Guards against a run in which every value was refused and the comparison below would say
        // little.
        EXPECT_GT(kept, 0);
        // The copy is taken before the store goes. The loop never calls synchronize, so the file
        // must be complete once the store has been destroyed.
        const NSDictionary before = defaults->dictionaryRepresentation();
        defaults.reset();
        const auto saved = strictlyRead(file);
        ASSERT_TRUE(saved);
        EXPECT_EQ(*saved, before);
    }
}

TEST(NSUserDefaultsFile, ALinkAtTheFileStaysALinkAndItsDestinationIsSaved)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // made in order: name in config -> destination
        bool destinationExists;
    };
    const Case cases[] = {
        {"a link to a file of a dotfiles folder", {{"UserDefaults.plist", "DOTFILES/settings.plist"}}, true},
        {"a relative link", {{"UserDefaults.plist", "../dotfiles/settings.plist"}}, true},
        {"a link to a link",
         {{"Middle.plist", "../dotfiles/settings.plist"}, {"UserDefaults.plist", "Middle.plist"}},
         true},
        {"a link to a file not made yet", {{"UserDefaults.plist", "../dotfiles/settings.plist"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = freshFolder("linked");
        const auto config = root / "config";
        const auto dotfiles = root / "dotfiles";
        fs::create_directories(config);
        fs::create_directories(dotfiles);
        if (c.destinationExists)
            writeFile(dotfiles / "settings.plist", plistText(NSDictionary{{"Kept", 1}, {"Changed", 1}}));
        // Taken by value, because the destination may be rewritten below while the table of cases
        // is const.
        for (auto [name, destination] : c.links) {
            // DOTFILES stands for the absolute path of the folder, known only once it has been
            // made. substr(9) drops the eight letters and the slash, leaving "settings.plist".
            if (destination.starts_with("DOTFILES"))
                destination = (dotfiles / destination.substr(9)).string();
            // A relative destination is resolved from the folder holding the link, so
            // "../dotfiles" leads from config to its sibling. The link can be made before its
            // destination exists, which the last case relies on.
            fs::create_symlink(destination, config / name);
        }
        const auto file = config / "UserDefaults.plist";
        {
            // The inner block is the first launch. The value 2 is saved by synchronize and the
            // value 3 only when the store is destroyed, so finding 3 below shows that a second
            // save also went through the link.
            NSUserDefaults defaults(file);
            EXPECT_EQ(defaults.objectForKey("Kept"),
                      c.destinationExists ? std::optional<NSObjectValue>(1) : std::nullopt);
            defaults.setInteger(2, "Changed");
            EXPECT_TRUE(defaults.synchronize());
            defaults.setInteger(3, "Changed");
        }
        // symlink_status looks at the link itself, where status would follow it. A save that
        // replaced the link by a plain file would be caught here.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
        ASSERT_TRUE(strictlyRead(dotfiles / "settings.plist"));
        EXPECT_EQ(strictlyRead(dotfiles / "settings.plist")->at("Changed"), 3);
        EXPECT_EQ(NSUserDefaults(file).integerForKey("Changed"), 3);
        // No temporary file is left on either side of the link.
        EXPECT_EQ(fileNames(dotfiles), std::vector<std::string>{"settings.plist"});
        // The config folder must hold the links and nothing else: two names for the link to a
        // link, one for the others.
        EXPECT_EQ(fileNames(config).size(), c.links.size());
    }
}

TEST(NSUserDefaultsFile, ADamagedFileBehindALinkIsSetAsideBesideItAndTheLinkStays)
{
    const auto root = freshFolder("linked-damaged");
    fs::create_directories(root / "config");
    writeFile(root / "dotfiles" / "settings.plist", "not a property list");
    fs::create_symlink("../dotfiles/settings.plist", root / "config" / "UserDefaults.plist");
    const auto file = root / "config" / "UserDefaults.plist";
    std::unique_ptr<NSUserDefaults> defaults;
    const auto lines = printedLines([&] { defaults = std::make_unique<NSUserDefaults>(file); });
    ASSERT_EQ(lines.size(), 1u);
    // The path printed is that of the destination and not of the link. Only its end is compared,
    // so the test does not depend on how the folders before it are written.
    EXPECT_TRUE(lines[0].ends_with("dotfiles/settings.plist.damaged and the settings start empty.")) << lines[0];
    defaults->setBool(true, "Saved");
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(readFile(root / "dotfiles" / "settings.plist.damaged"), "not a property list");
    // The new settings are written to the old destination, beside the copy of the damaged
    // contents, and not in place of the link.
    ASSERT_TRUE(strictlyRead(root / "dotfiles" / "settings.plist"));
    EXPECT_EQ(strictlyRead(root / "dotfiles" / "settings.plist")->at("Saved"), true);
}
