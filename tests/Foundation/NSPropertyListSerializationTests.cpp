#include "Platform/Foundation/NSPropertyListSerialization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

NSData bytes(std::string_view text)
{
    return NSData(text.begin(), text.end());
}

std::optional<NSObjectValue> read(std::string_view text)
{
    return NSPropertyListSerialization::propertyListWithData(bytes(text));
}

std::string nested(int depth)
{
    std::string text = "<plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i)
        text += "<array>";
    for (int i = 0; i < depth; ++i)
        text += "</array>";
    return text + "</plist>";
}

} // namespace

TEST(NSPropertyListSerialization, RoundTripsEveryKindWithItsKind)
{
    const NSDictionary original {
        {"bool", true},
        {"integer", -5},
        {"large", std::numeric_limits<NSInteger>::max()},
        {"real", 2.9},
        {"exact real", 0.1 + 0.2},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"string", "a<&>\"é"},
        {"data", NSData {0, 1, 255}},
        {"date", NSDate::dateWithTimeIntervalSinceReferenceDate(1234567.0)},
        {"array", NSArray {1, NSArray {}, NSDictionary {}}},
        {"dictionary", NSDictionary {{"inner", false}}},
    };
    const auto data = NSPropertyListSerialization::dataWithPropertyList(original);
    ASSERT_TRUE(data);
    const auto back = NSPropertyListSerialization::propertyListWithData(*data);
    ASSERT_TRUE(back && back->dictionary());
    EXPECT_EQ(*back, NSObjectValue(original));
    const NSDictionary& read = *back->dictionary();
    EXPECT_TRUE(read.at("bool").number()->isBoolean());
    EXPECT_TRUE(read.at("integer").number()->isInteger());
    EXPECT_TRUE(read.at("real").number()->isReal());
    EXPECT_TRUE(std::isnan(read.at("nan").number()->doubleValue()));
}

TEST(NSPropertyListSerialization, DatesKeepWholeSecondsWithinTheLibraryRange)
{
    struct Case {
        double seconds;
        double expected;
    };
    const Case cases[] = {
        {100.75, 100},
        {-100.25, -101}, // whole seconds toward the past
        {1e12, 2147483647},
        {-1e12, -2147483648.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto data = NSPropertyListSerialization::dataWithPropertyList(
            NSArray {NSDate::dateWithTimeIntervalSinceReferenceDate(c.seconds)});
        ASSERT_TRUE(data);
        const auto back = NSPropertyListSerialization::propertyListWithData(*data);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->array()->at(0).date()->timeIntervalSinceReferenceDate(), c.expected);
    }
}

TEST(NSPropertyListSerialization, RefusesWhatIsNotAPropertyList)
{
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(NSObjectValue()));
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(NSArray {NSNull()}));
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(NSArray {NSObjectValue::box(3)}));

    NSError error;
    const char* texts[] = {
        "",
        "bplist00\xd0\x08\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x01",
        "not xml at all",
        "<plist version=\"1.0\"><dict><key>a</key>",
        "<plist version=\"1.0\"><integer>12</integ",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        error = NSError();
        EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(bytes(text), &error));
        EXPECT_FALSE(error.localizedDescription.empty());
    }
}

TEST(NSPropertyListSerialization, NestingIsBoundedBeforeParsing)
{
    EXPECT_TRUE(read(nested(NSPropertyListSerialization::maximumDepth)));
    EXPECT_FALSE(read(nested(NSPropertyListSerialization::maximumDepth + 1)));
    // Deep enough to overflow the stack of a recursive parser.
    EXPECT_FALSE(read(nested(200000)));
    // Comments and self-closing elements do not hide or fake depth.
    EXPECT_TRUE(read("<plist version=\"1.0\"><array><!-- <array><array> --><array/><dict/></array></plist>"));
    std::string hidden = "<plist version=\"1.0\">";
    for (int i = 0; i < 5000; ++i)
        hidden += "<array><!-- </array> -->";
    EXPECT_FALSE(read(hidden + "</plist>"));
}

TEST(NSPropertyListSerialization, DamagedTextNeverCrashes)
{
    const auto valid = NSPropertyListSerialization::dataWithPropertyList(
        NSDictionary {{"a", NSArray {1, 2.5, "x", NSData {1}, NSDate(), true}}, {"b", NSDictionary {{"c", -1}}}});
    ASSERT_TRUE(valid);
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        NSData damaged = *valid;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits && !damaged.empty(); ++e) {
            const std::size_t at = random() % damaged.size();
            switch (random() % 3) {
            case 0: damaged[at] = static_cast<std::uint8_t>(random()); break;
            case 1: damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(at)); break;
            default: damaged.resize(at); break;
            }
        }
        NSPropertyListSerialization::propertyListWithData(damaged); // answers or not, never crashes
    }
    for (int round = 0; round < 200; ++round) {
        NSData noise(random() % 512);
        for (auto& b : noise)
            b = static_cast<std::uint8_t>(random());
        NSPropertyListSerialization::propertyListWithData(noise);
    }
}
