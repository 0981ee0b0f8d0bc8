/*
 * Writes values with NSKeyedArchiver, reads them back with NSKeyedUnarchiver and checks both
 * halves of one rule: what is written can be read, and what could not be read is refused at
 * writing. Good archives come from `archive` and `validArchive`; bad ones are made by cutting,
 * altering or hand-building bytes. A refusal shows as an empty optional or a null pointer, not as
 * an exception. The tests that handle fixture classes call `registerClasses` first, since objects
 * are stored under a class name and made again from it. Limits on depth and on the number of
 * values are tested from both directions.
 */
#include "Platform/Foundation/NSCoder.h"
#include "tests/Foundation/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace ArchiveFixture;
using namespace std::literals;

namespace {

// Uses EXPECT rather than ASSERT because ASSERT returns without a value, which a function
// returning NSData cannot do. When archiving fails the test is marked failed and goes on with
// empty data.
NSData archive(const NSObjectValue& value)
{
    const auto data = NSKeyedArchiver::archivedDataWithRootObject(value);
    EXPECT_TRUE(data);
    return data.value_or(NSData());
}

// Needs `registerClasses` to have run, or the items could not be written. The root is an array of
// four: the same item twice, a dictionary of mixed values and a boxed vector. Tests rely on those
// positions and on the count.
NSData validArchive()
{
    auto item = std::make_shared<Item>();
    item->time = 12.5;
    item->edition = Edition(Turn::Left, true);
    item->title = "clip";
    return archive(NSArray{item, item, NSDictionary{{"k", NSArray{1, 2.5, "s", NSData{1}, NSDate(), false}}},
                           NSObjectValue::box(std::vector<NSInteger>{4, 5})});
}

} // namespace

TEST(NSKeyedArchiver, EveryKindRoundTrips)
{
    // The test holds plain values only, with integers, reals and booleans side by side so that a
    // mix-up of number kinds would show.
    registerClasses();
    const NSObjectValue values[] = {
        true,
        -5,
        std::numeric_limits<NSInteger>::min(),
        2.75,
        "text with é",
        std::string(),
        NSData{0, 255},
        NSDate::dateWithTimeIntervalSinceReferenceDate(123.456),
        NSArray{},
        NSArray{1, NSArray{2, NSArray{3}}},
        NSDictionary{{"a", NSDictionary{{"b", "c"}}}, {"", 0}},
        NSArray{NSObjectValue(), 1}, // a null inside a collection keeps its place
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value.description());
        const auto back = NSKeyedUnarchiver::unarchiveObjectWithData(archive(value));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, value);
        // Equality alone would miss a changed kind, because numbers compare by value and `true`
        // equals 1. The kinds are therefore compared as well.
        if (value.number()) {
            EXPECT_EQ(back->number()->kind(), value.number()->kind());
        }
    }
    // Writing a null root succeeds, as `archive` expects data. It is the reading that gives an
    // empty result, so a caller cannot tell a null root from a refused archive.
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(archive(NSObjectValue()))); // a null root is nothing
}

TEST(NSKeyedArchiver, RegisteredObjectsRoundTrip)
{
    registerClasses();
    const auto root = NSKeyedUnarchiver::unarchiveObjectWithData(validArchive());
    // ASSERT stops the test here, since the next line dereferences both the optional and the array
    // pointer. The reference `elements` points into `root`, which must stay alive as long as it is
    // used.
    ASSERT_TRUE(root && root->array());
    const NSArray& elements = *root->array();
    ASSERT_EQ(elements.size(), 4u);
    const auto item = elements[0].objectOfClass<Item>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->time, 12.5);
    EXPECT_EQ(item->edition, Edition(Turn::Left, true));
    EXPECT_EQ(item->title, "clip");
    // One shared item went in at positions 0 and 1, and two separate objects come out. Sharing
    // between references is not kept by an archive, so code must not rely on pointer identity
    // after reading.
    EXPECT_NE(elements[1].objectOfClass<Item>(), item); // each write is its own object
    EXPECT_EQ(*elements[3].boxedValue<std::vector<NSInteger>>(), (std::vector<NSInteger>{4, 5}));
    // The data is sound, but its root is an array and not an EditionState, so the typed read
    // answers null instead of an object of another type.
    EXPECT_EQ(NSKeyedUnarchiver::unarchivedObjectOfClass<EditionState>(validArchive()), nullptr);
}

TEST(NSKeyedArchiver, WhatCannotBeReadBackIsNotWritten)
{
    registerClasses();
    EXPECT_FALSE(NSKeyedArchiver::archivedDataWithRootObject(std::make_shared<Unregistered>()));
    // One element that cannot be written makes the whole archive fail. The array is not written
    // with a gap in its place.
    EXPECT_FALSE(NSKeyedArchiver::archivedDataWithRootObject(NSArray{1, std::make_shared<Unregistered>()}));
    // Boxes depend on what they hold: a boxed double is refused here, while `validArchive` writes
    // a boxed vector of integers.
    EXPECT_FALSE(NSKeyedArchiver::archivedDataWithRootObject(NSObjectValue::box(3.5)));
    EXPECT_FALSE(NSKeyedArchiver::archivedDataWithRootObject(std::make_shared<Endless>()));
    NSObjectValue deep = 1;
    // With `<=` the loop runs maximumDepth + 1 times, so the number 1 ends up inside one array
    // more than the limit allows.
    for (int i = 0; i <= NSKeyedUnarchiver::maximumDepth; ++i)
        deep = NSArray{deep};
    EXPECT_FALSE(NSKeyedArchiver::archivedDataWithRootObject(deep));
}

TEST(NSKeyedUnarchiver, TypedReadsCheckTheKind)
{
    registerClasses();
    struct Reads {
        NSInteger integer;
        double real;
        bool boolean;
        std::int32_t int32;
        float single;
        bool contains;
        bool object;
    };
    // Static because the member functions of a local class cannot use the automatic variables of
    // the function around it. `initWithCoder` fills the map while the archive is read, and the
    // checks below look at it afterwards.
    static std::map<std::string, Reads> reads;
    class Fields : public NSObject, public NSCoding {
    public:
        void encodeWithCoder(NSCoder& coder) const override
        {
            // One field for each case a typed read has to deal with: numbers that fit, one far out
            // of range, a boolean, a text and a null. The key "absent" is left out here on purpose
            // and asked for when reading.
            coder.encodeInteger(7, "integer");
            coder.encodeDouble(-2.9, "real");
            coder.encodeDouble(1e300, "huge");
            coder.encodeBool(true, "bool");
            coder.encodeObject("text", "text");
            coder.encodeObject(NSObjectValue(), "null");
        }
        static std::shared_ptr<Fields> initWithCoder(NSCoder& coder)
        {
            // Each key is read in seven ways from the same coder, so a read of the wrong kind must
            // neither fail the archive nor disturb the reads after it.
            for (const char* key : {"integer", "real", "huge", "bool", "text", "null", "absent"})
                reads[key] = {coder.decodeIntegerForKey(key),
                              coder.decodeDoubleForKey(key),
                              coder.decodeBoolForKey(key),
                              coder.decodeInt32ForKey(key),
                              coder.decodeFloatForKey(key),
                              coder.containsValueForKey(key),
                              coder.decodeObjectForKey(key).has_value()};
            return std::make_shared<Fields>();
        }
    };
    NSKeyedArchiver::registerClass<Fields>("TypedFields");
    // This call does the work: it archives a Fields object, and reading it back runs
    // `initWithCoder`. The class has to be registered before that, under the name the archive will
    // carry.
    ASSERT_TRUE(NSKeyedUnarchiver::unarchivedObjectOfClass<Fields>(archive(std::make_shared<Fields>())));

    const float inf = std::numeric_limits<float>::infinity();
    // Numbers convert and clamp: -2.9 gives the integer -2, cut towards zero, and 1e300 gives the
    // largest integer of either width and infinity as a float. A number that is not zero reads as
    // true. Text gives zeros though its key is present and holds an object. A stored null has its
    // key but no object, and a missing key has neither, so `containsValueForKey` is what tells
    // these two apart.
    const std::map<std::string, Reads> expected{
        {"integer", {7, 7.0, true, 7, 7.0f, true, true}},
        {"real", {-2, -2.9, true, -2, -2.9f, true, true}},
        {"huge",
         {std::numeric_limits<NSInteger>::max(), 1e300, true, std::numeric_limits<std::int32_t>::max(), inf, true,
          true}},
        {"bool", {1, 1.0, true, 1, 1.0f, true, true}},
        {"text", {0, 0.0, false, 0, 0.0f, true, true}},
        {"null", {0, 0.0, false, 0, 0.0f, true, false}},
        {"absent", {0, 0.0, false, 0, 0.0f, false, false}},
    };
    for (const auto& [key, e] : expected) {
        SCOPED_TRACE(key);
        const Reads& r = reads.at(key);
        EXPECT_EQ(r.integer, e.integer);
        EXPECT_EQ(r.real, e.real);
        EXPECT_EQ(r.boolean, e.boolean);
        EXPECT_EQ(r.int32, e.int32);
        EXPECT_EQ(r.single, e.single);
        EXPECT_EQ(r.contains, e.contains);
        EXPECT_EQ(r.object, e.object);
    }
}

TEST(NSKeyedUnarchiver, ForeignOrDamagedDataAnswersNothing)
{
    registerClasses();
    const NSData valid = validArchive();
    // The whole archive must read first. Otherwise the refusals below would prove nothing, as data
    // that is bad from the start fails at any length.
    ASSERT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(valid));

    // Every truncation of a valid archive.
    for (std::size_t length = 0; length < valid.size(); ++length)
        EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(NSData(valid.begin(), valid.begin() + length)))
            << "length " << length;

    // Trailing bytes, a wrong version, random bytes and random damage: never a crash.
    NSData trailing = valid;
    trailing.push_back(0);
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(trailing));
    NSData version = valid;
    // The fifth byte is the version, 1 in a valid archive.
    version[4] = 2;
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(version));

    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        NSData noise(random() % 300);
        for (auto& b : noise)
            b = static_cast<std::uint8_t>(random());
        // Noise without the header would be turned away at its first bytes. Copying the five
        // header bytes into half of the rounds lets the random bytes reach the code that reads
        // values.
        if (round % 2 == 0 && noise.size() >= 5)
            std::copy(valid.begin(), valid.begin() + 5, noise.begin()); // a plausible header
        EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(noise));
    }
    for (int round = 0; round < 3000; ++round) {
        // Damage begins at index 5, leaving the header whole so that the body gets read. The XOR
        // value lies between 1 and 255 and never 0, so a flip does change its byte. One to four
        // flips are made, and the result is not checked, as altered text or numbers can still form
        // a valid archive.
        NSData damaged = valid;
        for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
            damaged[5 + random() % (damaged.size() - 5)] ^= static_cast<std::uint8_t>(1 + random() % 255);
        NSKeyedUnarchiver::unarchiveObjectWithData(damaged); // may read as something else; never crashes
    }
}

TEST(NSKeyedUnarchiver, HostileShapesAreRefused)
{
    registerClasses();
    // The header is kept correct for the cases below, so a refusal has to come from the bytes
    // after it.
    const NSData header{'O', 'B', 'K', 'A', 1};
    const auto with = [&](std::initializer_list<std::uint8_t> bytes) {
        NSData data = header;
        data.insert(data.end(), bytes);
        return data;
    };
    struct Case {
        const char* name;
        NSData data;
    };
    // Two bytes buy one level, so 200,000 bytes ask for 100,000 nested arrays. A reader that
    // called itself for each level without a limit could run out of stack.
    NSData deep = header;
    for (int i = 0; i < 100000; ++i) {
        deep.push_back(8); // an array
        deep.push_back(1); // of one element
    }
    deep.push_back(0);
    // The count is stored seven bits to a byte, lowest first: 0x81 gives 1, 0x80 gives 0 and 0x40
    // gives 64 * 2^14 = 2^20, together 2^20 + 1.
    NSData wide = with({8, 0x81, 0x80, 0x40}); // an array of 2^20 + 1 nulls
    // The nulls are really there, one zero byte each, so the refusal cannot come from data that
    // ends too soon. It has to come from the limit on the number of values.
    wide.resize(wide.size() + (1 << 20) + 1, 0);
    // The huge count is nine bytes of seven set bits, 2^63 - 1, which must be refused before
    // memory is set aside for it. The longer varint has ten such bytes, 70 bits, and must not wrap
    // round to a small length. The text cases are a lead byte without its continuation, a slash
    // spread over two bytes, and U+D800. All three have the right length, so it is the text itself
    // that is refused.
    const Case cases[] = {
        {"more values than an archive may hold", wide},
        {"a huge array count", with({8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f})},
        {"a varint beyond 64 bits", with({5, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f})},
        {"a string longer than the data", with({5, 10, 'a'})},
        {"invalid UTF-8", with({5, 2, 0xc3, 0x28})},
        {"an overlong encoding", with({5, 2, 0xc0, 0xaf})},
        {"a surrogate", with({5, 3, 0xed, 0xa0, 0x80})},
        {"a key given twice", with({9, 2, 1, 'k', 0, 1, 'k', 0})},
        {"an unknown tag", with({42})},
        {"an object without class name", with({10, 0, 0})},
        {"deep nesting", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(c.data));
    }
    // An unknown class is never made; a known one that refuses its archive gives nothing.
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(with({10, 7, 'U', 'n', 'k', 'n', 'o', 'w', 'n', 0})));
    // The lengths 12 and 11 match the names after them and one field is announced, so the shape is
    // in order and it is the class that turns down the value.
    NSData refused = with({10,  12,  'E', 'd', 'i', 't', 'i', 'o', 'n', 'S', 't', 'a', 't', 'e', 1, 11, 'o', 'r',
                           'i', 'e', 'n', 't', 'a', 't', 'i', 'o', 'n', 3,   7,   0,   0,   0,   0, 0,  0,   0});
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(refused));
}

TEST(NSKeyedArchiver, WhatIsWrittenIsReadBackAndWhatWouldNotBeIsNotWritten)
{
    registerClasses();
    // An edition inside `arrays` arrays: its fields are one level deeper than itself.
    const auto editionInside = [](int arrays) {
        // The wrapping starts from the object, so `arrays` is also the level at which the edition
        // sits when the root is level 0.
        NSObjectValue value = std::make_shared<EditionState>();
        for (int i = 0; i < arrays; ++i)
            value = NSArray{value};
        return value;
    };
    // If `root` is empty, `fields` is called to write an owner's fields. Otherwise `fields` stays
    // an empty function and must not be called.
    struct Case {
        const char* name;
        std::optional<NSObjectValue> root; // archived as the root, or else
        std::function<void(NSCoder&)> fields; // the fields of an owner's state
        bool written;
    };
    // Depth at the border: inside maximumDepth - 1 arrays the edition's fields lie exactly at
    // maximumDepth and are written. One more array puts them a level too deep. Stored as a field,
    // the same value already starts one level down, so maximumDepth - 1 arrays are too many there.
    const Case cases[] = {
        {"any UTF-8 text, controls and NUL included", NSArray{"a\x01\x1b\xef\xbf\xbe"s + '\0'}, {}, true},
        {"a string that is not UTF-8", NSObjectValue("caf\xe9"), {}, false},
        {"such a string in an array", NSArray{"ok", "\xff"}, {}, false},
        {"a surrogate in a string", NSArray{"\xed\xa0\x80"}, {}, false},
        {"a dictionary key that is not UTF-8", NSDictionary{{"\xc0\xaf", 1}}, {}, false},
        {"a field key that is not UTF-8", std::nullopt, [](NSCoder& coder) { coder.encodeInteger(1, "caf\xe9"); },
         false},
        {"a field holding a string that is not UTF-8", std::nullopt,
         [](NSCoder& coder) { coder.encodeObject("caf\xe9", "title"); }, false},
        {"an object whose fields are as deep as archives go",
         editionInside(NSKeyedUnarchiver::maximumDepth - 1),
         {},
         true},
        {"an object whose fields would be deeper", editionInside(NSKeyedUnarchiver::maximumDepth), {}, false},
        {"a field object whose fields would be deeper", std::nullopt,
         [&](NSCoder& coder) { coder.encodeObject(editionInside(NSKeyedUnarchiver::maximumDepth - 1), "edition"); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = c.root ? NSKeyedArchiver::archivedDataWithRootObject(*c.root)
                                 : NSKeyedArchiver::archivedDataWithFields(c.fields);
        // Stops at a wrong answer, because the code below dereferences `data` when it is there.
        ASSERT_EQ(data.has_value(), c.written);
        if (!data)
            continue;
        if (c.root) {
            const auto back = NSKeyedUnarchiver::unarchiveObjectWithData(*data);
            ASSERT_TRUE(back);
            // Values are compared for property lists only. For a root that holds an object it is
            // enough that reading succeeds, as an object comes back as a new one.
            if (c.root->isPropertyList()) {
                EXPECT_EQ(*back, *c.root);
            }
        } else {
            EXPECT_TRUE(NSKeyedUnarchiver::unarchiveFieldsWithData(*data, {}));
        }
    }
}
