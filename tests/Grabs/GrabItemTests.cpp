#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "Kadrix/Core/Sources/Document/GrabItem.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Text/NSCoder+Archiving.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieEditionCodingState.h"
#include "Platform/AVFoundation/NSCoder+AVTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// Builds a time on a scale of 600 ticks per second: 65.5 becomes 39300 ticks. The cast drops any
// part of a tick.
CMTime seconds(double s)
{
    return CMTime{static_cast<CMTimeValue>(s * 600), 600, kCMTimeFlags_Valid, 0};
}

// Writes whatever entries a test gives, under a class name one letter off GrabItem's; the test
// renames it in the archive bytes, to hand the item's decoder archives the system never writes.
class ForgedGrab : public NSObject, public NSCoding {
public:
    std::function<void(NSCoder&)> entries;
    // Forged objects are only written. Once renamed, their data is read by GrabItem, so this
    // decoder has nothing to build.
    static std::shared_ptr<ForgedGrab> initWithCoder(NSCoder&) { return nullptr; }
    // entries must be set before archiving, as calling an empty std::function throws.
    void encodeWithCoder(NSCoder& coder) const override { entries(coder); }
    std::string className() const override { return "GrabItez"; }
};
// Registers the class during static initialisation, before any test archives a forged object.
const bool forgedRegistered = NSKeyedArchiver::registerClass<ForgedGrab>("GrabItez");

// Archives the given entries under the forged name, changes that name to GrabItem in the bytes and
// decodes the result. Returns null when the item's decoder refuses the entries.
std::shared_ptr<GrabItem> decodeForged(const std::function<void(NSCoder&)>& entries)
{
    (void)forgedRegistered;
    auto forged = std::make_shared<ForgedGrab>();
    forged->entries = entries;
    NSData data = keyedArchive(NSObjectValue(std::shared_ptr<NSObject>(forged)));
    const std::string from = "GrabItez";
    // Only the first occurrence is patched. Both names have eight characters, so replacing the
    // final z with m moves no other byte and leaves recorded lengths correct.
    const auto at = std::search(data.begin(), data.end(), from.begin(), from.end());
    // EXPECT_NE does not stop the function, so the check below is still needed to avoid writing
    // through end().
    EXPECT_NE(at, data.end());
    if (at != data.end())
        *(at + 7) = 'm';
    return keyedUnarchive<GrabItem>(data);
}

// Compares field by field, which is stricter than comparing moments: 300/600 and 1/2 are the same
// instant but would fail here.
void sameTime(const CMTime& a, const CMTime& b)
{
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.timescale, b.timescale);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.epoch, b.epoch);
}

TEST(GrabItem, DescriptionShowsTheTimeToTheMillisecond)
{
    // Hours, minutes, seconds and milliseconds are separated by colons. In the last case 1001
    // ticks at 30000 per second add 0.0334 s to one hour, shown as 033.
    const struct {
        CMTime time;
        const char* text;
    } cases[] = {
        {kCMTimeZero, "GrabItem<time: 00:00:00:000>"},
        {seconds(65.5), "GrabItem<time: 00:01:05:500>"},
        {seconds(2), "GrabItem<time: 00:00:02:000>"},
        {CMTime{3600 * 30000 + 1001, 30000, kCMTimeFlags_Valid, 0}, "GrabItem<time: 01:00:00:033>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GrabItem(c.time, MovieEdition::identity).description(), c.text);
}

TEST(GrabItem, ArchiveRoundTripKeepsTimeAndEditionButNoThumbnail)
{
    // The extra flag, the epoch 3 and the unusual edition differ from plain defaults, so a field
    // lost in the archive would show up.
    const CMTime time{1001, 30000, kCMTimeFlags_Valid | kCMTimeFlags_HasBeenRounded, 3};
    const MovieEdition edition(Orientation::Left, true, false);
    auto item = std::make_shared<GrabItem>(time, edition);
    // The thumbnail is set so that its absence after decoding proves it was left out of the
    // archive.
    item->setThumbnail(CGImage::create(1, 1, {0xff00ff00u}));

    const auto decoded = keyedUnarchive<GrabItem>(keyedArchive(NSObjectValue(std::shared_ptr<NSObject>(item))));
    ASSERT_TRUE(decoded);
    EXPECT_NE(decoded.get(), item.get());
    sameTime(decoded->time(), time);
    EXPECT_EQ(decoded->edition().orientation, Orientation::Left);
    EXPECT_TRUE(decoded->edition().horizontalFlipped);
    EXPECT_FALSE(decoded->edition().verticalFlipped);
    EXPECT_FALSE(decoded->thumbnail());
}

TEST(GrabItem, ARestoredListKeepsItsOrder)
{
    NSArray items;
    for (int i = 0; i < 4; ++i)
        items.emplace_back(
            std::shared_ptr<NSObject>(std::make_shared<GrabItem>(seconds(i * 1.5), MovieEdition::identity)));
    const auto decoded = NSKeyedUnarchiver::unarchiveObjectWithData(keyedArchive(NSObjectValue(items)));
    // The later lines dereference both the decoded object and its array, so the test must stop
    // here if either is absent.
    ASSERT_TRUE(decoded && decoded->array());
    ASSERT_EQ(decoded->array()->size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const auto item = (*decoded->array())[static_cast<std::size_t>(i)].objectOfClass<GrabItem>();
        ASSERT_TRUE(item);
        // Times of 0, 1.5, 3 and 4.5 seconds differ from item to item, so a changed order cannot
        // pass.
        sameTime(item->time(), seconds(i * 1.5));
    }
}

TEST(GrabItem, DamagedArchivesMakeNoItem)
{
    // These two writers supply correct entries, so that each damaged case below spoils just one of
    // them and a refusal can be traced to it.
    const auto goodEdition = [](NSCoder& coder) { encodeCodableStuct(coder, MovieEdition::identity, "edition"); };
    const auto goodTime = [](NSCoder& coder) { encodeCMTime(coder, seconds(1), "time"); };
    const struct {
        const char* what;
        std::function<void(NSCoder&)> entries;
    } cases[] = {
        {"both entries, as written",
         [&](NSCoder& c) {
             goodTime(c);
             goodEdition(c);
         }},
        {"no edition", [&](NSCoder& c) { goodTime(c); }},
        {"no time", [&](NSCoder& c) { goodEdition(c); }},
        {"time as text",
         [&](NSCoder& c) {
             c.encodeObject(NSObjectValue("00:00:01"), "time");
             goodEdition(c);
         }},
        {"time with a real value",
         [&](NSCoder& c) {
             // The dictionary has all four keys, but value is a real number where the other fields
             // are integers.
             c.encodeObject(NSObjectValue(NSDictionary{{"value", NSObjectValue(1.5)},
                                                       {"timescale", NSObjectValue(NSInteger(1))},
                                                       {"flags", NSObjectValue(NSInteger(1))},
                                                       {"epoch", NSObjectValue(NSInteger(0))}}),
                            "time");
             goodEdition(c);
         }},
        {"time with a negative time scale",
         [&](NSCoder& c) {
             // The types are right this time; only the negative scale makes the time unusable.
             c.encodeObject(NSObjectValue(NSDictionary{{"value", NSObjectValue(NSInteger(1))},
                                                       {"timescale", NSObjectValue(NSInteger(-600))},
                                                       {"flags", NSObjectValue(NSInteger(1))},
                                                       {"epoch", NSObjectValue(NSInteger(0))}}),
                            "time");
             goodEdition(c);
         }},
        {"edition of another class",
         [&](NSCoder& c) {
             goodTime(c);
             // A perfectly decodable object under the right key is still refused when it is of the
             // wrong class.
             c.encodeObject(NSObjectValue(std::shared_ptr<NSObject>(
                                std::make_shared<GrabItem>(seconds(1), MovieEdition::identity))),
                            "edition");
         }},
        {"edition as a number",
         [&](NSCoder& c) {
             goodTime(c);
             c.encodeInteger(2, "edition");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto item = decodeForged(c.entries);
        // The first case is the control: it shows that renaming yields a readable archive, so the
        // other failures come from their entries. It is recognised by its text, which must stay
        // the same here and in the table.
        EXPECT_EQ(item != nullptr, std::string(c.what) == "both entries, as written");
    }
}

TEST(GrabItem, AnOrientationOutsideTheFourIsRefused)
{
    // The valid raw values are 0 to 3. These lie just below, just above and further beyond that
    // range.
    for (const NSInteger raw : {NSInteger(-1), NSInteger(4), NSInteger(7)}) {
        SCOPED_TRACE(raw);
        const auto item = decodeForged([raw](NSCoder& c) {
            encodeCMTime(c, seconds(1), "time");
            auto state = std::make_shared<MovieEditionCodingState>();
            // The cast puts the number into the coding state without the range check of a
            // raw-value conversion, leaving the refusal to decoding.
            state->setOrientation(static_cast<Orientation>(raw));
            c.encodeObject(NSObjectValue(std::shared_ptr<NSObject>(state)), "edition");
        });
        EXPECT_FALSE(item);
    }
}

TEST(GrabItem, GarbageIsNoArchive)
{
    // Unreadable bytes and empty data both give a null item.
    EXPECT_FALSE(keyedUnarchive<GrabItem>(NSData{0x00, 0x01, 0x02, 0xff}));
    EXPECT_FALSE(keyedUnarchive<GrabItem>(NSData{}));
    NSData truncated = keyedArchive(
        NSObjectValue(std::shared_ptr<NSObject>(std::make_shared<GrabItem>(seconds(3), MovieEdition::identity))));
    // Half an archive still begins like a real one, which tests more than the loose bytes above.
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(keyedUnarchive<GrabItem>(truncated));
}

// Each entry pairs a constant with its own name, so changing the text of one without renaming it
// fails here. A new constant is covered only once it is added to the table.
TEST(ApplicationConstants, EachNamesItself)
{
    const std::pair<const char*, const char*> constants[] = {
        {LaunchesCount, "LaunchesCount"},
        {EnableFlashAnimation, "EnableFlashAnimation"},
        {EnableFlashSound, "EnableFlashSound"},
        {TimeLapseInterval, "TimeLapseInterval"},
        {TimeLapseMaxSizeKey, "TimeLapseMaxSizeKey"},
        {AutoGrabsCount, "AutoGrabsCount"},
        {PreferredImageFormat, "PreferredImageFormat"},
        {BatchGrabsMode, "BatchGrabsMode"},
        {BatchGrabsEvery, "BatchGrabsEvery"},
        {BatchGrabsFrames, "BatchGrabsFrames"},
        {BatchMaxSize, "BatchMaxSize"},
        {BatchImageFormat, "BatchImageFormat"},
        {BatchFileErrorHandler, "BatchFileErrorHandler"},
        {BatchGrabErrorHandler, "BatchGrabErrorHandler"},
        {BatchShowsNotification, "BatchShowsNotification"},
        {BatchAlertUserType, "BatchAlertUserType"},
        {RestorableGrabs, "RestorableGrabs"},
        {GrabsGridCellViewIdentifier, "GrabsGridCellViewIdentifier"},
        {GrabsItemsKey, "GrabsItemsKey"},
        {GrabsIndexesKey, "GrabsIndexesKey"},
        {DocumentDidLoadNotification, "DocumentDidLoadNotification"},
        {DocumentDidCloseNotification, "DocumentDidCloseNotification"},
        {GrabsManagerItemsDidAddNotification, "GrabsManagerItemsDidAddNotification"},
        {GrabsManagerItemsDidRemoveNotification, "GrabsManagerItemsDidRemoveNotification"},
        {GrabsManagerSelectionDidChangeNotification, "GrabsManagerSelectionDidChangeNotification"},
    };
    // EXPECT_STREQ compares the characters; comparing the const char pointers would only compare
    // addresses.
    for (const auto& [constant, name] : constants)
        EXPECT_STREQ(constant, name);
}

} // namespace
