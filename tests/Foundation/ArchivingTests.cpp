/*
 * Checks the archiving helpers by writing values into a keyed archive and reading them back. Tests
 * of single values go through roundTrip, which leaves two functions in Probe's static members;
 * archiving a Probe runs the first with a real coder, and unarchiving it runs the second. The
 * other tests archive whole objects and arrays, and also cover a wrong root type, an unregistered
 * class and altered data. A recurring point is the fallback: a missing integer reads as 0, while a
 * missing string, struct or object gives nothing.
 */
#include "OrbelFoundation/Core/Sources/Text/NSCoder+Archiving.h"
#include "OrbelFoundation/Core/Sources/Text/Orientation+Archiving.h"
#include "tests/Foundation/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ArchiveFixture;

namespace {

// Writes with `write` inside an archived object, then reads it back with `read`.
class Probe : public NSObject, public NSCoding {
public:
    // These are static because the unarchiver creates the Probe through a static function, with no
    // earlier instance to ask. There is a single pair, so round trips must not be nested or run in
    // parallel.
    static inline std::function<void(NSCoder&)> write;
    static inline std::function<void(NSCoder&)> read;
    void encodeWithCoder(NSCoder& coder) const override { write(coder); }
    static std::shared_ptr<Probe> initWithCoder(NSCoder& coder)
    {
        read(coder);
        return std::make_shared<Probe>();
    }
};

void roundTrip(std::function<void(NSCoder&)> write, std::function<void(NSCoder&)> read)
{
    registerClasses();
    NSKeyedArchiver::registerClass<Probe>("Probe");
    Probe::write = std::move(write);
    Probe::read = std::move(read);
    // The result is asserted because the expectations sit inside `read`: if unarchiving failed
    // before reaching it, they would never run and the test would otherwise pass. The assertion
    // leaves only this function, not the calling test.
    ASSERT_TRUE(keyedUnarchive<Probe>(keyedArchive(std::make_shared<Probe>())));
}

} // namespace

TEST(NSCoderArchiving, CGFloatsAreDoubles)
{
    roundTrip([](NSCoder& c) { encodeCGFloat(c, 1.5, "width"); },
              [](NSCoder& c) {
                  EXPECT_EQ(decodeCGFloatForKey(c, "width"), 1.5);
                  // Reading the same key as a plain double shows that no separate CGFloat format
                  // exists in the archive.
                  EXPECT_EQ(c.decodeDoubleForKey("width"), 1.5);
                  EXPECT_EQ(decodeCGFloatForKey(c, "absent"), 0.0);
              });
}

TEST(NSCoderArchiving, StringsReadOnlyAsStrings)
{
    roundTrip(
        [](NSCoder& c) {
            encodeString(c, "title", "title");
            c.encodeInteger(3, "number");
        },
        [](NSCoder& c) {
            EXPECT_EQ(decodeStringForKey(c, "title"), "title");
            // The key exists but holds an integer, which is not converted to "3".
            EXPECT_FALSE(decodeStringForKey(c, "number"));
            EXPECT_FALSE(decodeStringForKey(c, "absent"));
        });
}

TEST(NSCoderArchiving, IntegerEnumerations)
{
    roundTrip(
        [](NSCoder& c) {
            encodeCodableIntEnum(c, Turn::Right, "orientation");
            c.encodeInteger(7, "unknown");
            c.encodeObject("2", "text");
        },
        [](NSCoder& c) {
            EXPECT_EQ(decodeCodableIntEnumForKey<Turn>(c, "orientation"), Turn::Right);
            // The stored form is the bare raw value, 2 for Right.
            EXPECT_EQ(c.decodeIntegerForKey("orientation"), 2);
            EXPECT_EQ(decodeCodableIntEnumForKey<Turn>(c, "absent"), Turn::Up); // an absent integer reads 0
            // A stored 7 lies outside 0 to 3 and gives nothing, whereas a missing key becomes 0
            // and so Up. Callers therefore cannot tell a missing orientation from a stored Up.
            EXPECT_FALSE(decodeCodableIntEnumForKey<Turn>(c, "unknown"));
            EXPECT_EQ(decodeCodableIntEnumForKey<Turn>(c, "text"), Turn::Up); // not an integer: 0
        });
}

TEST(NSCoderArchiving, StringEnumerations)
{
    roundTrip(
        [](NSCoder& c) {
            encodeCodableStringEnum(c, Mode::Exporting, "state");
            c.encodeObject("Sleeping", "unknown");
            c.encodeInteger(1, "number");
        },
        [](NSCoder& c) {
            EXPECT_EQ(decodeCodableStringForKey<Mode>(c, "state"), Mode::Exporting);
            // String enumerations have no default member to fall back on: an unknown text, a value
            // of another type and a missing key all give nothing.
            EXPECT_FALSE(decodeCodableStringForKey<Mode>(c, "unknown"));
            EXPECT_FALSE(decodeCodableStringForKey<Mode>(c, "number"));
            EXPECT_FALSE(decodeCodableStringForKey<Mode>(c, "absent"));
        });
}

TEST(NSCoderArchiving, StructsThroughTheirCodingState)
{
    roundTrip(
        [](NSCoder& c) {
            encodeCodableStuct(c, Edition(Turn::Down, true), "edition");
            auto item = std::make_shared<Item>();
            // This edition differs from the one stored directly in the coder, so mixing up the two
            // keys would show.
            item->edition = Edition(Turn::Left, false);
            encodeCodingObject(c, item, "item");
            c.encodeObject("not a state", "text");
        },
        [](NSCoder& c) {
            EXPECT_EQ(decodeCodableStuctForKey<Edition>(c, "edition"), Edition(Turn::Down, true));
            EXPECT_FALSE(decodeCodableStuctForKey<Edition>(c, "item")); // an object of another class
            EXPECT_FALSE(decodeCodableStuctForKey<Edition>(c, "text"));
            EXPECT_FALSE(decodeCodableStuctForKey<Edition>(c, "absent"));
            const auto item = decodeCodingObjectForKey<Item>(c, "item");
            ASSERT_TRUE(item);
            EXPECT_EQ(item->edition, Edition(Turn::Left, false));
            // The stored object is an Item; asking for the class of something nested inside it
            // does not find that inner object.
            EXPECT_FALSE(decodeCodingObjectForKey<EditionState>(c, "item"));
        });
}

TEST(NSCoderArchiving, KeyedArchiveOfObjectsAndValues)
{
    registerClasses();
    auto item = std::make_shared<Item>();
    item->title = "a grab";
    const NSData data = keyedArchive(NSArray{item});
    const auto items = NSKeyedUnarchiver::unarchiveObjectWithData(data);
    ASSERT_TRUE(items && items->array());
    EXPECT_EQ(items->array()->front().objectOfClass<Item>()->title, "a grab");
    EXPECT_FALSE(keyedUnarchive<Item>(data)); // the root is an array, not an item

    // The vector is boxed as a registered value type and comes back by its exact C++ type. A
    // vector of int is another type, so it gives nothing although 3 and 1 would fit.
    const NSData indexes = keyedArchive(NSObjectValue::box(std::vector<NSInteger>{3, 1}));
    EXPECT_EQ(keyedUnarchive<std::vector<NSInteger>>(indexes), (std::vector<NSInteger>{3, 1}));
    EXPECT_FALSE(keyedUnarchive<std::vector<int>>(indexes));

    // Failure to archive shows as empty data, and neither empty nor meaningless bytes produce an
    // item.
    EXPECT_TRUE(keyedArchive(std::make_shared<Unregistered>()).empty());
    EXPECT_FALSE(keyedUnarchive<Item>(NSData{}));
    EXPECT_FALSE(keyedUnarchive<Item>(NSData{'g', 'a', 'r', 'b', 'a', 'g', 'e'}));
}

TEST(NSCoderArchiving, AnEditionThatNamesNoOrientationGivesNoItem)
{
    registerClasses();
    // The default turn is Up, so the archive holds the raw value 0 that is overwritten below.
    auto state = std::make_shared<EditionState>();
    NSData data = keyedArchive(NSArray{state});
    // Rewrite the stored orientation 0 as 7 (the integer's first byte follows its key).
    const std::string key = "orientation";
    const auto at = std::search(data.begin(), data.end(), key.begin(), key.end());
    // This must stop the test before the write, which would otherwise land beyond the end of the
    // data. The write skips the key's 11 bytes and one more, so it changes the byte at offset 12
    // from the match.
    ASSERT_NE(at, data.end());
    *(at + static_cast<std::ptrdiff_t>(key.size()) + 1) = 7;
    const auto back = NSKeyedUnarchiver::unarchiveObjectWithData(data);
    // The array itself survives; only its bad element turns into null.
    ASSERT_TRUE(back && back->array());
    EXPECT_TRUE(back->array()->front().isNull()); // the element that could not be made
}

TEST(NSCoderArchiving, TheOrientationsAreArchivedAsTheirRawValues)
{
    roundTrip(
        [](NSCoder& c) {
            encodeCodableIntEnum(c, Orientation::Left, "orientation");
            encodeCodableIntEnum(c, HorizontalOrientation::Right, "side");
            encodeCodableIntEnum(c, VerticalOrientation::Down, "vertical");
            c.encodeInteger(4, "unknown");
        },
        [](NSCoder& c) {
            // Fixes the number kept in archives: if Left stopped being 3, archives already written
            // would read as another orientation.
            EXPECT_EQ(c.decodeIntegerForKey("orientation"), 3);
            EXPECT_EQ(decodeCodableIntEnumForKey<Orientation>(c, "orientation"), Orientation::Left);
            EXPECT_EQ(decodeCodableIntEnumForKey<HorizontalOrientation>(c, "side"), HorizontalOrientation::Right);
            EXPECT_EQ(decodeCodableIntEnumForKey<VerticalOrientation>(c, "vertical"), VerticalOrientation::Down);
            EXPECT_EQ(decodeCodableIntEnumForKey<Orientation>(c, "absent"), Orientation::Up);
            // 4 is the first value past Left's 3.
            EXPECT_FALSE(decodeCodableIntEnumForKey<Orientation>(c, "unknown"));
        });
}
