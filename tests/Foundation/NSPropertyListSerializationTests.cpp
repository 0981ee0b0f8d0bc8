/*
 * Exercises the property list reader and writer on concrete values: kinds and exact numbers,
 * dates, malformed XML, limits on count and depth, and random damage. Values go through the writer
 * and back, while texts go straight to the reader, where a refusal must come with an error message
 * wherever an error is passed in. Written output is also given to Qt's XML parser, so the two
 * halves of the code under test cannot merely agree with each other. The tests share no state and
 * can run in any order.
 */
#include "Platform/Foundation/NSPropertyListSerialization.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace std::literals;

namespace {

NSData bytes(std::string_view text)
{
    return NSData(text.begin(), text.end());
}

// Leaves out the error and the limit on the number of values, for tests that need only the answer.
// Comparing the optional it returns with a value is fine when the text was refused: an empty
// optional equals no value.
std::optional<NSObjectValue> read(std::string_view text)
{
    return NSPropertyListSerialization::propertyListWithData(bytes(text));
}

// The depth counts arrays only: 2 gives one empty array inside another, and the plist element
// around them takes no level of its own.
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
    // 0.1 + 0.2 is not the double nearest to 0.3 but the next one up, so a writer that rounds to
    // 15 digits would lose it.
    const NSDictionary original{
        {"bool", true},
        {"integer", -5},
        {"large", std::numeric_limits<NSInteger>::max()},
        {"real", 2.9},
        {"exact real", 0.1 + 0.2},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"string", "a<&>\"é"},
        {"data", NSData{0, 1, 255}},
        {"date", NSDate::dateWithTimeIntervalSinceReferenceDate(1234567.0)},
        {"array", NSArray{1, NSArray{}, NSDictionary{}}},
        {"dictionary", NSDictionary{{"inner", false}}},
    };
    const auto data = NSPropertyListSerialization::dataWithPropertyList(original);
    ASSERT_TRUE(data);
    const auto back = NSPropertyListSerialization::propertyListWithData(*data);
    ASSERT_TRUE(back && back->dictionary());
    EXPECT_EQ(*back, NSObjectValue(original));
    const NSDictionary& read = *back->dictionary();
    // Equality alone cannot show that the kind was kept, because true equals 1 and 2 equals 2.0 as
    // NSObjectValue. These checks ask each number what it is.
    EXPECT_TRUE(read.at("bool").number()->isBoolean());
    EXPECT_TRUE(read.at("integer").number()->isInteger());
    EXPECT_TRUE(read.at("real").number()->isReal());
    EXPECT_TRUE(std::isnan(read.at("nan").number()->doubleValue()));
}

TEST(NSPropertyListSerialization, DatesKeepWholeSecondsWithinFourDigitYears)
{
    struct Case {
        double seconds;
        double expected;
    };
    // Fractions are dropped by rounding down, not toward zero, so -100.25 becomes -101. Seconds
    // outside the years 0000 to 9999 are moved to the nearest end: 1e12 comes back as
    // 252423993599. distantPast and distantFuture must come back unchanged, which requires both to
    // be whole seconds within those years.
    const Case cases[] = {
        {100.75, 100},
        {-100.25, -101}, // whole seconds toward the past
        {-3e9, -3e9}, // 1905
        {3e9, 3e9}, // 2096
        {1e12, 252423993599}, // 9999-12-31T23:59:59Z
        {-1e12, -63145526400}, // 0000-01-01T00:00:00Z
        {NSDate::distantPast().timeIntervalSinceReferenceDate(),
         NSDate::distantPast().timeIntervalSinceReferenceDate()},
        {NSDate::distantFuture().timeIntervalSinceReferenceDate(),
         NSDate::distantFuture().timeIntervalSinceReferenceDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto data = NSPropertyListSerialization::dataWithPropertyList(
            NSArray{NSDate::dateWithTimeIntervalSinceReferenceDate(c.seconds)});
        ASSERT_TRUE(data);
        const auto back = NSPropertyListSerialization::propertyListWithData(*data);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->array()->at(0).date()->timeIntervalSinceReferenceDate(), c.expected);
    }
}

TEST(NSPropertyListSerialization, RefusesWhatIsNotAPropertyList)
{
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(NSObjectValue()));
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(NSArray{NSNull()}));
    // The int is boxed, not converted to a number, so it has no place in the format although a
    // plain 3 would.
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(NSArray{NSObjectValue::box(3)}));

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
        // Starts afresh for each text, so a message left from the one before cannot satisfy the
        // check below.
        error = NSError();
        EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(bytes(text), &error));
        EXPECT_FALSE(error.localizedDescription.empty());
    }
}

namespace {

std::string plist(std::string_view value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + std::string(value) + "</plist>";
}

} // namespace

TEST(NSPropertyListSerialization, ValuesAreReadExactlyAsWritten)
{
    struct Case {
        const char* name;
        std::string text;
        NSObjectValue expected;
    };
    // Base64 is read in spite of line breaks, tabs and absent padding: `AAE` holds 18 bits, which
    // give the bytes 0 and 1 and two spare bits. Integers may be hexadecimal or have spaces around
    // them, and a CDATA section joins the text on either side of it.
    const Case cases[] = {
        {"largest integer", "<integer>9223372036854775807</integer>", std::numeric_limits<NSInteger>::max()},
        {"smallest integer", "<integer>-9223372036854775808</integer>", std::numeric_limits<NSInteger>::min()},
        {"hexadecimal", "<integer>0x7f</integer>", 127},
        {"spaced integer", "<integer> 12\n</integer>", 12},
        {"real", "<real>-2.5e-3</real>", -2.5e-3},
        {"whole real", "<real>2</real>", 2.0},
        {"infinity", "<real>-infinity</real>", -std::numeric_limits<double>::infinity()},
        {"entities", "<string>&lt;a&amp;b&gt;&#233;&#x1F600;&quot;&apos;</string>", "<a&b>\u00e9\U0001F600\"'"},
        {"CDATA", "<string>a<![CDATA[<b>]]>c</string>", "a<b>c"},
        {"data", "<data>\n\tAAH/\n\tAA==\n</data>", NSData{0, 1, 255, 0}},
        {"unpadded data", "<data>AAE</data>", NSData{0, 1}},
        {"empty data", "<data/>", NSData{}},
        {"date before 1933", "<date>1900-03-01T12:00:00Z</date>",
         NSDate::dateWithTimeIntervalSinceReferenceDate(-3182155200.0)},
        {"date after 2069", "<date>2100-01-01T00:00:00Z</date>",
         NSDate::dateWithTimeIntervalSinceReferenceDate(3124137600.0)},
        {"leap day", "<date>2024-02-29T00:00:00Z</date>", NSDate::dateWithTimeIntervalSinceReferenceDate(730857600.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto value = read(plist(c.text));
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.expected);
        EXPECT_EQ(value->type(), c.expected.type());
    }
    EXPECT_EQ(read("<array><true/></array>"), NSObjectValue(NSArray{true})); // no <plist> around it

    // The sign of zero and the exact bits of a real come back from a round trip.
    const auto data = NSPropertyListSerialization::dataWithPropertyList(NSArray{-0.0, 0.1, 5e-324, 1e308});
    ASSERT_TRUE(data);
    const auto back = NSPropertyListSerialization::propertyListWithData(*data);
    ASSERT_TRUE(back);
    // -0.0 compares equal to 0.0, so only the sign bit shows that the sign was kept.
    EXPECT_TRUE(std::signbit(back->array()->at(0).number()->doubleValue()));
    EXPECT_EQ(back->array()->at(1).number()->doubleValue(), 0.1);
    // 5e-324 stands for the smallest positive double, a subnormal, which a reader that treats
    // underflow as an error would refuse.
    EXPECT_EQ(back->array()->at(2).number()->doubleValue(), 5e-324);
    EXPECT_EQ(back->array()->at(3).number()->doubleValue(), 1e308);
}

TEST(NSPropertyListSerialization, AValueThatCannotBeReadExactlyMakesTheListUnreadable)
{
    // The `sv` suffix takes the length from the literal, so text after an embedded NUL still
    // reaches the reader; conversion from const char* would stop at the NUL. The integers
    // 9223372036854775808 and -9223372036854775809 lie one step outside the signed 64-bit range,
    // so they check the bounds exactly, and 2023-02-29 has the form of a date but names no day of
    // that year.
    const std::string_view values[] = {
        "<string>a\x01b</string>"sv, // XML text holds no control character: the writer could not write it back
        "<string>a\0b</string>"sv,
        "<string>a&#0;b</string>"sv,
        "<string>a&#x0;b</string>"sv,
        "<dict><key>a\0b</key><true/></dict>"sv,
        "<string>a<![CDATA[\0]]>b</string>"sv,
        "<string>&#xD800;</string>"sv,
        "<string>&unknown;</string>"sv,
        "<string>&amp</string>"sv,
        "<integer>123456789012345678901234567890</integer>"sv,
        "<integer>9223372036854775808</integer>"sv,
        "<integer>-9223372036854775809</integer>"sv,
        "<integer>18446744073709551615</integer>"sv,
        "<integer>12abc</integer>"sv,
        "<integer>1.5</integer>"sv,
        "<integer></integer>"sv,
        "<integer>--1</integer>"sv,
        "<real>1.5abc</real>"sv,
        "<real>0x10</real>"sv,
        "<real></real>"sv,
        "<real>+-1</real>"sv,
        "<date>1900-01-01</date>"sv,
        "<date>2023-02-29T00:00:00Z</date>"sv,
        "<date>2023-13-01T00:00:00Z</date>"sv,
        "<date>2023-01-01T24:00:00Z</date>"sv,
        "<date>garbage</date>"sv,
        "<data>!!!!</data>"sv,
        "<data>AAE=A</data>"sv,
        "<data>A===</data>"sv,
        "<data>A</data>"sv,
        "<true>x</true>"sv,
        "<dict><key>a</key><true/><key>a</key><false/></dict>"sv,
        "<dict><key>a</key></dict>"sv,
        "<dict><true/></dict>"sv,
        "<unknown/>"sv,
        "<array><true/>"sv,
    };
    for (const auto value : values) {
        SCOPED_TRACE(value);
        NSError error;
        EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(bytes(plist(value)), &error));
        EXPECT_FALSE(error.localizedDescription.empty());
    }
    EXPECT_FALSE(read(plist("<true/>") + "<true/>")); // something after the list
    // What cannot be read back is not written either.
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(NSArray{std::string("a\0b", 3)}));
    // The explicit count builds a string that really holds the NUL; from the bare literal, `k\0`
    // would become `k`.
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(NSDictionary{{std::string("k\0", 2), 1}}));
}

namespace {

// What an XML parser that knows nothing of property lists says of a text: none when it is
// well-formed, its complaint otherwise.
std::optional<std::string> xmlError(const NSData& data)
{
    QXmlStreamReader reader(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return std::nullopt;
    return reader.errorString().toStdString();
}

} // namespace

TEST(NSPropertyListSerialization, WhatIsWrittenIsAlwaysWellFormedXML)
{
    struct Case {
        const char* name;
        std::string text;
        bool written;
    };
    const Case cases[] = {
        {"plain", "a b", true},
        {"markup characters", "<a href=\"x\">&amp; ]]>", true},
        {"tab, line feed and carriage return", "a\tb\nc\rd\r\n", true},
        {"two, three and four bytes", "\u00e9\u20ac\U0001F600", true},
        {"the last characters XML allows", "\uFFFD\U0010FFFF\x7f", true},
        {"a Latin-1 byte alone", "caf\xe9.mov", false},
        {"a cut sequence", "\xe2\x82", false},
        {"a stray continuation byte",
         "a\x80"
         "b",
         false},
        {"an overlong form", "\xc0\xaf", false},
        {"a surrogate", "\xed\xa0\x80", false},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
        {"U+FFFE", "\xef\xbf\xbe", false},
        {"a control character",
         "a\x01"
         "b",
         false},
        {"escape", "\x1b[0m", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSPropertyListSerialization::isValidString(c.text), c.written);
        // The text is tried as an array element and as a key, since both end up as XML text and
        // obey the same rule.
        for (const NSObjectValue& value : {NSObjectValue(NSArray{c.text}), NSObjectValue(NSDictionary{{c.text, 1}})}) {
            EXPECT_EQ(NSPropertyListSerialization::isValidPropertyList(value), c.written);
            NSError error;
            const auto data = NSPropertyListSerialization::dataWithPropertyList(value, &error);
            ASSERT_EQ(data.has_value(), c.written);
            if (!data) {
                EXPECT_FALSE(error.localizedDescription.empty());
                continue;
            }
            EXPECT_EQ(xmlError(*data), std::nullopt);
            // XML has parsers turn a raw carriage return into a line feed, alone or before one, so
            // `d\r\n` would reach a conforming reader as `d\n` if the writer left it raw.
            EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(*data), value); // the carriage return too
        }
    }
    // Bytes that are not text travel as data.
    const NSObjectValue bytes(NSArray{NSData{'c', 'a', 'f', 0xe9, 0}});
    const auto data = NSPropertyListSerialization::dataWithPropertyList(bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(xmlError(*data), std::nullopt);
}

TEST(NSPropertyListSerialization, AReaderMayBoundTheNumberOfValues)
{
    // Five values count: the array, the dictionary, the integer, the boolean and the string. The
    // key does not, so a limit of 5 lets the list through and 4 refuses it.
    const std::string text =
        plist("<array><dict><key>a</key><integer>1</integer></dict><true/><string>x</string></array>");
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(bytes(text), nullptr, 5));
    NSError error;
    EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(bytes(text), &error, 4));
    EXPECT_FALSE(error.localizedDescription.empty());
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(bytes(plist("<array/>")), nullptr, 1));
    // Zero is a real limit, not a sign for unlimited: even an empty root array counts as one
    // value.
    EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(bytes(plist("<array/>")), nullptr, 0));
}

TEST(NSPropertyListSerialization, NestingIsBoundedBeforeParsing)
{
    EXPECT_TRUE(read(nested(NSPropertyListSerialization::maximumDepth)));
    EXPECT_FALSE(read(nested(NSPropertyListSerialization::maximumDepth + 1)));
    // Deep enough to overflow the stack of a recursive parser.
    EXPECT_FALSE(read(nested(200000)));
    // Comments and self-closing elements do not hide or fake depth.
    EXPECT_TRUE(read("<plist version=\"1.0\"><array><!-- <array><array> --><array/><dict/></array></plist>"));
    // Each closing tag here stands inside a comment, so 5000 arrays are open at the end. A count
    // that took the commented tags for real would return to 0 after every piece and miss the
    // depth.
    std::string hidden = "<plist version=\"1.0\">";
    for (int i = 0; i < 5000; ++i)
        hidden += "<array><!-- </array> -->";
    EXPECT_FALSE(read(hidden + "</plist>"));
}

TEST(NSPropertyListSerialization, DamagedTextNeverCrashes)
{
    const auto valid = NSPropertyListSerialization::dataWithPropertyList(
        NSDictionary{{"a", NSArray{1, 2.5, "x", NSData{1}, NSDate(), true}}, {"b", NSDictionary{{"c", -1}}}});
    ASSERT_TRUE(valid);
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        NSData damaged = *valid;
        const int edits = 1 + static_cast<int>(random() % 6);
        // Stops once the data is empty, because the remainder by size() below would divide by
        // zero. That can happen, since the last kind of edit may cut at 0.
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
